/*
 * Looks up typed fields in one JSON object and, in strict mode, remembers the first thing found
 * wrong. The getters treat absent and null alike, hand back a value of the right type, and
 * otherwise record a type error; text, booleans and integers are then converted by the lenient
 * readers, while maps and lists come back empty. A nested map gets a reader with an error of its
 * own, which reaches the parent only through adopt.
 */
#include "core/functions/json_fields.h"

#include "core/functions/json_read.h"

#include <cmath>

namespace json {

std::optional<qint64> exactInteger(const QJsonValue& v)
{
    // Booleans and numeric text are refused here; toInt64 is the one that converts them.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    // Never through a double: the largest 64-bit integers round up to 2^63 there and would be
    // refused, and past 2^53 a double has gaps. toInteger gives the whole number the document holds
    // (an integer, or a double without a fraction inside the range) and its fallback otherwise, so
    // two fallbacks tell a real 0 from none.
    const qint64 whole = v.toInteger(0);
    // For 2.5 the two calls give 0 and 1, so there is no integer; for a held 0 both give 0.
    if (whole == 0 && v.toInteger(1) != 0)
        return std::nullopt;
    return whole;
}

bool FieldReader::has(const QString& key) const
{
    return !isNullish(m_object.value(key));
}

void FieldReader::fail(const QString& message)
{
    // An empty message would leave ok() true, so callers must pass some text.
    if (strict() && m_error.isEmpty())
        m_error = message;
}

void FieldReader::typeError(const QString& key, const char* expected)
{
    fail(QStringLiteral("type error: \"%1\" is not %2").arg(key, QLatin1String(expected)));
}

QString FieldReader::text(const QString& key, const QString& fallback)
{
    const QJsonValue v = m_object.value(key);
    if (isNullish(v))
        return fallback;
    if (v.isString())
        return v.toString();
    typeError(key, "a text");
    return toString(v, fallback);
}

QString FieldReader::requiredText(const QString& key)
{
    if (!has(key)) {
        fail(QStringLiteral("missing required key \"%1\"").arg(key));
        return {};
    }
    return text(key);
}

bool FieldReader::boolean(const QString& key, bool fallback)
{
    const QJsonValue v = m_object.value(key);
    if (isNullish(v))
        return fallback;
    if (v.isBool())
        return v.toBool();
    typeError(key, "a boolean");
    return toBool(v, fallback);
}

qint64 FieldReader::integer(const QString& key, qint64 fallback)
{
    const QJsonValue v = m_object.value(key);
    if (isNullish(v))
        return fallback;
    if (const auto n = exactInteger(v))
        return *n;
    // Reached by 2.5, true or "12". The converted value (2, 1 or 12) is returned even in strict
    // mode, so a strict caller must check ok() before relying on it.
    typeError(key, "an integer");
    return toInt64(v, fallback);
}

QJsonObject FieldReader::map(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (isNullish(v))
        return {};
    if (v.isObject())
        return v.toObject();
    typeError(key, "a map");
    return {};
}

QJsonArray FieldReader::list(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (isNullish(v))
        return {};
    if (v.isArray())
        return v.toArray();
    typeError(key, "a list");
    return {};
}

FieldReader FieldReader::child(const QString& key, bool required)
{
    const QJsonValue v = m_object.value(key);
    if (isNullish(v)) {
        if (required)
            fail(QStringLiteral("missing required key \"%1\"").arg(key));
        return FieldReader(QJsonObject{}, m_mode);
    }
    if (!v.isObject())
        typeError(key, "a map");
    // For a non-map value toObject() is empty, so the child's fields read as absent. The type
    // error sits on this reader, not on the child.
    return FieldReader(v.toObject(), m_mode);
}

void FieldReader::adopt(const FieldReader& child, const QString& key)
{
    // Adopting level by level builds a path: an error under "b" inside "a" ends up as "a: b: ...".
    if (!child.ok())
        fail(key + QStringLiteral(": ") + child.error());
}

} // namespace json
