#include "features/media_devices/media_devices_bloc.h"
#include "features/media_devices/device_choice.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"

#include "engine.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantList>

#include <exception>

using webrtc::MediaDeviceInfo;

namespace {

QVariant deviceLogData(const std::optional<MediaDeviceInfo>& d)
{
    if (!d)
        return QVariant();
    return QVariantMap{{QStringLiteral("deviceId"), d->deviceId}, {QStringLiteral("groupId"), d->groupId},
        {QStringLiteral("kind"), d->kind}, {QStringLiteral("label"), d->label}};
}

} // namespace

MediaDevicesState MediaDevicesState::copyWith(std::optional<MediaDeviceInfo> output,
    std::optional<QList<MediaDeviceInfo>> inputs, std::optional<QList<MediaDeviceInfo>> outputs,
    std::optional<QList<MediaDeviceInfo>> videos) const
{
    MediaDevicesState s = *this;
    if (output)
        s.selectedAudioOutput = output;
    if (inputs)
        s.audioInputs = *inputs;
    if (outputs)
        s.audioOutputs = *outputs;
    if (videos)
        s.videoInputs = *videos;
    return s;
}

MediaDevicesBloc::DeviceSource MediaDevicesBloc::engineSource()
{
    DeviceSource s;
    s.enumerate = [] { return webrtc::Engine::instance().enumerateDevices(); };
    s.setChangeListener = [](std::function<void()> listener) {
        webrtc::Engine::instance().setDeviceChangeListener(std::move(listener));
    };
    // The desktop asks for no microphone permission.
    s.microphonePermission = [] { return std::optional<QString>(); };
    return s;
}

MediaDevicesBloc::MediaDevicesBloc(DeviceSource source, QObject* parent)
    : Bloc(MediaDevicesState{}, parent), m_source(std::move(source))
{
    on<MediaDeviceLoadDevices>([this](const MediaDeviceLoadDevices&) { load(); });
    on<MediaDeviceReLoading>([this](const MediaDeviceReLoading&) { reload(); });
    on<MediaDeviceSelectAudioOutput>([this](const MediaDeviceSelectAudioOutput& e) {
        if (!e.device)
            return;
        ++m_selectionSerial;
        publish(state().copyWith(e.device));
    });
    if (m_source.setChangeListener) {
        QPointer<MediaDevicesBloc> self(this);
        m_source.setChangeListener([self] {
            if (self)
                self->onDeviceChange();
        });
    }
}

MediaDevicesBloc::~MediaDevicesBloc()
{
    onClose();
}

void MediaDevicesBloc::onClose()
{
    if (m_source.setChangeListener) {
        m_source.setChangeListener({});
        m_source.setChangeListener = nullptr;
    }
}

void MediaDevicesBloc::publish(MediaDevicesState next)
{
    if (next == state())
        return;
    emitState(std::move(next));
}

std::optional<MediaDeviceInfo> MediaDevicesBloc::selectOutPutDevice(const QList<MediaDeviceInfo>& devices)
{
    const QList<MediaDeviceInfo> outputs = device_choice::split(devices).audioOutputs;
    m_known.removeIf([](const MediaDeviceInfo& d) { return d.kind == QLatin1String("audiooutput"); });
    m_known << outputs;
    return device_choice::output(outputs);
}

void MediaDevicesBloc::reportUnopenable(const QList<MediaDeviceInfo>& devices)
{
    for (const MediaDeviceInfo& d : devices)
        consolePrint(QStringLiteral("media device skipped, it has no name to open it by: {%1,%2}").arg(d.kind, d.label));
}

void MediaDevicesBloc::load()
{
    const int serial = m_selectionSerial;
    QPointer<MediaDevicesBloc> self(this);
    m_source.enumerate()
        .then(this, [self, serial](const QList<MediaDeviceInfo>& devices) {
            if (!self || self->isClosed())
                return;
            self->m_known = devices;
            const device_choice::Usable s = device_choice::split(devices);
            self->reportUnopenable(s.unopenable);
            QStringList written;
            for (const MediaDeviceInfo& d : s.audioOutputs)
                written << QStringLiteral("{%1,%2,%3,%4}").arg(d.deviceId, d.groupId, d.kind, d.label);
            consolePrint(QStringLiteral("audio devices: ") + written.join(QLatin1Char(',')));
            MediaDevicesState next;
            next.audioInputs = s.audioInputs;
            next.audioOutputs = s.audioOutputs;
            next.videoInputs = s.videoInputs;
            next.selectedAudioInput = device_choice::input(s.audioInputs);
            next.selectedAudioOutput = self->selectOutPutDevice(s.audioOutputs);
            // An output chosen while the list was read is the newer choice.
            if (self->m_selectionSerial != serial)
                next.selectedAudioOutput = self->state().selectedAudioOutput;
            self->publish(next);
            self->logMicInitialization(QStringLiteral("load"), &devices, &next);
        })
        .onFailed(this, [self](const std::exception& error) {
            if (self)
                self->logMicInitialization(QStringLiteral("load-failed"), nullptr, nullptr, QString::fromUtf8(error.what()));
        });
}

void MediaDevicesBloc::reload()
{
    const int serial = m_selectionSerial;
    QPointer<MediaDevicesBloc> self(this);
    m_source.enumerate()
        .then(this, [self, serial](const QList<MediaDeviceInfo>& devices) {
            if (!self || self->isClosed())
                return;
            const device_choice::Usable s = device_choice::split(devices);
            self->reportUnopenable(s.unopenable);
            const auto listed = [](const QList<MediaDeviceInfo>& in, const QString& id) {
                return std::any_of(in.cbegin(), in.cend(), [&](const MediaDeviceInfo& k) { return k.deviceId == id; });
            };
            bool allKnown = true;
            for (const MediaDeviceInfo& d : s.audioOutputs)
                allKnown = allKnown && listed(self->m_known, d.deviceId);
            QList<MediaDeviceInfo> knownOutputs;
            for (const MediaDeviceInfo& d : std::as_const(self->m_known)) {
                if (d.kind == QLatin1String("audiooutput"))
                    knownOutputs << d;
            }
            // The desktop's default moved, or the output in use went away: choose again.
            const std::optional<MediaDeviceInfo> current = self->state().selectedAudioOutput;
            const bool defaultMoved = device_choice::defaultId(knownOutputs) != device_choice::defaultId(s.audioOutputs);
            const bool currentGone = current && !listed(s.audioOutputs, current->deviceId);
            std::optional<MediaDeviceInfo> output = current;
            if ((!allKnown || defaultMoved || currentGone) && self->m_selectionSerial == serial)
                output = self->selectOutPutDevice(s.audioOutputs);
            MediaDevicesState next = self->state().copyWith(output, s.audioInputs, s.audioOutputs, s.videoInputs);
            if (!output)
                next.selectedAudioOutput.reset();
            // The microphone follows the desktop's default, and one unplugged is not kept.
            next.selectedAudioInput = device_choice::input(s.audioInputs);
            self->publish(next);
            self->logMicInitialization(QStringLiteral("reload"), &devices, &next);
        })
        .onFailed(this, [self](const std::exception& error) {
            if (self)
                self->logMicInitialization(QStringLiteral("reload-failed"), nullptr, nullptr, QString::fromUtf8(error.what()));
        });
}

void MediaDevicesBloc::onDeviceChange()
{
    // A device came or went, or the desktop's default changed: the lists and both choices follow.
    consolePrint(QStringLiteral("ondevicechange: devicechange"));
    add(MediaDeviceReLoading{});
}

void MediaDevicesBloc::logMicInitialization(const QString& stage, const QList<MediaDeviceInfo>* devices,
    const MediaDevicesState* s, const QString& error)
{
    QVariantMap data;
    const std::optional<QString> permission = m_source.microphonePermission ? m_source.microphonePermission()
                                                                            : std::nullopt;
    data.insert(QStringLiteral("microphonePermission"), permission ? QVariant(*permission) : QVariant());
    data.insert(QStringLiteral("devicesCount"), devices ? devices->size() : 0);
    data.insert(QStringLiteral("audioInputsCount"), s ? s->audioInputs.size() : 0);
    data.insert(QStringLiteral("audioOutputsCount"), s ? s->audioOutputs.size() : 0);
    data.insert(QStringLiteral("videoInputsCount"), s ? s->videoInputs.size() : 0);
    data.insert(QStringLiteral("hasAudioInput"), s && !s->audioInputs.isEmpty());
    data.insert(QStringLiteral("selectedAudioInput"), deviceLogData(s ? s->selectedAudioInput : std::nullopt));
    data.insert(QStringLiteral("selectedAudioOutput"), deviceLogData(s ? s->selectedAudioOutput : std::nullopt));
    QVariantList inputs;
    if (s) {
        for (const MediaDeviceInfo& d : s->audioInputs)
            inputs << deviceLogData(d);
    }
    data.insert(QStringLiteral("audioInputs"), inputs);
    if (!error.isEmpty())
        data.insert(QStringLiteral("error"), error);
    ServerLog::micInitialization(data, stage);
}
