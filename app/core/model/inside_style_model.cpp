/*
 * Reads a room's inside colours and theme number, writes them back and prints them. The colours go
 * through the reader, which notes missing or mistyped ones, while the theme number is parsed by a
 * helper of its own that accepts numbers and texts.
 */
#include "core/model/inside_style_model.h"

#include "core/functions/json_read.h"
#include "core/model/record_reading.h"

namespace {

// The theme number as it is when an integer, else its text form parsed as a decimal integer.
std::optional<qint64> readThemeId(const QJsonValue& v)
{
    if (json::isNullish(v))
        return std::nullopt;
    // Tried first, so that a real integer does not take the detour through text.
    if (const auto n = json::exactInteger(v))
        return n;
    bool ok = false;
    // Base 10 is fixed: " 12 " gives 12 and "010" gives 10, while "12.5", "0x10" or a number
    // beyond 64 bits clears ok and gives nothing.
    const qint64 parsed = json::toString(v).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

InsideStyleModel InsideStyleModel::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<InsideStyleModel>(json);
}

Result<InsideStyleModel> InsideStyleModel::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<InsideStyleModel>(json);
}

InsideStyleModel InsideStyleModel::read(json::FieldReader& r)
{
    InsideStyleModel m;
    m.background1 = r.requiredText(QStringLiteral("background_1"));
    m.background2 = r.requiredText(QStringLiteral("background_2"));
    m.fontColor = r.requiredText(QStringLiteral("font_color"));
    m.border1 = r.text(QStringLiteral("border_1"));
    // The helper has no access to the reader, so an unparsable theme text ends as no value, not as
    // a strict error.
    m.themeId = readThemeId(r.value(QStringLiteral("theme_id")));
    return m;
}

QJsonObject InsideStyleModel::toJson() const
{
    // Null keeps a missing theme apart from theme 0, and read turns it back into no value.
    return {{QStringLiteral("background_1"), background1},
            {QStringLiteral("background_2"), background2},
            {QStringLiteral("font_color"), fontColor},
            {QStringLiteral("border_1"), border1},
            {QStringLiteral("theme_id"), themeId ? QJsonValue(*themeId) : QJsonValue(QJsonValue::Null)}};
}

QString InsideStyleModel::toString() const
{
    return QStringLiteral("InsideStyleModel{background_1: %1, background_2: %2, font_color: %3, border_1: %4, theme_id: %5}")
        .arg(background1, background2, fontColor, border1, themeId ? QString::number(*themeId) : QStringLiteral("null"));
}
