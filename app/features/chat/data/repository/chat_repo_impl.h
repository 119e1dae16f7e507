/*
 * Declares the chat repository that joins the REST fetcher and the local database behind the
 * ChatRepo interface. Callers get a QFuture of a Result from each operation, so the outcome is
 * read when the future finishes. Both collaborators are held through shared pointers, which lets
 * them be used elsewhere and outlive this object.
 */
#pragma once
// ChatRepo over the chat REST client and the local database.

#include "features/chat/data/remote/chat_fetcher.h"
#include "features/chat/domain/repository/chat_repo.h"

#include <memory>

// A forward declaration is enough here, because a shared_ptr member can hold an incomplete type;
// the full headers are needed only in the source file.
class AppDatabase;

class ChatRepoImpl final : public ChatRepo {
public:
    // Without a database only isRoomFav is unavailable (it fails).
    ChatRepoImpl(std::shared_ptr<ChatFetcher> fetcher, std::shared_ptr<AppDatabase> database);

    QFuture<Result<RoomDetails>> getRoomDetails(const QString& roomId, const QString& token) override;
    QFuture<Result<QJsonObject>> getUserInfo(const QString& userKey, const QString& token,
                                             const QString& roomId) override;
    QFuture<Result<bool>> setRoomDetails(const QJsonObject& info, const QString& roomId,
                                         const QString& token) override;
    QFuture<Result<bool>> changeMeetingRoomPassword(const QString& roomId, const QString& password,
                                                    const QString& token) override;
    QFuture<Result<bool>> adminCommands(const AdminCommands& command) override;
    QFuture<Result<QString>> sendImage(const QString& chatId, const QString& imagePath, const QString& isPrivate,
                                       const QString& key, const QString& style, const QString& token,
                                       const RemoteUser& user) override;
    // Default arguments follow the static type, so the empty onProgress given here applies only to
    // calls made through ChatRepoImpl itself.
    QFuture<Result<QString>> uploadMusic(const QVariantMap& diagnosticsContext, SnapshotProvider snapshot,
                                         const QString& musicPath, const QString& token,
                                         ProgressCallback onProgress = {}) override;
    QFuture<Result<QJsonObject>> privateChat(const QString& token, const QString& roomId,
                                             const QString& partnerId) override;
    QFuture<Result<QList<PrivateChatModel>>> getPrivateChat(const QString& roomId, const QString& token) override;
    QFuture<Result<QJsonObject>> getUserPrivateMsg(const QString& chatKey, const QString& token,
                                                   const QString& roomId) override;
    QFuture<Result<QJsonObject>> deleteUserPrivateChat(const QString& chatKey, const QString& token,
                                                       const QString& roomId) override;
    QFuture<Result<QJsonObject>> readUserPrivateMsg(const QString& chatKey, const QString& token,
                                                    const QString& roomId) override;
    // The one operation that goes to the database instead of the fetcher.
    QFuture<Result<bool>> isRoomFav(const QString& roomId) override;

private:
    std::shared_ptr<ChatFetcher> m_fetcher;
    // May be null; isRoomFav tests it before each lookup.
    std::shared_ptr<AppDatabase> m_database;
};
