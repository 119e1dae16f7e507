/*
 * Wraps a SpeakerBtnController for the view and replaces it whenever the meeting flag changes,
 * since the controller takes that flag only at construction. The model holds the collaborators and
 * the media client, so rebuild() can hand them to each new controller. Mute changes and locale
 * changes both end in stateChanged, which makes the view read muted, label and icon again. Without
 * a SpeakerCubit there is no controller, and the forwarding calls do nothing.
 */
#include "speaker_btn_model.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/widgets/assets.h"

#include <exception>

SpeakerBtnModel::SpeakerBtnModel(QObject* parent) : QObject(parent)
{
    // Whatever was found before an exception is kept. If the ServiceManager lookup throws,
    // m_speaker is already set, so rebuild() still makes a controller, which works without a
    // service manager.
    try {
        auto& locator = appServiceLocator();
        m_speaker = locator.find<SpeakerCubit>();
        if (m_speaker)
            m_serviceManager = locator.find<ServiceManager>();
        if (m_serviceManager)
            m_devices = locator.find<MediaDevicesBloc>();
        else
            consolePrint(QStringLiteral("The speaker button has no SpeakerCubit or ServiceManager"));
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("The speaker button has no SpeakerCubit or ServiceManager: ")
                     + QString::fromUtf8(e.what()));
    }
    rebuild();
}

SpeakerBtnModel::SpeakerBtnModel(std::shared_ptr<SpeakerCubit> speaker, std::shared_ptr<ServiceManager> serviceManager,
                                 QObject* parent)
    : QObject(parent), m_speaker(std::move(speaker)), m_serviceManager(std::move(serviceManager))
{
    rebuild();
}

SpeakerBtnModel::~SpeakerBtnModel()
{
    disconnect(m_localeConnection);
}

void SpeakerBtnModel::rebuild()
{
    // The old controller goes first, so two of them never react to the same speaker change.
    m_controller.reset();
    if (m_speaker) {
        m_controller = std::make_unique<SpeakerBtnController>(m_isMeeting, m_speaker, m_serviceManager);
        m_controller->setRoomClient(m_roomClient);
        m_controller->setMediaDevices(m_devices.get());
        connect(m_controller.get(), &SpeakerBtnController::mutedChanged, this, &SpeakerBtnModel::stateChanged);
    }
    // Connected once and kept across rebuilds, as a second connection would emit stateChanged
    // twice per locale change. If no Localization exists yet, the next rebuild tries again.
    if (!m_localeConnection) {
        if (Localization* loc = Localization::current())
            m_localeConnection = connect(loc, &Localization::localeChanged, this, &SpeakerBtnModel::stateChanged);
    }
    emit stateChanged();
}

void SpeakerBtnModel::setIsMeeting(bool value)
{
    if (m_isMeeting == value)
        return;
    m_isMeeting = value;
    rebuild();
    emit isMeetingChanged();
}

QObject* SpeakerBtnModel::roomClient() const { return m_roomClient; }

void SpeakerBtnModel::setRoomClient(QObject* client)
{
    // An object of another type casts to null, so after the message it clears the current client
    // just as null does.
    auto* repository = qobject_cast<RoomClientRepository*>(client);
    if (client && !repository)
        consolePrint(QStringLiteral("The speaker button was given an object that is not a room media client"));
    if (m_roomClient == repository)
        return;
    // Stored even when there is no controller, so that a later rebuild can pass it on.
    m_roomClient = repository;
    if (m_controller)
        m_controller->setRoomClient(repository);
    emit roomClientChanged();
}

// Without a speaker this reads as not muted, so the label offers "Mute" or its Arabic form.
bool SpeakerBtnModel::muted() const { return m_speaker && m_speaker->isMuted(); }

QString SpeakerBtnModel::label() const
{
    const Localization* loc = Localization::current();
    return SpeakerBtnController::labelFor(muted(), loc ? loc->locale() : QStringLiteral("en"));
}

QUrl SpeakerBtnModel::iconSource() const
{
    return Assets::url(SpeakerBtnController::iconFor(muted()));
}

void SpeakerBtnModel::press()
{
    if (m_controller)
        m_controller->press();
}

void SpeakerBtnModel::peersChanged(const QStringList& peerDisplayNames)
{
    if (m_controller)
        m_controller->peersChanged(peerDisplayNames);
}

void SpeakerBtnModel::mediaDevicesChanged()
{
    if (m_controller)
        m_controller->mediaDevicesChanged();
}
