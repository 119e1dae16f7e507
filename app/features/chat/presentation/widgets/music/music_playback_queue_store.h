#pragma once
// The sharer's own play queue: which local files a shared music plays and which of them is on the
// air. Lives only in memory, on the sharer's client; other members only see the shared address.

#include "features/chat/presentation/widgets/music/music_state_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// What the audio picker returns. The playlist loses blank and repeated entries and always holds
// the picked path; the index is checked against the list as given.
class MusicSelectionResult {
public:
    MusicSelectionResult(QString path, MusicPlaybackMode mode, const QStringList& playlist, int selectedIndex);

    QString path;
    MusicPlaybackMode mode;
    QStringList playlist;
    int selectedIndex = 0;
};

struct MusicPlaybackQueueSession {
    int queueSessionId = 0;
    QString userId;
    bool isMeeting = false;
    MusicPlaybackMode mode = MusicPlaybackMode::single;
    QStringList playlist;
    int currentIndex = 0;
    std::optional<QString> currentUrl;
    std::optional<QString> preparedNextUrl;
    std::optional<int> preparedNextIndex;
    bool isPreparingNext = false;
    bool isAdvancing = false;

    std::optional<QString> pathAt(int index) const;
    int nextIndex() const;
    void clearPrepared();
    bool matches(bool meeting, const std::optional<QString>& user) const;
};

class MusicPlaybackQueueStore {
public:
    // The one store of the run.
    static MusicPlaybackQueueStore& instance();

    // Replaces whatever queue was held; an absent or empty user forgets it and gives nothing.
    MusicPlaybackQueueSession* configure(bool isMeeting, const std::optional<QString>& userId,
                                         const MusicSelectionResult& selection);
    MusicPlaybackQueueSession* sessionFor(bool isMeeting, const std::optional<QString>& userId);
    void clearFor(bool isMeeting, const std::optional<QString>& userId);

    // Forgets the queue and restarts the numbering, so that each test starts clean.
    void resetForTests();

private:
    int m_counter = 0;
    std::optional<MusicPlaybackQueueSession> m_session;
};

// The audio files directly inside a folder, sorted by their lower-cased path; empty when the
// folder is missing or cannot be read.
QStringList listAudioFilesInDirectory(const QString& folder);
