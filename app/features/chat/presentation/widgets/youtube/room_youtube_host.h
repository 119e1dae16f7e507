#pragma once
// The shared video of a room window (the public room's or the meeting's, as the bound controller's
// kind says): follows the app-wide video holder and, while that room has a video from one of its
// speakers, drives one floating player. The view shows the site's
// embeddable player and reports its states; this side decides what the player does: the owner's
// pause and resume reach the server, a late joiner catches up with the room, the owner's name
// pulses while the video plays, and playback stops when the program goes to the background.

#include "features/chat/presentation/widgets/youtube/youtube_state_model.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ChatBloc;
class DesktopYoutubeLinkCubit;
struct RoomVariant;

class RoomYoutubeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString link READ link NOTIFY shownChanged)
    Q_PROPERTY(QUrl playerUrl READ playerUrl NOTIFY shownChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY shownChanged)
    Q_PROPERTY(bool isAudioOnly READ isAudioOnly NOTIFY shownChanged)
    // Names of the floating frame and of the player, after the room kind and the link.
    Q_PROPERTY(QString frameKey READ frameKey NOTIFY shownChanged)
    Q_PROPERTY(QString playerKey READ playerKey NOTIFY shownChanged)
    Q_PROPERTY(QColor color READ color NOTIFY shownChanged)
    Q_PROPERTY(bool sharedPaused READ sharedPaused NOTIFY sharedPausedChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY playerChanged)
    Q_PROPERTY(bool isVideoVisible READ isVideoVisible NOTIFY playerChanged)
public:
    // The site's player states as its page reports them.
    enum Status { Unstarted = -1, Ended = 0, Playing = 1, Paused = 2, Buffering = 3 };
    Q_ENUM(Status)
    static constexpr int kFirstCheckMs = 1000;
    static constexpr int kPulseMs = 300;

    struct Hooks {
        std::function<qint64()> now;
        std::function<void(int ms, std::function<void()>)> after;
        // The owner's search button; by default the picker and the replacing share.
        std::function<void(ChatBloc& bloc, bool audioOnly)> search;
        // The signed-in user (id, user name); by default the bound room's own user.
        std::function<std::optional<std::pair<QString, QString>>()> ownUser;
    };
    static Hooks defaultHooks();

    explicit RoomYoutubeHost(QObject* parent = nullptr);
    ~RoomYoutubeHost() override;

    // Binds to a room controller and holder (tests); by default RoomContext::current() and the
    // app-wide holder, taken once the event loop runs.
    void bindTo(ChatBloc* bloc, std::shared_ptr<DesktopYoutubeLinkCubit> cubit, Hooks hooks = defaultHooks());

    bool shown() const { return m_record.has_value(); }
    QString link() const { return m_record ? m_record->link.value_or(QString()) : QString(); }
    QUrl playerUrl() const { return m_playerUrl; }
    bool isOwner() const { return m_isOwner; }
    bool isAudioOnly() const { return m_record && m_record->isAudioOnly; }
    QString frameKey() const;
    QString playerKey() const;
    // Whether this window shows that record.
    bool showsRecord(const YoutubeStateModel& record) const;
    // The name the owner's speaking level goes under, once resolved.
    std::optional<QString> ownerName() const { return m_ownerName; }
    QColor color() const;
    bool sharedPaused() const;
    bool isPlaying() const { return m_isPlaying; }
    bool isMuted() const { return m_isMuted; }
    bool isVideoVisible() const { return m_isVideoVisible; }

    // The page's player exists (once per player).
    Q_INVOKABLE void playerReady();
    // Every change of the page's player state.
    Q_INVOKABLE void statusReported(int status);
    // Owner controls.
    Q_INVOKABLE void closeVideo();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void search();
    // Everybody's controls.
    Q_INVOKABLE void toggleVideo();
    Q_INVOKABLE void toggleMute();

signals:
    void shownChanged();
    void sharedPausedChanged();
    void playerChanged();
    // What the view's player is to do.
    void playRequested();
    void pauseRequested();
    void stopRequested();
    void seekRequested(int seconds);
    void volumeRequested(int volume);

private:
    void follow();
    void startPlayer(const YoutubeStateModel& record);
    void endPlayer();
    void onApplicationState(Qt::ApplicationState state);
    void onSoundChanged();
    void setPulse(double level);
    bool roomSoundOff() const;
    bool onMic() const;
    std::optional<QString> ownerUsername() const;
    const RoomVariant& variant() const;
    std::optional<std::pair<QString, QString>> ownUser() const;
    std::optional<QString> ownId() const;

    QPointer<ChatBloc> m_bloc;
    std::shared_ptr<DesktopYoutubeLinkCubit> m_cubit;
    Hooks m_hooks;
    bool m_bound = false;
    QList<QMetaObject::Connection> m_connections;

    // The player of one link; a new link makes a new player.
    std::optional<YoutubeStateModel> m_record;
    QUrl m_playerUrl;
    bool m_isOwner = false;
    std::shared_ptr<bool> m_alive;
    bool m_ready = false;
    bool m_isPlaying = false;
    bool m_isMuted = false;
    bool m_isVideoVisible = false;
    bool m_pauseOnFirstPlay = false;
    int m_lastStatus = Unstarted;
    std::optional<QString> m_ownerName;
    QTimer m_pulse;
    bool m_pulseHigh = true;
};
