#pragma once
// One of the up to four entry effects a member's profile offers (a video or a picture with an
// optional sound), as listed in the member information.

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

struct ProfileEntryOption {
    int slot = 0;  // 1 to 4
    QString media; // never empty
    QString sound; // may be empty

    // The options of a JSON list, sorted by slot: elements that are no objects, have no readable
    // slot from 1 to 4 or no media are dropped, and of two elements with one slot the first wins.
    static QList<ProfileEntryOption> fromJson(const QJsonValue& value);

    // The media is a video: ".mp4" or ".webm" (any case) at the end or before "?" or "#".
    bool isVideo() const;
    static bool isVideoAddress(const QString& media);

    QVariantMap toVariantMap() const;
    bool operator==(const ProfileEntryOption&) const = default;
};
