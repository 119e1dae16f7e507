#pragma once
// A sound player over one libmpv instance: no video, no user configuration, no scripts, no
// stream resolvers. Addresses that came from outside are opened only through openRemote, which
// takes http(s) and nothing else; the program's own files go through openLocalFile.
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

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    enum class EndReason { Eof, Stopped, Quit, Error, Redirect, Unknown };
    Q_ENUM(EndReason)

    struct Options {
        // libmpv's audio output ("ao"); empty keeps its default. "null" plays with no sound card.
        QString audioOutput;
        // The library files to try; empty: MpvLibrary::candidateNames().
        QStringList libraryNames;
    };

    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    // Loads libmpv and creates the player; false, with errorString(), when that fails. A second
    // call after success does nothing and answers true.
    bool initialize(const Options& options = {});
    bool isInitialized() const { return m_handle != nullptr; }
    QString errorString() const { return m_error; }

    // Whether openRemote accepts the address: http or https with a host.
    static bool isRemoteAddressAllowed(const QUrl& url);

    // Replaces what is playing. False (nothing started, errorString() set) when the player is not
    // initialised or the address is refused; a later failure arrives as ended(Error, ...).
    bool openRemote(const QUrl& url);
    bool openLocalFile(const QString& path);
    void stop();
    // Loudness from 0 (silent) to 1 (the file's own level), and playback speed (1 is normal);
    // both last across files. False when the player is not initialised or refuses the value.
    bool setVolume(double fraction);
    bool setSpeed(double speed);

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

private:
    bool open(const QByteArray& target);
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
    bool m_playing = false;
    double m_duration = 0;
    double m_position = 0;
    std::atomic<bool> m_drainQueued{false};
};
