/*
 * Fetches pages of QMOpenModel records for one ac value. The first-page and later-page calls both
 * end in fetchPublicGameDataWithAC, which puts ac and the page into a form and sends it as a GET
 * through sendListPage, with the answer owned as Public.
 */
#include "Class/Home/APIManager/QMOpenAPIManager.h"

#include "Platform/QMLog.h"

void QMOpenAPIManager::fetchGameDataWithAC(const QMCaller &caller, const QString &ac,
                                           QMListSuccessBlock<QMOpenModel> success, QMFailureBlock fail)
{
    // The first page is page 0; the callbacks are moved on.
    fetchPublicGameDataWithAC(caller, ac, 0, std::move(success), std::move(fail));
}

void QMOpenAPIManager::fetchMoreGameDataWithAC(const QMCaller &caller, const QString &ac, unsigned long page,
                                               QMListSuccessBlock<QMOpenModel> success, QMFailureBlock fail)
{
    fetchPublicGameDataWithAC(caller, ac, page, std::move(success), std::move(fail));
}

void QMOpenAPIManager::fetchPublicGameDataWithAC(const QMCaller &caller, const QString &ac, unsigned long page,
                                                 QMListSuccessBlock<QMOpenModel> success, QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), ac);
    setFormPage(form, page);
    QMRequestLog(QStringLiteral("*** Open游戏列表展示接口 ***"));
    sendListPage<QMOpenModel>(caller, QMHTTPMethod::GET, QMAnswerOwner::Public, form, page, std::move(success), std::move(fail));
}
