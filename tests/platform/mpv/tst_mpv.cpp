#include "mpv_library.h"
#include "mpv_player.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtMath>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A mono 16-bit PCM WAV of a sine tone.
QByteArray makeWav(double seconds, int rate = 8000)
{
    const int samples = int(seconds * rate);
    QByteArray pcm;
    QDataStream s(&pcm, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i)
        s << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
    QByteArray wav;
    QDataStream h(&wav, QIODevice::WriteOnly);
    h.setByteOrder(QDataStream::LittleEndian);
    h.writeRawData("RIFF", 4);
    h << quint32(36 + pcm.size());
    h.writeRawData("WAVEfmt ", 8);
    h << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    h.writeRawData("data", 4);
    h << quint32(pcm.size());
    return wav + pcm;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Serves one fixed body over HTTP to every request.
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
                    sock->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_type + "\r\nContent-Length: "
                                + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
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
    int requests = 0;

private:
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
        m_shortWav = writeFile(m_dir, QStringLiteral("short.wav"), makeWav(0.6));
        m_mediumWav = writeFile(m_dir, QStringLiteral("medium.wav"), makeWav(1.5));
        m_longWav = writeFile(m_dir, QStringLiteral("long.wav"), makeWav(20));
        m_garbage = writeFile(m_dir, QStringLiteral("garbage.wav"), QByteArray(4096, 'x'));
        QVERIFY(!m_shortWav.isEmpty() && !m_mediumWav.isEmpty() && !m_longWav.isEmpty() && !m_garbage.isEmpty());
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
        TinyHttpServer server(makeWav(0.6), "audio/wav");
        MpvPlayer player;
        QVERIFY2(player.initialize(silentOutput()), qPrintable(player.errorString()));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openRemote(server.url(QStringLiteral("/sounds/a%20b.wav"))));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QVERIFY(server.requests >= 1);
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
