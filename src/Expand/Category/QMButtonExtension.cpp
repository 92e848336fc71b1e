/*
 * Button helpers: a verification-code countdown that greys the button, blocks its input and shows
 * the seconds left before restoring the saved look; rounded-corner masks kept in step with
 * resizes; an icon-above-title painter; and titles with escaped ampersands. Each helper attaches a
 * QObject child to the button as its event filter. The rounding and vertical helpers are found
 * again by object name, so a second call updates or skips instead of stacking filters. The
 * countdown marks the button with a dynamic property that its grey rule selects on, and startTime
 * refuses a button that is already marked.
 */
#include "Expand/Category/QMButtonExtension.h"
#include "Platform/QMTheme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QRegularExpression>
#include <QTimer>

namespace {
constexpr int kSecondsPerMinute = 60;
constexpr int kCornerRadius = 5;
// The grey of a counting button (a white level of 2/3).
const QString kCountingGrey = QStringLiteral("background: %1;").arg(QMTheme::css(QMTheme::lightGrey()));
// One property serves both as the flag startTime checks and as the attribute the grey rule's
// selector matches.
const char kCountingProperty[] = "zpCounting";
// How often the grey rule repeats the counting mark: each repeat adds to the rule's specificity,
// and this many outrank a selector with two ids and several states.
constexpr int kCountingMarkRepeats = 48;

// The grey as a rule that wins over every rule the button's own sheet may hold (ids and state
// selectors included), since the sheet's other rules keep the rest of its look.
QString countingSheet(const QAbstractButton *button)
{
    QString selector = QStringLiteral("QAbstractButton");
    // Only names that are plain identifiers join the selector, since spaces or punctuation would
    // break the rule; otherwise the repeated mark alone carries the specificity.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*$"));
    if (plainName.match(button->objectName()).hasMatch())
        selector += QLatin1Char('#') + button->objectName();
    const QString mark = QStringLiteral("[%1=\"true\"]").arg(QLatin1String(kCountingProperty));
    // A button named "sendBtn" gets "QAbstractButton#sendBtn" followed by 48 copies of
    // [zpCounting="true"].
    selector += mark.repeated(kCountingMarkRepeats);
    return QStringLiteral("%1 { %2 }").arg(selector, kCountingGrey);
}

// Keeps the rounded clip in step with the button's size.
class QMRoundCorners : public QObject
{
public:
    explicit QMRoundCorners(QAbstractButton *button) : QObject(button)
    {
        setObjectName(QStringLiteral("zpRoundCorners"));
        apply(button);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            apply(static_cast<QWidget *>(watched));
        // Returns false so the resize still reaches the button itself.
        return false;
    }

private:
    static void apply(QWidget *w)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(w->rect()), kCornerRadius, kCornerRadius);
        // The rounded path becomes a polygon region; a mask region has hard edges, so the corners
        // are not antialiased.
        w->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

// Paints the button's icon above its title, as laid out by zp_verticalImageAndTitleLayout.
class QMVerticalPainter : public QObject
{
public:
    QMVerticalPainter(QAbstractButton *button, int spacing) : QObject(button), m_spacing(spacing)
    {
        setObjectName(QStringLiteral("zpVerticalPainter"));
    }
    void setSpacing(int spacing) { m_spacing = spacing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only paint events are taken; the final true skips the button's own painting entirely.
        if (event->type() != QEvent::Paint)
            return false;
        auto *b = static_cast<QAbstractButton *>(watched);
        // A null icon takes no room, and an empty text has zero height, though the spacing still
        // counts in the layout.
        const QSize imageSize = b->icon().isNull() ? QSize(0, 0) : b->iconSize();
        const QFontMetrics fm(b->font());
        const QSize titleSize(fm.horizontalAdvance(b->text()), b->text().isEmpty() ? 0 : fm.height());
        const QMVerticalButtonLayout layout = zp_verticalImageAndTitleLayout(b->rect(), imageSize, titleSize, m_spacing);
        QPainter p(b);
        if (b->isDown())
            p.setOpacity(0.5);
        if (!imageSize.isEmpty())
            b->icon().paint(&p, layout.image, Qt::AlignCenter, b->isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.setPen(b->palette().color(QPalette::ButtonText));
        p.drawText(layout.title, Qt::AlignCenter, b->text());
        return true;
    }

private:
    int m_spacing;
};
} // namespace

// m_counter starts at seconds - 1 because startTime fires at once: with 60 the button shows 59
// down to 01 and restores on the next tick, and with 1 or less the first fire restores at once.
QMCodeCountdown::QMCodeCountdown(QAbstractButton *button, int seconds, const QString &title, const QString &waitTittle)
    : QObject(button), m_button(button), m_title(title), m_waitTittle(waitTittle),
      m_savedStyleSheet(button->styleSheet()), m_savedFocusPolicy(button->focusPolicy()), m_counter(seconds - 1),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &QMCodeCountdown::fire);
}

bool QMCodeCountdown::eventFilter(QObject *, QEvent *event)
{
    // Mouse and key input is swallowed only while counting, backing up the transparent-for-mouse
    // attribute.
    if (!m_counting)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

bool QMCodeCountdown::isRunning() const
{
    return m_timer->isActive();
}

void QMCodeCountdown::fire()
{
    if (!m_button)
        return;
    if (m_counter > 0) {
        // The count is taken modulo 60 and padded to two digits: 5 shows "05", and 75 would show
        // "15".
        const QString count = QStringLiteral("%1").arg(m_counter % kSecondsPerMinute, 2, 10, QLatin1Char('0'));
        m_button->setText(QStringLiteral("%1(%2)").arg(m_waitTittle, count));
        // The greying is done once, on the first tick that shows a count.
        if (!m_button->property(kCountingProperty).toBool()) {
            m_button->setProperty(kCountingProperty, true);
            // Bare declarations become a rule first, so the grey can follow as a rule of its own.
            const QString own = m_savedStyleSheet.contains(QLatin1Char('{')) || m_savedStyleSheet.trimmed().isEmpty()
                                    ? m_savedStyleSheet
                                    : QStringLiteral("QAbstractButton { %1 }").arg(m_savedStyleSheet);
            // The saved sheet "color: red;" becomes "QAbstractButton { color: red; }" followed by
            // the grey rule; a sheet that already has braces, or is blank, is kept as it is.
            m_button->setStyleSheet(own + QLatin1Char('\n') + countingSheet(m_button));
            m_button->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            m_button->setFocusPolicy(Qt::NoFocus);
            m_button->clearFocus();
            m_button->installEventFilter(this);
            m_counting = true;
        }
        --m_counter;
        return;
    }
    // Restores everything saved in the constructor; clearing the property lets startTime run on
    // this button again.
    m_timer->stop();
    m_counting = false;
    m_button->removeEventFilter(this);
    m_button->setProperty(kCountingProperty, false);
    m_button->setStyleSheet(m_savedStyleSheet);
    m_button->setText(m_title);
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_button->setFocusPolicy(m_savedFocusPolicy);
    // Deleted once finished, so each countdown runs only once.
    deleteLater();
}

void startTime(QAbstractButton *button, int seconds, const QString &title, const QString &waitTittle)
{
    if (!button)
        return;
    // A second countdown would take the first one's grey for the button's own look and keep it.
    if (button->property(kCountingProperty).toBool())
        return;
    auto *countdown = new QMCodeCountdown(button, seconds, title, waitTittle);
    // The timer starts before the first fire, so a countdown that ends at once still stops it.
    countdown->timer()->start();
    countdown->fire(); // the first tick comes at once
}

QMVerticalButtonLayout zp_verticalImageAndTitleLayout(const QRect &bounds, const QSize &imageSize,
                                                      const QSize &titleSize, int spacing)
{
    // With bounds (0,0,100,80), a 24×24 image, a 40×16 title and spacing 4: total is 44, top is 18
    // and cx is 50, so the image goes at (38,18) and the title at (30,46).
    const int total = imageSize.height() + titleSize.height() + spacing;
    const int top = bounds.top() + (bounds.height() - total) / 2;
    const int cx = bounds.left() + bounds.width() / 2;
    QMVerticalButtonLayout out;
    out.image = QRect(cx - imageSize.width() / 2, top, imageSize.width(), imageSize.height());
    out.title = QRect(cx - titleSize.width() / 2, top + imageSize.height() + spacing, titleSize.width(), titleSize.height());
    return out;
}

void zp_VerticalImageAndTitleWithSpacing(QAbstractButton *button, int spacing)
{
    if (!button)
        return;
    // Only direct children are searched, and a second call only changes the spacing.
    if (QObject *found = button->findChild<QObject *>(QStringLiteral("zpVerticalPainter"), Qt::FindDirectChildrenOnly)) {
        static_cast<QMVerticalPainter *>(found)->setSpacing(spacing);
    } else {
        button->installEventFilter(new QMVerticalPainter(button, spacing));
    }
    button->update();
}

void zp_SetBtnBorderRadius(QAbstractButton *button)
{
    // A button that is already rounded is skipped, so resizes are never filtered twice.
    if (!button || button->findChild<QObject *>(QStringLiteral("zpRoundCorners"), Qt::FindDirectChildrenOnly))
        return;
    button->installEventFilter(new QMRoundCorners(button));
}

void zp_SetPlainTitle(QAbstractButton *button, const QString &title)
{
    QString shown = title;
    // Doubling shows the ampersand literally instead of marking a mnemonic: "A&B" is set as
    // "A&&B".
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    button->setText(shown);
}

QString zp_PlainTitle(const QAbstractButton *button)
{
    QString title = button->text();
    // Undoes the doubling done by zp_SetPlainTitle, turning "A&&B" back into "A&B".
    title.replace(QLatin1String("&&"), QLatin1String("&"));
    return title;
}
