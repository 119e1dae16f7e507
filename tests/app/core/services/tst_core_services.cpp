/*
 * Runs the moderation lists, content reports, emoji cache, sound players and alert against real
 * but local surroundings: a temporary folder, a test backend, a small HTTP server and players with
 * a null audio output. initTestCase prepares the shared parts before the other tests, and init
 * empties the captured console lines before each test or table row. The REST base is shared by the
 * whole process, so the tests that depend on it set it themselves. Futures are awaited with the
 * event loop running, which the HTTP server needs because it lives on the same thread as the
 * tests.
 */
#include "core/constants/system_settings.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/services/emoji_cache_manager.h"
#include "core/services/morvex_audio_player.h"
#include "core/services/report_service.h"
#include "core/services/room_sound_players.h"
#include "core/services/sound_restart_gate.h"
#include "core/services/user_moderation_service.h"

#include "mpv_player.h"
#include "test_backend.h"

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtMath>
#include <QtGui/QImage>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Pulls the statically linked QML module into the executable, so that alertView can load the
// dialog from its qrc address.
Q_IMPORT_QML_PLUGIN(Morvex_ServicesPlugin)

namespace {

// Waits in steps of 10 ms that keep the event loop turning. A blocking wait would starve
// FixtureServer and every other part that answers through signals on this thread. A future that
// does not finish in time ends the whole run, not just the current test.
template <typename T>
T await(QFuture<T> future, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    if (!future.isFinished())
        qFatal("future did not finish");
    return future.result();
}

// Builds a complete wave file in memory: a 44-byte header, then a 523 Hz tone in 16-bit mono
// samples. For 0.5 seconds at 8000 samples per second that is 4000 samples, 8000 data bytes and a
// size field of 8036. The tests compare the length a player reports with the seconds given here.
QByteArray makeWav(double seconds, int rate = 8000)
{
    const int samples = int(seconds * rate);
    QByteArray wav;
    QDataStream s(&wav, QIODevice::WriteOnly);
    // Wave files store their numbers with the low byte first, while QDataStream starts out the
    // other way round.
    s.setByteOrder(QDataStream::LittleEndian);
    // Chunk names go in raw, because the stream operator would put a length in front of them.
    s.writeRawData("RIFF", 4);
    // The size counts what follows this field: the other 36 header bytes plus two bytes per
    // sample.
    s << quint32(36 + samples * 2);
    s.writeRawData("WAVEfmt ", 8);
    // In order: length of the format block, plain PCM, one channel, sample rate, bytes per second,
    // bytes per sample frame and bits per sample. A change to the sample size or the channel count
    // touches several of these and the sizes around them.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        s << qint16(6000 * std::sin(2 * M_PI * 523 * i / rate));
    return wav;
}

QByteArray pngBytes(QColor color)
{
    // Width and height differ, so the size check in emojiLoadsAreSharedAndCached would notice if
    // they were swapped.
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces the settings of the whole process and does not put the old ones back. A later test
// would see this base, possibly of a server that is gone by then, unless it sets its own.
void useRestBase(const QUrl& base)
{
    SystemSettings settings;
    QVERIFY(settings.setBackendHost(base.toString()));
    SystemSettings::setInstance(settings);
}

// A small HTTP server for the download and playback tests: a fixed answer per path, counted
// requests, optional delay, and "stall" answers that send a beginning and then go silent.
class FixtureServer : public QObject {
public:
    // The tests fill this by position, as in {200, body, 300, false}, so the order of the members
    // matters.
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool stall = false;   // headers and body are sent without length, and the connection stays open
    };
    // Looked up when a request arrives, so a test may swap an answer between two requests while
    // the server keeps running.
    QHash<QString, Answer> answers;
    // Counts a request as soon as it has been read, before any delay, and also for paths that have
    // no answer.
    QHash<QString, int> hits;

    FixtureServer()
    {
        // No port is given, so the system picks a free one. url() and base() can only be asked
        // after this.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* sock = m_server.nextPendingConnection()) {
                // The headers may arrive in several pieces. The buffer is shared with the handler
                // and lives as long as the connection to it.
                auto buffer = std::make_shared<QByteArray>();
                connect(sock, &QTcpSocket::readyRead, sock, [this, sock, buffer] {
                    buffer->append(sock->readAll());
                    // The blank line ends the headers. Until it is there the handler waits for
                    // more; a request body is not looked at, which is enough for plain downloads.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The request line reads like "GET /e.png HTTP/1.1", so the second word is the
                    // path.
                    const QString path = QString::fromLatin1(buffer->split(' ').value(1));
                    buffer->clear();
                    hits[path] += 1;
                    // Takes a copy, so a delayed reply still sends what was set when the request
                    // came in. A path without an answer gets a 404.
                    const Answer answer = answers.value(path, Answer{404, "missing", 0, false});
                    auto reply = [sock, answer] {
                        if (answer.stall) {
                            sock->write("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\n\r\n" + answer.body);
                            return; // keep the connection open and silent
                        }
                        sock->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                                    + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n"
                                    + answer.body);
                        // Closes only after the written bytes have gone out, so the body is not
                        // cut short.
                        sock->disconnectFromHost();
                    };
                    if (answer.delayMs > 0)
                        QTimer::singleShot(answer.delayMs, sock, reply);
                    else
                        reply();
                });
                connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// Filled by the sink that initTestCase sets. Because init empties it, a count of lines covers one
// test or one table row.
QStringList capturedConsole;

} // namespace

// All tests share one temporary folder, so file names have to be unique across tests, and across
// table rows where a row writes a file of its own.
class TestCoreServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before any test makes a player, so the sounds need no audio device on the machine.
        qputenv("MORVEX_AUDIO_OUTPUT", "null");
        setConsoleSink([](const QString& line) { capturedConsole.append(line); });
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }
    // Qt Test calls this before every test function and again before every table row.
    void init() { capturedConsole.clear(); }

    // ---- local moderation lists ------------------------------------------------------------

    void blockedUsersSurviveARestart_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "u1" << "Ali";
        // Names are stored as "id:::name", so a name that contains the separator must not be split
        // at the wrong place when it is read back.
        QTest::newRow("separator in the name") << "u2" << "a:::b";
        // Joined without any escaping this would give "u3:::::x", where the end of the id can no
        // longer be told from the start of the name.
        QTest::newRow("name starts with colons") << "u3" << "::x";
        // The same problem from the other side: the id's own colon would run into the separator as
        // "u4::::Sara".
        QTest::newRow("id ends with a colon") << "u4:" << "Sara";
        QTest::newRow("percent and arabic") << "u5" << "١٠٠% علي";
        QTest::newRow("untrimmed id") << "  u6 " << "Omar";
    }
    void blockedUsersSurviveARestart()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        const QString file = m_dir.filePath(QStringLiteral("restart-%1.ini").arg(QTest::currentDataTag()));
        {
            // The first service is gone before the second is made, so only the file can carry the
            // list across.
            UserModerationService service(file);
            QVERIFY(service.init());
            QVERIFY(service.blockUser(id, name));
            // Asked with the id as given, blanks included, while the second service is asked with
            // the trimmed id. Both must find the user.
            QVERIFY(service.isUserBlocked(id));
        }
        UserModerationService restarted(file);
        QVERIFY(restarted.init());
        QVERIFY(restarted.isUserBlocked(id.trimmed()));
        QCOMPARE(restarted.blockedUserIds(), QStringList{id.trimmed()});
        // Only the id is trimmed for storage; the name must come back exactly as it went in.
        QCOMPARE(restarted.blockedUserNames(), (QList<QPair<QString, QString>>{{id.trimmed(), name}}));
    }

    // Fixes the layout on disk for entries without special characters. init() is not called here,
    // so the operations have to load the lists by themselves.
    void plainEntriesKeepTheStoredFormat()
    {
        const QString file = m_dir.filePath(QStringLiteral("format.ini"));
        UserModerationService service(file);
        QVERIFY(service.blockUser(QStringLiteral("u1"), QStringLiteral("Ali")));
        // Without a name only the id is stored, which is why the list of names below has one entry
        // for two blocked users.
        QVERIFY(service.blockUser(QStringLiteral("u2"), QString()));
        QVERIFY(service.reportAndHideContent(QStringLiteral(" m1 ")));
        QSettings stored(file, QSettings::IniFormat);
        QCOMPARE(stored.value(UserModerationService::kBlockedIdsKey).toStringList(), (QStringList{"u1", "u2"}));
        QCOMPARE(stored.value(UserModerationService::kBlockedNamesKey).toStringList(), QStringList{"u1:::Ali"});
        QCOMPARE(stored.value(UserModerationService::kReportedIdsKey).toStringList(), QStringList{"m1"});
    }

    void oldEntriesAreRead()
    {
        const QString file = m_dir.filePath(QStringLiteral("old.ini"));
        {
            // The settings object writes to disk when it is destroyed, so its scope has to end
            // before the service reads the file.
            QSettings stored(file, QSettings::IniFormat);
            stored.setValue(UserModerationService::kBlockedIdsKey, QStringList{"a", "b", "c"});
            stored.setValue(UserModerationService::kBlockedNamesKey,
                            QStringList{"a:::Ali", "b:::x:::y", "no separator", "c:::"});
            stored.setValue(UserModerationService::kReportedIdsKey, QStringList{"m9"});
        }
        UserModerationService service(file);
        QVERIFY(service.init());
        // The ids are read on their own, so b stays blocked although its name entry cannot be
        // used.
        QCOMPARE(service.blockedUserIds(), (QStringList{"a", "b", "c"}));
        // "b:::x:::y" does not split into two parts and is skipped, as before.
        QCOMPARE(service.blockedUserNames(), (QList<QPair<QString, QString>>{{"a", "Ali"}, {"c", ""}}));
        QVERIFY(service.isContentReported(QStringLiteral("m9")));
    }

    // An empty id must be refused before anything happens: no counter step, no signal and not even
    // an empty preference file.
    void emptyIdsChangeNothing()
    {
        const QString file = m_dir.filePath(QStringLiteral("empty.ini"));
        UserModerationService service(file);
        QSignalSpy counter(&service, &UserModerationService::changeCounterChanged);
        QVERIFY(!service.blockUser(QString(), QStringLiteral("x")));
        QVERIFY(!service.unblockUser(QString()));
        QVERIFY(!service.reportAndHideContent(QString()));
        QCOMPARE(service.changeCounter(), 0);
        QCOMPARE(counter.count(), 0);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!service.isUserBlocked(QString()));
        QVERIFY(!service.isContentReported(QString()));
    }

    void listsFollowEveryChange()
    {
        const QString file = m_dir.filePath(QStringLiteral("changes.ini"));
        UserModerationService service(file);
        QSignalSpy counter(&service, &UserModerationService::changeCounterChanged);
        QVERIFY(service.blockUser(QStringLiteral("u1"), QStringLiteral("One")));
        QVERIFY(service.blockUser(QStringLiteral("u2"), QStringLiteral("Two")));
        // The blanks are trimmed, so this is the same user again. The entry keeps its first place
        // and only the name changes to "Uno".
        QVERIFY(service.blockUser(QStringLiteral(" u1 "), QStringLiteral("Uno"))); // again, renamed
        QCOMPARE(service.blockedUserIds(), (QStringList{"u1", "u2"}));
        QCOMPARE(service.blockedUserNames(), (QList<QPair<QString, QString>>{{"u1", "Uno"}, {"u2", "Two"}}));

        QVERIFY(service.unblockUser(QStringLiteral(" u1")));
        QVERIFY(!service.isUserBlocked(QStringLiteral("u1")));
        QCOMPARE(service.blockedUserNames(), (QList<QPair<QString, QString>>{{"u2", "Two"}}));
        // Unblocking someone who is not blocked still saves and counts as a change.
        QVERIFY(service.unblockUser(QStringLiteral("nobody")));

        QVERIFY(service.reportAndHideContent(QStringLiteral(" m1 ")));
        QVERIFY(service.isContentReported(QStringLiteral("m1 ")));
        QVERIFY(!service.isContentReported(QStringLiteral("m2")));

        // Three blocks, two unblocks and one report make six changes. The signal fires once for
        // each and carries the new count.
        QCOMPARE(service.changeCounter(), 6);
        QCOMPARE(counter.count(), 6);
        QCOMPARE(counter.last().at(0).toInt(), 6);
        // A second service on the same file shows that each change was saved and did not just stay
        // in memory.
        UserModerationService reread(file);
        QVERIFY(reread.init());
        QCOMPARE(reread.blockedUserIds(), QStringList{"u2"});
        QCOMPARE(reread.reportedContentIds(), QStringList{"m1"});
    }

    void failedSaveIsReported()
    {
        // The preference file's folder is a plain file: reading finds nothing, writing fails.
        const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        UserModerationService service(blocker + QStringLiteral("/prefs.ini"));
        // A file that cannot be there counts as empty lists, so loading succeeds and only the
        // saving below fails.
        QVERIFY(service.init());
        QVERIFY(!service.blockUser(QStringLiteral("u1"), QStringLiteral("Ali")));
        QVERIFY(!service.reportAndHideContent(QStringLiteral("m1")));
        // Unblocking an unknown user still tries to save, so this is the third failure and, below,
        // the third console line.
        QVERIFY(!service.unblockUser(QStringLiteral("u9")));
        // The change holds for this run and views are told.
        QVERIFY(service.isUserBlocked(QStringLiteral("u1")));
        QVERIFY(service.isContentReported(QStringLiteral("m1")));
        // The counter rises even though no save worked, because views must follow what is in
        // memory.
        QCOMPARE(service.changeCounter(), 3);
        QVERIFY(capturedConsole.filter(QStringLiteral("Error saving moderation settings: ")).size() == 3);
    }

    void unreadableListsAreNeverOverwritten()
    {
        // A folder where the file should be: reading fails.
        const QString path = m_dir.filePath(QStringLiteral("folder.ini"));
        QVERIFY(QDir().mkpath(path));
        UserModerationService service(path);
        // Unlike a missing file, a path that exists but cannot be read is a failed load, and the
        // service must remember that.
        QVERIFY(!service.init());
        QVERIFY(!service.isLoaded());
        QVERIFY(capturedConsole.filter(QStringLiteral("Error initializing UserModerationService: ")).size() == 1);
        // The answer is false because nothing was saved, yet the block holds in memory. Writing
        // now would replace lists that were never read.
        QVERIFY(!service.blockUser(QStringLiteral("u1"), QStringLiteral("Ali")));
        QVERIFY(service.isUserBlocked(QStringLiteral("u1")));
        QVERIFY(QFileInfo(path).isDir());
        // Once the lists can be read, the next operation loads them first.
        QVERIFY(QDir(path).removeRecursively());
        {
            QSettings stored(path, QSettings::IniFormat);
            stored.setValue(UserModerationService::kBlockedIdsKey, QStringList{"old"});
        }
        QVERIFY(service.blockUser(QStringLiteral("u2"), QString()));
        QVERIFY(service.isLoaded());
        // u1, blocked while the lists could not be read, is no longer there: the loaded list takes
        // the place of the one in memory before u2 is added.
        QCOMPARE(service.blockedUserIds(), (QStringList{"old", "u2"}));
    }

    // ---- content reports ----------------------------------------------------------------------

    void reportSendsFieldsFilesAndToken()
    {
        useRestBase(m_backend->restBase());
        // Resets the backend's report state, on which the count of exactly one received report
        // below relies.
        m_backend->control("DELETE", QStringLiteral("/__test/report"));
        const QByteArray picture = pngBytes(Qt::red);
        // The empty text and the invalid value must be left out of the request, and the number
        // goes out as text, so six fields become four.
        const QVariantMap fields{{"reported_id", "u1"},
                                 {"type", "user"},
                                 {"empty", ""},
                                 {"absent", QVariant()},
                                 {"count", 3},
                                 {"message", QStringLiteral("سبب البلاغ")}};
        // The second picture holds a zero byte, so its length is given explicitly; without it the
        // byte array would end before the first byte.
        const VoidResult result = await(ReportService::send(
            fields, {{QStringLiteral("a.png"), picture}, {QStringLiteral("صورة.jpg"), QByteArray("\x00\x01\x02", 3)}},
            QStringLiteral("tok-123")));
        QVERIFY2(result.isSuccess(), qPrintable(result.isFailure() ? result.error() : QString()));

        const QJsonArray received = m_backend->control("GET", QStringLiteral("/__test/report")).toObject()["received"].toArray();
        QCOMPARE(received.size(), 1);
        const QJsonObject got = received[0].toObject();
        QCOMPARE(got["token"].toString(), QStringLiteral("tok-123"));
        QVERIFY(got["contentType"].toString().startsWith(QLatin1String("multipart/form-data")));
        const QJsonObject sentFields = got["fields"].toObject();
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order and
        // not in the order of sending.
        QCOMPARE(sentFields.keys(), (QStringList{"count", "message", "reported_id", "type"}));
        QCOMPARE(sentFields["count"].toString(), QStringLiteral("3"));
        QCOMPARE(sentFields["message"].toString(), QStringLiteral("سبب البلاغ"));
        const QJsonArray files = got["files"].toArray();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0]["field"].toString(), QStringLiteral("images"));
        QCOMPARE(files[0]["name"].toString(), QStringLiteral("a.png"));
        QCOMPARE(QByteArray::fromBase64(files[0]["base64"].toString().toLatin1()), picture);
        QCOMPARE(files[1]["field"].toString(), QStringLiteral("images"));
        // All three bytes must arrive, which shows that the zero byte did not end the content
        // early.
        QCOMPARE(files[1]["size"].toInt(), 3);
    }

    // A report counts as accepted only with status 200 and a boolean ok of true. A refusal shows
    // the server's message if there is one that is not empty, and otherwise the fixed text.
    void reportAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("failure"); // empty: success
        const QString fixed = ReportService::kFailureText;
        QTest::newRow("accepted") << 200 << QJsonValue(QJsonObject{{"ok", true}}) << QString();
        QTest::newRow("refused with message")
            << 200 << QJsonValue(QJsonObject{{"ok", false}, {"message", "already reported"}}) << "already reported";
        QTest::newRow("refused without message") << 200 << QJsonValue(QJsonObject{{"ok", false}}) << fixed;
        // The text "true" is not the boolean true, so this is a refusal.
        QTest::newRow("ok as text") << 200 << QJsonValue(QJsonObject{{"ok", "true"}}) << fixed;
        QTest::newRow("ok missing") << 200 << QJsonValue(QJsonObject{}) << fixed;
        QTest::newRow("not json") << 200 << QJsonValue(QStringLiteral("<html>")) << fixed;
        // ok is true here, so the row fails on the status alone.
        QTest::newRow("201 is not 200") << 201 << QJsonValue(QJsonObject{{"ok", true}}) << fixed;
        QTest::newRow("400 with message") << 400 << QJsonValue(QJsonObject{{"message", "bad token"}}) << "bad token";
        QTest::newRow("500 text") << 500 << QJsonValue(QStringLiteral("boom")) << fixed;
        QTest::newRow("empty message") << 403 << QJsonValue(QJsonObject{{"message", ""}}) << fixed;
    }
    void reportAnswers()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, failure);
        useRestBase(m_backend->restBase());
        // The control call must itself succeed, or the row would be measured against whatever
        // answer was set before.
        QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/report"), QJsonObject{{"status", status}, {"body", body}})
                     .isUndefined());
        const VoidResult result = await(ReportService::send({{"message", "x"}}, {}, QStringLiteral("t")));
        // Done before the checks, because a failing check leaves the function at once and would
        // leave this answer in place for the next row.
        m_backend->control("DELETE", QStringLiteral("/__test/report"));
        if (failure.isEmpty()) {
            QVERIFY2(result.isSuccess(), qPrintable(result.isFailure() ? result.error() : QString()));
        } else {
            QVERIFY(result.isFailure());
            QCOMPARE(result.error(), failure);
        }
    }

    // Failures on the way to the server must carry an error text of their own, different from the
    // fixed text used for unusable answers.
    void reportTransportFailures()
    {
        useRestBase(m_backend->restBase());
        // The answer would be a success, but it comes only after 3000 ms while the request below
        // allows 400. Failing in less than 2500 ms shows that the timeout ended it, not the late
        // answer.
        m_backend->control("POST", QStringLiteral("/__test/report"),
                           QJsonObject{{"status", 200}, {"body", QJsonObject{{"ok", true}}}, {"delayMs", 3000}});
        QElapsedTimer clock;
        clock.start();
        const VoidResult late = await(ReportService::send({{"message", "x"}}, {}, QStringLiteral("t"), 400));
        QVERIFY(late.isFailure());
        QVERIFY(clock.elapsed() < 2500);
        QVERIFY(late.error() != ReportService::kFailureText);
        m_backend->control("DELETE", QStringLiteral("/__test/report"));

        // Nobody listens on this port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        useRestBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        const VoidResult refused = await(ReportService::send({{"message", "x"}}, {}, QStringLiteral("t")));
        QVERIFY(refused.isFailure());
        QVERIFY(!refused.error().isEmpty());
        QVERIFY(refused.error() != ReportService::kFailureText);
    }

    // ---- emoji pictures -----------------------------------------------------------------------

    void emojiLoadsAreSharedAndCached()
    {
        FixtureServer server;
        // The delay of 300 ms keeps the first load running while the second is asked for, so the
        // two can only share one download by joining it.
        server.answers[QStringLiteral("/emoji/smile.png")] = {200, pngBytes(Qt::yellow), 300, false};
        const QString cacheDir = m_dir.filePath(QStringLiteral("emoji-shared"));
        const QString url = server.url(QStringLiteral("/emoji/smile.png"));
        {
            EmojiCacheManager manager(cacheDir);
            QVERIFY(!manager.getCachedStaticEmoji(QStringLiteral("smile")).has_value());
            auto first = manager.getOrLoadStaticEmoji(QStringLiteral("smile"), url);
            auto second = manager.getOrLoadStaticEmoji(QStringLiteral("smile"), url);
            // Both waiters continue from their own future; neither answer is lost.
            int continued = 0;
            first.then(this, [&](const Result<QImage>&) { ++continued; });
            second.then(this, [&](const Result<QImage>&) { ++continued; });
            const Result<QImage> a = await(first);
            const Result<QImage> b = await(second);
            // The continuations run through this object's event loop and may come after await has
            // returned. They write to a local variable, so they must also be finished before the
            // block ends.
            QTRY_COMPARE(continued, 2);
            QVERIFY(a.isSuccess() && b.isSuccess());
            QCOMPARE(a.value().size(), QSize(8, 6));
            QCOMPARE(QColor(a.value().pixel(2, 2)), QColor(Qt::yellow));
            QCOMPARE(server.hits.value(QStringLiteral("/emoji/smile.png")), 1);
            QVERIFY(manager.getCachedStaticEmoji(QStringLiteral("smile")).has_value());
            // This one comes from memory: the picture is there and the server sees no further
            // request.
            QVERIFY(await(manager.getOrLoadStaticEmoji(QStringLiteral("smile"), url)).isSuccess());
            QCOMPARE(server.hits.value(QStringLiteral("/emoji/smile.png")), 1);

            // Stored under a hash of the address in a private folder.
            const QStringList files = QDir(cacheDir).entryList(QDir::Files);
            QCOMPARE(files.size(), 1);
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(files.first()).hasMatch());
            // Neither the group nor other users may read the folder.
            QCOMPARE(QFileInfo(cacheDir).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        }
        // A new run decodes from the file cache without downloading again.
        EmojiCacheManager nextRun(cacheDir);
        QVERIFY(await(nextRun.getOrLoadStaticEmoji(QStringLiteral("smile"), url)).isSuccess());
        QCOMPARE(server.hits.value(QStringLiteral("/emoji/smile.png")), 1);

        // A file older than 30 days is fetched again.
        EmojiCacheManager later(cacheDir);
        QFile cached(later.cacheFileFor(url));
        // ReadWrite keeps the content, while WriteOnly alone would empty the file. The time can
        // only be set while the file is open.
        QVERIFY(cached.open(QIODevice::ReadWrite));
        QVERIFY(cached.setFileTime(QDateTime::currentDateTimeUtc().addDays(-31), QFileDevice::FileModificationTime));
        cached.close();
        QVERIFY(await(later.getOrLoadStaticEmoji(QStringLiteral("smile"), url)).isSuccess());
        QCOMPARE(server.hits.value(QStringLiteral("/emoji/smile.png")), 2);
    }

    // Covers both ways to fail: a status other than success, and a successful answer whose body
    // cannot be decoded as a picture.
    void failedEmojiLoadsAreNotKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("nope");
        QTest::newRow("not a picture") << 200 << QByteArray("this is text, not an image");
    }
    void failedEmojiLoadsAreNotKept()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FixtureServer server;
        server.answers[QStringLiteral("/e.png")] = {status, body, 0, false};
        EmojiCacheManager manager(m_dir.filePath(QStringLiteral("emoji-fail-%1").arg(QTest::currentDataTag())));
        const QString url = server.url(QStringLiteral("/e.png"));
        QVERIFY(await(manager.getOrLoadStaticEmoji(QStringLiteral("e"), url)).isFailure());
        // A failure must not stay behind as a cached entry, or the retry below would never reach
        // the server.
        QVERIFY(!manager.getCachedStaticEmoji(QStringLiteral("e")).has_value());
        // The next request starts a new load, which now succeeds.
        server.answers[QStringLiteral("/e.png")] = {200, pngBytes(Qt::blue), 0, false};
        QVERIFY(await(manager.getOrLoadStaticEmoji(QStringLiteral("e"), url)).isSuccess());
        // One request for the failed load and one for the retry.
        QCOMPARE(server.hits.value(QStringLiteral("/e.png")), 2);
    }

    void emojiFromNonHttpAddressesIsRefused()
    {
        // The file exists and holds a real picture, so only the kind of address can be the reason
        // for the refusal.
        const QString secret = m_dir.filePath(QStringLiteral("secret.png"));
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::green));
        f.close();
        EmojiCacheManager manager(m_dir.filePath(QStringLiteral("emoji-local")));
        const Result<QImage> r = await(manager.getOrLoadStaticEmoji(QStringLiteral("x"), QUrl::fromLocalFile(secret).toString()));
        QVERIFY(r.isFailure());
        QVERIFY(!manager.getCachedStaticEmoji(QStringLiteral("x")).has_value());
    }

    void emojiFileCacheKeepsAtMost1000Files_data()
    {
        QTest::addColumn<bool>("equalTimes");
        QTest::newRow("distinct times") << false;
        // File times are often equal on a fast machine; the order must not depend on the listing.
        QTest::newRow("equal times") << true;
    }
    void emojiFileCacheKeepsAtMost1000Files()
    {
        QFETCH(bool, equalTimes);
        FixtureServer server;
        server.answers[QStringLiteral("/new.png")] = {200, pngBytes(Qt::cyan), 0, false};
        const QString dir = m_dir.filePath(QStringLiteral("emoji-prune-%1").arg(equalTimes));
        QVERIFY(QDir().mkpath(dir));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Written in reverse so that creation order cannot stand in for the expected order.
        for (int i = EmojiCacheManager::kMaxCachedFiles - 1; i >= 0; --i) {
            // Padded to four digits so that order by name is the same as order by number: old0002
            // comes before old0010.
            QFile f(QDir(dir).filePath(QStringLiteral("old%1").arg(i, 4, 10, QLatin1Char('0'))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            // Flushed first: a write still buffered would stamp the file again when it is closed.
            QVERIFY(f.flush());
            // old0000 is the oldest, or all are equally old and old0000 comes first by name.
            QVERIFY(f.setFileTime(now.addSecs(equalTimes ? -100000 : -100000 + i), QFileDevice::FileModificationTime));
        }
        EmojiCacheManager manager(dir);
        const QString url = server.url(QStringLiteral("/new.png"));
        QVERIFY(await(manager.getOrLoadStaticEmoji(QStringLiteral("n"), url)).isSuccess());
        const QStringList files = QDir(dir).entryList(QDir::Files);
        // The count and the next two checks together show that exactly the first file in order has
        // gone.
        QCOMPARE(files.size(), EmojiCacheManager::kMaxCachedFiles);
        QVERIFY(!files.contains(QStringLiteral("old0000")));
        QVERIFY(files.contains(QStringLiteral("old0001")));
        // The new download must not be the one that is removed.
        QVERIFY(QFile::exists(manager.cacheFileFor(url)));
    }

    // ---- short sounds -------------------------------------------------------------------------

    void playAudioReportsTheLength_data()
    {
        QTest::addColumn<QString>("address"); // "{base}" is the server
        QTest::newRow("absolute address") << "{base}/sounds/mic.wav";
        QTest::newRow("path under the REST base") << "sounds/mic.wav";
        QTest::newRow("rooted path under the REST base") << "/sounds/mic.wav";
    }
    void playAudioReportsTheLength()
    {
        QFETCH(QString, address);
        FixtureServer server;
        server.answers[QStringLiteral("/sounds/mic.wav")] = {200, makeWav(0.7), 0, false};
        useRestBase(server.base());
        MorvexAudioPlayer player;
        const Result<qint64> r = await(player.playAudio(address.replace(QLatin1String("{base}"), server.base().toString())));
        QVERIFY2(r.isSuccess(), qPrintable(r.isFailure() ? r.error() : QString()));
        // 0.7 seconds are 700 ms; the 30 ms leave room for how the player measures.
        QVERIFY2(qAbs(r.value() - 700) <= 30, qPrintable(QString::number(r.value())));
        // Finding out the length must not cost a second download.
        QCOMPARE(server.hits.value(QStringLiteral("/sounds/mic.wav")), 1);
    }

    // "{file}" is replaced by the path of a real sound. playAudio takes addresses that come from
    // elsewhere, so nothing but a web address or a path under the REST base may reach the player.
    void playAudioRefusesLocalAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file url") << "file://{file}";
        QTest::newRow("data url") << "data:audio/wav;base64,UklGRg==";
        QTest::newRow("player protocol") << "av://lavfi:sine=frequency=440";
        QTest::newRow("playlist protocol") << "edl://{file}";
        QTest::newRow("empty") << "";
    }
    void playAudioRefusesLocalAddresses()
    {
        QFETCH(QString, address);
        // The sound is real and could be played, so the rows that point at it fail because of the
        // address and not the content.
        const QString wav = m_dir.filePath(QStringLiteral("local.wav"));
        QFile f(wav);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(makeWav(0.3));
        f.close();
        MorvexAudioPlayer player;
        QSignalSpy loaded(&player.player(), &MpvPlayer::fileLoaded);
        const Result<qint64> r = await(player.playAudio(address.replace(QLatin1String("{file}"), wav)));
        QVERIFY(r.isFailure());
        QVERIFY(!r.error().isEmpty());
        // A load would be reported later through the event loop, so this gives a wrong one time to
        // show up.
        QTest::qWait(200);
        QCOMPARE(loaded.count(), 0);
    }

    void playLocalAudioAndBadSounds()
    {
        const QString wav = m_dir.filePath(QStringLiteral("own.wav"));
        const QString junk = m_dir.filePath(QStringLiteral("junk.wav"));
        for (const auto& [path, bytes] : {std::pair{wav, makeWav(0.4)}, std::pair{junk, QByteArray(2048, 'z')}}) {
            // Each file is closed at the end of its round, before the player opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        MorvexAudioPlayer player;
        const Result<qint64> good = await(player.playLocalAudio(wav));
        QVERIFY2(good.isSuccess(), qPrintable(good.isFailure() ? good.error() : QString()));
        QVERIFY2(qAbs(good.value() - 400) <= 30, qPrintable(QString::number(good.value())));

        // The same player is used after a success and after each failure, so a bad sound must not
        // block the ones that follow.
        const Result<qint64> bad = await(player.playLocalAudio(junk));
        QVERIFY(bad.isFailure());
        QVERIFY(!bad.error().isEmpty());

        FixtureServer server;
        server.answers[QStringLiteral("/junk.mp3")] = {200, QByteArray(2048, 'z'), 0, false};
        const Result<qint64> badRemote = await(player.playAudio(server.url(QStringLiteral("/junk.mp3"))));
        QVERIFY(badRemote.isFailure());
        // The server has no answer for this path and sends a 404.
        const Result<qint64> missing = await(player.playAudio(server.url(QStringLiteral("/none.mp3"))));
        QVERIFY(missing.isFailure());
    }

    void soundWithoutALengthCompletesWithZero()
    {
        // A stream that starts and then goes silent never tells its length.
        QByteArray header = makeWav(0.05).left(44);
        // Offset 40 is the size of the sound data and offset 4, set next, the size of the whole
        // file. With the largest value in both, the header no longer tells how long the sound is.
        header.replace(40, 4, QByteArray("\xff\xff\xff\xff", 4)); // open-ended data chunk
        header.replace(4, 4, QByteArray("\xff\xff\xff\xff", 4));
        FixtureServer server;
        // The samples of a second file without its own header follow the open-ended one, and the
        // stall flag keeps the connection open after them.
        server.answers[QStringLiteral("/live.wav")] = {200, header + makeWav(0.3).mid(44), 0, true};
        server.answers[QStringLiteral("/short.wav")] = {200, makeWav(0.5), 0, false};
        MorvexAudioPlayer player;
        QElapsedTimer clock;
        clock.start();
        // The time allowed here must be longer than kDurationWaitMs, or await would end the run
        // before the player gives up waiting for a length.
        const Result<qint64> r = await(player.playAudio(server.url(QStringLiteral("/live.wav"))), 20000);
        QVERIFY2(r.isSuccess(), qPrintable(r.isFailure() ? r.error() : QString()));
        QCOMPARE(r.value(), qint64(0));
        // The 0 must come from waiting the full time, not from an early answer; 200 ms are allowed
        // for timer differences.
        QVERIFY2(clock.elapsed() >= MorvexAudioPlayer::kDurationWaitMs - 200, qPrintable(QString::number(clock.elapsed())));

        // A new sound replaces a waiting one, which completes at once.
        clock.restart();
        auto waiting = player.playAudio(server.url(QStringLiteral("/live.wav")));
        QTest::qWait(300);
        auto next = player.playAudio(server.url(QStringLiteral("/short.wav")));
        // Checked without turning the event loop in between, so the older request must be
        // completed inside the second call to playAudio.
        QVERIFY(waiting.isFinished());
        // A failure is turned into -1, so that only a success with length 0 matches.
        QCOMPARE(waiting.result().isSuccess() ? waiting.result().value() : -1, qint64(0));
        const Result<qint64> replaced = await(next);
        QVERIFY(replaced.isSuccess());
        QVERIFY(qAbs(replaced.value() - 500) <= 30);
        QVERIFY(clock.elapsed() < 5000);
    }

    // Asks as "path@ms" or "stop", and whether each ask started its sound.
    void soundRestartGate_data()
    {
        QTest::addColumn<QString>("asks");
        QTest::addColumn<QString>("started");
        QTest::newRow("first ask") << "a@0" << "1";
        // The window is 150 ms: after the start at 0, the asks at 1, 40 and 149 are refused, 150
        // starts the sound again and 151 falls into the new window.
        QTest::newRow("a burst of one sound") << "a@0 a@1 a@40 a@149 a@150 a@151" << "1 0 0 0 1 0";
        // A refused ask does not push the window on. 100 is refused, 160 starts because it is
        // counted from 0, 200 is only 40 after that and 320 is 160 after it.
        QTest::newRow("a steady stream restarts every window") << "a@0 a@100 a@160 a@200 a@320" << "1 0 1 0 1";
        // Only the sound started last is remembered, so a at 20 starts although a was started at
        // 0: b came in between. a at 30 then repeats the latest sound and is refused.
        QTest::newRow("another sound starts at once") << "a@0 b@10 a@20 a@30" << "1 1 1 0";
        QTest::newRow("after a stop") << "a@0 stop a@10" << "1 1";
        // A time before the last start must not hold a sound back until the clock has caught up.
        QTest::newRow("clock going back") << "a@500 a@100" << "1 1";
    }
    void soundRestartGate()
    {
        QFETCH(QString, asks);
        QFETCH(QString, started);
        SoundRestartGate gate;
        QStringList got;
        for (const QString& ask : asks.split(QLatin1Char(' '))) {
            if (ask == QLatin1String("stop")) {
                gate.reset();
                continue;
            }
            const QStringList parts = ask.split(QLatin1Char('@'));
            got.append(gate.allow(parts[0], parts[1].toLongLong()) ? QStringLiteral("1") : QStringLiteral("0"));
        }
        QCOMPARE(got.join(QLatin1Char(' ')), started);
    }

    // The room's sounds, alternating as in a busy room: each is started over by the player that
    // holds it, not opened again; a sound started pauses the one playing; a fifth sound lets the
    // one started longest ago go.
    void roomSoundsAreStartedOverNotReopened()
    {
        QStringList files;
        for (const char* name : {"message", "join", "long", "c", "d"}) {
            files.append(m_dir.filePath(QStringLiteral("room-%1.wav").arg(QLatin1String(name))));
            QFile f(files.last());
            // Comparing with a QByteArray compares the letters, where two plain char pointers
            // would compare addresses. Only "long" lasts 5 seconds, so that it is still playing
            // when another sound interrupts it.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(makeWav(name == QByteArray("long") ? 5 : 0.3)) > 0);
        }
        const QString message = files[0], join = files[1], longSound = files[2];
        MpvPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        RoomSoundPlayers sounds(options);
        qint64 now = 0;
        // Moves a made-up clock on by a full second per ask, far more than the 150 ms window in
        // the gate test above, so no ask counts as too soon.
        const auto play = [&](const QString& path) {
            now += 1000;
            return sounds.play(path, now);
        };

        QVERIFY2(play(message), qPrintable(sounds.errorString()));
        QVERIFY(play(join));
        MpvPlayer* messagePlayer = sounds.playerFor(message);
        MpvPlayer* joinPlayer = sounds.playerFor(join);
        QVERIFY(messagePlayer && joinPlayer && messagePlayer != joinPlayer);
        // Nothing since the first play has turned the event loop, so the spies are in place before
        // the first load is reported and the counts below include it.
        QSignalSpy messageLoaded(messagePlayer, &MpvPlayer::fileLoaded);
        QSignalSpy messageEnded(messagePlayer, &MpvPlayer::ended);
        QSignalSpy joinLoaded(joinPlayer, &MpvPlayer::fileLoaded);
        QSignalSpy joinEnded(joinPlayer, &MpvPlayer::ended);
        QTRY_COMPARE_WITH_TIMEOUT(joinEnded.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(joinLoaded.count(), 1, 10000);
        // Each round lets both sounds play to their end. join is one ahead because it has already
        // ended once before the loop.
        for (int round = 1; round <= 3; ++round) {
            QVERIFY(play(message));
            QTRY_COMPARE_WITH_TIMEOUT(messageEnded.count(), round, 10000);
            QVERIFY(play(join));
            QTRY_COMPARE_WITH_TIMEOUT(joinEnded.count(), round + 1, 10000);
        }
        // Each sound has been asked for four times but loaded once, which shows that it was
        // started over and not opened again.
        QCOMPARE(messageLoaded.count(), 1);
        QCOMPARE(joinLoaded.count(), 1);
        QCOMPARE(sounds.playerFor(message), messagePlayer);

        QVERIFY(play(longSound));
        MpvPlayer* longPlayer = sounds.playerFor(longSound);
        QVERIFY(longPlayer);
        // Waits until the long sound is really moving, so that the pause below interrupts
        // something that plays.
        QTRY_VERIFY_WITH_TIMEOUT(longPlayer->isPlaying() && longPlayer->position() > 0, 10000);
        QVERIFY(play(message));
        // The pause has to be in effect as soon as play returns.
        QVERIFY(longPlayer->isPaused());
        QTRY_COMPARE_WITH_TIMEOUT(messageEnded.count(), 4, 10000);
        // Once the sound that interrupted it has ended, the long one goes on by itself.
        QVERIFY(longPlayer->isPlaying());

        // Kept now, longest ago first: join, long, message.
        QVERIFY(play(files[3]));
        // The fourth sound still fits; this fifth one makes room by dropping join, and the
        // remaining players are the same objects as before.
        QVERIFY(play(files[4]));
        QVERIFY(!sounds.playerFor(join));
        QCOMPARE(sounds.playerFor(longSound), longPlayer);
        QCOMPARE(sounds.playerFor(message), messagePlayer);
        QVERIFY(sounds.playerFor(files[4]));
    }

    // A sound whose player libmpv cannot make is not heard, and holds nothing back: the same sound
    // asked again a moment later, once a player can be made, plays.
    void roomSoundTriesAgainAfterAFailedPlayer()
    {
        const QString message = m_dir.filePath(QStringLiteral("retry-message.wav"));
        QFile f(message);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(makeWav(0.3)) > 0);
        f.close();
        MpvPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        // Points at a library that does not exist, so making a player fails without touching the
        // installed one.
        options.libraryNames = {m_dir.filePath(QStringLiteral("no-such-libmpv.so"))};
        RoomSoundPlayers sounds(options);

        QVERIFY(!sounds.play(message, 1000));
        QVERIFY(!sounds.errorString().isEmpty());
        QVERIFY(!sounds.playerFor(message));

        // Changes the options that sounds holds, not the local copy. With no names listed a player
        // can be made again.
        sounds.options().libraryNames.clear();
        // Only 10 ms after the failed ask, well inside the 150 ms of the gate. It must play all
        // the same, so a failed start may not count as a start.
        QVERIFY2(sounds.play(message, 1010), qPrintable(sounds.errorString()));
        MpvPlayer* player = sounds.playerFor(message);
        QVERIFY(player);
        QSignalSpy ended(player, &MpvPlayer::ended);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    }

    // ---- alert --------------------------------------------------------------------------------

    void alertButtonRunsTheActionOrCloses()
    {
        int runs = 0;
        // These alerts are not shown, so the test owns and deletes them. In the tests that show an
        // alert a QPointer only watches it, because the alert deletes itself.
        std::unique_ptr<CustomAlert> withAction(
            customAlert(QStringLiteral("m"), Qt::red, Qt::white, [&runs] { ++runs; }, QStringLiteral("T")));
        QSignalSpy closeWith(withAction.get(), &CustomAlert::closeRequested);
        withAction->press();
        QCOMPARE(runs, 1);
        // With an action the button does not ask to close; closing is left to the action. Without
        // one, below, the button asks to close.
        QCOMPARE(closeWith.count(), 0);

        std::unique_ptr<CustomAlert> plain(customAlert(QStringLiteral("m"), Qt::red, Qt::white));
        QSignalSpy closePlain(plain.get(), &CustomAlert::closeRequested);
        plain->press();
        QCOMPARE(closePlain.count(), 1);
        // Message and title are shown with two blanks on either side.
        QCOMPARE(plain->displayMessage(), QStringLiteral("  m  "));
        QVERIFY(!plain->hasTitle());
        QCOMPARE(withAction->displayTitle(), QStringLiteral("  T  "));
        // 350 on each side of a width of 1200 leaves 500, the dialog width that alertView
        // measures.
        QCOMPARE(CustomAlert::horizontalInset(1200), 350.0);
    }

    void shownAlertGoesThroughNavigation()
    {
        QSignalSpy requested(&NavigationService::instance(), &NavigationService::dialogRequested);
        QPointer<CustomAlert> alert = customAlert(QStringLiteral("kicked"), Qt::black, Qt::white);
        alert->show();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().at(0).toString(), CustomAlert::kDialogName);
        // The dialog request carries the alert itself, so the view can work on the same object.
        QCOMPARE(requested.first().at(1).toMap().value(QStringLiteral("alert")).value<QObject*>(), alert.data());
        NavigationService::instance().closeDialogs();
        // The pointer turns null when the alert is deleted, which may happen a little after
        // closeDialogs returns.
        QTRY_VERIFY(alert.isNull());
    }

    void alertView_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::newRow("without action") << false;
        QTest::newRow("with action") << true;
    }
    void alertView()
    {
        QFETCH(bool, withAction);
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(1200, 800);
        window.show();
        int runs = 0;
        QPointer<CustomAlert> alert =
            customAlert(QStringLiteral("تم طردك من الغرفة"), QColor(0x33, 0x66, 0x99), Qt::white,
                        withAction ? std::function<void()>([&runs] { ++runs; }) : std::function<void()>(),
                        QStringLiteral("تنبيه"));
        alert->show();
        QQmlComponent component(&engine);
        component.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Services/CustomAlertDialog.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The parent is given at creation, since a popup needs an item inside a window before it
        // can be opened.
        std::unique_ptr<QObject> popup(component.createWithInitialProperties(
            {{QStringLiteral("alert"), QVariant::fromValue<QObject*>(alert.data())},
             {QStringLiteral("parent"), QVariant::fromValue<QObject*>(window.contentItem())}}));
        QVERIFY2(popup, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QMetaObject::invokeMethod(popup.get(), "open"));
        // opened turns true only when the popup is fully there, so the geometry below is final.
        QTRY_VERIFY(popup->property("opened").toBool());

        QCOMPARE(popup->property("width").toReal(), 500.0);
        QCOMPARE(popup->property("x").toReal(), 350.0);
        // The parts are found by their object names, which must stay the same in the QML file.
        auto* title = popup->findChild<QQuickItem*>(QStringLiteral("customAlertTitle"));
        auto* message = popup->findChild<QQuickItem*>(QStringLiteral("customAlertMessage"));
        auto* button = popup->findChild<QQuickItem*>(QStringLiteral("customAlertButton"));
        QVERIFY(title && message && button);
        QCOMPARE(title->property("text").toString(), QStringLiteral("  تنبيه  "));
        QVERIFY(title->isVisible());
        // Laid out right to left whatever the first letter is.
        QCOMPARE(message->property("text").toString(), QStringLiteral("\u200F  تم طردك من الغرفة  "));
        QCOMPARE(button->property("text").toString(), QStringLiteral("موافق"));

        QTest::qWait(50);
        // The centre is taken in scene coordinates, because the click is sent to the window and
        // not to the button.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        if (withAction) {
            QTRY_COMPARE(runs, 1);
            // Gives a wrong closing time to become visible before the popup is checked.
            QTest::qWait(100);
            QVERIFY(popup->property("visible").toBool());
            QVERIFY(!alert.isNull());
        } else {
            QTRY_VERIFY(!popup->property("visible").toBool());
            QTRY_VERIFY(alert.isNull()); // the closed alert cleans up after itself
        }
        // With an action the dialog is still open and this is what ends it; otherwise the alert is
        // already gone and the call changes nothing for it.
        NavigationService::instance().closeDialogs();
        QTRY_VERIFY(alert.isNull());
    }

    // Stops console lines written after the last test from being captured.
    void cleanupTestCase() { setConsoleSink({}); }

private:
    // The folder is made with the test object and removed with it, so all preference, cache and
    // sound files vanish after the run.
    QTemporaryDir m_dir;
    std::unique_ptr<TestBackend> m_backend;
};

// Unlike the model tests, these need a GUI application, because alertView opens a real window.
QTEST_MAIN(TestCoreServices)
#include "tst_core_services.moc"
