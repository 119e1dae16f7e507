#pragma once
// The private chat whose messages the user has seen.

#include <QtCore/QString>

struct ReadUserPrivateMessageModel {
    QString token;
    QString rid; // room id
    QString key; // the private chat's key
};
