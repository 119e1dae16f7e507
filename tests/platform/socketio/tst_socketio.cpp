// SocketIoClient against the real socket.io server of the test backend, plus its pure parts.

#include "engine_io_handshake.h"
#include "socket_io_client.h"
#include "socket_io_options.h"
#include "socket_io_packet.h"
#include "test_backend.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <optional>

namespace {

// Heartbeat of the backend: short, so that losing it shows quickly, but with room for a loaded
// sanitizer build that is busy with a 5 MB payload to answer in time.
constexpr int kPingIntervalMs = 250;
// Interval and timeout add up to 1750 ms. heartbeatKeepsConnectionOpen and pingTimeoutReconnects
// derive their waits from this sum, so raising either constant also makes those two tests slower.
constexpr int kPingTimeoutMs = 1500;

// The backend serves both paths at the same time. twoPathsAtOnce depends on them being separate
// servers with their own client lists.
const QString kChat = QStringLiteral("/socket.io");
const QString kHome = QStringLiteral("/home-io");

// First waits of about 100 ms, doubling up to 400 ms, let a reconnect finish well inside the 5 s
// that the QTRY macros allow by default.
SocketIoOptions fastOptions(const QString& path = kChat)
{
    SocketIoOptions o;
    o.path = path;
    o.reconnectionDelayMs = 100;
    o.reconnectionDelayMaxMs = 400;
    return o;
}

// Gives an empty list when the text is broken JSON or holds an object, so a typo in a test table
// shows up as a failed comparison with [] and not as a parse error.
QJsonArray json(const char* text)
{
    return QJsonDocument::fromJson(text).array();
}

// The QTRY macros leave the calling function with a plain return, which does not fit helpers that
// return a value, such as connectedClient(). This loop reports the outcome as a bool instead. A
// condition that already holds returns without any wait.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The condition is evaluated before the deadline, so it gets one more look after the last
        // wait and a result that arrives in the final 10 ms still counts.
        if (deadline.hasExpired())
            return false;
        // qWait runs the event loop, which the client's sockets and timers need to make progress;
        // a plain sleep would leave the condition false until the deadline.
        QTest::qWait(10);
    }
    return true;
}

// Every reserved notification a client delivers to its listeners, in order, as "name" or "name:arg".
struct NotificationLog {
    // Tests compare this list as a whole, so an unexpected notification or a changed order fails
    // them just as a missing entry does.
    QStringList entries;

    // The listeners keep a pointer to this log, so it must not be copied or moved while the client
    // can still call them. A log attached to a client from connectedClient() misses the first
    // "connect", which is why the expected lists in those tests begin with what happens
    // afterwards.
    explicit NotificationLog(SocketIoClient& client)
    {
        for (const char* name : {"connect", "disconnect", "connect_error", "reconnect_attempt", "reconnect",
                                 "reconnect_failed", "error"}) {
            const QString n = QString::fromLatin1(name);
            // The name is captured by value because the loop variable is gone by the time a
            // listener runs.
            client.on(n, [this, n](const QJsonArray& args) { entries << describe(n, args); });
        }
    }

    // The form depends on the type of the first argument; later arguments are ignored. A text
    // gives "disconnect:transport close", a number "reconnect_attempt:1", and an object
    // contributes its message, as in "connect_error:room is full". A null or a list ends up as the
    // name with a bare colon.
    static QString describe(const QString& name, const QJsonArray& args)
    {
        if (args.isEmpty())
            return name;
        const QJsonValue a = args.first();
        if (a.isString())
            return name + QLatin1Char(':') + a.toString();
        if (a.isDouble())
            return name + QLatin1Char(':') + QString::number(a.toInt());
        return name + QLatin1Char(':') + a.toObject().value(QLatin1String("message")).toString();
    }

    // Matches whole entries, so counting "reconnect:1" does not pick up "reconnect_attempt:1".
    qsizetype count(const QString& entry) const { return entries.count(entry); }
};

} // namespace

// Qt Test runs initTestCase() once and init() before each test function, and for a function with a
// _data partner before each row. The slots up to handshakeHeartbeatIsBounded() exercise pure
// functions, yet init() makes them need a running backend too.
class TstSocketIo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void reconnectDelay_data();
    void reconnectDelay();
    void decodePacket_data();
    void decodePacket();
    void attachBinary();
    void attachBinaryRefusesMismatch_data();
    void attachBinaryRefusesMismatch();
    void handshakeHeartbeatIsBounded_data();
    void handshakeHeartbeatIsBounded();

    void queryReachesServerExactly();
    void eventsBothWays_data();
    void eventsBothWays();
    void acknowledgements_data();
    void acknowledgements();
    void serverAsksForAck();
    void listeners();
    void clientDisconnectAndDispose();
    void serverDisconnectIsFinal();
    void rejectedConnectionIsFinal();
    void failedConnectsRetryThenGiveUp_data();
    void failedConnectsRetryThenGiveUp();
    void heartbeatKeepsConnectionOpen();
    void pingTimeoutReconnects();
    void dropReconnectsAndSendsQueueOnce();
    void twoPathsAtOnce();
    void binaryAttachments();
    void malformedFrames_data();
    void malformedFrames();
    void largePayloads();
    void oversizeMessageClosesTheConnection();

private:
    // The default options connect to kChat. A null result means there was no connection in time,
    // so callers check it before they use the client.
    std::unique_ptr<SocketIoClient> connectedClient(SocketIoOptions options = fastOptions());
    QJsonArray received(const QString& event, const QString& socket = {});
    QJsonObject connection(const QString& path, const QString& id, bool includeClosed = false);
    QJsonValue serverEmit(const QString& path, const QString& socket, const QString& event, const QJsonArray& args);

    // One server process is shared by the tests, and init() resets its state between them.
    // largePayloads() swaps in another one for its own duration and puts this one back.
    std::unique_ptr<TestBackend> m_backend;
};

// The heartbeat is handed over on the command line from the same constants the tests compute their
// waits with, so both sides agree. If the backend does not start, Qt Test skips all the test
// functions.
void TstSocketIo::initTestCase()
{
    m_backend = std::make_unique<TestBackend>(QStringList{
        QStringLiteral("--ping-interval"), QString::number(kPingIntervalMs),
        QStringLiteral("--ping-timeout"), QString::number(kPingTimeoutMs)});
    QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
}

void TstSocketIo::init()
{
    // Tests count recorded events exactly: each row of eventsBothWays() expects a single
    // "to-server", so whatever the previous row left on the server has to go first. An undefined
    // reply from control() is treated as a failed request here and in the tests below.
    QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/reset"), QJsonObject{}).isUndefined());
}

// The client starts connecting by itself, because autoConnect is on unless a test turns it off.
// The caller gets it with its id already assigned and its first "connect" notification in the
// past.
std::unique_ptr<SocketIoClient> TstSocketIo::connectedClient(SocketIoOptions options)
{
    auto client = std::make_unique<SocketIoClient>(m_backend->restBase(), std::move(options));
    if (!waitUntil([&] { return client->isConnected(); }))
        return nullptr;
    return client;
}

// Asks the server for the events it has recorded, on any connection or on the one with the given
// id. Each call is a new request, so QTRY_COMPARE around it polls the server. The event name goes
// into the URL unescaped, so use names made of plain letters and hyphens.
QJsonArray TstSocketIo::received(const QString& event, const QString& socket)
{
    QString path = QStringLiteral("/__test/received?event=") + event;
    if (!socket.isEmpty())
        path += QStringLiteral("&socket=") + socket;
    return m_backend->control("GET", path).toArray();
}

// Looks up one client by id among those the server lists for a path; an empty object means it is
// not there. Pass includeClosed to read the disconnectReason of a client that has already left,
// since the normal list no longer helps then.
QJsonObject TstSocketIo::connection(const QString& path, const QString& id, bool includeClosed)
{
    const QJsonArray all = m_backend->control(
        "GET", QStringLiteral("/__test/connections?path=%1%2").arg(path, includeClosed ? QStringLiteral("&all=1") : QString()))
                               .toArray();
    for (const QJsonValue& c : all) {
        if (c[QLatin1String("id")].toString() == id)
            return c.toObject();
    }
    return {};
}

// Makes the server send an event. With an empty socket the field is left out of the request, which
// addresses the path as a whole instead of one client; twoPathsAtOnce() uses that form.
QJsonValue TstSocketIo::serverEmit(const QString& path, const QString& socket, const QString& event,
                                   const QJsonArray& args)
{
    QJsonObject body{{QStringLiteral("path"), path}, {QStringLiteral("event"), event}, {QStringLiteral("args"), args}};
    if (!socket.isEmpty())
        body.insert(QStringLiteral("socket"), socket);
    return m_backend->control("POST", QStringLiteral("/__test/emit"), body);
}

void TstSocketIo::reconnectDelay_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<double>("random");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("expected");

    // Even tenth digit of the draw moves the wait down, odd moves it up, by floor(draw × factor × base).
    QTest::newRow("first, no jitter draw") << 0 << 0.0 << 0.5 << 1000;
    // The base is 1000 and the tenth digit 2 is even: 0.25 × 0.5 × 1000 = 125 is taken off, which
    // leaves 875.
    QTest::newRow("first, down") << 0 << 0.25 << 0.5 << 875;
    // The tenth digit 5 is odd, so 0.5 × 0.5 × 1000 = 250 is added.
    QTest::newRow("first, up") << 0 << 0.5 << 0.5 << 1250;
    QTest::newRow("first, up the most") << 0 << 0.99 << 0.5 << 1495;
    QTest::newRow("second doubles") << 1 << 0.0 << 0.5 << 2000;
    // Two doublings make the base 4000; 0.45 × 0.5 × 4000 = 900 is taken off because 4 is even.
    QTest::newRow("third, down") << 2 << 0.45 << 0.5 << 3100;
    // 4000 plus 0.5 × 0.5 × 4000 = 1000 lands exactly on the maximum of 5000.
    QTest::newRow("third, up hits the cap") << 2 << 0.5 << 0.5 << 5000;
    // Three doublings would give 8000, so the cap decides even without jitter.
    QTest::newRow("fourth is capped") << 3 << 0.0 << 0.5 << 5000;
    // A thousand doublings are far beyond any integer type. The wait has to stay at the maximum
    // and must not wrap around to something small or negative.
    QTest::newRow("capped far out") << 1000 << 0.3 << 0.5 << 5000;
    // A factor of zero makes the jitter zero whatever the draw is, so the doubled base of 2000
    // comes out unchanged.
    QTest::newRow("no randomisation") << 1 << 0.75 << 0.0 << 2000;
}

// The random draw is a parameter of the function, which makes the result exact and testable.
// Attempts count from 0 here, while the reconnect_attempt notification counts from 1.
void TstSocketIo::reconnectDelay()
{
    QFETCH(int, attempt);
    QFETCH(double, random);
    QFETCH(double, factor);
    QFETCH(int, expected);
    SocketIoOptions o;  // 1000 ms doubling to 5000 ms
    o.randomizationFactor = factor;
    QCOMPARE(socketIoReconnectDelayMs(o, attempt, random), expected);
}

// The texts are Socket.IO packets without the Engine.IO digit in front; malformedFrames_data()
// shows the same kind of packet with it, as in "42[...]". The order inside a packet is type,
// attachment count with a hyphen, namespace with a comma, ack id, then JSON.
void TstSocketIo::decodePacket_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("id");  // -1: none
    QTest::addColumn<int>("attachments");
    QTest::addColumn<QString>("data");  // JSON text; empty: no payload

    QTest::newRow("connect") << "0{\"sid\":\"abc\"}" << true << 0 << "/" << -1LL << 0 << "{\"sid\":\"abc\"}";
    QTest::newRow("disconnect") << "1" << true << 1 << "/" << -1LL << 0 << "";
    QTest::newRow("event") << "2[\"msg\",{\"a\":1},\"x\"]" << true << 2 << "/" << -1LL << 0 << "[\"msg\",{\"a\":1},\"x\"]";
    // The first digit is the type and the digits up to the JSON are the id, so "213" reads as type
    // 2 with id 13 and not as type 21.
    QTest::newRow("event with ack id") << "213[\"q\"]" << true << 2 << "/" << 13LL << 0 << "[\"q\"]";
    QTest::newRow("ack") << "37[1,\"two\"]" << true << 3 << "/" << 7LL << 0 << "[1,\"two\"]";
    // The comma ends the namespace; the 4 after it is the ack id.
    QTest::newRow("namespace") << "2/admin,4[\"x\"]" << true << 2 << "/admin" << 4LL << 0 << "[\"x\"]";
    QTest::newRow("connect error object") << "4{\"message\":\"no\"}" << true << 4 << "/" << -1LL << 0 << "{\"message\":\"no\"}";
    QTest::newRow("connect error text") << "4\"no\"" << true << 4 << "/" << -1LL << 0 << "[\"no\"]";
    // "52-9" is type 5 with two attachments and ack id 9. There is just one placeholder for the
    // two, and decode() accepts that: the match between placeholders and attachments is checked
    // later, by attachBinary().
    QTest::newRow("binary event") << "52-9[\"b\",{\"_placeholder\":true,\"num\":1}]" << true << 5 << "/" << 9LL << 2
                                  << "[\"b\",{\"_placeholder\":true,\"num\":1}]";
    QTest::newRow("binary ack") << "61-3[{\"_placeholder\":true,\"num\":0}]" << true << 6 << "/" << 3LL << 1
                                << "[{\"_placeholder\":true,\"num\":0}]";

    // Qt Test wants a value for each column in a row, so the columns that decodePacket() does not
    // read for invalid texts get fillers.
    const auto bad = [](const char* name, const char* text) {
        QTest::newRow(name) << QString::fromUtf8(text) << false << 0 << "" << -1LL << 0 << "";
    };
    bad("empty", "");
    bad("unknown type", "7[\"x\"]");
    bad("not a digit", "x");
    bad("broken JSON", "2[\"x\",");
    // The payload has to be one JSON value that reaches to the end of the text; a valid beginning
    // is not enough.
    bad("trailing garbage", "2[\"x\"]]");
    bad("event without payload", "2");
    bad("event as object", "2{\"a\":1}");
    // An event needs a list whose first element is a text, the event name. Neither an empty list
    // nor a number in that place will do.
    bad("event without name", "2[]");
    bad("event named by a number", "2[5]");
    bad("ack as object", "3{\"a\":1}");
    bad("disconnect with payload", "1[1]");
    bad("binary without count", "5[\"x\"]");
    bad("binary count not a number", "5a-[\"x\"]");
    // After the type digit come 16 digits of id. That number would still fit in 64 bits, so it is
    // refused for its length and not because it overflows.
    bad("ack id too long", "21234567890123456[\"x\"]");
}

// Refusal has two parts: no packet, and a non-empty error text that the client can pass on.
void TstSocketIo::decodePacket()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QString error;
    const std::optional<SocketIoPacket> p = SocketIoPacket::decode(text, &error);
    QCOMPARE(p.has_value(), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(int, type);
    QFETCH(QString, nsp);
    QFETCH(qint64, id);
    QFETCH(int, attachments);
    QFETCH(QString, data);
    QCOMPARE(static_cast<int>(p->type), type);
    QCOMPARE(p->nsp, nsp);
    QCOMPARE(p->id.value_or(-1), id);
    QCOMPARE(p->attachments, attachments);
    if (data.isEmpty()) {
        // A packet without payload must give undefined and not null, because null is itself a JSON
        // value.
        QVERIFY(p->data.isUndefined());
    } else {
        // QJsonDocument holds an object or a list at the top level, so a bare text cannot be
        // parsed from the column as it stands.
        const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8());
        // A bare text payload is written in the table inside a list.
        const QJsonValue expected = doc.isObject() ? QJsonValue(doc.object())
                                    : p->data.isString() ? doc.array().first()
                                                         : QJsonValue(doc.array());
        QCOMPARE(p->data, expected);
    }
}

// Covers the replacement of placeholders by {"$binary": base64} objects, the common size limit,
// and placeholders whose num cannot be used.
void TstSocketIo::attachBinary()
{
    SocketIoPacket p;
    p.type = SocketIoPacket::BinaryEvent;
    p.attachments = 2;
    // num picks the attachment by index, whatever the order of the placeholders: num 1 comes first
    // here and must receive the second frame. The object with "_placeholder": false is ordinary
    // data and has to come through untouched.
    p.data = json(R"(["f", {"a": {"_placeholder": true, "num": 1}, "b": [{"_placeholder": true, "num": 0}, 3]},
                    {"_placeholder": false, "num": 0}])");
    QString error;
    // The first array is given its length because its leading zero byte would otherwise end the
    // string. Its two bytes become "AP8=", and the single byte 0x80 becomes "gA==".
    QVERIFY(p.attachBinary({QByteArray("\x00\xff", 2), QByteArray("\x80")}, &error));
    QCOMPARE(p.data, QJsonValue(json(R"(["f", {"a": {"$binary": "gA=="}, "b": [{"$binary": "AP8="}, 3]},
                                         {"_placeholder": false, "num": 0}])")));

    // Attachments are bounded together, not one by one.
    const qsizetype half = SocketIoPacket::kMaxAttachmentBytes / 2;
    for (const auto& [frames, fits] : {std::pair{QList<QByteArray>{QByteArray(half, 'a'), QByteArray(half, 'b')}, true},
                                       {QList<QByteArray>{QByteArray(half, 'a'), QByteArray(half + 1, 'b')}, false}}) {
        // attachBinary() changes the packet's data in place, so each case starts from a new packet
        // with its placeholders intact.
        SocketIoPacket two;
        two.type = SocketIoPacket::BinaryEvent;
        two.attachments = 2;
        two.data = json(R"(["f", {"_placeholder": true, "num": 0}, {"_placeholder": true, "num": 1}])");
        QCOMPARE(two.attachBinary(frames, &error), fits);
        if (fits)
            QCOMPARE(QByteArray::fromBase64(two.data.toArray().at(2)[QLatin1String("$binary")].toString().toLatin1()),
                     frames.at(1));
    }

    // num counts from 0, so with a single frame the index 1 already lies past the end.
    SocketIoPacket outOfRange;
    outOfRange.data = json(R"(["f", {"_placeholder": true, "num": 1}])");
    QVERIFY(!outOfRange.attachBinary({QByteArray("x")}, &error));
    QVERIFY(!error.isEmpty());

    SocketIoPacket notANumber;
    notANumber.data = json(R"(["f", {"_placeholder": true, "num": "0"}])");
    QVERIFY(!notANumber.attachBinary({QByteArray("x")}, &error));
}

// Frames, announced count and placeholders have to match one to one. The rows break this in each
// direction: an attachment used more than once, one not used at all, and too few or too many
// frames.
void TstSocketIo::attachBinaryRefusesMismatch_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("frameCount");
    const auto ph = [](int k) { return QStringLiteral("{\"_placeholder\":true,\"num\":%1}").arg(k); };
    // arg() replaces both %1 markers, so two attachments are announced and placeholder 0 appears
    // twice while frame 1 is left over.
    QTest::newRow("one attachment used twice") << QStringLiteral("52-[\"b\",%1,%1]").arg(ph(0)) << 2;
    // With the 100 KiB frame of the test, a thousand references would grow a small message into
    // about 100 MB of payload, before base64 adds its third.
    QTest::newRow("one attachment used a thousand times")
        << QStringLiteral("51-[\"b\",[%1]]").arg(QStringList(1000, ph(0)).join(u',')) << 1;
    // The lone placeholder points at frame 1, so nothing refers to frame 0.
    QTest::newRow("attachment without placeholder") << QStringLiteral("52-[\"b\",%1]").arg(ph(1)) << 2;
    QTest::newRow("fewer frames than announced") << QStringLiteral("52-[\"b\",%1]").arg(ph(0)) << 1;
    QTest::newRow("more frames than announced") << QStringLiteral("51-[\"b\",%1]").arg(ph(0)) << 2;
}

void TstSocketIo::attachBinaryRefusesMismatch()
{
    QFETCH(QString, frame);
    QFETCH(int, frameCount);
    QString error;
    // Decoding has to succeed for these rows, since the text alone does not tell how many frames
    // will follow. The refusal under test is the one by attachBinary().
    std::optional<SocketIoPacket> p = SocketIoPacket::decode(frame, &error);
    QVERIFY2(p, qPrintable(error));
    // QJsonValue behaves as a value, so this copy keeps the original payload even if
    // attachBinary() changes the packet's own.
    const QJsonValue before = p->data;
    const QList<QByteArray> frames(frameCount, QByteArray(100 * 1024, 'x'));
    QVERIFY(!p->attachBinary(frames, &error));
    QVERIFY(!error.isEmpty());
    // A refused frame leaves the payload as it came, no half-replaced copies.
    QCOMPARE(p->data, before);
}

// The watchdog is the sum of interval and timeout, each limited to kMaxPingMs before they are
// added, and the result is not allowed below kMinWatchdogMs. Except in the first row the payloads
// carry no sid, and parse() accepts them all the same when the two numbers are there.
void TstSocketIo::handshakeHeartbeatIsBounded_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("watchdogMs");  // -1: refused
    QTest::newRow("usual") << R"({"sid":"a","pingInterval":25000,"pingTimeout":20000})" << 45000;
    // The plain sum is one more than an int can hold. With the interval limited first, the result
    // is kMaxPingMs + 1 and nothing overflows.
    QTest::newRow("sum beyond int") << R"({"pingInterval":2147483647,"pingTimeout":1})"
                                    << EngineIoHandshake::kMaxPingMs + 1;
    QTest::newRow("both at int max") << R"({"pingInterval":2147483647,"pingTimeout":2147483647})"
                                     << 2 * EngineIoHandshake::kMaxPingMs;
    QTest::newRow("beyond 64 bits") << R"({"pingInterval":1e300,"pingTimeout":5})"
                                    << EngineIoHandshake::kMaxPingMs + 5;
    // Negative numbers are not a reason to refuse the handshake; they bring the watchdog down to
    // its minimum.
    QTest::newRow("negative") << R"({"pingInterval":-5000,"pingTimeout":-2147483648})"
                              << EngineIoHandshake::kMinWatchdogMs;
    QTest::newRow("zero keeps the watchdog on") << R"({"pingInterval":0,"pingTimeout":0})"
                                                << EngineIoHandshake::kMinWatchdogMs;
    // A number written as text is refused and not converted, just like a missing one.
    QTest::newRow("interval as text") << R"({"pingInterval":"25000","pingTimeout":20000})" << -1;
    QTest::newRow("timeout missing") << R"({"pingInterval":25000})" << -1;
    QTest::newRow("not an object") << R"([25000,20000])" << -1;
}

void TstSocketIo::handshakeHeartbeatIsBounded()
{
    QFETCH(QString, payload);
    QFETCH(int, watchdogMs);
    const std::optional<EngineIoHandshake> h = EngineIoHandshake::parse(payload);
    // The -1 of the refused rows doubles as the flag for "no value expected".
    QCOMPARE(h.has_value(), watchdogMs >= 0);
    if (h)
        QCOMPARE(h->watchdogMs(), watchdogMs);
}

// Checks the raw query string as well as the pairs the server parses from it, because two
// different encodings can parse to the same pairs. The order of the options must be kept.
void TstSocketIo::queryReachesServerExactly()
{
    SocketIoOptions o = fastOptions();
    // The last two entries differ on purpose: a missing value is sent as the word null, an empty
    // text as nothing after the equals sign.
    o.query = {
        {QStringLiteral("name"), QStringLiteral("Ali Hassan")},
        {QStringLiteral("room"), QStringLiteral("غرفة 1")},
        {QStringLiteral("pass"), QStringLiteral("a&b=c?d/e+f%#")},
        {QStringLiteral("my key"), QStringLiteral("-_.!~*'()")},
        {QStringLiteral("token"), std::nullopt},
        {QStringLiteral("empty"), QString()},
    };
    o.extraHeaders = {{"X-Morvex-Test", "yes"}};
    auto client = connectedClient(o);
    QVERIFY(client);

    const QJsonObject c = connection(kChat, client->id());
    QVERIFY2(!c.isEmpty(), "the server does not list the client");
    // A space becomes %20, and a literal plus becomes %2B, since servers commonly read a bare plus
    // as a space. The marks -_.!~*'() stay as they are. Each Arabic letter takes two UTF-8 bytes,
    // so the four letters of the room name give eight escapes.
    QCOMPARE(c[QLatin1String("rawQuery")].toString(),
             QStringLiteral("EIO=4&transport=websocket&name=Ali%20Hassan&room=%D8%BA%D8%B1%D9%81%D8%A9%201"
                            "&pass=a%26b%3Dc%3Fd%2Fe%2Bf%25%23&my%20key=-_.!~*'()&token=null&empty="));
    // The raw string needs its own delimiter: the value "-_.!~*'()" contains a closing bracket
    // followed by a quote, which would end a plain R"(...)" early.
    const QJsonArray expectedPairs = json(R"json([["EIO","4"],["transport","websocket"],["name","Ali Hassan"],
        ["room","غرفة 1"],["pass","a&b=c?d/e+f%#"],["my key","-_.!~*'()"],["token","null"],["empty",""]])json");
    QCOMPARE(c[QLatin1String("query")].toArray(), expectedPairs);
    // The server reports header names in lower case, so the lookup does not use the spelling given
    // in the options.
    QCOMPARE(c[QLatin1String("headers")][QLatin1String("x-morvex-test")].toString(), QStringLiteral("yes"));
}

void TstSocketIo::eventsBothWays_data()
{
    QTest::addColumn<QJsonArray>("args");
    QTest::newRow("map") << json(R"([{"id": 7, "name": "Sara", "tags": ["a", "b"], "admin": false, "gone": null}])");
    // The outer list holds the arguments and the inner one is the single argument. A client that
    // flattened it would deliver five arguments instead of one.
    QTest::newRow("list") << json(R"([[1, "two", 3.5, [4], {"five": 5}]])");
    QTest::newRow("text") << json(R"(["مرحبا hello 👋 \"quoted\" \\ new\nline"])");
    QTest::newRow("number") << json("[-42.25]");
    QTest::newRow("several arguments") << json(R"(["room-1", 3, {"ok": true}, [null]])");
    // The packet then carries the event name alone, and the listener must still be called, with an
    // empty list.
    QTest::newRow("no arguments") << QJsonArray();
}

void TstSocketIo::eventsBothWays()
{
    QFETCH(QJsonArray, args);
    auto client = connectedClient();
    QVERIFY(client);

    client->emitEvent(QStringLiteral("to-server"), args);
    // emitEvent() returns before the server has the event, hence the polling.
    QTRY_COMPARE(received(QStringLiteral("to-server")).size(), 1);
    const QJsonObject got = received(QStringLiteral("to-server")).first().toObject();
    QCOMPARE(got[QLatin1String("args")].toArray(), args);
    // A plain emit must not carry an ack id, or the server would believe that the client waits for
    // an answer.
    QCOMPARE(got[QLatin1String("ack")].toBool(), false);
    QCOMPARE(got[QLatin1String("socketId")].toString(), client->id());

    QList<QJsonArray> delivered;
    // The listener is registered before the server is asked to emit, so the event cannot arrive
    // while nobody listens.
    client->on(QStringLiteral("to-client"), [&](const QJsonArray& a) { delivered << a; });
    QCOMPARE(serverEmit(kChat, client->id(), QStringLiteral("to-client"), args)[QLatin1String("sent")].toInt(), 1);
    QTRY_COMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first(), args);
}

void TstSocketIo::acknowledgements_data()
{
    QTest::addColumn<QJsonValue>("scripted");  // reply args set through the control interface; null: none
    QTest::addColumn<QJsonArray>("expected");
    QTest::newRow("default reply") << QJsonValue() << json(R"([{"ok": true}])");
    QTest::newRow("several values") << QJsonValue(json(R"([{"id": 9}, [1, 2], "text", 4.5, null])"))
                                    << json(R"([{"id": 9}, [1, 2], "text", 4.5, null])");
    // An empty list is still a list, so it passes the isArray() check in the test and is scripted
    // as a reply without values. A null value instead leaves the server's default reply in place.
    QTest::newRow("empty reply") << QJsonValue(QJsonArray()) << QJsonArray();
}

void TstSocketIo::acknowledgements()
{
    QFETCH(QJsonValue, scripted);
    QFETCH(QJsonArray, expected);
    if (scripted.isArray()) {
        QVERIFY(!m_backend
                     ->control("POST", QStringLiteral("/__test/acks"),
                               QJsonObject{{QStringLiteral("event"), QStringLiteral("ask")},
                                           {QStringLiteral("args"), scripted}})
                     .isUndefined());
    }
    auto client = connectedClient();
    QVERIFY(client);

    QList<QJsonArray> answers;
    // Both requests are under way at once, so each reply has to find its own callback through the
    // ack id. The second one has no arguments, which must not stop it from asking for an ack.
    client->emitWithAck(QStringLiteral("ask"), json(R"([{"q": 1}, "second"])"),
                        [&](const QJsonArray& a) { answers << a; });
    client->emitWithAck(QStringLiteral("ask"), {}, [&](const QJsonArray& a) { answers << a; });
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0), expected);
    QCOMPARE(answers.at(1), expected);

    const QJsonArray asked = received(QStringLiteral("ask"));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0)[QLatin1String("args")].toArray(), json(R"([{"q": 1}, "second"])"));
    QVERIFY(asked.at(0)[QLatin1String("ack")].toBool());
    QVERIFY(asked.at(1)[QLatin1String("ack")].toBool());
    // Leaves time for a repeated answer to show up before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(answers.size(), 2);  // one answer per request, never more
}

// control() returns the client's answer in its reply, so the listener has to run while that call
// is still waiting. The second call of reply must have no effect on what the server receives.
void TstSocketIo::serverAsksForAck()
{
    auto client = connectedClient();
    QVERIFY(client);
    int calls = 0;
    client->onWithAck(QStringLiteral("question"), [&](const QJsonArray& args, const SocketIoClient::AckReply& reply) {
        ++calls;
        reply(QJsonArray{QJsonObject{{QStringLiteral("echo"), args}}, 2});
        reply(QJsonArray{QStringLiteral("only the first reply counts")});
    });
    const QJsonValue answer = m_backend->control(
        "POST", QStringLiteral("/__test/emit"),
        QJsonObject{{QStringLiteral("socket"), client->id()},
                    {QStringLiteral("event"), QStringLiteral("question")},
                    {QStringLiteral("args"), json(R"(["why", 42])")},
                    {QStringLiteral("ack"), true}});
    QCOMPARE(answer[QLatin1String("ack")].toArray(), json(R"([{"echo": ["why", 42]}, 2])"));
    QCOMPARE(calls, 1);
}

// Automatic connecting is off so that the listeners are in place before the first "connect", which
// the other tests miss.
void TstSocketIo::listeners()
{
    SocketIoOptions o = fastOptions();
    o.autoConnect = false;
    SocketIoClient client(m_backend->restBase(), o);
    QStringList calls;
    client.on(QStringLiteral("news"), [&](const QJsonArray& a) { calls << QStringLiteral("first:") + a.first().toString(); });
    client.on(QStringLiteral("news"), [&](const QJsonArray& a) { calls << QStringLiteral("second:") + a.first().toString(); });
    client.onAny([&](const QString& event, const QJsonArray& a) { calls << QStringLiteral("any:%1:%2").arg(event, a.first().toString()); });
    client.on(QStringLiteral("connect"), [&](const QJsonArray&) { calls << QStringLiteral("connect"); });
    QVERIFY(!client.isConnected());
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QCOMPARE(calls, QStringList{QStringLiteral("connect")});  // reserved notifications never reach onAny

    // Reserved names are not sent: the server would take them for its own.
    QSignalSpy errors(&client, &SocketIoClient::error);
    // The refusal is reported before emitEvent() returns, so the error count is checked without
    // waiting.
    client.emitEvent(QStringLiteral("disconnect"), {1});
    QCOMPARE(errors.size(), 1);

    calls.clear();
    QVERIFY(!serverEmit(kChat, client.id(), QStringLiteral("news"), {QStringLiteral("a")}).isUndefined());
    QTRY_COMPARE(calls.size(), 3);
    // The order is part of the contract: catch-all listeners come first, then the named ones as
    // they were registered.
    QCOMPARE(calls, (QStringList{QStringLiteral("any:news:a"), QStringLiteral("first:a"), QStringLiteral("second:a")}));

    calls.clear();
    // off() with just a name removes all listeners of that event, here both, and leaves the onAny
    // listener alone.
    client.off(QStringLiteral("news"));
    QVERIFY(!serverEmit(kChat, client.id(), QStringLiteral("news"), {QStringLiteral("b")}).isUndefined());
    QTRY_COMPARE(calls, QStringList{QStringLiteral("any:news:b")});

    calls.clear();
    client.offAny();
    client.on(QStringLiteral("news"), [&](const QJsonArray& a) { calls << QStringLiteral("again:") + a.first().toString(); });
    QVERIFY(!serverEmit(kChat, client.id(), QStringLiteral("news"), {QStringLiteral("c")}).isUndefined());
    QTRY_COMPARE(calls, QStringList{QStringLiteral("again:c")});
    // Checked at the very end, so that a "disconnect" event sent by mistake would have had time to
    // reach the server.
    QVERIFY(received(QStringLiteral("disconnect")).isEmpty());
}

void TstSocketIo::clientDisconnectAndDispose()
{
    auto client = connectedClient();
    QVERIFY(client);
    NotificationLog log(*client);
    QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
    const QString firstId = client->id();

    client->disconnect();
    // disconnect() takes effect before it returns: state, id, signal and listener are all checked
    // without running the event loop.
    QVERIFY(!client->isConnected());
    QVERIFY(client->id().isEmpty());
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().first().toString(), QStringLiteral("io client disconnect"));
    QCOMPARE(log.entries, QStringList{QStringLiteral("disconnect:io client disconnect")});
    // The server learns it was a deliberate leave, not a lost connection.
    QTRY_COMPARE(connection(kChat, firstId, true)[QLatin1String("disconnectReason")].toString(),
                 QStringLiteral("client namespace disconnect"));

    // Queued while down, sent on the next connect.
    client->emitEvent(QStringLiteral("later"), {1});
    client->connect();
    QTRY_VERIFY(client->isConnected());
    // A new connection gets a new id, so code that keeps the id must read it again after each
    // connect.
    QVERIFY(client->id() != firstId);
    // Filtering by the new id proves that the queued event travelled over the second connection.
    QTRY_COMPARE(received(QStringLiteral("later"), client->id()).size(), 1);

    const QString secondId = client->id();
    client->dispose();
    QVERIFY(!client->isConnected());
    QCOMPARE(log.entries.last(), QStringLiteral("connect"));  // listeners were dropped before the disconnect
    QTRY_COMPARE(connection(kChat, secondId, true)[QLatin1String("disconnectReason")].toString(),
                 QStringLiteral("client namespace disconnect"));
    // With the whole path addressed, a disposed client that was still attached would be reached
    // too. The wait that follows would also reveal a late reconnect.
    QVERIFY(!serverEmit(kChat, QString(), QStringLiteral("news"), {}).isUndefined());
    QTest::qWait(100);
    QVERIFY(!client->isConnected());
    QVERIFY(!client->isReconnecting());
}

void TstSocketIo::serverDisconnectIsFinal()
{
    auto client = connectedClient();
    QVERIFY(client);
    NotificationLog log(*client);
    QVERIFY(!m_backend
                 ->control("POST", QStringLiteral("/__test/disconnect"), QJsonObject{{QStringLiteral("socket"), client->id()}})
                 .isUndefined());
    QTRY_COMPARE(log.entries, QStringList{QStringLiteral("disconnect:io server disconnect")});
    // Well past the longest first wait (100 ms + 50 %): no attempt comes.
    QTest::qWait(400);
    QCOMPARE(log.entries, QStringList{QStringLiteral("disconnect:io server disconnect")});
    QVERIFY(!client->isConnected());
    QVERIFY(!client->isReconnecting());

    // The disconnect by the server stops the automatic retries but does not use up the client; an
    // explicit connect() works again.
    client->connect();
    QTRY_VERIFY(client->isConnected());
}

// A refusal by the server's own code is an answer and not a transport failure, so it must not
// start the retries that failedConnectsRetryThenGiveUp() expects.
void TstSocketIo::rejectedConnectionIsFinal()
{
    QVERIFY(!m_backend
                 ->control("POST", QStringLiteral("/__test/reject"),
                           QJsonObject{{QStringLiteral("path"), kHome},
                                       {QStringLiteral("message"), QStringLiteral("room is full")},
                                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), 7}}}})
                 .isUndefined());
    // The rejection has to be set up before this line, because the client starts connecting on its
    // own. Its outcome arrives through the event loop, so the log and the spy attached next are
    // still in time.
    SocketIoClient client(m_backend->restBase(), fastOptions(kHome));
    NotificationLog log(client);
    QSignalSpy errors(&client, &SocketIoClient::connectError);
    QVERIFY(errors.wait());
    // The server's error object is passed on whole, with the additional data beside the message.
    QCOMPARE(errors.first().first().toJsonValue(),
             QJsonValue(QJsonObject{{QStringLiteral("message"), QStringLiteral("room is full")},
                                    {QStringLiteral("data"), QJsonObject{{QStringLiteral("code"), 7}}}}));
    // The first retry would come after 150 ms at the latest, so 400 ms of quiet shows that none
    // was planned.
    QTest::qWait(400);
    QCOMPARE(log.entries, QStringList{QStringLiteral("connect_error:room is full")});
    QVERIFY(!client.isReconnecting());
}

void TstSocketIo::failedConnectsRetryThenGiveUp_data()
{
    QTest::addColumn<bool>("silentServer");
    QTest::addColumn<QString>("message");
    // The two rows reach the same retry path differently: a refused connection fails at once,
    // while a silent server is given up when timeoutMs runs out.
    QTest::newRow("nothing listening") << false << "websocket error";
    QTest::newRow("no handshake answer") << true << "timeout";
}

void TstSocketIo::failedConnectsRetryThenGiveUp()
{
    QFETCH(bool, silentServer);
    QFETCH(QString, message);

    // Either accepts connections and never answers, or is closed again to leave a dead port.
    QTcpServer server;
    // No port is given, so the system picks a free one.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { held << server.nextPendingConnection(); });
    // Read before the server may be closed, since serverPort() returns 0 once it no longer
    // listens.
    const quint16 port = server.serverPort();
    if (!silentServer)
        server.close();

    SocketIoOptions o = fastOptions();
    // Two attempts come on top of the first try, so three errors are expected. Even in the silent
    // case three timeouts of 200 ms and waits of at most 30 and 60 ms stay far below the 5 s
    // allowed.
    o.reconnectionAttempts = 2;
    o.reconnectionDelayMs = 20;
    o.timeoutMs = 200;
    SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), o);
    NotificationLog log(client);
    QSignalSpy failed(&client, &SocketIoClient::reconnectFailed);
    QVERIFY(failed.wait(5000));
    const QString error = QStringLiteral("connect_error:") + message;
    QCOMPARE(log.entries, (QStringList{error, QStringLiteral("reconnect_attempt:1"), error,
                                       QStringLiteral("reconnect_attempt:2"), error, QStringLiteral("reconnect_failed")}));
    QVERIFY(!client.isReconnecting());
    QTest::qWait(100);
    // The six entries are final: nothing may follow reconnect_failed.
    QCOMPARE(log.entries.size(), 6);
    qDeleteAll(held);
}

void TstSocketIo::heartbeatKeepsConnectionOpen()
{
    auto client = connectedClient();
    QVERIFY(client);
    QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
    const QString id = client->id();
    // Longer than two full heartbeat windows: the server would drop a client that does not answer
    // its pings, and the client would drop a server whose pings it did not notice.
    QTest::qWait(2 * (kPingIntervalMs + kPingTimeoutMs) + 300);
    // No disconnect and an unchanged id together rule out that the client lost the connection and
    // quietly came back during the wait.
    QCOMPARE(disconnected.size(), 0);
    QVERIFY(client->isConnected());
    QCOMPARE(client->id(), id);
    client->emitEvent(QStringLiteral("still-here"));
    QTRY_COMPARE(received(QStringLiteral("still-here"), id).size(), 1);
}

// Pausing the pings leaves the connection open but silent, so no socket event tells the client
// anything and its own watchdog has to notice.
void TstSocketIo::pingTimeoutReconnects()
{
    auto client = connectedClient();
    QVERIFY(client);
    NotificationLog log(*client);
    QSignalSpy reconnected(client.get(), &SocketIoClient::reconnected);
    const QString firstId = client->id();
    QVERIFY(!m_backend
                 ->control("POST", QStringLiteral("/__test/pings"),
                           QJsonObject{{QStringLiteral("socket"), firstId}, {QStringLiteral("paused"), true}})
                 .isUndefined());
    // value(0) gives an empty text while the log is still empty, where at(0) would be out of
    // range. The watchdog should fire about 1750 ms after the last ping; three times that is
    // allowed.
    QTRY_COMPARE_WITH_TIMEOUT(log.entries.value(0), QStringLiteral("disconnect:ping timeout"),
                              3 * (kPingIntervalMs + kPingTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(reconnected.size(), 1, 3000);
    QVERIFY(client->isConnected());
    QCOMPARE(reconnected.first().first().toInt(), 1);
    // "reconnect" comes before "connect", so a listener for "reconnect" runs ahead of the normal
    // connect handlers.
    QCOMPARE(log.entries, (QStringList{QStringLiteral("disconnect:ping timeout"), QStringLiteral("reconnect_attempt:1"),
                                       QStringLiteral("reconnect:1"), QStringLiteral("connect")}));
    QVERIFY(client->id() != firstId);
    QVERIFY(!client->isReconnecting());
    client->emitEvent(QStringLiteral("back"));
    QTRY_COMPARE(received(QStringLiteral("back"), client->id()).size(), 1);
}

void TstSocketIo::dropReconnectsAndSendsQueueOnce()
{
    SocketIoOptions o = fastOptions();
    // With the jitter of half the delay the first wait lies between 150 and 400 ms: 300 ± 150,
    // with the upper end cut by the cap from fastOptions().
    o.reconnectionDelayMs = 300;  // leaves time to queue while down
    auto client = connectedClient(o);
    QVERIFY(client);
    NotificationLog log(*client);
    QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);

    QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/drop"), QJsonObject{{QStringLiteral("socket"), client->id()}})
                 .isUndefined());
    QTRY_COMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().first().toString(), QStringLiteral("transport close"));
    QVERIFY(!client->isConnected());
    // The retry is already scheduled when the loss is reported, so the two states never leave a
    // gap in which the client seems idle.
    QVERIFY(client->isReconnecting());

    QList<QJsonArray> answers;
    for (int i = 1; i <= 3; ++i)
        client->emitEvent(QStringLiteral("queued"), {i});
    // A request for an ack is queued like an event and keeps its callback across the reconnect.
    client->emitWithAck(QStringLiteral("queued-ask"), {4}, [&](const QJsonArray& a) { answers << a; });

    QTRY_VERIFY(client->isConnected());
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), json(R"([{"ok": true}])"));
    QTRY_COMPARE(received(QStringLiteral("queued")).size(), 3);
    QJsonArray order;
    for (const QJsonValue& e : received(QStringLiteral("queued"))) {
        // Collects the arguments as the server recorded them, to show that the queue was sent in
        // the order it was filled.
        order.append(e[QLatin1String("args")][0]);
        QCOMPARE(e[QLatin1String("socketId")].toString(), client->id());
    }
    QCOMPARE(order, json("[1, 2, 3]"));
    QCOMPARE(log.entries, (QStringList{QStringLiteral("disconnect:transport close"), QStringLiteral("reconnect_attempt:1"),
                                       QStringLiteral("reconnect:1"), QStringLiteral("connect")}));

    // A second loss must not send the queue again.
    QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/drop"), QJsonObject{{QStringLiteral("socket"), client->id()}})
                 .isUndefined());
    // Waiting for the second disconnect first is essential. Right after the drop request
    // isConnected() may still be true for the old connection, and the next check would pass
    // without any reconnect.
    QTRY_COMPARE(disconnected.size(), 2);
    QTRY_VERIFY(client->isConnected());
    QTest::qWait(100);
    QCOMPARE(received(QStringLiteral("queued")).size(), 3);
    QCOMPARE(received(QStringLiteral("queued-ask")).size(), 1);
    QCOMPARE(answers.size(), 1);
}

void TstSocketIo::twoPathsAtOnce()
{
    SocketIoOptions chatOptions = fastOptions(kChat);
    chatOptions.query = {{QStringLiteral("room"), QStringLiteral("7")}};
    SocketIoOptions homeOptions = fastOptions(kHome);
    homeOptions.query = {{QStringLiteral("user"), QStringLiteral("9")}};
    auto chat = connectedClient(chatOptions);
    auto home = connectedClient(homeOptions);
    QVERIFY(chat);
    QVERIFY(home);

    QCOMPARE(connection(kChat, chat->id())[QLatin1String("rawQuery")].toString(),
             QStringLiteral("EIO=4&transport=websocket&room=7"));
    QCOMPARE(connection(kHome, home->id())[QLatin1String("rawQuery")].toString(),
             QStringLiteral("EIO=4&transport=websocket&user=9"));
    // The id of the chat client must be unknown on the other path; otherwise both clients would
    // have ended up on one server.
    QVERIFY(connection(kHome, chat->id()).isEmpty());

    chat->emitEvent(QStringLiteral("hello"), {QStringLiteral("from chat")});
    home->emitEvent(QStringLiteral("hello"), {QStringLiteral("from home")});
    QTRY_COMPARE(received(QStringLiteral("hello")).size(), 2);
    for (const QJsonValue& e : received(QStringLiteral("hello"))) {
        const bool fromChat = e[QLatin1String("args")][0].toString() == QLatin1String("from chat");
        QCOMPARE(e[QLatin1String("path")].toString(), fromChat ? kChat : kHome);
    }

    QStringList heard;
    chat->onAny([&](const QString& event, const QJsonArray&) { heard << QStringLiteral("chat:") + event; });
    home->onAny([&](const QString& event, const QJsonArray&) { heard << QStringLiteral("home:") + event; });
    QVERIFY(!serverEmit(kHome, QString(), QStringLiteral("lobby"), {}).isUndefined());
    QVERIFY(!serverEmit(kChat, QString(), QStringLiteral("room"), {}).isUndefined());
    QTRY_COMPARE(heard.size(), 2);
    // The events travel over two separate connections, so their order of arrival is not fixed and
    // the list is sorted before comparing.
    heard.sort();
    QCOMPARE(heard, (QStringList{QStringLiteral("chat:room"), QStringLiteral("home:lobby")}));
}

// Binary values appear as {"$binary": base64} on both ends: the control interface takes them in
// that form, and the client hands them to listeners and ack callbacks in the same form, nested or
// not.
void TstSocketIo::binaryAttachments()
{
    auto client = connectedClient();
    QVERIFY(client);
    NotificationLog log(*client);
    QList<QJsonArray> files;
    client->on(QStringLiteral("file"), [&](const QJsonArray& a) { files << a; });

    const QJsonArray args = json(R"([{"name": "clip", "data": {"$binary": "AAF/gP7/"}}, {"$binary": "aGk="}, 5])");
    QVERIFY(!serverEmit(kChat, client->id(), QStringLiteral("file"), args).isUndefined());
    QTRY_COMPARE(files.size(), 1);
    QCOMPARE(files.first(), args);

    QVERIFY(!m_backend
                 ->control("POST", QStringLiteral("/__test/acks"),
                           QJsonObject{{QStringLiteral("event"), QStringLiteral("fetch")},
                                       {QStringLiteral("args"), json(R"([{"$binary": "AgM="}, "meta"])")}})
                 .isUndefined());
    QList<QJsonArray> answers;
    client->emitWithAck(QStringLiteral("fetch"), {}, [&](const QJsonArray& a) { answers << a; });
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), json(R"([{"$binary": "AgM="}, "meta"])"));
    // Neither an error nor a disconnect may accompany binary traffic that is in order.
    QVERIFY(log.entries.isEmpty());
}

// Each frame is sent as it stands, as text, as bytes from base64, or as a run of zero bytes. In
// the texts the first digit is the Engine.IO type, where 4 is a message, and the second the
// Socket.IO type, so "42" starts an event. errors is the number of error notifications expected
// for the row.
void TstSocketIo::malformedFrames_data()
{
    QTest::addColumn<QJsonArray>("frames");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QJsonArray>("binEvents");  // what the listener of "bin" receives

    const auto row = [](const char* name, const char* frames, int errors, const char* bin = "[]") {
        QTest::newRow(name) << json(frames) << errors << json(bin);
    };
    row("garbage", R"([{"text": "hello"}])", 1);
    row("empty frame", R"([{"text": ""}])", 1);
    row("unknown Engine.IO type", R"([{"text": "9"}])", 1);
    row("unknown Socket.IO type", R"([{"text": "49[\"bin\"]"}])", 1);
    row("bad JSON", R"([{"text": "42[\"bin\", {"}])", 1);
    row("event as object", R"([{"text": "42{\"a\": 1}"}])", 1);
    row("event without name", R"([{"text": "42[]"}])", 1);
    row("ack without id", R"([{"text": "43[1]"}])", 1);
    // This is an ack for id 99, which was never handed out. It is well formed, so it is ignored
    // without an error; the same goes for the event in another namespace below.
    row("ack nobody waits for", R"([{"text": "4399[1]"}])", 0);
    row("other namespace", R"([{"text": "42/admin,[\"bin\", 1]"}])", 0);
    row("binary frame out of the blue", R"([{"base64": "AAE="}])", 1);
    // The packet is still waiting for its attachment when the text frame of the "after" event
    // arrives. That costs one error, and the "after" event itself must still be delivered.
    row("attachment missing", R"([{"text": "451-[\"bin\", {\"_placeholder\": true, \"num\": 0}]"}])", 1);
    row("placeholder beyond attachments",
        R"([{"text": "451-[\"bin\", {\"_placeholder\": true, \"num\": 3}]"}, {"base64": "AAE="}])", 1);
    // The first binary frame completes the packet, which is delivered; the second belongs to
    // nothing and counts as one error.
    row("extra attachment",
        R"([{"text": "451-[\"bin\", {\"_placeholder\": true, \"num\": 0}]"}, {"base64": "AAE="}, {"base64": "AgM="}])",
        1, R"([[{"$binary": "AAE="}]])");
    row("one attachment for two placeholders",
        R"([{"text": "451-[\"bin\", {\"_placeholder\": true, \"num\": 0}, {\"_placeholder\": true, \"num\": 0}]"},
            {"base64": "AAE="}])",
        1);
    // Frames are numbered as they arrive, so the placeholder with num 1 takes the later frame
    // although it stands first.
    row("attachments in order",
        R"([{"text": "452-[\"bin\", {\"_placeholder\": true, \"num\": 1}, {\"_placeholder\": true, \"num\": 0}]"},
            {"base64": "AAE="}, {"base64": "AgM="}])",
        0, R"([[{"$binary": "AgM="}, {"$binary": "AAE="}]])");
    // Too large a packet is dropped, its remaining attachments with it, and the connection stays.
    row("attachment over the limit",
        R"([{"text": "451-[\"bin\", {\"_placeholder\": true, \"num\": 0}]"}, {"zeros": 1048577}])", 1);
    // The first two frames together hold 1200000 bytes, which breaks the limit. The third must be
    // swallowed without a second error, and the binary event after it must arrive intact to show
    // that the client is back in step.
    row("attachments over the limit together",
        R"([{"text": "453-[\"bin\", {\"_placeholder\": true, \"num\": 0}, {\"_placeholder\": true, \"num\": 1},
                       {\"_placeholder\": true, \"num\": 2}]"},
            {"zeros": 600000}, {"zeros": 600000}, {"zeros": 600000},
            {"text": "451-[\"bin\", {\"_placeholder\": true, \"num\": 0}]"}, {"base64": "AAE="}])",
        1, R"([[{"$binary": "AAE="}]])");
}

// The frames of a connection arrive in order, so once the "after" event has been delivered the
// client has dealt with all the raw frames before it. That makes the error count final without a
// fixed wait.
void TstSocketIo::malformedFrames()
{
    QFETCH(QJsonArray, frames);
    QFETCH(int, errors);
    QFETCH(QJsonArray, binEvents);

    auto client = connectedClient();
    QVERIFY(client);
    NotificationLog log(*client);
    QSignalSpy errorSignals(client.get(), &SocketIoClient::error);
    QJsonArray bins;
    int after = 0;
    client->on(QStringLiteral("bin"), [&](const QJsonArray& a) { bins.append(a); });
    client->on(QStringLiteral("after"), [&](const QJsonArray&) { ++after; });
    const QString id = client->id();

    QVERIFY(!m_backend
                 ->control("POST", QStringLiteral("/__test/raw"),
                           QJsonObject{{QStringLiteral("socket"), id}, {QStringLiteral("frames"), frames}})
                 .isUndefined());
    QVERIFY(!serverEmit(kChat, id, QStringLiteral("after"), {1}).isUndefined());
    QTRY_COMPARE(after, 1);

    QCOMPARE(log.entries.size(), errors);
    QCOMPARE(errorSignals.size(), errors);
    for (const QString& e : std::as_const(log.entries))
        QVERIFY2(e.startsWith(QLatin1String("error:")), qPrintable(e));
    QCOMPARE(bins, binEvents);
    QVERIFY(client->isConnected());
    // The same id shows that the bad input did not cost the connection, not even with a quick
    // reconnect.
    QCOMPARE(client->id(), id);
}

void TstSocketIo::largePayloads()
{
    // A 5 MB frame keeps both ends busy for seconds in a sanitizer build on shared cores; the fast
    // heartbeat of the other cases would cut the connection midway, so this case gets a backend
    // with the service's own heartbeat.
    std::unique_ptr<TestBackend> fastHeartbeat = std::exchange(m_backend, std::make_unique<TestBackend>());
    // The guard puts the shared backend back even when one of the checks below leaves the function
    // early. The client is created after it and therefore destroyed first, while its own server
    // still exists.
    const auto restore = qScopeGuard([&] { m_backend = std::move(fastHeartbeat); });
    QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    auto client = connectedClient();
    QVERIFY(client);
    // 262144 repeats of 20 characters make 5242880, exactly 5 MiB.
    const QString big = QStringLiteral("0123456789abcdefghij").repeated(5 * 1024 * 1024 / 20);

    client->emitEvent(QStringLiteral("big"), {big});
    QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("big")).size(), 1, 15000);
    QCOMPARE(received(QStringLiteral("big")).first()[QLatin1String("args")][0].toString(), big);

    QStringList delivered;
    client->on(QStringLiteral("big-back"), [&](const QJsonArray& a) { delivered << a.first().toString(); });
    QVERIFY(!serverEmit(kChat, client->id(), QStringLiteral("big-back"), {big}).isUndefined());
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 15000);
    QCOMPARE(delivered.first(), big);
}

void TstSocketIo::oversizeMessageClosesTheConnection()
{
    // A message of more than 16 MiB is refused as it starts; its rest cannot be passed over, so the
    // connection closes and comes back as after any loss.
    auto client = connectedClient();
    QVERIFY(client);
    NotificationLog log(*client);
    const QString id = client->id();
    // One byte more than 16 MiB, sent as a single binary frame.
    QVERIFY(!m_backend
                 ->control("POST", QStringLiteral("/__test/raw"),
                           QJsonObject{{QStringLiteral("socket"), id},
                                       {QStringLiteral("frames"), QJsonArray{QJsonObject{{QStringLiteral("zeros"), 16 * 1024 * 1024 + 1}}}}})
                 .isUndefined());
    // Waits for the notification and not for isConnected(), which is still true until the client
    // has seen the large frame.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("reconnect:1")) == 1, 15000);
    QTRY_VERIFY(client->isConnected());
    QVERIFY(client->id() != id);
    // The loss must be the first thing reported, with a transport reason; the exact wording after
    // "transport" is left open.
    QVERIFY2(log.entries.first().startsWith(QLatin1String("disconnect:transport")), qPrintable(log.entries.join(u',')));
}

// QTEST_MAIN supplies main() with an application object, which the event loop and the sockets
// need. The moc output is included by hand because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(TstSocketIo)
#include "tst_socketio.moc"
