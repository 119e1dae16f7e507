/*
 * Reads a country of the ban list through one read shared by the lenient and strict entry points;
 * "isGloballyBanned" is not required, so a record without it still passes.
 */
#include "core/model/country_to_ban.h"

#include "core/model/record_reading.h"

CountryToBan CountryToBan::fromJson(const QJsonObject& json) { return model_detail::readLenient<CountryToBan>(json); }

Result<CountryToBan> CountryToBan::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<CountryToBan>(json);
}

CountryToBan CountryToBan::read(json::FieldReader& r)
{
    CountryToBan m;
    m.code = r.requiredText(QStringLiteral("code"));
    m.nameAr = r.requiredText(QStringLiteral("nameAr"));
    m.isGloballyBanned = r.boolean(QStringLiteral("isGloballyBanned"));
    return m;
}
