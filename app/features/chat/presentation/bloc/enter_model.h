#pragma once
// The server's entry answer ("started"): the own user and member file, the room, its members,
// the waiting users and the microphone lists.

#include "core/functions/result.h"
#include "core/model/file_model.h"
#include "core/model/room_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

struct EnterModel {
    std::optional<RemoteUser> user;  // "user": the own member record
    std::optional<FileModel> member; // "member": the own member file, absent for visitors
    RoomModel room;                  // "room"
    QList<RemoteUser> users;         // "users": everyone present, the own user included
    QList<RemoteUser> waitingUsers;  // "waiting_users"
    QStringList micQueue;            // "micQueue"
    QStringList speakers;            // "speakers"
    QStringList mutedList;           // "muted-list"
    QStringList mutedSpeakers;       // "mutedSpeakers"
    bool billiards = false;          // "billiards": a billiards match is running in the room

    // Fails when a required key ("user", "room", "users", "private_chats", "micQueue",
    // "speakers", "muted-list", "ok") is missing or any key has the wrong type; optional keys may be
    // absent or null. Ids in the lists are taken in their text form.
    static Result<EnterModel> fromJson(const QJsonValue& payload);
};

// The text form of every id in a list payload: texts as they are, numbers and flags written out;
// null, maps and lists are skipped. Anything but a list gives an empty list.
QStringList jsonIdList(const QJsonValue& list);
