#pragma once
// What a message list and a bubble menu show, as plain texts that tests compare.

#include "features/chat/presentation/widgets/messages/message_rows.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

namespace row_probe {

// One entry a row: a message's text, or a notice's type and main text as "type:text".
inline QStringList texts(const RoomMessagesModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QVariantMap row = model.data(model.index(i), RoomMessagesModel::RowRole).toMap();
        out << (row.value("kind") == "MsgController"
                    ? message_rows::source(row).value("msg").toMap().value("msg").toString()
                    : row.value("type").toString() + ":" + row.value("mainText").toString());
    }
    return out;
}

// The values of menu entries in order, "-" for a separator.
inline QStringList values(const QVariantList& entries)
{
    QStringList out;
    for (const QVariant& e : entries) {
        const QVariantMap m = e.toMap();
        out << (m.value("separator").toBool() ? QStringLiteral("-") : m.value("value").toString());
    }
    return out;
}

} // namespace row_probe
