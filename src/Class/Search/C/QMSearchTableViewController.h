#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Class/Home/M/QMInfoModel.h"
#include "Config/FoundationClass/Base/QMRootTableViewController.h"

#include <QList>
#include <QLabel>
#include <QPointer>

class QLabel;
class QMRefreshHeader;
class QMRootTableViewCell;

// One tab of the search results: gift packs (type 0), games (1) or news (2) for one text. Its
// search runs when its view loads, with the pull-down spinning, and again on each pull-down or
// retry; of the answer it keeps its own list. A gift row's button claims a code, a game row's
// opens the download link; a row opens the pack, the game or the article.
class QMSearchTableViewController : public QMRootTableViewController
{
    Q_OBJECT
public:
    enum SearchType : unsigned long { Packs = 0, Games = 1, News = 2 };

    QMSearchTableViewController(unsigned long searchType, const QString &searchKey, QWidget *parent = nullptr);

    unsigned long searchType() const { return m_searchType; }
    QString searchKey() const { return m_searchKey; }
    // The rows: packs or games for types 0 and 1, news for type 2.
    QList<QMGameModel> &gameArray() { return m_gameArray; }
    QList<QMInfoModel> &infoArray() { return m_infoArray; }
    int numberOfRows() const;

    QMRefreshHeader *refreshHeader() const;
    void headerRefresh();
    void downBtnClick();

    // The tab's own no-result view ("no_search" and "搜索不到?换个词试试!").
    void noContentWarmViews();
    void removeNoContentViews();
    QWidget *noContentView() const { return m_noContentView; }
    QLabel *warmImgV() const { return m_warmImgV; }
    QLabel *warmLab() const { return m_warmLab; }

    static const QString &noResultText();

protected:
    void viewDidLoad() override;
    // The base's no-network view covers this tab, which is not a whole page.
    QRect overlayFrame() const override;

private:
    QMRootTableViewCell *cellForRowAtIndexPath(int row);
    void didSelectRowAtIndexPath(int row);
    void searchFailed();

    unsigned long m_searchType;
    QString m_searchKey;
    QList<QMGameModel> m_gameArray;
    QList<QMInfoModel> m_infoArray;
    QPointer<QWidget> m_noContentView;
    QPointer<QLabel> m_warmImgV;
    QPointer<QLabel> m_warmLab;
};
