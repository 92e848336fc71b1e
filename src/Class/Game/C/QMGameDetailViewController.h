#pragma once

#include "Class/Game/C/QMGameCommentViewController.h"
#include "Class/Game/M/QMGameDetaiModel.h"
#include "Class/Game/C/QMGameDetailInfoViewController.h"
#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QPointer>
#include <optional>

class QMGameDetailHeaderView;
class QMSegmentPager;
class QMSegmentedControl;
class QMWarnOverlay;
class QPushButton;

// The page of one game, opened by its app id: the game header, and under a two-segment switch the
// info page ("应用信息") and the comment list ("应用评论"), which loads only when first shown. The
// bar button "评论" opens the comment form behind the login gate.
class QMGameDetailViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMGameDetailViewController(const QString &appID, QWidget *parent = nullptr);

    QString appID() const { return m_appID; }
    // Set when the detail has arrived.
    std::optional<QMGameDetaiModel> gameModel() const { return m_gameModel; }

    // Null until the page is built.
    QMGameDetailHeaderView *headerView() const { return m_headerView; }
    QMSegmentPager *pager() const { return m_pager; }
    QMSegmentedControl *segment() const;
    QPushButton *commentBarBtn() const { return m_commentBarBtn; }
    QMGameDetailInfoViewController *infoViewController() const { return m_infoVC; }
    QMGameCommentViewController *commentViewController() const { return m_commentVC; }
    // The page's own empty and no-network overlay.
    QWidget *warnView() const;

    void fetchData();
    void commentBtnClick();

    static const QString &noContentText();

protected:
    void viewDidLoad() override;
    void setupControlsLayout() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupAllChildersWithoveArr(const QList<QMGameModel> &loveArr, const QMGameDetaiModel &model);
    void setupNoContent();
    QRect warnFrame() const;
    void layoutPage();

    QString m_appID;
    std::optional<QMGameDetaiModel> m_gameModel;
    QMGameDetailHeaderView *m_headerView = nullptr;
    QMSegmentPager *m_pager = nullptr;
    QPushButton *m_commentBarBtn = nullptr;
    QPointer<QMGameDetailInfoViewController> m_infoVC;
    QPointer<QMGameCommentViewController> m_commentVC;
    QMWarnOverlay *m_warn;
};
