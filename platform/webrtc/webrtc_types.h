#pragma once
// Plain value types shared by the WebRTC engine's classes: results, constraints, devices,
// descriptions, codec preferences and data channel options.
//
// Interface notes for users of this folder: additions are made without breaking what is here;
// anything that changes a name or a meaning is announced at the top of the header it touches.

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

namespace webrtc {

// A value or a failure text.
template <typename T>
struct Result {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    static Result success(T v) { return Result{std::move(v), {}}; }
    static Result failure(QString e) { return Result{std::nullopt, std::move(e)}; }
};

// Success or a failure text (an operation without a value).
struct Status {
    QString error;
    bool ok() const { return error.isEmpty(); }
    static Status success() { return {}; }
    static Status failure(QString e) { return Status{std::move(e)}; }
};

// Microphone capture. Processing (echo cancellation, noise suppression, gain control) runs on
// system sources only; test tones stay untouched so that tests can measure them.
struct AudioConstraints {
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    int sampleRate = 48000;
    int channelCount = 1;
    QString deviceId;          // empty: the system's default input
};

// Camera capture; the camera is asked for this size and at least this frame rate.
struct VideoConstraints {
    int width = 1280;
    int height = 720;
    int frameRate = 30;
    QString deviceId;          // empty: the first camera
    QString facingMode;        // "user" / "environment"; kept in settings, desktops have one side
};

struct MediaConstraints {
    std::optional<AudioConstraints> audio;
    std::optional<VideoConstraints> video;

    // Reads the usual constraint maps: {"audio": true | {...}, "video": true | false | {...}},
    // members as plain values or as {"ideal"|"exact"|"min"|"max": value}; "deviceId" also as text.
    static MediaConstraints fromJson(const QJsonObject& json);
};

struct MediaDeviceInfo {
    QString deviceId;          // the name the device is opened by; empty when it has none
    QString groupId;
    QString kind;              // "audioinput", "audiooutput", "videoinput"
    QString label;
    bool isDefault = false;    // the desktop's default input or output
    bool isMonitor = false;    // the sound server's copy of an output's sound, not a microphone

    QJsonObject toJson() const;
    bool operator==(const MediaDeviceInfo&) const = default;
};

struct SessionDescription {
    QString type;              // "offer", "answer" (also "pranswer", "rollback" are refused)
    QString sdp;

    bool isEmpty() const { return sdp.isEmpty(); }
};

// One codec a transceiver offers, in the order of preference. Parameters go to a=fmtp,
// rtcpFeedback entries are "nack", "nack pli", "ccm fir", "goog-remb", "transport-cc".
struct RtpCodecPreference {
    QString mimeType;          // "audio/opus", "video/VP8", "video/H264"
    int payloadType = 0;
    int clockRate = 0;
    int channels = 0;          // audio only; opus is 2 on the wire whatever is sent
    QMap<QString, QString> parameters;
    QStringList rtcpFeedback;
    int rtxPayloadType = 0;    // non-zero: an RTX stream (a=rtpmap rtx, apt) is offered too
};

struct RtpHeaderExtension {
    int id = 0;
    QString uri;
};

// What the engine can encode and decode; the mediasoup client builds its capabilities from this.
struct CodecCapability {
    QString mimeType;
    int clockRate = 0;
    int channels = 0;
    QMap<QString, QString> parameters;
    QStringList rtcpFeedback;
    bool canSend = false;
    bool canReceive = false;
};

struct DataChannelInit {
    bool ordered = true;
    std::optional<int> maxPacketLifeTime;   // ms
    std::optional<int> maxRetransmits;
    QString protocol;
    bool negotiated = false;
    int id = -1;                            // stream id; required when negotiated
};

struct TransceiverInit {
    QString direction = QStringLiteral("sendrecv"); // "sendrecv", "sendonly", "recvonly", "inactive"
    QStringList streamIds;
};

struct IceServer {
    QStringList urls;
    QString username;
    QString credential;
};

struct RtcConfiguration {
    QString bundlePolicy = QStringLiteral("max-bundle");
    QString rtcpMuxPolicy = QStringLiteral("require");
    QList<IceServer> iceServers;
    // Local addresses ICE may gather candidates on; empty: all of the machine's. Loopback tests
    // give "127.0.0.1".
    QStringList allowedLocalAddresses;
    // Receive jitter buffer; speech wants it short.
    int jitterBufferMs = 40;
};

} // namespace webrtc

Q_DECLARE_METATYPE(webrtc::MediaDeviceInfo)
