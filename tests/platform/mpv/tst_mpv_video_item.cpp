// The libmpv video item under the software scene graph: a local video is drawn into the item (its
// colour reaches the grabbed window), it plays only while active, addresses that are not http(s)
// or local files and broken files fail without drawing, and the volume is bounded.

#include "mpv_video_item.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

namespace {

// A short solid-colour video, made by GStreamer for the test.
bool writeVideo(const QString& path, const QString& argb, int frames)
{
    // The arguments go to the process directly, without a shell, so each "!" is its own list
    // entry. A missing gst-launch-1.0 ends the wait with false, and the size check catches a run
    // that exits with 0 but leaves no data. 90 frames at 30 per second give 3 s of video.
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames),
               QStringLiteral("pattern=solid-color"), QStringLiteral("foreground-color=") + argb, QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=320,height=240,framerate=30/1"), QStringLiteral("!"),
               QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("webmmux"),
               QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    return gst.waitForFinished(60000) && gst.exitCode() == 0 && QFile(path).size() > 0;
}

// Compares red, green and blue with a tolerance of 63 each, because lossy VP8 and the conversion
// from YUV shift a colour slightly. White still cannot pass for (0, 192, 0): its red is off by
// 255.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 64 && qAbs(a.green() - b.green()) < 64 && qAbs(a.blue() - b.blue()) < 64;
}

} // namespace

// init() and cleanup() give every test and every data row its own window and item; only the
// directory with the video files is shared.
class TstMpvVideoItem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before the first item exists, so that playback needs no sound device.
        MpvVideoItem::playerOptions().audioOutput = QStringLiteral("null");
        QVERIFY(m_dir.isValid());
        QVERIFY(writeVideo(m_dir.filePath(QStringLiteral("green.webm")), QStringLiteral("0xff00c000"), 90));
        QFile broken(m_dir.filePath(QStringLiteral("broken.webm")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 4096 times the same letter is no video container, so the file exists and can be read but
        // not played. Leaving the scope closes and flushes it.
        broken.write(QByteArray(4096, 'x'));
    }

    void init()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(200, 120);
        m_window->setColor(Qt::white);
        m_item = new MpvVideoItem(m_window->contentItem());
        m_item->setSize(QSizeF(200, 120));
        m_window->show();
        // Nothing is rendered before the window is exposed, so the frame counts and grabs in the
        // tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The item goes first, while its window still exists. After m_window.reset() the pointer
        // could refer to an item already destroyed with its parent.
        delete m_item;
        m_window.reset();
    }

    void drawsALocalVideoWhileActive()
    {
        m_item->setLooping(true);
        m_item->setActive(true);
        m_item->setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("green.webm"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_item->framesDrawn() >= 3, 15000);
        QVERIFY(!m_item->failed());
        QTRY_VERIFY_WITH_TIMEOUT(m_item->isPlaying(), 5000);
        // The picture covers the item; the window shows its colour, not the white behind it.
        QCOMPARE(m_item->lastFrame().size(), QSize(200, 120));
        // The foreground 0xff00c000 is opaque with green 0xc0 = 192, hence (0, 192, 0); (100, 60)
        // is the middle of the 200x120 item.
        QVERIFY2(near(m_item->lastFrame().pixelColor(100, 60), QColor(0, 192, 0)),
                 qPrintable(m_item->lastFrame().pixelColor(100, 60).name()));
        QImage shot;
        // The comma expression grabs the window anew on each try, as the scene graph may show the
        // frame later than the item reports it.
        QTRY_VERIFY((shot = m_window->grabWindow(), near(shot.pixelColor(100, 60), QColor(0, 192, 0))));
        // The 4:3 video fitted inside 200x120 would be 160 wide and leave 20 pixels on either
        // side. The points at x = 5 and x = 194 would then be white, so they prove that the
        // picture fills the item.
        for (const QPoint p : {QPoint(5, 5), QPoint(100, 60), QPoint(194, 114)})
            QVERIFY2(near(shot.pixelColor(p), QColor(0, 192, 0)), qPrintable(shot.pixelColor(p).name()));

        // Looping: frames keep coming past the 3 s the file lasts.
        const int before = m_item->framesDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(m_item->framesDrawn() > before + 60, 10000);

        m_item->setActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_item->isPlaying(), 5000);
    }

    void inactiveOpensWithoutPlaying()
    {
        m_item->setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("green.webm"))));
        // That playback does not start cannot be polled for, so the test allows a fixed time in
        // which it could have.
        QTest::qWait(1500);
        QVERIFY(!m_item->isPlaying());
        QVERIFY(!m_item->failed());
        // Activation alone must start playback; the source is not set again.
        m_item->setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_item->isPlaying(), 10000);
    }

    void refusedOrBrokenSourcesFail_data()
    {
        // QtTest calls this before init(), so the rows may use m_dir but not m_item.
        QTest::addColumn<QUrl>("source");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://127.0.0.1/x.webm"));
        QTest::newRow("data") << QUrl(QStringLiteral("data:video/webm;base64,AAAA"));
        QTest::newRow("broken file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("broken.webm")));
        QTest::newRow("missing file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.webm")));
    }
    void refusedOrBrokenSourcesFail()
    {
        QFETCH(QUrl, source);
        // The spy is in place before the source is set, so a refusal signalled from within
        // setSource() counts as well as one that arrives later.
        QSignalSpy failed(m_item, &MpvVideoItem::failedChanged);
        m_item->setActive(true);
        m_item->setSource(source);
        QTRY_VERIFY_WITH_TIMEOUT(m_item->failed(), 10000);
        QVERIFY(!m_item->errorString().isEmpty());
        QCOMPARE(m_item->framesDrawn(), 0);
        QVERIFY(failed.count() >= 1);
    }

    void volumeIsBounded_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        QTest::newRow("off") << 0 << 0;
        QTest::newRow("full") << 100 << 100;
        QTest::newRow("below") << -5 << 0;
        QTest::newRow("above") << 180 << 100;
    }
    void volumeIsBounded()
    {
        // Out-of-range values are moved to the nearest end rather than ignored: -5 is kept as 0
        // and 180 as 100.
        QFETCH(int, given);
        QFETCH(int, kept);
        m_item->setVolume(given);
        QCOMPARE(m_item->volume(), kept);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QQuickWindow> m_window;
    // Valid only between init() and cleanup(), which deletes it explicitly.
    MpvVideoItem* m_item = nullptr;
};

QTEST_MAIN(TstMpvVideoItem)
#include "tst_mpv_video_item.moc"
