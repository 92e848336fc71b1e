#pragma once

// The style rules the whole application shares, on top of each widget's own look.
namespace QMAppStyle {
// A focused button draws a frame: the buttons draw their own looks from their style sheets,
// which leave out the platform's focus frame. Start-up and the test main call it once.
void installApplicationStyle();
} // namespace QMAppStyle
