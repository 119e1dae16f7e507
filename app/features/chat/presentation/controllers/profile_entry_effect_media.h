#pragma once
// The entry-effect queue's real media: a download cache on disk for pictures, videos and sounds,
// and a libmpv player for the separate sounds. Only web addresses are fetched or streamed.

#include "core/functions/file_cache.h"
#include "features/chat/presentation/controllers/profile_entry_effect_coordinator.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class HttpClient;
class MpvPlayer;

// What one member's effect may cost this client.
struct ProfileEntryEffectDownloadLimits {
    // A download is given up, and its connection closed, when the effect stops waiting for it.
    int timeoutMs = 6000;
    // A few seconds of picture, video or sound: 16 MiB is several times a short HD clip, and
    // more than can arrive within the time limit on most connections.
    qint64 maxFileBytes = 16 * 1024 * 1024;
    // Effects come back often (the same members enter again), so a few dozen files are kept.
    file_cache::Bound cache{32, 256 * 1024 * 1024};
};

class ProfileEntryEffectNetworkMedia : public QObject, public ProfileEntryEffectMedia {
    Q_OBJECT
public:
    using Limits = ProfileEntryEffectDownloadLimits;

    // cacheDirectory: empty for the user's cache folder, "profile_entry_effects".
    explicit ProfileEntryEffectNetworkMedia(const QString& cacheDirectory = {}, Limits limits = {},
                                            QObject* parent = nullptr);
    ~ProfileEntryEffectNetworkMedia() override;

    // A cached file is reused; otherwise the address (http or https only) is fetched, within the
    // time and size limits, and kept, the oldest files making room.
    QFuture<Result<QString>> download(const QString& address) override;
    // The picture's cached file once its first frame decodes.
    QFuture<Result<QUrl>> loadImage(const QString& address) override;

    QString cacheDirectory() const { return m_cacheDir; }
    // The cache file of an address: a hash of it and the address's own extension when it has a
    // short alphanumeric one, never a name taken from outside.
    QString cacheFileFor(const QString& address) const;

private:
    QString m_cacheDir;
    Limits m_limits;
    std::unique_ptr<HttpClient> m_http;
};

class ProfileEntryEffectMpvAudio : public QObject, public ProfileEntryEffectAudio {
    Q_OBJECT
public:
    explicit ProfileEntryEffectMpvAudio(QObject* parent = nullptr);
    ~ProfileEntryEffectMpvAudio() override;

    // Opens the sound (a cached file, or an http(s) address) and completes once it is loaded;
    // libmpv starts it then, so the caller shows its effect in the same turn.
    QFuture<VoidResult> load(const QString& source, bool localFile) override;
    void play() override;
    VoidResult stop() override;

private:
    void settle(const VoidResult& result);

    std::unique_ptr<MpvPlayer> m_player;
    std::shared_ptr<QPromise<VoidResult>> m_pending;
};
