#pragma once
// The one queue of room-entry effects for the run, shared by the public room and the meeting:
// payloads become effects, duplicates and effects of rooms not on screen are dropped, media load
// while earlier effects show, and effects are shown one at a time, each for its own duration,
// with the separate sound when the settings allow. Room views draw currentEffect.

#include "core/functions/result.h"
#include "features/chat/presentation/controllers/profile_entry_effect.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

// Fetches effect media into the download cache.
class ProfileEntryEffectMedia {
public:
    virtual ~ProfileEntryEffectMedia() = default;
    // The local file of the address, downloading it when it is not cached.
    virtual QFuture<Result<QString>> download(const QString& address) = 0;
    // Loads the picture until its first frame is decoded; the source that shows the loaded picture.
    virtual QFuture<Result<QUrl>> loadImage(const QString& address) = 0;
};

// The player of the effects' separate sounds.
class ProfileEntryEffectAudio {
public:
    virtual ~ProfileEntryEffectAudio() = default;
    // Loads a sound: a cached file (localFile) or an address from the server.
    virtual QFuture<VoidResult> load(const QString& source, bool localFile) = 0;
    virtual void play() = 0;
    virtual VoidResult stop() = 0;
};

struct ProfileEntryEffectTimings {
    int mediaTimeoutMs = 6000; // each media and sound download
    int audioTimeoutMs = 3000; // loading the sound into the player
    // Multiplies how long an effect stays on screen; tests shorten it.
    double durationScale = 1.0;
};

class ProfileEntryEffectCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasEffect READ hasEffect NOTIFY currentEffectChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY currentEffectChanged)
    // The picture, the downloaded video, or the video's address to stream.
    Q_PROPERTY(QUrl mediaSource READ mediaSource NOTIFY currentEffectChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY soundEnabledChanged)
    // The video view's volume: 100 with sound, 0 without.
    Q_PROPERTY(int videoVolume READ videoVolume NOTIFY soundEnabledChanged)
public:
    static constexpr int kMaxSeenKeys = 512;

    // The coordinator of the run, with the network cache and the libmpv player; created on first use.
    static ProfileEntryEffectCoordinator& instance();
    static ProfileEntryEffectCoordinator* create(QQmlEngine*, QJSEngine*);

    ProfileEntryEffectCoordinator(std::shared_ptr<ProfileEntryEffectMedia> media,
                                  std::shared_ptr<ProfileEntryEffectAudio> audio,
                                  ProfileEntryEffectTimings timings = {}, QObject* parent = nullptr);
    ~ProfileEntryEffectCoordinator() override;

    // Queues the payload's effect when it belongs to roomId, is new, and (unless it is the user's
    // own entry) its room is on screen; starts preloading it and the show loop.
    void enqueuePayload(const QJsonValue& payload, const std::optional<QString>& roomId, bool isInitialEntry);
    // Drops the room's queued effects and ends its shown one at once. Seen entries stay seen.
    void clearRoom(const std::optional<QString>& roomId);
    // Re-reads the sound preference; stops the sound when it is now off.
    void onSoundPreferenceChanged();

    const std::optional<ProfileEntryEffect>& currentEffect() const { return m_currentEffect; }
    bool soundEnabled() const { return m_soundEnabled; }
    bool hasEffect() const { return m_currentEffect.has_value(); }
    bool isVideo() const { return m_currentEffect && m_currentEffect->mediaType == ProfileEntryMediaType::video; }
    QUrl mediaSource() const;
    int videoVolume() const { return m_soundEnabled ? 100 : 0; }

    int queuedCount() const { return int(m_queue.size()); }
    bool isDraining() const { return m_draining; }

signals:
    void currentEffectChanged();
    void soundEnabledChanged();

private:
    struct Prepared {
        ProfileEntryEffect effect;
        std::optional<QString> localSoundPath;
        bool separateSound = false;
    };
    struct Entry {
        ProfileEntryEffect effect;
        bool isInitialEntry = false;
        QFuture<std::optional<Prepared>> preparation;
        bool skipped = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    QFuture<std::optional<Prepared>> prepare(const ProfileEntryEffect& effect);
    void drain();
    void next();
    void onPrepared(const EntryPtr& entry, const std::optional<Prepared>& prepared);
    void onAudioPrepared(const EntryPtr& entry, const Prepared& prepared, bool audioReady);
    void show(const EntryPtr& entry, const Prepared& prepared, bool audioReady);
    void endShown();
    void recover(const QString& error);
    bool roomStillWanted(const EntryPtr& entry) const;
    void setCurrentEffect(const std::optional<ProfileEntryEffect>& effect);
    void setSoundEnabled(bool enabled);
    void stopAudio();

    std::shared_ptr<ProfileEntryEffectMedia> m_media;
    std::shared_ptr<ProfileEntryEffectAudio> m_audio;
    ProfileEntryEffectTimings m_timings;

    std::optional<ProfileEntryEffect> m_currentEffect;
    bool m_soundEnabled = true;
    QQueue<EntryPtr> m_queue;
    QSet<QString> m_seen;
    QQueue<QString> m_seenOrder;
    bool m_draining = false;
    EntryPtr m_current;
    // The shown effect's time on screen; ending it early is the finish signal.
    QTimer m_showTimer;
    bool m_showing = false;
};
