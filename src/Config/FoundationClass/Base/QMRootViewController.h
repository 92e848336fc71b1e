#pragma once

#include "Platform/QMViewController.h"

#include <functional>

class QMWarnOverlay;
class QLabel;
class QPushButton;

// The base of the screens that are not lists: set-up hooks, the empty and no-network overlays,
// and the HUD's spinner hidden whenever the screen goes away.
class QMRootViewController : public QMViewController
{
    Q_OBJECT
public:
    explicit QMRootViewController(QWidget *parent = nullptr);

    void setAgainBtnClickBlock(std::function<void()> block) { m_againBtnClickBlock = std::move(block); }
    void noContentWarmView();
    void noNetworkWarnView();
    void removeNoContentView();
    void againBtnClick();

    QWidget *noContentView() const;
    QLabel *warmLab() const;
    QPushButton *againBtn() const;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // Screens style their controls here; it runs at the end of the base's viewDidLoad.
    virtual void setupXIBControlsAttribute() {}
    // Screens that build their controls in code lay them out here, when they choose.
    virtual void setupControlsLayout() {}

private:
    QMWarnOverlay *m_overlay;
    std::function<void()> m_againBtnClickBlock;
};
