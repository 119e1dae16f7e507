#pragma once
// The room a user is in, as the entry answer and room updates carry it.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "core/model/chat_model.h"
#include "core/model/inside_style_model.h"
#include "core/model/welcome_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct RoomModel {
    QString id;          // "_id"
    QString name;
    QString countryName; // "country_name"
    QString countryIcon; // "country_icon"
    QString icon;
    QString adText;      // "ad_text"
    QString description;
    QString serial;
    QString mainChat;    // public messages arrive under this event name
    QString roomRef;
    QString lockMsg;     // "lock_msg"
    QString background;
    bool isGold = false;
    bool isMeeting = false;
    QString font;
    QString meetingRef;
    QString parentRef;
    bool isSpecial = false;
    qint64 usersCount = 0;    // "users_count"
    qint64 privateStatus = 0; // "private_status"
    qint64 lockStatus = 0;    // "lock_status"
    QList<ChatModel> chats;
    InsideStyleModel insideStyle; // "inside_style"
    WelcomeModel welcome;         // four empty texts when absent
    QJsonObject mic;              // as the server sends it ("mic_setting", "shared_mic_capacity", ...)
    QJsonObject camera;
    qint64 allowSendImgs = 0;   // "allow_send_imgs"
    qint64 allowFullBg = 1;     // "allow_full_bg"
    qint64 allowMasterFile = 1; // "allow_master_file"
    std::optional<bool> profileEntryEffectEnabled; // "profile_entry_effect_enabled"

    // Lenient: never fails; wrong types and missing keys give the defaults.
    static RoomModel fromJson(const QJsonObject& json);
    // Strict: "_id", "name", "ad_text" and "inside_style" are required and every present value
    // must have its type; the error names the first offending key.
    static Result<RoomModel> tryFromJson(const QJsonObject& json);
    static RoomModel read(json::FieldReader& r);
    // Every field; a switch without a value is written as null.
    QJsonObject toJson() const;

    bool operator==(const RoomModel&) const = default;
};
