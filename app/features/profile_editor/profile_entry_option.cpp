/*
 * Turns a JSON list into checked options, at most one for each slot from 1 to 4, sorted by slot.
 * Elements that fail a check are skipped without an error, so a damaged list yields fewer options,
 * and a value that is no array yields none. Whether an option is a video is worked out from its
 * media address on each call, not stored.
 */
#include "features/profile_editor/profile_entry_option.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace {

// A JSON value as the text a slot is parsed from: text as is, numbers and flags in their JSON form.
QString slotText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    // Whole numbers lose their fraction so that toInt takes them: 2.0 gives "2", while 2.5 stays
    // "2.5" and its element is dropped.
    case QJsonValue::Double: {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QString trimmedText(const QJsonValue& v) { return v.isString() ? v.toString().trimmed() : QString(); }

} // namespace

QList<ProfileEntryOption> ProfileEntryOption::fromJson(const QJsonValue& value)
{
    QList<ProfileEntryOption> taken;
    if (!value.isArray())
        return taken;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        bool ok = false;
        const int slot = slotText(o.value(QStringLiteral("slot"))).toInt(&ok, 10);
        if (!ok)
            continue;
        const QString media = trimmedText(o.value(QStringLiteral("media")));
        if (slot < 1 || slot > 4 || media.isEmpty())
            continue;
        // The first valid element keeps its slot; one already dropped for empty media does not
        // block a later one.
        if (std::any_of(taken.cbegin(), taken.cend(), [slot](const ProfileEntryOption& t) { return t.slot == slot; }))
            continue;
        taken.append({slot, media, trimmedText(o.value(QStringLiteral("sound")))});
    }
    std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
    return taken;
}

bool ProfileEntryOption::isVideoAddress(const QString& media)
{
    // The ending must close the address or meet ? or #: "a.MP4?x=1" matches, "a.mp4x" does not.
    static const QRegularExpression video(QStringLiteral("\\.(mp4|webm)([?#]|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return video.match(media).hasMatch();
}

bool ProfileEntryOption::isVideo() const { return isVideoAddress(media); }

QVariantMap ProfileEntryOption::toVariantMap() const
{
    return {{QStringLiteral("slot"), slot},
            {QStringLiteral("media"), media},
            {QStringLiteral("sound"), sound},
            {QStringLiteral("isVideo"), isVideo()}};
}
