/*
 * Serves the chat repository from two sources: the REST operations go straight to the shared
 * fetcher and return its futures, while the favourite-room lookup reads the local database. Two
 * operations attach a continuation: the room update prints its failure, and the favourite lookup
 * reduces a database row to a bool. Problems travel inside Result, so callers inspect the finished
 * future. The only state is the two shared pointers set at construction.
 */
#include "features/chat/data/repository/chat_repo_impl.h"

#include "core/database/app_database.h"
#include "core/database/fav_room_dao.h"
#include "core/functions/console.h"

// The fetcher must not be null, because the REST operations dereference it without a check; the
// database may be null, which isRoomFav handles.
ChatRepoImpl::ChatRepoImpl(std::shared_ptr<ChatFetcher> fetcher, std::shared_ptr<AppDatabase> database)
    : m_fetcher(std::move(fetcher)), m_database(std::move(database))
{
}

QFuture<Result<RoomDetails>> ChatRepoImpl::getRoomDetails(const QString& roomId, const QString& token)
{
    return m_fetcher->getRoomDetails(roomId, token);
}

QFuture<Result<QJsonObject>> ChatRepoImpl::getUserInfo(const QString& userKey, const QString& token,
                                                       const QString& roomId)
{
    return m_fetcher->getUserInfo(userKey, token, roomId);
}

QFuture<Result<bool>> ChatRepoImpl::setRoomDetails(const QJsonObject& info, const QString& roomId,
                                                   const QString& token)
{
    // The continuation captures nothing, so it still works if this repository is gone when the
    // reply arrives. It has to return the result it received, since that return value becomes the
    // content of the future handed to the caller.
    return m_fetcher->setRoomInfo(info, roomId, token).then([](const Result<bool>& result) {
        if (result.isFailure())
            consolePrint(QStringLiteral("error in room update: ") + result.error());
        return result;
    });
}

QFuture<Result<bool>> ChatRepoImpl::changeMeetingRoomPassword(const QString& roomId, const QString& password,
                                                              const QString& token)
{
    return m_fetcher->changeMeetingRoomPassword(roomId, password, token);
}

QFuture<Result<bool>> ChatRepoImpl::adminCommands(const AdminCommands& command)
{
    return m_fetcher->adminCommands(command);
}

QFuture<Result<QString>> ChatRepoImpl::sendImage(const QString& chatId, const QString& imagePath,
                                                 const QString& isPrivate, const QString& key, const QString& style,
                                                 const QString& token, const RemoteUser& user)
{
    // Six of these arguments are QString, isPrivate included, so a swapped pair would still
    // compile; keep the order in step with the fetcher's.
    return m_fetcher->senImg(chatId, imagePath, isPrivate, key, style, token, user);
}

QFuture<Result<QString>> ChatRepoImpl::uploadMusic(const QVariantMap& diagnosticsContext, SnapshotProvider snapshot,
                                                   const QString& musicPath, const QString& token,
                                                   ProgressCallback onProgress)
{
    // Both callbacks were taken by value and are moved on, so they must not be used here after
    // this call.
    return m_fetcher->uploadMusic(diagnosticsContext, std::move(snapshot), musicPath, token, std::move(onProgress));
}

QFuture<Result<QJsonObject>> ChatRepoImpl::privateChat(const QString& token, const QString& roomId,
                                                       const QString& partnerId)
{
    return m_fetcher->privateChat(token, roomId, partnerId);
}

QFuture<Result<QList<PrivateChatModel>>> ChatRepoImpl::getPrivateChat(const QString& roomId, const QString& token)
{
    return m_fetcher->getPrivateChat(roomId, token);
}

QFuture<Result<QJsonObject>> ChatRepoImpl::getUserPrivateMsg(const QString& chatKey, const QString& token,
                                                             const QString& roomId)
{
    return m_fetcher->getUserPrivateMsg(chatKey, token, roomId);
}

QFuture<Result<QJsonObject>> ChatRepoImpl::deleteUserPrivateChat(const QString& chatKey, const QString& token,
                                                                 const QString& roomId)
{
    return m_fetcher->deleteUserPrivateChat(chatKey, token, roomId);
}

QFuture<Result<QJsonObject>> ChatRepoImpl::readUserPrivateMsg(const QString& chatKey, const QString& token,
                                                              const QString& roomId)
{
    return m_fetcher->readUserPrivateMsg(chatKey, token, roomId);
}

// A row that exists gives true and an empty optional gives false; the row's content is not looked
// at.
QFuture<Result<bool>> ChatRepoImpl::isRoomFav(const QString& roomId)
{
    // A missing database yields a finished future holding a failure rather than false, so the
    // caller can tell "not a favourite" from "could not look it up".
    if (!m_database)
        return QtFuture::makeReadyFuture(Result<bool>::failure(QStringLiteral("The local database is not open")));
    // Runs on the database worker; the mapping touches nothing of this object.
    return m_database->favRoomDao().getFavRoomById(roomId).then(
        [](const Result<std::optional<FavRoom>>& row) { return row.map([](const auto& r) { return r.has_value(); }); });
}
