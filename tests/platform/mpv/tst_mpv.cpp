#include "mpv_library.h"
#include "mpv_player.h"
#include "tone_wav.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtMath>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Serves one fixed body over HTTP to every request, or the body routed to the request's path.
class TinyHttpServer : public QObject {
public:
    explicit TinyHttpServer(QByteArray body, QByteArray type) : m_body(std::move(body)), m_type(std::move(type))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* sock = m_server.nextPendingConnection()) {
                connect(sock, &QTcpSocket::readyRead, sock, [this, sock] {
                    m_request += sock->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    const QByteArray path = m_request.split(' ').value(1);
                    paths.append(QString::fromUtf8(path));
                    const auto routed = m_routes.constFind(path);
                    const QByteArray& body = routed == m_routes.cend() ? m_body : routed->first;
                    const QByteArray& type = routed == m_routes.cend() ? m_type : routed->second;
                    sock->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    sock->disconnectFromHost();
                    m_request.clear();
                });
                connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void route(const QByteArray& path, const QByteArray& body, const QByteArray& type)
    {
        m_routes.insert(path, {body, type});
    }
    int requests = 0;
    QStringList paths;

private:
    QHash<QByteArray, QPair<QByteArray, QByteArray>> m_routes;
    QTcpServer m_server;
    QByteArray m_body, m_type, m_request;
};

MpvPlayer::Options silentOutput()
{
    MpvPlayer::Options o;
    o.audioOutput = QStringLiteral("null");
    return o;
}

} // namespace

class TestMpv : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_shortWav = writeFile(m_dir, QStringLiteral("short.wav"), makeToneWav(0.6));
        m_mediumWav = writeFile(m_dir, QStringLiteral("medium.wav"), makeToneWav(1.5));
        m_longWav = writeFile(m_dir, QStringLiteral("long.wav"), makeToneWav(20));
        m_garbage = writeFile(m_dir, QStringLiteral("garbage.wav"), QByteArray(4096, 'x'));
        QVERIFY(!m_shortWav.isEmpty() && !m_mediumWav.isEmpty() && !m_longWav.isEmpty() && !m_garbage.isEmpty());
    }

    // First of the cases: nothing has read libmpv into the process yet.
    void preloadReadsTheLibraryOnceForEveryCaller()
    {
        const auto mapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv");
        };
        QVERIFY(!mapped());
        QFuture<const MpvLibrary*> first = MpvLibrary::preload();
        QFuture<const MpvLibrary*> second = MpvLibrary::preload();
        QVERIFY(first.isStarted());
        first.waitForFinished();
        QVERIFY(first.result() != nullptr);
        QVERIFY(mapped());
        QCOMPARE(second.result(), first.result());
        QCOMPARE(MpvLibrary::instance(), first.result());
    }

    void candidateNamesPutTheEnvironmentFirst()
    {
        qputenv("LIBMPV_LIBRARY_PATH", "/opt/custom/libmpv.so");
        const QStringList names = MpvLibrary::candidateNames();
        qunsetenv("LIBMPV_LIBRARY_PATH");
        QVERIFY(names.size() > 1);
        QCOMPARE(names.first(), QStringLiteral("/opt/custom/libmpv.so"));
        QVERIFY(!MpvLibrary::candidateNames().contains(QStringLiteral("/opt/custom/libmpv.so")));
    }

    void missingLibraryFailsClearly()
    {
        const QStringList names = {QStringLiteral("/nonexistent/libmpv.so.9"), QStringLiteral("libmpv-missing.so")};
        QString error;
        QVERIFY(MpvLibrary::load(names, &error) == nullptr);
        QVERIFY2(error.contains(QLatin1String("/nonexistent/libmpv.so.9")), qPrintable(error));

        MpvPlayer player;
        MpvPlayer::Options options;
        options.libraryNames = names;
        QVERIFY(!player.initialize(options));
        QVERIFY(player.errorString().contains(QLatin1String("libmpv")));
        QVERIFY(!player.isInitialized());
        QVERIFY(!player.openLocalFile(m_shortWav));
        QVERIFY(!player.openRemote(QUrl(QStringLiteral("http://127.0.0.1/a.wav"))));
        player.stop(); // harmless without a player
    }

    void libraryWithoutTheApiIsRejected()
    {
        // A real shared library that is not libmpv.
        QString error;
        QVERIFY(MpvLibrary::load({QStringLiteral("libz.so.1")}, &error) == nullptr);
        QVERIFY2(error.contains(QLatin1String("mpv_create")), qPrintable(error));
    }

    void remoteAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://example.test/a.mp3" << true;
        QTest::newRow("https upper-case scheme") << "HTTPS://example.test/a.mp3?x=1" << true;
        QTest::newRow("file url") << "file:///etc/passwd" << false;
        QTest::newRow("plain path") << "/etc/passwd" << false;
        QTest::newRow("relative") << "uploads/a.mp3" << false;
        QTest::newRow("mpv protocol") << "edl://%0%/etc/passwd" << false;
        QTest::newRow("av protocol") << "av://lavfi:sine" << false;
        QTest::newRow("ftp") << "ftp://example.test/a.mp3" << false;
        QTest::newRow("no host") << "http:///a.mp3" << false;
        QTest::newRow("empty") << "" << false;
    }
    void remoteAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(MpvPlayer::isRemoteAddressAllowed(QUrl(address)), allowed);
    }

    void refusedRemoteAddressStartsNothing()
    {
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QVERIFY(!player.openRemote(QUrl::fromLocalFile(m_shortWav)));
        QVERIFY(player.errorString().contains(QLatin1String("http")));
        QTest::qWait(300);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(ended.count(), 0);
        QVERIFY(!player.isPlaying());
    }

    void playsALocalFileToTheEnd()
    {
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QVERIFY(player.initialize(silentOutput())); // a second call is harmless
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QSignalSpy duration(&player, &MpvPlayer::durationChanged);
        QSignalSpy position(&player, &MpvPlayer::positionChanged);
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openLocalFile(m_mediumWav));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!duration.isEmpty());
        QVERIFY2(qAbs(duration.first().at(0).toDouble() - 1.5) < 0.05, qPrintable(duration.first().at(0).toString()));
        QVERIFY(!position.isEmpty());
        double last = 0;
        for (const auto& args : position)
            last = qMax(last, args.at(0).toDouble());
        QVERIFY2(last > 0.3, qPrintable(QString::number(last)));
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QVERIFY(ended.first().at(1).toString().isEmpty());
        QVERIFY(!player.isPlaying());
    }

    void badFilesFailCleanly_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("not audio") << false;
        QTest::newRow("missing file") << true;
    }
    void badFilesFailCleanly()
    {
        QFETCH(bool, missing);
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openLocalFile(missing ? m_dir.filePath(QStringLiteral("nothing.wav")) : m_garbage));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Error);
        QVERIFY(!ended.first().at(1).toString().isEmpty());
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(player.duration(), 0.0);

        // The same player still plays a good file afterwards.
        ended.clear();
        QVERIFY(player.openLocalFile(m_shortWav));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
    }

    void replacingReportsOnlyTheNewFile()
    {
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QSignalSpy duration(&player, &MpvPlayer::durationChanged);
        QVERIFY(player.openLocalFile(m_longWav));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 19, 5000);
        duration.clear();
        QVERIFY(player.openLocalFile(m_shortWav));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        // The long file's stop is not reported; the one end is the short file's.
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QCOMPARE(loaded.count(), 2);
        QVERIFY(!duration.isEmpty());
        QVERIFY(qAbs(duration.last().at(0).toDouble() - 0.6) < 0.05);
    }

    // A player that keeps its finished file starts the same file over without opening it again;
    // another file, or the same one after a stop or a failed open, is opened as usual.
    void aKeptFileIsStartedOverWithoutOpeningIt()
    {
        MpvPlayer::Options options = silentOutput();
        options.keepFinishedFile = true;
        MpvPlayer player;
        QVERIFY2(player.initialize(options), qPrintable(player.errorString()));
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QSignalSpy position(&player, &MpvPlayer::positionChanged);

        QVERIFY(player.openLocalFile(m_shortWav));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(loaded.count(), 1);
        position.clear();
        QVERIFY(player.openLocalFile(m_shortWav));
        QVERIFY(player.isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
        QCOMPARE(ended.last().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QCOMPARE(loaded.count(), 1);
        // From the start (a report of the old end may come first) to the end again.
        double earliest = 1;
        for (const auto& args : position)
            earliest = qMin(earliest, args.at(0).toDouble());
        QVERIFY2(earliest < 0.1, qPrintable(QString::number(earliest)));

        // Started over while it still plays.
        QVERIFY(player.openLocalFile(m_shortWav));
        QTest::qWait(200);
        QVERIFY(player.openLocalFile(m_shortWav));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, 10000);
        QCOMPARE(loaded.count(), 1);

        QVERIFY(player.openLocalFile(m_mediumWav));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 10000);
        player.stop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 4, 10000);
        QVERIFY(player.openLocalFile(m_mediumWav));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 5, 10000);

        QVERIFY(player.openLocalFile(m_garbage));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 6, 10000);
        QCOMPARE(ended.last().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Error);
        QVERIFY(player.openLocalFile(m_garbage));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 7, 10000);
        QCOMPARE(ended.last().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Error);
    }

    void stopEndsPlayback()
    {
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openLocalFile(m_longWav));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        player.stop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Stopped);
    }

    void playsAnHttpAddress()
    {
        TinyHttpServer server(makeToneWav(0.6), "audio/wav");
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openRemote(server.url(QStringLiteral("/sounds/a%20b.wav"))));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QVERIFY(server.requests >= 1);
    }

    void sharedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString base = QStringLiteral("https://svc.example.test/api/");
        QTest::newRow("absolute https") << "https://cdn.example.test/v.m4a" << base << "https://cdn.example.test/v.m4a";
        QTest::newRow("absolute http, no base") << "http://cdn.example.test/v.m4a" << "" << "http://cdn.example.test/v.m4a";
        QTest::newRow("rooted path") << "/uploads/voice/a.m4a" << base << "https://svc.example.test/uploads/voice/a.m4a";
        QTest::newRow("relative path") << "uploads/a.m4a" << base << "https://svc.example.test/api/uploads/a.m4a";
        QTest::newRow("dot segments stay on the host") << "../../../etc/passwd" << base << "https://svc.example.test/etc/passwd";
        QTest::newRow("spaces around") << "  /u/a.m4a " << base << "https://svc.example.test/u/a.m4a";
        QTest::newRow("relative without base") << "/uploads/a.m4a" << "" << "";
        QTest::newRow("relative with a file base") << "/uploads/a.m4a" << "file:///srv/" << "";
        QTest::newRow("file url") << "file:///etc/passwd" << base << "";
        QTest::newRow("mpv protocol") << "edl://%0%/etc/passwd" << base << "";
        QTest::newRow("lavfi") << "av://lavfi:sine" << base << "";
        QTest::newRow("drive letter") << "C:/Windows/win.ini" << base << "";
        QTest::newRow("empty") << "" << base << "";
    }
    void sharedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(MpvPlayer::resolveSharedAddress(address, QUrl(base)).toString(), expected);
    }

    void playsAServicePath()
    {
        TinyHttpServer server(makeToneWav(0.6), "audio/wav");
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(!player.openShared(QStringLiteral("/uploads/a.wav"))); // no base yet
        player.setServiceBaseUrl(server.url(QStringLiteral("/")));
        QVERIFY(player.openShared(QStringLiteral("file://") + m_shortWav) == false);
        QVERIFY2(player.openShared(QStringLiteral("/uploads/a.wav")), qPrintable(player.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QVERIFY(server.paths.contains(QStringLiteral("/uploads/a.wav")));
    }

    void pauseHoldsThePositionAndResumeGoesOn()
    {
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy pausedSpy(&player, &MpvPlayer::pausedChanged);
        QVERIFY(player.openLocalFile(m_longWav));
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0.3, 10000);
        player.pause();
        QVERIFY(player.isPaused());
        QCOMPARE(pausedSpy.count(), 1);
        QTest::qWait(200); // let a change already on its way arrive
        const double held = player.position();
        QTest::qWait(600);
        QVERIFY2(qAbs(player.position() - held) < 0.05, qPrintable(QString::number(player.position())));
        QVERIFY(player.isPlaying());
        player.resume();
        QVERIFY(!player.isPaused());
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > held + 0.3, 10000);
        QCOMPARE(pausedSpy.count(), 2);
    }

    void seekAndStartPositions_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("seekTo"); // negative: no seek
        QTest::addColumn<double>("expected");
        QTest::newRow("seek forward") << 0.0 << 15.0 << 15.0;
        QTest::newRow("seek back") << 12.0 << 2.0 << 2.0;
        QTest::newRow("start inside") << 8.5 << -1.0 << 8.5;
    }
    void seekAndStartPositions()
    {
        QFETCH(double, start);
        QFETCH(double, seekTo);
        QFETCH(double, expected);
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy loaded(&player, &MpvPlayer::fileLoaded);
        // Paused, so the position stays where it was put.
        QVERIFY(player.openLocalFile(m_longWav, {start, true}));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.position() - start) < 0.1, 5000);
        if (seekTo >= 0)
            player.seek(seekTo);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(player.position() - expected) < 0.1, qPrintable(QString::number(player.position())), 5000);
        // A later file does not inherit the start position.
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openLocalFile(m_mediumWav));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
    }

    void loopingStartsOverInsteadOfEnding()
    {
        MpvPlayer player;
        player.setLooping(true); // before initialising: kept
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QSignalSpy position(&player, &MpvPlayer::positionChanged);
        QVERIFY(player.openLocalFile(m_shortWav));
        // The position falls back towards 0 once the 0.6 s file came round.
        QTRY_VERIFY_WITH_TIMEOUT(std::adjacent_find(position.cbegin(), position.cend(), [](const auto& a, const auto& b) {
                                     return b.at(0).toDouble() + 0.3 < a.at(0).toDouble();
                                 }) != position.cend(),
                                 10000);
        QCOMPARE(ended.count(), 0);
        player.setLooping(false);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
    }

    void volumeIsClamped_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("kept");
        QTest::newRow("inside") << 35.0 << 35.0;
        QTest::newRow("above") << 250.0 << 100.0;
        QTest::newRow("below") << -4.0 << 0.0;
    }
    void volumeIsClamped()
    {
        QFETCH(double, asked);
        QFETCH(double, kept);
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        player.setVolume(asked);
        QCOMPARE(player.volume(), kept);
    }

    // A stream may name further addresses (segment lists, playlists); those must not reach files.
    void addressesInsideAStreamStayOnHttp_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("listTemplate"); // %1: the local file
        QTest::newRow("segment list") << QByteArray("/list.m3u8") << QByteArray("application/vnd.apple.mpegurl")
                                      << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:20\n#EXTINF:20,\nfile://%1\n#EXT-X-ENDLIST\n");
        QTest::newRow("playlist") << QByteArray("/list.m3u") << QByteArray("audio/x-mpegurl")
                                  << QByteArray("#EXTM3U\n#EXTINF:20,x\nfile://%1\n");
    }
    void addressesInsideAStreamStayOnHttp()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, listTemplate);
        TinyHttpServer server(QByteArray(), "text/plain");
        server.route(path, QString::fromLatin1(listTemplate).arg(m_longWav).toUtf8(), type);
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openRemote(server.url(QString::fromLatin1(path))));
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
        // The 20 s local file was never played.
        QVERIFY2(player.duration() < 19, qPrintable(QString::number(player.duration())));
        QVERIFY(player.position() < 1);
    }

    void destroyingWhilePlayingIsSafe()
    {
        auto* player = new MpvPlayer;
        QVERIFY2(player->initialize(silentOutput()), qPrintable(player->errorString()));
        QSignalSpy loaded(player, &MpvPlayer::fileLoaded);
        QVERIFY(player->openLocalFile(m_longWav));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        delete player;
        QTest::qWait(200); // any queued pump must not reach the deleted player
    }

private:
    QTemporaryDir m_dir;
    QString m_shortWav, m_mediumWav, m_longWav, m_garbage;
};

QTEST_GUILESS_MAIN(TestMpv)
#include "tst_mpv.moc"
