#pragma once
// What the entry-effect layer of one room's message area shows: the current effect when it belongs
// to this room (keyed "room:id"), else nothing ("no-entry-effect"), and the video view that plays
// a video effect over libmpv.

#include "mpv_video_item.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

class ProfileEntryEffectCoordinator;

class EntryEffectLayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    Q_PROPERTY(QString contentKey READ contentKey NOTIFY changed)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    Q_PROPERTY(QString effectId READ effectId NOTIFY changed)
    Q_PROPERTY(QUrl mediaSource READ mediaSource NOTIFY changed)
    Q_PROPERTY(int videoVolume READ videoVolume NOTIFY videoVolumeChanged)
public:
    static inline const QString kNoEffect = QStringLiteral("no-entry-effect");

    explicit EntryEffectLayer(QObject* parent = nullptr);

    // The coordinator new layers follow: the run's own unless a test puts another.
    static ProfileEntryEffectCoordinator*& defaultCoordinator();

    QString roomId() const { return m_roomId; }
    void setRoomId(const QString& roomId);
    QString contentKey() const;
    bool isVideo() const;
    QString effectId() const;
    QUrl mediaSource() const;
    int videoVolume() const;

signals:
    void changed();
    void videoVolumeChanged();

private:
    // The room given, else the public room now entered (read when the effect changes).
    QString coveredRoomId() const;
    bool shown() const;

    QPointer<ProfileEntryEffectCoordinator> m_coordinator;
    QString m_roomId;
};

// A video effect: loops, follows the effect-sound switch through its volume, plays only while its
// effect is current, and leaves an empty area (with a debug line) when it cannot play.
class ProfileEntryVideo : public MpvVideoItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString effectId MEMBER m_effectId NOTIFY effectIdChanged)
public:
    explicit ProfileEntryVideo(QQuickItem* parent = nullptr);

signals:
    void effectIdChanged();

private:
    QString m_effectId;
};
