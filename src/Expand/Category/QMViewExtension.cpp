/*
 * Reads and sets a widget's frame one edge, centre or dimension at a time, each built on
 * QWidget::move or resize so the untouched parts of the frame stay put. The left and top forms are
 * the x and y forms under other names.
 */
#include "Expand/Category/QMViewExtension.h"

#include <QWidget>

// The frame is origin plus size (right = x + width), unlike QRect::right(), which is one less.

int zp_x(const QWidget *view) { return view->x(); }
void setZp_x(QWidget *view, int x) { view->move(x, view->y()); }
int zp_left(const QWidget *view) { return zp_x(view); }
void setZp_left(QWidget *view, int left) { setZp_x(view, left); }
int zp_y(const QWidget *view) { return view->y(); }
void setZp_y(QWidget *view, int y) { view->move(view->x(), y); }
int zp_top(const QWidget *view) { return zp_y(view); }
void setZp_top(QWidget *view, int top) { setZp_y(view, top); }
int zp_right(const QWidget *view) { return view->x() + view->width(); }
// Moves the widget so its right edge lands on `right`: a width of 50 and right 200 put x at 150.
void setZp_right(QWidget *view, int right) { setZp_x(view, right - view->width()); }
int zp_bottom(const QWidget *view) { return view->y() + view->height(); }
void setZp_bottom(QWidget *view, int bottom) { setZp_y(view, bottom - view->height()); }
int zp_width(const QWidget *view) { return view->width(); }
void setZp_width(QWidget *view, int width) { view->resize(width, view->height()); }
int zp_height(const QWidget *view) { return view->height(); }
void setZp_height(QWidget *view, int height) { view->resize(view->width(), height); }
// Centres use integer halving, so odd sizes round down: x 0, width 101 gives centre 50, and
// setting centre 50 gives x 0 back.
int zp_centerX(const QWidget *view) { return view->x() + view->width() / 2; }
void setZp_centerX(QWidget *view, int centerX) { setZp_x(view, centerX - view->width() / 2); }
int zp_centerY(const QWidget *view) { return view->y() + view->height() / 2; }
void setZp_centerY(QWidget *view, int centerY) { setZp_y(view, centerY - view->height() / 2); }
QSize zp_size(const QWidget *view) { return view->size(); }
void setZp_size(QWidget *view, const QSize &size) { view->resize(size); }
QPoint zp_origin(const QWidget *view) { return view->pos(); }
void setZp_origin(QWidget *view, const QPoint &origin) { view->move(origin); }
