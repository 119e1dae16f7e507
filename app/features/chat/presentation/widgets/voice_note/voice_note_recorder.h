#pragma once
// Records one voice note from a microphone to an AAC-LC file in an MP4 container (128 kbit/s,
// 44.1 kHz, two channels) with GStreamer. The microphone is taken raw: no gain control, echo
// cancellation or noise suppression. Stopping finishes the file (the container is written at the
// end of the stream) before the path is handed back.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <functional>

class VoiceNoteRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kBitrate = 128000;
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    explicit VoiceNoteRecorder(QObject* parent = nullptr);
    ~VoiceNoteRecorder() override;

    // The GStreamer source for the microphone: the test tone when the run's media settings ask
    // for test sources, otherwise the PulseAudio input with that device id (its default when
    // empty).
    static QString sourceFor(const QString& deviceId);
    // The first AAC encoder this GStreamer has; empty when none.
    static QString encoderName();

    // Starts recording into path (replaced if present). False with errorString() when the
    // pipeline cannot be made or started.
    bool start(const QString& path, const QString& source);
    bool isRecording() const { return m_pipeline != nullptr; }
    QString errorString() const { return m_error; }

    // Ends the recording; done gets the file's path once it is complete, or "" when nothing was
    // recording. done runs on this object's thread, never inside stop().
    void stop(std::function<void(const QString& path)> done);
    // Ends at once without finishing the file; gives the path that was being written.
    QString abandon();

private:
    void poll();
    void finish();

    void* m_pipeline = nullptr; // GstElement
    QString m_path;
    QString m_error;
    QTimer m_poll;
    int m_waitedMs = 0;
    std::function<void(const QString& path)> m_done;
};
