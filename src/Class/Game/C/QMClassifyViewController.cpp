#include "Class/Game/C/QMClassifyViewController.h"

#include "Class/Game/APIManager/QMClassifyAPIManager.h"
#include "Class/Game/V/QMClassifyCollectionViewCell.h"
#include "Class/Game/C/QMClassifyGameViewController.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMWidgetCast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

namespace {
constexpr int kDragSlop = 8;

int wheelPixels(const QWheelEvent *event, bool vertical)
{
    const QPoint pixel = event->pixelDelta();
    if (!pixel.isNull())
        return vertical ? pixel.y() : pixel.x();
    return (vertical ? event->angleDelta().y() : event->angleDelta().x()) / 2;
}
} // namespace

QMClassifyViewController::QMClassifyViewController(QWidget *parent) : QMRootCollectionViewController(parent)
{
    layout();
}

QMClassifyViewController::~QMClassifyViewController() = default;

ZPWaterflowLayout *QMClassifyViewController::layout()
{
    if (!m_layout) {
        m_layout = std::make_unique<ZPWaterflowLayout>();
        m_layout->setDelegate(this);
    }
    return m_layout.get();
}

qreal QMClassifyViewController::waterflowLayoutHeightForItemAtIndex(ZPWaterflowLayout *, int, qreal)
{
    return qreal(kItemHeight);
}

void QMClassifyViewController::viewDidLoad()
{
    setTitle(QStringLiteral("分类"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("collectionContent"));
    m_content->setAutoFillBackground(true);
    QPalette pal = m_content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_content->setPalette(pal);
    collectionView()->setWidgetResizable(false);
    collectionView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collectionView()->setWidget(m_content);
    connect(collectionView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QMClassifyViewController::showItemsInSight);
    m_header = QMRefreshHeader::headerWithRefreshingTarget(this, &QMClassifyViewController::headerRefresh);
    m_header->setParent(m_content);
    connect(m_header, &QMRefreshComponent::stateChanged, this, &QMClassifyViewController::layoutItems);
    // Presses anywhere on the grid (or on its overlay) make the pull and the taps.
    qApp->installEventFilter(this);
    layoutItems();
    m_header->beginRefreshing();
}

void QMClassifyViewController::headerRefresh()
{
    QMClassifyAPIManager::fetchClassifyInfoCompletionHandlerSuccess(
        this,
        [this](int state, const QList<QMClassifyModel> &records) {
            m_header->endRefreshing();
            if (state == kQMListStateData) {
                removeNoContentView();
                m_dataArray = records;
                reloadData();
            } else {
                // The categories shown so far stay under the empty view.
                noContentWarmView();
            }
        },
        [this](const QMError &error) {
            if (qmEndRefusedRefresh(m_header, error))
                return;
            m_header->endRefreshing();
            noNetworkWarnView();
            setAgainBtnClickBlock([this] {
                if (m_header)
                    m_header->beginRefreshing();
            });
        });
}

void QMClassifyViewController::didSelectItemAtIndex(int index)
{
    if (index < 0 || index >= m_dataArray.size() || !navigationController())
        return;
    const QMClassifyModel &category = m_dataArray.at(index);
    navigationController()->pushViewController(new QMClassifyGameViewController(category.engname, category.tagname), true);
}

QMClassifyCollectionViewCell *QMClassifyViewController::cellForItemAtIndex(int index) const
{
    return m_visible.value(index);
}

QRect QMClassifyViewController::frameForItemAtIndex(int index) const
{
    if (index < 0 || index >= m_dataArray.size() || index >= m_laidCount)
        return QRect();
    return m_layout->layoutAttributesForItemAtIndex(index).translated(0, headerShown()).toRect();
}

void QMClassifyViewController::reloadData()
{
    // Every item in sight is filled again from the new records.
    for (int index : m_visible.keys())
        recycle(index);
    layoutItems();
}

void QMClassifyViewController::recycle(int index)
{
    QMClassifyCollectionViewCell *cell = m_visible.take(index);
    if (!cell)
        return;
    cell->hide();
    m_pool << cell;
}

int QMClassifyViewController::headerShown() const
{
    if (!m_header)
        return 0;
    return m_header->isRefreshing() ? qMax(m_header->refreshHeight(), m_header->pullDistance()) : m_header->pullDistance();
}

void QMClassifyViewController::layoutItems()
{
    if (!m_content)
        return;
    const int width = collectionView()->viewport()->width();
    const int count = int(m_dataArray.size());
    // The frames only change with the width and the number of items.
    if (width != m_laidWidth || count != m_laidCount) {
        layout()->prepareLayout(width, count);
        m_laidWidth = width;
        m_laidCount = count;
    }
    const int top = headerShown();
    m_header->setGeometry(0, 0, width, top);
    m_header->setVisible(top > 0);
    const int contentHeight = count > 0 ? qCeil(layout()->collectionViewContentSize().height()) : 0;
    m_content->resize(width, qMax(contentHeight + top, collectionView()->viewport()->height()));
    showItemsInSight();
}

void QMClassifyViewController::showItemsInSight()
{
    if (!m_content || m_laidCount != m_dataArray.size())
        return;
    const int top = headerShown();
    const QWidget *viewport = collectionView()->viewport();
    const QRectF sight(0, collectionView()->verticalScrollBar()->value() - top, viewport->width(), viewport->height());
    const QList<int> shown = layout()->indexesOfItemsInRect(sight);
    for (int index : m_visible.keys()) {
        if (!shown.contains(index))
            recycle(index);
    }
    for (int index : shown) {
        QMClassifyCollectionViewCell *cell = m_visible.value(index);
        if (!cell) {
            if (!m_pool.isEmpty()) {
                cell = m_pool.takeLast();
            } else {
                cell = new QMClassifyCollectionViewCell(m_content);
                cell->setObjectName(cellIdentifier);
            }
            cell->setCellModel(m_dataArray.at(index));
            m_visible.insert(index, cell);
        }
        cell->setGeometry(layout()->layoutAttributesForItemAtIndex(index).translated(0, top).toRect());
        cell->show();
    }
}

void QMClassifyViewController::resizeEvent(QResizeEvent *event)
{
    QMRootCollectionViewController::resizeEvent(event);
    layoutItems();
}

int QMClassifyViewController::itemAtContentPoint(const QPoint &point) const
{
    if (m_laidCount != m_dataArray.size())
        return -1;
    const QPointF inGrid(point.x(), point.y() - headerShown());
    for (int index : m_layout->indexesOfItemsInRect(QRectF(inGrid, QSizeF(1, 1)))) {
        if (m_layout->layoutAttributesForItemAtIndex(index).toRect().contains(inGrid.toPoint()))
            return index;
    }
    return -1;
}

bool QMClassifyViewController::touchIsOnGrid(QWidget *target) const
{
    if (!target || !isVisible())
        return false;
    QWidget *viewport = collectionView()->viewport();
    QWidget *overlay = noContentView();
    return target == viewport || viewport->isAncestorOf(target)
           || (overlay && overlay->isVisible() && (target == overlay || overlay->isAncestorOf(target)));
}

void QMClassifyViewController::setPull(int distance)
{
    m_header->setPullDistance(distance);
    layoutItems();
}

void QMClassifyViewController::releasePull()
{
    const int pulled = m_header->pullDistance();
    setPull(0);
    if (pulled >= m_header->refreshHeight())
        m_header->userDidPull();
}

bool QMClassifyViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_header || !qmWidgetCast(watched))
        return false;
    QWidget *viewport = collectionView()->viewport();
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == viewport) {
        layoutItems();
        return false;
    }
    QScrollBar *bar = collectionView()->verticalScrollBar();
    if (type == QEvent::Wheel) {
        // One delivery per wheel turn: the viewport (over the grid) or the overlay (over all).
        if (!isVisible() || (watched != viewport && watched != noContentView()))
            return false;
        auto *we = static_cast<QWheelEvent *>(event);
        const int dy = wheelPixels(we, true);
        if (qAbs(wheelPixels(we, false)) > qAbs(dy))
            return false;
        const bool atTop = bar->value() <= bar->minimum();
        // Wheeling on at the top pulls the grid down, once a turn; the grid has no end to pull.
        if (m_wheelPull.step(we, dy, atTop, false, m_header->refreshHeight(), 0) == QMWheelPull::Pull::Down)
            m_header->userDidPull();
        return dy > 0 && atTop;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint global = me->globalPosition().toPoint();
    auto *target = static_cast<QWidget *>(watched);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton || !touchIsOnGrid(target))
            return false;
        m_drag = Drag::Candidate;
        m_pressGlobal = global;
        m_pressValue = bar->value();
        m_pressItem = viewport->isAncestorOf(target) ? itemAtContentPoint(m_content->mapFromGlobal(global)) : -1;
        return false;
    case QEvent::MouseMove: {
        if (m_drag == Drag::Idle)
            return false;
        if (!(me->buttons() & Qt::LeftButton)) {
            m_drag = Drag::Idle; // the release went elsewhere
            setPull(0);
            return false;
        }
        const QPoint d = global - m_pressGlobal;
        if (m_drag == Drag::Candidate) {
            if (qAbs(d.y()) > kDragSlop && qAbs(d.y()) >= qAbs(d.x())) {
                m_drag = Drag::Dragging;
            } else {
                if (qAbs(d.x()) > kDragSlop)
                    m_drag = Drag::Idle; // sideways: not ours
                return false;
            }
        }
        const int wanted = m_pressValue - d.y();
        bar->setValue(qBound(bar->minimum(), wanted, bar->maximum()));
        setPull(qMax(0, bar->minimum() - wanted));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (me->button() != Qt::LeftButton || m_drag == Drag::Idle)
            return false;
        const Drag was = m_drag;
        m_drag = Drag::Idle;
        if (was == Drag::Dragging) {
            releasePull();
            return true;
        }
        // A tap: on a cell, not on a control (the overlay's retry button takes its own).
        for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
            if (qobject_cast<QAbstractButton *>(w))
                return false;
        }
        const int item = itemAtContentPoint(m_content->mapFromGlobal(global));
        if (item >= 0 && item == m_pressItem)
            didSelectItemAtIndex(item);
        return false;
    }
    default:
        return false;
    }
}
