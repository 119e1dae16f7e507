/*
 * Asks for an audio file, then for a playback mode, and answers the caller with one selection, or
 * with nothing if either step is cancelled. Each dialog controller holds its callback until
 * finish() takes it out, so an answer is delivered once. The two steps go through replaceable
 * hooks, whose defaults open the dialogs. A separate progress dialog turns byte counts into a
 * percentage.
 */
#include "features/chat/presentation/widgets/music/audio_picker_screen.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <memory>

namespace {

const QString kViews = QStringLiteral("qrc:/qt/qml/Morvex/RoomMusic/");

} // namespace

AudioPickerScreen::Hooks& AudioPickerScreen::hooks()
{
    // Built on the first call and handed out by reference, so a hook assigned by a caller serves
    // all later picks.
    static Hooks h{[](PathDone done) { AudioFileRequest::show(std::move(done)); },
                   [](ModeDone done) { PlaybackModeChooser::show(std::move(done)); }};
    return h;
}

MusicSelectionResult AudioPickerScreen::selectionFor(const QString& path, MusicPlaybackMode mode)
{
    if (mode != MusicPlaybackMode::playAll)
        return MusicSelectionResult(path, mode, {path}, 0);
    const QStringList files = listAudioFilesInDirectory(QFileInfo(path).absolutePath());
    // The match is on the exact path text. The second of three files gives 1; a path not in the
    // listing gives -1, which becomes 0, the first file.
    const int at = int(files.indexOf(path));
    return MusicSelectionResult(path, mode, files, std::max(at, 0));
}

void AudioPickerScreen::_showPlaybackModeChooser(ModeDone done)
{
    hooks().chooseMode(std::move(done));
}

void AudioPickerScreen::pickWithPlaybackMode(Done done)
{
    // Both nested callbacks need the one answer function and may run after this method has
    // returned, so they share its ownership.
    auto shared = std::make_shared<Done>(std::move(done));
    hooks().pickFile([shared](const QString& path) {
        // An empty path means cancelled, and the mode is then not asked for.
        if (path.isEmpty()) {
            (*shared)(std::nullopt);
            return;
        }
        _showPlaybackModeChooser([shared, path](std::optional<MusicPlaybackMode> mode) {
            if (!mode)
                (*shared)(std::nullopt);
            else
                (*shared)(selectionFor(path, *mode));
        });
    });
}

// A view closed any other way (a tap outside, every dialog closed) answers "cancelled".
AudioFileRequest::AudioFileRequest(AudioPickerScreen::PathDone done) : m_done(std::move(done))
{
    connect(this, &RoomDialogController::closed, this, [this] { finish(QString()); });
}

AudioFileRequest* AudioFileRequest::show(AudioPickerScreen::PathDone done)
{
    auto* request = new AudioFileRequest(std::move(done));
    request->showAs(kDialogName, kViews + QStringLiteral("AudioFileDialog.qml"));
    return request;
}

// A URL that is not a local file ends as an empty path, the same answer as a cancel.
void AudioFileRequest::picked(const QUrl& file) { finish(file.isLocalFile() ? file.toLocalFile() : QString()); }

void AudioFileRequest::cancelled() { finish(QString()); }

void AudioFileRequest::finish(const QString& path)
{
    // Emptied before close(), because closing can come back here through the closed signal; that
    // second call then finds no callback. The local copy is called last, after this dialog was
    // told to close, so the callback can open the next one.
    auto done = std::exchange(m_done, nullptr);
    close();
    if (done)
        done(path);
}

PlaybackModeChooser::PlaybackModeChooser(AudioPickerScreen::ModeDone done) : m_done(std::move(done))
{
    connect(this, &RoomDialogController::closed, this, [this] { finish(std::nullopt); });
}

PlaybackModeChooser* PlaybackModeChooser::show(AudioPickerScreen::ModeDone done)
{
    auto* chooser = new PlaybackModeChooser(std::move(done));
    chooser->showAs(kDialogName, kViews + QStringLiteral("PlaybackModeChooserDialog.qml"));
    return chooser;
}

void PlaybackModeChooser::chooseRepeatOne() { finish(MusicPlaybackMode::repeatOne); }

void PlaybackModeChooser::choosePlayAll() { finish(MusicPlaybackMode::playAll); }

void PlaybackModeChooser::finish(std::optional<MusicPlaybackMode> mode)
{
    // The first answer counts: closing after a choice reports the close too.
    auto done = std::exchange(m_done, nullptr);
    close();
    if (done)
        done(mode);
}

MusicUploadProgress* MusicUploadProgress::show()
{
    auto* progress = new MusicUploadProgress();
    progress->showAs(kDialogName, kViews + QStringLiteral("MusicUploadProgressDialog.qml"));
    return progress;
}

void MusicUploadProgress::setProgress(qint64 sent, qint64 total)
{
    // Without a known total the last percentage stays, and the division below never sees zero.
    if (total <= 0)
        return;
    // Integer division rounds down: 1999 of 2000 bytes gives 99, so 100 appears only once sent
    // reaches total. The clamp holds larger counts at 100.
    const int percent = int(std::clamp<qint64>(sent * 100 / total, 0, 100));
    if (percent == m_percent)
        return;
    m_percent = percent;
    emit percentChanged();
}
