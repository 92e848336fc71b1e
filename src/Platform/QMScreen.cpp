/*
 * Keeps the main window's size in two file-level values that start at the phone default;
 * setMainWindowSize overwrites them and the bar-height functions read them.
 */
#include "Platform/QMScreen.h"

namespace {
int g_width = kQMDefaultWindowWidth;
int g_height = kQMDefaultWindowHeight;
constexpr int kTallScreenHeight = 812;
} // namespace

namespace QMScreen {
int width() { return g_width; }
int height() { return g_height; }
void setMainWindowSize(int w, int h)
{
    g_width = w;
    g_height = h;
}
// Only a height of exactly 812 counts as tall: 811 or 813 gets 64 here and 49 for the tab bar.
int navigationBarHeightFor(int screenHeight) { return screenHeight == kTallScreenHeight ? 88 : 64; }
int tabBarHeightFor(int screenHeight) { return screenHeight == kTallScreenHeight ? 83 : 49; }
int navigationBarHeight() { return navigationBarHeightFor(g_height); }
int tabBarHeight() { return tabBarHeightFor(g_height); }
} // namespace QMScreen
