/*
 * A picker overlay covering its host: it dims what lies beneath and holds a white bottom panel
 * with "取消" and "确定" buttons above a list of game names. The selection lives in m_selected. It is
 * set to 0 at construction for a non-empty list and follows the list's current-row signal. "确定"
 * reports the selected model to the delegate, while "取消" only notifies it. Hosts use present,
 * which creates one picker per slot and gives the list the focus, and dismiss, which schedules
 * deletion and restores the earlier focus. The panel and the list are built lazily by their
 * getters.
 */
#include "Class/My/V/Wallet/QMBehaviorGamePickerView.h"

#include "Config/QMConst.h"
#include "Platform/QMScreen.h"
#include "Platform/QMTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

QMBehaviorGamePickerView::QMBehaviorGamePickerView(const QRect &frame,
                                                   const QList<QMBehaviorExchangeGameTicketModel> &games,
                                                   QWidget *parent)
    : QMRootView(parent), m_dataArray(games)
{
    setGeometry(frame);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QMBehaviorGamePickerView { background-color: rgba(0, 0, 0, 77); }"));
    // Escape, and the screen's back keys, close the picker as its "取消" does, not the screen.
    setProperty("qmHandlesEscape", true);
    // Set before the panel is built, because pickView copies m_selected into the list's current
    // row.
    if (!m_dataArray.isEmpty())
        m_selected = 0;
    backgroundView();
}

const QMBehaviorExchangeGameTicketModel *QMBehaviorGamePickerView::model() const
{
    // Returns null for -1 or an out-of-range index, so callers need no separate empty-list check.
    return m_selected >= 0 && m_selected < m_dataArray.size() ? &m_dataArray.at(m_selected) : nullptr;
}

QWidget *QMBehaviorGamePickerView::backgroundView()
{
    if (!m_backgroundView) {
        const int w = QMScreen::width();
        m_backgroundView = new QWidget(this);
        m_backgroundView->setObjectName(QStringLiteral("pickerPanel"));
        m_backgroundView->setAttribute(Qt::WA_StyledBackground, true);
        m_backgroundView->setStyleSheet(QStringLiteral("#pickerPanel { background-color: white; }"));
        // The bottom 260 points of the overlay.
        m_backgroundView->setGeometry(0, height() - pickViewHeight - 60, w, pickViewHeight + 60);
        const QString blue = QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                 .arg(QMTheme::css(QMTheme::blue()));
        m_cancel = new QPushButton(QStringLiteral("取消"), m_backgroundView);
        m_cancel->setStyleSheet(blue);
        m_cancel->setGeometry(0, 0, 60, 40);
        connect(m_cancel, &QPushButton::clicked, this, &QMBehaviorGamePickerView::cancleAction);
        m_enter = new QPushButton(QStringLiteral("确定"), m_backgroundView);
        m_enter->setStyleSheet(blue);
        m_enter->setGeometry(w - 60, 0, 60, 40);
        connect(m_enter, &QPushButton::clicked, this, &QMBehaviorGamePickerView::enterAction);
        pickView();
    }
    return m_backgroundView;
}

QListWidget *QMBehaviorGamePickerView::pickView()
{
    if (!m_pickView) {
        m_pickView = new QListWidget(m_backgroundView);
        m_pickView->setGeometry(0, 60, QMScreen::width(), pickViewHeight);
        m_pickView->setFrameShape(QFrame::NoFrame);
        for (const auto &g : m_dataArray) {
            auto *item = new QListWidgetItem(g.name, m_pickView);
            item->setTextAlignment(Qt::AlignCenter);
        }
        // Runs before the connect below, so this first row never reaches didSelectRow; m_selected
        // already holds it.
        if (m_selected >= 0)
            m_pickView->setCurrentRow(m_selected);
        connect(m_pickView, &QListWidget::currentRowChanged, this, &QMBehaviorGamePickerView::didSelectRow);
    }
    return m_pickView;
}

void QMBehaviorGamePickerView::didSelectRow(int row)
{
    // A row of -1, as sent when the list has no current row, is ignored and the last valid
    // selection stays.
    if (row >= 0 && row < m_dataArray.size())
        m_selected = row;
}

void QMBehaviorGamePickerView::cancleAction()
{
    if (m_delegate)
        m_delegate->PickerCancleAction();
}

void QMBehaviorGamePickerView::enterAction()
{
    const QMBehaviorExchangeGameTicketModel *m = model();
    // With no selection or no delegate, nothing happens and the overlay stays up.
    if (m && m_delegate)
        m_delegate->PickerEnterActionWithModel(*m);
}

void QMBehaviorGamePickerView::mousePressEvent(QMouseEvent *event)
{
    // The dimmed area takes the touch and does nothing with it.
    event->accept();
}

bool QMBehaviorGamePickerView::focusNextPrevChild(bool next)
{
    // Tab goes round the picker's own controls: the form beneath is covered.
    const QList<QWidget *> order{m_cancel, m_enter, m_pickView};
    // Focus outside the three controls gives -1 and lands on "取消".
    const qsizetype at = order.indexOf(focusWidget());
    // A backward step of size - 1 is the same as -1 modulo 3. For example, Shift+Tab from "确定" at
    // index 1 gives (1 + 2) % 3 = 0, which is "取消".
    const qsizetype step = next ? 1 : order.size() - 1;
    order.at(at < 0 ? 0 : (at + step) % order.size())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void QMBehaviorGamePickerView::keyPressEvent(QKeyEvent *event)
{
    // Only the first press of a held Escape cancels; repeats go to the base class.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        event->accept();
        cancleAction();
        return;
    }
    QMRootView::keyPressEvent(event);
}

void QMBehaviorGamePickerView::present(QPointer<QMBehaviorGamePickerView> &slot, QWidget *host,
                                       const QList<QMBehaviorExchangeGameTicketModel> &games,
                                       QMBehaviorGamePickerViewDelegate *delegate)
{
    // An empty list or a null host leaves the slot untouched and shows nothing.
    if (games.isEmpty() || !host)
        return;
    // A picker already in the slot is reused: it is shown and raised again and keeps its
    // selection.
    if (!slot) {
        slot = new QMBehaviorGamePickerView(host->rect(), games, host);
        slot->setDelegate(delegate);
        // Recorded only at creation, so presenting again does not replace it with the picker's own
        // list.
        slot->m_returnFocus = QApplication::focusWidget();
    }
    slot->show();
    slot->raise();
    // The keys work the wheel, and a field beneath loses its focus and with it its "完成" bar,
    // which would lie over the panel.
    slot->pickView()->setFocus(Qt::OtherFocusReason);
}

void QMBehaviorGamePickerView::dismiss(QPointer<QMBehaviorGamePickerView> &slot)
{
    if (slot) {
        // Called from the picker's own buttons: it goes once their click is over.
        const QPointer<QWidget> returnFocus = slot->m_returnFocus;
        slot->hide();
        slot->deleteLater();
        // The slot is cleared at once, so the next present builds a new picker even before this
        // one is deleted.
        slot = nullptr;
        // The focus goes back where it was before the picker opened.
        if (returnFocus && returnFocus->isVisible())
            returnFocus->setFocus(Qt::OtherFocusReason);
    }
}
