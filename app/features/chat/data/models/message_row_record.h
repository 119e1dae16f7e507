#pragma once
// What a message row of a chat list is made from, kept typed: the rows of a busy room repeat a
// few hundred senders over thousands of messages, so the sender records are shared between rows
// and nothing is turned into maps until a view or a menu asks for it.

#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

// The named values of a message row, with their defaults.
struct MsgControllerOptions {
    QString id;
    QString isLeft = QStringLiteral("ri");
    bool itsImg = false;
    bool itsMe = false;
    bool itsPrivate = false;
    bool itsReplay = false;
    bool onReplay = false;
    std::optional<QString> msgKey;             // the chat key of a private row
    std::shared_ptr<const MsgModel> replayMsg; // the message answered

    bool operator==(const MsgControllerOptions& o) const
    {
        return id == o.id && isLeft == o.isLeft && itsImg == o.itsImg && itsMe == o.itsMe && itsPrivate == o.itsPrivate
            && itsReplay == o.itsReplay && onReplay == o.onReplay && msgKey == o.msgKey
            && sameMessage(replayMsg, o.replayMsg);
    }
    // Two answered messages are the same when both are absent, shared, or equal in every field a
    // row shows.
    static bool sameMessage(const std::shared_ptr<const MsgModel>& a, const std::shared_ptr<const MsgModel>& b);
};

// A message without its sender, as a row keeps it: the sender record is held apart and shared
// between rows, so a row does not carry the room of an empty sender record (over a kilobyte).
struct MessageFields {
    QString type;
    QString msg;
    QString style;
    QString time;
    bool isTextStop = false;
    std::optional<QString> key;
    std::optional<QString> id;
    std::optional<QString> token;
    std::optional<QString> chat;
    std::optional<QString> clientId;
    std::shared_ptr<const MsgModel> replay;

    MessageFields() = default;
    explicit MessageFields(const MsgModel& m);
    // The message with no sender.
    MsgModel toMessage() const;
};

struct MessageRowRecord {
    QString img;                              // the sender's picture path
    QString name;                             // the shown name, cut to one line
    MessageFields msg;                        // the message, body cut to what a bubble holds; its
                                              // sender is in msgUser
    std::shared_ptr<const RemoteUser> msgUser; // the message's own sender record, or null
    std::shared_ptr<const RemoteUser> user;    // the record the row is shown with
    MsgControllerOptions options;

    const RemoteUser& shownUser() const;
    // The message with its sender, as the menus and the server take it.
    MsgModel message() const;

    bool operator==(const MessageRowRecord& o) const;
};

// Equal when both are absent or shared, or when their records are equal.
bool sameMessageRecord(const std::shared_ptr<const MessageRowRecord>& a, const std::shared_ptr<const MessageRowRecord>& b);
