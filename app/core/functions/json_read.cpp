/*
 * Converts loosely typed JSON values to C++ types, giving a fallback or an empty container instead
 * of raising an error. Numbers, booleans and numeric text become a double in numberOf, which
 * clampToInt then cuts down to an integer type. The 64-bit reader tries exact routes first, one of
 * them exactInteger from the field reader, which itself falls back on these functions.
 */
#include "core/functions/json_read.h"

#include "core/functions/json_fields.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>

#include <cmath>
#include <optional>
#include <limits>

namespace json {

namespace {

// Text such as "nan" or "inf" parses successfully, so the result may not be finite; the callers
// check for that.
std::optional<double> numberOf(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QJsonValue::String: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Despite the name, a value out of range gives the fallback, not the nearest bound: for int,
// 2147483647.9 truncates and fits, while 2147483648 does not. The range test must come before the
// cast, because casting a double that does not fit is undefined behaviour.
template <typename I>
I clampToInt(double d, I fallback)
{
    if (!std::isfinite(d))
        return fallback;
    const double t = std::trunc(d);
    // The maximum of a 64-bit type is not exact in double and rounds up to 2^63, which does not fit;
    // minus the minimum is the exact power of two just past the range.
    if (t < double(std::numeric_limits<I>::min()) || t >= -double(std::numeric_limits<I>::min()))
        return fallback;
    return static_cast<I>(t);
}

} // namespace

int toInt(const QJsonValue& v, int fallback)
{
    const auto n = numberOf(v);
    return n ? clampToInt<int>(*n, fallback) : fallback;
}

qint64 toInt64(const QJsonValue& v, qint64 fallback)
{
    // Whole-number text is parsed without a double, so "9007199254740993" keeps its last digit.
    // "12.7" fails here and goes on to numberOf, which leads to 12.
    if (v.isString()) {
        bool ok = false;
        const qint64 exact = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return exact;
    }
    // A whole number the document holds exactly is not taken through a double's gaps past 2^53.
    if (const auto whole = exactInteger(v))
        return *whole;
    const auto n = numberOf(v);
    return n ? clampToInt<qint64>(*n, fallback) : fallback;
}

double toDouble(const QJsonValue& v, double fallback)
{
    const auto n = numberOf(v);
    return n && std::isfinite(*n) ? *n : fallback;
}

QString toString(const QJsonValue& v, const QString& fallback)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // The limit lies just under 2^53, where every whole double is exact, so 12.0 gives "12".
        // Other numbers get 17 significant digits, enough to read the same double back, though 0.1
        // then shows as "0.10000000000000001".
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return fallback;
    }
}

bool toBool(const QJsonValue& v, bool fallback)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        // Text is matched more narrowly than numbers: the number 2 is true, but the text "2" gives
        // the fallback.
        return fallback;
    }
    default:
        return fallback;
    }
}

QJsonObject toObject(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject{}; }

QJsonArray toArray(const QJsonValue& v) { return v.isArray() ? v.toArray() : QJsonArray{}; }

bool isNullish(const QJsonValue& v) { return v.isNull() || v.isUndefined(); }

QStringList readStringList(const QJsonObject& o, const QString& key)
{
    QStringList out;
    // Null items are dropped, so positions may differ from the source array. An object or array
    // item stays, as an empty string.
    for (const auto& item : readArray(o, key)) {
        if (!isNullish(item))
            out.append(toString(item));
    }
    return out;
}

QJsonObject parseObject(const QByteArray& text, bool* ok)
{
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(text, &err);
    // Valid JSON with an array at the top also fails. The ok flag is how a caller tells a failure
    // from a real "{}".
    const bool good = err.error == QJsonParseError::NoError && doc.isObject();
    if (ok)
        *ok = good;
    return good ? doc.object() : QJsonObject{};
}

} // namespace json
