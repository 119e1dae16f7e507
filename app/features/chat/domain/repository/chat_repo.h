#pragma once
// The chat's data: the REST operations and whether a room is a favourite. Every operation gives a
// failure text or the value.

#include "core/functions/result.h"
#include "features/chat/data/models/admin_commands.h"
#include "features/chat/data/models/private_chat_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/models/room_details.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

class ChatRepo {
public:
    using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;
    using SnapshotProvider = std::function<QVariantMap()>;

    virtual ~ChatRepo() = default;

    virtual QFuture<Result<RoomDetails>> getRoomDetails(const QString& roomId, const QString& token) = 0;
    virtual QFuture<Result<QJsonObject>> getUserInfo(const QString& userKey, const QString& token,
                                                     const QString& roomId) = 0;
    // Success is always true; a failure is also written to the console.
    virtual QFuture<Result<bool>> setRoomDetails(const QJsonObject& info, const QString& roomId,
                                                 const QString& token) = 0;
    virtual QFuture<Result<bool>> changeMeetingRoomPassword(const QString& roomId, const QString& password,
                                                            const QString& token) = 0;
    virtual QFuture<Result<bool>> adminCommands(const AdminCommands& command) = 0;
    // The stored picture's path; a refused upload is a failure the caller has to handle.
    virtual QFuture<Result<QString>> sendImage(const QString& chatId, const QString& imagePath,
                                               const QString& isPrivate, const QString& key, const QString& style,
                                               const QString& token, const RemoteUser& user) = 0;
    virtual QFuture<Result<QString>> uploadMusic(const QVariantMap& diagnosticsContext, SnapshotProvider snapshot,
                                                 const QString& musicPath, const QString& token,
                                                 ProgressCallback onProgress = {}) = 0;
    // The server's answer, its refusal included ({"ok": false, ...} is a value, not a failure).
    virtual QFuture<Result<QJsonObject>> privateChat(const QString& token, const QString& roomId,
                                                     const QString& partnerId) = 0;
    virtual QFuture<Result<QList<PrivateChatModel>>> getPrivateChat(const QString& roomId, const QString& token) = 0;
    virtual QFuture<Result<QJsonObject>> getUserPrivateMsg(const QString& chatKey, const QString& token,
                                                           const QString& roomId) = 0;
    virtual QFuture<Result<QJsonObject>> deleteUserPrivateChat(const QString& chatKey, const QString& token,
                                                               const QString& roomId) = 0;
    virtual QFuture<Result<QJsonObject>> readUserPrivateMsg(const QString& chatKey, const QString& token,
                                                            const QString& roomId) = 0;
    // Whether the room has a row in the local favourites.
    virtual QFuture<Result<bool>> isRoomFav(const QString& roomId) = 0;
};
