/*
 * Derives what a microphone button shows from two live sources, the room client's own producer and
 * the audio inputs, plus two flags set by the owner. Label, icon and talking are computed at each
 * read and not stored, so changes announced by the sources or made by the setters are passed on as
 * stateChanged to make bindings read again. A press goes through a busy guard and leaves as
 * activated(), and the owner does the actual microphone work.
 */
#include "microphone_model.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/widgets/assets.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/room/room_client_repository.h"

MicrophoneModel::MicrophoneModel(QObject* parent) : QObject(parent)
{
    auto& locator = appServiceLocator();
    if (locator.isRegistered<MediaDevicesBloc>())
        m_devices = locator.get<MediaDevicesBloc>();
    followDevices();
}

MicrophoneModel::MicrophoneModel(std::shared_ptr<MediaDevicesBloc> devices, QObject* parent)
    : QObject(parent), m_devices(std::move(devices))
{
    followDevices();
}

MicrophoneModel::~MicrophoneModel() = default;

// Called once from each constructor, after m_devices is set, because the holder's signal is
// connected only here.
void MicrophoneModel::followDevices()
{
    if (m_devices)
        connect(m_devices.get(), &BlocBase::stateChanged, this, &MicrophoneModel::stateChanged);
    // label() depends on the language, so a locale change has to count as a state change.
    if (auto* loc = Localization::current())
        connect(loc, &Localization::localeChanged, this, &MicrophoneModel::stateChanged);
}

bool MicrophoneModel::isTalking(bool activeProducer, bool paused, bool isSpeaker)
{
    return activeProducer && !paused && isSpeaker;
}

QString MicrophoneModel::labelFor(bool talking, const QString& locale)
{
    const bool arabic = locale == QLatin1String("ar");
    if (talking)
        return arabic ? QStringLiteral("توقف") : QStringLiteral("stop");
    return arabic ? QStringLiteral("تحدث") : QStringLiteral("talk");
}

QString MicrophoneModel::iconFor(bool talking, bool allowed)
{
    // Talking wins over the rights: talking with allowed false still gives talking.png, not the
    // disabled picture.
    if (talking)
        return QStringLiteral("assets/images/icons/talking.png");
    return allowed ? QStringLiteral("assets/images/icons/talk.png") : QStringLiteral("assets/images/icons/mic_disabled.png");
}

QObject* MicrophoneModel::roomClient() const { return m_roomClient; }

void MicrophoneModel::setRoomClient(QObject* client)
{
    // The cast gives null for an object of another type, so after the log line it is handled like
    // clearing the client.
    auto* repository = qobject_cast<RoomClientRepository*>(client);
    if (client && !repository)
        consolePrint(QStringLiteral("The microphone button was given an object that is not a room media client"));
    if (m_roomClient == repository)
        return;
    // The old link goes before the new one is stored, or the former client would keep firing
    // stateChanged here.
    disconnect(m_producerLink);
    m_roomClient = repository;
    if (repository)
        m_producerLink = connect(repository, &RoomClientRepository::micProducerChanged, this, &MicrophoneModel::stateChanged);
    emit roomClientChanged();
    emit stateChanged();
}

void MicrophoneModel::setAllowed(bool value)
{
    if (m_allowed == value)
        return;
    m_allowed = value;
    // allowed notifies through inputsChanged but iconSource through stateChanged, so both signals
    // are needed.
    emit inputsChanged();
    emit stateChanged();
}

void MicrophoneModel::setIsSpeaker(bool value)
{
    if (m_isSpeaker == value)
        return;
    m_isSpeaker = value;
    emit inputsChanged();
    emit stateChanged();
}

// Without a devices holder (a bare test room) the button cannot tell and stays usable.
bool MicrophoneModel::hasAudioInput() const { return !m_devices || !m_devices->state().audioInputs.isEmpty(); }

bool MicrophoneModel::talking() const
{
    // The guarded pointer turns null when the client is destroyed, and talking is then false
    // without a call on it.
    return m_roomClient && isTalking(m_roomClient->hasActiveMicProducer(), m_roomClient->isMicPaused(), m_isSpeaker);
}

QString MicrophoneModel::label() const
{
    const Localization* loc = Localization::current();
    return labelFor(talking(), loc ? loc->locale() : QStringLiteral("en"));
}

QUrl MicrophoneModel::iconSource() const
{
    // A missing input outranks both talking and the rights.
    if (!hasAudioInput())
        return Assets::url(QStringLiteral("assets/images/icons/mic_off.png"));
    return Assets::url(iconFor(talking(), m_allowed));
}

void MicrophoneModel::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    emit busyChanged();
}

void MicrophoneModel::press()
{
    if (!hasAudioInput() || m_busy)
        return;
    // The desktop grants the microphone without asking, so the owner is called at once; busy
    // still keeps a press that arrives while the handler runs from reaching it twice.
    setBusy(true);
    // Directly connected handlers run inside this emit, so busy covers them; a queued handler
    // would run after busy is cleared.
    emit activated();
    setBusy(false);
}
