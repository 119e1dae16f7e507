#pragma once
// Lenient readers of server JSON: a number that arrives as text, a missing key or null yields the
// caller's default instead of a crash or an exception.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace json {

// Integer from a number (truncated), numeric text, or a boolean (1/0).
int toInt(const QJsonValue& v, int fallback = 0);
qint64 toInt64(const QJsonValue& v, qint64 fallback = 0);
double toDouble(const QJsonValue& v, double fallback = 0.0);
// Text from a string, or a number or boolean written as text. Objects and arrays give the fallback.
QString toString(const QJsonValue& v, const QString& fallback = {});
// Boolean from a boolean, a number (non-zero is true) or the texts "true"/"false"/"1"/"0".
bool toBool(const QJsonValue& v, bool fallback = false);
QJsonObject toObject(const QJsonValue& v);
QJsonArray toArray(const QJsonValue& v);
// Optional text: null or missing gives an empty optional-like null QString.
bool isNullish(const QJsonValue& v);

inline int readInt(const QJsonObject& o, const QString& key, int fallback = 0) { return toInt(o.value(key), fallback); }
inline qint64 readInt64(const QJsonObject& o, const QString& key, qint64 fallback = 0) { return toInt64(o.value(key), fallback); }
inline double readDouble(const QJsonObject& o, const QString& key, double fallback = 0.0) { return toDouble(o.value(key), fallback); }
inline QString readString(const QJsonObject& o, const QString& key, const QString& fallback = {}) { return toString(o.value(key), fallback); }
inline bool readBool(const QJsonObject& o, const QString& key, bool fallback = false) { return toBool(o.value(key), fallback); }
inline QJsonObject readObject(const QJsonObject& o, const QString& key) { return toObject(o.value(key)); }
inline QJsonArray readArray(const QJsonObject& o, const QString& key) { return toArray(o.value(key)); }
QStringList readStringList(const QJsonObject& o, const QString& key);

// Parses text as a JSON object; anything else gives an empty object.
QJsonObject parseObject(const QByteArray& text, bool* ok = nullptr);

} // namespace json
