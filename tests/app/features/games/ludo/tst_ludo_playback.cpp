// The shared ludo sounds (holders counted, the mute switch, step players that go when done) and
// the walk of each reported move on a fake clock: step timing, the closing sound awaited, the
// closing pauses, each movement id once, overrides dropped when the state agrees.

#include "features/games/ludo/ludo_move_playback.h"
#include "features/games/ludo/ludo_sound_service.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

#include <map>

namespace {

// What every fake player did, in order, with the waits still open.
struct SoundLog {
    QStringList played;  // asset of every play
    int loaded = 0;
    int released = 0;
    bool failLoads = false;
    std::vector<std::function<void()>> open; // finish callbacks of sounds still playing

    void finishAll()
    {
        auto waits = std::move(open);
        open.clear();
        for (auto& w : waits)
            w();
    }
};

class FakePlayer : public LudoSoundPlayer {
public:
    explicit FakePlayer(SoundLog& log) : m_log(log) {}
    bool load(const QString& asset) override
    {
        m_asset = asset;
        ++m_log.loaded;
        return !m_log.failLoads;
    }
    void setVolume(double) override {}
    void play(std::function<void()> finished) override
    {
        m_log.played << m_asset.section(QLatin1Char('/'), -1);
        m_log.open.push_back(std::move(finished));
    }
    void release() override { ++m_log.released; }

private:
    SoundLog& m_log;
    QString m_asset;
};

// Runs scheduled work only when the test moves time on.
struct FakeClock {
    qint64 now = 0;
    std::multimap<qint64, std::function<void()>> pending;

    LudoMovePlayback::Scheduler scheduler()
    {
        return [this](int ms, std::function<void()> fn) { pending.emplace(now + ms, std::move(fn)); };
    }
    void advance(qint64 ms)
    {
        const qint64 until = now + ms;
        while (!pending.empty() && pending.begin()->first <= until) {
            auto it = pending.begin();
            now = it->first;
            auto fn = std::move(it->second);
            pending.erase(it);
            fn();
        }
        now = until;
    }
};

LudoMovementModel move(const QString& id, const QString& player, int index, QList<int> path,
                       QList<LudoCapturedPieceModel> captured = {})
{
    LudoMovementModel m;
    m.id = id;
    m.playerId = player;
    m.pieceIndex = index;
    m.pathCells = std::move(path);
    m.captured = std::move(captured);
    return m;
}

// A game with pieces u-1/0 and v-2/0 at the given cells (a negative cell puts it in its start area).
LudoGameModel game(const QString& id, int uCell, int vCell)
{
    auto piece = [](int cell, int start) {
        return QStringLiteral(R"({"index":0,"position":%1,"cellId":%2,"startCellId":%3})")
            .arg(cell < 0 ? -1 : 5)
            .arg(cell < 0 ? start : cell)
            .arg(start);
    };
    const QString text = QStringLiteral(R"({"id":"%1","status":"playing","players":[
        {"userId":"u-1","color":"red","pieces":[%2]},{"userId":"v-2","color":"yellow","pieces":[%3]}]})")
                             .arg(id, piece(uCell, 100), piece(vCell, 108));
    return *LudoGameModel::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
}

struct Fixture {
    SoundLog log;
    LudoSoundService sounds{[this] { return std::make_unique<FakePlayer>(log); }};
    FakeClock clock;
    int redraws = 0;
    LudoMovePlayback playback{clock.scheduler(), sounds, [this] { ++redraws; }};
    QString u = LudoMovePlayback::pieceKey(QStringLiteral("u-1"), 0);
    QString v = LudoMovePlayback::pieceKey(QStringLiteral("v-2"), 0);

    Fixture() { sounds.initialize(); }
    std::optional<int> at(const QString& key) const { return playback.overrideFor(key); }
};

} // namespace

class TestLudoPlayback : public QObject {
    Q_OBJECT

private slots:
    void init() { LudoSoundService::muted = false; }

    void soundsAreCountedAndMuted()
    {
        SoundLog log;
        LudoSoundService sounds([&log] { return std::make_unique<FakePlayer>(log); });
        int done = 0;
        sounds.playRollDice([&done] { ++done; });
        QCOMPARE(done, 1); // nothing loaded: the wait ends at once
        QVERIFY(log.played.isEmpty());
        sounds.playMoveStep(); // steps need no loaded player
        QCOMPARE(log.played, QStringList{"Move_pawn.mp3"});

        sounds.initialize();
        sounds.initialize(); // a second holder loads nothing more
        QCOMPARE(log.loaded, 1 + 4);
        sounds.dispose();
        QVERIFY(sounds.isInitialized()); // another holder still plays
        sounds.playWin();
        QCOMPARE(log.played.last(), QStringLiteral("win.mp3"));
        sounds.dispose();
        QVERIFY(!sounds.isInitialized());
        QCOMPARE(sounds.stepPlayers(), 0);
        const int playedBefore = log.played.size();
        sounds.playEndMove();
        QCOMPARE(log.played.size(), playedBefore);
        sounds.dispose(); // more releases than holders change nothing
        QCOMPARE(sounds.holders(), 0);

        sounds.initialize();
        LudoSoundService::muted = true;
        sounds.playMoveStep();
        sounds.playBoing([&done] { ++done; });
        QCOMPARE(log.played.size(), playedBefore);
        QCOMPARE(done, 2);
        LudoSoundService::muted = false;
        sounds.playBoing();
        QCOMPARE(log.played.last(), QStringLiteral("boing.mp3"));
    }

    void stepPlayersGoWhenDone()
    {
        SoundLog log;
        LudoSoundService sounds([&log] { return std::make_unique<FakePlayer>(log); });
        for (int i = 0; i < 10; ++i)
            sounds.playMoveStep();
        QCOMPARE(sounds.stepPlayers(), 10);
        log.finishAll();
        QCOMPARE(sounds.stepPlayers(), 0);
        QCOMPARE(log.released, 10);
    }

    void failedLoadStaysSilentUntilRetried()
    {
        SoundLog log;
        log.failLoads = true;
        LudoSoundService sounds([&log] { return std::make_unique<FakePlayer>(log); });
        sounds.initialize();
        QVERIFY(!sounds.isInitialized());
        log.failLoads = false;
        sounds.dispose();
        sounds.initialize();
        QVERIFY(sounds.isInitialized());
    }

    void walkTiming()
    {
        Fixture f;
        f.playback.start(game("g", 12, -1), std::nullopt);
        f.playback.update(game("g", 15, -1), move("m1", "u-1", 0, {12, 13, 14, 15}));
        QCOMPARE(f.at(f.u), std::optional<int>(13)); // 12 at once, then the first step
        QCOMPARE(f.log.played, QStringList{"Move_pawn.mp3"});
        f.clock.advance(299);
        QCOMPARE(f.at(f.u), std::optional<int>(13));
        f.clock.advance(1);
        QCOMPARE(f.at(f.u), std::optional<int>(14));
        f.clock.advance(300);
        QCOMPARE(f.at(f.u), std::optional<int>(15));
        QCOMPARE(f.log.played.count("Move_pawn.mp3"), 3);
        f.clock.advance(300);
        QCOMPARE(f.log.played.last(), QStringLiteral("end_move.mp3"));
        // The closing sound is awaited however long it takes.
        f.clock.advance(5000);
        QVERIFY(f.playback.isPlaying());
        f.log.finishAll();
        f.clock.advance(199);
        QVERIFY(f.playback.isPlaying());
        f.clock.advance(1 + 149);
        QVERIFY(f.playback.isPlaying());
        f.clock.advance(1);
        QVERIFY(!f.playback.isPlaying());
        QVERIFY(!f.at(f.u)); // the state already shows the pawn on 15
    }

    void closingSound_data()
    {
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<bool>("captures");
        QTest::addColumn<QString>("sound");

        QTest::newRow("plain") << QList<int>{3, 4} << false << "end_move.mp3";
        QTest::newRow("capture") << QList<int>{3, 4} << true << "boing.mp3";
        QTest::newRow("win with capture") << QList<int>{55, 84} << true << "win.mp3";
        QTest::newRow("win on 82") << QList<int>{81, 82} << false << "win.mp3";
        QTest::newRow("86 is no goal") << QList<int>{85, 86} << false << "end_move.mp3";
        QTest::newRow("single cell") << QList<int>{7} << false << "end_move.mp3";
        QTest::newRow("empty path, capture") << QList<int>{} << true << "boing.mp3";
    }

    void closingSound()
    {
        QFETCH(QList<int>, path);
        QFETCH(bool, captures);
        QFETCH(QString, sound);
        Fixture f;
        f.playback.start(game("g", 3, 4), std::nullopt);
        QList<LudoCapturedPieceModel> captured;
        if (captures)
            captured.append({QStringLiteral("v-2"), 0});
        f.playback.update(game("g", 3, 4), move("m", "u-1", 0, path, captured));
        f.clock.advance(300 * path.size());
        QCOMPARE(f.log.played.last(), sound);
        QCOMPARE(f.log.played.count("Move_pawn.mp3"), std::max<qsizetype>(0, path.size() - 1));
    }

    void capturedPawnsWaitOnTheCaptureCell()
    {
        Fixture f;
        f.playback.start(game("g", 3, 5), std::nullopt);
        // The state already has u on 5 and v back in its start area.
        f.playback.update(game("g", 5, -1), move("m", "u-1", 0, {3, 4, 5}, {{QStringLiteral("v-2"), 0}}));
        QCOMPARE(f.at(f.v), std::optional<int>(5));
        f.clock.advance(600);
        f.log.finishAll();
        f.clock.advance(199);
        QCOMPARE(f.at(f.v), std::optional<int>(5));
        f.clock.advance(1);
        QVERIFY(!f.at(f.v)); // jumps to its start cell as the state shows
        f.clock.advance(150);
        QVERIFY(!f.playback.isPlaying());
    }

    void eachMovementOnce()
    {
        Fixture f;
        f.sounds.dispose(); // fixed sounds silent: the closing waits end at once
        LudoGameModel g = game("g", 2, -1);
        g.lastMove = move("old", "u-1", 0, {1, 2});
        f.playback.start(g, g.lastMove); // a board opened on a game does not replay its last move
        QCOMPARE(f.redraws, 0);
        QVERIFY(!f.playback.isPlaying());

        f.playback.update(g, move("", "u-1", 0, {2, 3})); // no id: never plays
        QVERIFY(!f.playback.isPlaying());

        const LudoMovementModel m = move("m2", "u-1", 0, {2, 3});
        f.playback.update(game("g", 3, -1), m);
        QVERIFY(f.playback.isPlaying());
        f.clock.advance(300 + 200 + 150);
        QVERIFY(!f.playback.isPlaying());
        const int steps = f.log.played.count("Move_pawn.mp3");
        LudoGameModel after = game("g", 3, -1);
        after.lastMove = m; // the same move again as the state's "lastMove"
        f.playback.update(after, after.lastMove);
        QVERIFY(!f.playback.isPlaying());
        QCOMPARE(f.log.played.count("Move_pawn.mp3"), steps);
    }

    void queuedMovesWaitTheirTurn()
    {
        Fixture f;
        f.sounds.dispose();
        f.playback.start(game("g", 1, 20), std::nullopt);
        f.playback.update(game("g", 3, 20), move("a", "u-1", 0, {1, 2, 3}));
        f.playback.update(game("g", 3, 22), move("b", "v-2", 0, {20, 21, 22}));
        QCOMPARE(f.playback.queued(), 1);
        QCOMPARE(f.at(f.v), std::optional<int>(20)); // held on its first cell
        f.clock.advance(600 + 200 + 150);
        QCOMPARE(f.at(f.v), std::optional<int>(21)); // the second walk has begun
        QVERIFY(!f.at(f.u));
        f.clock.advance(600 + 200 + 150 - 1);
        QVERIFY(f.playback.isPlaying());
        f.clock.advance(1);
        QVERIFY(!f.playback.isPlaying());
        QVERIFY(f.playback.overrides().isEmpty());
    }

    void overrideKeptUntilStateAgrees()
    {
        Fixture f;
        f.sounds.dispose();
        f.playback.start(game("g", 1, -1), std::nullopt);
        f.playback.update(game("g", 1, -1), move("a", "u-1", 0, {1, 2, 3}));
        f.clock.advance(600 + 200 + 150);
        QCOMPARE(f.at(f.u), std::optional<int>(3)); // the state still says 1
        f.playback.update(game("g", 3, -1), std::nullopt);
        QVERIFY(!f.at(f.u));
    }

    void newGameDropsTheQueue()
    {
        Fixture f;
        f.sounds.dispose();
        f.playback.start(game("g1", 1, 20), std::nullopt);
        f.playback.update(game("g1", 1, 20), move("a", "u-1", 0, {1, 2, 3, 4}));
        f.playback.update(game("g1", 1, 20), move("b", "v-2", 0, {20, 21}));
        f.playback.update(game("g2", -1, -1), std::nullopt);
        QCOMPARE(f.playback.queued(), 0);
        QVERIFY(!f.playback.isPlaying());
        f.clock.advance(5000);
        QVERIFY(!f.at(f.v)); // "b" of the old game never played
        // The same id in the new game is new to it.
        f.playback.update(game("g2", 2, -1), move("a", "u-1", 0, {1, 2}));
        QVERIFY(f.playback.isPlaying());
    }

    void goneViewStopsTheWalk()
    {
        SoundLog log;
        LudoSoundService sounds([&log] { return std::make_unique<FakePlayer>(log); });
        FakeClock clock;
        {
            LudoMovePlayback playback(clock.scheduler(), sounds, [] {});
            playback.start(game("g", 1, -1), std::nullopt);
            playback.update(game("g", 1, -1), move("a", "u-1", 0, {1, 2, 3, 4}));
        }
        clock.advance(5000);
        QCOMPARE(log.played.count("Move_pawn.mp3"), 1);
    }
};

QTEST_GUILESS_MAIN(TestLudoPlayback)
#include "tst_ludo_playback.moc"
