#pragma once
// Field helpers shared by the chat records, on top of json::FieldReader: optional values, required
// keys and nested records. In lenient mode an unreadable value gives no value (or the default); in
// strict mode it is also kept as the reader's error.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "core/model/record_reading.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace chat_json {

// Null or missing gives no value.
std::optional<QString> optText(json::FieldReader& r, const QString& key);
std::optional<bool> optFlag(json::FieldReader& r, const QString& key);
std::optional<qint64> optInteger(json::FieldReader& r, const QString& key);

// An integer as it is, any other value's text form parsed as a decimal integer: 7 and "7" give 7;
// 7.5, "seven", null, a map or a list give no value.
std::optional<qint64> decimal(const QJsonValue& v);

// Records a missing-key error when the key is absent or null.
void require(json::FieldReader& r, const QString& key);

// A nested record read from the map under key; null or missing gives no value, a value that is
// not a map gives no value (and a type error).
template <typename T>
std::optional<T> optionalChild(json::FieldReader& r, const QString& key)
{
    if (!r.has(key))
        return std::nullopt;
    const bool isMap = r.value(key).isObject();
    json::FieldReader child = r.child(key, false);
    if (!isMap)
        return std::nullopt;
    T value = T::read(child);
    r.adopt(child, key);
    return value;
}

// As optionalChild, but a missing map is an error and reads as an empty map.
template <typename T>
T requiredChild(json::FieldReader& r, const QString& key)
{
    json::FieldReader child = r.child(key, true);
    T value = T::read(child);
    r.adopt(child, key);
    return value;
}

// Entry points for payloads that may not be maps at all.
template <typename T>
T readValueLenient(const QJsonValue& v)
{
    return model_detail::readLenient<T>(v.toObject());
}

template <typename T>
Result<T> readValueStrict(const QJsonValue& v)
{
    if (!v.isObject())
        return Result<T>::failure(QStringLiteral("type error: the value is not a map"));
    return model_detail::readStrict<T>(v.toObject());
}

template <typename T>
QJsonValue orNull(const std::optional<T>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// For an optional record or a shared pointer to one.
template <typename P>
QJsonValue toJsonOrNull(const P& v)
{
    return v ? QJsonValue(v->toJson()) : QJsonValue(QJsonValue::Null);
}

} // namespace chat_json
