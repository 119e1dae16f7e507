#pragma once
// A row of "Emoji": a favourite emoji and how often it was used.

#include <QtCore/QString>

struct Emoji {
    QString name;
    qint64 order = 0;

    bool operator==(const Emoji&) const = default;
};
