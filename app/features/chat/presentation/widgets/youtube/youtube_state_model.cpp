/*
 * Works out how far a shared video has run and converts its state to and from JSON. toJson and
 * fromJson use the same six keys, so those fields survive a round trip, while isServer and
 * isMeeting come back as false. Optional fields with an unexpected JSON type stay unset.
 */
#include "features/chat/presentation/widgets/youtube/youtube_state_model.h"

#include <QtCore/QJsonValue>

double YoutubeStateModel::currentPosition(qint64 nowMs) const
{
    // A pause with no stored position falls through to the startedAt calculation below.
    if (paused.value_or(false) && pausePosition)
        return *pausePosition;
    if (!startedAt)
        return 0;
    // nowMs must be on the server's clock, like startedAt: 10000 and 12500 give 2.5 seconds.
    return double(nowMs - *startedAt) / 1000.0;
}

QJsonObject YoutubeStateModel::toJson() const
{
    // Unset fields are written as null, which fails the type tests in fromJson and so reads back
    // as unset.
    auto opt = [](const auto& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    return QJsonObject{{QStringLiteral("link"), opt(link)},
                       {QStringLiteral("userId"), opt(userId)},
                       {QStringLiteral("paused"), opt(paused)},
                       {QStringLiteral("isAudioOnly"), isAudioOnly},
                       {QStringLiteral("startedAt"), opt(startedAt)},
                       {QStringLiteral("pausePosition"), opt(pausePosition)}};
}

YoutubeStateModel YoutubeStateModel::fromJson(const QJsonObject& json)
{
    YoutubeStateModel m;
    const QJsonValue link = json.value(QStringLiteral("link"));
    const QJsonValue user = json.value(QStringLiteral("userId"));
    const QJsonValue paused = json.value(QStringLiteral("paused"));
    const QJsonValue started = json.value(QStringLiteral("startedAt"));
    const QJsonValue position = json.value(QStringLiteral("pausePosition"));
    if (link.isString())
        m.link = link.toString();
    if (user.isString())
        m.userId = user.toString();
    if (paused.isBool())
        m.paused = paused.toBool();
    m.isAudioOnly = json.value(QStringLiteral("isAudioOnly")).toBool(false);
    // Only whole numbers are times; a JavaScript backend never sends 12.0 for an integer.
    if (started.isDouble() && started.toDouble() == double(started.toInteger()))
        m.startedAt = started.toInteger();
    if (position.isDouble())
        m.pausePosition = position.toDouble();
    return m;
}
