/*
 * Cuts text longer than limit to limit minus one characters plus an ellipsis, never splitting a
 * surrogate pair.
 */
#include "Platform/QMReadableText.h"

QString qmReadableText(const QString &text, qsizetype limit)
{
    if (limit < 1 || text.size() <= limit)
        return text;
    qsizetype keep = limit - 1;
    // Never half a surrogate pair.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}
