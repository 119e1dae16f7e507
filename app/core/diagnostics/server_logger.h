#pragma once
// The remote diagnostics logger behind ServerLog: keeps the allow-listed events in a bounded
// queue and posts them in batches, with the device, application, user and room context, to the
// diagnostics endpoint. Failed posts keep their events and back off.

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

class HttpClient;

class ServerLogger : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString baseAddress;        // empty: the logger is off
        int flushIntervalMs = 2000;
        int backoffUnitMs = 1000;   // the back-off waits are 2, 4, 8, 16 and 30 of these
        int timeoutMs = 8000;       // connect and read time-outs of a post
    };

    // One submission (the common step of every submit operation).
    struct Submission {
        QString level;              // "event", "warn" or "error"
        QString message;
        QVariantMap data;
        QString tag;
        QString eventName;          // omitted when empty
        QString error;              // omitted when null
        QString stackTrace;         // omitted when null
    };

    static constexpr int kMaxQueue = 3000;
    static constexpr int kBatchSize = 120;

    explicit ServerLogger(Options options, QObject* parent = nullptr);
    ~ServerLogger() override;

    // Trimmed, with every trailing "/" removed.
    static QString normalizeBaseAddress(const QString& address);
    // Whether an event goes to the endpoint at all: microphone start-up reports and the music
    // upload and player events.
    static bool isAllowedDashboardLog(const QString& message, const QString& eventName, const QString& tag);
    // "sl-", the time in microseconds in base 36, "-" and 6 random base-36 digits.
    static QString createSessionId();
    // Seconds to wait before the next post after that many failures in a row (0: none).
    static int backoffSeconds(int failures);
    // The tag trimmed, with "desktop-" in front unless it is already there.
    static QString desktopTag(const QString& tag);
    // "[mic-init] media-device-initialization stage=... permission=... ...".
    static QString micInitializationMessage(const QVariantMap& data, const QString& stage);
    // {"stage": stage} with every entry of data added (an own "stage" in data wins).
    static QVariantMap stageData(const QString& stage, const QVariantMap& data);

    QString baseAddress() const { return m_options.baseAddress; }
    bool isEnabled() const { return !m_options.baseAddress.isEmpty(); }
    bool isActive() const { return m_active; }
    QString sessionId() const { return m_sessionId; }
    QVariantMap context() const { return m_context; }
    qsizetype queuedCount() const { return m_queue.size(); }
    int failureCount() const { return m_failures; }

    void initialize();
    void activate();
    void submit(const Submission& submission);
    void setUserContext(const QString& id, const QString& name);
    void setRoomContext(const QString& id, const std::optional<QString>& name, std::optional<bool> isMeeting);

    // Sends one batch of at most 120 events; does nothing while another flush (or its back-off
    // wait) is under way. The future finishes when this flush is over.
    QFuture<void> flush();

private:
    void loadStaticContext();
    void trimQueue();

    Options m_options;
    QString m_sessionId;
    QVariantMap m_context;
    QList<QJsonObject> m_queue;
    qint64 m_sequence = 0;
    int m_failures = 0;
    bool m_active = false;
    bool m_initialised = false;
    bool m_sending = false;
    QTimer m_flushTimer;
    std::unique_ptr<HttpClient> m_http;
};
