/*
 * Wraps a GStreamer webrtcbin element in a Qt object that negotiates sessions, sends and receives
 * media, and carries data channels. Outgoing media goes from a track's feed through an appsrc,
 * encoder and payloader bin into a webrtcbin sink pad; incoming media leaves a webrtcbin source
 * pad through a decoder bin into a feed that the receiver track shares. GStreamer signals and
 * promise replies arrive on other threads and are queued to Qt threads before they touch the
 * transceiver and channel lists. After a description is applied, the transceiver list is refreshed
 * first and the encoders are tuned second, because tuning looks codecs up by mid. Closing stops
 * the whole pipeline before single senders are taken apart.
 */
#include "peer_connection_private.h"

#include "audio_output.h"
#include "data_channel.h"
#include "engine.h"
#include "gst_support.h"
#include "media_stream_track.h"
#include "rtp_transceiver.h"
#include "sdp_inspect.h"
#include "stats_mapper.h"

#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

namespace webrtc {

namespace {

using gst::ready;

// A promise finished later on the connection's thread.
template <typename T>
struct Pending {
    // Becomes null when the connection is destroyed, which is how a late reply finds out that
    // nobody is left to serve.
    QPointer<PeerConnection> pc;
    // QPromise can be moved but not copied; the shared pointer lets the GStreamer callback and the
    // queued call hold the same promise.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
};

// Runs fn(pc) on the connection's thread if it still exists; the promise is finished with
// `fallback` when it does not.
template <typename T, typename Fn>
void finishOnThread(Pending<T>* pending, T fallback, Fn fn)
{
    // Both members are copied out, so the queued call does not depend on how long the Pending
    // lives.
    auto promise = pending->promise;
    QPointer<PeerConnection> pc = pending->pc;
    // The call is posted to the application object and not to pc: Qt discards calls queued to a
    // destroyed receiver, and the future would then never finish. This also means fn runs on the
    // application's thread, so the connection has to live there.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [promise, pc, fallback, fn]() mutable {
        if (pc)
            promise->addResult(fn(pc.data()));
        else
            promise->addResult(fallback);
        promise->finish();
    }, Qt::QueuedConnection);
}

QString replyError(GstPromise* promise)
{
    // Inside a change callback the promise is already settled, so this wait returns at once. It is
    // used to read the result; an interrupted or expired promise counts as an error.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return QStringLiteral("The operation was interrupted");
    const GstStructure* reply = gst_promise_get_reply(promise);
    // Operations with nothing to return may reply with no structure at all, so a null reply counts
    // as success here.
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        return error ? gst::takeError(error) : QStringLiteral("The operation failed");
    }
    // An empty string means success; callers test the result with isEmpty().
    return {};
}

// A direction with no name, such as NONE before negotiation, gives an empty string, so
// m_currentDirection stays empty until a direction is agreed.
QString directionName(GstWebRTCRTPTransceiverDirection d)
{
    switch (d) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY: return QStringLiteral("sendonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY: return QStringLiteral("recvonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV: return QStringLiteral("sendrecv");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE: return QStringLiteral("inactive");
    default: return {};
    }
}

// The match is exact and case-sensitive. "SendOnly" gives no value, and addTransceiver then
// returns null.
std::optional<GstWebRTCRTPTransceiverDirection> directionValue(const QString& d)
{
    if (d == QLatin1String("sendonly")) return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    if (d == QLatin1String("recvonly")) return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    if (d == QLatin1String("sendrecv")) return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    if (d == QLatin1String("inactive")) return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
    return std::nullopt;
}

QString connectionStateName(GstWebRTCPeerConnectionState s)
{
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return QStringLiteral("closed");
    default: return QStringLiteral("new");
    }
}

// A media server that applies ICE consent freshness drops a transport that has sent it no STUN
// Binding request for 30 s. The ICE agent's keepalives are Binding indications, which do not
// count as consent, unless it is told to send requests; consent freshness itself can only be
// chosen when the agent is made, which webrtcbin does without it.
void keepIceConsent(GstElement* webrtc)
{
    GstWebRTCICE* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    GObject* agent = nullptr;
    // The property is looked up first because GObject logs a warning when a missing one is read,
    // and not every ICE implementation has to expose its inner agent.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
    // The same check covers an agent library without this setting; the connection still works
    // then, and only the warning below tells of it.
    if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "keepalive-conncheck"))
        g_object_set(agent, "keepalive-conncheck", TRUE, nullptr);
    else
        g_warning("the ICE agent cannot keep consent alive: transports may drop after 30 s");
    // g_object_get returned new references to both objects, so each one has to be dropped here.
    if (agent)
        g_object_unref(agent);
    gst_object_unref(ice);
}

QString iceConnectionStateName(GstWebRTCICEConnectionState s)
{
    switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: return QStringLiteral("checking");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: return QStringLiteral("connected");
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: return QStringLiteral("completed");
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: return QStringLiteral("failed");
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: return QStringLiteral("disconnected");
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: return QStringLiteral("closed");
    default: return QStringLiteral("new");
    }
}

QString gatheringStateName(GstWebRTCICEGatheringState s)
{
    switch (s) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING: return QStringLiteral("gathering");
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE: return QStringLiteral("complete");
    default: return QStringLiteral("new");
    }
}

// Gives an empty string for a missing description. The text from GStreamer belongs to the caller,
// hence the g_free after the copy.
QString sdpText(GstWebRTCSessionDescription* desc)
{
    if (!desc || !desc->sdp)
        return {};
    gchar* text = gst_sdp_message_as_text(desc->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

QString sdpTypeName(GstWebRTCSDPType type)
{
    return QString::fromUtf8(gst_webrtc_sdp_type_to_string(type));
}

// Reads a description property as Qt strings. While webrtcbin has none set, the result is an empty
// SessionDescription, which applyNegotiatedParameters uses to tell that negotiation is not
// complete.
SessionDescription descriptionProperty(GstElement* webrtc, const char* property)
{
    GstWebRTCSessionDescription* desc = nullptr;
    g_object_get(webrtc, property, &desc, nullptr);
    SessionDescription out;
    if (desc) {
        out.type = sdpTypeName(desc->type);
        out.sdp = sdpText(desc);
        gst_webrtc_session_description_free(desc);
    }
    return out;
}

// An empty result means webrtcbin does not know the kind yet; refreshTransceivers then reads it
// from the SDP.
QString kindOf(GstWebRTCRTPTransceiver* native)
{
    GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
    g_object_get(native, "kind", &kind, nullptr);
    if (kind == GST_WEBRTC_KIND_AUDIO)
        return QStringLiteral("audio");
    if (kind == GST_WEBRTC_KIND_VIDEO)
        return QStringLiteral("video");
    return {};
}

quint32 randomSsrc()
{
    // The upper bound is exclusive, so results run from 1 to 0xFFFFFFEF. Zero must not come up,
    // because the rest of the code reads an SSRC of 0 as "does not send".
    return QRandomGenerator::global()->bounded(1u, 0xFFFFFFF0u);
}

// Each description names its encoder "enc" and its payloader "pay", and ends inside the
// payloader's properties. buildSendBin relies on both: it finds the elements by name and appends
// pt and ssrc to the end of the text. An unknown type gives an empty string.
QString encoderFor(const QString& mimeType)
{
    const QString m = mimeType.toLower();
    if (m == QLatin1String("audio/opus"))
        return QStringLiteral("opusenc name=enc audio-type=voice bitrate=16000 inband-fec=true dtx=true frame-size=20 ! "
                              "rtpopuspay name=pay");
    // A deadline of 1 and no lag frames make the encoder favour speed and hand out each frame
    // without waiting for later ones. target-bitrate is in bit/s, so applyNegotiatedParameters
    // multiplies its kbit/s value by 1000.
    if (m == QLatin1String("video/vp8"))
        return QStringLiteral("vp8enc name=enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=1000000 "
                              "keyframe-max-dist=60 lag-in-frames=0 error-resilient=partitions threads=2 ! "
                              "rtpvp8pay name=pay picture-id-mode=15-bit");
    if (m == QLatin1String("video/h264")) {
        // The two encoders count bitrate in different units: openh264enc in bit/s and x264enc in
        // kbit/s, so 1000000 and 1000 are both 1 Mbit/s.
        const QString enc = gst::hasElement("openh264enc")
            ? QStringLiteral("openh264enc name=enc complexity=low rate-control=bitrate bitrate=1000000 gop-size=60")
            : QStringLiteral("x264enc name=enc tune=zerolatency speed-preset=ultrafast bitrate=1000 key-int-max=60");
        // config-interval=-1 repeats the SPS and PPS with every key frame, so a receiver that
        // joins late can start decoding at the next one.
        return enc + QStringLiteral(" ! video/x-h264,profile=constrained-baseline ! h264parse ! "
                                    "rtph264pay name=pay config-interval=-1 aggregate-mode=zero-latency");
    }
    return {};
}

// Picks a decoder by the RTP encoding name, in any case. Each chain ends in an appsink named
// "out", which the pad handler looks up to attach the feed; an empty result makes that handler
// discard the stream.
QString decoderFor(const QString& encodingName)
{
    const QString e = encodingName.toUpper();
    // plc=true lets the Opus decoder fill gaps left by lost packets instead of leaving holes in
    // the sound.
    if (e == QLatin1String("OPUS"))
        return QStringLiteral("rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample ! ")
            + QLatin1String(kRawAudioCaps) + QStringLiteral(" ! appsink name=out sync=false");
    // The sink keeps one picture and replaces it when a newer one arrives, so a slow reader gets
    // the latest frame and never holds up the decoder. Sound has no such limit, since dropped
    // samples would be heard.
    const QString picture = QStringLiteral(" ! videoconvert ! video/x-raw,format=BGRx ! appsink name=out sync=false max-buffers=1 drop=true");
    if (e == QLatin1String("VP8"))
        return QStringLiteral("rtpvp8depay ! vp8dec") + picture;
    if (e == QLatin1String("H264"))
        return QStringLiteral("rtph264depay ! h264parse ! ")
            + (gst::hasElement("avdec_h264") ? QStringLiteral("avdec_h264") : QStringLiteral("openh264dec")) + picture;
    return {};
}

} // namespace

// Any kind other than "audio" gets the video list, so callers must check the kind first, as
// addTransceiver does.
QList<RtpCodecPreference> defaultCodecPreferences(const QString& kind)
{
    if (kind == QLatin1String("audio")) {
        RtpCodecPreference opus;
        opus.mimeType = QStringLiteral("audio/opus");
        opus.payloadType = 111;
        // SDP always declares Opus as 48000 Hz with 2 channels, whatever is really sent;
        // buildSendBin in fact encodes one channel.
        opus.clockRate = 48000;
        opus.channels = 2;
        opus.parameters = {{QStringLiteral("minptime"), QStringLiteral("10")}, {QStringLiteral("useinbandfec"), QStringLiteral("1")}};
        return {opus};
    }
    RtpCodecPreference vp8;
    vp8.mimeType = QStringLiteral("video/VP8");
    vp8.payloadType = 96;
    vp8.clockRate = 90000;
    vp8.rtcpFeedback = {QStringLiteral("nack"), QStringLiteral("nack pli"), QStringLiteral("ccm fir"), QStringLiteral("goog-remb")};
    vp8.rtxPayloadType = 97;
    return {vp8};
}

namespace {
constexpr const char* kAudioLevelUri = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
} // namespace

// Makes one caps structure per codec, in list order, which is the order of preference. The default
// Opus entry becomes media=audio, encoding-name=OPUS, payload=111, clock-rate=48000,
// encoding-params="2", minptime="10", useinbandfec="1". The caller owns the returned caps and must
// unref them.
GstCaps* codecPreferenceCaps(const QString& kind, const QList<RtpCodecPreference>& codecs,
                             const QList<RtpHeaderExtension>& extensions, quint32 ssrc)
{
    GstCaps* caps = gst_caps_new_empty();
    for (const RtpCodecPreference& c : codecs) {
        // Takes the part after the slash in upper case: "video/vp8" and "video/VP8" both give
        // "VP8".
        const QString name = c.mimeType.section(QLatin1Char('/'), 1).toUpper();
        GstStructure* s = gst_structure_new("application/x-rtp", "media", G_TYPE_STRING, qPrintable(kind),
                                            "encoding-name", G_TYPE_STRING, qPrintable(name),
                                            "payload", G_TYPE_INT, c.payloadType,
                                            "clock-rate", G_TYPE_INT, c.clockRate, nullptr);
        if (c.channels > 0)
            gst_structure_set(s, "encoding-params", G_TYPE_STRING, qPrintable(QString::number(c.channels)), nullptr);
        for (auto it = c.parameters.cbegin(); it != c.parameters.cend(); ++it)
            gst_structure_set(s, qPrintable(it.key()), G_TYPE_STRING, qPrintable(it.value()), nullptr);
        for (const QString& fb : c.rtcpFeedback) {
            // "nack pli" becomes the field "rtcp-fb-nack-pli". The replacement works in place, so
            // it is done on a copy of the list's string.
            const QString field = QStringLiteral("rtcp-fb-") + QString(fb).replace(QLatin1Char(' '), QLatin1Char('-'));
            gst_structure_set(s, qPrintable(field), G_TYPE_BOOLEAN, TRUE, nullptr);
        }
        for (const RtpHeaderExtension& e : extensions) {
            // The extension id is part of the field name: id 1 is written as "extmap-1".
            const QByteArray field = QStringLiteral("extmap-%1").arg(e.id).toUtf8();
            if (e.uri == QLatin1String(kAudioLevelUri)) {
                // The payloader's audio-level writer states its voice-activity flag in the caps
                // (direction, uri, attributes); a plain uri here would not match and refuse it.
                GValue entry = G_VALUE_INIT;
                GValue array = G_VALUE_INIT;
                gst_value_array_init(&array, 3);
                g_value_init(&entry, G_TYPE_STRING);
                for (const char* part : {"", kAudioLevelUri, "vad=on"}) {
                    // Appending copies the value into the array, so one string value can be
                    // refilled for all three parts and is released once after the loop.
                    g_value_set_string(&entry, part);
                    gst_value_array_append_value(&array, &entry);
                }
                g_value_unset(&entry);
                // The structure takes over the array, so it must not be unset here as well.
                gst_structure_take_value(s, field.constData(), &array);
            } else {
                gst_structure_set(s, field.constData(), G_TYPE_STRING, qPrintable(e.uri), nullptr);
            }
        }
        // An SSRC of 0 is left out, so that a transceiver without a sender does not state one.
        if (ssrc)
            gst_structure_set(s, "ssrc", G_TYPE_UINT, ssrc, nullptr);
        gst_caps_append_structure(caps, s);
    }
    return caps;
}

// ---- Private ---------------------------------------------------------------------------

std::shared_ptr<TrackFeed> PeerConnection::Private::receiveFeed(void* native, const QString& kind)
{
    // Called from GStreamer's threads when a pad appears and from the connection's thread when a
    // transceiver is wrapped or added. Whichever comes first makes the feed and the other gets the
    // same one, so decoded media reaches the track in either order. The kind is used only when the
    // feed is made.
    std::lock_guard lock(feedMutex);
    auto& feed = receiveFeeds[native];
    if (!feed)
        feed = std::make_shared<TrackFeed>(kind);
    return feed;
}

// Walks q->m_transceivers, which has no lock, so it must run on the connection's thread. The pad
// handler queues its lookup for that reason.
RtpTransceiver* PeerConnection::Private::findByNative(void* native) const
{
    for (RtpTransceiver* t : q->m_transceivers)
        if (t->m_native == native)
            return t;
    return nullptr;
}

// Makes the Qt side of a transceiver that webrtcbin created by itself, for instance from a remote
// offer. It gets a receiver track but no send chain and no SSRC.
RtpTransceiver* PeerConnection::Private::wrap(GstWebRTCRTPTransceiver* native, const QString& kind)
{
    auto* t = new RtpTransceiver(q, kind, QString());
    // The list it came from is released at the end of refreshTransceivers, so the wrapper takes
    // its own reference.
    t->m_native = gst_object_ref(native);
    GstWebRTCRTPTransceiverDirection dir{};
    g_object_get(native, "direction", &dir, nullptr);
    t->m_direction = directionName(dir);
    const QString label = kind == QLatin1String("audio") ? QStringLiteral("Remote audio") : QStringLiteral("Remote video");
    // Asking by native pointer gives the feed that an already running decoder may be filling.
    t->m_receiverTrack = MediaStreamTrack::create(kind, label, true, {}, receiveFeed(native, kind));
    q->m_transceivers << t;
    return t;
}

// Brings m_transceivers in line with webrtcbin: wraps native transceivers not seen before and
// updates the mid, current direction and RTX SSRC of all it knows. It runs after each applied
// description and when a pad arrives for an unknown transceiver. It adds and updates but never
// removes.
void PeerConnection::Private::refreshTransceivers()
{
    GArray* list = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &list);
    if (!list)
        return;
    const SessionDescription remote = descriptionProperty(webrtc, "remote-description");
    const SessionDescription local = descriptionProperty(webrtc, "local-description");
    for (guint i = 0; i < list->len; ++i) {
        auto* native = g_array_index(list, GstWebRTCRTPTransceiver*, i);
        gchar* mid = nullptr;
        // The largest guint stands for "no m-line yet" in the checks below.
        guint mline = G_MAXUINT;
        GstWebRTCRTPTransceiverDirection current{};
        g_object_get(native, "mid", &mid, "mlineindex", &mline, "current-direction", &current, nullptr);
        RtpTransceiver* t = findByNative(native);
        if (!t) {
            QString kind = kindOf(native);
            if (kind.isEmpty() && mline != G_MAXUINT) {
                // Media kind from the m-line it was made for.
                const QString& sdp = remote.sdp.isEmpty() ? local.sdp : remote.sdp;
                // Starts at -1 so that the first "m=" line gets index 0, the numbering webrtcbin
                // uses. For mline 1, a second line "m=video 9 UDP/TLS/RTP/SAVPF 96" gives "video".
                int index = -1;
                for (const QString& line : sdp.split(QLatin1Char('\n'))) {
                    if (line.startsWith(QLatin1String("m=")) && ++index == int(mline))
                        kind = line.mid(2).section(QLatin1Char(' '), 0, 0);
                }
            }
            // A transceiver whose kind is still unknown is left out this time and tried again on
            // the next refresh. The mid has to be freed before moving on.
            if (kind != QLatin1String("audio") && kind != QLatin1String("video")) {
                g_free(mid);
                continue;
            }
            t = wrap(native, kind);
        }
        // A null mid turns into an empty string, which the next test catches. The value is set
        // afresh on every refresh.
        t->m_mid = QString::fromUtf8(mid);
        if (t->m_mid.isEmpty()) {
            // webrtcbin names the mid of an offered m-line only once the answer is in; the local
            // offer already has it, at the transceiver's m-line (or, before that is set, its place).
            const QStringList localMids = sdp::mids(local.sdp);
            // Without an m-line the place in webrtcbin's list is used: the third transceiver, i =
            // 2, takes the third mid of the local offer.
            const int index = mline != G_MAXUINT ? int(mline) : int(i);
            if (local.type == QLatin1String("offer") && index < localMids.size())
                t->m_mid = localMids.at(index);
        }
        t->m_currentDirection = directionName(current);
        // Looked up only while it is still 0, and only for senders. If the local description does
        // not have it yet, the next refresh tries again.
        if (!t->m_mid.isEmpty() && t->m_rtxSsrc == 0 && t->m_ssrc != 0)
            t->m_rtxSsrc = sdp::rtxSsrc(local.sdp, t->m_mid, t->m_ssrc);
        g_free(mid);
    }
    g_array_unref(list);
}

static bool chainIsH264(const RtpCodecPreference& codec)
{
    return codec.mimeType.compare(QLatin1String("video/H264"), Qt::CaseInsensitive) == 0;
}

// The encoder side of a sender for its first preferred codec: appsrc, conversion, encoder and
// payloader in one bin with a "src" ghost pad.
static bool buildSendBin(const QString& kind, const RtpCodecPreference& codec, quint32 ssrc, SendChain& chain, QString* error)
{
    // The encoder is chosen before anything is built, so a codec that cannot be sent fails here
    // with nothing to undo.
    const QString encoder = encoderFor(codec.mimeType);
    if (encoder.isEmpty()) {
        *error = QStringLiteral("Cannot send ") + codec.mimeType;
        return false;
    }
    // Both inputs are live and leaky: the sound queue holds 100 ms (100000000 ns) and the video
    // queue 2 frames, and when full they drop the oldest data, so the pushing thread is not held
    // up. Audio caps are fixed here; video caps are set later by the feed's sink, since the
    // picture size can change. The level element attaches the loudness that the audio-level header
    // extension is written from.
    const QString input = kind == QLatin1String("audio")
        ? QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true caps=\"%1\" ! queue max-size-time=100000000 leaky=downstream ! "
                         "audioconvert ! audioresample ! audio/x-raw,channels=1 ! level audio-level-meta=true post-messages=false ! ").arg(QLatin1String(kRawAudioCaps))
        : QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true ! queue max-size-buffers=2 leaky=downstream ! videoconvert ! ");
    // These properties land on the payloader, because every encoder description ends there: "...
    // rtpopuspay name=pay pt=111 ssrc=1234".
    QString description = input + encoder + QStringLiteral(" pt=%1 ssrc=%2").arg(codec.payloadType).arg(ssrc);
    if (chainIsH264(codec)) {
        // webrtcbin compares profile-level-id as text; the encoder's level may differ from the
        // negotiated one although the stream is the same baseline kind, so state the negotiated one.
        const QString profile = codec.parameters.value(QStringLiteral("profile-level-id"), QStringLiteral("42e01f"));
        const QString mode = codec.parameters.value(QStringLiteral("packetization-mode"), QStringLiteral("1"));
        // join and replace=false merge the two fields into the payloader's caps and leave its
        // other fields as they are.
        description += QStringLiteral(" ! capssetter join=true replace=false caps=\"application/x-rtp,profile-level-id=(string)%1,packetization-mode=(string)%2\"")
                           .arg(profile, mode);
    }
    GError* err = nullptr;
    // TRUE makes ghost pads for the pads left unlinked. Only the last element's output is open, so
    // the bin gets just a "src" pad.
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &err);
    if (!bin) {
        *error = QStringLiteral("Could not build the sender: ") + gst::takeError(err);
        return false;
    }
    // The parser can return a usable bin together with a lesser error, which must be freed too.
    g_clear_error(&err);
    chain.bin = bin;
    chain.mimeType = codec.mimeType.toLower();
    chain.payloadType = codec.payloadType;
    // The bin holds its elements; the chain keeps plain pointers for as long as the bin lives.
    for (auto [name, slot] : {std::pair{"src", &chain.appsrc}, std::pair{"enc", &chain.encoder}, std::pair{"pay", &chain.payloader}}) {
        *slot = gst_bin_get_by_name(GST_BIN(bin), name);
        // The lookup adds a reference; dropping it at once leaves the bin as the only owner, so
        // these pointers must not be used after the bin is gone.
        gst_object_unref(*slot);
    }
    return true;
}

// Until webrtcbin has connected a sender's pad to its session (once negotiated), it holds every
// buffer that reaches the pad, with the sender's streaming thread blocked inside webrtcbin; that
// thread could then be freed only by a negotiation that may never come. Media from before then is
// dropped here instead. Events still pass, so webrtcbin learns the sender's caps as usual.
static void dropUntilConnected(GstElement* bin, GstPad* webrtcPad)
{
    // webrtcbin's sender pads are ghost pads that get a target when they are connected. A pad of
    // another sort offers no such sign, so nothing is dropped for it.
    if (!GST_IS_GHOST_PAD(webrtcPad))
        return;
    GstPad* src = gst_element_get_static_pad(bin, "src");
    gst_pad_add_probe(
        src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            // The probe owns a reference to webrtcbin's pad, given when it was added and released
            // with the probe, so the pad is still there whenever data comes through.
            GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(data));
            if (!target)
                return GST_PAD_PROBE_DROP;
            gst_object_unref(target);
            // Once the target exists the probe takes itself off and lets this buffer through, so
            // later buffers cost nothing extra.
            return GST_PAD_PROBE_REMOVE;
        },
        gst_object_ref(webrtcPad), gst_object_unref);
    gst_object_unref(src);
}

// Whether webrtcbin has connected a sender's pad to its session yet.
static bool senderConnected(GstPad* webrtcPad)
{
    // Agrees with dropUntilConnected: a pad that is not a ghost pad is treated as connected from
    // the start.
    if (!GST_IS_GHOST_PAD(webrtcPad))
        return true;
    GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(webrtcPad));
    if (target)
        gst_object_unref(target);
    return target != nullptr;
}

// Builds the sender and joins it to a new webrtcbin pad, which also creates the native
// transceiver. The SSRC must be set before, because it goes into both the payloader and the caps.
// On failure nothing is stored in sends, so the caller can simply delete the transceiver.
bool PeerConnection::Private::createSendChain(RtpTransceiver* t, QString* error)
{
    if (t->m_codecs.isEmpty())
        t->m_codecs = defaultCodecPreferences(t->m_kind);
    SendChain chain;
    if (!buildSendBin(t->m_kind, t->m_codecs.first(), t->m_ssrc, chain, error))
        return false;
    GstElement* bin = chain.bin;

    GstPadTemplate* templ = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(webrtc), "sink_%u");
    GstCaps* prefs = codecPreferenceCaps(t->m_kind, t->m_codecs, t->m_extensions, t->m_ssrc);
    // The caps given with the request become the new transceiver's codec preferences, so the first
    // offer already lists these codecs.
    chain.webrtcPad = gst_element_request_pad(webrtc, templ, nullptr, prefs);
    gst_caps_unref(prefs);
    if (!chain.webrtcPad) {
        // The bin has not been added to the pipeline yet, so no one else would free it.
        gst_object_unref(bin);
        *error = QStringLiteral("webrtcbin refused a new sender");
        return false;
    }
    GstWebRTCRTPTransceiver* native = nullptr;
    g_object_get(chain.webrtcPad, "transceiver", &native, nullptr);
    t->m_native = native;   // the reference from g_object_get is kept until the transceiver goes
    // The bin has to be in the pipeline before its pad is linked, since GStreamer links only pads
    // whose elements share a parent. The dropping probe goes on before the bin starts, so that it
    // sees the first buffer.
    gst_bin_add(GST_BIN(pipeline), bin);
    dropUntilConnected(bin, chain.webrtcPad);
    GstPad* src = gst_element_get_static_pad(bin, "src");
    gst_pad_link(src, chain.webrtcPad);
    gst_object_unref(src);
    // The pipeline is already playing while a new bin starts out stopped; without this it would
    // stay stopped.
    gst_element_sync_state_with_parent(bin);
    // No feed is attached at this point; connectFeed does that once there is a track.
    sends.insert(t, chain);
    return true;
}

// Takes a sender's bin out of a running pipeline without waiting for its streaming thread. Once
// a sender is negotiated and until DTLS is up, webrtcbin holds that thread blocked inside its
// transport; stopping the bin here would wait for it forever on a connection that never
// connects. The bin is cut off instead and stops on a GStreamer worker once webrtcbin lets the
// thread go: when data may flow, or when the connection's pipeline stops.
static void retireSendBin(GstElement* pipeline, GstElement* bin, GstPad* webrtcPad)
{
    GstPad* src = gst_element_get_static_pad(bin, "src");
    // Whatever the old encoder still makes goes nowhere, and an unlinked push raises no error.
    gst_pad_add_probe(src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
    // The probe is in place first, so a buffer already on its way is dropped quietly and not
    // pushed into an unlinked pad.
    gst_pad_unlink(src, webrtcPad);
    gst_object_unref(src);
    // Removing the bin drops the pipeline's reference, which may be the last one. This extra one
    // keeps the bin alive until the asynchronous call has taken its own.
    gst_object_ref(bin);
    gst_bin_remove(GST_BIN(pipeline), bin);
    gst_element_call_async(bin, [](GstElement* element, gpointer) { gst_element_set_state(element, GST_STATE_NULL); },
                           nullptr, nullptr);
    gst_object_unref(bin);
}

// Swaps the encoder side for the first codec in m_codecs but keeps webrtcbin's pad, so the
// transceiver, its m-line and its SSRC stay the same. Returns false without an error text when the
// transceiver has no sender.
bool PeerConnection::Private::replaceSendBin(RtpTransceiver* t, QString* error)
{
    auto it = sends.find(t);
    if (it == sends.end())
        return false;
    SendChain fresh;
    // The new bin is built before the old one is touched, so a failure leaves the old sender
    // running.
    if (!buildSendBin(t->m_kind, t->m_codecs.first(), t->m_ssrc, fresh, error))
        return false;
    SendChain& chain = *it;
    // The feed's callback holds a plain pointer to the old appsrc, so it is taken off before that
    // bin is retired.
    if (chain.feed)
        chain.feed->removeSink(chain.feedSink);
    retireSendBin(pipeline, chain.bin, chain.webrtcPad);
    // Only the parts that belong to the bin are replaced; the webrtcbin pad and the feed fields
    // carry on.
    chain.bin = fresh.bin;
    chain.appsrc = fresh.appsrc;
    chain.encoder = fresh.encoder;
    chain.payloader = fresh.payloader;
    chain.mimeType = fresh.mimeType;
    chain.payloadType = fresh.payloadType;
    gst_bin_add(GST_BIN(pipeline), chain.bin);
    // The earlier probe sat on the old bin's pad and went with it, so the new pad needs its own.
    dropUntilConnected(chain.bin, chain.webrtcPad);
    if (!senderConnected(chain.webrtcPad)) {
        // webrtcbin checks the caps its pad last received against the codec preferences when it
        // makes an offer. The old encoder's caps would fail that until the new encoder's first
        // output arrives, so the new codec's caps are stated now.
        if (GstCaps* received = gst_pad_get_current_caps(chain.webrtcPad)) {
            gst_caps_unref(received);
            // Only the chosen codec is stated, as an encoder's real caps would do; the full
            // preference list could describe several.
            GstCaps* caps = codecPreferenceCaps(t->m_kind, {t->m_codecs.first()}, {}, t->m_ssrc);
            // Sending the event hands it over, and the event holds its own reference to the caps,
            // so ours is released next.
            gst_pad_send_event(chain.webrtcPad, gst_event_new_caps(caps));
            gst_caps_unref(caps);
        }
    }
    GstPad* src = gst_element_get_static_pad(chain.bin, "src");
    const GstPadLinkReturn linked = gst_pad_link(src, chain.webrtcPad);
    gst_object_unref(src);
    if (linked != GST_PAD_LINK_OK)
        g_warning("sender for %s not linked: %s", qPrintable(chain.mimeType), gst_pad_link_get_name(linked));
    gst_element_sync_state_with_parent(chain.bin);
    // Attaches the track again, this time with a callback that pushes into the new appsrc.
    connectFeed(t);
    return true;
}

// Stops a sender for good and gives its pad back to webrtcbin. Stopping the bin waits for its
// streaming thread, so close() stops the whole pipeline before it calls this.
void PeerConnection::Private::destroySendChain(RtpTransceiver* t)
{
    auto it = sends.find(t);
    if (it == sends.end())
        return;
    // Copied before the erase, which would leave a reference into the map dangling.
    SendChain chain = *it;
    sends.erase(it);
    if (chain.feed)
        chain.feed->removeSink(chain.feedSink);
    gst_element_set_state(chain.bin, GST_STATE_NULL);
    // Removing the bin drops the pipeline's reference and frees it, so it has to be stopped by
    // then.
    gst_bin_remove(GST_BIN(pipeline), chain.bin);
    if (chain.webrtcPad) {
        // Releasing returns the pad to webrtcbin; the reference that the request gave us is
        // separate and is dropped after it.
        gst_element_release_request_pad(webrtc, chain.webrtcPad);
        gst_object_unref(chain.webrtcPad);
    }
}

// Ties the sender to its current track. It may be called again at any time: the old sink is
// removed first, so a track change never leaves two feeds pushing into one appsrc. Without a track
// the sender stays in place and gets no media.
void PeerConnection::Private::connectFeed(RtpTransceiver* t)
{
    auto it = sends.find(t);
    if (it == sends.end())
        return;
    SendChain& chain = *it;
    if (chain.feed) {
        chain.feed->removeSink(chain.feedSink);
        chain.feed.reset();
    }
    if (!t->m_senderTrack)
        return;
    chain.feed = t->m_senderTrack->feed();
    GstElement* appsrc = chain.appsrc;
    const bool video = t->m_kind == QLatin1String("video");
    // Shared with the callback so that it remembers the caps of the previous frame from call to
    // call.
    auto lastCaps = std::make_shared<GstCaps*>(nullptr);
    // The callback keeps a plain pointer to the appsrc, so the sink must be removed before the bin
    // goes, as replaceSendBin and destroySendChain do.
    chain.feedSink = chain.feed->addSink([appsrc, video, lastCaps](GstBuffer* buffer, GstCaps* caps) {
        // Caps are set again only when they differ, for instance when the picture goes from
        // 640x480 to 1280x720. Audio skips this because its caps are fixed in the bin's
        // description.
        if (video && caps && (!*lastCaps || !gst_caps_is_equal(*lastCaps, caps))) {
            gst_caps_replace(lastCaps.get(), caps);
            gst_app_src_set_caps(GST_APP_SRC(appsrc), caps);
        }
        // The sender's own clock stamps it; the capture's stamps belong to another pipeline.
        GstBuffer* out = gst_buffer_copy(buffer);
        // With no stamps on the buffer, the appsrc's do-timestamp=true puts its own running time
        // on it. The copy matters because the feed's buffer is not ours to change; it shares the
        // sample memory, so it costs little.
        GST_BUFFER_PTS(out) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
        // The push takes ownership of the copy, so it must not be unreffed here.
        gst_app_src_push_buffer(GST_APP_SRC(appsrc), out);
    });
}

// Hands the codec list to webrtcbin and then brings the running encoder in line with it. It can be
// called at any time once the native transceiver exists, and does nothing before.
void PeerConnection::Private::applyCodecPreferences(RtpTransceiver* t)
{
    if (!t->m_native)
        return;
    const QList<RtpCodecPreference> codecs = t->m_codecs.isEmpty() ? defaultCodecPreferences(t->m_kind) : t->m_codecs;
    // The SSRC is stated only for a transceiver with a send chain; the others pass 0, which leaves
    // it out.
    GstCaps* caps = codecPreferenceCaps(t->m_kind, codecs, t->m_extensions, sends.contains(t) ? t->m_ssrc : 0);
    g_object_set(t->m_native, "codec-preferences", caps, nullptr);
    gst_caps_unref(caps);
    // One codec with plain "nack" feedback is enough to turn retransmission on, and it is only
    // turned on for video. An entry of "nack pli" alone does not count, since the list is searched
    // for the exact word.
    bool nack = false;
    for (const auto& c : codecs)
        nack = nack || c.rtcpFeedback.contains(QStringLiteral("nack"));
    g_object_set(t->m_native, "do-nack", gboolean(nack && t->m_kind == QLatin1String("video")), nullptr);
    // The encoder and payload type follow the first preferred codec (once webrtcbin takes it).
    if (const auto it = sends.constFind(t); it != sends.cend() && !t->m_codecs.isEmpty()
        && (it->mimeType != t->m_codecs.first().mimeType.toLower() || it->payloadType != t->m_codecs.first().payloadType)) {
        // Reached only when the first codec's type or payload number changed. Moving from VP8 on
        // 96 to H264 on 102 rebuilds the bin; reordering the codecs after the first does not.
        // Right after createSendChain both match, so a new transceiver is not built twice.
        QString error;
        if (!replaceSendBin(t, &error))
            g_warning("%s", qPrintable(error));
    }
}

// Tunes the running encoders to what both sides agreed on. It does nothing until both descriptions
// are set, and runs again after each later one, so a renegotiation changes live senders without
// rebuilding them.
void PeerConnection::Private::applyNegotiatedParameters()
{
    const SessionDescription remote = descriptionProperty(webrtc, "remote-description");
    const SessionDescription local = descriptionProperty(webrtc, "local-description");
    if (remote.isEmpty() || local.isEmpty())
        return;
    for (auto it = sends.begin(); it != sends.end(); ++it) {
        RtpTransceiver* t = it.key();
        SendChain& chain = *it;
        // Codec parameters are looked up by mid, so a sender whose mid is not known yet waits for
        // the next description.
        if (t->m_mid.isEmpty())
            continue;
        // These comparisons work because buildSendBin stores the type in lower case.
        if (chain.mimeType == QLatin1String("audio/opus")) {
            // The receiver states in its fmtp what it wants to get; the far side's SDP wins.
            QMap<QString, QString> p = sdp::codecParameters(remote.sdp, t->m_mid, QStringLiteral("opus"));
            if (p.isEmpty())
                p = sdp::codecParameters(local.sdp, t->m_mid, QStringLiteral("opus"));
            bool ok = false;
            // A missing or unreadable value leaves the encoder's current bitrate alone. Other
            // values are held to the range opusenc accepts: 1000000 becomes 650000.
            const int bitrate = p.value(QStringLiteral("maxaveragebitrate")).toInt(&ok);
            if (ok)
                g_object_set(chain.encoder, "bitrate", std::clamp(bitrate, 4000, 650000), nullptr);
            // Both settings start switched on in encoderFor but are set from the fmtp here, and a
            // parameter that is not stated counts as off: without usedtx=1, DTX is turned off.
            g_object_set(chain.encoder, "inband-fec", gboolean(p.value(QStringLiteral("useinbandfec")) == QLatin1String("1")),
                         "dtx", gboolean(p.value(QStringLiteral("usedtx")) == QLatin1String("1")), nullptr);
            // The payloader has its own switch, which decides whether the empty packets of silent
            // stretches are sent; it must follow the encoder's.
            g_object_set(chain.payloader, "dtx", gboolean(p.value(QStringLiteral("usedtx")) == QLatin1String("1")), nullptr);
        } else if (chain.mimeType == QLatin1String("video/vp8")) {
            QMap<QString, QString> p = sdp::codecParameters(remote.sdp, t->m_mid, QStringLiteral("VP8"));
            bool ok = false;
            // Read from the remote description only. The value is in kbit/s and is kept between 50
            // and 10000: 300 sets 300000 bit/s, and 20 is raised to 50000.
            const int kbps = p.value(QStringLiteral("x-google-start-bitrate")).toInt(&ok);
            if (ok && kbps > 0)
                g_object_set(chain.encoder, "target-bitrate", std::clamp(kbps, 50, 10000) * 1000, nullptr);
        }
    }
}

// Makes the Qt object for a native channel by reading its properties back, so it works both for
// channels made here and for those opened by the far side. With announce false no signal is sent,
// because createDataChannel returns the channel to its caller.
DataChannel* PeerConnection::Private::wrapChannel(GstWebRTCDataChannel* native, bool announce)
{
    gchar* label = nullptr;
    gchar* protocol = nullptr;
    gboolean ordered = TRUE, negotiated = FALSE;
    gint id = -1, lifetime = -1, retransmits = -1;
    g_object_get(native, "label", &label, "protocol", &protocol, "ordered", &ordered, "negotiated", &negotiated,
                 "id", &id, "max-packet-lifetime", &lifetime, "max-retransmits", &retransmits, nullptr);
    DataChannelInit init;
    init.ordered = ordered;
    init.negotiated = negotiated;
    init.id = id;
    init.protocol = QString::fromUtf8(protocol);
    // webrtcbin reports -1 for a limit that was not set; the optional then stays empty, so "no
    // limit" is kept apart from a limit of 0.
    if (lifetime >= 0)
        init.maxPacketLifeTime = lifetime;
    if (retransmits >= 0)
        init.maxRetransmits = retransmits;
    auto* channel = new DataChannel(q, QString::fromUtf8(label), init, native);
    g_free(label);
    g_free(protocol);
    // Listed before the signal goes out, so a handler that looks at the connection already finds
    // it.
    channels << channel;
    if (announce)
        emit q->dataChannelReceived(channel);
    return channel;
}

// Reads all three states at once, whichever of them changed, and compares them with the stored
// ones, so a repeated notice sends no second signal. Each member is updated before its signal is
// emitted.
void PeerConnection::Private::setStates()
{
    GstWebRTCPeerConnectionState pcs{};
    GstWebRTCICEConnectionState ics{};
    GstWebRTCICEGatheringState igs{};
    g_object_get(webrtc, "connection-state", &pcs, "ice-connection-state", &ics, "ice-gathering-state", &igs, nullptr);
    // A notice queued before close() can still run after it; the flag keeps it from bringing back
    // an older state.
    const QString connection = closed ? QStringLiteral("closed") : connectionStateName(pcs);
    const QString ice = closed ? QStringLiteral("closed") : iceConnectionStateName(ics);
    const QString gathering = gatheringStateName(igs);
    if (ice != q->m_iceConnectionState) {
        q->m_iceConnectionState = ice;
        emit q->iceConnectionStateChanged(ice);
    }
    if (gathering != q->m_iceGatheringState) {
        q->m_iceGatheringState = gathering;
        emit q->iceGatheringStateChanged(gathering);
    }
    // The overall state comes last, so its listeners see the ICE and gathering states already up
    // to date.
    if (connection != q->m_connectionState) {
        q->m_connectionState = connection;
        emit q->connectionStateChanged(connection);
    }
}

// ---- PeerConnection --------------------------------------------------------------------

PeerConnection::PeerConnection(const RtcConfiguration& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , d(std::make_unique<Private>())
{
    d->q = this;
    qRegisterMetaType<webrtc::RtpTransceiver*>();
    qRegisterMetaType<webrtc::DataChannel*>();
    if (!gst::ensureInitialized(&m_error))
        return;
    d->pipeline = gst_pipeline_new(nullptr);
    d->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!d->pipeline || !d->webrtc) {
        m_error = QStringLiteral("webrtcbin is not available");
        // At this point webrtcbin has not been put into a pipeline, so it is freed separately.
        // Both pointers end up null, which makes isValid() false and close() return early.
        if (d->webrtc)
            gst_object_unref(d->webrtc);
        gst::disposePipeline(std::exchange(d->pipeline, nullptr));
        d->webrtc = nullptr;
        return;
    }
    // The pipeline now owns webrtcbin; d->webrtc is a plain pointer that is good for as long as
    // the pipeline is.
    gst_bin_add(GST_BIN(d->pipeline), d->webrtc);
    // Only "balanced" and "max-compat" turn full bundling off, and both are mapped to webrtcbin's
    // "balanced". Any other text, an empty one included, gives "max-bundle".
    const bool bundle = m_config.bundlePolicy != QLatin1String("balanced") && m_config.bundlePolicy != QLatin1String("max-compat");
    gst_util_set_object_arg(G_OBJECT(d->webrtc), "bundle-policy", bundle ? "max-bundle" : "balanced");
    g_object_set(d->webrtc, "latency", guint(std::max(0, m_config.jitterBufferMs)), nullptr);
    for (const IceServer& server : m_config.iceServers) {
        for (const QString& url : server.urls) {
            if (url.startsWith(QLatin1String("stun:"))) {
                g_object_set(d->webrtc, "stun-server", qPrintable(QStringLiteral("stun://") + url.mid(5)), nullptr);
            } else if (url.startsWith(QLatin1String("turn:")) || url.startsWith(QLatin1String("turns:"))) {
                const int colon = url.indexOf(QLatin1Char(':'));
                const QString turn = url.left(colon) + QStringLiteral("://")
                    + QString::fromUtf8(QUrl::toPercentEncoding(server.username)) + QLatin1Char(':')
                    + QString::fromUtf8(QUrl::toPercentEncoding(server.credential)) + QLatin1Char('@') + url.mid(colon + 1);
                gboolean ok = FALSE;
                g_signal_emit_by_name(d->webrtc, "add-turn-server", qPrintable(turn), &ok);
            }
        }
    }
    keepIceConsent(d->webrtc);
    if (!m_config.allowedLocalAddresses.isEmpty()) {
        GstWebRTCICE* ice = nullptr;
        g_object_get(d->webrtc, "ice-agent", &ice, nullptr);
        for (const QString& address : m_config.allowedLocalAddresses) {
            // Stays FALSE when there is no ICE agent, so the warning covers that case as well as a
            // refused address.
            gboolean ok = FALSE;
            if (ice)
                g_signal_emit_by_name(ice, "add-local-ip-address", qPrintable(address), &ok);
            if (!ok)
                g_warning("ICE would not take local address %s", qPrintable(address));
        }
        if (ice)
            gst_object_unref(ice);
    }

    // webrtcbin's notices come on its own threads; each hops to this object's thread.
    using Notify = void (*)(GstElement*, GParamSpec*, gpointer);
    Notify onState = [](GstElement*, GParamSpec*, gpointer data) {
        auto* self = static_cast<PeerConnection*>(data);
        // Using self as the receiver ties the call to the object's life: Qt drops it if the
        // connection is destroyed first.
        QMetaObject::invokeMethod(self, [self] { self->d->setStates(); }, Qt::QueuedConnection);
    };
    g_signal_connect(d->webrtc, "notify::connection-state", G_CALLBACK(onState), this);
    g_signal_connect(d->webrtc, "notify::ice-connection-state", G_CALLBACK(onState), this);
    g_signal_connect(d->webrtc, "notify::ice-gathering-state", G_CALLBACK(onState), this);

    using Candidate = void (*)(GstElement*, guint, gchar*, gpointer);
    Candidate onCandidate = [](GstElement*, guint mline, gchar* candidate, gpointer data) {
        auto* self = static_cast<PeerConnection*>(data);
        // The candidate text is valid only while the signal runs, so it is copied before the call
        // is queued.
        const QString text = QString::fromUtf8(candidate);
        QMetaObject::invokeMethod(self, [self, mline, text] { emit self->iceCandidate(int(mline), text); }, Qt::QueuedConnection);
    };
    g_signal_connect(d->webrtc, "on-ice-candidate", G_CALLBACK(onCandidate), this);

    using Channel = void (*)(GstElement*, GstWebRTCDataChannel*, gpointer);
    Channel onChannel = [](GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
        auto* self = static_cast<PeerConnection*>(data);
        // Keeps the channel alive until the queued call runs. From there the reference is either
        // dropped, for a known channel, or passed on to wrapChannel.
        gst_object_ref(channel);
        QMetaObject::invokeMethod(self, [self, channel] {
            // Channels we made ourselves come back through here too; announce only new ones.
            for (DataChannel* known : std::as_const(self->d->channels)) {
                if (known->m_native == channel) {
                    gst_object_unref(channel);
                    return;
                }
            }
            // Reserved channels that no caller has taken yet are not announced either, since the
            // application never asked for them.
            for (GstWebRTCDataChannel* reserved : std::as_const(self->d->reservedChannels)) {
                if (reserved == channel) {
                    gst_object_unref(channel);
                    return;
                }
            }
            self->d->wrapChannel(channel, true);
        }, Qt::QueuedConnection);
    };
    g_signal_connect(d->webrtc, "on-data-channel", G_CALLBACK(onChannel), this);

    // A far end may start SCTP over DTLS although no data section was negotiated (an SFU does).
    // webrtcbin leaves the DTLS data output unlinked then, and the not-linked return would stop
    // the whole ICE receive path, media included; such data is dropped until a channel exists.
    using ElementAdded = void (*)(GstBin*, GstBin*, GstElement*, gpointer);
    ElementAdded onElement = [](GstBin*, GstBin*, GstElement* element, gpointer) {
        // The element's type is internal to the webrtc plugin, so it can only be recognised by
        // name.
        if (qstrcmp(G_OBJECT_TYPE_NAME(element), "TransportReceiveBin") != 0)
            return;
        GstPad* data = gst_element_get_static_pad(element, "data_src");
        if (!data)
            return;
        gst_pad_add_probe(data, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          [](GstPad* pad, GstPadProbeInfo*, gpointer) {
                              // The probe stays on for good and checks the link on each buffer, so
                              // data begins to pass as soon as webrtcbin links the pad for a
                              // channel.
                              return gst_pad_is_linked(pad) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
                          }, nullptr, nullptr);
        gst_object_unref(data);
    };
    // The deep signal is needed because the receive bin sits inside webrtcbin. It is connected
    // without this object as its data, so the disconnect in close() leaves it in place; the
    // handler does not use the connection.
    g_signal_connect(d->pipeline, "deep-element-added", G_CALLBACK(onElement), nullptr);

    using PadAdded = void (*)(GstElement*, GstPad*, gpointer);
    PadAdded onPad = [](GstElement*, GstPad* pad, gpointer data) {
        // webrtcbin reports its sink pads here too, such as those requested by createSendChain;
        // only source pads carry received media.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        auto* self = static_cast<PeerConnection*>(data);
        GstWebRTCRTPTransceiver* native = nullptr;
        g_object_get(pad, "transceiver", &native, nullptr);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        // A new pad may not have its caps yet, in which case the caps it could have are asked for
        // instead.
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        const QString encoding = s ? QString::fromUtf8(gst_structure_get_string(s, "encoding-name")) : QString();
        const QString media = s ? QString::fromUtf8(gst_structure_get_string(s, "media")) : QString();
        if (caps)
            gst_caps_unref(caps);
        const QString decoder = decoderFor(encoding);
        // A codec without a decoder is drained into a fakesink: a pad left unlinked would return
        // an error into webrtcbin's receive path. The queue in the other case gives decoding its
        // own thread, with up to 200 ms of slack.
        const QString description = decoder.isEmpty()
            ? QStringLiteral("fakesink sync=false")
            : QStringLiteral("queue max-size-time=200000000 ! ") + decoder;
        GError* err = nullptr;
        GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &err);
        g_clear_error(&err);
        if (!bin) {
            if (native)
                gst_object_unref(native);
            return;
        }
        // The fakesink chain has no element called "out", so no feed is attached for it.
        if (GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out")) {
            // The feed is found by native pointer, so it can be filled before a transceiver object
            // exists for it; wrap() later picks up the same one.
            TrackFeed::attachAppSink(out, self->d->receiveFeed(native, media), media != QLatin1String("audio"));
            gst_object_unref(out);
        }
        gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(self->d->webrtc)), bin);
        // The decoder is built, started and linked right here on GStreamer's thread, so that it is
        // ready when the first packet follows.
        gst_element_sync_state_with_parent(bin);
        GstPad* sink = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
        QMetaObject::invokeMethod(self, [self, native] {
            RtpTransceiver* t = self->d->findByNative(native);
            // The pad can turn up before the reply to the remote description has refreshed the
            // list, so the list is refreshed here when the transceiver is not in it.
            if (!t) {
                self->d->refreshTransceivers();
                t = self->d->findByNative(native);
            }
            if (native)
                gst_object_unref(native);
            if (!t)
                return;
            // Sound is played without the application's help; video is left to whoever handles
            // trackReceived.
            if (t->m_kind == QLatin1String("audio"))
                Engine::instance().audioOutput()->attach(t->m_receiverTrack->feed());
            emit self->trackReceived(t);
        }, Qt::QueuedConnection);
    };
    g_signal_connect(d->webrtc, "pad-added", G_CALLBACK(onPad), this);

    // Started last, with the servers set and the signals connected, so that no early notice is
    // missed.
    if (gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        m_error = QStringLiteral("webrtcbin could not start");
}

// The pipeline is disposed of before the channels and transceivers are deleted, because its
// threads can still use them until it has stopped.
PeerConnection::~PeerConnection()
{
    close();
    if (d->pipeline) {
        // close() has normally done this already, but it returns early on a closed connection; a
        // second disconnect finds nothing and does no harm.
        g_signal_handlers_disconnect_by_data(d->webrtc, this);
        gst::disposePipeline(std::exchange(d->pipeline, nullptr));
    }
    // Done again after close() because a description reply that arrives after closing can still
    // wrap new transceivers.
    for (RtpTransceiver* t : std::as_const(m_transceivers)) {
        if (t->m_receiverTrack)
            Engine::instance().audioOutput()->detach(t->m_receiverTrack->feed().get());
    }
    qDeleteAll(d->channels);
    d->channels.clear();
    for (GstWebRTCDataChannel* reserved : std::as_const(d->reservedChannels))
        gst_object_unref(reserved);
    d->reservedChannels.clear();
    qDeleteAll(m_transceivers);
    m_transceivers.clear();
}

bool PeerConnection::isValid() const
{
    // m_error matters on its own: when the pipeline fails to start, webrtc is set but the
    // connection is not usable.
    return d->webrtc && m_error.isEmpty();
}

// Sending directions go through createSendChain, which gets a transceiver by requesting a pad; the
// others ask webrtcbin for one directly. Returns null for a closed or invalid connection, a kind
// other than "audio" or "video", or an unknown direction. The connection owns the result and
// deletes it in its destructor.
RtpTransceiver* PeerConnection::addTransceiver(const QString& kind, const TransceiverInit& init)
{
    if (!isValid() || d->closed || (kind != QLatin1String("audio") && kind != QLatin1String("video")))
        return nullptr;
    const auto direction = directionValue(init.direction);
    if (!direction)
        return nullptr;
    auto* t = new RtpTransceiver(this, kind, init.direction);
    t->m_codecs = defaultCodecPreferences(kind);
    const bool sends = init.direction == QLatin1String("sendonly") || init.direction == QLatin1String("sendrecv");
    if (sends) {
        // Must come before createSendChain, which writes the SSRC into the payloader and the caps.
        t->m_ssrc = randomSsrc();
        QString error;
        if (!d->createSendChain(t, &error)) {
            g_warning("%s", qPrintable(error));
            delete t;
            return nullptr;
        }
    } else {
        GstCaps* caps = codecPreferenceCaps(kind, t->m_codecs, t->m_extensions, 0);
        GstWebRTCRTPTransceiver* native = nullptr;
        g_signal_emit_by_name(d->webrtc, "add-transceiver", *direction, caps, &native);
        gst_caps_unref(caps);
        if (!native) {
            delete t;
            return nullptr;
        }
        // The signal returned a reference, which the transceiver keeps.
        t->m_native = native;
    }
    // A transceiver made by requesting a pad does not know the wanted direction, so "sendonly" has
    // to be set explicitly.
    g_object_set(t->m_native, "direction", *direction, nullptr);
    d->applyCodecPreferences(t);
    // The feed is keyed by the native pointer, so this has to wait until m_native is set.
    t->m_receiverTrack = MediaStreamTrack::create(kind, kind == QLatin1String("audio") ? QStringLiteral("Remote audio") : QStringLiteral("Remote video"),
                                                  true, {}, d->receiveFeed(t->m_native, kind));
    m_transceivers << t;
    return t;
}

RtpTransceiver* PeerConnection::addTransceiver(const std::shared_ptr<MediaStreamTrack>& track, const TransceiverInit& init)
{
    if (!track)
        return nullptr;
    TransceiverInit sending = init;
    // A track needs a send chain, which is only made for sending directions. With "recvonly" the
    // transceiver is therefore made as "sendrecv" and then set back to "recvonly", so the sender
    // is there if the direction changes later.
    if (sending.direction == QLatin1String("recvonly") || sending.direction == QLatin1String("inactive"))
        sending.direction = QStringLiteral("sendrecv");
    RtpTransceiver* t = addTransceiver(track->kind(), sending);
    if (!t)
        return nullptr;
    if (sending.direction != init.direction)
        t->setDirection(init.direction);
    t->setTrack(track);
    return t;
}

RtpTransceiver* PeerConnection::transceiverForMid(const QString& mid) const
{
    // Transceivers not negotiated yet have an empty mid too, so an empty search would match one of
    // them by chance.
    if (mid.isEmpty())
        return nullptr;
    for (RtpTransceiver* t : m_transceivers)
        if (t->m_mid == mid)
            return t;
    return nullptr;
}

QFuture<Result<SessionDescription>> PeerConnection::createOffer(bool iceRestart)
{
    // When the argument is false, the flag left by restartIce() is read and cleared here, so that
    // request affects one offer.
    return d->closed || !isValid() ? ready(Result<SessionDescription>::failure(QStringLiteral("The connection is closed")))
                                    : createDescription(true, iceRestart || std::exchange(d->iceRestart, false));
}

QFuture<Result<SessionDescription>> PeerConnection::createAnswer()
{
    return d->closed || !isValid() ? ready(Result<SessionDescription>::failure(QStringLiteral("The connection is closed")))
                                    : createDescription(false, false);
}

// Shared by offers and answers. The promise's callback runs on a GStreamer thread, turns the reply
// into Qt strings, and passes them through finishOnThread to the returned future.
QFuture<Result<SessionDescription>> PeerConnection::createDescription(bool offer, bool iceRestart)
{
    using R = Result<SessionDescription>;
    auto* pending = new Pending<R>{this};
    pending->promise->start();
    // Taken before the signal is emitted, because the reply may come at once on another thread.
    auto future = pending->promise->future();
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
            auto* pending = static_cast<Pending<R>*>(data);
            const QString error = replyError(p);
            SessionDescription out;
            if (error.isEmpty()) {
                const GstStructure* reply = gst_promise_get_reply(p);
                GstWebRTCSessionDescription* desc = nullptr;
                // The callback is a plain C function and cannot capture `offer`, so the kind of
                // description is told from the field that the reply contains.
                const char* field = gst_structure_has_field(reply, "offer") ? "offer" : "answer";
                gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
                if (desc) {
                    out.type = sdpTypeName(desc->type);
                    out.sdp = sdpText(desc);
                    gst_webrtc_session_description_free(desc);
                }
            }
            finishOnThread(pending, R::failure(QStringLiteral("The connection is closed")), [error, out](PeerConnection*) {
                if (!error.isEmpty())
                    return R::failure(error);
                // A reply can carry neither an error nor a description; that is reported as a
                // failure, so success always comes with SDP text.
                if (out.sdp.isEmpty())
                    return R::failure(QStringLiteral("No description was made"));
                return R::success(out);
            });
        },
        pending, [](gpointer data) { delete static_cast<Pending<R>*>(data); });
    GstStructure* options = gst_structure_new_empty("options");
    if (iceRestart)
        gst_structure_set(options, "ice-restart", G_TYPE_BOOLEAN, TRUE, nullptr);
    g_signal_emit_by_name(d->webrtc, offer ? "create-offer" : "create-answer", options, promise);
    gst_structure_free(options);
    return future;
}

// Hands a description to webrtcbin and updates the transceivers before the future finishes, so a
// caller that waits for it finds mids and directions already current. Only "offer" and "answer"
// are taken; "pranswer" and "rollback" end in a failure.
QFuture<Status> PeerConnection::applyDescription(const SessionDescription& description, bool local)
{
    if (d->closed || !isValid())
        return ready(Status::failure(QStringLiteral("The connection is closed")));
    GstWebRTCSDPType type;
    if (description.type == QLatin1String("offer"))
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (description.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else
        return ready(Status::failure(QStringLiteral("Unsupported description type: ") + description.type));
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new_from_text(description.sdp.toUtf8().constData(), &sdp);
    // The parser can accept text that holds no media section; such a description has nothing to
    // negotiate and is refused before it reaches webrtcbin.
    if (!sdp || gst_sdp_message_medias_len(sdp) == 0) {
        if (sdp)
            gst_sdp_message_free(sdp);
        return ready(Status::failure(QStringLiteral("The description could not be read")));
    }
    // The description takes over the parsed SDP, so from here on only the description is freed.
    GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(type, sdp);
    auto* pending = new Pending<Status>{this};
    pending->promise->start();
    auto future = pending->promise->future();
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
            auto* pending = static_cast<Pending<Status>*>(data);
            const QString error = replyError(p);
            finishOnThread(pending, Status::failure(QStringLiteral("The connection is closed")), [error](PeerConnection* pc) {
                if (!error.isEmpty())
                    return Status::failure(error);
                // The order matters: the refresh sets the mids by which the next call finds each
                // sender's parameters.
                pc->d->refreshTransceivers();
                pc->d->applyNegotiatedParameters();
                return Status::success();
            });
        },
        pending, [](gpointer data) { delete static_cast<Pending<Status>*>(data); });
    g_signal_emit_by_name(d->webrtc, local ? "set-local-description" : "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
    return future;
}

QFuture<Status> PeerConnection::setLocalDescription(const SessionDescription& description)
{
    return applyDescription(description, true);
}

QFuture<Status> PeerConnection::setRemoteDescription(const SessionDescription& description)
{
    return applyDescription(description, false);
}

// Read from webrtcbin on each call and not cached. It still works after close(), since the element
// lives until the destructor.
SessionDescription PeerConnection::localDescription() const
{
    return d->webrtc ? descriptionProperty(d->webrtc, "local-description") : SessionDescription{};
}

SessionDescription PeerConnection::remoteDescription() const
{
    return d->webrtc ? descriptionProperty(d->webrtc, "remote-description") : SessionDescription{};
}

// Only sets a flag; nothing happens on the network until the next createOffer().
void PeerConnection::restartIce()
{
    d->iceRestart = true;
}

void PeerConnection::addIceCandidate(int mlineIndex, const QString& candidate)
{
    // A negative index must be stopped here, because the cast would turn -1 into 4294967295.
    if (d->closed || !isValid() || mlineIndex < 0)
        return;
    g_signal_emit_by_name(d->webrtc, "add-ice-candidate", guint(mlineIndex), qPrintable(candidate));
}

// webrtcbin 1.22 never sets its SCTP transport's "max-channels" (it stays 0), and once that
// transport exists it refuses every negotiated channel whose id is above it: only channels made
// before SCTP is set up can have ids other than 0. So the first negotiated channel of a connection
// also makes the negotiated channels of the other low ids, and later channels on those ids take
// them over. Those send ordered and reliably whatever the later caller asks for (webrtcbin fixes
// that when a channel is made); receiving does not depend on it.
constexpr int kReservedDataChannels = 8;

// Creates a channel in webrtcbin. Options the caller left unset are not passed, so webrtcbin's
// defaults apply; an id below 0 leaves the choice of id to it. Returns null if webrtcbin refuses,
// otherwise a reference for the caller to keep.
GstWebRTCDataChannel* PeerConnection::Private::makeNativeChannel(const QString& label, const DataChannelInit& init)
{
    GstStructure* options = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, gboolean(init.ordered),
                                              "negotiated", G_TYPE_BOOLEAN, gboolean(init.negotiated), nullptr);
    if (!init.protocol.isEmpty())
        gst_structure_set(options, "protocol", G_TYPE_STRING, qPrintable(init.protocol), nullptr);
    if (init.id >= 0)
        gst_structure_set(options, "id", G_TYPE_INT, init.id, nullptr);
    if (init.maxPacketLifeTime)
        gst_structure_set(options, "max-packet-lifetime", G_TYPE_INT, *init.maxPacketLifeTime, nullptr);
    if (init.maxRetransmits)
        gst_structure_set(options, "max-retransmits", G_TYPE_INT, *init.maxRetransmits, nullptr);
    GstWebRTCDataChannel* native = nullptr;
    g_signal_emit_by_name(webrtc, "create-data-channel", qPrintable(label), options, &native);
    gst_structure_free(options);
    return native;
}

bool PeerConnection::Private::sctpIsSetUp() const
{
    GObject* sctp = nullptr;
    g_object_get(webrtc, "sctp-transport", &sctp, nullptr);
    if (sctp)
        g_object_unref(sctp);
    return sctp != nullptr;
}

// Fills the low ids that are still free. If the first negotiated channel has id 0, channels 1 to 7
// are made; on a later call, ids already in use or reserved are skipped. An id that webrtcbin
// refuses is not recorded, so a later request for it is tried in the normal way.
void PeerConnection::Private::reserveDataChannels()
{
    QSet<int> used;
    for (DataChannel* channel : std::as_const(channels))
        used << channel->m_init.id;
    for (int id = 0; id < kReservedDataChannels; ++id) {
        if (used.contains(id) || reservedChannels.contains(id))
            continue;
        DataChannelInit init;
        init.negotiated = true;
        init.id = id;
        if (GstWebRTCDataChannel* native = makeNativeChannel(QString(), init))
            reservedChannels.insert(id, native);
    }
}

// Gives a reserved channel to the caller under its own label and options, or returns null when the
// id is not reserved. The label can be set this late because negotiated channels send no opening
// message that would carry it to the far side.
DataChannel* PeerConnection::Private::takeReservedChannel(const QString& label, const DataChannelInit& init)
{
    // take() also removes the entry, so an id is given out once and the destructor does not
    // release a channel that now has an owner.
    GstWebRTCDataChannel* native = reservedChannels.take(init.id);
    if (!native)
        return nullptr;
    auto* channel = new DataChannel(q, label, init, native);
    channels << channel;
    // As with a channel made now, "open" comes after the caller has it.
    if (channel->m_readyState == QLatin1String("open")) {
        channel->m_readyState = QStringLiteral("connecting");
        // Queued, so the caller has time to connect to the channel before it reports "open". Qt
        // drops the call if the channel is deleted first.
        QMetaObject::invokeMethod(channel, [channel] { channel->setReadyState(QStringLiteral("open")); }, Qt::QueuedConnection);
    }
    return channel;
}

DataChannel* PeerConnection::createDataChannel(const QString& label, const DataChannelInit& init)
{
    if (d->closed || !isValid())
        return nullptr;
    // Negotiated channels need an id that both sides agreed on, from 0 to 65534; 65535 is not a
    // valid stream id for a data channel.
    if (init.negotiated && (init.id < 0 || init.id > 65534))
        return nullptr;
    if (init.negotiated) {
        if (DataChannel* reserved = d->takeReservedChannel(label, init))
            return reserved;
    }
    // Checked before the channel is made, because reserving is of use only while there is no SCTP
    // transport.
    const bool beforeSctp = !d->sctpIsSetUp();
    GstWebRTCDataChannel* native = d->makeNativeChannel(label, init);
    if (!native)
        return nullptr;
    DataChannel* channel = d->wrapChannel(native, false);
    // Example: a channel with id 0 made before negotiation also reserves 1 to 7. A later request
    // for id 3 takes over a reserved channel above, while id 9 goes to webrtcbin directly.
    if (init.negotiated && beforeSctp)
        d->reserveDataChannels();
    return channel;
}

// Collects webrtcbin's statistics and labels them with what this object knows about each SSRC.
// With `only` set, the context carries that transceiver's mid as a filter. A failed request gives
// an empty array and no error.
QFuture<QJsonArray> PeerConnection::getStats(RtpTransceiver* only)
{
    if (d->closed || !isValid())
        return ready(QJsonArray{});
    // What the engine knows beyond webrtcbin: the kinds and mids of the SSRCs, and the levels.
    StatsContext context;
    const SessionDescription remote = remoteDescription();
    for (RtpTransceiver* t : std::as_const(m_transceivers)) {
        // Transceivers that do not send have SSRC 0 and get no outbound entry.
        if (t->m_ssrc)
            context.outbound.insert(t->m_ssrc, {t->m_kind, t->m_mid, t->m_senderTrack});
        // The far side's SSRCs are known only from its description, so inbound entries are looked
        // up there by mid; one transceiver can have several.
        for (quint32 ssrc : sdp::ssrcs(remote.sdp, t->m_mid))
            context.inbound.insert(ssrc, {t->m_kind, t->m_mid, t->m_receiverTrack});
    }
    if (only) {
        context.onlyMid = only->m_mid;
        context.filter = true;
    }
    auto* pending = new Pending<QJsonArray>{this};
    pending->promise->start();
    auto future = pending->promise->future();
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
            auto* pending = static_cast<Pending<QJsonArray>*>(data);
            QJsonArray raw;
            if (replyError(p).isEmpty())
                raw = statsToJson(gst_promise_get_reply(p));
            finishOnThread(pending, QJsonArray{}, [raw](PeerConnection* pc) {
                return mapStats(raw, pc->d->statsContext);
            });
        },
        pending, [](gpointer data) { delete static_cast<Pending<QJsonArray>*>(data); });
    // The reply callback is a plain C function without captures, so the context is kept in the
    // connection and read on its own thread when the reply is mapped.
    d->statsContext = context;
    g_signal_emit_by_name(d->webrtc, "get-stats", nullptr, promise);
    return future;
}

// Ends the session for good, and does nothing on a second call. Native objects and the lists stay
// until the destructor, so pointers that callers hold to transceivers and channels remain valid.
void PeerConnection::close()
{
    if (d->closed || !d->webrtc)
        return;
    // Set first, so that calls made from signal handlers during the steps below are already
    // refused.
    d->closed = true;
    for (DataChannel* channel : std::as_const(d->channels))
        channel->close();
    for (RtpTransceiver* t : std::as_const(m_transceivers)) {
        t->m_stopped = true;
        if (t->m_receiverTrack)
            Engine::instance().audioOutput()->detach(t->m_receiverTrack->feed().get());
    }
    // From here no new notices are queued; those queued earlier find the closed flag.
    g_signal_handlers_disconnect_by_data(d->webrtc, this);
    // The whole pipeline stops before the senders go: until DTLS is up webrtcbin holds their
    // buffers blocked, and stopping a sender alone would wait for its own blocked stream forever.
    gst_element_set_state(d->pipeline, GST_STATE_NULL);
    // destroySendChain erases from the map, so the loop runs over a copy of the keys.
    const auto senders = d->sends.keys();
    for (RtpTransceiver* t : senders)
        d->destroySendChain(t);
    for (RtpTransceiver* t : std::as_const(m_transceivers)) {
        if (t->m_receiverTrack)
            t->m_receiverTrack->stop();
    }
    // The ICE state changes without a signal of its own. The one signal sent is
    // connectionStateChanged, and it comes last, when its listeners find everything already
    // stopped.
    m_iceConnectionState = QStringLiteral("closed");
    if (m_connectionState != QLatin1String("closed")) {
        m_connectionState = QStringLiteral("closed");
        emit connectionStateChanged(m_connectionState);
    }
}

} // namespace webrtc
