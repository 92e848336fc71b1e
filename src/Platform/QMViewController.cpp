/*
 * A base for screens that loads its view lazily, once. It keeps the title and bar items and emits
 * a signal when they change. A container drives its appearance hooks in pairs: begin then end
 * appearance, and begin then end disappearance.
 */
#include "Platform/QMViewController.h"

QMViewController::QMViewController(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void QMViewController::loadViewIfNeeded()
{
    // The flag is set before viewDidLoad runs, so a call made from inside viewDidLoad returns at
    // once instead of loading again.
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    viewDidLoad();
}

void QMViewController::setTitle(const QString &title)
{
    m_title = title;
    emit titleChanged(title);
}

void QMViewController::setLeftBarItems(const QList<QWidget *> &items)
{
    m_leftItems = items;
    emit navigationItemChanged();
}

void QMViewController::setRightBarItems(const QList<QWidget *> &items)
{
    m_rightItems = items;
    emit navigationItemChanged();
}

void QMViewController::setTitleView(QWidget *view)
{
    m_titleView = view;
    emit navigationItemChanged();
}

void QMViewController::setNavigationController(QMViewController *nav)
{
    m_navigationController = nav;
}

void QMViewController::beginAppearance(bool animated)
{
    // Loading first means viewDidLoad has always run before the first viewWillAppear.
    loadViewIfNeeded();
    viewWillAppear(animated);
}

void QMViewController::endAppearance(bool animated)
{
    m_appeared = true;
    viewDidAppear(animated);
}

void QMViewController::beginDisappearance(bool animated)
{
    viewWillDisappear(animated);
}

void QMViewController::endDisappearance(bool animated)
{
    m_appeared = false;
    viewDidDisappear(animated);
}

void QMViewController::showEvent(QShowEvent *event)
{
    // A screen shown outside any container still loads its view.
    loadViewIfNeeded();
    QWidget::showEvent(event);
}
