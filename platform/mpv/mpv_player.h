#pragma once
// A sound player over one libmpv instance: no video, no user configuration, no scripts, no
// stream resolvers, and network reads limited to http(s). Addresses that came from outside are
// opened only through openRemote (http(s) and nothing else) or openShared (also the service's
// own relative paths, resolved against serviceBaseUrl); the program's own files go through
// openLocalFile.
// libmpv's events are pumped from its wake-up callback back onto this object's event loop.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <atomic>
#include <cstdint>

class MpvLibrary;
namespace mpv {
struct Handle;
struct Event;
} // namespace mpv

// How a file starts: paused or playing, and where (seconds).
struct MpvStartOptions {
    double startSeconds = 0;
    bool paused = false;
};

// How the player is made.
struct MpvPlayerOptions {
    // libmpv's audio output ("ao"); empty keeps its default. "null" plays with no sound card.
    QString audioOutput;
    // The library files to try; empty: MpvLibrary::candidateNames().
    QStringList libraryNames;
    // Decode video for a view that draws this player's pictures through the render API
    // (MpvVideoItem); a sound player leaves it off.
    bool video = false;
    // A finished file stays loaded, and opening the same file again starts it over where it is,
    // without reading, decoding and audio output set-up anew (a short sound played often). Such
    // a start reports no fileLoaded. Where no audio device opens, such a player plays silently
    // rather than trying every device at each start.
    bool keepFinishedFile = false;
};

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    enum class EndReason { Eof, Stopped, Quit, Error, Redirect, Unknown };
    Q_ENUM(EndReason)

    using Options = MpvPlayerOptions;

    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    // Loads libmpv and creates the player; false, with errorString(), when that fails. A second
    // call after success does nothing and answers true.
    bool initialize(const Options& options = {});
    bool isInitialized() const { return m_handle != nullptr; }
    // For the video view that renders this player's pictures; null before initialize().
    mpv::Handle* handle() const { return m_handle; }
    const MpvLibrary* library() const { return m_lib; }
    QString errorString() const { return m_error; }

    // Whether openRemote accepts the address: http or https with a host.
    static bool isRemoteAddressAllowed(const QUrl& url);

    // Where the service's relative media paths ("/uploads/x.m4a", "uploads/x.m4a") live; must be
    // http(s) for such paths to be played.
    void setServiceBaseUrl(const QUrl& base) { m_serviceBase = base; }
    QUrl serviceBaseUrl() const { return m_serviceBase; }
    // The address an outside media address plays from: itself when it is http(s), a relative path
    // resolved against an http(s) base, and an empty QUrl (refused) for anything else.
    static QUrl resolveSharedAddress(const QString& address, const QUrl& serviceBase);

    using StartOptions = MpvStartOptions;

    // Replaces what is playing. False (nothing started, errorString() set) when the player is not
    // initialised or the address is refused; a later failure arrives as ended(Error, ...).
    bool openRemote(const QUrl& url, const StartOptions& start = {});
    bool openShared(const QString& address, const StartOptions& start = {});
    bool openLocalFile(const QString& path, const StartOptions& start = {});
    void stop();
    // Playback speed (1 is normal); lasts across files. False when the player is not initialised
    // or refuses the value.
    bool setSpeed(double speed);

    // Pausing holds the current file and position; it carries over to the next file only through
    // StartOptions.
    void setPaused(bool paused);
    void pause() { setPaused(true); }
    void resume() { setPaused(false); }
    bool isPaused() const { return m_paused; }
    // Absolute position in seconds within the current file; ignored when nothing is loaded.
    void seek(double seconds);
    // Percent, 0-100 (clamped); kept across files.
    void setVolume(double percent);
    double volume() const { return m_volume; }
    // Whether the current and later files start over at their end instead of ending.
    void setLooping(bool looping);
    bool isLooping() const { return m_looping; }

    // Seconds; 0 while unknown.
    double duration() const { return m_duration; }
    double position() const { return m_position; }
    bool isPlaying() const { return m_playing; }

signals:
    void fileLoaded();
    void durationChanged(double seconds);
    void positionChanged(double seconds);
    // The current file ended; error is empty unless reason is Error.
    void ended(MpvPlayer::EndReason reason, const QString& error);
    void pausedChanged(bool paused);

private:
    bool open(const QByteArray& target, const StartOptions& start);
    void setFlag(const char* name, bool value);
    void drainEvents();
    void handleEvent(const mpv::Event& event);
    static void onWakeup(void* context);

    const MpvLibrary* m_lib = nullptr;
    mpv::Handle* m_handle = nullptr;
    QString m_error;
    // Files asked for whose start has not been seen yet: events until then belong to the file
    // being replaced and are not reported.
    int m_pendingOpens = 0;
    std::uint64_t m_nextOpenId = 1;
    // What the last open asked for, while the core holds it (keepFinishedFile).
    QByteArray m_loadedTarget;
    bool m_keepFinished = false;
    bool m_playing = false;
    double m_duration = 0;
    double m_position = 0;
    bool m_paused = false;
    bool m_looping = false;
    double m_volume = 100;
    QUrl m_serviceBase;
    std::atomic<bool> m_drainQueued{false};
};
