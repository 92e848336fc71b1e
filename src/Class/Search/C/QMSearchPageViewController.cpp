/*
 * Builds the search page: a line edit and an icon button go into the navigation bar, and the
 * hot-word and history tags are placed by hand in a scroll area that fills the page. Submitting,
 * by the return key or a tag tap, runs the did-search callback, then records the text in the
 * history and rebuilds the history tags. Each tag rebuild and each resize ends in relayout, which
 * flows the tags into rows. Child screens cover the whole page, follow its size and are deleted
 * when removed.
 */
#include "Class/Search/C/QMSearchPageViewController.h"

#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Platform/QMFont.h"
#include "Platform/QMImage.h"
#include "Platform/QMTheme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>

namespace {

const QString kHotSearchTitle = QStringLiteral("热门搜索");
const QString kSearchHistoryTitle = QStringLiteral("搜索历史");
constexpr int kRightButtonSide = 30;
constexpr int kRightIconSide = 20;
constexpr int kSearchBarHeight = 30;
constexpr int kSectionTitleHeight = 40;
constexpr int kTagHeight = 30;
constexpr int kTagPadding = 12;
constexpr int kTagSpacing = 10;
constexpr int kTagPixelSize = 14;
// The coloured tags' backgrounds.
const QList<QColor> kTagPalette = {QMTheme::blue(),  QColor(255, 127, 80), QColor(76, 175, 80),
                                   QColor(156, 39, 176), QColor(255, 152, 0),  QColor(3, 169, 244),
                                   QColor(233, 30, 99),  QColor(0, 150, 136)};

// Each call builds a fresh sheet. A colourful hot tag draws a random palette colour, so a rebuild
// recolours every hot tag. An arc-style history tag gets a grey outline with radius kTagHeight / 2
// = 15, which fully rounds both ends of a 30-high tag. Every other case gets the flat grey fill.
QString tagStyle(bool hot, QMSearchPageViewController::HotSearchStyle hotStyle,
                 QMSearchPageViewController::SearchHistoryStyle historyStyle)
{
    if (hot && hotStyle == QMSearchPageViewController::HotSearchStyle::ColorfulTag) {
        const QColor c = kTagPalette.at(QRandomGenerator::global()->bounded(int(kTagPalette.size())));
        return QStringLiteral("QPushButton { color: white; border: none; border-radius: 3px; background: %1; padding: 0 %2px; }")
            .arg(c.name())
            .arg(kTagPadding);
    }
    if (!hot && historyStyle == QMSearchPageViewController::SearchHistoryStyle::ARCBorderTag) {
        return QStringLiteral("QPushButton { color: rgb(90,90,90); background: transparent; border: 1px solid rgb(223,223,223);"
                              " border-radius: %1px; padding: 0 %2px; }")
            .arg(kTagHeight / 2)
            .arg(kTagPadding);
    }
    // Placeholders are filled by number, not position: the first arg fills %1 (the padding) and
    // the second fills %2 (the theme grey).
    return QStringLiteral("QPushButton { color: rgb(90,90,90); background: %2; border: none; padding: 0 %1px; }")
        .arg(kTagPadding)
        .arg(QMTheme::css(QMTheme::lineGrey()));
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: rgb(140,140,140);"));
    return label;
}

} // namespace

const QString &QMSearchPageViewController::hotSearchTitle()
{
    return kHotSearchTitle;
}

const QString &QMSearchPageViewController::searchHistoryTitle()
{
    return kSearchHistoryTitle;
}

// This list relies on initialisers running in the header's member order: the search bar is
// parented to m_searchBarView and both titles to m_content, so those two must stay declared before
// them.
QMSearchPageViewController::QMSearchPageViewController(const QStringList &hotSearches, const QString &placeholder,
                                                       DidSearchBlock didSearch, QWidget *parent)
    : QMViewController(parent), m_hotSearches(hotSearches), m_didSearch(std::move(didSearch)),
      m_searchBarView(new QWidget), m_searchBar(new QLineEdit(m_searchBarView)), m_rightButton(new QPushButton),
      m_scrollArea(new QScrollArea(this)), m_content(new QWidget), m_hotTitle(sectionTitle(kHotSearchTitle, m_content)),
      m_historyTitle(sectionTitle(kSearchHistoryTitle, m_content))
{
    setObjectName(QStringLiteral("QMSearchPageViewController"));
    setHidesBottomBarWhenPushed(true);

    m_searchBarView->setObjectName(QStringLiteral("searchBarView"));
    auto *barRow = new QHBoxLayout(m_searchBarView);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(m_searchBar, 0, Qt::AlignVCenter);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setPlaceholderText(placeholder);
    m_searchBar->setFixedHeight(kSearchBarHeight);
    m_searchBar->setClearButtonEnabled(true);
    m_searchBar->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 5px; padding: 0 8px; }")
            .arg(QMTheme::css(QMTheme::lineGrey())));
    connect(m_searchBar, &QLineEdit::returnPressed, this, [this] { searchWithText(m_searchBar->text()); });
    // textEdited fires only for the user's typing, not for setText, so a tag tap never reaches the
    // delegate as a text change.
    connect(m_searchBar, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_delegate)
            m_delegate->searchPageTextDidChange(this, m_searchBar, text);
    });

    m_rightButton->setObjectName(QStringLiteral("searchRightButton"));
    m_rightButton->setFixedSize(kRightButtonSide, kRightButtonSide);
    m_rightButton->setIcon(QMImage::icon(QStringLiteral("icon_search")));
    m_rightButton->setIconSize(QSize(kRightIconSide, kRightIconSide));
    m_rightButton->setFlat(true);
    m_rightButton->setCursor(Qt::PointingHandCursor);
    m_rightButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_rightButton, &QPushButton::clicked, this, &QMSearchPageViewController::rightButtonClick);

    setTitleView(m_searchBarView);
    setRightBarItems({m_rightButton.data()});

    m_scrollArea->setObjectName(QStringLiteral("searchPageScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidget(m_content);
    m_content->setObjectName(QStringLiteral("searchPageContent"));
    m_hotTitle->setObjectName(QStringLiteral("hotSearchTitle"));
    m_historyTitle->setObjectName(QStringLiteral("searchHistoryTitle"));
}

// QPointer reads null for a widget already destroyed, and deleting null does nothing, so neither
// delete runs twice if a bar item died first.
QMSearchPageViewController::~QMSearchPageViewController()
{
    // The navigation bar hands its items back but never deletes them.
    delete m_searchBarView.data();
    delete m_rightButton.data();
}

// Tags are built only once the view exists; until then the setters just store their values.
void QMSearchPageViewController::viewDidLoad()
{
    rebuildTags(m_hotTags, m_hotSearches, true);
    rebuildTags(m_historyTags, m_history.entries(), false);
}

void QMSearchPageViewController::viewDidAppear(bool animated)
{
    // The focus check below looks at the raw child list, which can still hold null entries for
    // children deleted without removeChildViewController.
    QMViewController::viewDidAppear(animated);
    // The keyboard comes up with the page, unless results cover it.
    if (m_children.isEmpty())
        m_searchBar->setFocus();
}

void QMSearchPageViewController::setHotSearches(const QStringList &words)
{
    m_hotSearches = words;
    if (isViewLoaded())
        rebuildTags(m_hotTags, m_hotSearches, true);
}

void QMSearchPageViewController::setHotSearchStyle(HotSearchStyle style)
{
    m_hotStyle = style;
    if (isViewLoaded())
        rebuildTags(m_hotTags, m_hotSearches, true);
}

void QMSearchPageViewController::setSearchHistoryStyle(SearchHistoryStyle style)
{
    m_historyStyle = style;
    if (isViewLoaded())
        rebuildTags(m_historyTags, m_history.entries(), false);
}

void QMSearchPageViewController::searchWithText(const QString &text)
{
    // The callback may destroy the page; the guard then stops before any member is touched, so the
    // history is recorded only after the callback and only while the page lives.
    QPointer<QMSearchPageViewController> self(this);
    if (m_didSearch)
        m_didSearch(this, m_searchBar, text);
    if (!self)
        return;
    m_searchBar->clearFocus();
    m_history.addSearchText(text);
    rebuildTags(m_historyTags, m_history.entries(), false);
}

void QMSearchPageViewController::rightButtonClick()
{
    m_searchBar->clearFocus();
    if (m_delegate)
        m_delegate->searchPageDidClickRightButton(this);
}

void QMSearchPageViewController::rebuildTags(QList<QPushButton *> &tags, const QStringList &words, bool hot)
{
    // A tag may be the sender of the tap that got here: let it finish first.
    for (QPushButton *tag : std::as_const(tags)) {
        // Hidden at once because deleteLater waits for the event loop; otherwise the old tags
        // would stay on screen under the new ones until then.
        tag->hide();
        tag->deleteLater();
    }
    tags.clear();
    const QFont font = QMFont::systemFontOfSize(kTagPixelSize);
    for (const QString &word : words) {
        auto *tag = new QPushButton(m_content);
        zp_SetPlainTitle(tag, word); // server text, never a shortcut
        tag->setObjectName(hot ? QStringLiteral("hotSearchTag") : QStringLiteral("searchHistoryTag"));
        tag->setFont(font);
        tag->setCursor(Qt::PointingHandCursor);
        tag->setStyleSheet(tagStyle(hot, m_hotStyle, m_historyStyle));
        // The word is captured by value; the tap fills the bar first and then submits the bar's
        // text, so the callback and the history see exactly what the bar shows.
        connect(tag, &QPushButton::clicked, this, [this, word] {
            m_searchBar->setText(word);
            searchWithText(m_searchBar->text());
        });
        tags << tag;
    }
    relayout();
}

// Flows each section's tags left to right in rows. For example, with a viewport 300 wide and
// margin M, a word 100 wide gives a tag 100 + 2·12 + 2 = 126 wide. It wraps only when it is not
// the row's first tag and x + 126 passes 300 − M; wrapping moves y down by 30 + 10 = 40.
void QMSearchPageViewController::relayout()
{
    // The scroll area sits in no layout, so each pass first sizes it to the page and then takes
    // the width from its viewport.
    m_scrollArea->setGeometry(rect());
    const int width = m_scrollArea->viewport()->width();
    int y = 0;
    auto placeSection = [&](QLabel *title, const QList<QPushButton *> &tags) {
        // An empty section hides its title and adds no height, so the history moves up when there
        // are no hot words.
        title->setVisible(!tags.isEmpty());
        if (tags.isEmpty())
            return;
        title->setGeometry(kGlobalMargin, y, width - 2 * kGlobalMargin, kSectionTitleHeight);
        y += kSectionTitleHeight;
        int x = kGlobalMargin;
        for (QPushButton *tag : tags) {
            const int textWidth = QFontMetrics(tag->font()).horizontalAdvance(zp_PlainTitle(tag));
            const int w = qMin(textWidth + 2 * kTagPadding + 2, width - 2 * kGlobalMargin);
            // The x > margin test keeps a row's first tag from wrapping. Together with the width
            // clamp above, an over-wide word takes one row alone instead of opening empty rows.
            if (x > kGlobalMargin && x + w > width - kGlobalMargin) {
                x = kGlobalMargin;
                y += kTagHeight + kTagSpacing;
            }
            tag->setGeometry(x, y, w, kTagHeight);
            tag->show();
            x += w + kTagSpacing;
        }
        // Closes the last row so that the next section, or the bottom margin, starts below it.
        y += kTagHeight + kTagSpacing;
    };
    placeSection(m_hotTitle, m_hotTags);
    placeSection(m_historyTitle, m_historyTags);
    // Content height is y plus the margin; the area scrolls only vertically, and only when this
    // height passes the viewport's.
    m_content->resize(width, y + kGlobalMargin);
}

void QMSearchPageViewController::resizeEvent(QResizeEvent *event)
{
    QMViewController::resizeEvent(event);
    relayout();
    for (const auto &child : std::as_const(m_children)) {
        if (child)
            child->setGeometry(rect());
    }
}

void QMSearchPageViewController::addChildViewController(QMViewController *child)
{
    if (!child)
        return;
    // Drops entries for children already deleted, then parents the child to the page and wraps
    // show and raise in unanimated appearance calls.
    m_children.removeAll(nullptr);
    m_children.append(child);
    child->setParent(this);
    child->setGeometry(rect());
    child->beginAppearance(false);
    child->show();
    child->raise();
    child->endAppearance(false);
}

void QMSearchPageViewController::removeChildViewController(QMViewController *child)
{
    // removeAll returns how many entries it took out; zero means the page never held this child,
    // so the child is left alone rather than deleted.
    if (!child || !m_children.removeAll(child))
        return;
    child->beginDisappearance(false);
    child->hide();
    child->setParent(nullptr);
    child->endDisappearance(false);
    child->deleteLater();
}

QList<QMViewController *> QMSearchPageViewController::childViewControllers() const
{
    QList<QMViewController *> out;
    for (const auto &c : m_children) {
        if (c)
            out << c.data();
    }
    return out;
}
