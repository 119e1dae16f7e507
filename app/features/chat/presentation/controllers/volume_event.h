#pragma once
// Events of the speaking levels.

#include <QtCore/QString>

#include <variant>

struct VolumeChange {
    QString key; // the participant's display name
    double level = 0;
};
struct VolumeRemove {
    QString key;
};
struct VolumeDecay {};

using VolumeEvent = std::variant<VolumeChange, VolumeRemove, VolumeDecay>;
