#pragma once
// A row of "SavingUserModel": a saved account of the room entry dialog, with its passwords readable.
// The access object protects both passwords before they reach the file.

#include <QtCore/QString>

struct SavingUserRow {
    QString name; // the table's key
    QString icon; // key of the chosen entry icon, empty when none
    QString rp;   // room password
    QString up;   // account password

    bool operator==(const SavingUserRow&) const = default;
};
