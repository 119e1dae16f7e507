#pragma once
// The state of the dialog that previews one entry-effect option: the address of its video (drawn
// by an EntryPreviewVideo in the view) or picture, the sound of a picture option played here, and
// the error text once something cannot be played. Only web addresses are played; a closed preview
// ignores late player errors.

#include "mpv_player.h"
#include "mpv_video_item.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ProfileEntryOptionPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {slot, media, sound}, set before open().
    Q_PROPERTY(QVariantMap option READ option WRITE setOption NOTIFY optionChanged)
    Q_PROPERTY(int slot READ slot NOTIFY optionChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY optionChanged)
    Q_PROPERTY(QString title READ title NOTIFY optionChanged)
    // Set while open: the video to play, or the picture to show.
    Q_PROPERTY(QUrl videoSource READ videoSource NOTIFY stateChanged)
    Q_PROPERTY(QUrl pictureSource READ pictureSource NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool soundPlaying READ soundPlaying NOTIFY stateChanged)
public:
    static inline const QString kPlaybackFailed = QStringLiteral("تعذر تشغيل المعاينة");

    explicit ProfileEntryOptionPreview(QObject* parent = nullptr);
    ~ProfileEntryOptionPreview() override;

    QVariantMap option() const { return m_option; }
    void setOption(const QVariantMap& option);
    int slot() const { return m_option.value(QStringLiteral("slot")).toInt(); }
    bool isVideo() const;
    QString title() const;
    QUrl videoSource() const { return m_videoSource; }
    QUrl pictureSource() const { return m_pictureSource; }
    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }
    bool soundPlaying() const { return m_sound && m_sound->isPlaying(); }
    MpvPlayer* soundPlayer() const { return m_sound.get(); }

    // Options of the sound player (tests choose the "null" audio output).
    static MpvPlayer::Options& soundOptions();

    // Starts the preview: a video's address for the view, or a picture's with its sound playing.
    Q_INVOKABLE void open();
    // Stops the sound and forgets the player; later errors change nothing.
    Q_INVOKABLE void close();
    // The view's video could not be played.
    Q_INVOKABLE void playbackFailed();

signals:
    void optionChanged();
    void stateChanged();

private:
    void fail();

    QVariantMap m_option;
    QUrl m_videoSource;
    QUrl m_pictureSource;
    bool m_open = false;
    QString m_error;
    std::unique_ptr<MpvPlayer> m_sound;
};

// The preview's video view: libmpv drawn in Qt Quick, playing the clip once with its own sound.
class EntryPreviewVideo : public MpvVideoItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit EntryPreviewVideo(QQuickItem* parent = nullptr) : MpvVideoItem(parent) {}
};
