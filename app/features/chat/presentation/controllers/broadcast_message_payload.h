#pragma once
// The "broadcast-msg" event's message, read leniently whatever the sending side calls its fields,
// and the address of its picture.

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

struct BroadcastMessagePayload {
    QString type = QStringLiteral("text");
    QString title;
    QString body;
    std::optional<QString> image; // the raw reference; none when there is no usable one

    // The event's map; its "data" holds the message. Of the alternative keys of the text and of the
    // picture, the first one present wins, even when it holds nothing usable.
    static BroadcastMessagePayload fromSocket(const QJsonValue& event);

    bool isPopup() const { return type == QLatin1String("popup-msg"); }
};

// The address to load a broadcast picture from: none for an absent, blank or "null" reference, and
// none for a reference that points at local files or inline data (the sender is not trusted).
std::optional<QString> normalizeBroadcastImageUrl(const std::optional<QString>& reference);
