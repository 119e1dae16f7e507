#include "core/services/morvex_audio_player.h"

#include "core/constants/api_url.h"
#include "core/diagnostics/server_log.h"

#include "mpv_player.h"

#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtCore/QtGlobal>

#include <cmath>

namespace {
const QString kTag = QStringLiteral("mic");
const QString kPlatform = QStringLiteral("desktop");
} // namespace

// The playAudio call that is waiting for its sound's length.
struct MorvexAudioPlayer::Request {
    QString file;
    std::shared_ptr<QPromise<Result<qint64>>> promise;
    // Deleted later: the request may end from inside the timer's own signal.
    QTimer* timer = new QTimer;
    QList<QMetaObject::Connection> connections;

    ~Request()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        timer->stop();
        timer->deleteLater();
    }
};

MorvexAudioPlayer& MorvexAudioPlayer::instance()
{
    static auto* player = new MorvexAudioPlayer;
    return *player;
}

MorvexAudioPlayer::MorvexAudioPlayer(QObject* parent) : QObject(parent), m_player(std::make_unique<MpvPlayer>()) {}

MorvexAudioPlayer::~MorvexAudioPlayer()
{
    if (m_request)
        finishReplaced();
}

MpvPlayer& MorvexAudioPlayer::player() { return *m_player; }

QFuture<Result<qint64>> MorvexAudioPlayer::playAudio(const QString& address)
{
    const QString resolved = ApiUrl::remoteMediaUrl(address);
    return start(address, [resolved, address](MpvPlayer& player) {
        if (resolved.isEmpty())
            return player.openRemote(QUrl(address)); // refused with its reason
        return player.openRemote(QUrl(resolved));
    });
}

QFuture<Result<qint64>> MorvexAudioPlayer::playLocalAudio(const QString& filePath)
{
    return start(filePath, [filePath](MpvPlayer& player) { return player.openLocalFile(filePath); });
}

QFuture<Result<qint64>> MorvexAudioPlayer::start(const QString& logFile, const std::function<bool(MpvPlayer&)>& open)
{
    ServerLog::event(QStringLiteral("[mic] audio-player-play-start"), kTag,
                     {{QStringLiteral("file"), logFile}, {QStringLiteral("platform"), kPlatform}});
    if (m_request)
        finishReplaced();

    m_request = std::make_unique<Request>();
    m_request->file = logFile;
    m_request->promise = std::make_shared<QPromise<Result<qint64>>>();
    m_request->promise->start();
    QFuture<Result<qint64>> future = m_request->promise->future();

    MpvPlayer::Options options;
    options.audioOutput = qEnvironmentVariable("MORVEX_AUDIO_OUTPUT");
    if (!m_player->initialize(options) || !open(*m_player)) {
        fail(m_player->errorString());
        return future;
    }

    Request* request = m_request.get();
    request->connections.append(connect(m_player.get(), &MpvPlayer::durationChanged, this, [this](double seconds) {
        if (seconds > 0)
            succeed(qint64(std::floor(seconds * 1000)));
    }));
    request->connections.append(
        connect(m_player.get(), &MpvPlayer::ended, this, [this](MpvPlayer::EndReason reason, const QString& error) {
            if (reason == MpvPlayer::EndReason::Error)
                fail(error);
            else // ended without ever telling its length
                succeed(0);
        }));
    request->timer->setSingleShot(true);
    request->timer->setTimerType(Qt::PreciseTimer);
    request->connections.append(connect(request->timer, &QTimer::timeout, this, [this] { succeed(0); }));
    request->timer->start(kDurationWaitMs);
    return future;
}

void MorvexAudioPlayer::succeed(qint64 durationMs)
{
    if (!m_request)
        return;
    const std::unique_ptr<Request> request = std::move(m_request);
    ServerLog::event(QStringLiteral("[mic] audio-player-play-success"), kTag,
                     {{QStringLiteral("file"), request->file},
                      {QStringLiteral("durationMs"), durationMs},
                      {QStringLiteral("platform"), kPlatform}});
    request->promise->addResult(Result<qint64>::success(durationMs));
    request->promise->finish();
}

void MorvexAudioPlayer::fail(const QString& error)
{
    if (!m_request)
        return;
    const std::unique_ptr<Request> request = std::move(m_request);
    ServerLog::error(QStringLiteral("[mic] audio-player-desktop-play-failed"), error, kTag, QString(),
                     {{QStringLiteral("file"), request->file}});
    request->promise->addResult(Result<qint64>::failure(error));
    request->promise->finish();
}

void MorvexAudioPlayer::finishReplaced()
{
    // The earlier sound was cut off before its length came; it did start, so it is no failure.
    succeed(0);
}
