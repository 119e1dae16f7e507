#pragma once
// The room's shared streaming track, held for the composer's shared-media conflict check: this
// build neither plays nor shares one. It follows the server's track events and closes the track on
// "mic-off".

#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

class RealChatRepo;
class ServiceManager;

struct SpotifyStateModel {
    std::optional<QString> uri;
    std::optional<QString> userId;
    std::optional<bool> paused;
    bool isServer = false;
    bool isMeeting = false;
    std::optional<QString> trackName;
    std::optional<QString> artistName;

    bool operator==(const SpotifyStateModel&) const = default;
};

class SpotifyLinkCubit : public QObject {
    Q_OBJECT
public:
    enum class Kind { SpotifyLinkInitial, SpotifyPaused };

    // Subscribes the six track handlers on the public room's socket, once.
    SpotifyLinkCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services,
                     QObject* parent = nullptr);

    // The app-wide holder; built on first use from the service locator's socket owner.
    static std::shared_ptr<SpotifyLinkCubit> instance();
    static void setInstance(std::shared_ptr<SpotifyLinkCubit> cubit);

    // Each state is a copy: a later change never rewrites a state already handed out.
    const SpotifyStateModel& spotifyState() const { return m_state; }
    Kind kind() const { return m_kind; }

    void setSpotifyTrack(const QString& uri, const QString& userId, bool paused, bool isMeeting = false);
    void isPaused(const QString& uri, const QString& userId, bool paused, bool isMeeting = false);
    void closePlayer(bool isMeeting = false);

    // The active track the conflict check counts: a server record of the room now shown.
    bool isActiveIn(bool isMeeting) const;

signals:
    void stateChanged();

private:
    void apply(const QJsonValue& payload, bool isMeeting, Kind kind);
    void write(const QString& uri, const QString& userId, bool paused, bool isMeeting, Kind kind);

    std::shared_ptr<RealChatRepo> m_repo;
    std::shared_ptr<ServiceManager> m_services;
    SpotifyStateModel m_state;
    Kind m_kind = Kind::SpotifyLinkInitial;
};
