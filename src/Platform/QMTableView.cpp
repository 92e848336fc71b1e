#include "QMTableView.h"

#include <QResizeEvent>

QMTableView::QMTableView(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_content->setObjectName(QStringLiteral("tableContent"));
    setWidget(m_content);
    m_content->resize(viewport()->size());
}

void QMTableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_content->resize(viewport()->width(), qMax(m_content->height(), viewport()->height()));
}
