/*
 * Gives the load-more footer its own behaviour on top of the shared refresh control: its object
 * name, the two ways it leaves loading (no more data, or back to idle), when a release starts a
 * load, and the line shown for each state.
 */
#include "Platform/QMRefreshFooter.h"

QMRefreshFooter::QMRefreshFooter(Action action, QWidget *parent) : QMRefreshComponent(std::move(action), parent)
{
    setObjectName(QStringLiteral("QMRefreshFooter"));
}

void QMRefreshFooter::endRefreshingWithNoMoreData()
{
    setState(State::NoMoreData);
}

void QMRefreshFooter::resetNoMoreData()
{
    setState(State::Idle);
}

void QMRefreshFooter::userDidPull()
{
    // Only an idle footer loads: one running load at a time, none after the last page.
    if (state() == State::Idle || state() == State::Pulling)
        beginRefreshing();
}

// Idle falls to the default line, so each of the four states has a text.
QString QMRefreshFooter::titleForState(State state) const
{
    switch (state) {
    case State::Pulling:
        return QStringLiteral("松开立即加载更多");
    case State::Refreshing:
        return QStringLiteral("正在加载更多的数据...");
    case State::NoMoreData:
        return QStringLiteral("已经全部加载完毕");
    default:
        return QStringLiteral("上拉可以加载更多");
    }
}
