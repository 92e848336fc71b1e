#pragma once

#include "Class/Home/M/QMInfoADModel.h"
#include "Class/Home/M/QMInfoHomeModel.h"
#include "Class/Home/M/QMInfoListModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>

class QMInfoSctionView;
class QMInfoTableViewCell;
class QMRootTableViewCell;
class QMTableView;

// The news page ("资讯"): the news home as one grouped list, a section per category headed by its
// name (and its first two picture ads, when it has ads), a row per article. A section's title bar
// opens the category's full list, a row or an ad opens the article. It loads once; a failed load
// offers the retry, an empty or refused one shows the empty view with the retry.
//
// The sections lie in the rows of one list: per section its header, its articles and the gap
// under them. Only the rows in sight have widgets, and the page keeps the last few headers shown
// (kKeptHeaders), so one that scrolls back into sight is as it left, and a news home of any
// length costs what the window shows.
class QMInfoViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMInfoViewController(QWidget *parent = nullptr);

    static constexpr int kTableSectionTitleHeight = 40;
    static constexpr int kInfoSectionHeight = 135;
    static constexpr int kSectionFooterHeight = 10;
    static constexpr int kSectionTagBase = 10086;
    static constexpr int kKeptHeaders = 16;

    void fetchData();

    // The list, made when the news home arrives (null before).
    QMTableView *tableView() const { return m_tableView; }
    QList<QMInfoHomeModel> infoArr() const { return m_infoArr; }
    QList<QList<QMInfoADModel>> adArr() const { return m_adArr; }
    QList<QList<QMInfoListModel>> listArr() const { return m_listArr; }
    // The ad header made last.
    QMInfoSctionView *infoSectionView() const { return m_infoSectionView; }

    // The sections as shown: the list's row of a section's header and of its articles, the header
    // in sight (tagged kSectionTagBase + section; null out of sight) and the article rows in sight.
    int numberOfSections() const { return int(m_infoArr.size()); }
    int tableRowForHeader(int section) const;
    int tableRowForArticle(int section, int row) const;
    QWidget *headerViewForSection(int section) const;
    QList<QMInfoTableViewCell *> cellsForSection(int section) const;
    int heightForHeaderInSection(int section) const;

    // The tap actions: a section's title bar (its tag names the section), a row, an ad.
    void secitonTitleClick(QWidget *titleView);
    void didSelectRowAtIndexPath(int section, int row);
    void infoSectionADClick();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a row of the list shows.
    struct RowPlace
    {
        enum Kind { Header, Article, Footer } kind = Footer;
        int section = -1;
        int row = -1;
    };

    QMTableView *makeTableView();
    void reloadSections();
    RowPlace placeOfRow(int tableRow) const;
    int heightOfRow(int tableRow) const;
    QMRootTableViewCell *cellForRow(int tableRow);
    void tableRowSelected(int tableRow);
    QWidget *createSectionTitleViewWithTitle(const QString &title, int section, QWidget *parent);
    QWidget *createInfoSectionTitleViewWithTitle(const QString &title, int section, QWidget *parent);
    bool hasAds(int section) const;
    void pushArticle(const QString &newid);
    // The header of `section`: the one kept, or a new one.
    QWidget *headerForSection(int section, QWidget *cell);
    void offerRetry();

    QMTableView *m_tableView = nullptr;
    QPointer<QMInfoSctionView> m_infoSectionView;
    QList<QMInfoHomeModel> m_infoArr;
    QList<QList<QMInfoADModel>> m_adArr;
    QList<QList<QMInfoListModel>> m_listArr;
    // The list's row of each section's header, then the number of rows.
    QList<int> m_sectionRows;
    // The headers made, by section, the one shown last at the end.
    using KeptHeader = QPair<int, QPointer<QWidget>>;
    QList<KeptHeader> m_keptHeaders;
};
