#pragma once

#include "Class/Common/M/QMGameModel.h"
#include "Class/Home/M/QMInfoADModel.h"
#include "Class/Home/M/QMInfoModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QList>
#include <QPointer>

class QLabel;
class QMHomeTableHeaderView;
#include "Class/Home/V/QMInfoSctionView.h"
class QMRootTableViewCell;
class QMTableView;

// The first tab's root: the banner with the shortcuts, then up to five sections in a fixed order
// (headline news, recommended, new and popular games, gift packs), each left out when empty. It
// loads its feed once.
class QMHomeViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMHomeViewController(QWidget *parent = nullptr);

    // The kinds of the sections shown, in display order.
    QList<int> sectionArr() const { return m_sectionArr; }
    QMTableView *tableView() const { return m_tableView; }
    QMHomeTableHeaderView *homeTableHeaderView() const { return m_homeTableHeaderView; }
    QLabel *userImgView() const { return m_userImgView; }
    QLabel *middleLab() const { return m_middleLab; }
    QList<QMGameModel> giftArr() const { return m_giftArr; }

    // Where each kind's rows lie in the flat list: the title bar of section `section` is row
    // titleRow(section); its items follow; a footer gap closes it.
    int titleRow(int section) const;
    int itemRow(int section, int item) const;

    void fetchData();
    void leftMyBarButtonClick();
    void headerCycleScrollViewDidSelectItemAtIndex(int index);

    static constexpr int CellHeight = 80;
    static constexpr int tableSectionTitleHeight = 40;
    static constexpr int infoSectionHeight = 135;
    static constexpr int tableHeaderViewHeight = 250;

protected:
    void viewDidLoad() override;

private:
    // One row of the flat list.
    struct Row
    {
        enum Type { Title, Item, Footer } type;
        int kind;
        int item;
    };
    void rebuildRows();
    QMTableView *buildTableView();
    QMRootTableViewCell *cellForRow(int row);
    QWidget *createSectionTitleView(int kind);
    void sectionTitleClick(int kind);
    void didSelectRow(int row);
    // A row's download or claim button: the row under the touch decides the record.
    void downBtnClick();
    void showAvatar(const QString &logo);
    QMGameModel *recordAt(int row);
    int countOfKind(int kind) const;

    QMTableView *m_tableView = nullptr;
    QMHomeTableHeaderView *m_homeTableHeaderView = nullptr;
    QPointer<QMInfoSctionView> m_infoSectionView;
    QLabel *m_userImgView = nullptr;
    QLabel *m_middleLab = nullptr;

    QList<int> m_sectionArr;
    QList<Row> m_rows;
    QList<QMGameModel> m_cycleScrollADArr;
    QList<QMInfoADModel> m_infoAdArr;
    QList<QMInfoModel> m_infoArr;
    QList<QMGameModel> m_recomAppsArr;
    QList<QMGameModel> m_newAppsArr;
    QList<QMGameModel> m_hotAppsArr;
    QList<QMGameModel> m_giftArr;
};
