/*
 * Base for screens that are not lists. It calls the styling hook from viewDidLoad, hides the HUD
 * whenever the screen starts to disappear, and puts the warn overlays over the screen's whole
 * rect. Retry clicks go through againBtnClick to the stored block.
 */
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Base/QMWarnOverlay.h"

QMRootViewController::QMRootViewController(QWidget *parent)
    : QMViewController(parent), m_overlay(new QMWarnOverlay(this))
{
    connect(m_overlay, &QMWarnOverlay::againClicked, this, &QMRootViewController::againBtnClick);
}

void QMRootViewController::viewDidLoad()
{
    // Subclasses that override viewDidLoad and still call this base version get their styling hook
    // run at that point.
    setupXIBControlsAttribute();
}

void QMRootViewController::viewWillDisappear(bool animated)
{
    // The base disappearance runs first, then the spinner is cleared, so a request left running
    // does not keep the HUD on the next screen.
    QMViewController::viewWillDisappear(animated);
    QMProgressHUD::hideHUD();
}

void QMRootViewController::noContentWarmView()
{
    // The frame is the screen's rect when this is called, so it does not follow a later resize.
    m_overlay->showEmpty(this, rect(), QMWarnOverlay::defaultEmptyText());
}

void QMRootViewController::noNetworkWarnView()
{
    m_overlay->showNoNetwork(this, rect());
}

void QMRootViewController::removeNoContentView()
{
    m_overlay->remove();
}

void QMRootViewController::againBtnClick()
{
    m_overlay->remove();
    if (m_againBtnClickBlock)
        m_againBtnClickBlock();
}

QWidget *QMRootViewController::noContentView() const
{
    return m_overlay->noContentView();
}

QLabel *QMRootViewController::warmLab() const
{
    return m_overlay->warmLab();
}

QPushButton *QMRootViewController::againBtn() const
{
    return m_overlay->againBtn();
}
