/*
 * Fetches the orders, users and roles that the member's channels brought, page by page, and the
 * detail of one of them. Every form starts from QMChannelGeneralizeGameAPIManager::channelForm, so
 * these calls share its `ac`, sign and uid and depend on the login session at call time. The lists
 * go through the same class's sendChannelPage. The detail call sends its own ReadPOST, checks the
 * status and decodes at most one record.
 */
#include "Class/My/APIManager/Channel/QMChannelOrderAPIManager.h"

#include "Class/My/APIManager/Channel/QMChannelGeneralizeGameAPIManager.h"
#include "Platform/QMLog.h"

void QMChannelOrderAPIManager::fetchDetailDataWithOP(const QMCaller &caller, const QString &op,
                                                     QMListSuccessBlock<QMChannelPublicDetailModel> success,
                                                     QMFailureBlock fail)
{
    // Page 0 starts the list; fetchMoreDetailDataWithOP continues from a page the caller tracks.
    fetchPublicDetailDataWithOP(caller, op, 0, std::move(success), std::move(fail));
}

void QMChannelOrderAPIManager::fetchMoreDetailDataWithOP(const QMCaller &caller, const QString &op,
                                                         unsigned long page,
                                                         QMListSuccessBlock<QMChannelPublicDetailModel> success,
                                                         QMFailureBlock fail)
{
    fetchPublicDetailDataWithOP(caller, op, page, std::move(success), std::move(fail));
}

void QMChannelOrderAPIManager::fetchPublicDetailDataWithOP(const QMCaller &caller, const QString &op,
                                                           unsigned long page,
                                                           QMListSuccessBlock<QMChannelPublicDetailModel> success,
                                                           QMFailureBlock fail)
{
    QVariantMap form = QMChannelGeneralizeGameAPIManager::channelForm(op);
    QMChannelGeneralizeGameAPIManager::sendChannelPage<QMChannelPublicDetailModel>(
        caller, form, page, QStringLiteral("*** channel明细列表展示接口 ***"), std::move(success), std::move(fail));
}

void QMChannelOrderAPIManager::fetchDetailClickWihtOP(const QMCaller &caller, const QString &op,
                                                      const QString &idType, const QString &ID, DetailBlock success,
                                                      QMFailureBlock fail)
{
    QVariantMap form = QMChannelGeneralizeGameAPIManager::channelForm(op);
    // An id key the caller left empty would send a nameless pair: only a named key goes out.
    if (!idType.isEmpty())
        setFormValue(form, idType, ID);
    QMRequestLog(QStringLiteral("*** channel订单详情接口 ***"));
    QMHTTPSessionManager::send(
        QMHTTPMethod::ReadPOST, QMAnswerOwner::Account, caller, form,
        [caller, ok = caller.bind(std::move(success))](const QJsonValue &answer) {
            if (QMJson::status(answer) != 1) {
                // On refusal neither callback runs; an empty `msg` also shows no toast, so the
                // screen hears nothing.
                const QString msg = QMJson::message(answer, QStringLiteral("msg"));
                if (!msg.isEmpty())
                    caller.refused(msg);
                return;
            }
            // A `totalpage` of 0 means the answer holds no record, and success still runs, with an
            // empty optional; any other value decodes `content` into the record.
            std::optional<QMChannelPublicDetailModel> record;
            const QJsonObject content = QMJson::object(answer, QStringLiteral("content"));
            if (QMJson::integer(answer, QStringLiteral("totalpage")) != 0)
                record = QMModelFromJSON<QMChannelPublicDetailModel>(content);
            // The success callback therefore runs on every answer with status 1, whether or not a
            // record came back.
            if (ok)
                ok(record);
        },
        caller.bind(std::move(fail)));
}
