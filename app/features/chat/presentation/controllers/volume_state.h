#pragma once
// States of the speaking levels: display name to level (0, or at least 0.1).

#include <QtCore/QMap>
#include <QtCore/QString>

#include <variant>

using VolumeLevels = QMap<QString, double>;

struct VolumeInitial {
    VolumeLevels levels;
    bool operator==(const VolumeInitial&) const = default;
};
struct VolumeUpdated {
    VolumeLevels levels;
    bool operator==(const VolumeUpdated&) const = default;
};

using VolumeState = std::variant<VolumeInitial, VolumeUpdated>;

inline const VolumeLevels& volumeLevels(const VolumeState& state)
{
    return std::visit([](const auto& s) -> const VolumeLevels& { return s.levels; }, state);
}
