#pragma once
// One Socket.IO packet (protocol 5) and its text form, the part of an Engine.IO message after
// the "4": <type>[<attachments>-][<namespace>,][<ack id>][<JSON payload>].

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

struct SocketIoPacket {
    enum Type {
        Connect = 0,
        Disconnect = 1,
        Event = 2,
        Ack = 3,
        ConnectError = 4,
        BinaryEvent = 5,
        BinaryAck = 6,
    };

    Type type = Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    int attachments = 0;                         // binary frames that follow a BinaryEvent/BinaryAck
    QJsonValue data = QJsonValue::Undefined;     // Undefined: no payload

    bool isBinary() const { return type == BinaryEvent || type == BinaryAck; }

    QString encode() const;

    // Reads a packet and checks that its payload fits its type; anything else gives nullopt and
    // a reason in *error.
    static std::optional<SocketIoPacket> decode(QStringView text, QString* error);

    // The most bytes the attachments of one packet may hold together. The server takes no message
    // over 1 MB from a client (socket.io's default buffer), so nothing it passes on is larger.
    static constexpr qsizetype kMaxAttachmentBytes = 1024 * 1024;

    // Replaces each {"_placeholder":true,"num":k} in data by frame k as {"$binary": base64 text},
    // which holds a byte in less than two bytes of memory (a list of numbers took sixteen). Fails,
    // leaving data as it was, unless the frames are as many as announced, each frame has exactly
    // one placeholder and together they hold at most kMaxAttachmentBytes.
    bool attachBinary(const QList<QByteArray>& frames, QString* error);
};
