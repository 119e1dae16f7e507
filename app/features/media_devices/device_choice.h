#pragma once
// Which of the machine's devices a call uses, as a pure function of the device list the engine
// reports: the desktop's default microphone and output, never a sound server's monitor of an
// output as a microphone, and nothing that cannot be opened by name.

#include "webrtc_types.h"

#include <QtCore/QList>

#include <optional>

namespace device_choice {

struct Usable {
    QList<webrtc::MediaDeviceInfo> audioInputs; // microphones that can be opened, in list order
    QList<webrtc::MediaDeviceInfo> audioOutputs;
    QList<webrtc::MediaDeviceInfo> videoInputs;
    QList<webrtc::MediaDeviceInfo> unopenable;  // listed without a name to open them by
};

// The list split by kind; monitors are left out of the microphones, devices without an id out of
// every list (and reported). Other kinds are dropped.
Usable split(const QList<webrtc::MediaDeviceInfo>& devices);

// The default microphone, else the first; none without microphones.
std::optional<webrtc::MediaDeviceInfo> input(const QList<webrtc::MediaDeviceInfo>& audioInputs);
// The first of "bluetooth", "wired-headset", "speaker" (a phone's outputs), else the default
// output, else the last; none without outputs.
std::optional<webrtc::MediaDeviceInfo> output(const QList<webrtc::MediaDeviceInfo>& audioOutputs);
// The id of the device marked as the default; empty when none is.
QString defaultId(const QList<webrtc::MediaDeviceInfo>& devices);

} // namespace device_choice
