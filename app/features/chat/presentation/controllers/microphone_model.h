#pragma once
// What the Microphone view of a room's bar binds to: whether a microphone is plugged in, whether
// the own microphone is talking, and the label and picture that follow. It reads the own producer
// from the room's media client and the inputs from the app's media devices, keeping no copy of
// either; the owner gives the user's rights and speaker place and handles the press. (The queue place
// matters only where the system asks for a microphone permission, which the desktop grants.)

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MediaDevicesBloc;
class RoomClientRepository;

class MicrophoneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* roomClient READ roomClient WRITE setRoomClient NOTIFY roomClientChanged)
    // Both microphone rights of the own user hold.
    Q_PROPERTY(bool allowed READ allowed WRITE setAllowed NOTIFY inputsChanged)
    Q_PROPERTY(bool isSpeaker READ isSpeaker WRITE setIsSpeaker NOTIFY inputsChanged)
    Q_PROPERTY(bool hasAudioInput READ hasAudioInput NOTIFY stateChanged)
    Q_PROPERTY(bool talking READ talking NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(QUrl iconSource READ iconSource NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit MicrophoneModel(QObject* parent = nullptr);
    // For tests: the devices holder to read instead of the app's.
    MicrophoneModel(std::shared_ptr<MediaDevicesBloc> devices, QObject* parent = nullptr);
    ~MicrophoneModel() override;

    // Talking needs a producer that is neither closed nor paused, and a speaker place.
    static bool isTalking(bool activeProducer, bool paused, bool isSpeaker);
    static QString labelFor(bool talking, const QString& locale);
    static QString iconFor(bool talking, bool allowed);

    QObject* roomClient() const;
    void setRoomClient(QObject* client);
    bool allowed() const { return m_allowed; }
    void setAllowed(bool value);
    bool isSpeaker() const { return m_isSpeaker; }
    void setIsSpeaker(bool value);

    bool hasAudioInput() const;
    bool talking() const;
    QString label() const;
    QUrl iconSource() const;
    bool busy() const { return m_busy; }

    // A press: ignored without a microphone or while one is being handled, else handed to the
    // owner through activated().
    Q_INVOKABLE void press();

signals:
    void roomClientChanged();
    void inputsChanged();
    void stateChanged();
    void busyChanged();
    // The owner's press handler: ask for the microphone or give it back.
    void activated();

private:
    void followDevices();
    void setBusy(bool value);

    std::shared_ptr<MediaDevicesBloc> m_devices;
    QPointer<RoomClientRepository> m_roomClient;
    QMetaObject::Connection m_producerLink;
    bool m_allowed = false;
    bool m_isSpeaker = false;
    bool m_busy = false;
};
