/*
 * Writes a JSON value as plain map text by descending into lists and maps. Nothing is quoted or
 * escaped, so the text cannot be reliably parsed back.
 */
#include "features/chat/data/remote/map_text.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <cmath>

QString mapText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // The limit is 2^53, up to which a double holds whole numbers exactly; the cast to qint64
        // therefore loses nothing. 5.0 becomes "5".
        const double d = value.toDouble();
        // Whole numbers are integers to the server; write them without a fraction.
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        // Uses as few digits as still identify the number, so 0.1 stays "0.1".
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items.append(mapText(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList entries;
        // QJsonObject iterates in key order, so equal maps give equal text.
        for (auto it = object.begin(); it != object.end(); ++it)
            entries.append(it.key() + QStringLiteral(": ") + mapText(it.value()));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return QStringLiteral("null");
}
