// The room media client's own camera: capture with a local preview, produce, stop, switch, and
// the restart after a rejoin.

#include "features/room/room_media_client.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"

#include "media_stream.h"
#include "video_renderer.h"

#include <QtCore/QJsonArray>

namespace {

// VP8 first, else H.264; none when the device offers neither.
std::optional<QJsonObject> chooseVideoCodec(const QJsonObject& rtpCapabilities)
{
    const QJsonArray codecs = rtpCapabilities.value(QLatin1String("codecs")).toArray();
    // The wanted codec is the outer loop, so the preference beats the device's order: a list of
    // H.264 and then VP8 still yields VP8. Types are compared in lower case because their spelling
    // varies.
    for (const char* wanted : {"video/vp8", "video/h264"}) {
        for (const QJsonValue& c : codecs) {
            if (c.toObject().value(QLatin1String("mimeType")).toString().toLower() == QLatin1String(wanted))
                return c.toObject();
        }
    }
    return std::nullopt;
}
} // namespace

QFuture<QString> RoomMediaClient::enableCamera(const QString& deviceId)
{
    cameraEvent(QStringLiteral("enable-start"), {{QStringLiteral("requestedDeviceId"), deviceId}});
    // Remembered whatever becomes of this attempt, so a later start without an id, such as one
    // after a rejoin, picks the same camera.
    if (!deviceId.isEmpty())
        m_lastSelectedCameraDeviceId = deviceId;
    // A live camera is not restarted: the caller gets the current producer's id, and a different
    // device takes effect only at the next start.
    if (m_isCameraBroadcasting && m_cameraProducer && m_sendTransport && !m_sendTransport->closed()) {
        cameraEvent(QStringLiteral("enable-skipped-existing-producer"), {{QStringLiteral("producerId"), m_cameraProducer->id}});
        return QtFuture::makeReadyFuture(m_cameraProducer->id);
    }
    if (!m_sendTransport || m_sendTransport->closed()) {
        consolePrint(QStringLiteral("WARNING: sendTransport not ready in enableCamera, reconnecting via join()"));
        cameraWarn(QStringLiteral("enable-requires-rejoin"), {{QStringLiteral("requestedDeviceId"), deviceId}});
        // A second request during a reconnect shares the first one's future and starts no second
        // join. Its device choice was already stored above.
        if (m_pendingCameraReconnect) {
            cameraWarn(QStringLiteral("enable-awaiting-existing-reconnect"));
            return m_pendingCameraReconnect->future();
        }
        m_wasCameraBroadcasting = true;
        auto reconnect = std::make_shared<QPromise<QString>>();
        reconnect->start();
        // Stored before join() is called, so that completePendingCameraReconnect finds the promise
        // however early it runs.
        m_pendingCameraReconnect = reconnect;
        join(true);
        after(kCameraReconnectWaitMs, [this, reconnect] {
            if (reconnect->future().isFinished())
                return;
            consolePrint(QStringLiteral("WARNING: camera reconnect timed out"));
            cameraWarn(QStringLiteral("reconnect-timeout"));
            // The timer belongs to this one reconnect. The comparison keeps it from ending a newer
            // one that has taken its place; on a timeout the caller gets an empty id.
            if (m_pendingCameraReconnect == reconnect)
                completePendingCameraReconnect();
        });
        return reconnect->future();
    }
    return startCamera(deviceId);
}

QFuture<QString> RoomMediaClient::startCamera(const QString& deviceId)
{
    // An empty id is how this function reports failure, here and in the paths below.
    if (!m_device || !m_device->loaded() || !m_device->canProduce(QStringLiteral("video"))) {
        cameraWarn(QStringLiteral("enable-blocked-cannot-produce-video"));
        return QtFuture::makeReadyFuture(QString());
    }
    // The order is the requested device, the last one chosen, and then no id at all, in which case
    // the user-facing camera is asked for.
    const QString effective = !deviceId.isEmpty() ? deviceId : m_lastSelectedCameraDeviceId.value_or(QString());
    webrtc::MediaConstraints constraints;
    webrtc::VideoConstraints video;
    video.deviceId = effective;
    if (effective.isEmpty())
        video.facingMode = QStringLiteral("user");
    constraints.video = video;
    cameraEvent(QStringLiteral("get-user-media-start"), {{QStringLiteral("effectiveDeviceId"), effective}});

    auto result = std::make_shared<QPromise<QString>>();
    result->start();
    // Ends the future handed to the caller. The paths through the capture callback must reach it
    // once, directly or through the continuation of the pending producer, or the caller waits
    // forever.
    auto finish = [result](const QString& id) {
        result->addResult(id);
        result->finish();
    };
    auto failWith = [this, finish](const QString& error) {
        ServerLog::desktopError(QStringLiteral("desktop-camera-enable-failed"), cameraData(), error,
            QStringLiteral("desktop-camera"));
        disableCamera();
        finish(QString());
    };
    // Capturing takes time, and a join or a close may happen meanwhile. The number taken here
    // tells the callback whether its session is still the current one.
    const int generation = m_joinGeneration;
    m_deps.ports->getUserMedia(constraints).then(this,
        [=, this](const webrtc::Result<std::shared_ptr<webrtc::MediaStream>>& captured) {
            if (!captured.ok() || !*captured.value || (*captured.value)->videoTracks().isEmpty()) {
                failWith(captured.ok() ? QStringLiteral("No video track captured") : captured.error);
                return;
            }
            // The stream has not been stored in a member yet, so a stale result has to be disposed
            // here, or the camera would stay on with nobody holding it.
            if (generation != m_joinGeneration || m_closed) {
                (*captured.value)->dispose();
                finish(QString());
                return;
            }
            // Lets go of the previous stream and renderer before the members are overwritten. It
            // leaves m_cameraPaused alone, which the pause applied below relies on.
            releaseCameraHardware();
            m_cameraStream = *captured.value;
            const auto track = m_cameraStream->videoTracks().first();
            // A camera paused before a rejoin comes back still paused.
            applyCameraPause();
            cameraEvent(QStringLiteral("get-user-media-success"), {{QStringLiteral("effectiveDeviceId"), effective}});
            m_localRenderer = std::shared_ptr<webrtc::VideoRenderer>(
                new webrtc::VideoRenderer, [](webrtc::VideoRenderer* r) { r->deleteLater(); });
            m_localRenderer->initialize();
            m_localRenderer->setSrcObject(m_cameraStream);
            cameraEvent(QStringLiteral("local-renderer-ready"));
            emit localRendererChanged();

            const std::optional<QJsonObject> codec = chooseVideoCodec(m_device ? m_device->rtpCapabilities() : QJsonObject());
            if (!codec) {
                cameraWarn(QStringLiteral("codec-not-found"),
                    {{QStringLiteral("triedCodecs"), QStringList{QStringLiteral("video/vp8"), QStringLiteral("video/h264")}}});
                finish(QString());
                return;
            }
            cameraEvent(QStringLiteral("codec-selected"), {{QStringLiteral("codec"), codec->value(QLatin1String("mimeType")).toString()}});
            auto pending = std::make_shared<QPromise<std::optional<LocalProducer>>>();
            pending->start();
            m_pendingCameraProduce = pending;
            // Checked again although enableCamera did so, because the transport may have closed
            // while the camera was being opened.
            if (!m_sendTransport || m_sendTransport->closed()) {
                cameraWarn(QStringLiteral("send-transport-lost-before-produce"));
                disableCamera();
                finish(QString());
                return;
            }
            cameraEvent(QStringLiteral("produce-enqueue"),
                {{QStringLiteral("transportId"), m_sendTransport->id()}, {QStringLiteral("startBitrate"), 1000}});
            mediasoup::ProducerOptions options;
            options.track = track;
            options.stream = m_cameraStream;
            mediasoup::CodecOptions codecOptions;
            codecOptions.videoGoogleStartBitrate = 1000;
            options.codecOptions = codecOptions;
            options.codec = *codec;
            options.appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("camera")}};
            m_sendTransport->produce(options).then(this, [this](const webrtc::Result<LocalProducer>& produced) {
                if (produced.ok())
                    producerCallback(*produced.value);
                else
                    cameraWarn(QStringLiteral("produce-failed"), {{QStringLiteral("error"), produced.error}});
            });
            // Set before the server has confirmed the producer, so the camera counts as
            // broadcasting during the wait; releaseCameraHardware takes it back if the start
            // fails.
            m_isCameraBroadcasting = true;
            after(kProducerWaitMs, [pending] {
                // The promise may already have been ended by a producer or by disableCamera; the
                // timer ends it only if it is still open.
                if (pending->future().isFinished())
                    return;
                pending->addResult(std::nullopt);
                pending->finish();
            });
            pending->future().then(this, [=, this](const std::optional<LocalProducer>& producer) {
                // A newer start may have stored its own promise in the member, which must not be
                // cleared from here.
                if (m_pendingCameraProduce == pending)
                    m_pendingCameraProduce.reset();
                if (producer) {
                    cameraEvent(QStringLiteral("enable-success"), {{QStringLiteral("producerId"), producer->id}});
                    finish(producer->id);
                    return;
                }
                // An empty result comes from the timer or from disableCamera. If a producer is
                // stored all the same, its id is returned and the camera keeps running; otherwise
                // the hardware is released.
                const QString fallback = m_cameraProducer ? m_cameraProducer->id : QString();
                cameraWarn(QStringLiteral("producer-callback-timeout"), {{QStringLiteral("fallbackProducerId"), fallback}});
                if (fallback.isEmpty())
                    disableCamera();
                finish(fallback);
            });
        });
    return result->future();
}

QFuture<void> RoomMediaClient::disableCamera()
{
    cameraEvent(QStringLiteral("disable-start"));
    // A pause ends with an explicit stop. releaseCameraHardware does not clear it, which is why it
    // survives a reconnect.
    m_cameraPaused = false;
    if (m_cameraProducer) {
        notify(QStringLiteral("closeProducer"), {{QStringLiteral("producerId"), m_cameraProducer->id}});
        cameraEvent(QStringLiteral("close-producer-notified"), {{QStringLiteral("producerId"), m_cameraProducer->id}});
        if (m_producers)
            m_producers->dispatch(ProducerRemove{QStringLiteral("camera")});
        // Cleared before the waiting start is ended below, so that its continuation finds no
        // fallback id, and a repeated disableCamera sends no second closeProducer.
        m_cameraProducer.reset();
    }
    // Lets a start that still waits for its producer end now with an empty id and not after the
    // full wait of ten seconds.
    if (m_pendingCameraProduce && !m_pendingCameraProduce->future().isFinished()) {
        m_pendingCameraProduce->addResult(std::nullopt);
        m_pendingCameraProduce->finish();
    }
    releaseCameraHardware();
    cameraEvent(QStringLiteral("disable-finished"));
    return QtFuture::makeReadyFuture();
}

void RoomMediaClient::setCameraPaused(bool paused)
{
    cameraEvent(paused ? QStringLiteral("pause-track") : QStringLiteral("resume-track"),
        {{QStringLiteral("hasStream"), bool(m_cameraStream)}});
    // Kept even without a stream; startCamera applies it as soon as one has been captured.
    m_cameraPaused = paused;
    applyCameraPause();
}

void RoomMediaClient::applyCameraPause()
{
    // The producer stays on the server; the viewers get black frames until the camera resumes.
    if (!m_cameraStream)
        return;
    for (const auto& track : m_cameraStream->videoTracks())
        track->setEnabled(!m_cameraPaused);
}

void RoomMediaClient::releaseCameraHardware()
{
    if (m_cameraStream) {
        cameraEvent(QStringLiteral("release-camera-stream-start"));
        // The member is emptied before the stream is disposed, so code that runs during the
        // disposal no longer sees it.
        std::exchange(m_cameraStream, nullptr)->dispose();
        cameraEvent(QStringLiteral("release-camera-stream-finished"));
    }
    if (m_localRenderer) {
        cameraEvent(QStringLiteral("release-local-renderer-start"));
        // The local reference keeps the renderer alive until after the signal. Views that react to
        // it already get null from localRenderer() and can drop their pointer in time.
        const auto renderer = std::exchange(m_localRenderer, nullptr);
        renderer->setSrcObject(nullptr);
        renderer->release();
        emit localRendererChanged();
        cameraEvent(QStringLiteral("release-local-renderer-finished"));
    }
    // Forgets the producer locally and tells the server nothing, so disableCamera has to send
    // closeProducer before it comes here.
    m_cameraProducer.reset();
    m_isCameraBroadcasting = false;
}

void RoomMediaClient::resetCameraBroadcastForReconnect()
{
    // Unlike disableCamera this sends no closeProducer and keeps the pause and the chosen device,
    // so a start after the rejoin can restore both.
    if (m_producers && m_producers->state().webcam && m_producers->state().webcam->source == QLatin1String("camera"))
        m_producers->dispatch(ProducerRemove{QStringLiteral("camera")});
    releaseCameraHardware();
}

void RoomMediaClient::completePendingCameraReconnect(const QString& producerId)
{
    // Taken out of the member first, so a continuation that calls enableCamera again does not find
    // the finished promise. With no reconnect pending the call does nothing.
    const auto reconnect = std::exchange(m_pendingCameraReconnect, nullptr);
    if (reconnect && !reconnect->future().isFinished()) {
        reconnect->addResult(producerId);
        reconnect->finish();
    }
}

QFuture<void> RoomMediaClient::switchCamera()
{
    if (!m_cameraStream || m_cameraStream->videoTracks().isEmpty())
        return QtFuture::makeReadyFuture();
    // The current track is handed to the port, while the stream and producer kept here stay as
    // they are. A failure is only logged, and the future finishes either way.
    return m_deps.ports->switchCamera(m_cameraStream->videoTracks().first()).then(this, [](const webrtc::Status& s) {
        if (!s.ok())
            consolePrint(QStringLiteral("camera switch failed: ") + s.error);
    });
}
