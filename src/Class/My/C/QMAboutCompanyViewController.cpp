#include "QMAboutCompanyViewController.h"

#include "QMConst.h"
#include "QMDragScrollArea.h"
#include "QMFont.h"
#include "QMStringExtension.h"
#include "QMImage.h"
#include "QMMyAPIManager.h"
#include "QMRootModel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

QMAboutCompanyViewController::QMAboutCompanyViewController(const QString &title, const QString &op, QWidget *parent)
    : QMRootViewController(parent), m_OP(op)
{
    setObjectName(QStringLiteral("QMAboutCompanyViewController"));
    setTitle(title);
}

void QMAboutCompanyViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QMAboutCompanyViewController { background: white; }"));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("iconView"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(QMImage::named(QStringLiteral("about_logo"), QSize(kIconHeight, kIconHeight)));

    m_contentScrollV = new QMDragScrollArea(Qt::Vertical, this);
    m_contentScrollV->setObjectName(QStringLiteral("contentScrollV"));
    m_contentScrollV->setFrameShape(QFrame::NoFrame);
    m_contentScrollV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentScrollV->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's white shows through.
    m_contentScrollV->viewport()->setAutoFillBackground(false);
    m_contentLab = new QLabel;
    m_contentLab->setObjectName(QStringLiteral("contentLab"));
    // Server text is shown as it reads, never as markup and never as links.
    m_contentLab->setTextFormat(Qt::PlainText);
    m_contentLab->setWordWrap(true);
    m_contentLab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLab->setFont(QMFont::systemFontOfSize(kTextFontSize));
    m_contentLab->setStyleSheet(QStringLiteral("color: rgb(170,170,170); background: transparent;"));
    m_contentLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_contentScrollV->setWidget(m_contentLab);
    layoutContent();
    // Made after the screen was shown: they show only when told.
    m_icon->show();
    m_contentScrollV->show();

    QPointer<QMAboutCompanyViewController> self(this);
    QMMyAPIManager::aboutCompanyWithOP(
        m_OP,
        [self](const QJsonValue &content) {
            if (!self)
                return;
            // The page is HTML text; anything else is no page.
            const QString html = content.isString() ? content.toString() : QString();
            QMetaObject::invokeMethod(
                self.data(),
                [self, html] {
                    if (self)
                        self->showPage(html);
                },
                Qt::QueuedConnection);
        },
        nullptr);
}

void QMAboutCompanyViewController::showPage(const QString &html)
{
    m_contentLab->setText(plainTextFromHTML(html));
    sizeContent();
}

void QMAboutCompanyViewController::sizeContent()
{
    // The scrolled height is the text's at the area's width (it has no scroll bars).
    const int w = m_contentScrollV->width();
    m_contentLab->resize(w, m_contentLab->text().isEmpty() ? 0 : m_contentLab->heightForWidth(w));
}

void QMAboutCompanyViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutContent();
}

void QMAboutCompanyViewController::layoutContent()
{
    if (!m_contentScrollV)
        return;
    // The screen starts under the navigation bar: the logo a margin below it, the text a margin
    // below the logo.
    const int textTop = kGlobalMargin + kIconHeight + kGlobalMargin;
    m_icon->setGeometry(0, kGlobalMargin, width(), kIconHeight);
    m_contentScrollV->setGeometry(kGlobalMargin, textTop, qMax(0, width() - 2 * kGlobalMargin),
                                  qMax(0, height() - textTop));
    sizeContent();
}
