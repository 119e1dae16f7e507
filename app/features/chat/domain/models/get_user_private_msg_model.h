#pragma once
// Which private chat's messages to load.

#include <QtCore/QString>

struct GetUserPrivateMsgModel {
    QString key; // the private chat's key
    QString rid; // room id
    QString token;
};
