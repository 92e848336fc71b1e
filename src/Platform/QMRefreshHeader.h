#pragma once

#include "Platform/QMRefreshComponent.h"

// The pull-down control of a list: pulling the list down past its top and letting go refreshes.
// It keeps the usual texts of such controls.
class QMRefreshHeader : public QMRefreshComponent
{
    Q_OBJECT
public:
    static constexpr int kHeight = 54;

    explicit QMRefreshHeader(Action action, QWidget *parent = nullptr);
    // A header whose action is `action` of `target`.
    template<typename T>
    static QMRefreshHeader *headerWithRefreshingTarget(T *target, void (T::*action)())
    {
        return new QMRefreshHeader(qmRefreshAction(target, action));
    }

    // Refreshes, unless a refresh is under way.
    void userDidPull() override;
    int refreshHeight() const override { return kHeight; }

protected:
    QString titleForState(State state) const override;
};
