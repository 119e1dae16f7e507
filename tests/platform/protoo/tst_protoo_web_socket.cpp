// The media signalling channel against the test backend's real protoo server.

#include "protoo_web_socket.h"
#include "test_backend.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtTest/QtTest>

#include <memory>

using protoo::WebSocket;

namespace {

// Upper limit for one awaited event, in milliseconds; the waits return as soon as their condition
// holds.
constexpr int kWaitMs = 15000;

// The arguments of one call to Options::log, kept so that tests can check their order and content
// afterwards.
struct LogRecord {
    WebSocket::LogLevel level;
    QString message;
    QString tag;
    QVariantMap data;
};

// One channel with every callback counted and every diagnostics record and console line kept.
struct Probe {
    int opens = 0;
    int fails = 0;
    int disconnects = 0;
    QList<QJsonObject> notifications;
    QList<LogRecord> logs;
    QStringList console;
    // Read through the predicate given to the channel, so a test can switch diagnostics on or off
    // while the channel is in use.
    bool diagnostics = false;
    // Declared last and therefore destroyed first: the counters and lists its callbacks write to
    // are still alive while the channel goes down.
    std::unique_ptr<WebSocket> socket;

    // The callbacks capture this, so a Probe must stay where it was built and not be moved.
    // Nothing connects yet; a test can still replace onRequest or onNotification before it calls
    // open().
    Probe(TestBackend& backend, const QString& peerId, const QString& roomId = QStringLiteral("room-1"),
          int timeoutMs = 15000, bool trustCa = true)
    {
        WebSocket::Options options;
        options.serverAddress = backend.mediaBase();
        options.requestTimeoutMs = timeoutMs;
        // Without the backend's CA certificates its TLS certificate is not accepted, which the
        // certificate test relies on.
        if (trustCa)
            options.extraCaCertificates = backend.mediaCaCertificates();
        options.log = [this](WebSocket::LogLevel level, const QString& message, const QString& tag,
                             const QVariantMap& data) { logs.append({level, message, tag, data}); };
        options.console = [this](const QString& line) { console.append(line); };
        socket = std::make_unique<WebSocket>(peerId, roomId, [this] { return diagnostics; }, options);
        socket->onOpen = [this] { ++opens; };
        socket->onFail = [this] { ++fails; };
        socket->onDisconnected = [this] { ++disconnects; };
        socket->onNotification = [this](const QJsonObject& n) { notifications.append(n); };
    }

    bool open()
    {
        socket->initializeProtoo();
        // A failure ends the wait early instead of using up the whole limit. The result is true
        // only for exactly one onOpen, so a doubled callback seen by then fails the test too.
        return QTest::qWaitFor([this] { return opens > 0 || fails > 0; }, kWaitMs) && opens == 1;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : logs)
            out.append(r.message);
        return out;
    }
};

// The future's outcome: "ok:<json>" or "<error class>:<message>".
QString outcome(QFuture<QJsonValue> future)
{
    // Keeps the event loop running while it waits. The limit is 45 s, three times the default
    // request timeout of 15 s, so a request that is never answered shows up as "timeout:" and not
    // as "pending".
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 3 * kWaitMs))
        return QStringLiteral("pending");
    try {
        // result() rethrows the exception stored in the future, which is how a failed request
        // reaches the handlers below.
        const QJsonValue v = future.result();
        // A JSON document holds an array or an object, not a bare value, so the value is wrapped
        // in an array. A null answer therefore reads "ok:[null]", and the brackets in the expected
        // strings come from here.
        return QStringLiteral("ok:") + QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    } catch (const protoo::TimeoutError& e) {
        return QStringLiteral("timeout:") + QString::fromUtf8(e.what());
    } catch (const protoo::RequestError& e) {
        // An absent code prints as "-" and a null reason as "<null>", which keeps them apart from
        // code 0 and an empty reason. Code 403 with reason "no" gives "error:403:no"; neither
        // given gives "error:-:<null>".
        return QStringLiteral("error:%1:%2").arg(e.code() ? QString::number(*e.code()) : QStringLiteral("-"),
                                                 e.reason().isNull() ? QStringLiteral("<null>") : e.reason());
    } catch (const protoo::TransportError& e) {
        return QStringLiteral("transport:") + QString::fromUtf8(e.what());
    }
}

} // namespace

// All tests share one backend and talk to it in two ways: through the channel under test, and
// through control(), which scripts the server's behaviour and reads back what it saw.
class TestProtooWebSocket : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestBackend> m_backend;
    int m_peerSeq = 0;

    // A new id for each probe, so that frames looked up by peerId cannot come from an earlier
    // test's channel.
    QString nextPeer() { return QStringLiteral("peer-%1").arg(++m_peerSeq); }

    // Text frames the server received from that peer, in order.
    QStringList framesFrom(const QString& peerId)
    {
        QStringList out;
        const QJsonArray frames = m_backend->control("GET", "/__test/sfu/frames?peerId=" + peerId).toArray();
        for (const QJsonValue& f : frames)
            out.append(f[QLatin1String("text")].toString());
        return out;
    }

    // Sets the server's answer to a method. raw is the whole frame as text, with $ID in the place
    // of the request's id, which is not known in advance; this allows answers that are
    // deliberately malformed. Call it before sending the request. A QVERIFY failing in this helper
    // marks the test as failed but returns only from the helper, so the test body goes on.
    void script(const QString& method, const QString& raw, int delayMs = 0)
    {
        QVERIFY(!m_backend
                     ->control("POST", "/__test/sfu/answers",
                               QJsonObject{{"method", method}, {"raw", raw}, {"delayMs", delayMs}})
                     .isUndefined());
    }

    // Sends the text as it is, so it need not be valid JSON.
    void serverSend(const QString& peerId, const QString& text)
    {
        QVERIFY(!m_backend->control("POST", "/__test/sfu/send", QJsonObject{{"peerId", peerId}, {"text", text}})
                     .isUndefined());
    }

    // Lets the server send a request to the client and returns the client's answer. The client's
    // handler has run by then: callers check what it saw straight after this returns.
    QJsonObject serverRequest(const QString& peerId, const QString& method, const QJsonObject& data = {})
    {
        return m_backend
            ->control("POST", "/__test/sfu/request", QJsonObject{{"peerId", peerId}, {"method", method}, {"data", data}})
            .toObject();
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>(TestBackend::withMedia());
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Runs after every test and every data row, since the backend outlives them all and would
    // otherwise carry state from one into the next.
    void cleanup() { m_backend->control("POST", "/__test/reset"); }

    void connectsWithEncodedAddressOriginAndSubprotocol()
    {
        // These characters break an address that is not encoded: "&" would start another
        // parameter, and the "#" in the peer id would cut off the rest as a fragment.
        const QString room = QStringLiteral("room 1&x=ü");
        const QString peer = QStringLiteral("أحمد #1");
        Probe probe(*m_backend, peer, room);
        QCOMPARE(probe.socket->url().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(probe.open());

        const QJsonArray connections = m_backend->control("GET", "/__test/sfu/connections").toArray();
        QCOMPARE(connections.size(), 1);
        const QJsonObject c = connections.first().toObject();
        // The raw address as the server received it. The space is %20, not "+", and "ü" becomes
        // its two UTF-8 bytes, %C3%BC. The two checks that follow show that decoding gives the
        // original values back.
        QCOMPARE(c["url"].toString(), QStringLiteral("/?roomId=room%201%26x%3D%C3%BC&peerId=%D8%A3%D8%AD%D9%85%D8%AF%20%231"));
        QCOMPARE(c["roomId"].toString(), room);
        QCOMPARE(c["peerId"].toString(), peer);
        // The origin has scheme and host but no port.
        QCOMPARE(c["origin"].toString(), QStringLiteral("https://127.0.0.1"));
        QCOMPARE(c["protocol"].toString(), QStringLiteral("protoo"));
    }

    void requestsTheRealRoomAndWritesOrderedFrames()
    {
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer);
        QVERIFY(probe.open());

        const QString caps = outcome(probe.socket->request("getRouterRtpCapabilities", {}));
        QVERIFY2(caps.startsWith("ok:[{") && caps.contains("\"audio/opus\""), qPrintable(caps));
        // The server answers an unknown method with its own failure.
        QCOMPARE(outcome(probe.socket->request("noSuchMethod", {{"a", 1}})),
                 QStringLiteral("error:500:unknown request.method \"noSuchMethod\""));
        // A notification gets no answer; the return value only tells whether the channel accepted
        // it for sending.
        QVERIFY(probe.socket->notify("pauseProducer", QJsonObject{{"producerId", "p1"}}));
        QVERIFY(probe.socket->notify("volume_change"));

        // The two requests have been answered, but nothing confirms the notifications, so the test
        // polls until the server has all four frames.
        QTRY_COMPARE_WITH_TIMEOUT(framesFrom(peer).size(), 4, kWaitMs);
        // Compared as text because the key order matters. QJsonObject would sort the keys and put
        // "data" first, while the channel writes "request", "id", "method", "data". Ids start at 1
        // and rise by one per request, notifications carry none, and omitted data is written as
        // null.
        QCOMPARE(framesFrom(peer),
                 (QStringList{R"({"request":true,"id":1,"method":"getRouterRtpCapabilities","data":{}})",
                              R"({"request":true,"id":2,"method":"noSuchMethod","data":{"a":1}})",
                              R"({"notification":true,"method":"pauseProducer","data":{"producerId":"p1"}})",
                              R"({"notification":true,"method":"volume_change","data":null})"}));
    }

    void responsesMatchTheirRequestsInAnyOrder()
    {
        Probe probe(*m_backend, nextPeer());
        QVERIFY(probe.open());
        // The 400 ms delay makes the second request's answer overtake the first, so matching
        // answers by order of arrival would give each future the wrong data.
        script("slow", R"({"response":true,"id":$ID,"ok":true,"data":{"which":"slow"}})", 400);
        script("fast", R"({"response":true,"id":$ID,"ok":true,"data":{"which":"fast"}})");

        QFuture<QJsonValue> slow = probe.socket->request("slow", {});
        QFuture<QJsonValue> fast = probe.socket->request("fast", {});
        QTRY_VERIFY_WITH_TIMEOUT(fast.isFinished(), kWaitMs);
        // Without this check the test could pass with the answers arriving in the order of the
        // requests.
        QVERIFY(!slow.isFinished());
        QCOMPARE(outcome(fast), QStringLiteral(R"(ok:[{"which":"fast"}])"));
        QCOMPARE(outcome(slow), QStringLiteral(R"(ok:[{"which":"slow"}])"));
        // Each answer has to remove its entry, otherwise finished requests would pile up for the
        // life of the channel.
        QCOMPARE(probe.socket->pendingRequests(), 0);
    }

    void responseKinds_data()
    {
        // Only the boolean true counts as success: "true" as text and the number 1 both take the
        // failure path. Data, code and reason may each be missing; missing data on success becomes
        // null.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ok true with data") << R"({"response":true,"id":$ID,"ok":true,"data":[1,"a"]})"
                                           << R"(ok:[[1,"a"]])";
        QTest::newRow("ok true without data") << R"({"response":true,"id":$ID,"ok":true})" << "ok:[null]";
        QTest::newRow("ok as text") << R"({"response":true,"id":$ID,"ok":"true","errorReason":"text ok"})"
                                    << "error:-:text ok";
        QTest::newRow("ok as number") << R"({"response":true,"id":$ID,"ok":1,"errorCode":7,"errorReason":"one"})"
                                      << "error:7:one";
        QTest::newRow("failure with code") << R"({"response":true,"id":$ID,"ok":false,"errorCode":403,"errorReason":"no"})"
                                           << "error:403:no";
        QTest::newRow("failure without reason") << R"({"response":true,"id":$ID,"ok":false})" << "error:-:<null>";
    }

    void responseKinds()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        Probe probe(*m_backend, nextPeer());
        QVERIFY(probe.open());
        script("scripted", raw);
        QCOMPARE(outcome(probe.socket->request("scripted", {})), expected);
    }

    void timeoutFailsTheRequestAndALateAnswerIsIgnored()
    {
        // The request gives up after 300 ms while the answer is held back for 900 ms, so the
        // timeout comes first by a wide margin.
        Probe probe(*m_backend, nextPeer(), QStringLiteral("room-1"), 300);
        // Needed for the check further down: with diagnostics off, the record of a received
        // response would be absent in any case.
        probe.diagnostics = true;
        QVERIFY(probe.open());
        script("join", R"({"response":true,"id":$ID,"ok":true,"data":{"late":true}})", 900);

        QFuture<QJsonValue> late = probe.socket->request("join", {});
        QCOMPARE(outcome(late), QStringLiteral("timeout:Request timeout for join"));
        QCOMPARE(probe.socket->pendingRequests(), 0);
        QVERIFY(probe.messages().contains("[mic] Protoo request timeout"));

        // The late answer (due 900 ms after the request) finds nothing to complete.
        QTest::qWait(1200);
        QVERIFY(!probe.messages().contains("[mic] protoo-response-received"));
        // The late answer must not be reported as an unknown message either.
        QVERIFY(probe.console.isEmpty());
        QCOMPARE(probe.opens, 1);
        QCOMPARE(probe.fails, 0);
    }

    void serverRequestsAreAnswered_data()
    {
        // expected and frame describe the same answer at two points. expected is the object the
        // backend returns, printed by Qt with sorted keys; frame is the text the client sent, in
        // the channel's own key order, with %1 for the id.
        QTest::addColumn<int>("mode");  // 0 no handler, 1 accept, 2 reject, 3 accept twice
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("frame");
        QTest::newRow("no handler") << 0 << R"({"errorCode":400,"errorReason":"Request handler not ready","ok":false})"
                                    << R"({"response":true,"id":%1,"ok":false,"errorCode":400,"errorReason":"Request handler not ready"})";
        QTest::newRow("accepted") << 1 << R"({"data":{"got":"newConsumer"},"ok":true})"
                                  << R"({"response":true,"id":%1,"ok":true,"data":{"got":"newConsumer"}})";
        QTest::newRow("rejected") << 2 << R"({"errorCode":500,"errorReason":"Receive transport not ready","ok":false})"
                                  << R"({"response":true,"id":%1,"ok":false,"errorCode":500,"errorReason":"Receive transport not ready"})";
        QTest::newRow("only the first answer") << 3 << R"({"data":{"got":"newConsumer"},"ok":true})"
                                               << R"({"response":true,"id":%1,"ok":true,"data":{"got":"newConsumer"}})";
    }

    void serverRequestsAreAnswered()
    {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QFETCH(QString, frame);
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer);
        QJsonObject seen;
        // In mode 0 onRequest stays unset, and the channel itself has to answer with code 400 so
        // that the server is not left waiting.
        if (mode > 0) {
            probe.socket->onRequest = [&](const QJsonObject& request, const WebSocket::Accept& accept,
                                          const WebSocket::Reject& reject) {
                seen = request;
                if (mode == 2) {
                    reject(500, "Receive transport not ready");
                    return;
                }
                accept(QJsonObject{{"got", request["method"].toString()}});
                // Both callbacks remain callable after the first answer, but further calls must
                // send nothing: a request has exactly one response.
                if (mode == 3) {
                    accept(QJsonObject{{"second", true}});
                    reject(500, "too late");
                }
            };
        }
        QVERIFY(probe.open());
        const QJsonObject answer = serverRequest(peer, "newConsumer", {{"consumerId", "c1"}});
        QCOMPARE(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)), expected);
        if (mode > 0) {
            QCOMPARE(seen["method"].toString(), QStringLiteral("newConsumer"));
            QCOMPARE(seen["data"].toObject()["consumerId"].toString(), QStringLiteral("c1"));
        }
        QTest::qWait(200);  // a wrong second answer would show up as another frame
        const QStringList frames = framesFrom(peer);
        // The client sent no request of its own, so its answer is the only frame the server may
        // have from it.
        QCOMPARE(frames.size(), 1);
        // The server chooses the id of its request, so it is read from the answer before the whole
        // text is compared.
        const int id = QJsonDocument::fromJson(frames.first().toUtf8()).object()["id"].toInt();
        QCOMPARE(frames.first(), frame.arg(id));
    }

    void notificationsAndMalformedFrames()
    {
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer);
        QVERIFY(probe.open());
        // Four frames the channel cannot use, followed by a valid notification. Frames on one
        // connection arrive in order, so once the notification is there the four before it have
        // been handled and the console can be checked without another wait.
        serverSend(peer, "[1,2]");
        serverSend(peer, "{not json");
        serverSend(peer, R"({"something":true})");
        // The marker has to be the boolean true; as text it makes the frame an unknown message,
        // although a method is present.
        serverSend(peer, R"({"notification":"true","method":"fake"})");
        QVERIFY(!m_backend->control("POST", "/__test/sfu/notify", QJsonObject{{"peerId", peer}, {"method", "mystery"}, {"data", QJsonObject{{"x", 1}}}})
                     .isUndefined());
        QTRY_COMPARE_WITH_TIMEOUT(probe.notifications.size(), 1, kWaitMs);
        QCOMPARE(probe.notifications.first()["method"].toString(), QStringLiteral("mystery"));
        QCOMPARE(probe.notifications.first()["data"].toObject()["x"].toInt(), 1);

        QCOMPARE(probe.console.size(), 4);
        QCOMPARE(probe.console[0], QStringLiteral("Unexpected message type: array"));
        QVERIFY(probe.console[1].startsWith("JSON parse error: "));
        QCOMPARE(probe.console[2], QStringLiteral(R"(Unknown message type: {"something":true})"));
        QVERIFY(probe.console[3].startsWith("Unknown message type: "));
        // The parse failure is reported even with the diagnostics window closed; nothing else is.
        QCOMPARE(probe.logs.size(), 1);
        QCOMPARE(probe.logs.first().message, QStringLiteral("Protoo JSON parse error"));
        QCOMPARE(probe.logs.first().tag, QStringLiteral("webrtc"));
        QCOMPARE(probe.opens, 1);
        QCOMPARE(probe.fails + probe.disconnects, 0);
    }

    void aThrowingCallbackDoesNotEndTheChannel()
    {
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer);
        int calls = 0;
        // Replaces the probe's own handler, so these notifications are counted in calls and not in
        // probe.notifications.
        probe.socket->onNotification = [&](const QJsonObject&) {
            if (++calls == 1)
                throw std::runtime_error("handler broke");
        };
        QVERIFY(probe.open());
        m_backend->control("POST", "/__test/sfu/notify", QJsonObject{{"peerId", peer}, {"method", "a"}});
        m_backend->control("POST", "/__test/sfu/notify", QJsonObject{{"peerId", peer}, {"method", "b"}});
        QTRY_COMPARE_WITH_TIMEOUT(calls, 2, kWaitMs);
        // The handler's exception is caught by the channel and written with the same prefix as a
        // parse error. The line appears once, as only the first call throws.
        QCOMPARE(probe.console, QStringList{"JSON parse error: handler broke"});
        QVERIFY(outcome(probe.socket->request("getRouterRtpCapabilities", {})).startsWith("ok:"));
    }

    void diagnosticsFollowThePredicate()
    {
        Probe probe(*m_backend, nextPeer());
        probe.diagnostics = true;
        QVERIFY(probe.open());
        QVERIFY(outcome(probe.socket->request("getRouterRtpCapabilities", {})).startsWith("ok:"));
        // This method fails at the server and leaves no records although diagnostics are on: the
        // four messages below are two for the connection and two for the first request alone.
        QVERIFY(outcome(probe.socket->request("notDiagnostic", {})).startsWith("error:"));
        QCOMPARE(probe.messages(), (QStringList{"[mic] protoo-websocket-connect-start",
                                                "[mic] protoo-websocket-open-callback",
                                                "[mic] protoo-request-send",
                                                "[mic] protoo-response-received"}));
        // Index 2 is the request record and 3 its response, following the order just checked.
        const QVariantMap sent = probe.logs[2].data;
        QCOMPARE(sent["id"].toInt(), 1);
        QCOMPARE(sent["method"].toString(), QStringLiteral("getRouterRtpCapabilities"));
        QCOMPARE(sent["roomId"].toString(), QStringLiteral("room-1"));
        QCOMPARE(probe.logs[3].data["ok"].toString(), QStringLiteral("true"));
        QCOMPARE(probe.logs[3].tag, QStringLiteral("mic"));

        // Switched off on an open channel: the predicate has to be asked at each event, not once
        // at connection. Neither the next request nor close() may add a record.
        probe.diagnostics = false;
        probe.logs.clear();
        QVERIFY(outcome(probe.socket->request("getRouterRtpCapabilities", {})).startsWith("ok:"));
        probe.socket->close();
        QVERIFY(probe.logs.isEmpty());
    }

    void closeSilencesTheChannelAndLeavesRequestsToTimeOut()
    {
        Probe probe(*m_backend, nextPeer(), QStringLiteral("room-1"), 500);
        QVERIFY(probe.open());
        // The server receives this request but never answers it, so only the timeout can end it.
        m_backend->control("POST", "/__test/sfu/answers", QJsonObject{{"method", "hang"}, {"silent", true}});
        QFuture<QJsonValue> pending = probe.socket->request("hang", {});
        probe.socket->close();
        // A request on a closed channel fails at once as a transport error instead of waiting for
        // the timeout; notify() reports the same state by returning false.
        QCOMPARE(outcome(probe.socket->request("afterClose", {})), QStringLiteral("transport:WebSocket is not open"));
        QVERIFY(!probe.socket->notify("afterClose"));
        // close() does not fail requests already sent. They keep their own timer, here 500 ms, and
        // callers see the ordinary timeout error.
        QVERIFY(!pending.isFinished());
        QCOMPARE(outcome(pending), QStringLiteral("timeout:Request timeout for hang"));
        // Leaves time for a late callback: a close requested by the client itself must call
        // neither onDisconnected nor onFail.
        QTest::qWait(300);
        QCOMPARE(probe.disconnects, 0);
        QCOMPARE(probe.fails, 0);
    }

    void serverEndingTheConnection_data()
    {
        // Both endings report one disconnect. Only the connection cut without a close frame counts
        // as a failure as well.
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("fails");
        QTest::newRow("close frame") << false << 0;
        QTest::newRow("connection cut") << true << 1;
    }

    void serverEndingTheConnection()
    {
        QFETCH(bool, cut);
        QFETCH(int, fails);
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer);
        QVERIFY(probe.open());
        QVERIFY(m_backend->dropMediaPeer(peer, cut));
        QTRY_COMPARE_WITH_TIMEOUT(probe.disconnects, 1, kWaitMs);
        // A second disconnect or an extra failure would arrive after the first, so the counts are
        // read after a short pause.
        QTest::qWait(200);
        QCOMPARE(probe.fails, fails);
        QCOMPARE(probe.disconnects, 1);
    }

    // A message larger than the channel takes is refused as it starts: it is never handed on, and
    // the connection ends as after any loss. One just within the bound arrives whole.
    void messageSizeIsBounded_data()
    {
        QTest::addColumn<qint64>("excess");
        QTest::newRow("within the bound") << qint64(0);
        QTest::newRow("one byte over") << qint64(1);
    }
    void messageSizeIsBounded()
    {
        QFETCH(qint64, excess);
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer);
        QVERIFY(probe.open());
        const QString head = QStringLiteral(R"({"notification":true,"method":"big","data":{"pad":")");
        const QString tail = QStringLiteral(R"("}})");
        // head has 51 characters and tail 3, so the padding is the limit minus 54, plus the
        // excess. Everything is ASCII, so characters equal bytes, and the message is exactly
        // kMaxMessageBytes long or one byte longer. The limit itself is still accepted.
        const qint64 padding = qint64(WebSocket::kMaxMessageBytes) - head.size() - tail.size() + excess;
        serverSend(peer, head + QString(padding, u'x') + tail);
        if (excess > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(probe.disconnects, 1, kWaitMs);
            QVERIFY(probe.notifications.isEmpty());
            // Refusing the message closes the channel for sending too, so later requests fail at
            // once.
            QCOMPARE(outcome(probe.socket->request("afterTheEnd", {})), QStringLiteral("transport:WebSocket is not open"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(probe.notifications.size(), 1, kWaitMs);
            QCOMPARE(qint64(probe.notifications.first()["data"].toObject()["pad"].toString().size()), padding);
            QCOMPARE(probe.disconnects, 0);
        }
        // Refusing an oversized message ends in a disconnect without onFail, unlike a connection
        // that is cut.
        QCOMPARE(probe.fails, 0);
    }

    void anUntrustedCertificateFailsOnce()
    {
        const QString peer = nextPeer();
        Probe probe(*m_backend, peer, QStringLiteral("room-1"), 15000, false);
        // Called directly because open() waits for either result and would hide which of the two
        // came.
        probe.socket->initializeProtoo();
        QTRY_COMPARE_WITH_TIMEOUT(probe.fails, 1, kWaitMs);
        // The end of the stream still follows the one failure.
        QTRY_COMPARE_WITH_TIMEOUT(probe.disconnects, 1, kWaitMs);
        // Gives a repeated failure time to show up before the final count.
        QTest::qWait(300);
        QCOMPARE(probe.fails, 1);
        QCOMPARE(probe.opens, 0);
        // The certificate is rejected during the TLS handshake, before the address with the peer
        // id is sent, so the server must not know this peer.
        for (const QJsonValue& c : m_backend->control("GET", "/__test/sfu/connections").toArray())
            QVERIFY(c["peerId"].toString() != peer);
    }
};

// The channel needs an event loop for its sockets and timers but no window, so the test runs
// without a display.
QTEST_GUILESS_MAIN(TestProtooWebSocket)
#include "tst_protoo_web_socket.moc"
