#include "QMRefreshHeader.h"

QMRefreshHeader::QMRefreshHeader(Action action, QWidget *parent) : QMRefreshComponent(std::move(action), parent)
{
    setObjectName(QStringLiteral("QMRefreshHeader"));
}

void QMRefreshHeader::userDidPull()
{
    if (isRefreshing())
        executeRefreshingCallback();
    else
        beginRefreshing();
}

QString QMRefreshHeader::titleForState(State state) const
{
    switch (state) {
    case State::Pulling:
        return QStringLiteral("松开立即刷新");
    case State::Refreshing:
        return QStringLiteral("正在刷新数据中...");
    default:
        return QStringLiteral("下拉可以刷新");
    }
}
