// The background explicit leave against the real socket.io server of the test backend.

#include "core/functions/console.h"
#include "features/chat/room_modules/disconnect_service.h"
#include "features/chat/room_modules/socket_room_fetcher_impl.h"
#include "socket_io_client.h"
#include "test_backend.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <memory>

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// Takes over the console sink for its own lifetime and puts the previous one back in the
// destructor. The sink's lambda holds this object's address, so the capture must stay where it was
// built. Tests declare it before their sockets, so it is destroyed after them and still receives
// what they print while closing.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        m_old = setConsoleSink([this](const QString& line) { lines.append(line); });
    }
    ~ConsoleCapture() { setConsoleSink(m_old); }
    // Counts lines equal to the whole text; a line that merely contains it is not counted.
    int count(const QString& line) const { return int(lines.count(line)); }
    QStringList lines;

private:
    ConsoleSink m_old;
};

// The service's check interval during this run. The waits are derived from it: three checks take
// about 450 ms, so a 300 ms delay ends before the third check and a 600 ms wait outlasts all
// three.
constexpr int kCheckMs = 150;

} // namespace

// Drives the DisconnectService singleton over live connections and checks both ends: its state and
// console lines here, and the leaves the backend recorded. The service is shared by all tests and
// gets a raw pointer to a socket the test owns, so a test waits for inProgress() to turn false
// before it returns. The tests also count on the reset in init() for an empty leave record.
class tst_DisconnectService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestBackend> m_backend;

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    QJsonArray leaves()
    {
        // A reply that is not an array becomes an empty one, so a failed request looks like no
        // leaves; the tests therefore compare with an exact count.
        return control("GET", q("/__test/received?event=explicit-leave-room")).toArray();
    }
    // From now on the server never acknowledges a leave.
    bool silenceLeaveAcks()
    {
        const QJsonObject rule{{q("event"), q("explicit-leave-room")}, {q("silent"), true}};
        return control("POST", q("/__test/acks"), rule).isObject();
    }
    // Returns null if no connection is made within 10 seconds, so each caller has to check the
    // result. QVERIFY can't be used here because it returns without a value.
    std::unique_ptr<SocketIoClient> connectedSocket()
    {
        auto socket = std::make_unique<SocketIoClient>(m_backend->restBase());
        if (!QTest::qWaitFor([&] { return socket->isConnected(); }, 10000))
            return nullptr;
        return socket;
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // Set on the singleton, so it holds for every test that follows.
        DisconnectService::instance().setCheckIntervalMs(kCheckMs);
        // The empty data source still has to be constructible through its interface.
        std::unique_ptr<SocketFetcher> fetcher = std::make_unique<SocketRoomFetcherImpl>();
        QVERIFY(fetcher);
    }

    void init() { QVERIFY(control("POST", q("/__test/reset")).isObject()); }

    void acknowledgementClosesTheSocket()
    {
        ConsoleCapture console;
        auto socket = connectedSocket();
        QVERIFY(socket);
        // Read while the socket is still connected, for comparison with the server's record after
        // the close.
        const QString id = socket->id();
        DisconnectService& service = DisconnectService::instance();
        service.fireAndForgetDisconnect(socket.get());
        // The call returns before the acknowledgement arrives; the rest happens in the event loop
        // that QTRY_VERIFY runs.
        QVERIFY(service.inProgress());
        QTRY_VERIFY(!service.inProgress());
        QVERIFY(!socket->isConnected());
        QVERIFY(service.target() == nullptr);

        const QJsonArray sent = leaves();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][q("socketId")].toString(), id);
        QCOMPARE(sent[0][q("args")], QJsonValue(QJsonArray{QJsonObject{}}));
        QCOMPARE(sent[0][q("ack")].toBool(), true);
        QCOMPARE(console.lines, (QStringList{q("[DisconnectService] Attempt 1 of 3"),
                                             q("[DisconnectService] ACK received, disconnecting"),
                                             q("[DisconnectService] Cleanup complete")}));
        QTest::qWait(4 * kCheckMs);  // the leave's own timer finds it done and stays silent
        QCOMPARE(console.lines.size(), 3);
    }

    void noAcknowledgementForcesTheCloseAtTheThirdCheck()
    {
        ConsoleCapture console;
        QVERIFY(silenceLeaveAcks());
        auto socket = connectedSocket();
        QVERIFY(socket);
        DisconnectService& service = DisconnectService::instance();
        service.fireAndForgetDisconnect(socket.get());
        QTRY_VERIFY(!service.inProgress());
        QVERIFY(!socket->isConnected());
        // The three attempts are checks for the acknowledgement, not repeated sends: the server
        // sees a single leave.
        QCOMPARE(leaves().size(), 1);
        QCOMPARE(console.lines, (QStringList{q("[DisconnectService] Attempt 1 of 3"),
                                             q("[DisconnectService] No ACK received, retrying..."),
                                             q("[DisconnectService] Attempt 2 of 3"),
                                             q("[DisconnectService] No ACK received, retrying..."),
                                             q("[DisconnectService] Attempt 3 of 3"),
                                             q("[DisconnectService] Max attempts reached, force disconnecting"),
                                             q("[DisconnectService] Cleanup complete")}));
    }

    void aSecondLeaveClosesTheFirstSocketAtOnce()
    {
        ConsoleCapture console;
        // The 300 ms delay keeps the first leave pending when the second one starts, yet lets the
        // second be acknowledged before its third check at about 450 ms.
        QVERIFY(control("POST", q("/__test/acks"),
                        QJsonObject{{q("event"), q("explicit-leave-room")}, {q("delayMs"), 2 * kCheckMs}})
                    .isObject());
        auto first = connectedSocket();
        auto second = connectedSocket();
        QVERIFY(first && second);
        const QString secondId = second->id();
        DisconnectService& service = DisconnectService::instance();
        service.fireAndForgetDisconnect(first.get());
        service.fireAndForgetDisconnect(second.get());
        // No event loop has run since the second call, so the close must have happened inside it.
        QVERIFY(!first->isConnected());  // closed at once
        QCOMPARE(service.target(), second.get());
        QVERIFY(console.lines.contains(q("[DisconnectService] Cancelling previous disconnect operation")));
        QVERIFY(console.lines.contains(q("[DisconnectService] Cancelling pending disconnect")));

        QTRY_VERIFY(!service.inProgress());
        QVERIFY(!second->isConnected());
        QTest::qWait(5 * kCheckMs);
        // Only the second leave ever finishes; the first one's timer found itself replaced.
        QCOMPARE(console.count(q("[DisconnectService] ACK received, disconnecting")), 1);
        QCOMPARE(console.count(q("[DisconnectService] Cleanup complete")), 1);
        QCOMPARE(console.count(q("[DisconnectService] Max attempts reached, force disconnecting")), 0);
        int secondLeaves = 0;
        // Counted by socket id, so the result does not depend on whether the first socket's leave
        // reached the server.
        for (const QJsonValue& leave : leaves())
            secondLeaves += leave[q("socketId")].toString() == secondId;
        QCOMPARE(secondLeaves, 1);
    }

    void cancelWithoutPendingLeaveDoesNothing()
    {
        ConsoleCapture console;
        DisconnectService::instance().cancelPendingDisconnect();
        QVERIFY(console.lines.isEmpty());
        QVERIFY(!DisconnectService::instance().inProgress());
    }

    void socketDestroyedDuringTheLeaveEndsIt()
    {
        ConsoleCapture console;
        QVERIFY(silenceLeaveAcks());
        auto socket = connectedSocket();
        QVERIFY(socket);
        DisconnectService& service = DisconnectService::instance();
        service.fireAndForgetDisconnect(socket.get());
        // Destroyed before the event loop runs again, so the service's next check meets a socket
        // that is already gone. With acknowledgements silenced, only that can end the leave early.
        socket.reset();
        QTRY_VERIFY(!service.inProgress());
        QVERIFY(service.target() == nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_DisconnectService)
#include "tst_disconnect_service.moc"
