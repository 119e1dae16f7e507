#pragma once
// The machine's microphones, speakers and cameras through GstDeviceMonitor, and a notice when
// one comes or goes. Internal to the engine.

#include "webrtc_types.h"

#include <gst/gst.h>

#include <QtCore/QList>
#include <QtCore/QObject>

#include <mutex>

namespace webrtc {

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject* parent = nullptr);
    ~DeviceWatcher() override;

    // Starts the monitor on first use; safe from any thread.
    QList<MediaDeviceInfo> devices();
    // The source element text for a capture device ("pulsesrc device=...", "v4l2src device=..."),
    // empty when the id is unknown.
    QString sourceElementFor(const QString& deviceId);

    // The device id of a GstDevice (its sound-server name or its device path).
    static MediaDeviceInfo describe(GstDevice* device);
    // The same from what the monitor tells of a device: its display name, its classes
    // ("Audio/Source", ...), its properties (may be null) and its sound-server name (empty for
    // devices that have none, as PipeWire's own). A device that cannot be opened by name keeps
    // an empty deviceId; a sound server's monitor of an output and the desktop's default are
    // marked.
    static MediaDeviceInfo describe(const QString& displayName, const QString& classes,
                                    const GstStructure* props, const QString& internalName);

signals:
    // On the watcher's thread.
    void changed();

private:
    void ensureStarted();

    std::mutex m_mutex;
    GstDeviceMonitor* m_monitor = nullptr;
    bool m_started = false;
};

} // namespace webrtc
