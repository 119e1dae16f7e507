/*
 * Follows one music upload and hands a record of each reported stage to a sink. Every record is
 * assembled by record() from the fixed context, a fresh snapshot, the elapsed time and the latest
 * byte counts. progress() keeps those counts and starts a timer once all bytes are out; answered()
 * stops it and freezes the clock. The owner should therefore call answered() before it reports the
 * outcome.
 */
#include "features/chat/data/remote/music_upload_diagnostics.h"

#include "core/diagnostics/music_upload_log.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

MusicUploadDiagnostics::MusicUploadDiagnostics(QVariantMap context, ChatFetcher::SnapshotProvider snapshot,
                                               QString uploadId, QVariantMap fileInfo, QString endpoint,
                                               int responseWaitMs, Sink sink)
    : m_context(std::move(context))
    , m_snapshot(std::move(snapshot))
    , m_uploadId(std::move(uploadId))
    , m_fileInfo(std::move(fileInfo))
    , m_endpoint(std::move(endpoint))
    , m_responseWaitMs(responseWaitMs)
    , m_sink(sink ? std::move(sink) : musicUploadLogSink())
{
    // Elapsed times count from construction, so the reading of the file is included.
    m_clock.start();
}

MusicUploadDiagnostics::~MusicUploadDiagnostics() = default;

MusicUploadDiagnostics::Sink MusicUploadDiagnostics::musicUploadLogSink()
{
    return [](const Record& r) {
        switch (r.level) {
        case Level::Event:
            MusicUploadLog::event(r.stage, r.data, r.flushNow);
            break;
        case Level::Warn:
            MusicUploadLog::warn(r.stage, r.data);
            break;
        case Level::Error:
            MusicUploadLog::error(r.stage, r.data, r.error, r.stackTrace);
            break;
        }
    };
}

qint64 MusicUploadDiagnostics::elapsedMs() const
{
    // Once answered() has fixed a time, later records repeat it instead of counting on.
    return m_stoppedAtMs ? *m_stoppedAtMs : m_clock.elapsed();
}

QVariantMap MusicUploadDiagnostics::record(const QVariantMap& own) const
{
    // The order of the inserts decides which value wins: the context comes first and may be
    // overwritten by the standard entries.
    QVariantMap data = m_context;
    if (m_snapshot) {
        const QVariantMap snapshot = MusicUploadLog::safeSnapshot(m_snapshot);
        if (!snapshot.isEmpty())
            data.insert(QStringLiteral("snapshot"), snapshot);
    }
    data.insert(QStringLiteral("uploadId"), m_uploadId);
    data.insert(QStringLiteral("file"), m_fileInfo);
    data.insert(QStringLiteral("endpoint"), m_endpoint);
    data.insert(QStringLiteral("elapsedMs"), elapsedMs());
    // The byte counts are absent until the first progress() call, which keeps "not known yet"
    // apart from 0.
    if (m_sentBytes)
        data.insert(QStringLiteral("sentBytes"), *m_sentBytes);
    if (m_totalBytes)
        data.insert(QStringLiteral("totalBytes"), *m_totalBytes);
    if (m_sentBytes && m_totalBytes && *m_totalBytes > 0) {
        const double percent = std::clamp(double(*m_sentBytes) / double(*m_totalBytes) * 100.0, 0.0, 100.0);
        data.insert(QStringLiteral("progressPercent"), percent);
    }
    // Last, so a stage's own entries replace standard ones of the same name.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

void MusicUploadDiagnostics::submit(Level level, const QString& stage, const QVariantMap& own, bool flushNow,
                                    const QString& error, const QString& stackTrace)
{
    m_sink(Record{level, stage, record(own), flushNow, error, stackTrace});
}

void MusicUploadDiagnostics::event(const QString& stage, const QVariantMap& own, bool flushNow)
{
    submit(Level::Event, stage, own, flushNow);
}

void MusicUploadDiagnostics::warn(const QString& stage, const QVariantMap& own)
{
    submit(Level::Warn, stage, own);
}

void MusicUploadDiagnostics::error(const QString& stage, const QVariantMap& own, const QString& error,
                                   const QString& stackTrace)
{
    submit(Level::Error, stage, own, false, error, stackTrace);
}

void MusicUploadDiagnostics::progress(qint64 sent, qint64 total)
{
    // Stored before any event below, because record() reads them for the same report.
    m_sentBytes = sent;
    m_totalBytes = total;
    if (total > 0) {
        const double exact = std::clamp(double(sent) / double(total) * 100.0, 0.0, 100.0);
        const int percent = int(std::floor(exact));
        // Integer division rounds down to a quarter: 60 / 25 is 2, which gives 50.
        const int bucket = percent == 100 ? 100 : percent / 25 * 25;
        // Nothing is reported below 25, and a repeated bucket is skipped. A jump from 20 to 80
        // percent reports 75 alone.
        if (bucket >= 25 && m_lastBucket != bucket) {
            event(QStringLiteral("upload-progress"),
                  {{QStringLiteral("progressBucket"), bucket}, {QStringLiteral("progressPercentRounded"), percent}});
            m_lastBucket = bucket;
        }
        // The flag keeps repeated final progress calls from starting a second wait.
        if (!m_allSent && sent >= total) {
            m_allSent = true;
            event(QStringLiteral("bytes-sent-waiting-for-server-response"), {}, true);
            m_responseWait = std::make_unique<QTimer>();
            m_responseWait->setSingleShot(true);
            // The timer belongs to this object and its connection goes with it, so the captured
            // pointer is not used after destruction.
            QObject::connect(m_responseWait.get(), &QTimer::timeout, [this] {
                if (m_answered)
                    return;
                warn(QStringLiteral("server-response-still-pending-after-100-percent"),
                     {{QStringLiteral("waitAfterProgressCompleteMs"), m_responseWaitMs}});
            });
            m_responseWait->start(m_responseWaitMs);
        }
    } else if (m_lastBucket != 0) {
        // The branch above stores 25 or more, so 0 is free to mark that the unknown total was
        // reported; repeated calls then stay silent.
        m_lastBucket = 0;
        event(QStringLiteral("upload-progress-total-unknown"),
              {{QStringLiteral("sentBytes"), sent}, {QStringLiteral("totalBytesKnown"), false}});
    }
}

void MusicUploadDiagnostics::answered()
{
    m_answered = true;
    if (m_responseWait)
        m_responseWait->stop();
    // The first call fixes the time; a repeated one leaves it unchanged.
    if (!m_stoppedAtMs)
        m_stoppedAtMs = m_clock.elapsed();
}
