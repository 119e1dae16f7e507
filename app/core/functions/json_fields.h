#pragma once
// Reads the fields of one record out of a server or store map, in one of two modes: lenient (a
// value of the wrong type falls back as the json:: readers do, so a bad payload gives defaults) or
// strict (the first missing required key or wrongly typed value is kept as the error, for callers
// that must refuse a malformed record).

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace json {

class FieldReader {
public:
    enum class Mode { Lenient, Strict };

    FieldReader(const QJsonObject& object, Mode mode) : m_object(object), m_mode(mode) {}

    Mode mode() const { return m_mode; }
    bool strict() const { return m_mode == Mode::Strict; }
    const QJsonObject& object() const { return m_object; }
    QJsonValue value(const QString& key) const { return m_object.value(key); }
    // Present with a value other than JSON null.
    bool has(const QString& key) const;

    // Absent or null gives the fallback.
    QString text(const QString& key, const QString& fallback = {});
    bool boolean(const QString& key, bool fallback = false);
    // 64-bit integer; a number with a fraction is not an integer.
    qint64 integer(const QString& key, qint64 fallback = 0);
    // Absent or null gives an empty map or list.
    QJsonObject map(const QString& key);
    QJsonArray list(const QString& key);

    // Absent or null is an error in strict mode and the empty text in lenient mode.
    QString requiredText(const QString& key);

    // A reader over the map under key, in the same mode. A present non-map value is a type error;
    // an absent one is an error only when required. Call adopt() after reading the child.
    FieldReader child(const QString& key, bool required);
    // Takes over the first error of a child reader, prefixed with the key it was read from.
    void adopt(const FieldReader& child, const QString& key);

    // Records an error (kept only in strict mode, and only the first one).
    void fail(const QString& message);
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    void typeError(const QString& key, const char* expected);

    QJsonObject m_object;
    Mode m_mode;
    QString m_error;
};

// An integer when the value is a JSON number without a fraction that fits in 64 bits (a JavaScript
// backend never sends 12.0, so 12.0 counts as the integer 12).
std::optional<qint64> exactInteger(const QJsonValue& v);

} // namespace json
