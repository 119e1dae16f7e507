#include "features/media_devices/device_choice.h"

#include <algorithm>

using webrtc::MediaDeviceInfo;

namespace device_choice {

namespace {

std::optional<MediaDeviceInfo> markedDefault(const QList<MediaDeviceInfo>& devices)
{
    const auto it = std::find_if(devices.cbegin(), devices.cend(), [](const MediaDeviceInfo& d) { return d.isDefault; });
    return it != devices.cend() ? std::optional<MediaDeviceInfo>(*it) : std::nullopt;
}

} // namespace

Usable split(const QList<MediaDeviceInfo>& devices)
{
    Usable u;
    for (const MediaDeviceInfo& d : devices) {
        const bool known = d.kind == QLatin1String("audioinput") || d.kind == QLatin1String("audiooutput")
            || d.kind == QLatin1String("videoinput");
        if (!known)
            continue;
        if (d.deviceId.isEmpty())
            u.unopenable << d;
        else if (d.kind == QLatin1String("audioinput") && !d.isMonitor)
            u.audioInputs << d;
        else if (d.kind == QLatin1String("audiooutput"))
            u.audioOutputs << d;
        else if (d.kind == QLatin1String("videoinput"))
            u.videoInputs << d;
    }
    return u;
}

std::optional<MediaDeviceInfo> input(const QList<MediaDeviceInfo>& audioInputs)
{
    if (auto marked = markedDefault(audioInputs))
        return marked;
    if (audioInputs.isEmpty())
        return std::nullopt;
    return audioInputs.first();
}

std::optional<MediaDeviceInfo> output(const QList<MediaDeviceInfo>& audioOutputs)
{
    for (const char* preferred : {"bluetooth", "wired-headset", "speaker"}) {
        for (const MediaDeviceInfo& d : audioOutputs) {
            if (d.deviceId == QLatin1String(preferred))
                return d;
        }
    }
    if (auto marked = markedDefault(audioOutputs))
        return marked;
    if (audioOutputs.isEmpty())
        return std::nullopt;
    return audioOutputs.last();
}

QString defaultId(const QList<MediaDeviceInfo>& devices)
{
    const auto marked = markedDefault(devices);
    return marked ? marked->deviceId : QString();
}

} // namespace device_choice
