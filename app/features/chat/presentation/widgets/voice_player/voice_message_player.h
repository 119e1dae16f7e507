#pragma once
// One voice note inside a chat row: its own sound player, the play/pause button, the seek bar and
// the elapsed and total times. A note from the server plays from its address (http(s) or a path
// of the service only); the note just recorded on this computer plays from its local file. A
// "sending" player loads nothing and ignores taps; a "failed" one carries the warning badge.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MpvPlayer;

class VoiceMessagePlayerModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VoiceMessagePlayerModel)
    Q_PROPERTY(QString audioUrl READ audioUrl WRITE setAudioUrl NOTIFY sourceChanged)
    Q_PROPERTY(QString localFilePath READ localFilePath WRITE setLocalFilePath NOTIFY sourceChanged)
    Q_PROPERTY(bool sending READ sending WRITE setSending NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY colorChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    // Milliseconds, as numbers the view can take.
    Q_PROPERTY(double lengthMs READ lengthMsValue NOTIFY changed)
    Q_PROPERTY(double positionMs READ positionMsValue NOTIFY changed)
    Q_PROPERTY(double seekMaximum READ seekMaximumValue NOTIFY changed)
    Q_PROPERTY(double seekValue READ seekValueValue NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
public:
    // Used when the given colour is too light for the white marks.
    static inline const QColor kLightColorFallback = QColor(0x1E, 0x88, 0xE5);

    explicit VoiceMessagePlayerModel(QObject* parent = nullptr);
    ~VoiceMessagePlayerModel() override;

    QString audioUrl() const { return m_audioUrl; }
    void setAudioUrl(const QString& url);
    QString localFilePath() const { return m_localPath; }
    void setLocalFilePath(const QString& path);
    bool sending() const { return m_sending; }
    void setSending(bool sending);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor buttonColor() const { return buttonColorFor(m_color); }

    bool loading() const { return m_loading; }
    bool playing() const { return m_playing; }
    bool finished() const { return m_finished; }
    qint64 lengthMs() const { return m_lengthMs; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 seekMaximum() const { return m_lengthMs > 0 ? m_lengthMs : 1; }
    qint64 seekValue() const { return qBound<qint64>(0, m_positionMs, m_lengthMs); }
    double lengthMsValue() const { return double(lengthMs()); }
    double positionMsValue() const { return double(positionMs()); }
    double seekMaximumValue() const { return double(seekMaximum()); }
    double seekValueValue() const { return double(seekValue()); }
    QString positionText() const { return formatDuration(m_positionMs); }
    QString lengthText() const { return formatDuration(m_lengthMs); }

    // "mm:ss" with minutes and seconds each modulo 60.
    static QString formatDuration(qint64 ms);
    // The button's colour: the given one, or the blue fallback when its relative luminance is
    // above 0.5.
    static QColor buttonColorFor(const QColor& color);
    // What a note plays from: "file://" + the local path when there is one, else the address.
    static QString sourceFor(const QString& audioUrl, const QString& localFilePath);

    // The round button.
    Q_INVOKABLE void toggle();
    // The seek bar moved to that many milliseconds.
    Q_INVOKABLE void seekTo(double ms) { seekToMs(qint64(ms)); }
    void seekToMs(qint64 ms);

signals:
    void sourceChanged();
    void colorChanged();
    void changed();

private:
    void scheduleLoad();
    void load();
    bool open(double startSeconds, bool paused);
    void onEnded(int reason, const QString& error);

    std::unique_ptr<MpvPlayer> m_player;
    QString m_audioUrl;
    QString m_localPath;
    QColor m_color = QColor(Qt::black);
    bool m_sending = false;
    bool m_loadQueued = false;
    bool m_loading = true;
    bool m_playing = false;
    bool m_finished = false;
    // The file is held by the sound player; at its end the player lets it go and the next play
    // opens it again.
    bool m_open = false;
    qint64 m_lengthMs = 0;
    qint64 m_positionMs = 0;
};
