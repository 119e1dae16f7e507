#include "rtp_transceiver.h"
#include "audio_output.h"
#include "engine.h"
#include "media_stream_track.h"
#include "peer_connection_private.h"

namespace webrtc {

RtpTransceiver::RtpTransceiver(PeerConnection* pc, QString kind, QString direction)
    : QObject(pc)
    , m_pc(pc)
    , m_kind(std::move(kind))
    , m_direction(std::move(direction))
{
}

RtpTransceiver::~RtpTransceiver()
{
    if (m_native)
        gst_object_unref(m_native);
}

void RtpTransceiver::setDirection(const QString& direction)
{
    static const QStringList known = {QStringLiteral("sendrecv"), QStringLiteral("sendonly"),
                                      QStringLiteral("recvonly"), QStringLiteral("inactive")};
    if (m_stopped || !known.contains(direction) || !m_native)
        return;
    m_direction = direction;
    gst_util_set_object_arg(G_OBJECT(m_native), "direction", direction.toUtf8().constData());
}

Status RtpTransceiver::setTrack(const std::shared_ptr<MediaStreamTrack>& track)
{
    if (m_stopped)
        return Status::failure(QStringLiteral("The transceiver is stopped"));
    if (track && track->kind() != m_kind)
        return Status::failure(QStringLiteral("A %1 track cannot go on a %2 transceiver").arg(track->kind(), m_kind));
    if (track && !m_pc->d->sends.contains(this))
        return Status::failure(QStringLiteral("This transceiver was made for receiving only"));
    m_senderTrack = track;
    m_pc->d->connectFeed(this);
    return Status::success();
}

void RtpTransceiver::setCodecPreferences(const QList<RtpCodecPreference>& codecs)
{
    m_codecs = codecs;
    m_pc->d->applyCodecPreferences(this);
}

void RtpTransceiver::setHeaderExtensions(const QList<RtpHeaderExtension>& extensions)
{
    m_extensions = extensions;
    m_pc->d->applyCodecPreferences(this);
}

void RtpTransceiver::stop()
{
    if (m_stopped)
        return;
    setDirection(QStringLiteral("inactive"));
    m_senderTrack.reset();
    m_pc->d->connectFeed(this);
    m_stopped = true;
    m_currentDirection = QStringLiteral("stopped");
    if (m_receiverTrack) {
        // A stopped receiver plays nothing more: its input leaves the playback mix now, not
        // when the whole connection closes (every remote turn of a room would stay mixed).
        Engine::instance().audioOutput()->detach(m_receiverTrack->feed().get());
        m_receiverTrack->stop();
    }
}

} // namespace webrtc
