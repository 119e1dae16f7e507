// Voice notes without a room: the recorder's file, the controller's counter, cap and cancel, and
// the voice message player over a generated note.

#include "features/chat/presentation/widgets/voice_note/voice_note_controller.h"
#include "features/chat/presentation/widgets/voice_note/voice_note_recorder.h"
#include "features/chat/presentation/widgets/voice_player/voice_message_player.h"
#include "mpv_player.h"
#include "tone_wav.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtMath>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Drives the recorder, the controller and the player model directly and checks what they leave
// behind: file bytes, counter texts and positions. Recording tests feed a GStreamer test tone in
// place of a microphone, while player tests write a generated WAV into a folder kept for the run.
// The objects under test are local to a test, but sourceProvider and tickMs are static on
// VoiceNoteController and carry over to later tests. Recording and playback go on while the event
// loop runs, so results are awaited with the QTRY macros or qWait.
const QString kTone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440");

// The duration libmpv reads from a file, in seconds; 0 when it cannot.
double probeSeconds(const QString& path)
{
    MpvPlayer player;
    MpvPlayer::Options options;
    // The null output plays to no device, so a machine without sound can run this.
    options.audioOutput = QStringLiteral("null");
    // Opening does not yet give the length, so it is awaited below. Failing to open and timing out
    // both return 0, which a caller comparing with a real length sees as a mismatch.
    if (!player.initialize(options) || !player.openLocalFile(path, {0, true}))
        return 0;
    return QTest::qWaitFor([&] { return player.duration() > 0; }, 10000) ? player.duration() : 0.0;
}

} // namespace

class TstVoiceMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_tempDir.isValid());
        // Recordings go to the system's temporary folder, which test programs running beside this
        // one also write to: a folder of its own keeps the file counts of these tests exact.
        qputenv("TMPDIR", m_tempDir.path().toLocal8Bit());
    }

    void durationTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        // Part seconds are cut off, not rounded: 999 ms is still 0 s.
        QTest::newRow("under a second") << qint64(999) << "00:00";
        QTest::newRow("75 s") << qint64(75000) << "01:15";
        // Hours are dropped and minutes wrap at 60: 3605 s is 60 min 5 s, so the text is 00:05.
        QTest::newRow("an hour and 5 s") << qint64(3605000) << "00:05";
        QTest::newRow("1 h 2 min 3 s") << qint64(3723000) << "02:03";
        // Below zero the text is held at 00:00 and shows no minus sign.
        QTest::newRow("negative") << qint64(-5000) << "00:00";
    }
    void durationTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VoiceMessagePlayerModel::formatDuration(ms), text);
    }

    void buttonColours_data()
    {
        QTest::addColumn<QColor>("given");
        QTest::addColumn<QColor>("button");
        const QColor blue = VoiceMessagePlayerModel::kLightColorFallback;
        QTest::newRow("white") << QColor(Qt::white) << blue;
        QTest::newRow("yellow is light") << QColor(Qt::yellow) << blue;
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::black);
        QTest::newRow("dark red") << QColor(0x8B, 0, 0) << QColor(0x8B, 0, 0);
        // Yellow and this grey have nearly the same HSL lightness, (255+0)/2 against 128, yet only
        // yellow counts as light. A rule based on HSL lightness could not pass both rows.
        QTest::newRow("mid grey stays") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80);
    }
    void buttonColours()
    {
        QFETCH(QColor, given);
        QFETCH(QColor, button);
        QCOMPARE(VoiceMessagePlayerModel::buttonColorFor(given), button);
        // The model must give the same answer as the static function, so the rule cannot drift
        // between the two.
        VoiceMessagePlayerModel model;
        model.setColor(given);
        QCOMPARE(model.buttonColor(), button);
        QCOMPARE(model.color(), given); // the seek bar keeps the given colour
    }

    void sources_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("source");
        QTest::newRow("local wins") << "http://h/v.m4a" << "/tmp/n.m4a" << "file:///tmp/n.m4a";
        QTest::newRow("empty local is absent") << "http://h/v.m4a" << "" << "http://h/v.m4a";
    }
    void sources()
    {
        QFETCH(QString, address);
        QFETCH(QString, local);
        QFETCH(QString, source);
        QCOMPARE(VoiceMessagePlayerModel::sourceFor(address, local), source);
    }

    void sendingPlayerLoadsNothingAndIgnoresTaps()
    {
        const QString wav = write(QStringLiteral("sending.wav"), makeToneWav(1.0));
        VoiceMessagePlayerModel model;
        model.setLocalFilePath(wav);
        // Sending is set after the path, and it must still keep the file from being loaded.
        model.setSending(true);
        QTest::qWait(300); // the load would have run by now
        QVERIFY(model.loading());
        model.toggle();
        model.seekTo(500);
        QVERIFY(!model.playing());
        // The file is a valid one-second note, so a length of 0 proves it was not opened.
        QCOMPARE(model.lengthMs(), 0);
        // Nothing known yet: the bar runs 0..1 at 0.
        QCOMPARE(model.seekMaximum(), 1);
        QCOMPARE(model.seekValue(), 0);
    }

    void playsToTheEndAndStartsOver()
    {
        const QString wav = write(QStringLiteral("note.wav"), makeToneWav(1.2));
        VoiceMessagePlayerModel model;
        // An address is given too; the local file still wins.
        model.setAudioUrl(QStringLiteral("http://127.0.0.1:9/nothing.m4a"));
        model.setLocalFilePath(wav);
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), 5000);
        // The length arrives some time after loading ends, hence a second wait: 1.2 s is 1200 ms,
        // give or take 50.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(model.lengthMs() - 1200) < 50, 10000);
        QVERIFY(!model.playing());
        QCOMPARE(model.positionMs(), 0); // opened without playing

        model.toggle();
        QVERIFY(model.playing());
        QTRY_VERIFY_WITH_TIMEOUT(model.positionMs() > 200, 10000);
        model.toggle(); // pause holds
        QVERIFY(!model.playing());
        // Position reports already on their way may still land after the pause, so they are let
        // through before the held value is read. A note still running would then move by about 400
        // ms, far beyond the 60 allowed.
        QTest::qWait(150);
        const qint64 held = model.positionMs();
        QTest::qWait(400);
        QVERIFY2(qAbs(model.positionMs() - held) < 60, qPrintable(QString::number(model.positionMs())));

        model.toggle();
        // Reaching the end stops playback and puts the position back to 0, so finished() is what
        // tells this state from a note not yet played.
        QTRY_VERIFY_WITH_TIMEOUT(model.finished(), 10000);
        QVERIFY(!model.playing());
        QCOMPARE(model.positionMs(), 0);
        QCOMPARE(model.positionText(), QStringLiteral("00:00"));

        // The next tap plays from the start, and its end is handled again.
        model.toggle();
        QVERIFY(!model.finished());
        QTRY_VERIFY_WITH_TIMEOUT(model.positionMs() > 200, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model.finished(), 10000);

        // Moving the bar after the end clears it and puts the note there.
        model.seekTo(900);
        QVERIFY(!model.finished());
        QCOMPARE(model.seekValue(), 900);
        model.toggle();
        // Only about 300 ms are left after 900 of 1200, so the end comes soon if playback really
        // starts at the moved position.
        QTRY_VERIFY_WITH_TIMEOUT(model.finished(), 5000);
        // A report beyond the length keeps the bar at its end.
        model.seekTo(99999);
        QCOMPARE(model.seekValue(), model.lengthMs());
    }

    void recorderWritesAnAacFile()
    {
        QVERIFY2(!VoiceNoteRecorder::encoderName().isEmpty(), "no AAC encoder in this GStreamer");
        const QString path = m_dir.filePath(QStringLiteral("rec.m4a"));
        VoiceNoteRecorder recorder;
        QVERIFY2(recorder.start(path, kTone), qPrintable(recorder.errorString()));
        QVERIFY(recorder.isRecording());
        QTest::qWait(1500); // the length of the note
        // The marker tells a callback that has not run from one that ran with an empty path.
        QString done = QStringLiteral("<none>");
        // Stopping is asynchronous: the callback gets the path once the file is complete, so the
        // file must not be read before then.
        recorder.stop([&](const QString& p) { done = p; });
        recorder.stop([](const QString&) {}); // a second stop while stopping is harmless
        QTRY_COMPARE_WITH_TIMEOUT(done, path, 8000);
        QVERIFY(!recorder.isRecording());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // An MP4 file opens with a box whose first four bytes are its size and the next four its
        // type, so the type is read at offset 4.
        QCOMPARE(bytes.mid(4, 4), QByteArray("ftyp"));
        QVERIFY(bytes.contains("mp4a")); // AAC in MP4
        QVERIFY(bytes.contains("moov")); // finished: the index was written
        const double seconds = probeSeconds(path);
        // The wait only roughly sets the length, so anything from 1.15 to 1.85 s passes. An
        // unreadable file probes as 0 and fails.
        QVERIFY2(qAbs(seconds - 1.5) < 0.35, qPrintable(QString::number(seconds)));
        // 128 kbit/s for 1.5 s is about 24 kB; a wrong bitrate is far off.
        QVERIFY2(bytes.size() > 12000 && bytes.size() < 48000, qPrintable(QString::number(bytes.size())));
    }

    void recorderFailures()
    {
        VoiceNoteRecorder recorder;
        // An unknown GStreamer element must make start() itself return false, with the reason in
        // errorString(), and not fail later through the callback.
        QVERIFY(!recorder.start(m_dir.filePath(QStringLiteral("x.m4a")), QStringLiteral("no_such_element_at_all")));
        QVERIFY(!recorder.errorString().isEmpty());
        QVERIFY(!recorder.isRecording());
        QString done = QStringLiteral("<none>");
        // A caller that stops after a failed start still gets its callback, with an empty path, so
        // it is not left waiting.
        recorder.stop([&](const QString& p) { done = p; });
        QTRY_COMPARE_WITH_TIMEOUT(done, QString(), 2000);
    }

    void thePublicPageRecordsNothing()
    {
        VoiceNoteController controller;
        controller.setPage(0);
        QVERIFY(!controller.buttonShown());
        // start() has to refuse on page 0 by itself; hiding the button is not the only guard.
        controller.start();
        QVERIFY(!controller.recording());
        QVERIFY(!controller.overlayShown());
    }

    void cancelDeletesTheFileAndSendsNothing()
    {
        VoiceNoteController::sourceProvider = [] { return kTone; };
        VoiceNoteController controller;
        controller.setPage(2);
        QVERIFY(controller.buttonShown());
        // The folder is taken from a path the controller makes, so the test does not depend on
        // where recordings are kept.
        const QDir folder = QFileInfo(VoiceNoteController::newRecordingPath(0).value()).dir();
        const QStringList before = folder.entryList({QStringLiteral("voice_note_*.m4a")});
        controller.start();
        QVERIFY(controller.recording());
        QVERIFY(controller.overlayShown());
        QVERIFY(!controller.buttonShown());
        // Cancelling before the file exists would leave nothing to delete, and the last check
        // would pass without proving anything.
        QTRY_VERIFY_WITH_TIMEOUT(folder.entryList({QStringLiteral("voice_note_*.m4a")}).size() > before.size(), 5000);
        controller.cancel();
        QVERIFY(!controller.recording());
        QVERIFY(!controller.overlayShown());
        QCOMPARE(controller.recordSeconds(), 0);
        // No wait comes before this, so the file must be gone when cancel() returns. Names are
        // compared, not just counts, so a swapped file would show too.
        QCOMPARE(folder.entryList({QStringLiteral("voice_note_*.m4a")}), before);
    }

    // Without a room nothing can be sent; the cap still stops the recording at 30 and the counter
    // never passes it.
    void theCapStopsAtThirty()
    {
        VoiceNoteController::sourceProvider = [] { return kTone; };
        // At 5 ms a tick, the 30 counted seconds pass in about 150 ms.
        VoiceNoteController::tickMs = 5;
        VoiceNoteController controller;
        controller.setPage(1);
        int highest = 0;
        QStringList texts;
        // Texts are gathered only while recording, because the counter goes back to 0 after the
        // stop and would otherwise end the list. The highest value is taken on every change, so a
        // step past the cap would be caught.
        connect(&controller, &VoiceNoteController::changed, this, [&] {
            highest = qMax(highest, controller.recordSeconds());
            if (controller.recording() && !texts.contains(controller.counterText()))
                texts.append(controller.counterText());
        });
        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.recording(), 10000);
        QCOMPARE(highest, VoiceNoteController::kMaxSeconds);
        QCOMPARE(texts.first(), QStringLiteral("0s / 30s"));
        QVERIFY(texts.contains(QStringLiteral("12s / 30s")));
        // The counter must announce 30 while still recording, before the cap stops it.
        QCOMPARE(texts.last(), QStringLiteral("30s / 30s"));
        QVERIFY(!controller.overlayShown());
        QCOMPARE(controller.recordSeconds(), 0);
        // tickMs is static, so the one-second tick is put back for whatever runs next in this
        // program.
        VoiceNoteController::tickMs = 1000;
    }

private:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // On failure the path is empty. On success the file is flushed and closed as f goes out of
        // scope, before the caller hands the path to a player.
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_tempDir;
};

QTEST_MAIN(TstVoiceMedia)
#include "tst_voice_media.moc"
