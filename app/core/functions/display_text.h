#pragma once
// Texts from the server and from other members are bounded before a view lays them out: the text
// engine shapes a whole text even where a row shows one line, so one huge name or message could
// hold the UI thread for seconds. Only what is drawn is cut; message records keep the full text.

#include "core/functions/utf16_text.h"

#include <QtCore/QString>

namespace display_text {

// Names, titles and other single-line texts: no real one comes near this length.
inline constexpr qsizetype kLineMax = 200;
// A message body as a bubble can hold it.
inline constexpr qsizetype kBodyMax = 4000;

// text itself when it fits, else its start and an ellipsis, max characters in all; a character
// made of two UTF-16 units is never split.
inline QString cut(const QString& text, qsizetype max)
{
    if (text.size() <= max || max < 1)
        return text;
    return utf16_text::left(text, max - 1) + QChar(0x2026);
}

inline QString line(const QString& text) { return cut(text, kLineMax); }
inline QString body(const QString& text) { return cut(text, kBodyMax); }

} // namespace display_text
