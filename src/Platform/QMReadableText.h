#pragma once

#include <QString>

// A server may send megabytes where a person reads a sentence: laying all of it out in a toast or
// an alert freezes the window. What is shown is cut to a readable length, with an ellipsis,
// before anything lays it out.
inline constexpr qsizetype kQMReadableTextLength = 500;
// A text that may run long (an alert's message, which scrolls; a toast, which takes the lines it
// needs) is kept whole up to this length: release notes are read to their end, a hostile megabyte
// is still held off.
inline constexpr qsizetype kQMScrollingTextLength = 20000;

QString qmReadableText(const QString &text, qsizetype limit = kQMReadableTextLength);
