#include "device_watcher.h"
#include "local_capture.h"

namespace webrtc {

namespace {

QString structureText(const GstStructure* s, const char* field)
{
    const gchar* v = s ? gst_structure_get_string(s, field) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

GstBusSyncReply onMonitorMessage(GstBus*, GstMessage* message, gpointer data)
{
    const auto type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED || type == GST_MESSAGE_DEVICE_CHANGED) {
        auto* watcher = static_cast<DeviceWatcher*>(data);
        QMetaObject::invokeMethod(watcher, &DeviceWatcher::changed, Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

DeviceWatcher::DeviceWatcher(QObject* parent)
    : QObject(parent)
{
}

DeviceWatcher::~DeviceWatcher()
{
    if (m_monitor) {
        if (m_started)
            gst_device_monitor_stop(m_monitor);
        GstBus* bus = gst_device_monitor_get_bus(m_monitor);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_monitor);
    }
}

void DeviceWatcher::ensureStarted()
{
    if (m_monitor)
        return;
    m_monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(m_monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(m_monitor, "Audio/Sink", nullptr);
    gst_device_monitor_add_filter(m_monitor, "Video/Source", nullptr);
    GstBus* bus = gst_device_monitor_get_bus(m_monitor);
    gst_bus_set_sync_handler(bus, onMonitorMessage, this, nullptr);
    gst_object_unref(bus);
    // Without a sound server or cameras the monitor may not start; the list is then empty.
    m_started = gst_device_monitor_start(m_monitor);
}

MediaDeviceInfo DeviceWatcher::describe(GstDevice* device)
{
    gchar* name = gst_device_get_display_name(device);
    gchar* classes = gst_device_get_device_class(device);
    const QString displayName = QString::fromUtf8(name);
    const QString classText = QString::fromUtf8(classes);
    g_free(name);
    g_free(classes);
    QString internalName;
    if (GObjectClass* cls = G_OBJECT_GET_CLASS(device); g_object_class_find_property(cls, "internal-name")) {
        gchar* internal = nullptr;
        g_object_get(device, "internal-name", &internal, nullptr);
        internalName = QString::fromUtf8(internal);
        g_free(internal);
    }
    GstStructure* props = gst_device_get_properties(device);
    MediaDeviceInfo info = describe(displayName, classText, props, internalName);
    if (props)
        gst_structure_free(props);
    return info;
}

MediaDeviceInfo DeviceWatcher::describe(const QString& displayName, const QString& classes,
                                        const GstStructure* props, const QString& internalName)
{
    MediaDeviceInfo info;
    info.label = displayName;
    const QStringList parts = classes.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto has = [&](const char* a, const char* b) {
        return parts.contains(QLatin1String(a)) && parts.contains(QLatin1String(b));
    };
    if (has("Audio", "Source"))
        info.kind = QStringLiteral("audioinput");
    else if (has("Audio", "Sink"))
        info.kind = QStringLiteral("audiooutput");
    else if (has("Video", "Source"))
        info.kind = QStringLiteral("videoinput");
    if (info.kind == QLatin1String("videoinput")) {
        info.deviceId = structureText(props, "api.v4l2.path");
        if (info.deviceId.isEmpty())
            info.deviceId = structureText(props, "device.path");
    } else {
        // PipeWire's devices have no sound-server name of their own, but their node name is the
        // name its PulseAudio service opens them by. The label opens nothing.
        info.deviceId = internalName.isEmpty() ? structureText(props, "node.name") : internalName;
    }
    info.groupId = structureText(props, "device.bus_path");
    if (info.groupId.isEmpty())
        info.groupId = info.deviceId;
    info.isMonitor = info.kind == QLatin1String("audioinput")
        && (structureText(props, "device.class") == QLatin1String("monitor")
            || info.deviceId.endsWith(QLatin1String(".monitor")));
    gboolean isDefault = FALSE;
    if (props && gst_structure_get_boolean(props, "is-default", &isDefault))
        info.isDefault = isDefault;
    else
        info.isDefault = structureText(props, "is-default") == QLatin1String("true");
    return info;
}

QList<MediaDeviceInfo> DeviceWatcher::devices()
{
    std::lock_guard lock(m_mutex);
    ensureStarted();
    QList<MediaDeviceInfo> out;
    GList* list = gst_device_monitor_get_devices(m_monitor);
    for (GList* l = list; l; l = l->next) {
        const MediaDeviceInfo info = describe(GST_DEVICE(l->data));
        if (!info.kind.isEmpty())
            out << info;
    }
    g_list_free_full(list, gst_object_unref);
    return out;
}

QString DeviceWatcher::sourceElementFor(const QString& deviceId)
{
    std::lock_guard lock(m_mutex);
    ensureStarted();
    QString out;
    GList* list = gst_device_monitor_get_devices(m_monitor);
    for (GList* l = list; l && out.isEmpty(); l = l->next) {
        GstDevice* device = GST_DEVICE(l->data);
        const MediaDeviceInfo info = describe(device);
        if (info.deviceId != deviceId)
            continue;
        if (info.kind == QLatin1String("audioinput"))
            out = QStringLiteral("pulsesrc device=") + quoteForLaunch(deviceId);
        else if (info.kind == QLatin1String("videoinput"))
            out = QStringLiteral("v4l2src device=") + quoteForLaunch(deviceId);
    }
    g_list_free_full(list, gst_object_unref);
    return out;
}

} // namespace webrtc
