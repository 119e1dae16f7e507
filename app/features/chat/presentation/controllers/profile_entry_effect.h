#pragma once
// A member's room-entry effect as the server announces it: a picture or a short video, with an
// optional separate sound, shown behind the chat for 2 to 10 s. Also the two settings that decide
// where and how effects play: the room on screen and the effect-sound preference.

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

enum class ProfileEntryMediaType { video, image };

struct ProfileEntryEffect {
    static constexpr int kDefaultDurationMs = 2500;
    static constexpr int kMinDurationMs = 2000;
    static constexpr int kMaxDurationMs = 10000;

    QString eventId;   // "event_id", trimmed: one entry
    QString roomId;    // "room_id", trimmed
    QString mediaUrl;  // absolute address of the picture or video
    QString soundUrl;  // absolute address of the separate sound, "" when none
    int durationMs = kDefaultDurationMs;
    ProfileEntryMediaType mediaType = ProfileEntryMediaType::image;
    // An image's picture source: the network address at first, the loaded cached picture once
    // preloaded. None for a video.
    std::optional<QUrl> imageProvider;
    // A video's downloaded file once preloaded; "" before (the view then streams mediaUrl).
    QString localMediaPath;

    ProfileEntryEffect withImageProvider(const QUrl& provider) const;
    ProfileEntryEffect withLocalMediaPath(const QString& path) const;

    bool operator==(const ProfileEntryEffect&) const = default;
};

// The effect a server payload describes, or none: not a map, or without event id, room id or a
// usable media address. Media and sound addresses from the server are taken only when they are
// web addresses or paths under the REST base.
std::optional<ProfileEntryEffect> profileEntryEffectFromPayload(const QJsonValue& payload);

// From the room's general settings: on when "FES" is "true" (or missing) and "RSN" is not "true"
// (both compared case-insensitively).
bool isProfileEntryEffectSoundEnabled();

// The meeting room's id while the meeting view is active or the user is in a meeting, else the
// current room's id; none when that record is missing.
std::optional<QString> visibleProfileEntryEffectRoomId();
bool isProfileEntryEffectRoomVisible(const QString& roomId);
