#include "Platform/QMAlertController.h"

#include "Platform/QMAppStyle.h"
#include "Platform/QMDoubleClickFilter.h"
#include "Platform/QMDragScrollArea.h"
#include "Platform/QMFont.h"
#include "Platform/QMReadableText.h"
#include "Platform/QMTheme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kBoxWidth = 270;
// The room the box leaves above and below it in the window.
constexpr int kWindowEdge = 20;
// Up to this many actions share one row.
constexpr int kActionsInARow = 2;
// The box's inner margins: at its sides, above the title or message, between them and the
// actions, and around actions without either.
constexpr int kSideMargin = 16;
constexpr int kHeadingTop = 18;
constexpr int kActionsAboveHeading = 10;
constexpr int kActionsEdge = 6;
// The one action of a notice, which Escape presses too.
const QString kOKTitle = QStringLiteral("确定");
} // namespace

QMAlertController::QMAlertController(const QString &title, const QString &message)
    : m_box(new QWidget(this)), m_title(new QLabel(qmReadableText(title), m_box)), m_message(new QLabel(qmReadableText(message, kQMScrollingTextLength))),
      m_messageScroll(new QMDragScrollArea(Qt::Vertical, m_box))
{
    setObjectName(QStringLiteral("QMAlertController"));
    setFocusPolicy(Qt::StrongFocus);
    m_box->setObjectName(QStringLiteral("alertBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#alertBox { background: white; border-radius: 12px; }"));
    for (QLabel *l : {m_title, m_message}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    m_title->setFont(QMFont::boldSystemFontOfSize(17));
    m_message->setFont(QMFont::systemFontOfSize(13));
    m_messageScroll->setObjectName(QStringLiteral("alertMessageScroll"));
    m_messageScroll->setFrameShape(QFrame::NoFrame);
    // The message is part of the box: drawn on its white, and no stop for Tab on the way to the
    // actions (a long message still scrolls with the wheel and a drag).
    m_messageScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QLabel { background: transparent; }"));
    m_messageScroll->setFocusPolicy(Qt::NoFocus);
    m_messageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageScroll->setWidgetResizable(true);
    m_messageScroll->viewport()->setAutoFillBackground(false);
    m_message->setAutoFillBackground(false);
    m_messageScroll->setWidget(m_message);
    auto *v = new QVBoxLayout(m_box);
    v->setContentsMargins(kSideMargin, kHeadingTop, kSideMargin, 0);
    v->setSpacing(8);
    v->addWidget(m_title);
    v->addWidget(m_messageScroll);
    m_actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actions->setContentsMargins(0, kActionsAboveHeading, 0, kActionsEdge);
    v->addLayout(m_actions);
    showHeading();
    // Every key comes to the alert itself, to be judged once (see event()).
    m_box->installEventFilter(this);
    m_clock.start();
}

void QMAlertController::showHeading()
{
    // A sheet of actions alone (no title, no message) has no empty band above them: its actions
    // keep to its edges as far at the top as at the bottom.
    const bool titled = !m_title->text().isEmpty();
    const bool told = !m_message->text().isEmpty();
    m_title->setVisible(titled);
    m_messageScroll->setVisible(told);
    m_box->layout()->setContentsMargins(kSideMargin, titled || told ? kHeadingTop : 0, kSideMargin, 0);
    m_actions->setContentsMargins(0, titled || told ? kActionsAboveHeading : kActionsEdge, 0, kActionsEdge);
}

void QMAlertController::addAction(const QString &title, ActionStyle style, std::function<void()> handler)
{
    auto *b = new QPushButton(title, m_box);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    QString color = QMTheme::css(QMTheme::blue());
    if (style == Destructive)
        color = QStringLiteral("rgb(255,59,48)");
    b->setFont(style == Cancel ? QMFont::systemFontOfSize(16) : QMFont::boldSystemFontOfSize(16));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 8px; }").arg(color));
    connect(b, &QPushButton::clicked, this, [this, handler = std::move(handler)] {
        dismiss();
        if (handler)
            handler();
    });
    m_actions->addWidget(b);
    b->installEventFilter(this);
    b->setProperty("qmCancelAction", style == Cancel);
    m_buttons << b;
    // A row of more would cut the titles.
    if (m_buttons.size() > kActionsInARow)
        m_actions->setDirection(QBoxLayout::TopToBottom);
}

void QMAlertController::setMessage(const QString &message)
{
    m_message->setText(qmReadableText(message, kQMScrollingTextLength));
    showHeading();
    if (isVisible())
        resizeEvent(nullptr);
}

QString QMAlertController::title() const
{
    return m_title->text();
}

QString QMAlertController::message() const
{
    return m_message->text();
}

QStringList QMAlertController::actionTitles() const
{
    QStringList out;
    for (QPushButton *b : m_buttons)
        out << b->text();
    return out;
}

QPushButton *QMAlertController::actionButton(const QString &title) const
{
    for (QPushButton *b : m_buttons) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

void QMAlertController::present(QWidget *window)
{
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return;
    m_focusBefore = window->focusWidget();
    m_shownAt = -1;
    m_lastKeyAt = -1;
    m_lastKeyStamp = 0;
    m_answering.clear();
    setParent(window);
    showHeading(); // the title may have been set through titleLabel()
    setGeometry(window->rect());
    show();
    raise();
    setFocus();
    QMDoubleClickFilter::noteChange(window);
}

void QMAlertController::dismiss()
{
    // The focus goes back before the alert hides: hidden with the focus, it would pass it on to
    // the next widget as a Tab does, and a field taken so selects all its text for the next keys
    // to overwrite. Where it cannot go back, no widget takes it.
    QWidget *focus = window()->focusWidget();
    if (isVisible() && (!focus || focus == this || isAncestorOf(focus))) {
        QWidget *back = m_focusBefore.data();
        if (back && back != this && !isAncestorOf(back) && back->window() == window() && back->isVisible() &&
            back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        else if (focus)
            focus->clearFocus();
    }
    hide();
    deleteLater();
}

bool QMAlertController::keysArmed() const
{
    return m_shownAt >= 0 && m_clock.elapsed() - std::max(m_shownAt, m_lastKeyAt) >= kKeysQuietMs;
}

bool QMAlertController::answers(const QKeyEvent *event)
{
    bool answer = keysArmed() && !event->isAutoRepeat();
    // Keys the window system stamped close together are one burst, however late the window got
    // round to them.
    const quint64 stamp = event->timestamp();
    if (answer && stamp && m_lastKeyStamp && stamp >= m_lastKeyStamp && stamp - m_lastKeyStamp < quint64(kKeysQuietMs))
        answer = false;
    m_lastKeyAt = m_clock.elapsed();
    if (stamp)
        m_lastKeyStamp = stamp;
    return answer;
}

bool QMAlertController::eventFilter(QObject *watched, QEvent *event)
{
    // The box and the actions pass every key on to the alert, unhandled: a focused action is
    // pressed by the alert, once the key is judged an answer.
    const QEvent::Type t = event->type();
    if ((t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) &&
        (watched == m_box || m_buttons.contains(watched))) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool QMAlertController::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While keys answer nothing, none acts as a shortcut either.
        if (!keysArmed()) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!answers(key)) {
            event->accept();
            return true;
        }
        m_answering.insert(key->key());
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (m_answering.contains(key->key())) {
            if (!key->isAutoRepeat())
                m_answering.remove(key->key());
            break;
        }
        answers(key);
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

QList<QMAlertController *> QMAlertController::visibleAlerts(QWidget *window)
{
    QList<QMAlertController *> out;
    if (!window)
        return out;
    const auto all = window->findChildren<QMAlertController *>(QString(), Qt::FindDirectChildrenOnly);
    for (QMAlertController *a : all) {
        if (a->isVisible())
            out << a;
    }
    return out;
}

void QMAlertController::resizeEvent(QResizeEvent *)
{
    // The message's whole height when there is room; what is left of the window when there is not.
    const QMargins margins = m_box->layout()->contentsMargins();
    const int messageWidth = kBoxWidth - margins.left() - margins.right();
    const int wholeMessage = m_messageScroll->isVisibleTo(m_box) ? m_message->heightForWidth(messageWidth) : 0;
    m_messageScroll->setFixedHeight(qMax(0, wholeMessage));
    const auto boxHeight = [this] {
        const int h = m_box->layout()->heightForWidth(kBoxWidth);
        return h > 0 ? h : m_box->sizeHint().height();
    };
    int h = boxHeight();
    const int room = qMax(0, height() - 2 * kWindowEdge);
    if (h > room) {
        m_messageScroll->setFixedHeight(qMax(0, wholeMessage - (h - room)));
        h = qMin(boxHeight(), qMax(room, h - wholeMessage));
    }
    m_box->setGeometry((width() - kBoxWidth) / 2, (height() - h) / 2, kBoxWidth, h);
}

void QMAlertController::paintEvent(QPaintEvent *)
{
    if (m_shownAt < 0)
        m_shownAt = m_clock.elapsed();
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void QMAlertController::keyPressEvent(QKeyEvent *event)
{
    // The alert is modal: keys stop here. Escape cancels where there is a cancel action, and
    // closes a notice whose only action is "确定"; Return presses the focused action, or the only
    // one; Space the focused action.
    event->accept();
    QPushButton *target = nullptr;
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    if (focused && !m_buttons.contains(focused))
        focused = nullptr;
    if (event->key() == Qt::Key_Escape) {
        for (QPushButton *b : std::as_const(m_buttons)) {
            if (b->property("qmCancelAction").toBool())
                target = b;
        }
        if (!target && m_buttons.size() == 1 && m_buttons.first()->text() == kOKTitle)
            target = m_buttons.first();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focused)
            target = focused;
        else if (m_buttons.size() == 1)
            target = m_buttons.first();
    } else if (event->key() == Qt::Key_Space) {
        target = focused;
    }
    if (target)
        target->click();
}
