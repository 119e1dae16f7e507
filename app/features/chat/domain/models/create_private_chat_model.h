#pragma once
// Opening a private chat with another member of the room.

#include <QtCore/QString>

struct CreatePrivateChatModel {
    QString token;
    QString rid;    // room id
    QString userId; // the partner's user id
};
