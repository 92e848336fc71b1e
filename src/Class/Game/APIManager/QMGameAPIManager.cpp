/*
 * Requests the games of one sort order page by page. The first-page and more-pages entry points
 * both go through fetchPublicGameDataWithOrder. It builds the GET form with the order and page,
 * then hands the sending, the parsing and both callbacks to sendListPage.
 */
#include "Class/Game/APIManager/QMGameAPIManager.h"

#include "Platform/QMLog.h"

void QMGameAPIManager::fetchGameDataWithOrder(const QMCaller &caller, const QString &order, QMGameListBlock success,
                                              QMFailureBlock fail)
{
    // The first page is page 0, so fetching from scratch and fetching more share one path.
    fetchPublicGameDataWithOrder(caller, order, 0, std::move(success), std::move(fail));
}

void QMGameAPIManager::fetchMoreGameDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                                  QMGameListBlock success, QMFailureBlock fail)
{
    fetchPublicGameDataWithOrder(caller, order, page, std::move(success), std::move(fail));
}

void QMGameAPIManager::fetchPublicGameDataWithOrder(const QMCaller &caller, const QString &order, unsigned long page,
                                                    QMGameListBlock success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("cate"));
    form.insert(QStringLiteral("op"), QStringLiteral("cateinfo"));
    setFormValue(form, QStringLiteral("order"), order);
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** 游戏列表展示接口 ***"));
    // The requested page is passed along with the form, so the answer is read as that page.
    sendListPage<QMGameModel>(caller, QMHTTPMethod::GET, QMAnswerOwner::Public, form, page, std::move(success), std::move(fail));
}
