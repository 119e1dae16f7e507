#pragma once
// The chat's REST client: room information and settings, user information, the meeting password,
// supervisor commands, picture and music uploads, the emoji catalogue and the private chats. Each
// call is one request to the backend; a failure carries the text the repository passes on.

#include "core/functions/result.h"
#include "features/chat/data/models/admin_commands.h"
#include "features/chat/data/models/emoji_response.h"
#include "features/chat/data/models/private_chat_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/models/room_details.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

class ChatFetcher {
public:
    // (sent bytes, total bytes); the total is -1 while unknown.
    using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;
    // What the music sharing wants attached to every diagnostics record of its upload.
    using SnapshotProvider = std::function<QVariantMap()>;

    virtual ~ChatFetcher() = default;

    // The "data" record of the room-information answer; an answer without it fails.
    virtual QFuture<Result<RoomDetails>> getRoomDetails(const QString& roomId, const QString& token) = 0;
    // The user-information answer as it came.
    virtual QFuture<Result<QJsonObject>> getUserInfo(const QString& userKey, const QString& token,
                                                     const QString& roomId) = 0;
    // True once the server stored the settings.
    virtual QFuture<Result<bool>> setRoomInfo(const QJsonObject& info, const QString& roomId,
                                              const QString& token) = 0;
    // True on 200, false on another successful status.
    virtual QFuture<Result<bool>> changeMeetingRoomPassword(const QString& roomId, const QString& password,
                                                            const QString& token) = 0;
    // True when the server took the command (200 or 302). A refusal fails with the server's
    // message when it gave one, else with a generic text in the user's language; so does a
    // connection problem. Nothing is shown here: the caller tells the user.
    virtual QFuture<Result<bool>> adminCommands(const AdminCommands& request) = 0;
    // The stored picture's path on the server.
    virtual QFuture<Result<QString>> senImg(const QString& chatId, const QString& imagePath, const QString& isPrivate,
                                            const QString& key, const QString& style, const QString& token,
                                            const RemoteUser& user) = 0;
    // The uploaded file's address ("" when the server named none).
    virtual QFuture<Result<QString>> uploadMusic(const QVariantMap& diagnosticsContext, SnapshotProvider snapshot,
                                                 const QString& musicPath, const QString& token,
                                                 ProgressCallback onProgress = {}) = 0;
    virtual QFuture<Result<QList<EmojiResponse>>> getEmojis() = 0;
    // The server's answer on 200 and on refusal (403, {"ok": false, "msg_ar", "msg_en"}); on another
    // successful status the map {"error": ...} naming the partner.
    virtual QFuture<Result<QJsonObject>> privateChat(const QString& token, const QString& roomId,
                                                     const QString& partnerId) = 0;
    virtual QFuture<Result<QList<PrivateChatModel>>> getPrivateChat(const QString& roomId, const QString& token) = 0;
    // The answer map; its "msgs" are the chat's messages.
    virtual QFuture<Result<QJsonObject>> getUserPrivateMsg(const QString& chatKey, const QString& token,
                                                           const QString& roomId) = 0;
    virtual QFuture<Result<QJsonObject>> deleteUserPrivateChat(const QString& chatKey, const QString& token,
                                                               const QString& roomId) = 0;
    // Marks the partner's messages of a private chat as read.
    virtual QFuture<Result<QJsonObject>> readUserPrivateMsg(const QString& chatKey, const QString& token,
                                                            const QString& roomId) = 0;
};
