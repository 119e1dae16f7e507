/*
 * Builds redacted JSON events, holds them in a queue and posts them in batches together with the
 * current context. Events enter through submit(), which requires a base address, prior activation
 * and a match in the allow-list; they leave through flush(), started by the timer or by a full
 * batch. One flush runs at a time, guarded by m_sending, and the failure count it keeps sets the
 * wait before the next post. A failed batch returns to the front of the queue, so the order of
 * events survives retries.
 */
#include "core/diagnostics/server_logger.h"

#include "core/diagnostics/redaction.h"
#include "core/functions/url_join.h"
#include "http_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSysInfo>
#include <QtCore/QTimeZone>

#include <chrono>

namespace {

// Used by both the allow-list and the message builder; ServerLog::micInitialization repeats this
// text as its event name, so a change here must be made there too or the reports are no longer
// queued.
const QString kMicInitEvent = QStringLiteral("[mic-init] media-device-initialization");

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// UTC, ISO-8601, to the microsecond, with a "Z" suffix.
QString timestampNow()
{
    // The clock is read once so that both parts belong to the same instant: 1234567 microseconds
    // give 1234 ms, printed as "01.234", and the remainder 567, padded to three digits, for
    // "01.234567Z".
    const qint64 micros = nowMicros();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + QStringLiteral("%1Z").arg(micros % 1000, 3, 10, QLatin1Char('0'));
}

// The service knows this client as its Windows desktop build; the value stays what it expects.
QString platformName() { return QStringLiteral("windows"); }

bool isMap(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

} // namespace

ServerLogger::ServerLogger(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_sessionId(createSessionId())
{
    // isEnabled() only tests this string for emptiness, so it must be normalised before anything
    // else asks.
    m_options.baseAddress = normalizeBaseAddress(m_options.baseAddress);
    m_context = {{QStringLiteral("sessionId"), m_sessionId},
                 {QStringLiteral("device"), QVariantMap()},
                 {QStringLiteral("app"), QVariantMap()},
                 {QStringLiteral("user"), QVariantMap()},
                 {QStringLiteral("room"), QVariantMap()}};
    // The timer is only prepared here; initialize() starts it, so a logger that is never activated
    // does no periodic work.
    m_flushTimer.setInterval(m_options.flushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(); });
}

ServerLogger::~ServerLogger()
{
    // A post still under way is dropped here, while the queue it would write back to exists.
    m_http.reset();
}

QString ServerLogger::normalizeBaseAddress(const QString& address)
{
    // An address made only of slashes ends up empty, which switches the logger off.
    QString base = address.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

bool ServerLogger::isAllowedDashboardLog(const QString& message, const QString& eventName, const QString& tag)
{
    if (tag == QLatin1String("mic-init") && (eventName == kMicInitEvent || message == kMicInitEvent))
        return true;
    if (tag == QLatin1String("music-upload") || tag == QLatin1String("music-player"))
        return true;
    // Without an event name, as for warnings and errors, the message itself must carry the prefix.
    const QString name = eventName.isEmpty() ? message : eventName;
    return name.startsWith(QLatin1String("[music-upload]")) || name.startsWith(QLatin1String("[music-player]"));
}

QString ServerLogger::createSessionId()
{
    QString id = QStringLiteral("sl-") + QString::number(nowMicros(), 36) + u'-';
    for (int i = 0; i < 6; ++i)
        id += QString::number(QRandomGenerator::global()->bounded(36), 36);
    return id;
}

int ServerLogger::backoffSeconds(int failures)
{
    if (failures <= 0)
        return 0;
    // The exponent is capped at 5 before shifting, so a long run of failures cannot overflow the
    // shift: 1 failure gives 2, 4 give 16, and 5 or more give 32, cut to 30.
    return qMin(1 << qMin(failures, 5), 30);
}

QString ServerLogger::desktopTag(const QString& tag)
{
    const QString t = tag.trimmed();
    return t.startsWith(QLatin1String("desktop-")) ? t : QStringLiteral("desktop-") + t;
}

QString ServerLogger::micInitializationMessage(const QVariantMap& data, const QString& stage)
{
    // A missing or null entry shows as "-", so the message keeps the same fields in the same order
    // whatever the data holds.
    auto field = [&](const char* key) {
        const QVariant v = data.value(QLatin1String(key));
        return v.isNull() ? QStringLiteral("-") : v.toString();
    };
    QString selected = QStringLiteral("-");
    const QVariant input = data.value(QStringLiteral("selectedAudioInput"));
    if (isMap(input)) {
        const QVariantMap m = input.toMap();
        selected = m.value(QStringLiteral("label")).toString();
        // The device id stands in for an empty label. Either is cut after 48 characters, so a
        // 60-character label becomes 51 with the dots.
        if (selected.isEmpty())
            selected = m.value(QStringLiteral("deviceId")).toString();
        if (selected.size() > 48)
            selected = selected.left(48) + QStringLiteral("...");
    }
    QStringList parts = {QStringLiteral("stage=") + stage,
                         QStringLiteral("permission=") + field("microphonePermission"),
                         QStringLiteral("audioInputs=") + field("audioInputsCount"),
                         QStringLiteral("hasAudioInput=") + field("hasAudioInput"),
                         QStringLiteral("selectedAudioInput=") + selected};
    const QString error = data.value(QStringLiteral("error")).toString();
    if (!error.isEmpty())
        parts.append(QStringLiteral("error=") + error);
    return kMicInitEvent + u' ' + parts.join(u' ');
}

QVariantMap ServerLogger::stageData(const QString& stage, const QVariantMap& data)
{
    QVariantMap m{{QStringLiteral("stage"), stage}};
    m.insert(data);
    return m;
}

void ServerLogger::initialize()
{
    if (!isEnabled())
        return;
    // Set before the early return below, so a repeated call still leaves the logger active while
    // the one-time setup is not run again.
    m_active = true;
    if (m_initialised)
        return;
    m_initialised = true;
    if (!m_http)
        m_http = std::make_unique<HttpClient>();
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
    loadStaticContext();
}

void ServerLogger::activate()
{
    if (!isEnabled() || m_active)
        return;
    m_active = true;
    initialize();
}

void ServerLogger::submit(const Submission& s)
{
    if (!isEnabled() || !m_active)
        return;
    if (!isAllowedDashboardLog(s.message, s.eventName, s.tag))
        return;
    if (!m_initialised)
        initialize();

    QJsonObject event;
    try {
        // The number is only tentative here; m_sequence advances after the event is built, so an
        // event dropped by the catch leaves no gap. The first event gets 1.
        event.insert(QStringLiteral("seq"), m_sequence + 1);
        event.insert(QStringLiteral("timestamp"), timestampNow());
        event.insert(QStringLiteral("level"), s.level);
        if (!s.tag.isEmpty())
            event.insert(QStringLiteral("tag"), s.tag);
        if (!s.eventName.isEmpty())
            event.insert(QStringLiteral("eventName"), redaction::redactText(s.eventName));
        // Free texts can carry a printed address with its query: they are redacted like the data.
        event.insert(QStringLiteral("message"), redaction::redactText(s.message));
        if (!s.data.isEmpty())
            event.insert(QStringLiteral("attrs"), QJsonValue::fromVariant(redaction::safeValue(s.data)));
        // Null means there is no error, while an empty but non-null text is still sent as an empty
        // field.
        if (!s.error.isNull())
            event.insert(QStringLiteral("error"), redaction::redactText(s.error));
        if (!s.stackTrace.isNull())
            event.insert(QStringLiteral("stackTrace"), redaction::redactText(s.stackTrace));
    } catch (...) {
        return; // an event that cannot be built is dropped; the caller never sees a failure
    }
    ++m_sequence;
    m_queue.append(event);
    trimQueue();
    // A full batch does not wait for the timer. While a flush is under way this call returns at
    // once and the events stay queued.
    if (m_queue.size() >= kBatchSize)
        flush();
}

void ServerLogger::setUserContext(const QString& id, const QString& name)
{
    if (!isEnabled())
        return;
    // The map is copied out, changed and stored back. An empty id or name leaves the earlier value
    // in place, so the parts can arrive in separate calls.
    QVariantMap user = m_context.value(QStringLiteral("user")).toMap();
    if (!id.isEmpty())
        user.insert(QStringLiteral("id"), id);
    if (!name.isEmpty())
        user.insert(QStringLiteral("name"), name);
    m_context.insert(QStringLiteral("user"), user);
}

void ServerLogger::setRoomContext(const QString& id, const std::optional<QString>& name, std::optional<bool> isMeeting)
{
    if (!isEnabled())
        return;
    QVariantMap room = m_context.value(QStringLiteral("room")).toMap();
    if (!id.isEmpty())
        room.insert(QStringLiteral("id"), id);
    if (name && !name->isEmpty())
        room.insert(QStringLiteral("name"), *name);
    // Tested for presence, not truth: an explicit false is stored, while nullopt keeps the earlier
    // value.
    if (isMeeting)
        room.insert(QStringLiteral("isMeeting"), *isMeeting);
    m_context.insert(QStringLiteral("room"), room);
}

QFuture<void> ServerLogger::flush()
{
    if (!isEnabled() || m_sending || m_queue.isEmpty())
        return QtFuture::makeReadyFuture();
    // Set before any back-off wait, so timer ticks during the wait cannot start a second post.
    m_sending = true;
    if (!m_http)
        m_http = std::make_unique<HttpClient>();

    // Shared because QPromise cannot be copied, and both the posting lambda and the response
    // handler need it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();

    auto post = [this, promise] {
        // The batch is taken when the post starts, not when flush() was called, so events queued
        // during the back-off wait can still join it. With 300 queued, three successful flushes
        // send 120, 120 and 60.
        const qsizetype count = qMin<qsizetype>(m_queue.size(), kBatchSize);
        if (count == 0) {
            m_sending = false;
            promise->finish();
            return;
        }
        const QList<QJsonObject> batch = m_queue.first(count);
        // The batch leaves the queue before sending; the response handler keeps its own copy to
        // put back on failure.
        m_queue.remove(0, count);

        QJsonArray events;
        for (const QJsonObject& e : batch)
            events.append(e);
        // The context is read at posting time, so it describes the user and room of that moment,
        // not of each event.
        const QJsonObject body{{QStringLiteral("sessionId"), m_sessionId},
                               {QStringLiteral("context"), QJsonValue::fromVariant(redaction::safeValue(m_context))},
                               {QStringLiteral("events"), events}};
        HttpRequest request = HttpRequest::post(urlJoin(QUrl(m_options.baseAddress), QStringLiteral("/api/logs/batch")));
        request.json(QJsonDocument(body));
        request.connectTimeoutMs = m_options.timeoutMs;
        request.readTimeoutMs = m_options.timeoutMs;

        // Passing this as context runs the handler on the logger's thread, where the queue and
        // flags are used without a lock.
        m_http->send(std::move(request)).then(this, [this, batch, promise](const HttpResponse& response) {
            if (response.ok()) {
                m_failures = 0;
            } else {
                ++m_failures;
                // The failed events go back in front, in their order, so they are retried first.
                m_queue = batch + m_queue;
                trimQueue();
            }
            m_sending = false;
            promise->finish();
        });
    };

    // After two failures with the default unit of 1000 ms the wait is 4 * 1000 = 4000 ms; with no
    // failures the post starts inside this call.
    const int waitMs = backoffSeconds(m_failures) * m_options.backoffUnitMs;
    if (waitMs > 0)
        QTimer::singleShot(waitMs, this, post);
    else
        post();
    return done;
}

void ServerLogger::trimQueue()
{
    // The oldest events go first: 3120 after a returned batch means the first 120 are removed.
    if (m_queue.size() > kMaxQueue)
        m_queue.remove(0, m_queue.size() - kMaxQueue);
}

void ServerLogger::loadStaticContext()
{
    // Replaces only the app and device entries, so user and room details set before initialisation
    // are kept.
    m_context.insert(QStringLiteral("app"),
                     QVariantMap{{QStringLiteral("version"), QCoreApplication::applicationVersion()},
                                 {QStringLiteral("build"), QString()},
                                 {QStringLiteral("packageName"), QCoreApplication::applicationName()}});
    const QVariantMap device{{QStringLiteral("platform"), platformName()},
                             {QStringLiteral("locale"), QLocale::system().bcp47Name()},
                             {QStringLiteral("timezone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())},
                             {QStringLiteral("model"), QSysInfo::machineHostName()},
                             {QStringLiteral("osVersion"), QSysInfo::prettyProductName()}};
    m_context.insert(QStringLiteral("device"), device);
}
