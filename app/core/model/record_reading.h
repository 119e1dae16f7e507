#pragma once
// The two entry points every record reader offers, over its one read(FieldReader&) function.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

namespace model_detail {

template <typename T>
T readLenient(const QJsonObject& json)
{
    json::FieldReader r(json, json::FieldReader::Mode::Lenient);
    return T::read(r);
}

template <typename T>
Result<T> readStrict(const QJsonObject& json)
{
    json::FieldReader r(json, json::FieldReader::Mode::Strict);
    T value = T::read(r);
    if (!r.ok())
        return Result<T>::failure(r.error());
    return Result<T>::success(std::move(value));
}

} // namespace model_detail
