#pragma once
// The diagnostics of one music upload: every record carries the caller's context, the upload id,
// the file, the address and the progress so far; progress reports are logged in 25 % steps, and
// a server that stays silent after the last byte is reported once.

#include "features/chat/data/remote/chat_fetcher.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

class MusicUploadDiagnostics {
public:
    enum class Level { Event, Warn, Error };
    struct Record {
        Level level = Level::Event;
        QString stage;
        QVariantMap data;
        bool flushNow = false;
        QString error;
        QString stackTrace;
    };
    using Sink = std::function<void(const Record&)>;

    // fileInfo is MusicUploadLog::fileInfo of the file; the sink defaults to MusicUploadLog.
    MusicUploadDiagnostics(QVariantMap context, ChatFetcher::SnapshotProvider snapshot, QString uploadId,
                           QVariantMap fileInfo, QString endpoint, int responseWaitMs, Sink sink = {});
    ~MusicUploadDiagnostics();
    MusicUploadDiagnostics(const MusicUploadDiagnostics&) = delete;
    MusicUploadDiagnostics& operator=(const MusicUploadDiagnostics&) = delete;

    const QString& uploadId() const { return m_uploadId; }

    // The shared keys, then the record's own.
    QVariantMap record(const QVariantMap& own = {}) const;

    void event(const QString& stage, const QVariantMap& own = {}, bool flushNow = false);
    void warn(const QString& stage, const QVariantMap& own = {});
    void error(const QString& stage, const QVariantMap& own, const QString& error, const QString& stackTrace = {});

    // One progress report of the request body.
    void progress(qint64 sent, qint64 total);
    // The answer (or an error) arrived: the silence warning is called off and the clock stops.
    void answered();

    // Sends records to MusicUploadLog.
    static Sink musicUploadLogSink();

private:
    void submit(Level level, const QString& stage, const QVariantMap& own, bool flushNow = false,
                const QString& error = {}, const QString& stackTrace = {});
    qint64 elapsedMs() const;

    QVariantMap m_context;
    ChatFetcher::SnapshotProvider m_snapshot;
    QString m_uploadId;
    QVariantMap m_fileInfo;
    QString m_endpoint;
    int m_responseWaitMs;
    Sink m_sink;

    QElapsedTimer m_clock;
    std::optional<qint64> m_stoppedAtMs;
    std::optional<qint64> m_sentBytes;
    std::optional<qint64> m_totalBytes;
    std::optional<int> m_lastBucket;
    bool m_allSent = false;
    bool m_answered = false;
    std::unique_ptr<QTimer> m_responseWait;
};
