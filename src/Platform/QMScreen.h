#pragma once

// The window's default size, a phone's.
inline constexpr int kQMDefaultWindowWidth = 375;
inline constexpr int kQMDefaultWindowHeight = 667;

// The phone-sized window's geometry: bar heights follow the window's height (812 points tall
// takes 88 and 83, any other 64 and 49).
namespace QMScreen {
int width();
int height();
// The window whose size the geometry follows (set at start-up; tests set their own).
void setMainWindowSize(int width, int height);
int navigationBarHeight();
int tabBarHeight();
int navigationBarHeightFor(int screenHeight);
int tabBarHeightFor(int screenHeight);
} // namespace QMScreen
