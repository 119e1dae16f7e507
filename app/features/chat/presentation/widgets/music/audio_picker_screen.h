#pragma once
// Picking music to share: one local file from the system's chooser, then how it is to play (the
// same song over and over, or every audio file of its folder in turn). Also the progress dialog
// shown while a picked file uploads.

#include "features/chat/presentation/controllers/room_dialog_controller.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include <QtCore/QUrl>

#include <functional>
#include <optional>

class AudioPickerScreen {
public:
    using Done = std::function<void(const std::optional<MusicSelectionResult>&)>;
    using PathDone = std::function<void(const QString& path)>; // "" when cancelled
    using ModeDone = std::function<void(std::optional<MusicPlaybackMode>)>;

    // The two dialogs; by default the views below, shown through the dialog host.
    struct Hooks {
        std::function<void(PathDone)> pickFile;
        std::function<void(ModeDone)> chooseMode;
    };
    static Hooks& hooks();

    // The file, then the mode; nothing when either is cancelled.
    static void pickWithPlaybackMode(Done done);
    static void _showPlaybackModeChooser(ModeDone done);
    // What a pick gives once file and mode are known: for play-all the audio files of the file's
    // folder with the file's place among them (the front when it is not an audio file).
    static MusicSelectionResult selectionFor(const QString& path, MusicPlaybackMode mode);
};

// The system's chooser for one file of any type; answers once.
class AudioFileRequest : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AudioFileRequest::show()")
public:
    static inline const QString kDialogName = QStringLiteral("audioFilePicker");
    static AudioFileRequest* show(AudioPickerScreen::PathDone done);

    Q_INVOKABLE void picked(const QUrl& file);
    Q_INVOKABLE void cancelled();

private:
    explicit AudioFileRequest(AudioPickerScreen::PathDone done);
    void finish(const QString& path);
    AudioPickerScreen::PathDone m_done;
};

// The modal choice between repeating the song and playing the whole folder; a tap outside
// dismisses it without a choice.
class PlaybackModeChooser : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PlaybackModeChooser::show()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString repeatOneLabel READ repeatOneLabel CONSTANT)
    Q_PROPERTY(QString playAllLabel READ playAllLabel CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("musicModeChooser");
    static PlaybackModeChooser* show(AudioPickerScreen::ModeDone done);

    QString title() const { return QStringLiteral("اختر طريقة التشغيل"); }
    QString repeatOneLabel() const { return QStringLiteral("تكرار نفس الأغنية"); }
    QString playAllLabel() const { return QStringLiteral("تشغيل الكل"); }

    Q_INVOKABLE void chooseRepeatOne();
    Q_INVOKABLE void choosePlayAll();

private:
    explicit PlaybackModeChooser(AudioPickerScreen::ModeDone done);
    void finish(std::optional<MusicPlaybackMode> mode);
    AudioPickerScreen::ModeDone m_done;
};

// The upload's progress: a spinner over a whole percentage; only the flow closes it.
class MusicUploadProgress : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MusicUploadProgress::show()")
    Q_PROPERTY(int percent READ percent NOTIFY percentChanged)
    Q_PROPERTY(QString text READ text NOTIFY percentChanged)
public:
    static inline const QString kDialogName = QStringLiteral("musicUploadProgress");
    static MusicUploadProgress* show();

    int percent() const { return m_percent; }
    QString text() const { return QString::number(m_percent) + QLatin1Char('%'); }
    // Bytes sent of the total; ignored while the total is unknown.
    void setProgress(qint64 sent, qint64 total);

signals:
    void percentChanged();

private:
    MusicUploadProgress() = default;
    int m_percent = 0;
};
