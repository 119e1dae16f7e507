#pragma once
// Which user's information to ask for, in which room.

#include <QtCore/QString>

struct GetUserInfoModel {
    QString key; // the user's key
    QString rid; // room id
    QString token;
};
