#pragma once
// Small helpers shared by the ChatBloc source files.

#include "core/functions/display_text.h"
#include "core/localization/localization.h"
#include "core/model/room_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <exception>

namespace chat_bloc {

// The room as the window shows it: its name, advertising text and welcome text bounded for display.
inline RoomModel shownRoom(RoomModel room)
{
    room.name = display_text::line(room.name);
    room.adText = display_text::body(room.adText);
    room.welcome.text = display_text::body(room.welcome.text);
    return room;
}

// Whether the interface language is Arabic.
inline bool arabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

// The text of a caught error.
inline QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A payload as printed on the console: maps and lists as compact JSON, texts as they are.
inline QString jsonText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// The room's diagnostics snapshot with the fields of one report added (or replaced).
inline QVariantMap withSnapshot(QVariantMap snapshot, const QVariantMap& extra)
{
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        snapshot.insert(it.key(), it.value());
    return snapshot;
}

} // namespace chat_bloc
