#pragma once
// The first fields of a separated text from outside ("15|110|0|0|255|1"), read without splitting
// all of it: split, a text of a million separators becomes a million strings, tens of megabytes.

#include <QtCore/QList>
#include <QtCore/QStringView>

namespace text_fields {

// At most count fields of text, as views into it; "" is one empty field, as QString::split has it.
inline QList<QStringView> leading(QStringView text, QChar separator, qsizetype count)
{
    QList<QStringView> fields;
    qsizetype start = 0;
    while (fields.size() < count) {
        const qsizetype end = text.indexOf(separator, start);
        fields.append(text.sliced(start, (end < 0 ? text.size() : end) - start));
        if (end < 0)
            break;
        start = end + 1;
    }
    return fields;
}

} // namespace text_fields
