#include "features/setting/audio_length_probe.h"

#include "mpv_player.h"

#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <cmath>
#include <memory>

QFuture<Result<std::optional<qint64>>> MpvAudioLengthProbe::measure(const QString& filePath)
{
    using Answer = Result<std::optional<qint64>>;
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QFuture<Answer> future = promise->future();

    auto* player = new MpvPlayer;
    MpvPlayer::Options options;
    // Nothing is heard while the length is read.
    options.audioOutput = QStringLiteral("null");
    if (!player->initialize(options)) {
        promise->addResult(Answer::failure(player->errorString()));
        promise->finish();
        delete player;
        return future;
    }

    auto finish = [player, promise](const Answer& answer) {
        if (promise->future().isFinished())
            return;
        promise->addResult(answer);
        promise->finish();
        player->disconnect();
        player->stop();
        player->deleteLater();
    };

    auto* deadline = new QTimer(player);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, player, [finish] { finish(Answer::success(std::nullopt)); });
    QObject::connect(player, &MpvPlayer::durationChanged, player, [finish](double seconds) {
        if (seconds > 0)
            finish(Answer::success(qint64(std::llround(seconds * 1000.0))));
    });
    // A file that ends (or fails) before it reports a length has none.
    QObject::connect(player, &MpvPlayer::ended, player,
                     [finish](MpvPlayer::EndReason, const QString&) { finish(Answer::success(std::nullopt)); });
    deadline->start(m_waitMs);
    if (!player->openLocalFile(filePath))
        finish(Answer::success(std::nullopt));
    return future;
}
