#pragma once
// The machine's audio inputs, audio outputs and video inputs and the selected input and output:
// one holder for the whole run. Room media clients follow it to pick the microphone and the
// playback device.

#include "bloc.h"
#include "webrtc_types.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>
#include <variant>

struct MediaDevicesState {
    QList<webrtc::MediaDeviceInfo> audioInputs;
    QList<webrtc::MediaDeviceInfo> audioOutputs;
    QList<webrtc::MediaDeviceInfo> videoInputs;
    std::optional<webrtc::MediaDeviceInfo> selectedAudioInput;
    std::optional<webrtc::MediaDeviceInfo> selectedAudioOutput;

    // The lists are kept when not given, the input always, the output when none is given.
    MediaDevicesState copyWith(std::optional<webrtc::MediaDeviceInfo> output,
        std::optional<QList<webrtc::MediaDeviceInfo>> inputs = std::nullopt,
        std::optional<QList<webrtc::MediaDeviceInfo>> outputs = std::nullopt,
        std::optional<QList<webrtc::MediaDeviceInfo>> videos = std::nullopt) const;
    bool operator==(const MediaDevicesState&) const = default;
};

struct MediaDeviceLoadDevices {};
struct MediaDeviceReLoading {};
struct MediaDeviceSelectAudioOutput {
    std::optional<webrtc::MediaDeviceInfo> device;
};

using MediaDevicesEvent = std::variant<MediaDeviceLoadDevices, MediaDeviceReLoading, MediaDeviceSelectAudioOutput>;

class MediaDevicesBloc : public Bloc<MediaDevicesEvent, MediaDevicesState> {
    Q_OBJECT
public:
    // Where devices come from: the WebRTC engine in the program, a script in tests.
    struct DeviceSource {
        std::function<QFuture<QList<webrtc::MediaDeviceInfo>>()> enumerate;
        // Installs the one device-change listener (an empty function removes it).
        std::function<void(std::function<void()>)> setChangeListener;
        // The microphone permission's name; none when it cannot be read.
        std::function<std::optional<QString>()> microphonePermission;
    };
    static DeviceSource engineSource();

    explicit MediaDevicesBloc(DeviceSource source = engineSource(), QObject* parent = nullptr);
    ~MediaDevicesBloc() override;

    // The output choice over a device list: the first of "bluetooth", "wired-headset", "speaker",
    // else the desktop's default output, else the last; none without outputs. Also replaces the
    // known outputs.
    std::optional<webrtc::MediaDeviceInfo> selectOutPutDevice(const QList<webrtc::MediaDeviceInfo>& devices);
    const QList<webrtc::MediaDeviceInfo>& knownDevices() const { return m_known; }

protected:
    void onClose() override;

private:
    void publish(MediaDevicesState state);
    void load();
    void reload();
    void onDeviceChange();
    void reportUnopenable(const QList<webrtc::MediaDeviceInfo>& devices);
    void logMicInitialization(const QString& stage, const QList<webrtc::MediaDeviceInfo>* devices,
        const MediaDevicesState* state, const QString& error = {});

    DeviceSource m_source;
    QList<webrtc::MediaDeviceInfo> m_known;
    // Raised by every output selection, so a load that waited does not undo a newer one.
    int m_selectionSerial = 0;
};
