#include "features/chat/presentation/controllers/broadcast_message_payload.h"

#include "core/constants/api_url.h"
#include "core/functions/json_read.h"

#include <QtCore/QJsonObject>

#include <initializer_list>

namespace {

// Objects and arrays are no text; "null" is what some senders write for nothing.
QString stringValue(const QJsonValue& v, const QString& fallback = {})
{
    const QString text = json::toString(v).trimmed();
    return text.isEmpty() || text == QLatin1String("null") ? fallback : text;
}

std::optional<QString> nullableString(const QJsonValue& v)
{
    const QString text = stringValue(v);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The value of the first key present with a value, or undefined.
QJsonValue firstPresent(const QJsonObject& data, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue v = data.value(QLatin1String(key));
        if (!json::isNullish(v))
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

BroadcastMessagePayload BroadcastMessagePayload::fromSocket(const QJsonValue& event)
{
    const QJsonObject data = event.toObject().value(QStringLiteral("data")).toObject();
    BroadcastMessagePayload p;
    p.type = stringValue(data.value(QStringLiteral("type")), QStringLiteral("text"));
    p.title = stringValue(data.value(QStringLiteral("title")));
    p.body = stringValue(firstPresent(data, {"body", "text", "message"}));
    p.image = nullableString(firstPresent(data, {"image", "imageUrl", "fileUrl", "attachment"}));
    return p;
}

std::optional<QString> normalizeBroadcastImageUrl(const std::optional<QString>& reference)
{
    if (!reference)
        return std::nullopt;
    const QString trimmed = reference->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null"))
        return std::nullopt;
    const QString address = ApiUrl::remoteMediaUrl(trimmed);
    return address.isEmpty() ? std::nullopt : std::optional<QString>(address);
}
