// The chat socket owner against the real socket.io server of the test backend.

#include "core/constants/system_settings.h"
#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "features/chat/data/socket/device_session_service.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/data/socket/socket_manager.h"
#include "socket_io_client.h"
#include "socket_io_options.h"
#include "test_backend.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtTest/QTest>

#include <memory>

namespace {

// Decodes as UTF-8, which the Arabic literals need, and keeps the many short keys readable.
QString q(const char* s) { return QString::fromUtf8(s); }

// An ordered list, because the order of the entries is also their order in the URL. Tests
// overwrite entries by position: 1 is icon, 5 roomId, 8 key and 9 rp. A new entry before one of
// these would make them change the wrong field. Numbers, nulls, booleans and an empty string are
// mixed in because each has its own text form in the query.
SocketQuery entryQuery(const QString& name = QStringLiteral("Tester"))
{
    return {{q("name"), name},
            {q("icon"), q("icon-1")},
            {q("time"), 1712345678},
            {q("img"), QJsonValue::Null},
            {q("roomName"), q("غرفة الأصدقاء")},
            {q("roomId"), q("room-1")},
            {q("status"), 0},
            {q("device"), q("desktop-uuid-1")},
            {q("key"), q("dev-key-1")},
            {q("rp"), q("s3cret-room")},
            {q("fp"), q("")},
            {q("ps"), false},
            {q("mp"), QJsonValue::Null},
            {q("inv"), false},
            {q("version"), q("1.0.0")},
            {q("os"), q("windows")}};
}

// What the status callbacks reported, in order.
struct StatusLog {
    // A single list for all callbacks, so that a test can compare their order and not just how
    // often each one came.
    QStringList calls;
    // The two hooks let a test react from inside a callback, for example by calling reconnect()
    // there. They run after the entry has been recorded, so whatever they trigger appears later in
    // the list.
    std::function<void()> onDisconnectAlso;
    std::function<void()> onConnectErrorAlso;

    // The lambdas hold this and look up the hooks when they are called, so a hook may be set
    // before or after connect(). A copy of the StatusLog would not receive the calls.
    ChatSocketCallbacks callbacks()
    {
        ChatSocketCallbacks c;
        c.onError = [this](const QJsonValue&) { calls << q("error"); };
        c.onConnect = [this](const QJsonValue&) { calls << q("connect"); };
        c.onConnectError = [this](const QJsonValue&) {
            calls << q("connect_error");
            if (onConnectErrorAlso)
                onConnectErrorAlso();
        };
        c.onConnecting = [this](const QJsonValue&) { calls << q("connecting"); };
        c.onDisconnect = [this](const QString& reason) {
            calls << q("disconnect:") + reason;
            if (onDisconnectAlso)
                onDisconnectAlso();
        };
        c.onReconnect = [this](const QJsonValue&) { calls << q("reconnect"); };
        return c;
    }
    // Matches whole entries. A disconnect is recorded with its reason, so it has to be asked for
    // as "disconnect:transport close", not as "disconnect".
    int count(const QString& call) const { return int(calls.count(call)); }
};

// Every diagnostics call of one socket owner, with the time it was made.
struct LogRecorder {
    // calls and at are filled together: the time at index i belongs to the call at index i, which
    // is how the tests turn log entries into intervals.
    QList<RealChatRepoImpl::LogCall> calls;
    QList<qint64> at;
    QElapsedTimer clock;

    explicit LogRecorder(RealChatRepoImpl& repo)
    {
        // Started before the tap is set, so every recorded time is in milliseconds since this
        // recorder was built.
        clock.start();
        repo.setLogTap([this](const RealChatRepoImpl::LogCall& c) {
            calls.append(c);
            at.append(clock.elapsed());
        });
    }
    QList<int> indexesOf(const QString& message) const
    {
        QList<int> found;
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].message == message)
                found.append(i);
        }
        return found;
    }
    int count(const QString& message) const { return int(indexesOf(message).size()); }
    // Gives an empty LogCall when the message was never logged. The comparison that follows then
    // fails on an empty field instead of reading past the list.
    RealChatRepoImpl::LogCall first(const QString& message) const
    {
        const QList<int> i = indexesOf(message);
        return i.isEmpty() ? RealChatRepoImpl::LogCall{} : calls[i.first()];
    }
};

// Collects the console output for as long as the object lives. The sink is shared by the whole
// process, so the previous one is kept and put back in the destructor, also when a failing check
// leaves the test early.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        m_old = setConsoleSink([this](const QString& line) { lines.append(line); });
    }
    ~ConsoleCapture() { setConsoleSink(m_old); }
    QStringList lines;

private:
    ConsoleSink m_old;
};

} // namespace

class tst_RealChatRepo : public QObject {
    Q_OBJECT

private:
    // One backend serves all tests of this class; init() resets its state between them.
    std::unique_ptr<TestBackend> m_backend;

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    QJsonArray received(const QString& event)
    {
        // The event name is percent-encoded because it becomes part of a query, and names such as
        // "ludo:roll" contain reserved characters.
        return control("GET", q("/__test/received?event=") + QString::fromUtf8(QUrl::toPercentEncoding(event))).toArray();
    }
    // Looks up one socket in the server's own list, so a test can check the server's view of a
    // connection and not only the client's. An id that is not listed gives an empty object, whose
    // members read as empty or false.
    QJsonObject connection(const QString& socketId)
    {
        const QJsonArray all = control("GET", q("/__test/connections?path=/socket.io&all=1")).toArray();
        for (const QJsonValue& c : all) {
            if (c[q("id")].toString() == socketId)
                return c.toObject();
        }
        return {};
    }
    // Each element of args becomes one argument of the event: {1, "two"} sends two, an empty array
    // sends none. With a socketId the request names that socket; without one the member is left
    // out.
    void serverEmit(const QString& event, const QJsonArray& args = {}, const QString& socketId = {})
    {
        QJsonObject body{{q("event"), event}, {q("args"), args}};
        if (!socketId.isEmpty())
            body.insert(q("socket"), socketId);
        QVERIFY(control("POST", q("/__test/emit"), body).isObject());
    }
    // Connects the room socket and waits for "started"; gives the socket id.
    QString enterRoom(RealChatRepoImpl& repo, StatusLog& status, bool isMeeting = false,
                      const SocketQuery& query = entryQuery())
    {
        // connect() comes first because it drops the handlers registered earlier through
        // onEvent(). A "started" handler added before it would never be called.
        repo.connect(isMeeting, query, status.callbacks());
        // The handler stays registered after this function has returned, so the flag it writes to
        // has to be shared. A plain local variable would be gone by then.
        auto started = std::make_shared<bool>(false);
        repo.onEvent(nullptr, q("started"), [started](const QJsonValue&) { *started = true; }, isMeeting);
        // An empty id stands for a timeout of 10 seconds. That is why callers check the id before
        // they go on.
        if (!QTest::qWaitFor([&] { return *started; }, 10000))
            return {};
        return repo.socket(isMeeting)->id();
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        // Points the client at this machine, with the REST and log ports the started backend
        // reports. The settings are installed process-wide and are read again when a socket is
        // opened, so this has to happen before the first connect().
        QVERIFY(settings.setBackendHost(q("http://127.0.0.1")));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
    }

    // Clears the backend before every test and row. The tests expect exact numbers of received
    // events, which leftovers from an earlier one would upset.
    void init() { QVERIFY(control("POST", q("/__test/reset")).isObject()); }

    // ---- the connection ----------------------------------------------------------------------

    void entryQueryTravelsExactly_data()
    {
        // The expected text is written out in its encoded form instead of being built by the code
        // under test, so a change in escaping, order or number format shows up.
        QTest::addColumn<SocketQuery>("query");
        QTest::addColumn<QString>("expected");
        // The Arabic room name as percent-encoded UTF-8: its first letter is the two bytes D8 BA,
        // and the space becomes %20, not a plus sign.
        const QString roomName = q("%D8%BA%D8%B1%D9%81%D8%A9%20%D8%A7%D9%84%D8%A3%D8%B5%D8%AF%D9%82%D8%A7%D8%A1");

        QTest::newRow("room entry") << entryQuery()
                                    << q("name=Tester&icon=icon-1&time=1712345678&img=null&roomName=") + roomName
                                           + q("&roomId=room-1&status=0&device=desktop-uuid-1&key=dev-key-1"
                                               "&rp=s3cret-room&fp=&ps=false&mp=null&inv=false&version=1.0.0&os=windows");

        // Splits the special characters over two fields. In icon the characters ' ( ) ! * and ~
        // stay as they are, and only the space is escaped. In rp the characters & = ? / and + have
        // to be escaped, or the server would split the value or read the plus sign as a space.
        // This is the same set that encodeURIComponent in JavaScript leaves alone.
        SocketQuery odd = entryQuery(q("سامي علي"));
        odd[1].second = q("it's (ok)!*~");
        odd[9].second = q("a&b=c?d/e+f g");
        QTest::newRow("arabic and reserved characters")
            << odd
            << q("name=%D8%B3%D8%A7%D9%85%D9%8A%20%D8%B9%D9%84%D9%8A&icon=it's%20(ok)!*~&time=1712345678&img=null&roomName=")
                   + roomName
                   + q("&roomId=room-1&status=0&device=desktop-uuid-1&key=dev-key-1"
                       "&rp=a%26b%3Dc%3Fd%2Fe%2Bf%20g&fp=&ps=false&mp=null&inv=false&version=1.0.0&os=windows");

        // The changed roomId also tells the test to use the meeting socket.
        SocketQuery meeting = entryQuery();
        meeting[5].second = q("meeting-1");
        meeting.append({q("url"), q("https://media.example/a b")});
        // An undefined value is not left out but travels as "null", just like a JSON null.
        meeting.append({q("soundUrl"), QJsonValue(QJsonValue::Undefined)});
        meeting.append({q("registeredUserId"), q("reg-7")});
        meeting.append({q("member_id"), 42.5});
        QTest::newRow("meeting entry")
            << meeting
            << q("name=Tester&icon=icon-1&time=1712345678&img=null&roomName=") + roomName
                   + q("&roomId=meeting-1&status=0&device=desktop-uuid-1&key=dev-key-1"
                       "&rp=s3cret-room&fp=&ps=false&mp=null&inv=false&version=1.0.0&os=windows"
                       "&url=https%3A%2F%2Fmedia.example%2Fa%20b&soundUrl=null&registeredUserId=reg-7&member_id=42.5");
    }

    // Compares the query as the server received it, before any decoding. The name from the
    // "started" answer then shows that the server also decodes it to the original text.
    void entryQueryTravelsExactly()
    {
        QFETCH(SocketQuery, query);
        QFETCH(QString, expected);
        RealChatRepoImpl repo;
        StatusLog status;
        // There is no column for the socket kind, so it is derived from the roomId at position 5.
        const bool isMeeting = query[5].second.toString() == q("meeting-1");
        repo.connect(isMeeting, query, status.callbacks());
        QJsonObject payload;
        repo.onEvent(this, q("started"), [&](const QJsonValue& p) { payload = p.toObject(); }, isMeeting);
        QTRY_VERIFY_WITH_TIMEOUT(!payload.isEmpty(), 10000);

        const QJsonObject c = connection(repo.socket(isMeeting)->id());
        QCOMPARE(c[q("path")].toString(), q("/socket.io"));
        // The two protocol parameters come first and the entry values follow in the order of the
        // list.
        QCOMPARE(c[q("rawQuery")].toString(), q("EIO=4&transport=websocket&") + expected);
        // The server read the same name back out of it.
        QCOMPARE(payload[q("user")][q("username")].toString(), query[0].second.toString());
        // Exactly one entry: a successful first connection reports no "connecting" and no error
        // before it.
        QCOMPARE(status.calls, QStringList{q("connect")});
        QVERIFY(repo.isConnected(isMeeting));
        // The room socket and the meeting socket are separate, so connecting one must not make the
        // other look connected.
        QVERIFY(!repo.isConnected(!isMeeting));
    }

    // These rows only build a URL and open no connection, which is why they can name hosts that do
    // not exist.
    void originFollowsTheBackendSetting_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("socketUrlStart");
        QTest::newRow("plain") << q("http://10.0.0.5") << q("ws://10.0.0.5:9600/socket.io/?EIO=4&transport=websocket");
        QTest::newRow("secure") << q("https://chat.example") << q("wss://chat.example:9600/socket.io/?EIO=4&transport=websocket");
    }

    void originFollowsTheBackendSetting()
    {
        QFETCH(QString, host);
        QFETCH(QString, socketUrlStart);
        // The settings are shared by all tests, so the ones that point at the test backend are
        // saved here and put back below.
        const SystemSettings saved = SystemSettings::instance();
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(host));
        SystemSettings::setInstance(settings);
        const QUrl origin = SocketManager::origin();
        // Restored before the first check. A failing QCOMPARE leaves the function at once, and
        // every later test would then try to connect to the host of this row.
        SystemSettings::setInstance(saved);

        QCOMPARE(origin.path(), QString());
        // No port was set on the fresh settings, so 9600 is the default. The ports of the test
        // backend must not show up here.
        QCOMPARE(origin.port(), 9600);
        const SocketIoOptions options = SocketManager::options(entryQuery());
        QCOMPARE(options.path, q("/socket.io"));
        QCOMPARE(options.reconnectionAttempts, -1);
        // An http host has to lead to ws and an https host to wss, with the socket path and the
        // two protocol parameters directly after the port.
        QVERIFY2(socketIoUrl(origin, options).toString(QUrl::FullyEncoded).startsWith(socketUrlStart),
                 qPrintable(socketIoUrl(origin, options).toString()));
    }

    void secureSocketAttrsKeepsTheEntries()
    {
        const SocketQuery attrs = entryQuery(q("سامي"));
        auto future = DeviceSessionService::secureSocketAttrs(attrs);
        // The result must be there without the event loop running, so a caller can use it right
        // away. The entries come back unchanged and in the same order.
        QVERIFY(future.isFinished());
        QCOMPARE(future.result(), attrs);
    }

    void connectReportsAndNeverPrintsSecrets()
    {
        // Set up before the repo, as the log recorder is before connect(), so that nothing printed
        // or logged on the way in is missed.
        ConsoleCapture console;
        RealChatRepoImpl repo;
        LogRecorder log(repo);
        StatusLog status;
        const QString id = enterRoom(repo, status);
        QVERIFY(!id.isEmpty());
        repo.emitEvent(q("send-msg"), false, QJsonObject{{q("msg"), q("hello")}, {q("clientId"), q("c-1")}});
        // Waits until the server has the message. By then the lines and records about sending it
        // exist and can be checked below.
        QTRY_COMPARE(received(q("send-msg")).size(), 1);

        QVERIFY(console.lines.contains(q("this is not mobile and is not meeting")));
        QVERIFY(console.lines.contains(q("emit event: send-msg, isMeeting: false")));
        // Goes through every captured line, not just the two expected ones, because the room
        // password from the entry query could slip into any message.
        for (const QString& line : std::as_const(console.lines))
            QVERIFY2(!line.contains(q("s3cret")), qPrintable(line));

        // One connect request leaves two records: a desktop one with the tag "desktop-room" and a
        // general one with the tag "socket". Both are checked.
        const auto request = log.first(q("desktop-room-connect-request"));
        QCOMPARE(request.level, q("desktopEvent"));
        QCOMPARE(request.tag, q("desktop-room"));
        QCOMPARE(request.data.value(q("roomId")).toString(), q("room-1"));
        QCOMPARE(request.data.value(q("userName")).toString(), q("Tester"));
        QCOMPARE(request.data.value(q("isMeeting")).toBool(), false);
        const auto plain = log.first(q("room-connect-request"));
        QCOMPARE(plain.level, q("event"));
        QCOMPARE(plain.tag, q("socket"));
        QCOMPARE(plain.data.value(q("platform")).toString(), q("desktop"));

        const auto connected = log.first(q("desktop-room-socket-connected"));
        QCOMPARE(connected.data.value(q("socketPresent")).toBool(), true);
        QCOMPARE(connected.data.value(q("connected")).toBool(), true);
        QCOMPARE(connected.data.value(q("socketId")).toString(), id);
        QCOMPARE(log.count(q("socket-connect")), 1);

        const auto emitted = log.first(q("socket-emit"));
        // Only the names of the payload's keys are logged. They come out in alphabetical order
        // because QJsonObject keeps its keys sorted, although msg was inserted first.
        QCOMPARE(emitted.data.value(q("dataKeys")).toStringList(), (QStringList{q("clientId"), q("msg")}));
        const auto start = log.first(q("desktop-socket-emit-start"));
        QCOMPARE(start.tag, q("desktop-message"));
        // The summary stands in for the message text: "hello" is logged as a length of 5, and the
        // msg key itself must be absent. The clientId stays, so a record can still be matched to
        // its message.
        const QVariantMap summary = start.data.value(q("payload")).toMap();
        QCOMPARE(summary.value(q("clientId")).toString(), q("c-1"));
        QCOMPARE(summary.value(q("msgLength")).toInt(), 5);
        QVERIFY(!summary.contains(q("msg")));
    }

    // Undefined means that the entry is not added at all, while null is added as a null value.
    // Both must fall back to the key as the user's id in the log.
    void logContextNamesTheUser_data()
    {
        QTest::addColumn<QJsonValue>("registeredUserId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expectedId");
        QTest::newRow("registered user") << QJsonValue(q("reg-7")) << q("dev-a") << q("reg-7");
        QTest::newRow("no registered user") << QJsonValue(QJsonValue::Undefined) << q("dev-b") << q("dev-b");
        QTest::newRow("registered user null") << QJsonValue(QJsonValue::Null) << q("dev-c") << q("dev-c");
    }

    void logContextNamesTheUser()
    {
        QFETCH(QJsonValue, registeredUserId);
        QFETCH(QString, key);
        QFETCH(QString, expectedId);
        // The logger is shared by all rows, so the name and the key differ in each of them.
        // Otherwise the context left by an earlier row could satisfy the checks.
        SocketQuery query = entryQuery(q("Ctx ") + key);
        query[8].second = key;
        if (!registeredUserId.isUndefined())
            query.append({q("registeredUserId"), registeredUserId});
        RealChatRepoImpl repo;
        StatusLog status;
        repo.connect(true, query, status.callbacks());

        ServerLogger* logger = ServerLog::logger();
        QVERIFY(logger);
        // The logger becomes active and receives its context some time after connect() returns, so
        // these two checks have to wait.
        QTRY_VERIFY(logger->isActive());
        QTRY_COMPARE(logger->context().value(q("user")).toMap().value(q("id")).toString(), expectedId);
        QCOMPARE(logger->context().value(q("user")).toMap().value(q("name")).toString(), q("Ctx ") + key);
        const QVariantMap room = logger->context().value(q("room")).toMap();
        QCOMPARE(room.value(q("id")).toString(), q("room-1"));
        QCOMPARE(room.value(q("isMeeting")).toBool(), true);
    }

    // The backend's room plays the entry answers the room controllers will rely on.
    void roomBackendAnswersTheEntry_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("roomPassword");
        QTest::addColumn<QJsonValue>("release");  // undefined: no release
        QTest::addColumn<QStringList>("expectedEvents");
        QTest::addColumn<QString>("expectedMessageEn");
        QTest::addColumn<bool>("messageAsText");

        QTest::newRow("open room") << QJsonObject{} << q("") << QJsonValue(QJsonValue::Undefined)
                                   << QStringList{q("started")} << q("") << false;
        // A locked room answers in two steps: "room-wait" first, then "started" or "rejected",
        // depending on how the test releases the visitor.
        QTest::newRow("locked, accepted") << QJsonObject{{q("locked"), true}} << q("") << QJsonValue(true)
                                          << QStringList{q("room-wait"), q("started")} << q("") << false;
        QTest::newRow("locked, refused") << QJsonObject{{q("locked"), true}} << q("") << QJsonValue(false)
                                         << QStringList{q("room-wait"), q("rejected")}
                                         << q("A supervisor refused your entry") << false;
        QTest::newRow("wrong password") << QJsonObject{{q("password"), q("right")}} << q("wrong")
                                        << QJsonValue(QJsonValue::Undefined) << QStringList{q("rejected")}
                                        << q("Wrong password") << false;
        // The same refusal as above, but the message arrives as JSON text inside a string instead
        // of as an object. A reader of "rejected" has to accept both forms.
        QTest::newRow("wrong password, message as text")
            << QJsonObject{{q("password"), q("right")}, {q("messageAsText"), true}} << q("wrong")
            << QJsonValue(QJsonValue::Undefined) << QStringList{q("rejected")} << q("Wrong password") << true;
        QTest::newRow("right password") << QJsonObject{{q("password"), q("right")}} << q("right")
                                        << QJsonValue(QJsonValue::Undefined) << QStringList{q("started")} << q("")
                                        << false;
    }

    void roomBackendAnswersTheEntry()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, roomPassword);
        QFETCH(QJsonValue, release);
        QFETCH(QStringList, expectedEvents);
        QFETCH(QString, expectedMessageEn);
        QFETCH(bool, messageAsText);
        QVERIFY(control("POST", q("/__test/room/config"), config).isObject());
        SocketQuery query = entryQuery();
        // Position 9 is rp, the value this row's room password is sent in.
        query[9].second = roomPassword;

        RealChatRepoImpl repo;
        StatusLog status;
        QStringList events;
        QJsonValue rejected, started, wait;
        // The handlers are added after connect() because it clears those registered before. They
        // are still in time, since events are delivered only when the event loop runs.
        repo.connect(false, query, status.callbacks());
        repo.onEvent(this, q("room-wait"), [&](const QJsonValue& p) { events << q("room-wait"); wait = p; });
        repo.onEvent(this, q("rejected"), [&](const QJsonValue& p) { events << q("rejected"); rejected = p; });
        repo.onEvent(this, q("started"), [&](const QJsonValue& p) { events << q("started"); started = p; });
        // Every row gives exactly one event before any release: "started", "rejected" or
        // "room-wait".
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 10000);
        if (!release.isUndefined()) {
            QCOMPARE(wait[q("room")][q("_id")].toString(), q("room-1"));
            // Plays the supervisor's decision for this one socket. The answer says how many
            // waiting visitors it applied to, which has to be 1.
            const QJsonValue answer = control("POST", q("/__test/room/release"),
                                              QJsonObject{{q("socket"), repo.socket(false)->id()}, {q("accept"), release}});
            QCOMPARE(answer[q("released")].toInt(), 1);
            QTRY_COMPARE(events.size(), 2);
        }
        QCOMPARE(events, expectedEvents);
        if (!expectedMessageEn.isEmpty()) {
            const QJsonValue message = rejected[q("message")];
            QCOMPARE(message.isString(), messageAsText);
            // Text is parsed first, so both forms end in the same object and share the checks
            // below.
            const QJsonObject map = messageAsText ? QJsonDocument::fromJson(message.toString().toUtf8()).object()
                                                  : message.toObject();
            QCOMPARE(map[q("msg_en")].toString(), expectedMessageEn);
            QVERIFY(!map[q("msg_ar")].toString().isEmpty());
            // Refused rows end here, because they have no "started" answer for the rest to look
            // at.
            return;
        }
        // Enough of the entry answer for a room controller.
        const QJsonObject answer = started.toObject();
        QCOMPARE(answer[q("ok")].toBool(), true);
        QCOMPARE(answer[q("room")][q("mainChat")].toString(), q("chat-main-1"));
        QCOMPARE(answer[q("user")][q("username")].toString(), q("Tester"));
        QVERIFY(answer[q("users")].toArray().size() >= 2);
        for (const char* key : {"speakers", "micQueue", "muted-list", "mutedSpeakers", "waiting_users", "private_chats"})
            QVERIFY2(answer[q(key)].isArray(), key);

        // Notices under the room id, public messages under the main-chat id, and the room-state round trip.
        QJsonValue notice, message, update;
        repo.onEvent(this, q("room-1"), [&](const QJsonValue& p) { notice = p; });
        repo.onEvent(this, q("chat-main-1"), [&](const QJsonValue& p) { message = p; });
        repo.onEvent(this, q("room-update"), [&](const QJsonValue& p) { update = p; });
        const QString id = repo.socket(false)->id();
        QCOMPARE(control("POST", q("/__test/room/notice"), QJsonObject{{q("socket"), id}, {q("payload"), QJsonObject{{q("type"), q("clear")}}}})[q("event")].toString(), q("room-1"));
        QCOMPARE(control("POST", q("/__test/room/message"), QJsonObject{{q("socket"), id}, {q("payload"), QJsonObject{{q("msg"), q("hi")}}}})[q("event")].toString(), q("chat-main-1"));
        // The client answers "room-state" by itself with "update-room", as
        // roomStateRegistrationRemovesTheAnswer() shows. The "room-update" awaited below is what
        // comes back for it.
        serverEmit(q("room-state"), {QJsonObject{{q("name"), q("renamed")}}}, id);
        QTRY_COMPARE(notice[q("type")].toString(), q("clear"));
        QTRY_COMPARE(message[q("msg")].toString(), q("hi"));
        QTRY_COMPARE(update[q("name")].toString(), q("renamed"));
        QCOMPARE(update[q("_id")].toString(), q("room-1"));
    }

    // ---- the handler registry ----------------------------------------------------------------

    void handlerRegistryRules()
    {
        // Registers several owners under the same event to pin down the rules: one handler per
        // owner and name, removed by the next connect().
        RealChatRepoImpl repo;
        StatusLog status;
        QObject controller, holder, watcher;
        QStringList order;
        QStringList names;
        int early = 0;
        // Added before the first connect(), which clears it. The counter has to stay at 0 even
        // though "started" does arrive.
        repo.onEvent(&controller, q("started"), [&](const QJsonValue&) { ++early; });

        repo.connect(false, entryQuery(), status.callbacks());
        repo.onEvent(&controller, q("started"), [&](const QJsonValue& p) {
            QVERIFY(p.isObject());
            order << q("controller-first");
        });
        // The same owner and the same name again: this handler is ignored and the first one stays.
        // The holder below is another owner, so it gets the event as well. That is why two entries
        // are expected, not three.
        repo.onEvent(&controller, q("started"), [&](const QJsonValue&) { order << q("controller-second"); });
        repo.onEvent(&holder, q("started"), [&](const QJsonValue&) { order << q("holder"); });
        // An empty name listens to every event. The handler receives the name of the event, not
        // its payload.
        repo.onEvent(&watcher, QString(), [&](const QJsonValue& name) { names << name.toString(); });
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 10000);

        QCOMPARE(order, (QStringList{q("controller-first"), q("holder")}));
        QCOMPARE(early, 0);
        QVERIFY(names.contains(q("started")));

        // Several arguments arrive as one list, none as undefined.
        QJsonValue many, none = QJsonValue(q("unset"));
        repo.onEvent(&controller, q("pair"), [&](const QJsonValue& p) { many = p; });
        repo.onEvent(&controller, q("bare"), [&](const QJsonValue& p) { none = p; });
        const QString id = repo.socket(false)->id();
        serverEmit(q("pair"), {1, q("two")}, id);
        serverEmit(q("bare"), {}, id);
        // "bare" was sent after "pair" on the same socket and events arrive in order. Once it is
        // here, "pair" has been handled too and can be checked without waiting.
        QTRY_VERIFY(none.isUndefined());
        QCOMPARE(many, QJsonValue(QJsonArray{1, q("two")}));
        QVERIFY(names.contains(q("pair")) && names.contains(q("bare")));

        // After the next connect the names are free again, and old handlers are gone.
        order.clear();
        repo.connect(false, entryQuery(), status.callbacks());
        repo.onEvent(&controller, q("started"), [&](const QJsonValue&) { order << q("controller-again"); });
        QTRY_COMPARE_WITH_TIMEOUT(order, QStringList{q("controller-again")}, 10000);
        // Leaves time for a call from a handler that should be gone. Without the pause the test
        // could end before such a call came in.
        QTest::qWait(100);
        QCOMPARE(order, QStringList{q("controller-again")});
    }

    // Sets subscribe() against onEvent(): the first kind outlives each new socket, the second is
    // dropped with the next connect().
    void persistentSubscriptionSurvivesConnect()
    {
        RealChatRepoImpl repo;
        StatusLog status;
        QObject holder, controller;
        int persistent = 0, once = 0, meeting = 0;
        // Allowed before there is any socket; the handler is attached when the room socket is
        // made. The second subscription differs only in being for the meeting socket, which is
        // never opened here.
        repo.subscribe(&holder, q("youtube-link-shared"), [&](const QJsonValue&) { ++persistent; });
        repo.subscribe(&holder, q("youtube-link-shared"), [&](const QJsonValue&) { ++meeting; }, true);

        const QString first = enterRoom(repo, status);
        QVERIFY(!first.isEmpty());
        repo.onEvent(&controller, q("youtube-link-shared"), [&](const QJsonValue&) { ++once; });
        serverEmit(q("youtube-link-shared"), {QJsonObject{{q("link"), q("x")}}}, first);
        QTRY_COMPARE(persistent, 1);
        QTRY_COMPARE(once, 1);

        const QString second = enterRoom(repo, status);
        // A second entry has to produce a new socket with another id, or the test would not show
        // that the subscription moved over.
        QVERIFY(!second.isEmpty() && second != first);
        serverEmit(q("youtube-link-shared"), {QJsonObject{{q("link"), q("y")}}}, second);
        // The persistent handler is waited for first. Once it has run, the event has arrived, and
        // a single-connect handler that was still attached would have counted to 2.
        QTRY_COMPARE(persistent, 2);
        QTest::qWait(100);
        QCOMPARE(once, 1);
        QCOMPARE(meeting, 0);  // the meeting kind has no socket

        // A destroyed holder is forgotten, also for the next connect.
        std::unique_ptr<QObject> shortLived = std::make_unique<QObject>();
        int gone = 0;
        repo.subscribe(shortLived.get(), q("youtube-link-shared"), [&](const QJsonValue&) { ++gone; });
        // Destroyed while the socket is open. The handler must not run for the next event, nor be
        // attached again by the connect() that follows.
        shortLived.reset();
        serverEmit(q("youtube-link-shared"), {QJsonObject{}}, second);
        QTRY_COMPARE(persistent, 3);
        const QString third = enterRoom(repo, status);
        serverEmit(q("youtube-link-shared"), {QJsonObject{}}, third);
        QTRY_COMPARE(persistent, 4);
        QTest::qWait(100);
        QCOMPARE(gone, 0);
    }

    // Without a handler of its own, the client answers "room-state" by sending the same state back
    // as "update-room", with no acknowledgement asked for.
    void roomStateRegistrationRemovesTheAnswer()
    {
        RealChatRepoImpl repo;
        StatusLog status;
        const QString id = enterRoom(repo, status);
        QVERIFY(!id.isEmpty());
        const QJsonObject state{{q("speakers"), QJsonArray{q("u1")}}};
        serverEmit(q("room-state"), {state}, id);
        QTRY_COMPARE(received(q("update-room")).size(), 1);
        const QJsonObject answer = received(q("update-room"))[0].toObject();
        QCOMPARE(answer[q("args")], QJsonValue(QJsonArray{state}));
        QCOMPARE(answer[q("ack")].toBool(), false);

        QObject controller;
        int seen = 0;
        // Registering a handler for "room-state" replaces that built-in answer, so from here on
        // the controller alone decides what is sent.
        repo.onEvent(&controller, q("room-state"), [&](const QJsonValue&) { ++seen; });
        serverEmit(q("room-state"), {state}, id);
        QTRY_COMPARE(seen, 1);
        // Gives an unwanted second "update-room" time to reach the server. The count has to stay
        // at the 1 from the first part.
        QTest::qWait(200);
        QCOMPARE(received(q("update-room")).size(), 1);
    }

    // ---- sending -----------------------------------------------------------------------------

    void sendRules_data()
    {
        // The event name decides both how a missing payload is sent and whether an acknowledgement
        // is asked for. "camera-pause" without a payload sends an empty object and asks for one,
        // while "ludo:roll" sends no argument at all and does not.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");  // undefined: none
        QTest::addColumn<QJsonArray>("expectedArgs");
        QTest::addColumn<bool>("expectedAck");
        const QJsonObject msg{{q("msg"), q("hi")}};
        QTest::newRow("camera without payload") << q("camera-pause") << QJsonValue(QJsonValue::Undefined)
                                                << QJsonArray{QJsonObject{}} << true;
        QTest::newRow("game event without payload") << q("ludo:roll") << QJsonValue(QJsonValue::Undefined)
                                                    << QJsonArray{} << false;
        QTest::newRow("public message") << q("send-msg") << QJsonValue(msg) << QJsonArray{msg} << true;
        QTest::newRow("private message") << q("send-msg-private") << QJsonValue(msg) << QJsonArray{msg} << true;
        QTest::newRow("plain event") << q("request-mic") << QJsonValue(QJsonObject{{q("userId"), q("u1")}})
                                     << QJsonArray{QJsonObject{{q("userId"), q("u1")}}} << false;
    }

    void sendRules()
    {
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(QJsonArray, expectedArgs);
        QFETCH(bool, expectedAck);
        RealChatRepoImpl repo;
        LogRecorder log(repo);
        StatusLog status;
        QVERIFY(!enterRoom(repo, status).isEmpty());
        // Undefined in the table means that the caller passes no payload, which emitEvent() takes
        // as nullopt.
        repo.emitEvent(event, false, payload.isUndefined() ? std::nullopt : std::optional<QJsonValue>(payload));
        QTRY_COMPARE(received(event).size(), 1);
        const QJsonObject got = received(event)[0].toObject();
        QCOMPARE(got[q("args")].toArray(), expectedArgs);
        QCOMPARE(got[q("ack")].toBool(), expectedAck);
        // An event that asks for an acknowledgement is also traced in the log, from its start to
        // the server's answer. For the others not even the start is logged.
        if (expectedAck) {
            QTRY_COMPARE(log.count(q("desktop-socket-emit-ack")), 1);
            QCOMPARE(log.first(q("desktop-socket-emit-ack")).data.value(q("ack")).toMap().value(q("ok")).toBool(), true);
        } else {
            QCOMPARE(log.count(q("desktop-socket-emit-start")), 0);
        }
    }

    void tracedSendWithoutAcknowledgementWarns()
    {
        // The second timing is the wait for an acknowledgement, cut to 300 ms here. The first one
        // belongs to leaving a room and plays no part in this test.
        RealChatRepoImpl repo(RealChatRepoImpl::Timings{2000, 300});
        LogRecorder log(repo);
        StatusLog status;
        QVERIFY(!enterRoom(repo, status).isEmpty());
        // The server receives the event but does not acknowledge it. This has to be in place
        // before the event is sent.
        QVERIFY(control("POST", q("/__test/acks"), QJsonObject{{q("event"), q("camera-start")}, {q("silent"), true}}).isObject());
        repo.emitEvent(q("camera-start"), false, QJsonObject{{q("producerId"), q("p-1")}});
        QTRY_COMPARE(log.count(q("desktop-socket-emit-ack-timeout")), 1);
        const auto warning = log.first(q("desktop-socket-emit-ack-timeout"));
        QCOMPARE(warning.level, q("desktopWarn"));
        QCOMPARE(warning.tag, q("desktop-camera"));
        QCOMPARE(warning.data.value(q("payload")).toMap().value(q("producerId")).toString(), q("p-1"));
        // Measures from the start record to the warning. The limit is a little below 300 because a
        // timer may fire slightly early.
        QVERIFY(log.at[log.indexesOf(q("desktop-socket-emit-ack-timeout")).first()]
                    - log.at[log.indexesOf(q("desktop-socket-emit-start")).first()] >= 290);
        QCOMPARE(log.count(q("desktop-socket-emit-ack")), 0);
        QCOMPARE(received(q("camera-start")).size(), 1);  // never sent again
    }

    // No connect() is called, so there is no meeting socket for any of the three events. They
    // differ in what they leave behind: the camera event a console line and a log record, the vote
    // a console line only, and the microphone presence just its request record.
    void sendWithoutSocketIsSkipped()
    {
        ConsoleCapture console;
        RealChatRepoImpl repo;
        LogRecorder log(repo);
        repo.emitEvent(q("camera-view"), true, QJsonObject{{q("targetUserId"), q("u9")}});
        repo.emitEvent(q("vote:submit"), true, QJsonObject{{q("choice"), 1}});
        repo.emitEvent(q("mic-presence"), true, QJsonObject{{q("active"), true}});

        QVERIFY(console.lines.contains(q("skip emit event: camera-view, isMeeting: true, target socket is not connected")));
        QVERIFY(console.lines.contains(q("skip emit event: vote:submit, isMeeting: true, target socket is not connected")));
        QVERIFY(!console.lines.contains(q("skip emit event: mic-presence, isMeeting: true, target socket is not connected")));
        // One record for three skipped events: only the camera event is traced. Its summary keeps
        // targetUserId, so the log still shows whom the request was about.
        QCOMPARE(log.count(q("desktop-socket-emit-skipped-no-socket")), 1);
        const auto skipped = log.first(q("desktop-socket-emit-skipped-no-socket"));
        QCOMPARE(skipped.tag, q("desktop-camera"));
        QCOMPARE(skipped.data.value(q("payload")).toMap().value(q("targetUserId")).toString(), q("u9"));
        QCOMPARE(log.count(q("[mic] socket-emit-request")), 1);
    }

    // Shows what happens to events sent while the connection is down: presence is thrown away
    // because it would be out of date later, while other events wait and are sent after the
    // reconnect.
    void presenceIsDroppedWhileReconnecting()
    {
        RealChatRepoImpl repo;
        StatusLog status;
        const QString first = enterRoom(repo, status);
        QVERIFY(!first.isEmpty());
        QVERIFY(control("POST", q("/__test/drop"), QJsonObject{{q("socket"), first}}).isObject());
        // The client has to notice the loss first. Events sent before that would go to a socket
        // that still counts as connected, and the test would not reach the waiting state.
        QTRY_VERIFY_WITH_TIMEOUT(repo.socket(false)->isReconnecting(), 5000);

        repo.emitEvent(q("mic-presence"), false, QJsonObject{{q("active"), true}});
        repo.emitEvent(q("release-mic"), false);
        repo.emitEvent(q("typing"), false, QJsonObject{{q("n"), 1}});
        repo.emitEvent(q("send-msg"), false, QJsonObject{{q("msg"), q("while away")}});
        QTRY_VERIFY_WITH_TIMEOUT(status.count(q("reconnect")) == 1, 10000);
        QTRY_COMPARE(received(q("typing")).size(), 1);
        QTRY_COMPARE(received(q("send-msg")).size(), 1);
        // Waits a little longer so that a second delivery of "typing" or a late presence event
        // would be seen by the counts below.
        QTest::qWait(200);
        QCOMPARE(received(q("typing")).size(), 1);
        QCOMPARE(received(q("mic-presence")).size(), 0);
        QCOMPARE(received(q("release-mic")).size(), 0);
        // The event was sent while the first socket was gone, so it has to arrive under the id of
        // the new one.
        QVERIFY(received(q("typing"))[0][q("socketId")].toString() != first);
        QVERIFY(status.calls.contains(q("disconnect:transport close")));
        QVERIFY(status.calls.contains(q("connecting")));

        // The same event goes through once the connection is back: it was dropped because of the
        // state, not because of its name.
        repo.emitEvent(q("mic-presence"), false, QJsonObject{{q("active"), true}});
        QTRY_COMPARE(received(q("mic-presence")).size(), 1);
    }

    // ---- leaving -----------------------------------------------------------------------------

    void leaveClosesOnAcknowledgement()
    {
        // Follows a leave from the request to the closed socket: one "explicit-leave-room" is
        // sent, and the server's acknowledgement closes the connection.
        RealChatRepoImpl repo;
        LogRecorder log(repo);
        StatusLog status;
        const QString id = enterRoom(repo, status);
        QVERIFY(!id.isEmpty());

        repo.disconnect(false);
        // disconnect() only starts the leave and returns. The socket stays until the
        // acknowledgement arrives, which needs the event loop, so the leave is surely still
        // running here.
        QVERIFY(repo.leaveInProgress(false));
        repo.disconnect(false);  // ignored while the first runs
        QTRY_VERIFY(!repo.leaveInProgress(false));
        QVERIFY(repo.socket(false) == nullptr);
        QTRY_COMPARE(connection(id)[q("connected")].toBool(), false);

        const QJsonArray leaves = received(q("explicit-leave-room"));
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(leaves[0][q("args")], QJsonValue(QJsonArray{QJsonObject{}}));
        QCOMPARE(leaves[0][q("ack")].toBool(), true);
        QCOMPARE(log.count(q("desktop-room-leave-ignored-already-running")), 1);
        QCOMPARE(log.count(q("desktop-room-leave-requested")), 1);
        QCOMPARE(log.count(q("desktop-room-explicit-leave-ack")), 1);
        QCOMPARE(log.count(q("desktop-room-socket-disposed-after-leave-ack")), 1);
        // The closing is logged, yet no status callback reports it, as the last check of this test
        // shows.
        QCOMPARE(log.count(q("desktop-room-socket-disconnect-during-explicit-leave")), 1);
        QCOMPARE(log.count(q("desktop-room-explicit-leave-force-disconnect")), 0);
        // The caller asked for it: no drop is reported.
        QCOMPARE(status.calls, QStringList{q("connect")});
    }

    void leaveWithoutAcknowledgementClosesAfterSixSeconds()
    {
        RealChatRepoImpl repo;  // the real timings, once
        LogRecorder log(repo);
        StatusLog status;
        // Told before entering that leaving will not be acknowledged, so only the timed checks can
        // end the leave.
        QVERIFY(control("POST", q("/__test/room/config"), QJsonObject{{q("leaveAck"), false}}).isObject());
        const QString id = enterRoom(repo, status);
        QVERIFY(!id.isEmpty());
        repo.disconnect(false);
        const qint64 start = log.clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!repo.leaveInProgress(false), 9000);

        // Three checks run two seconds apart. The first two find no acknowledgement and log that
        // they keep waiting; the third closes the socket by force. That gives two wait records and
        // one force record.
        const QList<int> waits = log.indexesOf(q("desktop-room-explicit-leave-ack-wait"));
        const QList<int> force = log.indexesOf(q("desktop-room-explicit-leave-force-disconnect"));
        QCOMPARE(waits.size(), 2);
        QCOMPARE(force.size(), 1);
        // Qt's default timers may fire up to 5 % early.
        const auto near = [](qint64 got, qint64 want) { return got >= want * 94 / 100 && got <= want + 700; };
        // The tolerance runs from 6 % below to 700 ms above the target: for 2000 ms everything
        // from 1880 to 2700 passes.
        QVERIFY2(near(log.at[waits[0]] - start, 2000), qPrintable(QString::number(log.at[waits[0]] - start)));
        QVERIFY2(near(log.at[waits[1]] - start, 4000), qPrintable(QString::number(log.at[waits[1]] - start)));
        QVERIFY2(near(log.at[force[0]] - start, 6000), qPrintable(QString::number(log.at[force[0]] - start)));
        QCOMPARE(log.calls[force[0]].data.value(q("maxAttempts")).toInt(), 3);
        QCOMPARE(log.calls[force[0]].data.value(q("attempt")).toInt(), 3);
        // The later checks only wait; they do not send the request to leave again.
        QCOMPARE(received(q("explicit-leave-room")).size(), 1);
        QTRY_COMPARE(connection(id)[q("connected")].toBool(), false);
        QVERIFY(repo.socket(false) == nullptr);
    }

    // With no socket there is nobody to wait for, so the leave is over before disconnect() returns
    // and no event loop is needed.
    void leaveWithoutSocketCompletesAtOnce()
    {
        RealChatRepoImpl repo;
        LogRecorder log(repo);
        repo.disconnect(true);
        QVERIFY(!repo.leaveInProgress(true));
        // This record is named after the socket kind, "desktop-meeting" here. The record about the
        // missing socket keeps "desktop-room" in its name and carries the kind in isMeeting.
        QCOMPARE(log.count(q("desktop-meeting-leave-requested")), 1);
        QCOMPARE(log.first(q("desktop-room-leave-no-socket")).data.value(q("isMeeting")).toBool(), true);
    }

    void connectDuringLeaveKeepsTheNewSocket()
    {
        // A check every 150 ms puts the third one of the old leave at about 450 ms, so the test
        // can outlast it quickly.
        RealChatRepoImpl repo(RealChatRepoImpl::Timings{150, 5000});
        LogRecorder log(repo);
        StatusLog oldStatus, newStatus;
        QVERIFY(control("POST", q("/__test/room/config"), QJsonObject{{q("leaveAck"), false}}).isObject());
        const QString oldId = enterRoom(repo, oldStatus);
        QVERIFY(!oldId.isEmpty());
        repo.disconnect(false);

        // Enters again while the first leave still waits for its acknowledgement. connect() has to
        // end that leave along with the old socket.
        const QString newId = enterRoom(repo, newStatus);
        QVERIFY(!newId.isEmpty());
        // The old leave ended with its socket: nothing of it hangs over the new one.
        QVERIFY(!repo.leaveInProgress(false));
        // Kept to compare the pointer later: a leftover check of the old leave would close or
        // replace this socket.
        SocketIoClient* fresh = repo.socket(false);
        QTRY_COMPARE(connection(oldId)[q("connected")].toBool(), false);
        QTest::qWait(600);  // past the old leave's third check
        QCOMPARE(repo.socket(false), fresh);
        QVERIFY(repo.isConnected(false));
        // The old callbacks hear nothing about the replacement, since the caller asked for it by
        // connecting again.
        QCOMPARE(oldStatus.calls, QStringList{q("connect")});
        QCOMPARE(log.count(q("desktop-room-socket-disconnect-during-explicit-leave")), 1);

        // The new socket can be left at once: the old leave does not block it.
        QVERIFY(control("POST", q("/__test/room/config"), QJsonObject{{q("leaveAck"), true}}).isObject());
        // Now the server acknowledges, so the leave ends quickly. Had the old leave still been
        // marked as running, this call would have been ignored and counted below.
        repo.disconnect(false);
        QTRY_VERIFY(repo.socket(false) == nullptr);
        QCOMPARE(log.count(q("desktop-room-leave-ignored-already-running")), 0);
        QTRY_COMPARE(connection(newId)[q("connected")].toBool(), false);
        QCOMPARE(newStatus.calls, QStringList{q("connect")});
    }

    // ---- reconnect ---------------------------------------------------------------------------

    void reconnectRecyclesOnlyTheRoomSocket()
    {
        // reconnect() closes the room socket and opens it again. The callbacks see both steps,
        // unlike a leave, which is not reported.
        RealChatRepoImpl repo;
        StatusLog status;
        const QString id = enterRoom(repo, status);
        QVERIFY(!id.isEmpty());
        SocketIoClient* socket = repo.socket(false);
        repo.reconnect();
        QTRY_COMPARE(status.count(q("connect")), 2);
        QCOMPARE(status.calls, (QStringList{q("connect"), q("disconnect:io client disconnect"), q("connect")}));
        QCOMPARE(repo.socket(false), socket);  // the same socket, connected again
        QVERIFY(repo.socket(true) == nullptr);
        // The client object stays the same but its id changes: the server lists the first id as
        // closed and the new one as connected.
        QCOMPARE(connection(id)[q("connected")].toBool(), false);
        QVERIFY(connection(socket->id())[q("connected")].toBool());
    }

    void reconnectLeavesARetryingSocketAlone()
    {
        RealChatRepoImpl repo;
        StatusLog status;
        // Calls reconnect() from inside the disconnect callback, at the moment when the client is
        // about to retry by itself. The call must leave that retry alone.
        status.onDisconnectAlso = [&repo] { repo.reconnect(); };  // as the room controller does
        const QString id = enterRoom(repo, status);
        QVERIFY(!id.isEmpty());
        // The server cuts the connection, so the reason is "transport close". A restart by the
        // client would show up as "io client disconnect", which must not appear.
        QVERIFY(control("POST", q("/__test/drop"), QJsonObject{{q("socket"), id}}).isObject());
        QTRY_COMPARE_WITH_TIMEOUT(status.count(q("reconnect")), 1, 10000);
        // Back through the client's own retry, not a restart on top of it.
        QCOMPARE(status.calls.first(), q("connect"));
        QCOMPARE(status.calls.mid(1, 2), (QStringList{q("disconnect:transport close"), q("connecting")}));
        QCOMPARE(status.count(q("disconnect:io client disconnect")), 0);
    }

    // Each failure calls reconnect() as well. If that restarted the attempt every time, the waits
    // would never grow and the server would be flooded with requests.
    void refusedConnectionIsRetriedWithGrowingWaits()
    {
        RealChatRepoImpl repo;
        StatusLog status;
        status.onConnectErrorAlso = [&repo] { repo.reconnect(); };  // as the room controller does
        // Set before connect(), so the very first attempt is refused.
        QVERIFY(control("POST", q("/__test/reject"), QJsonObject{{q("message"), q("not now")}}).isObject());
        QElapsedTimer clock;
        clock.start();
        repo.connect(false, entryQuery(), status.callbacks());
        QTRY_COMPARE_WITH_TIMEOUT(status.count(q("connect_error")), 2, 5000);
        // The second failure may not follow at once: at least 450 ms for both attempts shows that
        // the client waited in between.
        QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
        // Fills the time up to 3 seconds after the start, whatever the wait above has already
        // used.
        QTest::qWait(qMax<qint64>(0, 3000 - clock.elapsed()));
        // At most 4 failures fit into these 3 seconds when the waits grow. A steady half second
        // between attempts would give about 6.
        QVERIFY2(status.count(q("connect_error")) <= 4, qPrintable(status.calls.join(q(","))));

        // Once the server accepts again, the next retry has to succeed by itself. The limit is
        // generous because the wait has grown by now.
        QVERIFY(control("DELETE", q("/__test/reject")).isObject());
        QTRY_COMPARE_WITH_TIMEOUT(status.count(q("connect")), 1, 8000);
    }
};

// The sockets and timers in these tests need an event loop but no window, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_RealChatRepo)
#include "tst_real_chat_repo.moc"
