#pragma once
// A chat message, public or private, as it travels between the server, the room controllers
// and the views.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QTime>

#include <memory>
#include <optional>

struct MsgModel {
    // Style line used when the server sends none; it has no alignment field.
    static QString defaultStyle() { return QStringLiteral("15|000|0|0|0"); }
    static QString unreceivedMsg() { return QStringLiteral("un received message"); }

    // The constructor's optional parts, all without a value unless given.
    struct Extra {
        std::optional<QString> clientId = {};
        std::optional<QString> id = {};
        std::optional<QString> key = {};
        std::shared_ptr<const MsgModel> replay = {};
        std::optional<QString> token = {};
        std::optional<RemoteUser> user = {};
    };

    // Fields in the record's order. Texts that may be absent are optionals: an absent one is
    // written as null, which the server tells apart from an empty text.
    QString type;                          // "msg", "img" or "voice"
    QString msg = unreceivedMsg();         // the text, or the media path
    QString style = defaultStyle();
    QString time;
    bool isTextStop = false;               // arrived while text was stopped; never in JSON
    std::optional<QString> key;
    std::optional<QString> id;             // "_id"
    std::optional<QString> token;
    std::optional<QString> chat;           // main-chat id of a public message
    std::optional<QString> clientId;       // the sender's own id for the message
    std::shared_ptr<const MsgModel> replay; // the quoted message, or null
    std::optional<RemoteUser> user;        // the sender

    MsgModel() = default;
    // An empty time is stamped with the local clock (see clockText).
    MsgModel(std::optional<QString> chat, QString msg, QString style, QString time, QString type);
    MsgModel(std::optional<QString> chat, QString msg, QString style, QString time, QString type, Extra extra);

    // Lenient: never fails; null, missing or mistyped values give the defaults above, a "user" or
    // "replay" that is not a map gives no value. A message without "time" gets the time of reading.
    static MsgModel fromJson(const QJsonObject& json);
    // Strict: "user" is required as a map (in a quoted message too) and every present value must
    // have its type.
    static Result<MsgModel> tryFromJson(const QJsonObject& json);
    static MsgModel fromJsonValue(const QJsonValue& json);
    static Result<MsgModel> tryFromJsonValue(const QJsonValue& json);
    static MsgModel read(json::FieldReader& r);

    // Quotes nested deeper than this are dropped (and refused by the strict reader), so that a
    // hostile payload cannot exhaust the stack.
    static constexpr int kMaxQuoteDepth = 16;

    // "type", "msg", "key", "style", "chat", "clientId", "token", "time", "_id", "replay", "user";
    // absent values as null. isTextStop is not written.
    QJsonObject toJson() const;

    struct Changes {
        std::optional<QString> clientId = {};
        std::optional<QString> id = {};
        std::optional<QString> key = {};
        std::optional<QString> msg = {};
        std::optional<QString> style = {};
    };
    // Every other field carried over; isTextStop of the copy is false.
    MsgModel copyWith(const Changes& changes) const;

    QString toString() const;

    // "hh:mm:ss" on the 12-hour clock without AM/PM; hours 0 and 12 are "12".
    static QString clockText(const QTime& time);

    // Equal when sender, time, key, client id and text are equal.
    friend bool operator==(const MsgModel& a, const MsgModel& b)
    {
        return a.user == b.user && a.time == b.time && a.key == b.key && a.clientId == b.clientId && a.msg == b.msg;
    }

private:
    static MsgModel readAt(json::FieldReader& r, int depth);
};
