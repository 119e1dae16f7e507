/*
 * Holds at most one playback queue for the run and lists the audio files of a folder. Configuring
 * replaces the session under a new id, and lookups and clearing reach it only for the same user
 * and the same kind of room. Returned pointers lead into the store's own optional, so delayed work
 * should keep the queueSessionId and look the session up again.
 */
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>

#include <algorithm>

namespace {

QStringList normalizePlaylist(const QString& path, const QStringList& given)
{
    QStringList out;
    for (const QString& entry : given) {
        // Blank entries and repeats are dropped; the first occurrence keeps its place and its
        // exact spelling.
        if (entry.trimmed().isEmpty() || out.contains(entry))
            continue;
        out.append(entry);
    }
    if (!out.contains(path))
        out.prepend(path);
    return out;
}

// An index inside the given list wins. Otherwise the first occurrence of path is used, or 0, which
// is where normalizePlaylist puts a path that was not listed.
int normalizeSelectedIndex(const QString& path, const QStringList& given, int index)
{
    if (index >= 0 && index < given.size())
        return index;
    const int at = given.indexOf(path);
    return at >= 0 ? at : 0;
}

} // namespace

// The later initialisers read path because path_ has already been moved from, so path must stay
// declared before playlist and selectedIndex.
MusicSelectionResult::MusicSelectionResult(QString path_, MusicPlaybackMode mode_, const QStringList& playlist_,
                                           int selectedIndex_)
    : path(std::move(path_))
    , mode(mode_)
    , playlist(normalizePlaylist(path, playlist_))
    , selectedIndex(normalizeSelectedIndex(path, playlist_, selectedIndex_))
{
}

std::optional<QString> MusicPlaybackQueueSession::pathAt(int index) const
{
    if (index < 0 || index >= playlist.size())
        return std::nullopt;
    return playlist.at(index);
}

int MusicPlaybackQueueSession::nextIndex() const
{
    if (playlist.isEmpty())
        return 0;
    const int n = int(playlist.size());
    // Wraps past the end: with 3 tracks, index 2 gives 3 % 3 = 0, and a single track follows
    // itself. Adding n keeps the result in range for a negative index too: -5 gives -1, then 2.
    return (((currentIndex + 1) % n) + n) % n;
}

void MusicPlaybackQueueSession::clearPrepared()
{
    preparedNextUrl.reset();
    preparedNextIndex.reset();
    isPreparingNext = false;
}

bool MusicPlaybackQueueSession::matches(bool meeting, const std::optional<QString>& user) const
{
    return user && !user->isEmpty() && *user == userId && meeting == isMeeting;
}

MusicPlaybackQueueStore& MusicPlaybackQueueStore::instance()
{
    static MusicPlaybackQueueStore store;
    return store;
}

MusicPlaybackQueueSession* MusicPlaybackQueueStore::configure(bool isMeeting, const std::optional<QString>& userId,
                                                              const MusicSelectionResult& selection)
{
    // Without a user the previous queue is dropped as well, not merely left unreplaced.
    if (!userId || userId->isEmpty()) {
        m_session.reset();
        return nullptr;
    }
    MusicPlaybackQueueSession s;
    const bool all = selection.mode == MusicPlaybackMode::playAll;
    // Outside play-all the queue holds just the chosen song, whatever list came with it. In
    // play-all the index is clamped, so 5 in a list of 3 becomes 2.
    s.playlist = all ? selection.playlist : QStringList{selection.path};
    s.currentIndex = all && !s.playlist.isEmpty()
        ? std::clamp(selection.selectedIndex, 0, int(s.playlist.size()) - 1)
        : 0;
    // Ids only grow between test resets, so a delayed step holding an older id can tell that its
    // queue was replaced.
    s.queueSessionId = ++m_counter;
    s.userId = *userId;
    s.isMeeting = isMeeting;
    s.mode = selection.mode;
    m_session = std::move(s);
    return &*m_session;
}

MusicPlaybackQueueSession* MusicPlaybackQueueStore::sessionFor(bool isMeeting, const std::optional<QString>& userId)
{
    if (m_session && m_session->matches(isMeeting, userId))
        return &*m_session;
    return nullptr;
}

void MusicPlaybackQueueStore::clearFor(bool isMeeting, const std::optional<QString>& userId)
{
    if (m_session && m_session->matches(isMeeting, userId))
        m_session.reset();
}

void MusicPlaybackQueueStore::resetForTests()
{
    m_session.reset();
    m_counter = 0;
}

QStringList listAudioFilesInDirectory(const QString& folder)
{
    static const QStringList kExtensions{QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".wav"),
                                         QStringLiteral(".aac"), QStringLiteral(".ogg"), QStringLiteral(".flac"),
                                         QStringLiteral(".wma"), QStringLiteral(".opus")};
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    if (!QFileInfo(folder).isReadable())
        return {};
    QStringList out;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if (!info.isFile())
            continue;
        const QString path = info.absoluteFilePath();
        // The suffix is cut from the whole path. For a name without a dot inside a dotted folder
        // it contains a slash and matches no extension, so the file is skipped.
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        if (kExtensions.contains(path.mid(dot).toLower()))
            out.append(path);
    }
    // Entries share one folder, so comparing whole paths orders them by file name, ignoring case.
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return out;
}
