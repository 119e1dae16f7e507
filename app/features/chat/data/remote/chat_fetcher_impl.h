#pragma once
// ChatFetcher over HTTP: every address is built on the REST base with outside ids percent-encoded;
// any answer outside 200-299 fails the call (the private-chat creation also takes 403), and each
// call then applies its own test to the answers that pass.

#include "features/chat/data/remote/chat_fetcher.h"
#include "features/chat/data/remote/music_upload_diagnostics.h"

#include <memory>

class HttpClient;
struct HttpRequest;
struct HttpResponse;

struct ChatFetcherOptions {
    int connectTimeoutMs = 15000; // until the answer starts
    int readTimeoutMs = 30000;    // longest silence while it arrives
    // Uploads: longest stall while the body goes out, and the wait for the server's answer after it.
    int uploadReadTimeoutMs = 120000;
    int commandTimeoutMs = 15000; // a supervisor command as a whole
    // How long a music upload may wait for the server after its last byte before a warning is logged.
    int uploadResponseWaitMs = 15000;
    // Where music upload records go; empty: MusicUploadLog.
    MusicUploadDiagnostics::Sink musicUploadSink;
};

class ChatFetcherImpl final : public ChatFetcher {
public:
    explicit ChatFetcherImpl(ChatFetcherOptions options = {});
    ~ChatFetcherImpl() override;

    QFuture<Result<RoomDetails>> getRoomDetails(const QString& roomId, const QString& token) override;
    QFuture<Result<QJsonObject>> getUserInfo(const QString& userKey, const QString& token,
                                             const QString& roomId) override;
    QFuture<Result<bool>> setRoomInfo(const QJsonObject& info, const QString& roomId, const QString& token) override;
    QFuture<Result<bool>> changeMeetingRoomPassword(const QString& roomId, const QString& password,
                                                    const QString& token) override;
    QFuture<Result<bool>> adminCommands(const AdminCommands& request) override;
    QFuture<Result<QString>> senImg(const QString& chatId, const QString& imagePath, const QString& isPrivate,
                                    const QString& key, const QString& style, const QString& token,
                                    const RemoteUser& user) override;
    QFuture<Result<QString>> uploadMusic(const QVariantMap& diagnosticsContext, SnapshotProvider snapshot,
                                         const QString& musicPath, const QString& token,
                                         ProgressCallback onProgress = {}) override;
    QFuture<Result<QList<EmojiResponse>>> getEmojis() override;
    QFuture<Result<QJsonObject>> privateChat(const QString& token, const QString& roomId,
                                             const QString& partnerId) override;
    QFuture<Result<QList<PrivateChatModel>>> getPrivateChat(const QString& roomId, const QString& token) override;
    QFuture<Result<QJsonObject>> getUserPrivateMsg(const QString& chatKey, const QString& token,
                                                   const QString& roomId) override;
    QFuture<Result<QJsonObject>> deleteUserPrivateChat(const QString& chatKey, const QString& token,
                                                       const QString& roomId) override;
    // The backend offers no read-mark endpoint yet: nothing is sent, the call succeeds with an
    // empty map, and the first call of the run says so on the console.
    QFuture<Result<QJsonObject>> readUserPrivateMsg(const QString& chatKey, const QString& token,
                                                    const QString& roomId) override;

    // The moderation command body for a command type; "" for a type without one.
    static QByteArray adminCommandBody(const AdminCommands& request);
    // The file name an upload is sent under: what follows the last "/" or "\" of the absolute path.
    static QString uploadFileName(const QString& path);
    // "music-" and the time in microseconds in base 36.
    static QString newMusicUploadId();

private:
    // Sends with the fetcher's time-outs; the continuation sees every answer and keeps the client
    // alive until it ran, so a call may outlive its fetcher.
    template <typename T, typename Read>
    QFuture<Result<T>> call(HttpRequest request, Read read, bool upload = false);

    ChatFetcherOptions m_options;
    std::shared_ptr<HttpClient> m_client;
};
