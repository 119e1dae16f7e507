#pragma once
// The answer of "/room/all": a flag nobody tests and the groups in answer order.

#include "features/home/data/models/country.h"

#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <optional>

namespace lobby {

struct CountriesListResponse {
    std::optional<bool> ok;
    std::optional<QList<CountryPtr>> data; // present when "data" holds a list

    // Strict: any value of the wrong kind, anywhere in the groups and rooms, fails the whole answer.
    static Result<CountriesListResponse> tryFromJson(const QJsonObject& json);
    static CountriesListResponse read(json::FieldReader& r);
    QJsonObject toJson() const;
};

} // namespace lobby
