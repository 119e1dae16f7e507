#pragma once
// The composer's voice note on a private page: records up to 30 s from the selected microphone to
// a file of the run's private folder, shows the floating cancel/send pair meanwhile, sends the
// whole file as "send-voice-private" and shows a placeholder row at once, which turns into the
// failed look (playing the kept file) when no confirmation replaced it within 15 s. A confirmed
// note's file is removed then.

#include "voice_note_recorder.h"

#include "core/functions/result.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ChatBloc;
struct HomeModel;

class VoiceNoteController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0 is the public chat; any other value the open private chat.
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(int recordSeconds READ recordSeconds NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    // The button is offered on a private page while nothing is being recorded.
    // The recorder exists on private pages of a room that keeps voice notes (not in a meeting).
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool buttonShown READ buttonShown NOTIFY changed)
    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY changed)
public:
    static constexpr int kMaxSeconds = 30;
    // Placeholder rows and their two looks.
    static inline const QString kRowKind = QStringLiteral("voiceNote");
    static inline const QString kTempIdPrefix = QStringLiteral("temp_voice_");
    static inline const QString kStyle = QStringLiteral("15|000|0|0|0");
    // How long a placeholder waits for its confirmation; tests shorten it.
    static inline int failAfterMs = 15000;
    static inline int tickMs = 1000;
    // The microphone source; tests and the test-source setting replace the system default.
    static inline std::function<QString()> sourceProvider;

    explicit VoiceNoteController(QObject* parent = nullptr);
    ~VoiceNoteController() override;

    int page() const { return m_page; }
    void setPage(int page);
    bool recording() const { return m_recording; }
    bool sending() const { return m_sending; }
    int recordSeconds() const { return m_seconds; }
    QString counterText() const;
    bool available() const;
    bool buttonShown() const { return available() && !m_recording; }
    bool overlayShown() const { return m_overlay; }

    // The placeholder row of a note being sent (or, failed, no longer expected to arrive).
    static HomeModel placeholderRow(const QString& tempId, const QString& chatKey, const QString& localPath, bool failed);
    // "voice_note_<ms>.m4a" in the run's private voice-note folder.
    static Result<QString> newRecordingPath(qint64 nowMs);

    Q_INVOKABLE void start();
    Q_INVOKABLE void stopAndSend();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    void tick();
    void hideOverlay();
    void send(const QString& path);
    void settlePlaceholder(const QString& tempId, const QString& chatKey, const QString& path);

    QPointer<QObject> m_blocGuard;
    ChatBloc* m_bloc = nullptr;
    std::unique_ptr<VoiceNoteRecorder> m_recorder;
    QTimer m_timer;
    int m_page = 0;
    int m_seconds = 0;
    bool m_recording = false;
    bool m_sending = false;
    bool m_stopping = false;
    bool m_overlay = false;
};
