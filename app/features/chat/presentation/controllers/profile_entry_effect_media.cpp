/*
 * Fetches web media into a disk cache, and turns the player's load signals into futures for
 * sounds. A download passes the address check, then the cache lookup, and only then goes to the
 * network; loadImage() builds on it and removes a file that does not decode. For sound, load()
 * leaves a promise in m_pending and settle() completes it with whichever outcome comes first:
 * loaded, failed, replaced, stopped or closed. At most one load is pending at a time.
 */
#include "features/chat/presentation/controllers/profile_entry_effect_media.h"

#include "http_client.h"
#include "mpv_player.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QImageReader>

ProfileEntryEffectNetworkMedia::ProfileEntryEffectNetworkMedia(const QString& cacheDirectory, Limits limits,
                                                               QObject* parent)
    : QObject(parent),
      m_cacheDir(cacheDirectory.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                           QStringLiteral("/profile_entry_effects")
                     : cacheDirectory),
      m_limits(limits),
      m_http(std::make_unique<HttpClient>())
{
}

// Defined here because the header only forward-declares HttpClient, and unique_ptr needs the
// complete type to delete it.
ProfileEntryEffectNetworkMedia::~ProfileEntryEffectNetworkMedia() = default;

QString ProfileEntryEffectNetworkMedia::cacheFileFor(const QString& address) const
{
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    // Only the path is examined, so "pic.PNG?v=2" gives ".png", while the hash covers the whole
    // address and "?v=3" gets a file of its own. A missing suffix, or one over five characters
    // such as "download", gives ".bin".
    const QString suffix = QFileInfo(QUrl(address).path()).suffix();
    return QDir(m_cacheDir).filePath(hash + QLatin1Char('.') +
                                     (extension.match(suffix).hasMatch() ? suffix.toLower() : QStringLiteral("bin")));
}

QFuture<Result<QString>> ProfileEntryEffectNetworkMedia::download(const QString& address)
{
    const QUrl url(address);
    if (!MpvPlayer::isRemoteAddressAllowed(url))
        return QtFuture::makeReadyFuture(Result<QString>::failure(QStringLiteral("refused address: ") + address));
    const QString file = cacheFileFor(address);
    // A missing file also reports size 0, so this one test sends both missing and empty files on
    // to the network.
    if (QFileInfo(file).size() > 0)
        return QtFuture::makeReadyFuture(Result<QString>::success(file));
    if (!QDir().mkpath(m_cacheDir))
        return QtFuture::makeReadyFuture(Result<QString>::failure(QStringLiteral("cannot create ") + m_cacheDir));

    HttpRequest request = HttpRequest::get(url);
    request.connectTimeoutMs = m_limits.timeoutMs;
    request.readTimeoutMs = m_limits.timeoutMs;
    request.totalTimeoutMs = m_limits.timeoutMs;
    request.maxBodyBytes = m_limits.maxFileBytes;
    // With this object as context, the handler is dropped if the object is destroyed first, so the
    // members it uses still exist when it runs.
    return m_http->send(request).then(this, [this, file](const HttpResponse& response) {
        // Anything but 200 fails and leaves the cache untouched. Status 0 passes on the response's
        // own error text, while a 404 becomes "HTTP 404".
        if (response.status != 200) {
            return Result<QString>::failure(response.status == 0 ? response.error
                                                                 : QStringLiteral("HTTP %1").arg(response.status));
        }
        // QSaveFile writes to a temporary file and renames it on commit, so a half-written
        // download never appears under the cache name, where the size test above would accept it.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() || !out.commit())
            return Result<QString>::failure(file + QStringLiteral(": ") + out.errorString());
        file_cache::prune(m_cacheDir, m_limits.cache, file);
        return Result<QString>::success(file);
    });
}

QFuture<Result<QUrl>> ProfileEntryEffectNetworkMedia::loadImage(const QString& address)
{
    return download(address).then(this, [](const Result<QString>& file) {
        if (file.isFailure())
            return Result<QUrl>::failure(file.error());
        QImageReader reader(file.value());
        if (reader.read().isNull()) {
            // A broken file must not be served from the cache next time.
            QFile::remove(file.value());
            return Result<QUrl>::failure(reader.errorString());
        }
        return Result<QUrl>::success(QUrl::fromLocalFile(file.value()));
    });
}

// --- sound ---

ProfileEntryEffectMpvAudio::ProfileEntryEffectMpvAudio(QObject* parent)
    : QObject(parent), m_player(std::make_unique<MpvPlayer>())
{
    connect(m_player.get(), &MpvPlayer::fileLoaded, this, [this] { settle(VoidResult::success({})); });
    connect(m_player.get(), &MpvPlayer::ended, this, [this](MpvPlayer::EndReason reason, const QString& error) {
        if (reason == MpvPlayer::EndReason::Error)
            settle(VoidResult::failure(error));
    });
}

ProfileEntryEffectMpvAudio::~ProfileEntryEffectMpvAudio()
{
    // Runs while the members still exist, so a caller waiting on load() gets a failure result
    // instead of a cancelled future.
    settle(VoidResult::failure(QStringLiteral("player closed")));
}

void ProfileEntryEffectMpvAudio::settle(const VoidResult& result)
{
    if (!m_pending)
        return;
    // The promise leaves m_pending before it is finished, because finishing can run the caller's
    // continuation at once, and that may call load() or stop() again.
    auto pending = std::move(m_pending);
    pending->addResult(result);
    pending->finish();
}

QFuture<VoidResult> ProfileEntryEffectMpvAudio::load(const QString& source, bool localFile)
{
    settle(VoidResult::failure(QStringLiteral("replaced")));
    MpvPlayer::Options options;
    options.audioOutput = qEnvironmentVariable("MORVEX_AUDIO_OUTPUT");
    if (!m_player->initialize(options))
        return QtFuture::makeReadyFuture(VoidResult::failure(m_player->errorString()));
    m_pending = std::make_shared<QPromise<VoidResult>>();
    m_pending->start();
    // The future is taken before opening, since settle() empties m_pending and may already have
    // run by the time the open call returns.
    QFuture<VoidResult> loaded = m_pending->future();
    const bool opened = localFile ? m_player->openLocalFile(source) : m_player->openRemote(QUrl(source));
    if (!opened)
        settle(VoidResult::failure(m_player->errorString()));
    return loaded;
}

void ProfileEntryEffectMpvAudio::play()
{
    // libmpv plays a file as soon as it is loaded.
}

VoidResult ProfileEntryEffectMpvAudio::stop()
{
    // Settled first, so a load still waiting reports "stopped" rather than whatever the player
    // signals while stopping.
    settle(VoidResult::failure(QStringLiteral("stopped")));
    if (m_player->isInitialized())
        m_player->stop();
    return VoidResult::success({});
}
