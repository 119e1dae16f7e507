// Two members in the test backend's room: A uploads and shares music, B's floating player plays
// it through libmpv where A's record says it now is; A's pause and resume reach B; A's play-all
// queue moves on to the next file when a track ends.

#include "core/constants/system_settings.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/presentation/widgets/music/mpv_music_audio_player.h"
#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include "music_member.h"
#include "test_backend.h"
#include "tone_wav.h"

#include <QtCore/QDataStream>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtMath>
#include <QtTest/QtTest>

namespace {

// Blocks the calling test while qWaitFor keeps the event loop turning, which the network reply
// needs to get through. After 20 s the wait ends as an ordinary failure Result, so callers check a
// timeout the same way as a refused upload.
Result<QString> upload(const QString& path, const QString& token)
{
    ChatFetcherImpl fetcher;
    auto future = fetcher.uploadMusic({}, {}, path, token);
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        return Result<QString>::failure(QStringLiteral("upload timed out"));
    return future.result();
}

} // namespace

class TstMusicShareE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a backend that did
        // not start is reported once, here, with its own error text.
        QVERIFY2(m_backend.isRunning(), qPrintable(m_backend.errorString()));
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(m_backend.restPort());
        settings.setLogPort(m_backend.logPort());
        // upload() hands its fetcher no address, so host and ports have to be installed here
        // before any test function runs.
        SystemSettings::setInstance(settings);
        QVERIFY(m_dir.isValid());
        // long.wav has to outlast the first test, which pauses it at 5 s and lets it run on. The
        // other two are short, so that two track ends fit into the timeouts of the play-all test.
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("long.wav")), 30, 440));
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("t0.wav")), 1.5, 330));
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("t1.wav")), 1.5, 550));
    }

    void init()
    {
        // The session, the queue store and the backend outlive a single test. Without the reset,
        // shares from the test before could spoil the exact count at the end of the play-all test.
        RoomSession::resetForTests();
        MusicPlaybackQueueStore::instance().resetForTests();
        m_backend.control("POST", QStringLiteral("/__test/reset"));
    }

    void sharedMusicPlaysInStepAndFollowsPause()
    {
        Member a, b;
        QVERIFY(a.enter(QStringLiteral("A")));
        QVERIFY(b.enter(QStringLiteral("B")));

        const Result<QString> url = upload(m_dir.filePath(QStringLiteral("long.wav")), a.token);
        // The message can be built even when the check passes, so error() is read only from a
        // failed result.
        QVERIFY2(url.isSuccess(), qPrintable(url.isFailure() ? url.error() : QString()));
        QCOMPARE(url.value(), QStringLiteral("uploads/music/long.wav"));
        a.services->shareMusic(QJsonObject{{QStringLiteral("link"), url.value()},
                                           {QStringLiteral("playbackMode"), QStringLiteral("single")}}, false);
        QTRY_COMPARE_WITH_TIMEOUT(b.cubit->widgetMusicState().link, url.value(), 10000);
        // Kept as a copy, so that the start time used below stays that of the first share whatever
        // arrives later.
        const MusicStateModel shared = b.cubit->widgetMusicState();
        QCOMPARE(shared.userId, a.id);
        QVERIFY(shared.isServer);

        // B opens the room a while after the music started.
        QTest::qWait(1500);
        // After the 1500 ms wait, a player that simply began at zero would lag by far more than
        // the 500 ms allowed below.
        b.showPlayer(m_backend.restBase());
        MusicAudioPlayer* bp = b.player->player();
        QTRY_VERIFY_WITH_TIMEOUT(bp->playing() && bp->positionMs() > 0, 15000);
        QTest::qWait(300); // let the position report settle after the start
        // Both times are milliseconds since the epoch, so the difference is where the track should
        // be. If it started 2000 ms ago, hearing 1700 passes and hearing 1400 fails.
        const qint64 implied = QDateTime::currentMSecsSinceEpoch() - *shared.startTime;
        const qint64 heard = bp->positionMs();
        QVERIFY2(qAbs(heard - implied) <= 500, qPrintable(QStringLiteral("B at %1 ms, record implies %2 ms").arg(heard).arg(implied)));
        QVERIFY(!b.player->hasControl());

        // A pauses at 5 s: B stops there; A resumes: B runs again from there.
        a.cubit->pauseMusic(5000, false);
        QTRY_VERIFY_WITH_TIMEOUT(!bp->playing(), 10000);
        QCOMPARE(b.cubit->kindName(), QStringLiteral("MusicPaused"));
        // B has to move to the position A sent, not just halt wherever it was when the pause came
        // in.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(bp->positionMs() - 5000) < 300, 5000);
        a.cubit->resumeMusic(5000, false);
        QTRY_VERIFY_WITH_TIMEOUT(bp->playing(), 10000);
        // Passing 5100 shows that the track really moves again; the bound of 7000 after it rules
        // out a jump ahead.
        QTRY_VERIFY_WITH_TIMEOUT(bp->positionMs() > 5100, 5000);
        QVERIFY(bp->positionMs() < 7000);

        // A closes it: B's player stops.
        a.cubit->closeMusic(false);
        QTRY_VERIFY_WITH_TIMEOUT(!b.cubit->widgetMusicState().hasLink(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!bp->playing(), 5000);
    }

    void playAllMovesOnToTheNextFile()
    {
        Member a, b;
        QVERIFY(a.enter(QStringLiteral("A")));
        QVERIFY(b.enter(QStringLiteral("B")));
        const QStringList files{m_dir.filePath(QStringLiteral("t0.wav")), m_dir.filePath(QStringLiteral("t1.wav"))};
        // The store is one per process, so the queue is tied to A's id. It starts at index 0,
        // t0.wav, the file shared by hand below; later shares come from A's player.
        QVERIFY(MusicPlaybackQueueStore::instance().configure(
            false, a.id, MusicSelectionResult(files[0], MusicPlaybackMode::playAll, files, 0)));
        const Result<QString> first = upload(files[0], a.token);
        QVERIFY(first.isSuccess());
        a.services->shareMusic(QJsonObject{{QStringLiteral("link"), first.value()},
                                           {QStringLiteral("playbackMode"), QStringLiteral("play_all")}}, false);
        QTRY_COMPARE_WITH_TIMEOUT(a.cubit->widgetMusicState().link, first.value(), 10000);
        a.showPlayer(m_backend.restBase());
        QVERIFY(a.player->hasControl());
        // The owner's player preloads t1, plays t0 to its end and shares t1; then t0 again.
        QTRY_COMPARE_WITH_TIMEOUT(b.cubit->widgetMusicState().link, QStringLiteral("uploads/music/t1.wav"), 20000);
        QCOMPARE(int(b.cubit->widgetMusicState().playbackMode), int(MusicPlaybackMode::playAll));
        // The queue wraps: after index 1 of two entries comes index 0. B's link was t1 just
        // before, so this wait cannot be met by the first share.
        QTRY_COMPARE_WITH_TIMEOUT(b.cubit->widgetMusicState().link, QStringLiteral("uploads/music/t0.wav"), 20000);
        const QJsonObject kept = m_backend.control("GET", QStringLiteral("/__test/share/music")).toObject();
        int shares = 0;
        for (const QJsonValue& e : kept.value(QStringLiteral("events")).toArray())
            shares += e.toObject().value(QStringLiteral("event")).toString() == QLatin1String("music-shared");
        // Has to be read before the second run of t0 ends, since that would add a fourth share.
        QCOMPARE(shares, 3); // the first share and one per ended track
    }

private:
    TestBackend m_backend;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TstMusicShareE2e)
#include "tst_music_share_e2e.moc"
