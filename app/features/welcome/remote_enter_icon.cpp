/*
 * Reads the enter-icons answer strictly and writes it back to JSON. The outer reader checks the
 * flag and the list, then hands the list's maps in order to the single-icon reader. One bad icon
 * rejects the whole answer, so no shortened list gets through.
 */
#include "features/welcome/remote_enter_icon.h"

#include "features/welcome/strict_fields.h"

#include <QtCore/QJsonArray>

Result<RemoteEnterIconData> readEnterIconStrict(const QJsonObject& json)
{
    RemoteEnterIconData icon;
    // Pairs each JSON key with the member it fills, so one loop checks all three; the pointers
    // refer to the local icon and must not outlive this call.
    const std::pair<const char*, std::optional<QString>*> fields[]
        = {{"_id", &icon.id}, {"key", &icon.key}, {"path", &icon.path}};
    for (const auto& [key, target] : fields) {
        const auto read = strict_fields::optionalText(json, QLatin1String(key));
        if (read.isFailure())
            return Result<RemoteEnterIconData>::failure(read.error());
        *target = read.value();
    }
    return Result<RemoteEnterIconData>::success(icon);
}

Result<RemoteEnterIcon> RemoteEnterIcon::tryFromJson(const QJsonObject& json)
{
    RemoteEnterIcon answer;
    const auto ok = strict_fields::optionalFlag(json, QStringLiteral("ok"));
    if (ok.isFailure())
        return Result<RemoteEnterIcon>::failure(ok.error());
    answer.ok = ok.value();
    const QJsonValue data = json.value(QStringLiteral("data"));
    if (data.isArray()) {
        QList<RemoteEnterIconData> icons;
        const QJsonArray list = data.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // The index in the message counts from 0: for [{}, 5] the failure is "data[1] is not a
            // map".
            if (!list.at(i).isObject())
                return Result<RemoteEnterIcon>::failure(QStringLiteral("data[%1] is not a map").arg(i));
            const auto icon = readEnterIconStrict(list.at(i).toObject());
            if (icon.isFailure())
                return Result<RemoteEnterIcon>::failure(QStringLiteral("data[%1]: %2").arg(i).arg(icon.error()));
            icons.append(icon.value());
        }
        // An empty list is stored as a present, empty value and counts as a success, unlike a null
        // or missing "data", which leaves the member unset.
        answer.data = icons;
    } else if (!data.isUndefined() && !data.isNull()) {
        return Result<RemoteEnterIcon>::failure(QStringLiteral("\"data\" is not a list"));
    }
    return Result<RemoteEnterIcon>::success(std::move(answer));
}

QJsonObject RemoteEnterIcon::toJson() const
{
    // Starts as null so that absent data is written as null, while a present but empty list is
    // written as [].
    QJsonValue list(QJsonValue::Null);
    if (data) {
        QJsonArray array;
        for (const RemoteEnterIconData& icon : *data)
            array.append(icon.toJson());
        list = array;
    }
    return {
        {QStringLiteral("ok"), ok ? QJsonValue(*ok) : QJsonValue(QJsonValue::Null)}, {QStringLiteral("data"), list}};
}
