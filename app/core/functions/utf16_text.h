#pragma once
// Text from the network may hold lone UTF-16 surrogates (a JSON "\ud800" escape, or a cut that
// split a pair). QRegularExpression refuses such a subject as a whole: it finds no match at all, so
// a cleaning replace leaves the text as it was. Texts are made whole first; the length stays the
// same, so positions found in the result hold in the original.

#include <QtCore/QString>

namespace utf16_text {

// text with every unpaired surrogate replaced by U+FFFD.
inline QString whole(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The first max UTF-16 units of text, one fewer where the cut would split a pair.
inline QString left(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    if (max > 0 && text.at(max - 1).isHighSurrogate() && text.at(max).isLowSurrogate())
        --max;
    return text.left(max);
}

} // namespace utf16_text
