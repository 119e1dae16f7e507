#pragma once
// The part of the libmpv client API that this program calls, resolved at run time from the shared
// library. Only the declarations we use are written here, from the documented C API.

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

namespace mpv {

struct Handle; // mpv_handle, opaque

// mpv_format
enum Format : int {
    FormatNone = 0,
    FormatString = 1,
    FormatOsdString = 2,
    FormatFlag = 3,
    FormatInt64 = 4,
    FormatDouble = 5,
    FormatNode = 6,
};

// mpv_event_id (only the values we react to)
enum EventId : int {
    EventNone = 0,
    EventShutdown = 1,
    EventLogMessage = 2,
    EventGetPropertyReply = 3,
    EventSetPropertyReply = 4,
    EventCommandReply = 5,
    EventStartFile = 6,
    EventEndFile = 7,
    EventFileLoaded = 8,
    EventPropertyChange = 22,
};

// mpv_end_file_reason
enum EndFileReason : int {
    EndReasonEof = 0,
    EndReasonStop = 2,
    EndReasonQuit = 3,
    EndReasonError = 4,
    EndReasonRedirect = 5,
};

// mpv_event
struct Event {
    int eventId;
    int error;
    std::uint64_t replyUserdata;
    void* data;
};

// mpv_event_property
struct PropertyData {
    const char* name;
    int format;
    void* data;
};

// mpv_event_end_file: only the two leading fields, which every ABI version has.
struct EndFileData {
    int reason;
    int error;
};

using WakeupCallback = void (*)(void* context);

} // namespace mpv

// One loaded copy of libmpv with its entry points. Instances are never unloaded: libmpv keeps
// threads of its own, and unloading under them would crash.
class MpvLibrary {
public:
    // The names tried, in order: the file named by the environment variable LIBMPV_LIBRARY_PATH,
    // then the platform's usual names.
    static QStringList candidateNames();

    // The library loaded from the first candidate that opens and has every entry point; null with
    // *error set when none does. Results are kept for the run, per list of names.
    static const MpvLibrary* load(const QStringList& names, QString* error = nullptr);
    // load(candidateNames())
    static const MpvLibrary* instance(QString* error = nullptr);
    // Starts instance() on a worker thread, once per run: reading and linking libmpv and its
    // codec libraries takes a few hundred milliseconds, which the first player made on the window
    // thread would otherwise wait for. A caller of instance() meanwhile waits for that load only.
    static QFuture<const MpvLibrary*> preload();

    QString fileName() const { return m_fileName; }

    mpv::Handle* (*create)() = nullptr;
    int (*initialize)(mpv::Handle*) = nullptr;
    int (*setOptionString)(mpv::Handle*, const char* name, const char* value) = nullptr;
    int (*setProperty)(mpv::Handle*, const char* name, int format, void* data) = nullptr;
    int (*setPropertyString)(mpv::Handle*, const char* name, const char* value) = nullptr;
    int (*getProperty)(mpv::Handle*, const char* name, int format, void* data) = nullptr;
    int (*observeProperty)(mpv::Handle*, std::uint64_t replyUserdata, const char* name, int format) = nullptr;
    int (*command)(mpv::Handle*, const char** args) = nullptr;
    int (*commandAsync)(mpv::Handle*, std::uint64_t replyUserdata, const char** args) = nullptr;
    mpv::Event* (*waitEvent)(mpv::Handle*, double timeout) = nullptr;
    void (*setWakeupCallback)(mpv::Handle*, mpv::WakeupCallback callback, void* context) = nullptr;
    void (*terminateDestroy)(mpv::Handle*) = nullptr;
    const char* (*errorString)(int error) = nullptr;
    void (*free)(void* data) = nullptr;

    // The library's text for an error code, or the number when it has none.
    QString describeError(int error) const;

private:
    MpvLibrary() = default;
    QString m_fileName;
};
