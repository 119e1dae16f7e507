/*
 * Keeps a room in the key-value store as compact JSON text and reads it back under the same key.
 * Both operations turn the store's answer into a Result in a continuation, so a store error
 * reaches the caller with its own text.
 */
#include "get_current_room.h"
#include "store_current_room.h"

#include <QtCore/QJsonDocument>

namespace {
// The key holds a space.
const QString KeyCurrentRoom = QStringLiteral("current room");
} // namespace

QFuture<Result<RoomDetails>> StoreCurrentRoom::operator()(const RoomDetails& room)
{
    const QString text = QString::fromUtf8(QJsonDocument(room.toJson()).toJson(QJsonDocument::Compact));
    return m_db->storeData({{KeyCurrentRoom, text}}).then([room](const VoidResult& write) {
        return write.isSuccess() ? Result<RoomDetails>::success(room) : Result<RoomDetails>::failure(write.error());
    });
}

QFuture<Result<RoomDetails>> GetCurrentRoom::operator()()
{
    return m_db->getValue(KeyCurrentRoom).then([](const Result<QString>& read) {
        if (read.isFailure())
            return Result<RoomDetails>::failure(read.error());
        // Caught before parsing, which would report empty text as a JSON error.
        if (read.value().isEmpty())
            return Result<RoomDetails>::failure(QStringLiteral("No current room is stored"));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(read.value().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return Result<RoomDetails>::failure(QStringLiteral("The stored current room is not JSON: ") + error.errorString());
        // Valid JSON can also be an array, which object() would turn into an empty map and so pass
        // as a room.
        if (!doc.isObject())
            return Result<RoomDetails>::failure(QStringLiteral("The stored current room is not a JSON map"));
        return Result<RoomDetails>::success(RoomDetails::fromJson(doc.object()));
    });
}
