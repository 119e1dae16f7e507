#pragma once
// One entry of a menu or of the user-status list.

#include <QtCore/QString>

struct ItemModel {
    int id = 0;   // 0 unless the entry has an id (room menu ids 1 to 10)
    QString title; // translated label
    QString icon;  // asset path, such as "assets/images/status/away.png"

    bool operator==(const ItemModel&) const = default;
};
