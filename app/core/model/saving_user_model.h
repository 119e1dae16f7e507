#pragma once
// A saved account of the room entry dialog (one row of the local "SavingUserModel" table).

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct SavingUserModel {
    QString name; // the user name, the table's key
    QString icon; // key of the chosen entry icon, empty when none
    QString rp;   // room password
    QString up;   // account password

    // "name", "icon", "rp", "up"; rows are turned into records by the database layer.
    QJsonObject toJson() const;

    bool operator==(const SavingUserModel&) const = default;
};
