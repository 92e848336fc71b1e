#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMReadableText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>
#include <climits>

namespace {
constexpr int kToastMaxTextWidth = 250;
constexpr int kToastPadX = 20;
constexpr int kToastPadY = 10;
// A toast taller than the window stops this far from its top and bottom edges.
constexpr int kToastWindowMargin = 20;
constexpr int kToastRadius = 20;
constexpr int kFadeMs = 300;
// A toast alone stays long enough to be read: 1.2 s for a word, about 170 ms a character for a
// sentence (28 characters stay nearly 5 s), 8 s at most. With newer words waiting it stays 1.2 s.
constexpr int kToastStayMs = 1200;
constexpr int kToastMsPerChar = 170;
constexpr int kToastLongestStayMs = 8000;
// Words that waited longer than this for their turn, with newer words behind them, are stale.
constexpr qint64 kToastStaleMs = 3000;
// Toasts waiting for the one shown; a flood keeps its latest.
constexpr qsizetype kToastsWaiting = 8;
constexpr int kSpinnerBox = 100;
const QString kLoadingText = QStringLiteral("加载中...");

void runOnGuiThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QMProgressHUD::shareQMProgressHUD(), std::move(work), Qt::QueuedConnection);
}

// A toast: bold white text on a dark rounded box, centred; a tap dismisses it at once. The text
// takes as many lines as it needs within the toast's width (a word wider than a line is broken);
// only a text taller than the window is cut, after its last line that fits, with an ellipsis.
class QMToast : public QLabel
{
public:
    QMToast(const QString &text, QWidget *parent) : QLabel(parent), m_layout(QString(), QMFont::boldSystemFontOfSize(16))
    {
        setObjectName(QStringLiteral("QMToast"));
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(m_layout.font());
        const int room = parent ? parent->height() - 2 * kToastWindowMargin - 2 * kToastPadY : INT_MAX;
        const qsizetype fits = layOut(text, room);
        if (fits < text.size()) {
            QString shown;
            // Text up to the last line that fits, then less and less of it, until it fits with the
            // ellipsis behind it.
            for (qsizetype keep = fits; keep > 0; --keep) {
                if (text.at(keep - 1).isHighSurrogate())
                    continue;
                qsizetype end = keep;
                while (end > 0 && text.at(end - 1).isSpace())
                    --end;
                shown = text.left(end) + QChar(0x2026);
                if (layOut(shown, room) == shown.size())
                    break;
            }
        }
        QRectF bounds;
        for (int i = 0; i < m_lines; ++i)
            bounds |= m_layout.lineAt(i).naturalTextRect();
        m_textWidth = qMin(qCeil(bounds.width()), kToastMaxTextWidth);
        resize(m_textWidth + 2 * kToastPadX, qCeil(bounds.bottom()) + 2 * kToastPadY);
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(0.0);
        setGraphicsEffect(m_effect);
    }

    void present()
    {
        recentre();
        show();
        raise();
        fade(1.0, [] {});
        m_shown.start();
        const int stay = int(qBound<qsizetype>(qsizetype(kToastStayMs), text().size() * kToastMsPerChar, qsizetype(kToastLongestStayMs)));
        m_stay.setSingleShot(true);
        connect(&m_stay, &QTimer::timeout, this, [this] { dismiss(); });
        m_stay.start(kFadeMs + stay);
    }

    // Newer words wait: this one goes once it has been up the shortest stay.
    void hurry()
    {
        if (m_dismissing || !m_shown.isValid())
            return;
        const qint64 left = kFadeMs + kToastStayMs - m_shown.elapsed();
        if (left <= 0)
            dismiss();
        else if (m_stay.remainingTime() > left)
            m_stay.start(int(left));
    }

    int stayMs() const { return m_dismissing ? 0 : m_stay.interval(); }

    void dismiss()
    {
        if (m_dismissing)
            return;
        m_dismissing = true;
        fade(0.0, [this] { deleteLater(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.75f));
        p.drawRoundedRect(rect(), kToastRadius, kToastRadius);
        p.setPen(Qt::white);
        // Each line is centred in the toast's width; the box is as wide as the widest line.
        const QPointF origin(kToastPadX - (kToastMaxTextWidth - m_textWidth) / 2.0, kToastPadY);
        for (int i = 0; i < m_lines; ++i)
            m_layout.lineAt(i).draw(&p, origin);
    }
    void mousePressEvent(QMouseEvent *) override
    {
        m_dismissing = true;
        deleteLater();
    }

private:
    // Lays `text` out in lines of the toast's width while they fit in `room` (one line at least:
    // a long text is never laid out whole); how much of the text those lines hold.
    qsizetype layOut(const QString &text, int room)
    {
        // A line break in the text breaks the line, as a label's does; the indexes stay the text's.
        QString laidOut = text;
        for (QChar &c : laidOut) {
            if (c == QLatin1Char('\n'))
                c = QChar::LineSeparator;
            else if (c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        }
        m_layout.setText(laidOut);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        qreal height = 0;
        qsizetype held = 0;
        m_lines = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(kToastMaxTextWidth);
            if (m_lines > 0 && height + line.height() > room)
                break;
            line.setPosition(QPointF(0, height));
            height += line.height();
            held = line.textStart() + line.textLength();
            ++m_lines;
        }
        m_layout.endLayout();
        return m_lines == m_layout.lineCount() ? text.size() : held;
    }
    void recentre()
    {
        if (QWidget *w = parentWidget())
            move((w->width() - width()) / 2, (w->height() - height()) / 2);
    }
    void fade(qreal to, std::function<void()> done)
    {
        auto *a = new QPropertyAnimation(m_effect, "opacity", this);
        a->setDuration(kFadeMs);
        a->setEndValue(to);
        QObject::connect(a, &QPropertyAnimation::finished, this, std::move(done));
        a->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QTextLayout m_layout;
    // The lines of m_layout that are shown.
    int m_lines = 0;
    int m_textWidth = 0;
    QGraphicsOpacityEffect *m_effect = nullptr;
    bool m_dismissing = false;
    QElapsedTimer m_shown;
    QTimer m_stay;
};

// The toast shown, as the QMToast every toast is; never while it goes (its destroyed signal comes
// from the widget's destructor, when it is a QMToast no more).
QMToast *asToast(QWidget *toast)
{
    return static_cast<QMToast *>(toast);
}

} // namespace

// The spinner: a black box with a turning indicator and "加载中..." over a clear full-window mask
// that takes the mouse (blocking) or lets it through.
class QMHUDSpinner : public QWidget
{
public:
    explicit QMHUDSpinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("QMHUDSpinner"));
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void setBlocking(bool blocking)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, !blocking);
    }
    void present()
    {
        if (QWidget *w = parentWidget())
            setGeometry(w->rect());
        show();
        raise();
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect box((width() - kSpinnerBox) / 2, (height() - kSpinnerBox) / 2, kSpinnerBox, kSpinnerBox);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(box, 10, 10);
        const QPointF c(box.center().x(), box.top() + 38);
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(c);
            p.rotate(m_angle + i * 30);
            QColor col(Qt::white);
            col.setAlphaF(0.15 + 0.85 * (i / 11.0));
            p.setBrush(col);
            p.drawRoundedRect(QRectF(-1.5, -16, 3, 8), 1.5, 1.5);
            p.restore();
        }
        p.setPen(Qt::white);
        p.setFont(QMFont::systemFontOfSize(14));
        p.drawText(QRect(box.left(), box.top() + 62, box.width(), 24), Qt::AlignCenter, kLoadingText);
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void wheelEvent(QWheelEvent *e) override { e->accept(); }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QMProgressHUD *QMProgressHUD::shareQMProgressHUD()
{
    static QMProgressHUD *hud = [] {
        auto *h = new QMProgressHUD;
        h->moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : h->thread());
        return h;
    }();
    return hud;
}

const QString &QMProgressHUD::loadingText()
{
    return kLoadingText;
}

void QMProgressHUD::setHostWindow(QWidget *window)
{
    shareQMProgressHUD()->m_host = window;
}

QWidget *QMProgressHUD::hostWindow()
{
    return shareQMProgressHUD()->host();
}

QWidget *QMProgressHUD::host() const
{
    if (m_host)
        return m_host;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
            return w;
    }
    return nullptr;
}

void QMProgressHUD::showMsgWithoutView(const QString &message)
{
    // A server that sends no message gets no empty bubble.
    if (message.isEmpty())
        return;
    showHUDPublicMethodWithHUDType(0, message);
}

void QMProgressHUD::showProgressCircleHUD()
{
    showHUDPublicMethodWithHUDType(1, QString());
}

void QMProgressHUD::showAnimationHUD()
{
    showHUDPublicMethodWithHUDType(2, QString());
}

void QMProgressHUD::showNoNetworkMsg()
{
    showMsgWithoutView(kQMNoNetworkMsg);
}

void QMProgressHUD::showHUDPublicMethodWithHUDType(unsigned type, const QString &message)
{
    QMProgressHUD *hud = shareQMProgressHUD();
    switch (type) {
    case 0:
        runOnGuiThread([hud, message] { hud->showToastNow(message); });
        break;
    case 1:
        runOnGuiThread([hud] { hud->showSpinnerNow(true); });
        break;
    case 2:
        runOnGuiThread([hud] { hud->showSpinnerNow(false); });
        break;
    default:
        break;
    }
}

void QMProgressHUD::hideHUD()
{
    QMProgressHUD *hud = shareQMProgressHUD();
    runOnGuiThread([hud] {
        hud->m_blockingCalls = hud->m_plainCalls = 0;
        hud->hideSpinnerNow();
    });
}

void QMProgressHUD::callBegan(bool blocking)
{
    QMProgressHUD *hud = shareQMProgressHUD();
    runOnGuiThread([hud, blocking] {
        ++(blocking ? hud->m_blockingCalls : hud->m_plainCalls);
        hud->showSpinnerNow(hud->m_blockingCalls > 0);
    });
}

void QMProgressHUD::callEnded(bool blocking)
{
    QMProgressHUD *hud = shareQMProgressHUD();
    runOnGuiThread([hud, blocking] {
        int &calls = blocking ? hud->m_blockingCalls : hud->m_plainCalls;
        if (calls > 0)
            --calls;
        if (hud->m_blockingCalls > 0 || hud->m_plainCalls > 0)
            hud->showSpinnerNow(hud->m_blockingCalls > 0);
        else
            hud->hideSpinnerNow();
    });
}

void QMProgressHUD::showToastNow(const QString &message)
{
    // A hostile megabyte is cut before anything lays it out.
    const QString shown = qmReadableText(message, kQMScrollingTextLength);
    emit messageShown(shown);
    // One at a time, since two at once would cover each other's words; the one shown makes way
    // for newer words once it has been up the shortest stay. The same words as the toast shown,
    // or the last one waiting, are not said twice in a row.
    if (m_toast) {
        if (m_toastText == shown || (!m_waitingToasts.isEmpty() && m_waitingToasts.last().text == shown))
            return;
        if (m_waitingToasts.size() >= kToastsWaiting)
            m_waitingToasts.removeFirst();
        WaitingToast waiting{shown, {}};
        waiting.said.start();
        m_waitingToasts.append(waiting);
        asToast(m_toast)->hurry();
        return;
    }
    presentToast(shown);
}

void QMProgressHUD::presentNextToast()
{
    // Words overtaken by newer ones and kept waiting too long are no news any more; the newest
    // words always show.
    while (m_waitingToasts.size() > 1 && m_waitingToasts.first().said.elapsed() > kToastStaleMs)
        m_waitingToasts.removeFirst();
    if (m_waitingToasts.isEmpty())
        return;
    presentToast(m_waitingToasts.takeFirst().text);
    if (m_toast && !m_waitingToasts.isEmpty())
        asToast(m_toast)->hurry();
}

void QMProgressHUD::presentToast(const QString &text)
{
    QWidget *w = QCoreApplication::closingDown() ? nullptr : host();
    if (!w)
        return;
    auto *toast = new QMToast(text, w);
    m_toast = toast;
    m_toastText = text;
    // The next one after a turn of the loop: a toast also goes with its window, which is then
    // no place for another.
    connect(toast, &QObject::destroyed, this, [this, toast] {
        if (m_toast && m_toast != toast)
            return;
        m_toast = nullptr;
        m_toastText.clear();
        QMetaObject::invokeMethod(
            this,
            [this] {
                while (!m_toast && !m_waitingToasts.isEmpty())
                    presentNextToast();
            },
            Qt::QueuedConnection);
    });
    toast->present();
}

void QMProgressHUD::showSpinnerNow(bool blocking)
{
    QWidget *w = host();
    if (m_spinner && m_spinner->parentWidget() != w) {
        m_spinner->deleteLater();
        m_spinner = nullptr;
    }
    if (w && !m_spinner)
        m_spinner = new QMHUDSpinner(w);
    if (m_spinner) {
        m_spinner->setBlocking(blocking);
        m_spinner->present();
    }
    if (blocking && !m_blocking)
        qApp->installEventFilter(this);
    else if (!blocking && m_blocking)
        qApp->removeEventFilter(this);
    m_blocking = blocking;
    emit spinnerShown(blocking ? 1 : 2);
}

void QMProgressHUD::hideSpinnerNow()
{
    const bool wasShown = m_spinner || m_blocking;
    if (m_blocking)
        qApp->removeEventFilter(this);
    m_blocking = false;
    if (m_spinner) {
        m_spinner->hide();
        m_spinner->deleteLater();
        m_spinner = nullptr;
    }
    if (wasShown)
        emit spinnerHidden();
}

bool QMProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    // The mask stops the mouse by covering the window; keys would still reach the focused field.
    if (m_blocking) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool QMProgressHUD::isSpinnerVisible()
{
    auto *hud = shareQMProgressHUD();
    return hud->m_spinner && hud->m_spinner->isVisible();
}

bool QMProgressHUD::isSpinnerBlocking()
{
    return shareQMProgressHUD()->m_blocking;
}

QWidget *QMProgressHUD::spinnerWidget()
{
    return shareQMProgressHUD()->m_spinner;
}

void QMProgressHUD::dropToastsForTesting()
{
    QMProgressHUD *hud = shareQMProgressHUD();
    hud->m_waitingToasts.clear();
    delete hud->m_toast.data();
}

int QMProgressHUD::toastStayMs()
{
    QMProgressHUD *hud = shareQMProgressHUD();
    return hud->m_toast ? asToast(hud->m_toast)->stayMs() : -1;
}

QList<QWidget *> QMProgressHUD::toastWidgets()
{
    QList<QWidget *> out;
    if (QWidget *w = shareQMProgressHUD()->host()) {
        const auto labels = w->findChildren<QLabel *>(QStringLiteral("QMToast"));
        for (QLabel *l : labels)
            out << l;
    }
    return out;
}
