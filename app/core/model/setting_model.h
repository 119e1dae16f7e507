#pragma once
// A named on/off switch: a general setting ("RSM", ...) or a permission position ("0" to "16") of
// the account editor.

#include <QtCore/QString>

struct SettingModel {
    QString name;  // display label
    QString key;   // setting code or permission position
    QString value; // "true" or "false"

    bool operator==(const SettingModel&) const = default;
};
