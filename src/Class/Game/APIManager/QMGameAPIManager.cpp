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
    sendListPage<QMGameModel>(Method::GET, form, page, std::move(success), std::move(fail));
}
