#pragma once
// A row of "general_setting": one on/off switch of the settings page ("true"/"false" values).

#include <QtCore/QString>

#include <optional>

struct GeneralSetting {
    std::optional<qint64> id; // assigned by the database when absent
    QString key;
    QString value;

    // A new row without an id.
    static GeneralSetting optional(const QString& key, const QString& value)
    {
        return GeneralSetting{std::nullopt, key, value};
    }

    QString toString() const;

    bool operator==(const GeneralSetting&) const = default;
};
