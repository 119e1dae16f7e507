#include "http_client.h"

#include <QtCore/QFutureWatcher>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

namespace {

// A tiny HTTP/1.1 server that hands each complete request to a responder and writes its answer.
class FixtureServer : public QObject {
public:
    struct Seen {
        QByteArray method, path, body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray& n) const
        {
            for (const auto& h : headers)
                if (h.first.compare(n, Qt::CaseInsensitive) == 0)
                    return h.second;
            return {};
        }
    };
    // Returns the raw response; an empty answer keeps the connection silent.
    std::function<QByteArray(const Seen&)> responder;
    QList<Seen> seen;

    FixtureServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (auto* sock = m_server.nextPendingConnection()) {
                auto buf = std::make_shared<QByteArray>();
                connect(sock, &QTcpSocket::readyRead, this, [this, sock, buf] {
                    buf->append(sock->readAll());
                    const int end = buf->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    Seen s;
                    const auto lines = buf->left(end).split('\n');
                    const auto first = lines.value(0).trimmed().split(' ');
                    s.method = first.value(0);
                    s.path = first.value(1);
                    int length = 0;
                    for (int i = 1; i < lines.size(); ++i) {
                        const QByteArray line = lines[i].trimmed();
                        const int c = line.indexOf(':');
                        if (c < 0)
                            continue;
                        s.headers.append({line.left(c).trimmed(), line.mid(c + 1).trimmed()});
                        if (line.left(c).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                            length = line.mid(c + 1).trimmed().toInt();
                    }
                    if (buf->size() < end + 4 + length)
                        return;
                    s.body = buf->mid(end + 4, length);
                    buf->clear();
                    seen.append(s);
                    const QByteArray answer = responder(s);
                    if (!answer.isEmpty())
                        sock->write(answer);
                });
                connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path)); }

    static QByteArray answer(int status, const QByteArray& reason, const QByteArray& body, const QByteArray& extra = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nContent-Type: application/json\r\n" + extra + "\r\n" + body;
    }

private:
    QTcpServer m_server;
};

HttpResponse wait(QFuture<HttpResponse> f)
{
    QFutureWatcher<HttpResponse> w;
    QEventLoop loop;
    QObject::connect(&w, &QFutureWatcher<HttpResponse>::finished, &loop, &QEventLoop::quit);
    w.setFuture(f);
    if (!f.isFinished())
        loop.exec();
    return f.result();
}

} // namespace

class TestHttp : public QObject {
    Q_OBJECT
private slots:
    void jsonRequestWithHeadersAndInterceptors()
    {
        FixtureServer server;
        server.responder = [](const FixtureServer::Seen& s) {
            return FixtureServer::answer(200, "OK", R"({"ok":true,"echo":)" + s.body + "}");
        };
        HttpClient client;
        client.addRequestInterceptor([](HttpRequest& r) { r.header("token", "abc"); });
        int seenByResponseInterceptor = 0;
        client.addResponseInterceptor([&](const HttpRequest&, HttpResponse& r) { seenByResponseInterceptor = r.status; });
        auto req = HttpRequest::post(server.url("/room/x")).header("room_id", "7").json(QJsonDocument(QJsonObject{{"a", 1}}));
        const HttpResponse resp = wait(client.send(req));
        QCOMPARE(resp.status, 200);
        QVERIFY(resp.ok());
        QCOMPARE(resp.json().object().value("echo").toObject().value("a").toInt(), 1);
        QCOMPARE(seenByResponseInterceptor, 200);
        QCOMPARE(server.seen.size(), 1);
        QCOMPARE(server.seen[0].method, QByteArray("POST"));
        QCOMPARE(server.seen[0].header("token"), QByteArray("abc"));
        QCOMPARE(server.seen[0].header("room_id"), QByteArray("7"));
        QVERIFY(server.seen[0].header("content-type").startsWith("application/json"));
    }

    void statusesAreReportedNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("redirect") << 302 << false;
        QTest::newRow("forbidden") << 403 << false;
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("created") << 201 << true;
    }
    void statusesAreReportedNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        FixtureServer server;
        server.responder = [&](const FixtureServer::Seen& s) {
            if (s.path == "/elsewhere")
                return FixtureServer::answer(200, "OK", "{}");
            return FixtureServer::answer(status, "Status", R"({"msg_en":"no"})", "Location: /elsewhere\r\n");
        };
        HttpClient client;
        const HttpResponse resp = wait(client.send(HttpRequest::get(server.url("/start"))));
        QCOMPARE(resp.status, status);
        QCOMPARE(resp.ok(), ok);
        QCOMPARE(server.seen.size(), 1);
        QVERIFY(resp.error.isEmpty());
    }

    void multipartCarriesFieldsAndFiles()
    {
        FixtureServer server;
        server.responder = [](const FixtureServer::Seen&) { return FixtureServer::answer(200, "OK", "{}"); };
        HttpClient client;
        auto req = HttpRequest::post(server.url("/upload")).parts({
            {QStringLiteral("roomId"), "12", {}, {}},
            {QStringLiteral("file"), QByteArray("\x00\x01binary", 8), QStringLiteral("voice.m4a"), "audio/mp4"},
        });
        const HttpResponse resp = wait(client.send(req));
        QCOMPARE(resp.status, 200);
        const auto& s = server.seen.value(0);
        QVERIFY(s.header("content-type").startsWith("multipart/form-data; boundary="));
        QVERIFY(s.body.contains("name=\"roomId\""));
        QVERIFY(s.body.contains("filename=\"voice.m4a\""));
        QVERIFY(s.body.contains(QByteArray("\x00\x01binary", 8)));
    }

    void multipartNamesCannotBreakTheHeader()
    {
        FixtureServer server;
        server.responder = [](const FixtureServer::Seen&) { return FixtureServer::answer(200, "OK", "{}"); };
        HttpClient client;
        auto req = HttpRequest::post(server.url("/upload")).parts({
            {QStringLiteral("file"), "x", QStringLiteral("a\"\r\nX-Evil: 1.png"), "image/png"},
        });
        QCOMPARE(wait(client.send(req)).status, 200);
        const QByteArray body = server.seen.value(0).body;
        QVERIFY(body.contains("filename=\"a%22%0D%0AX-Evil: 1.png\""));
        QVERIFY(!body.contains("\r\nX-Evil"));
    }

    void silentServerTimesOut()
    {
        FixtureServer server;
        server.responder = [](const FixtureServer::Seen&) { return QByteArray(); };
        HttpClient client;
        auto req = HttpRequest::get(server.url("/slow"));
        req.connectTimeoutMs = 200;
        QElapsedTimer t;
        t.start();
        const HttpResponse resp = wait(client.send(req));
        QCOMPARE(resp.status, 0);
        QVERIFY(resp.timedOut);
        QVERIFY(!resp.error.isEmpty());
        QVERIFY(t.elapsed() < 5000);
    }

    // Qt drops dot segments from a path before sending, so an address holding one would reach
    // another resource (the parent of the item meant); it is refused instead, and other paths go
    // out as they were written.
    void pathsGoOutAsWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("received"); // empty: nothing may be sent
        QTest::newRow("dot-dot") << "/member/u1/moments/.." << QByteArray();
        QTest::newRow("dot-dot encoded") << "/member/u1/moments/%2E%2E" << QByteArray();
        QTest::newRow("dot encoded, lower case") << "/member/%2e/moments" << QByteArray();
        QTest::newRow("dot-dot in the middle") << "/a/../b" << QByteArray();
        QTest::newRow("three dots") << "/m/..." << QByteArray("/m/...");
        QTest::newRow("dots within names") << "/m/..a/b." << QByteArray("/m/..a/b.");
        QTest::newRow("dots and an encoded slash") << "/m/..%2F" << QByteArray("/m/..%2F");
    }
    void pathsGoOutAsWritten()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, received);
        FixtureServer server;
        server.responder = [](const FixtureServer::Seen&) { return FixtureServer::answer(200, "OK", "{}"); };
        HttpClient client;
        int intercepted = 0;
        client.addResponseInterceptor([&](const HttpRequest&, HttpResponse&) { ++intercepted; });
        const HttpResponse resp = wait(client.send(HttpRequest::del(server.url(path))));
        QCOMPARE(intercepted, 1);
        if (received.isEmpty()) {
            QCOMPARE(resp.status, 0);
            QVERIFY2(resp.error.contains(QStringLiteral("segment")), qPrintable(resp.error));
            QVERIFY2(server.seen.isEmpty(), server.seen.value(0).path.constData());
            return;
        }
        QCOMPARE(resp.status, 200);
        QCOMPARE(server.seen.size(), 1);
        QCOMPARE(server.seen[0].method, QByteArray("DELETE"));
        QCOMPARE(server.seen[0].path, received);
    }

    void refusedConnectionIsAFailureResponse()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        HttpClient client;
        const HttpResponse resp = wait(client.send(HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
        QCOMPARE(resp.status, 0);
        QVERIFY(!resp.timedOut);
        QVERIFY(!resp.error.isEmpty());
        QVERIFY(resp.json().isNull());
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
