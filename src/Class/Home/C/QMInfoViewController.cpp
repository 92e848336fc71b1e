#include "QMInfoViewController.h"

#include "QMTapRecognizer.h"

#include "QMConst.h"
#include "QMInfoAPIManager.h"
#include "QMInfoClassifyViewController.h"
#include "QMInfoDetailViewController.h"
#include "QMInfoSctionView.h"
#include "QMInfoTableViewCell.h"
#include "QMRootNavigationController.h"
#include "QMScreen.h"
#include "QMTableView.h"
#include "QMTheme.h"

#include <QMouseEvent>
#include <functional>

namespace {
const QString kTitle = QStringLiteral("资讯");
const char kTagProperty[] = "qmTag";
// Rows are one point shorter than their slot: the grey under them is the line between rows.
constexpr int kRowSeparator = 1;

QColor greyColor()
{
    return QMTheme::lineGrey();
}

} // namespace

QMInfoViewController::QMInfoViewController(QWidget *parent) : QMRootViewController(parent)
{
    setTitle(kTitle);
}

void QMInfoViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(kTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    fetchData();
}

void QMInfoViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
}

void QMInfoViewController::fetchData()
{
    QMInfoAPIManager::fetchInfoCompletionHandlerSuccess(
        {this, QMFeedback::Spinner},
        [this](int state, const QList<QMInfoHomeModel> &categories, const QList<QList<QMInfoADModel>> &ads,
               const QList<QList<QMInfoListModel>> &articles) {
            if (state != kQMListStateData) {
                noContentWarmView();
                return;
            }
            m_infoArr += categories;
            m_adArr += ads;
            m_listArr += articles;
            makeTableView();
            reloadSections();
        },
        [this](const QMError &) {
            setAgainBtnClickBlock([this] { fetchData(); });
            noNetworkWarnView();
        });
}

QMTableView *QMInfoViewController::makeTableView()
{
    if (m_tableView)
        return m_tableView;
    m_tableView = new QMTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setRowHeight(kQMInfoCellHeight);
    m_tableView->setSeparatorColor(QColor());
    m_tableView->setAutoFillBackground(true);
    QPalette pal = m_tableView->palette();
    pal.setColor(QPalette::Window, greyColor());
    m_tableView->setPalette(pal);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->viewport()->setPalette(pal);
    m_tableView->setGeometry(rect());
    m_tableView->show();
    return m_tableView;
}

bool QMInfoViewController::hasAds(int section) const
{
    return section >= 0 && section < m_adArr.size() && !m_adArr.at(section).isEmpty();
}

int QMInfoViewController::heightForHeaderInSection(int section) const
{
    return hasAds(section) ? kInfoSectionHeight : kTableSectionTitleHeight;
}

// The page has no paging and holds a few sections, so they are laid out once in one view at the
// list's top, and the list gives them its scrolling.
void QMInfoViewController::reloadSections()
{
    const int width = QMScreen::width();
    auto *sections = new QWidget;
    sections->setObjectName(QStringLiteral("infoSections"));
    m_headers.clear();
    m_cells.clear();
    int y = 0;
    for (int s = 0; s < m_infoArr.size(); ++s) {
        const QString title = m_infoArr.at(s).categoryname;
        QWidget *header = hasAds(s) ? createInfoSectionTitleViewWithTitle(title, s, sections)
                                    : createSectionTitleViewWithTitle(title, s, sections);
        header->setGeometry(0, y, width, heightForHeaderInSection(s));
        y += header->height();
        m_headers << header;

        QList<QMInfoTableViewCell *> rows;
        const QList<QMInfoListModel> articles = m_listArr.value(s);
        for (int r = 0; r < articles.size(); ++r) {
            auto *cell = new QMInfoTableViewCell(sections);
            cell->setGeometry(0, y, width, kQMInfoCellHeight - kRowSeparator);
            cell->setInfoCellModel(articles.at(r));
            QPointer<QMInfoViewController> self(this);
            new QMTapRecognizer(cell, [self, s, r](QWidget *) {
                if (self)
                    self->didSelectRowAtIndexPath(s, r);
            });
            rows << cell;
            y += kQMInfoCellHeight;
        }
        m_cells << rows;
        y += kSectionFooterHeight;
    }
    sections->resize(width, y);
    m_tableView->setTableHeaderView(sections);
}

QWidget *QMInfoViewController::createSectionTitleViewWithTitle(const QString &title, int section, QWidget *parent)
{
    QWidget *header = QMInfoSctionView::createTitleBar(title, parent);
    header->setProperty(kTagProperty, kSectionTagBase + section);
    QPointer<QMInfoViewController> self(this);
    new QMTapRecognizer(header, [self](QWidget *view) {
        if (self)
            self->secitonTitleClick(view);
    });
    return header;
}

QWidget *QMInfoViewController::createInfoSectionTitleViewWithTitle(const QString &title, int section, QWidget *parent)
{
    auto *header = new QMInfoSctionView(title, m_adArr.value(section), parent);
    m_infoSectionView = header;
    QWidget *titleView = header->infoSectionTitleView();
    titleView->setProperty(kTagProperty, kSectionTagBase + section);
    QPointer<QMInfoViewController> self(this);
    new QMTapRecognizer(titleView, [self](QWidget *view) {
        if (self)
            self->secitonTitleClick(view);
    });
    infoSectionADClick();
    return header;
}

void QMInfoViewController::infoSectionADClick()
{
    if (!m_infoSectionView)
        return;
    QPointer<QMInfoViewController> self(this);
    m_infoSectionView->setInfoAdClick([self](long long newid) {
        if (self)
            self->pushArticle(QString::number(newid));
    });
}

QWidget *QMInfoViewController::headerViewForSection(int section) const
{
    return section >= 0 && section < m_headers.size() ? m_headers.at(section).data() : nullptr;
}

QList<QMInfoTableViewCell *> QMInfoViewController::cellsForSection(int section) const
{
    return m_cells.value(section);
}

void QMInfoViewController::secitonTitleClick(QWidget *titleView)
{
    if (!titleView)
        return;
    const int section = titleView->property(kTagProperty).toInt() - kSectionTagBase;
    if (section < 0 || section >= m_infoArr.size())
        return;
    const QMInfoHomeModel &category = m_infoArr.at(section);
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMInfoClassifyViewController(category.categoryid, category.categoryname), true);
}

void QMInfoViewController::didSelectRowAtIndexPath(int section, int row)
{
    const QList<QMInfoListModel> articles = m_listArr.value(section);
    if (row < 0 || row >= articles.size())
        return;
    pushArticle(articles.at(row).newid);
}

void QMInfoViewController::pushArticle(const QString &newid)
{
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMInfoDetailViewController(newid), true);
}
