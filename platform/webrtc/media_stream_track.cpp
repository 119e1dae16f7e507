#include "media_stream_track.h"
#include "track_feed.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <algorithm>

namespace webrtc {

MediaStreamTrack::MediaStreamTrack(QString kind, QString label, bool remote, QJsonObject settings,
                                   std::shared_ptr<TrackFeed> feed)
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_kind(std::move(kind))
    , m_label(std::move(label))
    , m_remote(remote)
    , m_muted(remote)
    , m_settings(std::move(settings))
    , m_feed(std::move(feed))
{
    // The notices run on streaming threads; they only queue calls to this object, and the
    // feed's lock keeps the object alive while a call is queued (see the destructor).
    TrackFeed::Notices notices;
    notices.media = [this] { QMetaObject::invokeMethod(this, [this] { setMutedState(false); }, Qt::QueuedConnection); };
    notices.frame = [this] {
        QMetaObject::invokeMethod(this, [this] {
            m_feed->frameNoticeTaken();
            emit frameReady();
        }, Qt::QueuedConnection);
    };
    notices.samples = [this](QByteArray pcm) {
        QMetaObject::invokeMethod(this, [this, pcm] { emit audioSamples(pcm, 48000, 1); }, Qt::QueuedConnection);
    };
    m_feed->setNotices(std::move(notices));
}

MediaStreamTrack::~MediaStreamTrack()
{
    m_feed->setNotices({});
    m_capture.reset();
}

std::shared_ptr<MediaStreamTrack> MediaStreamTrack::create(QString kind, QString label, bool remote,
                                                           QJsonObject settings,
                                                           std::shared_ptr<TrackFeed> feed,
                                                           std::shared_ptr<void> capture)
{
    std::shared_ptr<MediaStreamTrack> track(
        new MediaStreamTrack(std::move(kind), std::move(label), remote, std::move(settings), std::move(feed)));
    track->m_capture = std::move(capture);
    return track;
}

void MediaStreamTrack::replaceCapture(std::shared_ptr<void> capture, QJsonObject settings, QString label)
{
    m_capture = std::move(capture);
    m_settings = std::move(settings);
    m_label = std::move(label);
}

bool MediaStreamTrack::enabled() const
{
    return m_feed->enabled.load();
}

void MediaStreamTrack::setEnabled(bool enabled)
{
    m_feed->enabled.store(enabled);
}

void MediaStreamTrack::setMutedState(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    emit mutedChanged(muted);
}

void MediaStreamTrack::stop()
{
    if (m_ended)
        return;
    m_ended = true;
    m_capture.reset();
    emit ended();
}

void MediaStreamTrack::setVolume(double volume)
{
    m_feed->volume.store(std::clamp(volume, 0.0, 1.0));
}

double MediaStreamTrack::volume() const
{
    return m_feed->volume.load();
}

double MediaStreamTrack::audioLevel() const
{
    return m_feed->level();
}

void MediaStreamTrack::setAudioSampleTapEnabled(bool enabled)
{
    m_feed->tapEnabled.store(enabled);
}

QImage MediaStreamTrack::lastFrame() const
{
    return m_feed->lastFrame();
}

quint64 MediaStreamTrack::frameCount() const
{
    return m_feed->frameCount();
}

} // namespace webrtc
