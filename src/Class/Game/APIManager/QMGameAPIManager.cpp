#include "QMGameAPIManager.h"

#include "QMLog.h"

void QMGameAPIManager::fetchGameDataWithOrder(const QString &order, QMGameListBlock success, QMFailureBlock fail)
{
    fetchPublicGameDataWithOrder(order, 0, std::move(success), std::move(fail));
}

void QMGameAPIManager::fetchMoreGameDataWithOrder(const QString &order, unsigned long page, QMGameListBlock success,
                                                  QMFailureBlock fail)
{
    fetchPublicGameDataWithOrder(order, page, std::move(success), std::move(fail));
}

void QMGameAPIManager::fetchPublicGameDataWithOrder(const QString &order, unsigned long page,
                                                    QMGameListBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("cate"));
    form.insert(QStringLiteral("op"), QStringLiteral("cateinfo"));
    setFormValue(form, QStringLiteral("order"), order);
    setFormPage(form, page);
    QMLog(QStringLiteral("*** 游戏列表展示接口 ***"));
    QMHTTPSessionManager::GETWithParameters(
        form,
        [page, success = std::move(success)](const QJsonValue &answer) {
            // A status other than 1 answers nobody: the caller's pull-down keeps spinning.
            const auto games = listPageFromAnswer<QMGameModel>(answer, page);
            if (games && success)
                success(games->state, games->records, games->totalpage, games->nextPage);
        },
        [fail = std::move(fail)](const QMError &error) {
            if (fail)
                fail(error);
        });
}
