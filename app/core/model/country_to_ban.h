#pragma once
// A country offered by the room administration's country-ban list.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct CountryToBan {
    QString code;
    QString nameAr; // Arabic country name
    bool isGloballyBanned = false;

    static CountryToBan fromJson(const QJsonObject& json);
    // Strict: "code" and "nameAr" are required texts.
    static Result<CountryToBan> tryFromJson(const QJsonObject& json);
    static CountryToBan read(json::FieldReader& r);

    bool operator==(const CountryToBan&) const = default;
};
