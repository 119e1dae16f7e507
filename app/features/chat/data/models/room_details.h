#pragma once
// The full settings of one room as the room-information endpoint returns them. The room
// administration edits a map written from it; the current room is kept as its JSON text.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

struct RoomDetails {
    // The nested records live inside RoomDetails so that their short names stay free for the
    // lobby's records of the same shape.
    struct Owner {
        std::optional<QString> name;
        std::optional<QString> email;
        static Owner fromJson(const QJsonObject& json);
        static Owner read(json::FieldReader& r);
        QJsonObject toJson() const;
    };
    // The room's look in the lobby.
    struct OutsideStyle {
        std::optional<QString> background;
        std::optional<QString> fontColor; // "font_color"
        static OutsideStyle fromJson(const QJsonObject& json);
        static OutsideStyle read(json::FieldReader& r);
        QJsonObject toJson() const;
    };
    // The room's inside colours ("r|g|b" colour texts) and theme number.
    struct InsideStyle {
        std::optional<QString> background1; // "background_1"
        std::optional<QString> background2; // "background_2"
        std::optional<QString> border1;     // "border_1"
        std::optional<QString> fontColor;   // "font_color"
        // "theme_id": an integer, or a text holding a decimal integer; anything else is absent.
        std::optional<qint64> themeId;
        static InsideStyle fromJson(const QJsonObject& json);
        static InsideStyle read(json::FieldReader& r);
        QJsonObject toJson() const;
    };
    struct Welcome {
        std::optional<QString> img;       // welcome picture path
        std::optional<QString> text;
        std::optional<QString> direction; // placement of the picture
        std::optional<QString> color;     // "r|g|b"
        static Welcome fromJson(const QJsonObject& json);
        static Welcome read(json::FieldReader& r);
        QJsonObject toJson() const;
    };
    // Colour per role type code, under the keys "0", "1", "5", "10", "15", "20", "100", "200", "300".
    struct ColorsAttr {
        std::optional<QString> type0;
        std::optional<QString> type1;
        std::optional<QString> type5;
        std::optional<QString> type10;
        std::optional<QString> type15;
        std::optional<QString> type20;
        std::optional<QString> type100;
        std::optional<QString> type200;
        std::optional<QString> type300;
        static ColorsAttr fromJson(const QJsonObject& json);
        static ColorsAttr read(json::FieldReader& r);
        QJsonObject toJson() const;
    };

    std::optional<QString> name;
    std::optional<QString> serial;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> groupName; // "group_name"
    std::optional<QString> icon;
    std::optional<QString> type;
    std::optional<Owner> owner;
    std::optional<bool> isGold;
    std::optional<bool> isSpecial;
    std::optional<OutsideStyle> outsideStyle; // "outside_style"
    std::optional<InsideStyle> insideStyle;   // "inside_style"
    std::optional<qint64> lockStatus;         // "lock_status"
    std::optional<QString> lockMsg;           // "lock_msg"
    std::optional<Welcome> welcome;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<qint64> subscribeDays;
    std::optional<qint64> remainingDays;
    std::optional<qint64> capacity;
    std::optional<qint64> masterCount;     // "master_count"
    std::optional<qint64> superAdminCount; // "super_admin_count"
    std::optional<qint64> adminCount;      // "admin_count"
    std::optional<qint64> memberCount;     // "member_count"
    std::optional<ColorsAttr> colors;
    std::optional<qint64> allowSendImgs = std::nullopt; // "allow_send_imgs": no default
    std::optional<qint64> allowFullBg = 1;              // "allow_full_bg"
    std::optional<qint64> allowMasterFile = 1;         // "allow_master_file"
    QJsonObject mic;    // microphone settings as the server sends them
    QJsonObject camera; // camera settings as the server sends them
    // Country codes banned from the room, when the server sends them (never a reason to fail).
    std::optional<QJsonArray> bannedCountries;

    // Lenient: never fails; a null, missing or unreadable value leaves its field absent (or at
    // its default); a nested record is read only from a map.
    static RoomDetails fromJson(const QJsonObject& json);
    // Strict: a present value of another type fails (a nested record that is not a map, a "mic"
    // that is not a map, ...); "theme_id" never fails.
    static Result<RoomDetails> tryFromJson(const QJsonObject& json);
    static RoomDetails fromJsonValue(const QJsonValue& json);
    static RoomDetails read(json::FieldReader& r);
    // Nested records are written only when present; every other key always, absent as null.
    QJsonObject toJson() const;
};
