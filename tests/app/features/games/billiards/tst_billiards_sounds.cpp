// The table's sounds: loading, rotation over the players, loudness and the per-kind gaps.

#include "features/games/billiards/billiards_sound_service.h"

#include "core/widgets/assets.h"

#include <QtTest/QtTest>

namespace {

// Checks a sound service without audio: it is handed a factory for fake players and a clock that
// the test moves by hand. The fakes write what they are told into this one shared record, so a
// test calls the service, shifts the clock and then reads back which player sounded and how
// loudly. A last test swaps in the real player and the real sound files.
struct Log {
    struct Play {
        int player;
        double volume;
    };
    QList<Play> plays;
    QStringList loads;
    QList<double> speeds;
    int released = 0;
    QString failLoadOf;
};

class FakePlayer : public BilliardsSoundPlayer {
public:
    FakePlayer(Log* log, int id) : m_log(log), m_id(id) {}
    bool load(const QString& assetPath) override
    {
        m_log->loads.append(assetPath);
        // The path is logged before the result is decided, so a refused load still counts as an
        // attempt.
        return assetPath != m_log->failLoadOf;
    }
    bool setVolume(double volume) override
    {
        m_volume = volume;
        return true;
    }
    bool setSpeed(double speed) override
    {
        m_log->speeds.append(speed);
        return true;
    }
    // Pairs the player with the last volume it was given, so the service has to set the volume
    // before it starts playback; otherwise the log shows the previous value, or 0 on a first play.
    void playFromStart() override { m_log->plays.append({m_id, m_volume}); }
    void release() override { ++m_log->released; }

private:
    Log* m_log;
    int m_id;
    double m_volume = 0;
};

// Player ids in creation order: 0 shot, 1-4 balls, 5-6 cushions, 7-8 pockets, 9 finish.
struct Fixture {
    // Declared ahead of the service because members are destroyed in reverse order: the fakes keep
    // a bare pointer to this log. The counter and clock must also exist before the service, which
    // already calls the factory while it is constructed.
    Log log;
    qint64 now = 5'000'000;
    int created = 0;
    BilliardsSoundService service{[this] { return std::make_unique<FakePlayer>(&log, created++); },
                                  [this] { return now; }};
};

QList<int> players(const Log& log)
{
    QList<int> out;
    for (const auto& p : log.plays)
        out.append(p.player);
    return out;
}

} // namespace

class TestBilliardsSounds : public QObject {
    Q_OBJECT

private slots:
    void loadsEveryPlayer()
    {
        Fixture f;
        QCOMPARE(f.created, 10);
        f.service.initialize();
        QVERIFY(f.service.isInitialized());
        QCOMPARE(f.log.loads.size(), 10);
        // Four ball players and two cushion players share the clack.
        QCOMPARE(f.log.loads.count(QStringLiteral("assets/sounds/billiards_ball_clack.mp3")), 6);
        QCOMPARE(f.log.loads.count(QStringLiteral("assets/sounds/billiards_pocket.mp3")), 2);
        QCOMPARE(f.log.speeds, (QList<double>{0.82, 0.82}));
        // A second initialize must load nothing again.
        f.service.initialize();
        QCOMPARE(f.log.loads.size(), 10);
    }

    void silentUnlessReady_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("before initialize") << "none";
        QTest::newRow("after dispose") << "disposed";
        QTest::newRow("initialize after dispose") << "disposed then initialized";
        QTest::newRow("an asset failed") << "failed";
        QTest::newRow("muted") << "muted";
    }
    void silentUnlessReady()
    {
        QFETCH(QString, how);
        Fixture f;
        // Must be set before initialize, since loading happens there. One refused asset is enough
        // to silence all five kinds of sound.
        if (how == QLatin1String("failed"))
            f.log.failLoadOf = QStringLiteral("assets/sounds/win.mp3");
        if (how != QLatin1String("none") && !how.startsWith(QLatin1String("disposed")))
            f.service.initialize();
        if (how.startsWith(QLatin1String("disposed"))) {
            f.service.initialize();
            f.service.dispose();
            QCOMPARE(f.log.released, 10);
        }
        // Dispose is final: initializing again does not bring the sounds back.
        if (how == QLatin1String("disposed then initialized"))
            f.service.initialize();
        if (how == QLatin1String("muted"))
            f.service.muted = true;
        f.service.playShot();
        f.service.playCollision(1);
        f.service.playCushion(1);
        f.service.playPocket();
        f.service.playFinish();
        QVERIFY(f.log.plays.isEmpty());
    }

    void collisionsRotateAndRespectTheGap()
    {
        Fixture f;
        f.service.initialize();
        // Plays fall at 0, 30, 60, 90 and 120 ms, and the clock ends at 150 ms.
        for (int i = 0; i < 5; ++i) {
            f.service.playCollision(0.5);
            f.now += 30000;
        }
        QCOMPARE(players(f.log), (QList<int>{1, 2, 3, 4, 1}));
        // 20 ms after the last played one: dropped, and the next takes the player it would have.
        f.now -= 10000;
        f.service.playCollision(0.5);
        QCOMPARE(f.log.plays.size(), 5);
        // Now 28 ms after the last played collision but only 8 ms after the dropped one, so this
        // passes only if a dropped call does not restart the gap.
        f.now += 8000;
        f.service.playCollision(0.5);
        QCOMPARE(players(f.log).last(), 2);
    }

    void cushionsAndPockets()
    {
        Fixture f;
        f.service.initialize();
        f.service.playCushion(1);
        // At 41 ms the second cushion hit is still dropped; the one at 42 ms plays. That is why
        // the second logged volume is 0.12, the loudness for intensity 0, and not 0.46 again.
        f.now += 41000;
        f.service.playCushion(1);
        f.now += 1000;
        f.service.playCushion(0);
        // Pockets have no gap: three calls at the same instant all sound, alternating between two
        // players.
        f.service.playPocket();
        f.service.playPocket();
        f.service.playPocket();
        QCOMPARE(players(f.log), (QList<int>{5, 6, 7, 8, 7}));
        QVERIFY(qFuzzyCompare(f.log.plays[0].volume, 0.46));
        QVERIFY(qFuzzyCompare(f.log.plays[1].volume, 0.12));
        QCOMPARE(f.log.plays[2].volume, 0.86);
    }

    void loudness_data()
    {
        QTest::addColumn<double>("intensity");
        QTest::addColumn<double>("volume");
        // Intensity is clamped to 0..1 and then scaled from 0.2 to 0.78, so 0.5 gives 0.2 + 0.5 *
        // 0.58 = 0.49.
        QTest::newRow("beyond full") << 2.0 << 0.78;
        QTest::newRow("negative") << -1.0 << 0.2;
        QTest::newRow("half") << 0.5 << 0.49;
    }
    void loudness()
    {
        QFETCH(double, intensity);
        QFETCH(double, volume);
        Fixture f;
        f.service.initialize();
        f.service.playCollision(intensity);
        // If nothing was played, value(0) yields a zeroed entry, so the check fails instead of
        // reading past the end.
        QVERIFY(qFuzzyCompare(f.log.plays.value(0).volume, volume));
        f.service.playShot();
        f.service.playFinish();
        // The clock has not moved since the collision, so a gap holds back only its own kind of
        // sound.
        QCOMPARE(players(f.log).mid(1), (QList<int>{0, 9}));
        QCOMPARE(f.log.plays[1].volume, 0.72);
        QCOMPARE(f.log.plays[2].volume, 0.9);
    }

    void theProgramsOwnFilesLoad()
    {
        Assets::setDataDir(qEnvironmentVariable("MORVEX_DATA_DIR"));
        for (const char* name : {"billiards_cue_hit.mp3", "billiards_ball_clack.mp3", "billiards_pocket.mp3", "win.mp3"}) {
            // A missing file has size 0, so this catches absent files as well as stubs, and names
            // the path.
            const QString path = Assets::filePath(QStringLiteral("assets/sounds/") + QLatin1String(name));
            QVERIFY2(QFileInfo(path).size() > 1000, qPrintable(path));
        }
        BilliardsSoundService real(&makeMpvBilliardsSoundPlayer, [] { return qint64(0); });
        real.initialize();
        QVERIFY(real.isInitialized());
        real.playShot();
        real.dispose();
    }
};

// Runs without a GUI application; the moc include below is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestBilliardsSounds)
#include "tst_billiards_sounds.moc"
