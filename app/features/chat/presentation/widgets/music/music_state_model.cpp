/*
 * Converts the shared music record and its playback mode to JSON and text, and reads the JSON form
 * back. An unset field is written as null, and null, a missing key or a value of the wrong type is
 * read as unset, so absence survives the round trip. Mode codes are written here but parsed by
 * MusicLinkCubit, so a new mode has to be added in both places.
 */
#include "features/chat/presentation/widgets/music/music_state_model.h"

#include <QtCore/QJsonValue>

QString musicPlaybackModeCode(MusicPlaybackMode mode)
{
    switch (mode) {
    case MusicPlaybackMode::repeatOne:
        return QStringLiteral("repeat_one");
    case MusicPlaybackMode::playAll:
        return QStringLiteral("play_all");
    // Single leaves the switch and shares the return below, which also gives a value outside the
    // enum a defined code. With no default label, compilers can warn when a new mode is not
    // handled.
    case MusicPlaybackMode::single:
        break;
    }
    return QStringLiteral("single");
}

MusicPlaybackMode musicPlaybackModeFromCode(const QJsonValue& code)
{
    // The class qualifier matters: without it the name would resolve to this very function and
    // recurse without end.
    return MusicLinkCubit::musicPlaybackModeFromCode(code);
}

// Not interchangeable with musicPlaybackModeCode: repeatOne gives "MusicPlaybackMode.repeatOne"
// here but "repeat_one" there, and the JSON forms carry the latter.
QString musicPlaybackModeText(MusicPlaybackMode mode)
{
    switch (mode) {
    case MusicPlaybackMode::repeatOne:
        return QStringLiteral("MusicPlaybackMode.repeatOne");
    case MusicPlaybackMode::playAll:
        return QStringLiteral("MusicPlaybackMode.playAll");
    case MusicPlaybackMode::single:
        break;
    }
    return QStringLiteral("MusicPlaybackMode.single");
}

MusicStateModel MusicStateModel::empty(bool isMeeting)
{
    // The optionals stay unset and isServer stays false, so hasLink() and isPaused() both answer
    // false.
    MusicStateModel m;
    m.isMeeting = isMeeting;
    return m;
}

namespace {

template <typename T>
QJsonValue optionalValue(const std::optional<T>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// An empty string counts as present and is kept, unlike null. hasLink() treats both as no link.
std::optional<QString> optString(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<bool> optBool(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<qint64> optInt(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    // JSON has a single number type, so isDouble() also accepts whole numbers. 1500 gives 1500,
    // the string "1500" gives unset, and 12.5 gives 0 because toInteger() falls back to its
    // default for a fraction.
    return v.isDouble() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
}

} // namespace

QJsonObject MusicStateModel::toJson() const
{
    return QJsonObject{{QStringLiteral("link"), optionalValue(link)},
                       {QStringLiteral("userId"), optionalValue(userId)},
                       {QStringLiteral("paused"), optionalValue(paused)},
                       {QStringLiteral("startTime"), optionalValue(startTime)},
                       {QStringLiteral("pausePosition"), optionalValue(pausePosition)},
                       {QStringLiteral("playbackMode"), musicPlaybackModeCode(playbackMode)}};
}

MusicStateModel MusicStateModel::fromJson(const QJsonObject& json)
{
    // Both flags keep their default false, so a record that had either one set does not compare
    // equal after a round trip until the caller restores it.
    MusicStateModel m;
    m.link = optString(json, QStringLiteral("link"));
    m.userId = optString(json, QStringLiteral("userId"));
    m.paused = optBool(json, QStringLiteral("paused"));
    m.startTime = optInt(json, QStringLiteral("startTime"));
    m.pausePosition = optInt(json, QStringLiteral("pausePosition"));
    m.playbackMode = musicPlaybackModeFromCode(json.value(QStringLiteral("playbackMode")));
    return m;
}

QJsonObject MusicStateModel::toDiagnosticsJson(const std::optional<QString>& stateType,
                                               const std::optional<QJsonObject>& deferredRegularRoomState,
                                               const std::optional<QJsonObject>& lastRegularRoomState) const
{
    QJsonObject o;
    // An absent argument leaves its key out altogether, whereas an unset field of the record
    // itself appears as null.
    if (stateType)
        o.insert(QStringLiteral("stateType"), *stateType);
    o.insert(QStringLiteral("link"), optionalValue(link));
    o.insert(QStringLiteral("hasLink"), hasLink());
    o.insert(QStringLiteral("userId"), optionalValue(userId));
    o.insert(QStringLiteral("paused"), optionalValue(paused));
    o.insert(QStringLiteral("startTime"), optionalValue(startTime));
    o.insert(QStringLiteral("pausePosition"), optionalValue(pausePosition));
    o.insert(QStringLiteral("isServer"), isServer);
    o.insert(QStringLiteral("isMeeting"), isMeeting);
    o.insert(QStringLiteral("playbackMode"), musicPlaybackModeCode(playbackMode));
    if (deferredRegularRoomState)
        o.insert(QStringLiteral("deferredRegularRoomState"), *deferredRegularRoomState);
    if (lastRegularRoomState)
        o.insert(QStringLiteral("lastRegularRoomState"), *lastRegularRoomState);
    return o;
}
