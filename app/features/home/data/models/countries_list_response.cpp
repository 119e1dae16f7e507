/*
 * Builds the room list answer from JSON and writes it back; tryFromJson goes through the strict
 * reading of read, and read passes its reader on to the groups and their rooms.
 */
#include "features/home/data/models/countries_list_response.h"

#include "features/chat/data/models/record_fields.h"

#include <QtCore/QJsonArray>

namespace lobby {

Result<CountriesListResponse> CountriesListResponse::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<CountriesListResponse>(json);
}

CountriesListResponse CountriesListResponse::read(json::FieldReader& r)
{
    CountriesListResponse v;
    v.ok = chat_json::optFlag(r, QStringLiteral("ok"));
    if (r.has(QStringLiteral("data"))) {
        // Asked separately because readRecordList returns a plain list: [] must give a present,
        // empty data, while null must leave data absent.
        const bool isList = r.value(QStringLiteral("data")).isArray();
        QList<CountryPtr> groups = readRecordList<Country>(r, QStringLiteral("data"));
        if (isList)
            v.data = std::move(groups);
    }
    return v;
}

QJsonObject CountriesListResponse::toJson() const
{
    QJsonObject out{{QStringLiteral("ok"), chat_json::orNull(ok)}};
    // An absent list leaves its key out, so reading the result back gives an absent list again.
    if (data) {
        QJsonArray groups;
        for (const CountryPtr& group : *data)
            groups.append(group->toJson());
        out.insert(QStringLiteral("data"), groups);
    }
    return out;
}

} // namespace lobby
