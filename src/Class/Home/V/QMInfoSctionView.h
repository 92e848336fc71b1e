#pragma once

#include "Class/Home/M/QMInfoADModel.h"
#include "Platform/QMRootTableViewCell.h"

#include <QList>
#include <functional>

class QLabel;
class QPushButton;

// The header of a news section with picture ads: the 40-point title bar (title and arrow), and
// under it the pictures of the first two ads, each with its caption. The owner gives the view its
// frame, attaches its tap to the title bar and sets `infoAdClick`, which receives the news id of a
// tapped ad.
class QMInfoSctionView : public QMRootView
{
    Q_OBJECT
public:
    QMInfoSctionView(const QString &title, const QList<QMInfoADModel> &adArr, QWidget *parent = nullptr);

    static constexpr int kTitleHeight = 40;
    static constexpr int kMaxAds = 2;

    QWidget *infoSectionTitleView() const { return m_infoSectionTitleView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QList<QPushButton *> adButtons() const { return m_adButtons; }
    QList<QLabel *> adCaptions() const { return m_adCaptions; }

    void setInfoAdClick(std::function<void(long long newid)> block) { m_infoAdClick = std::move(block); }
    // The action of an ad button: the ad's news id goes to `infoAdClick`.
    void buttonClick(QPushButton *button);

    // The title bar every news section header shares: a white bar, screen wide and 40 high, with
    // the title, a grey line along its bottom and the arrow at the right.
    static QWidget *createTitleBar(const QString &title, QWidget *parent, QLabel **titleLabel = nullptr);

private:
    void creatViewWithTitle(const QString &title, const QList<QMInfoADModel> &adArr);

    QWidget *m_infoSectionTitleView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QList<QPushButton *> m_adButtons;
    QList<QLabel *> m_adCaptions;
    std::function<void(long long)> m_infoAdClick;
};
