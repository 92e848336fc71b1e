/*
 * Builds a fixed-height header with three layers: a background picture stretched over the whole
 * view, a large centred white value, and a smaller centred white caption just beneath it. The
 * constructor sizes the view before it builds anything, because the picture and its pixmap take
 * their size from the view.
 */
#include "QMBehaviorHeaderView.h"

#include "QMConst.h"
#include "QMFont.h"
#include "QMImage.h"
#include "QMScreen.h"

#include <QLabel>

QMBehaviorHeaderView::QMBehaviorHeaderView(const QRect &frame, const QString &content, const QString &title,
                                           QWidget *parent)
    : QMRootView(parent)
{
    setGeometry(frame);
    setFixedHeight(frame.height());
    setupViewControlsWithContent(content, title);
}

void QMBehaviorHeaderView::setupViewControlsWithContent(const QString &content, const QString &title)
{
    auto *picture = new QLabel(this);
    // Uses the size set by setGeometry and setFixedHeight in the constructor, so those calls must
    // run first.
    picture->setGeometry(QRect(QPoint(0, 0), size()));
    picture->setScaledContents(true);
    picture->setPixmap(QMImage::named(QStringLiteral("bg1ios"), size()));

    const QString white = QStringLiteral("color: white;");
    m_content = new QLabel(this);
    m_content->setFont(QMFont::systemFontOfSize(kContentFontSize));
    m_content->setAlignment(Qt::AlignCenter);
    m_content->setStyleSheet(white);
    // Plain text, so a value containing markup characters shows exactly as given.
    m_content->setTextFormat(Qt::PlainText);
    m_content->setGeometry(0, 80, QMScreen::width(), 60);
    setContent(content);

    m_title = new QLabel(title, this);
    m_title->setFont(QMFont::systemFontOfSize(kTitleFontSize));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(white);
    // The value spans 80 to 139 and geometry().bottom() returns 139, so the caption starts at 140
    // plus half the global margin.
    m_title->setGeometry(0, m_content->geometry().bottom() + 1 + kGlobalMargin / 2, QMScreen::width(), 15);
}

void QMBehaviorHeaderView::setContent(const QString &content)
{
    m_content->setText(content);
}
