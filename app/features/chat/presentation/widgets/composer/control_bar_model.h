#pragma once
// What ControlBar binds to: the microphone state and action, the own-speaker mute, the camera, the title (who
// speaks, or the connection state) with the speaking time, and the room's chrome colours. It also
// copies the stored text direction into the controller and confirms a country-flag switch.

#include "room_view_model.h"

#include "features/chat/data/models/remote_user.h"

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ControlBarModel : public RoomViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor background1 READ background1 NOTIFY changed)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY changed)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY changed)
    // Both microphone flags hold.
    Q_PROPERTY(bool micAllowed READ micAllowed NOTIFY changed)
    Q_PROPERTY(bool isSpeaker READ isSpeaker NOTIFY changed)
    Q_PROPERTY(bool inMicQueue READ inMicQueue NOTIFY changed)
    // The room's media client, for the controls that read the own producers.
    Q_PROPERTY(QObject* roomClient READ roomClient NOTIFY changed)
    // The own microphone is live and the user is on the speaker list.
    Q_PROPERTY(bool showMuteSpeaker READ showMuteSpeaker NOTIFY changed)
    Q_PROPERTY(bool speakerMuted READ speakerMuted NOTIFY changed)
    Q_PROPERTY(bool isMeeting READ isMeeting NOTIFY changed)
    // Both camera flags hold (the button's picture; a press runs the camera action either way).
    Q_PROPERTY(bool cameraAllowed READ cameraAllowed NOTIFY changed)
    // The meeting's title block starts with the word for the meeting; empty in a room.
    Q_PROPERTY(QString meetingLine READ meetingLine NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showTimer READ showTimer NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
public:
    explicit ControlBarModel(QObject* parent = nullptr);

    QColor background1() const;
    QColor background2() const;
    QColor fontColor() const;
    bool micAllowed() const;
    bool isSpeaker() const;
    bool inMicQueue() const;
    QObject* roomClient() const;
    bool showMuteSpeaker() const;
    bool speakerMuted() const;
    bool isMeeting() const;
    bool cameraAllowed() const;
    QString title() const;
    QString meetingLine() const;
    bool showTimer() const;
    QString timerText() const;

    // Asks for the microphone or gives it back.
    Q_INVOKABLE void pressMic();
    Q_INVOKABLE void pressMuteSpeaker();
    // Starts or stops the own camera in the public room, or tells why the camera is not available.
    Q_INVOKABLE void pressCamera();

signals:
    void changed();

protected:
    void refresh() override;

private:
    void syncIsLeftFromStorage();
    std::shared_ptr<RemoteUser> ownUser() const;
};
