#include "Class/Search/APIManager/QMSearchAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMLog.h"
#include "Class/My/M/QMLoignModel.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int kHotWordsTimeoutMs = 15000;
int g_hotWordsTimeoutMs = kHotWordsTimeoutMs;

// The hot words' own session: nothing of the request layer's (keys, time-out) rides along.
QNetworkAccessManager *hotWordsSession()
{
    static QPointer<QNetworkAccessManager> session;
    if (!session) {
        session = new QNetworkAccessManager(QCoreApplication::instance());
        session->setCache(nullptr);
        session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return session;
}

QList<QMSearchModel> hotWordsFromBody(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QList<QMSearchModel> all =
        QMModelsFromJSON<QMSearchModel>(QMJson::array(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(),
                                                      QStringLiteral("list")));
    // The page shows every word as a tag: an entry without one has nothing to show.
    QList<QMSearchModel> words;
    for (const QMSearchModel &m : all) {
        if (!m.word.isEmpty() && m.word != QLatin1String("<null>"))
            words << m;
    }
    return words;
}

} // namespace

QString QMSearchAPIManager::hotWordsURLString()
{
    return QStringLiteral("%1?ac=searchkey&from=ios&version=%2").arg(kQMDomainName(), kQMVersion_API);
}

int QMSearchAPIManager::hotWordsTimeoutInterval()
{
    return g_hotWordsTimeoutMs;
}

void QMSearchAPIManager::setHotWordsTimeoutInterval(int milliseconds)
{
    g_hotWordsTimeoutMs = milliseconds > 0 ? milliseconds : kHotWordsTimeoutMs;
}

void QMSearchAPIManager::searchHotWithCompletionHandlerSuccess(HotWordsBlock success, QMFailureBlock fail)
{
    const QString urlString = hotWordsURLString();
    QNetworkRequest request{QUrl(urlString)};
    request.setTransferTimeout(g_hotWordsTimeoutMs);
    QMRequestLog(QStringLiteral("*** 搜索热词接口 %1 ***").arg(urlString));
    QNetworkReply *reply = hotWordsSession()->get(request);
    QMHTTPSessionManager::limitReply(reply, QMHTTPSessionManager::kMaximumAnswerBytes, g_hotWordsTimeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, success = std::move(success), fail = std::move(fail)] {
                         reply->deleteLater();
                         const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         // An HTTP error status still brings a body to read; only a failed
                         // transfer, or one cut off for its length or duration, is a failure.
                         const QString limit = QMHTTPSessionManager::replyLimitMessage(reply);
                         if ((reply->error() != QNetworkReply::NoError && http == 0) || !limit.isNull()) {
                             QMError error;
                             error.code = reply->error();
                             error.message = reply->errorString();
                             // Nothing cancels this call, so a cancelled transfer is the time-out.
                             if (reply->error() == QNetworkReply::OperationCanceledError) {
                                 error.code = QNetworkReply::TimeoutError;
                                 error.message = QStringLiteral("The request timed out.");
                             }
                             if (!limit.isNull())
                                 error.message = limit;
                             if (fail)
                                 fail(error);
                             return;
                         }
                         const QList<QMSearchModel> words = hotWordsFromBody(reply->readAll());
                         if (success)
                             success(words);
                     });
}

void QMSearchAPIManager::searchWithSearchKey(const QMCaller &caller, const QString &searchKey, SearchBlock success,
                                             QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("searchall"));
    // Sent as typed: the request layer's form encoding is the only escaping.
    form.insert(QStringLiteral("keyword"), searchKey.isNull() ? QString(QLatin1String("")) : searchKey);
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMRequestLog(QStringLiteral("*** 搜索列表展示接口 ***"));
    // A refusal is the call's failure: the tab ends its pull and shows the server's word.
    auto refused = refusalAsFailure(caller, fail);
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, caller, form,
        [refused, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            if (QMJson::status(answer) != 1) {
                refused(answer);
                return;
            }
            if (!success)
                return;
            success(QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("packlist"))),
                    QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("gamelist"))),
                    QMModelsFromJSON<QMInfoModel>(QMJson::array(answer, QStringLiteral("newslist"))));
        },
        caller.bind(std::move(fail)));
}
