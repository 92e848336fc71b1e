#pragma once

#include "Platform/QMRefreshComponent.h"

// The load-more control of a list: it sits under the last row, and pulling the list up past its
// end and letting go loads more. Once told there is no more data it stays quiet until reset.
class QMRefreshFooter : public QMRefreshComponent
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit QMRefreshFooter(Action action, QWidget *parent = nullptr);
    template<typename T>
    static QMRefreshFooter *footerWithRefreshingTarget(T *target, void (T::*action)())
    {
        return new QMRefreshFooter(qmRefreshAction(target, action));
    }

    void endRefreshingWithNoMoreData();
    // Back to idle, out of the no-more-data state (and out of a refresh under way).
    void resetNoMoreData();

    void userDidPull() override;
    int refreshHeight() const override { return kHeight; }

protected:
    QString titleForState(State state) const override;
    bool pullsUpward() const override { return true; }
};
