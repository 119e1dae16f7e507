#pragma once
// The logic of the room's sound-output switch: a press sends "mute-all" / "unmute-all" and flips
// SpeakerCubit; every new muted state, device change and peer change is applied to the room's media
// client, so that muted audio stays paused and ignored members stay silent when they rejoin.

#include "speaker_cubit.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/room/room_client_repository.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>

class SpeakerBtnController : public QObject {
    Q_OBJECT
public:
    // serviceManager: the façade of the controller the meeting flag selects (the meeting's when
    // true, the public room's otherwise); the flag also selects the socket.
    SpeakerBtnController(bool isMeeting, std::shared_ptr<SpeakerCubit> speaker,
                         std::shared_ptr<ServiceManager> serviceManager, QObject* parent = nullptr);
    ~SpeakerBtnController() override;

    bool isMeeting() const { return m_isMeeting; }
    bool isMuted() const { return m_speaker->isMuted(); }

    // The room's media client; none while the room window has not created it. Its peers' changes
    // are followed from then on.
    void setRoomClient(RoomClientRepository* client);
    // The app-wide devices holder, whose changes are followed.
    void setMediaDevices(MediaDevicesBloc* devices);
    RoomClientRepository* roomClient() const { return m_roomClient; }

    // Texts and icon of the current state; Arabic texts when the locale is "ar".
    static QString labelFor(bool muted, const QString& locale);
    static QString iconFor(bool muted);

public slots:
    void press();
    // A new state of the media devices (lists or selected output changed).
    void mediaDevicesChanged();
    // A new state of the remote media peers: their display names.
    void peersChanged(const QStringList& peerDisplayNames);

signals:
    void mutedChanged();

private:
    void speakerStateChanged();

    bool m_isMeeting;
    std::shared_ptr<SpeakerCubit> m_speaker;
    std::shared_ptr<ServiceManager> m_serviceManager;
    QPointer<RoomClientRepository> m_roomClient;
    QMetaObject::Connection m_speakerConnection;
    QMetaObject::Connection m_peersConnection;
    QMetaObject::Connection m_devicesConnection;
};
