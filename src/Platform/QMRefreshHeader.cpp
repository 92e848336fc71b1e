#include "Platform/QMRefreshHeader.h"

QMRefreshHeader::QMRefreshHeader(Action action, QWidget *parent) : QMRefreshComponent(std::move(action), parent)
{
    setObjectName(QStringLiteral("QMRefreshHeader"));
}

void QMRefreshHeader::userDidPull()
{
    // One refresh at a time: a pull while one is under way asks nothing more (its request ends,
    // by its answer or its time-out, and ends the spinner).
    if (!isRefreshing())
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
