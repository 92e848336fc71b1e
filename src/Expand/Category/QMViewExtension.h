#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Geometry of a widget's frame for hand-laid-out screens. Each setter keeps the rest of the frame:
// setZp_right and setZp_bottom move the widget and keep its size; the centre setters keep the
// other centre coordinate.
int zp_x(const QWidget *view);
void setZp_x(QWidget *view, int x);
int zp_left(const QWidget *view);
void setZp_left(QWidget *view, int left);
int zp_y(const QWidget *view);
void setZp_y(QWidget *view, int y);
int zp_top(const QWidget *view);
void setZp_top(QWidget *view, int top);
int zp_right(const QWidget *view);
void setZp_right(QWidget *view, int right);
int zp_bottom(const QWidget *view);
void setZp_bottom(QWidget *view, int bottom);
int zp_width(const QWidget *view);
void setZp_width(QWidget *view, int width);
int zp_height(const QWidget *view);
void setZp_height(QWidget *view, int height);
int zp_centerX(const QWidget *view);
void setZp_centerX(QWidget *view, int centerX);
int zp_centerY(const QWidget *view);
void setZp_centerY(QWidget *view, int centerY);
QSize zp_size(const QWidget *view);
void setZp_size(QWidget *view, const QSize &size);
QPoint zp_origin(const QWidget *view);
void setZp_origin(QWidget *view, const QPoint &origin);
