#pragma once

#include <QString>

// A server may send megabytes where a person reads a sentence: laying all of it out in a toast or
// an alert freezes the window. What is shown is cut to a readable length, with an ellipsis,
// before anything lays it out.
inline constexpr qsizetype kQMReadableTextLength = 500;

QString qmReadableText(const QString &text, qsizetype limit = kQMReadableTextLength);
