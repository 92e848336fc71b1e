#pragma once

class QWidget;

// What lies over a window's screens (an alert, a sheet, the photo browser) stays over them: a
// screen or bar raised among the same siblings (a push, the tab bar coming back) is put back under
// it, so an alert never hides behind the screen it covers while it takes the taps.
void QMRaiseOverlays(QWidget *parent);
