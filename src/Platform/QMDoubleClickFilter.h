#pragma once

#include <QObject>

// A double click counts as the click before it, and nothing more: the second press, which Qt
// turns into a double-click event, and the release that ends it reach no button, row or tapped
// view, so nothing acts twice however quickly the first click's answer came. Text keeps its own
// double click (it selects a word). One filter on the application, installed at start-up.
class QMDoubleClickFilter : public QObject
{
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMDoubleClickFilter() = default;
    // A double click was swallowed: the release that ends it goes too.
    bool m_releaseToSwallow = false;
};
