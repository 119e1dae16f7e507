#include "features/chat/presentation/controllers/profile_entry_effect.h"

#include "core/constants/api_url.h"
#include "core/functions/json_read.h"
#include "core/model/room_model.h"
#include "features/chat/data/session/room_session.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>

ProfileEntryEffect ProfileEntryEffect::withImageProvider(const QUrl& provider) const
{
    ProfileEntryEffect copy = *this;
    copy.imageProvider = provider;
    return copy;
}

ProfileEntryEffect ProfileEntryEffect::withLocalMediaPath(const QString& path) const
{
    ProfileEntryEffect copy = *this;
    copy.localMediaPath = path;
    return copy;
}

namespace {

int readDurationMs(const QJsonValue& value)
{
    bool ok = false;
    const qint64 read = json::toString(value).trimmed().toLongLong(&ok, 10);
    const qint64 ms = ok ? read : ProfileEntryEffect::kDefaultDurationMs;
    return int(std::clamp<qint64>(ms, ProfileEntryEffect::kMinDurationMs, ProfileEntryEffect::kMaxDurationMs));
}

bool looksLikeVideo(const QString& address)
{
    QString lower = address.toLower();
    const qsizetype cut = lower.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        lower.truncate(cut);
    return lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".webm"));
}

bool isTrue(const std::optional<QString>& value)
{
    return value && value->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<ProfileEntryEffect> profileEntryEffectFromPayload(const QJsonValue& payload)
{
    if (!payload.isObject())
        return std::nullopt;
    const QJsonObject map = payload.toObject();

    ProfileEntryEffect effect;
    effect.eventId = json::readString(map, QStringLiteral("event_id")).trimmed();
    effect.roomId = json::readString(map, QStringLiteral("room_id")).trimmed();
    const QJsonValue media = map.value(QStringLiteral("media_url"));
    const QJsonValue mediaSource = json::isNullish(media) ? map.value(QStringLiteral("image_url")) : media;
    effect.mediaUrl = ApiUrl::remoteMediaUrl(json::toString(mediaSource));
    effect.soundUrl = ApiUrl::remoteMediaUrl(json::readString(map, QStringLiteral("sound_url")));
    effect.durationMs = readDurationMs(map.value(QStringLiteral("duration_ms")));

    const QString type = json::readString(map, QStringLiteral("media_type")).trimmed().toLower();
    if (type == QLatin1String("video"))
        effect.mediaType = ProfileEntryMediaType::video;
    else if (type == QLatin1String("image"))
        effect.mediaType = ProfileEntryMediaType::image;
    else
        effect.mediaType = looksLikeVideo(effect.mediaUrl) ? ProfileEntryMediaType::video : ProfileEntryMediaType::image;

    if (effect.eventId.isEmpty() || effect.roomId.isEmpty() || effect.mediaUrl.isEmpty())
        return std::nullopt;
    if (effect.mediaType == ProfileEntryMediaType::image)
        effect.imageProvider = QUrl(effect.mediaUrl);
    return effect;
}

bool isProfileEntryEffectSoundEnabled()
{
    const RoomSession& session = RoomSession::instance();
    const std::optional<QString> fes = session.generalSettingValue(QStringLiteral("FES"));
    const bool effectSound = !fes || isTrue(fes);
    return effectSound && !isTrue(session.generalSettingValue(QStringLiteral("RSN")));
}

std::optional<QString> visibleProfileEntryEffectRoomId()
{
    const RoomSession& session = RoomSession::instance();
    const std::optional<RoomModel>& room =
        session.meetingUiActive || session.isMeeting() ? session.meetingRoomModel() : session.roomModel;
    if (!room)
        return std::nullopt;
    return room->id;
}

bool isProfileEntryEffectRoomVisible(const QString& roomId)
{
    const QString visible = visibleProfileEntryEffectRoomId().value_or(QString()).trimmed();
    return !visible.isEmpty() && visible == roomId.trimmed();
}
