#pragma once
// What the SpeakerBtn view binds to: the label and icon of the sound-output switch, its press, and
// the inputs the room window forwards (its media client, peer and device changes). The collaborators
// come from the service container.

#include "speaker_btn_controller.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class SpeakerBtnModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isMeeting READ isMeeting WRITE setIsMeeting NOTIFY isMeetingChanged)
    Q_PROPERTY(QObject* roomClient READ roomClient WRITE setRoomClient NOTIFY roomClientChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(QUrl iconSource READ iconSource NOTIFY stateChanged)
public:
    explicit SpeakerBtnModel(QObject* parent = nullptr);
    // For tests and for callers that hold their own collaborators.
    SpeakerBtnModel(std::shared_ptr<SpeakerCubit> speaker, std::shared_ptr<ServiceManager> serviceManager,
                    QObject* parent = nullptr);
    ~SpeakerBtnModel() override;

    bool isMeeting() const { return m_isMeeting; }
    void setIsMeeting(bool value);
    QObject* roomClient() const;
    void setRoomClient(QObject* client);

    bool muted() const;
    QString label() const;
    QUrl iconSource() const;

    Q_INVOKABLE void press();
    Q_INVOKABLE void peersChanged(const QStringList& peerDisplayNames);
    Q_INVOKABLE void mediaDevicesChanged();

    SpeakerBtnController* controller() const { return m_controller.get(); }

signals:
    void isMeetingChanged();
    void roomClientChanged();
    void stateChanged();

private:
    void rebuild();

    bool m_isMeeting = false;
    std::shared_ptr<SpeakerCubit> m_speaker;
    std::shared_ptr<ServiceManager> m_serviceManager;
    std::shared_ptr<MediaDevicesBloc> m_devices;
    QPointer<RoomClientRepository> m_roomClient;
    std::unique_ptr<SpeakerBtnController> m_controller;
    QMetaObject::Connection m_localeConnection;
};
