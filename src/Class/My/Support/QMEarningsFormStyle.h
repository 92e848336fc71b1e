#pragma once

// What the two earnings forms share, so that withdrawal and exchange look alike: the balance line
// at the top, a caption column, fields and buttons of one height, and the side margin.
namespace QMEarningsForm {

inline constexpr int kCaptionWidth = 62;
inline constexpr int kCaptionFontSize = 15;
// A field, and a button under the fields.
inline constexpr int kRowHeight = 45;
inline constexpr int kButtonFontSize = 17;
inline constexpr int kButtonGap = 20;
// The balance line: its top, its height and its type.
inline constexpr int kBalanceTop = 15;
inline constexpr int kBalanceHeight = 20;
inline constexpr int kBalanceFontSize = 17;

} // namespace QMEarningsForm
