/*
 * Keeps the room's media client in line with the mute flag held in SpeakerCubit. press() sends the
 * mute or unmute command and flips the cubit; the cubit's change signal then reaches
 * speakerStateChanged, which switches the client's speaker. Peer and device signals apply the flag
 * again, but only in the muting direction. The speaker pointer must not be null, while the service
 * manager and the client may be.
 */
#include "speaker_btn_controller.h"

#include "features/chat/data/session/room_session.h"
#include "features/peers/peers_bloc.h"

#include <QtCore/QLoggingCategory>

namespace {
// The category starts at info level, so the qCDebug lines below print only when logging rules
// enable debug for it.
Q_LOGGING_CATEGORY(lcSpeakerBtn, "morvex.speakerbtn", QtInfoMsg)

QString flagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

SpeakerBtnController::SpeakerBtnController(bool isMeeting, std::shared_ptr<SpeakerCubit> speaker,
                                           std::shared_ptr<ServiceManager> serviceManager, QObject* parent)
    : QObject(parent), m_isMeeting(isMeeting), m_speaker(std::move(speaker)),
      m_serviceManager(std::move(serviceManager))
{
    m_speakerConnection = connect(m_speaker.get(), &BlocBase::stateChanged, this,
                                  &SpeakerBtnController::speakerStateChanged);
}

SpeakerBtnController::~SpeakerBtnController()
{
    disconnect(m_speakerConnection);
    disconnect(m_peersConnection);
    disconnect(m_devicesConnection);
}

void SpeakerBtnController::setRoomClient(RoomClientRepository* client)
{
    // The old client's peers are dropped first, so only one client is followed at a time; passing
    // null just stops following.
    disconnect(m_peersConnection);
    m_roomClient = client;
    PeersBloc* peers = client ? client->peersBloc() : nullptr;
    if (!peers)
        return;
    // The raw peers pointer is usable in the lambda because peers is also the sender: its
    // destruction ends the connection.
    m_peersConnection = connect(peers, &BlocBase::stateChanged, this, [this, peers] {
        QStringList names;
        for (const Peer& peer : peers->state().peers)
            names << peer.displayName;
        peersChanged(names);
    });
}

void SpeakerBtnController::setMediaDevices(MediaDevicesBloc* devices)
{
    disconnect(m_devicesConnection);
    if (devices)
        m_devicesConnection = connect(devices, &BlocBase::stateChanged, this, &SpeakerBtnController::mediaDevicesChanged);
}

QString SpeakerBtnController::labelFor(bool muted, const QString& locale)
{
    // The label names what a press will do, not the current state: muted gives "unMute".
    const bool arabic = locale == QLatin1String("ar");
    if (muted)
        return arabic ? QStringLiteral("الغاء الكتم") : QStringLiteral("unMute");
    return arabic ? QStringLiteral("كتم") : QStringLiteral("Mute");
}

QString SpeakerBtnController::iconFor(bool muted)
{
    return muted ? QStringLiteral("assets/images/icons/mute1.png") : QStringLiteral("assets/images/icons/mute2.png");
}

void SpeakerBtnController::press()
{
    const bool muted = isMuted();
    qCDebug(lcSpeakerBtn).noquote() << "audio muted: " + flagText(muted);
    // The flag is read once, before the cubit flips it, so the command and the flip agree. The
    // client is not touched here; the cubit's signal does that through speakerStateChanged.
    if (muted) {
        if (m_serviceManager)
            m_serviceManager->unmuteAll(m_isMeeting);
        m_speaker->enableSpeaker();
    } else {
        if (m_serviceManager)
            m_serviceManager->muteAll(m_isMeeting);
        m_speaker->disableSpeaker();
    }
}

void SpeakerBtnController::speakerStateChanged()
{
    const bool muted = isMuted();
    qCDebug(lcSpeakerBtn).noquote() << "muted: " + flagText(muted);
    emit mutedChanged();
    if (!m_roomClient)
        return;
    if (muted)
        m_roomClient->disableSpeaker();
    else
        m_roomClient->enableSpeaker(false);
}

void SpeakerBtnController::mediaDevicesChanged()
{
    const bool muted = isMuted();
    qCDebug(lcSpeakerBtn).noquote() << "muted state in speaker btn: " + flagText(muted);
    // A new output device must not bring the muted sound back.
    if (muted && m_roomClient)
        m_roomClient->disableSpeaker();
}

void SpeakerBtnController::peersChanged(const QStringList& peerDisplayNames)
{
    if (!m_roomClient)
        return;
    if (isMuted())
        m_roomClient->disableSpeaker();
    // Ignored members stay silent when they come back to the media room.
    const RoomSession& room = RoomSession::instance();
    const QList<RemoteUser>& ignored = m_isMeeting ? room.meetingIgnoredUsers : room.ignoredUsers;
    // Names are matched exactly against usernames. With peers "u1" and "u2" and only "u2" ignored,
    // just the consumer of "u2" is disabled, whether or not the room is muted.
    for (const QString& name : peerDisplayNames) {
        const bool isIgnored = std::any_of(ignored.cbegin(), ignored.cend(),
                                           [&](const RemoteUser& u) { return u.username == name; });
        if (isIgnored)
            m_roomClient->disableConsumer(name);
    }
}
