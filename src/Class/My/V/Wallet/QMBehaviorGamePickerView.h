#pragma once

#include "Class/My/M/Wallet/QMBehaviorExchangeGameTicketModel.h"
#include "Platform/QMRootTableViewCell.h"

#include <QList>
#include <QPointer>

class QListWidget;
class QPushButton;

// What a host hears from the game picker; both are optional.
class QMBehaviorGamePickerViewDelegate
{
public:
    virtual ~QMBehaviorGamePickerViewDelegate() = default;
    virtual void PickerCancleAction() {}
    virtual void PickerEnterActionWithModel(const QMBehaviorExchangeGameTicketModel &model) { Q_UNUSED(model) }
};

// A dimmed overlay over the host's view with a white panel at the bottom: "取消", "确定" and a
// wheel of game names. It starts on the first game and never removes itself: the host does, in
// both delegate calls. With no games it holds none and "确定" does nothing. Escape, and the
// screen's other back keys while it shows, are its "取消". While it shows, the keyboard is its
// own: the wheel has the focus (the arrow keys move its selection), Tab goes round its controls,
// and the focus goes back where it was when it goes.
class QMBehaviorGamePickerView : public QMRootView
{
    Q_OBJECT
public:
    QMBehaviorGamePickerView(const QRect &frame, const QList<QMBehaviorExchangeGameTicketModel> &games,
                             QWidget *parent = nullptr);

    void setDelegate(QMBehaviorGamePickerViewDelegate *delegate) { m_delegate = delegate; }
    const QList<QMBehaviorExchangeGameTicketModel> &dataArray() const { return m_dataArray; }
    // The selected game; none while the list is empty.
    const QMBehaviorExchangeGameTicketModel *model() const;

    QListWidget *pickView();
    QWidget *backgroundView();
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *enterButton() const { return m_enter; }

    void cancleAction();
    void enterAction();

    // What a host does: lays the picker over its whole view (a new one, starting on the first
    // game; nothing for an empty list), and takes it away again.
    static void present(QPointer<QMBehaviorGamePickerView> &slot, QWidget *host,
                        const QList<QMBehaviorExchangeGameTicketModel> &games,
                        QMBehaviorGamePickerViewDelegate *delegate);
    static void dismiss(QPointer<QMBehaviorGamePickerView> &slot);

    static constexpr int pickViewHeight = 200;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void didSelectRow(int row);

    QList<QMBehaviorExchangeGameTicketModel> m_dataArray;
    int m_selected = -1;
    QListWidget *m_pickView = nullptr;
    QWidget *m_backgroundView = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_enter = nullptr;
    QMBehaviorGamePickerViewDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_returnFocus;
};
