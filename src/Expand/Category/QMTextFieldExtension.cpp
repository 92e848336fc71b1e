/*
 * Adds two things to a QLineEdit: an icon view at its left edge, set inside a left text margin and
 * kept vertically centred on resizes by an event filter, and a decimal-entry setup whose "完成" bar
 * spans the bottom of the field's window while the field has focus and takes the focus away when
 * clicked. Both helper objects are children of the field and are found again by object name, so a
 * new left view replaces the old one and a repeated accessory setup does nothing.
 */
#include "Expand/Category/QMTextFieldExtension.h"

#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// The left view is 30 wide and 20 high; the text margin reserves those 30 pixels, and the 20 by 20
// image sits 10 pixels in, filling the rest.
constexpr QSize kLeftViewSize(30, 20);
constexpr int kLeftImageInset = 10;
constexpr int kLeftImageSide = 20;
constexpr int kBarHeight = 40;
// Only the size, 40 by 35, is applied; the bar's layout places the button.
constexpr QRect kDoneFrame(2, 5, 40, 35);
const char kLeftViewName[] = "zp_leftView";
const char kAccessoryName[] = "zp_inputAccessory";

// Keeps the left view centred on the field's height.
class QMLeftViewKeeper : public QObject
{
public:
    QMLeftViewKeeper(QLineEdit *field, QWidget *view) : QObject(field), m_view(view)
    {
        field->installEventFilter(this);
        place(field);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void place(QWidget *field)
    {
        // Example: a field 44 high puts the 20-high view at y = 12. The QPointer makes this do
        // nothing once the view was deleted, as a later zp_SetLeftViewWithImageName does.
        if (m_view)
            m_view->setGeometry(0, (field->height() - kLeftViewSize.height()) / 2, kLeftViewSize.width(), kLeftViewSize.height());
    }
    QPointer<QWidget> m_view;
};

// The "完成" bar: shown at the bottom of the field's window while the field has focus.
class QMAccessoryBar : public QObject
{
public:
    explicit QMAccessoryBar(QLineEdit *field) : QObject(field), m_field(field)
    {
        setObjectName(QLatin1String(kAccessoryName));
        // The bar has no parent until the first focus-in moves it into the field's window; the
        // destructor deletes it, and the QPointer reads null if the window deleted it first.
        m_bar = new QWidget;
        m_bar->setObjectName(QStringLiteral("inputAccessoryView"));
        m_bar->setAttribute(Qt::WA_StyledBackground);
        m_bar->setStyleSheet(QStringLiteral("#inputAccessoryView { background: rgb(247,247,247); border-top: 1px solid rgb(204,204,204); }"));
        auto *layout = new QHBoxLayout(m_bar);
        layout->setContentsMargins(0, 0, kGlobalMargin, 0);
        layout->addStretch(1);
        auto *done = new QPushButton(QStringLiteral("完成"), m_bar);
        done->setObjectName(QStringLiteral("doneButton"));
        done->setFixedSize(kDoneFrame.size());
        // Taking the focus would end the editing before the click lands.
        done->setFocusPolicy(Qt::NoFocus);
        done->setFont(QMFont::systemFontOfSize(15));
        done->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                .arg(QMTheme::css(QMTheme::blue())));
        layout->addWidget(done);
        QObject::connect(done, &QPushButton::clicked, this, [this] { dismissKeyBoard(m_field); });
        m_bar->hide();
        field->installEventFilter(this);
    }
    ~QMAccessoryBar() override { delete m_bar.data(); }
    QWidget *bar() const { return m_bar; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Focus-in shows the bar, focus-out or the field's hiding hides it; the event always goes
        // on to the field.
        if (event->type() == QEvent::FocusIn)
            present();
        else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
            m_bar->hide();
        return false;
    }

private:
    void present()
    {
        QWidget *window = m_field->window();
        if (m_bar->parentWidget() != window)
            m_bar->setParent(window);
        // Geometry is set on each focus-in: the window's full width, 40 high, at its bottom; raise
        // keeps the bar above sibling widgets.
        m_bar->setGeometry(0, window->height() - kBarHeight, window->width(), kBarHeight);
        m_bar->show();
        m_bar->raise();
    }
    QLineEdit *m_field;
    QPointer<QWidget> m_bar;
};
} // namespace

void zp_SetLeftViewWithImageName(QLineEdit *field, const QString &imageName)
{
    if (!field)
        return;
    // An earlier left view goes; its keeper stays on the field but does nothing, its pointer now
    // null.
    delete field->findChild<QWidget *>(QLatin1String(kLeftViewName), Qt::FindDirectChildrenOnly);
    auto *view = new QWidget(field);
    view->setObjectName(QLatin1String(kLeftViewName));
    // Clicks pass through the icon to the field.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *image = new QLabel(view);
    image->setObjectName(QStringLiteral("leftImageView"));
    image->setGeometry(kLeftImageInset, 0, kLeftImageSide, kLeftImageSide);
    image->setScaledContents(true);
    image->setPixmap(QMImage::named(imageName, QSize(kLeftImageSide, kLeftImageSide)));
    view->show();
    const QMargins m = field->textMargins();
    // Only the left margin changes, to the view's 30 pixels.
    field->setTextMargins(kLeftViewSize.width(), m.top(), m.right(), m.bottom());
    new QMLeftViewKeeper(field, view);
}

void setTextFieldInputAccessoryView(QLineEdit *field)
{
    // The named QMAccessoryBar marks the field as set up, so a repeat call installs no second
    // validator or bar.
    if (!field || field->findChild<QObject *>(QLatin1String(kAccessoryName), Qt::FindDirectChildrenOnly))
        return;
    // The decimal pad: digits and one decimal point, so an amount reads as the number it shows.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    new QMAccessoryBar(field);
}

QWidget *inputAccessoryView(QLineEdit *field)
{
    if (!field)
        return nullptr;
    QObject *found = field->findChild<QObject *>(QLatin1String(kAccessoryName), Qt::FindDirectChildrenOnly);
    // The name is set by QMAccessoryBar's constructor, which the static_cast relies on.
    return found ? static_cast<QMAccessoryBar *>(found)->bar() : nullptr;
}

void dismissKeyBoard(QLineEdit *field)
{
    // Losing the focus sends FocusOut, which hides the bar.
    if (field)
        field->clearFocus();
}
