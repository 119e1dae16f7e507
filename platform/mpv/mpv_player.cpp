#include "mpv_player.h"

#include <algorithm>

#include "mpv_library.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

namespace {

constexpr std::uint64_t kObserveDuration = 1;
constexpr std::uint64_t kObservePosition = 2;
constexpr std::uint64_t kObserveEof = 3;
// The only protocols libavformat may open, also for addresses found inside a stream (playlists,
// segment lists): plain and encrypted HTTP and what those run over.
constexpr const char* kProtocolAllowList = "protocol_whitelist=[http,https,tcp,tls,crypto]";
// Replies to loadfile carry their open number above this, so they never mix with the above.
constexpr std::uint64_t kOpenReplyBase = 1000;

MpvPlayer::EndReason toEndReason(int reason)
{
    switch (reason) {
    case mpv::EndReasonEof: return MpvPlayer::EndReason::Eof;
    case mpv::EndReasonStop: return MpvPlayer::EndReason::Stopped;
    case mpv::EndReasonQuit: return MpvPlayer::EndReason::Quit;
    case mpv::EndReasonError: return MpvPlayer::EndReason::Error;
    case mpv::EndReasonRedirect: return MpvPlayer::EndReason::Redirect;
    default: return MpvPlayer::EndReason::Unknown;
    }
}

} // namespace

MpvPlayer::MpvPlayer(QObject* parent) : QObject(parent) {}

MpvPlayer::~MpvPlayer()
{
    if (!m_handle)
        return;
    // Clearing the callback waits for a running one to return, so none can reach this object
    // afterwards; posted pumps die with the object.
    m_lib->setWakeupCallback(m_handle, nullptr, nullptr);
    m_lib->terminateDestroy(m_handle);
}

namespace {

// The sound servers and the sound card's own interface, without the outputs that go through a
// library of global state: several players in one process opening and closing those at once
// (room sounds, a voice message, music) can deadlock inside it, and the window with them. A
// libmpv without one of the names keeps a shorter list, and at worst its own.
void useSharedAudioOutputs(const MpvLibrary* lib, mpv::Handle* handle)
{
    for (const char* outputs : {"pipewire,pulse,alsa,jack", "pulse,alsa,jack", "pulse,alsa"}) {
        if (lib->setOptionString(handle, "ao", outputs) >= 0)
            return;
    }
}

} // namespace

bool MpvPlayer::initialize(const Options& options)
{
    if (m_handle)
        return true;
    QString error;
    const MpvLibrary* lib = options.libraryNames.isEmpty() ? MpvLibrary::instance(&error)
                                                           : MpvLibrary::load(options.libraryNames, &error);
    if (!lib) {
        m_error = error;
        return false;
    }
    mpv::Handle* handle = lib->create();
    if (!handle) {
        m_error = QStringLiteral("libmpv could not create a player");
        return false;
    }

    QList<QPair<QByteArray, QByteArray>> settings = {
        {"config", "no"},         // no user configuration files
        {"load-scripts", "no"},   // no user scripts
        {"ytdl", "no"},           // no stream resolver run on addresses
        {"terminal", "no"},
        {"audio-display", "no"},  // cover art is not a video
        {"idle", "yes"},          // stay alive between sounds
        // Hold a finished file open until it is unloaded on our side: otherwise it can be gone
        // before its duration was read, since property changes are only reported lazily.
        {"keep-open", "yes"},
        // Entries of a playlist that came from the network never open local files or devices.
        {"load-unsafe-playlists", "no"},
        // A file referencing other files (movie references) does not make us read them.
        {"access-references", "no"},
        {"stream-lavf-o", kProtocolAllowList},
        {"demuxer-lavf-o", kProtocolAllowList},
    };
    if (options.video) {
        // Pictures go only to the render API, decoded in software so that any renderer can draw them.
        settings.append(qMakePair(QByteArray("vo"), QByteArray("libmpv")));
        settings.append(qMakePair(QByteArray("hwdec"), QByteArray("no")));
    } else {
        settings.append(qMakePair(QByteArray("video"), QByteArray("no")));
        settings.append(qMakePair(QByteArray("vo"), QByteArray("null")));
    }
    if (!options.audioOutput.isEmpty())
        settings.append({"ao", options.audioOutput.toUtf8()});
    else
        useSharedAudioOutputs(lib, handle);
    // A kept file started again would otherwise try every audio device again each time where
    // none opens.
    if (options.keepFinishedFile)
        settings.append(qMakePair(QByteArray("audio-fallback-to-null"), QByteArray("yes")));
    for (const auto& [name, value] : settings) {
        const int rc = lib->setOptionString(handle, name.constData(), value.constData());
        if (rc < 0) {
            m_error = QStringLiteral("libmpv refused the option %1=%2: %3")
                          .arg(QString::fromLatin1(name), QString::fromUtf8(value), lib->describeError(rc));
            lib->terminateDestroy(handle);
            return false;
        }
    }
    // The built-in scripts (statistics, console, conditional profiles) each run an interpreter
    // on a thread of their own in every player, and this program uses none of them. Names
    // differ between libmpv versions, so one that is unknown is skipped.
    for (const char* name : {"load-stats-overlay", "load-osd-console", "load-console", "load-auto-profiles",
                             "load-select", "load-commands", "load-positioning", "osc"})
        lib->setOptionString(handle, name, "no");
    const int rc = lib->initialize(handle);
    if (rc < 0) {
        m_error = QStringLiteral("libmpv could not start: ") + lib->describeError(rc);
        lib->terminateDestroy(handle);
        return false;
    }
    lib->observeProperty(handle, kObserveDuration, "duration", mpv::FormatDouble);
    lib->observeProperty(handle, kObservePosition, "time-pos", mpv::FormatDouble);
    lib->observeProperty(handle, kObserveEof, "eof-reached", mpv::FormatFlag);

    m_lib = lib;
    m_handle = handle;
    m_keepFinished = options.keepFinishedFile;
    m_error.clear();
    // Settings made before the player existed.
    setVolume(m_volume);
    setLooping(m_looping);
    m_lib->setWakeupCallback(m_handle, &MpvPlayer::onWakeup, this);
    // Events may already be waiting; the callback only fires for new ones.
    onWakeup(this);
    return true;
}

bool MpvPlayer::isRemoteAddressAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QUrl MpvPlayer::resolveSharedAddress(const QString& address, const QUrl& serviceBase)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed);
    if (!url.isValid())
        return {};
    if (!url.scheme().isEmpty())
        return isRemoteAddressAllowed(url) ? url : QUrl();
    // Relative: a path of the service. "//host/x" would name another host under the base's
    // scheme; still http(s), so the same check holds.
    if (!isRemoteAddressAllowed(serviceBase))
        return {};
    const QUrl resolved = serviceBase.resolved(url);
    return isRemoteAddressAllowed(resolved) ? resolved : QUrl();
}

bool MpvPlayer::openRemote(const QUrl& url, const StartOptions& start)
{
    if (!isRemoteAddressAllowed(url)) {
        m_error = QStringLiteral("Refusing to play an address that is not http(s): ") + url.toDisplayString();
        return false;
    }
    return open(url.toString(QUrl::FullyEncoded).toUtf8(), start);
}

bool MpvPlayer::openShared(const QString& address, const StartOptions& start)
{
    const QUrl url = resolveSharedAddress(address, m_serviceBase);
    if (url.isEmpty()) {
        m_error = QStringLiteral("Refusing to play an address that is neither http(s) nor a path of the service: ")
            + address;
        return false;
    }
    return openRemote(url, start);
}

bool MpvPlayer::openLocalFile(const QString& path, const StartOptions& start)
{
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file to play");
        return false;
    }
    // An absolute path never reads as a protocol address ("x://...") to libmpv.
    return open(QFileInfo(path).absoluteFilePath().toUtf8(), start);
}

void MpvPlayer::setFlag(const char* name, bool value)
{
    // Queued behind the player's other commands: a core busy opening an audio device or a slow
    // address does not hold this thread.
    const char* args[] = {"set", name, value ? "yes" : "no", nullptr};
    m_lib->commandAsync(m_handle, 0, args);
}

// Only this class pauses the core (the end-of-file hold is undone by the stop that follows it, or
// by the next start of a kept file), so the flag is kept here rather than observed.
void MpvPlayer::setPaused(bool paused)
{
    if (!m_handle)
        return;
    setFlag("pause", paused);
    if (paused != m_paused) {
        m_paused = paused;
        emit pausedChanged(paused);
    }
}

void MpvPlayer::seek(double seconds)
{
    if (!m_handle || !m_playing)
        return;
    const QByteArray target = QByteArray::number(qMax(0.0, seconds), 'f', 3);
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    m_lib->commandAsync(m_handle, 0, args);
}

void MpvPlayer::setVolume(double percent)
{
    m_volume = qBound(0.0, percent, 100.0);
    if (m_handle) {
        double value = m_volume;
        m_lib->setProperty(m_handle, "volume", mpv::FormatDouble, &value);
    }
}

void MpvPlayer::setLooping(bool looping)
{
    m_looping = looping;
    if (m_handle)
        m_lib->setPropertyString(m_handle, "loop-file", looping ? "inf" : "no");
}

bool MpvPlayer::open(const QByteArray& target, const StartOptions& start)
{
    if (!m_handle) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("The player is not initialised");
        return false;
    }
    if (m_keepFinished && m_pendingOpens == 0 && start.startSeconds <= 0 && !m_loadedTarget.isEmpty()
        && target == m_loadedTarget) {
        const char* args[] = {"seek", "0", "absolute+exact", nullptr};
        m_lib->commandAsync(m_handle, 0, args);
        setPaused(start.paused);
        m_playing = true;
        m_position = 0;
        m_error.clear();
        return true;
    }
    // Both are read when the file starts; "start" stays set for later files, so it is always
    // written.
    const QByteArray startAt = start.startSeconds > 0 ? QByteArray::number(start.startSeconds, 'f', 3) : "none";
    const char* setStart[] = {"set", "start", startAt.constData(), nullptr};
    m_lib->commandAsync(m_handle, 0, setStart);
    setPaused(start.paused);
    const std::uint64_t id = kOpenReplyBase + m_nextOpenId++;
    const char* args[] = {"loadfile", target.constData(), "replace", nullptr};
    const int rc = m_lib->commandAsync(m_handle, id, args);
    if (rc < 0) {
        m_error = QStringLiteral("libmpv could not open the file: ") + m_lib->describeError(rc);
        return false;
    }
    ++m_pendingOpens;
    m_loadedTarget = target;
    m_playing = false;
    m_error.clear();
    return true;
}

void MpvPlayer::stop()
{
    if (!m_handle)
        return;
    const char* args[] = {"stop", nullptr};
    m_lib->commandAsync(m_handle, 0, args);
    m_loadedTarget.clear();
}

bool MpvPlayer::setSpeed(double speed)
{
    if (!m_handle || !(speed > 0))
        return false;
    const QByteArray value = QByteArray::number(speed, 'f', 3);
    return m_lib->setPropertyString(m_handle, "speed", value.constData()) >= 0;
}

void MpvPlayer::onWakeup(void* context)
{
    auto* self = static_cast<MpvPlayer*>(context);
    // Runs on a libmpv thread: only post, once per batch.
    if (self->m_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(self, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents()
{
    m_drainQueued.store(false);
    QPointer<MpvPlayer> alive(this);
    while (alive && m_handle) {
        mpv::Event* event = m_lib->waitEvent(m_handle, 0);
        if (!event || event->eventId == mpv::EventNone)
            break;
        // The event's memory is valid only until the next wait; handleEvent copies what it needs.
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv::Event& event)
{
    switch (event.eventId) {
    case mpv::EventStartFile:
        if (m_pendingOpens > 0)
            --m_pendingOpens;
        if (m_pendingOpens == 0) {
            m_playing = true;
            m_duration = 0;
            m_position = 0;
        }
        break;
    case mpv::EventCommandReply:
        if (event.replyUserdata > kOpenReplyBase && event.error < 0) {
            // loadfile itself was refused, so no start will come for it.
            if (m_pendingOpens > 0)
                --m_pendingOpens;
            if (m_pendingOpens == 0) {
                m_playing = false;
                m_loadedTarget.clear();
                emit ended(EndReason::Error, m_lib->describeError(event.error));
            }
        }
        break;
    case mpv::EventFileLoaded: {
        if (m_pendingOpens != 0 || !m_playing)
            break;
        // Read now rather than waiting for the change notification, which may come late.
        double seconds = 0;
        if (m_lib->getProperty(m_handle, "duration", mpv::FormatDouble, &seconds) >= 0 && seconds > 0
            && seconds != m_duration) {
            m_duration = seconds;
            emit durationChanged(seconds);
        }
        if (m_pendingOpens == 0 && m_playing)
            emit fileLoaded();
        break;
    }
    case mpv::EventPropertyChange: {
        if (m_pendingOpens != 0 || !m_playing || !event.data)
            break;
        const auto* prop = static_cast<const mpv::PropertyData*>(event.data);
        if (event.replyUserdata == kObserveEof) {
            if (prop->format == mpv::FormatFlag && prop->data && *static_cast<const int*>(prop->data)) {
                m_playing = false;
                if (!m_keepFinished) {
                    // Unload the finished file; its end event is not reported again.
                    const char* args[] = {"stop", nullptr};
                    m_lib->commandAsync(m_handle, 0, args);
                    m_loadedTarget.clear();
                }
                emit ended(EndReason::Eof, QString());
            }
            break;
        }
        const double value =
            prop->format == mpv::FormatDouble && prop->data ? *static_cast<const double*>(prop->data) : 0.0;
        if (event.replyUserdata == kObserveDuration && value != m_duration) {
            m_duration = value;
            emit durationChanged(value);
        } else if (event.replyUserdata == kObservePosition && value != m_position) {
            m_position = value;
            emit positionChanged(value);
        }
        break;
    }
    case mpv::EventEndFile: {
        // The file the core held is gone, whatever is reported of it.
        if (m_pendingOpens == 0)
            m_loadedTarget.clear();
        if (m_pendingOpens != 0 || !m_playing || !event.data)
            break;
        const auto* end = static_cast<const mpv::EndFileData*>(event.data);
        m_playing = false;
        const EndReason reason = toEndReason(end->reason);
        QString error;
        if (reason == EndReason::Error)
            error = m_lib->describeError(end->error);
        emit ended(reason, error);
        break;
    }
    case mpv::EventShutdown:
        // Only a "quit" command, which this class never sends, shuts the core down.
        m_playing = false;
        break;
    default:
        break;
    }
}
