// The table on screen: pointer to table units, a drag that aims and shoots, the computer's reply,
// what is painted, and how long painting takes while balls move.

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_online_model.h"
#include "features/games/billiards/billiards_table_item.h"

#include "features/chat/data/service_manager/service_manager.h"

#include "fake_chat_repo.h"
#include "quick_probe.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>

namespace {

struct Screen {
    QQuickWindow window;
    BilliardsTableItem* table = nullptr;

    Screen()
    {
        window.resize(1000, 560);
        table = new BilliardsTableItem(window.contentItem());
        table->setSize(QSizeF(1000, 560));
        window.show();
    }

    QPoint at(QPointF tablePoint) const { return table->toItem(tablePoint).toPoint(); }

    QImage grab(const QString& name)
    {
        const QImage image = window.grabWindow();
        image.save(QDir(quick_probe::screensDir()).filePath(name));
        return image;
    }
};

} // namespace

class TestBilliardsTableView : public QObject {
    Q_OBJECT

private slots:
    void pointerMapsToTableUnits_data()
    {
        QTest::addColumn<QPointF>("item");
        QTest::addColumn<QPointF>("table");
        // 1000 x 560: zoom 0.94 x min(50, 56) = 47 pixels per unit, centred.
        QTest::newRow("centre") << QPointF(500, 280) << QPointF(0, 0);
        QTest::newRow("one unit right and down") << QPointF(547, 327) << QPointF(1, 1);
        QTest::newRow("left cushion") << QPointF(500 - 8.85 * 47, 280) << QPointF(-8.85, 0);
    }
    void pointerMapsToTableUnits()
    {
        QFETCH(QPointF, item);
        QFETCH(QPointF, table);
        Screen s;
        const QPointF mapped = s.table->toTable(item);
        QVERIFY(std::abs(mapped.x() - table.x()) < 1e-9 && std::abs(mapped.y() - table.y()) < 1e-9);
        QVERIFY((s.table->toItem(table) - item).manhattanLength() < 1e-9);
    }

    void dragAimsShootsAndTheComputerReplies()
    {
        Screen s;
        s.table->setDifficulty(2);
        s.table->newComputerGame();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QSignalSpy shots(s.table, &BilliardsTableItem::shotSound);
        QCOMPARE(s.table->phase(), QStringLiteral("break"));
        const QImage rack = s.grab(QStringLiteral("billiards_table_rack.png"));
        // The cloth is green in the middle, a ball is drawn at the apex spot.
        const QColor cloth = rack.pixelColor(s.at({-2, 2}));
        QVERIFY2(cloth.green() > cloth.red() + 40 && cloth.green() > cloth.blue() + 20, qPrintable(cloth.name()));
        // Ball 1 at the apex: yellow around its white number disc.
        const QColor one = rack.pixelColor(s.at({2.75, -0.2}));
        QVERIFY2(one.red() > 200 && one.green() > 150 && one.blue() < 100, qPrintable(one.name()));
        QVERIFY(rack.pixelColor(s.at({2.75, 0.05})).blue() > 200 || rack.pixelColor(s.at({2.75, 0.05})).lightness() < 60);

        // Pull back 3.3 units behind the cue ball: three quarters power, straight at the rack.
        QTest::mousePress(&s.window, Qt::LeftButton, {}, s.at({-5.15 - 1.0, 0}));
        QTest::mouseMove(&s.window, s.at({-5.15 - 2.0, 0}));
        QTest::mouseMove(&s.window, s.at({-5.15 - 3.3, 0}));
        QVERIFY(s.table->game()->isAiming());
        QVERIFY(std::abs(s.table->game()->aimPower() - 0.75) < 0.02);
        QVERIFY(std::abs(s.table->game()->aimAngle()) < 0.01);
        const QImage aiming = s.grab(QStringLiteral("billiards_table_aim.png"));
        // The aim line runs white across the cloth between the cue ball and the rack.
        int brightest = 0;
        for (int dy = -2; dy <= 2; ++dy)
            brightest = std::max(brightest, aiming.pixelColor(s.at({-1, 0}) + QPoint(0, dy)).lightness());
        QVERIFY2(brightest > 185, qPrintable(QString::number(brightest)));
        QVERIFY(rack.pixelColor(s.at({-1, 0})).lightness() < 150);
        QTest::mouseRelease(&s.window, Qt::LeftButton, {}, s.at({-5.15 - 3.3, 0}));
        QCOMPARE(shots.size(), 1);
        QCOMPARE(s.table->phase(), QStringLiteral("simulating"));
        QVERIFY(!s.table->game()->isAiming());

        // Balls move: each frame copies the cached pictures instead of drawing them again, so a
        // frame costs about what a still table costs. Medians of paints measured in this run keep
        // the comparison fair on a slow or loaded machine.
        const auto median = [](QList<qint64> v) {
            std::sort(v.begin(), v.end());
            return v.at(v.size() / 2);
        };
        const int rebuildsBefore = s.table->cacheRebuilds();
        QVERIFY(rebuildsBefore >= 1);
        QList<qint64> still;
        for (int i = 0; i < 9; ++i) {
            s.table->update();
            s.window.grabWindow();
            still.append(s.table->lastPaintMicros());
        }
        s.table->setRunning(true);
        QList<qint64> moving;
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(16);
            s.window.grabWindow();
            moving.append(s.table->lastPaintMicros());
        }
        qInfo("paint: still median %lld us, while balls move median %lld us", median(still), median(moving));
        QCOMPARE(s.table->cacheRebuilds(), rebuildsBefore);
        // Only a gross cost is caught here: the paint times are wall-clock and a loaded machine
        // stretches them; the cache check above is what proves the pictures are reused.
        QVERIFY2(median(moving) <= 10 * median(still) + 10000,
                 qPrintable(QStringLiteral("%1 us against %2 us").arg(median(moving)).arg(median(still))));
        QVERIFY(s.table->game()->stepsRun() > 0);

        // The break is judged, then the computer (breaker never keeps the turn) plays its shot.
        QTRY_VERIFY_WITH_TIMEOUT(s.table->phase() != QStringLiteral("simulating"), 30000);
        // Only the eight on the break gives the breaker the table again, to break once more; any other
        // break, fouled or not, hands the turn over and the computer shoots.
        const bool breaksAgain = s.table->phase() == QStringLiteral("break") && s.table->humanTurn();
        if (!breaksAgain) {
            QVERIFY(!s.table->humanTurn() || shots.size() == 2);
            QTRY_VERIFY_WITH_TIMEOUT(shots.size() == 2, 10000);
        }
        s.grab(QStringLiteral("billiards_table_after_break.png"));
    }

    // A whole game against the computer, from the break to its end, every shot of the human made
    // with the pointer. The human only nudges the cue ball, so each turn he hands over must bring
    // the computer's reply, until one side has won. Between shots the physics is run ahead of the
    // clock, so a whole game fits in seconds; the computer's pause before its shot stays real.
    void wholeGameAgainstTheComputer()
    {
        Screen s;
        s.table->setDifficulty(2);
        s.table->newComputerGame();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QSignalSpy shots(s.table, &BilliardsTableItem::shotSound);
        BilliardsGame* game = s.table->game();
        QVERIFY(game);
        const QString simulating = QStringLiteral("simulating");
        const auto settle = [&] {
            for (int i = 0; i < 50000 && s.table->phase() == simulating; ++i)
                game->update(0.1);
            return s.table->phase() != simulating;
        };
        const auto drag = [&](QPointF from, QPointF to) {
            QTest::mousePress(&s.window, Qt::LeftButton, {}, s.at(from));
            QTest::mouseMove(&s.window, s.at((from + to) / 2));
            QTest::mouseMove(&s.window, s.at(to));
            QTest::mouseRelease(&s.window, Qt::LeftButton, {}, s.at(to));
        };
        QCOMPARE(s.table->phase(), QStringLiteral("break"));
        QVERIFY(s.table->humanTurn());
        int humanTurns = 0;
        int computerTurns = 0;
        for (int turn = 0; turn < 150 && s.table->winner().isEmpty(); ++turn) {
            const qsizetype before = shots.size();
            if (!s.table->humanTurn()) {
                // The computer answers every turn it is given.
                QTRY_VERIFY_WITH_TIMEOUT(shots.size() > before || !s.table->winner().isEmpty(), 10000);
                ++computerTurns;
                QVERIFY(settle());
                continue;
            }
            const QPointF cue = game->ball(0)->position;
            if (s.table->phase() == QStringLiteral("ballInHand")) {
                // The cue ball picked up and put down a little to the left.
                drag(cue, cue - QPointF(0.5, 0));
                QVERIFY(s.table->phase() != QStringLiteral("ballInHand"));
            }
            if (s.table->phase() == QStringLiteral("nominatePocket")) {
                const BilliardsPocketModel& pocket = game->table().pockets.first();
                QTest::mouseClick(&s.window, Qt::LeftButton, {}, s.at({pocket.x, pocket.y}));
                QTRY_COMPARE(s.table->nominatedPocket(), pocket.id);
            }
            // Pulled a little to its right: a gentle push to the left.
            const QPointF at = game->ball(0)->position;
            drag(at + QPointF(0.3, 0), at + QPointF(0.7, 0));
            QCOMPARE(shots.size(), before + 1);
            ++humanTurns;
            QVERIFY(settle());
        }
        QVERIFY2(!s.table->winner().isEmpty(), qPrintable(QStringLiteral("no winner after %1 human and %2 computer turns")
                                                               .arg(humanTurns).arg(computerTurns)));
        QCOMPARE(s.table->phase(), QStringLiteral("finished"));
        QVERIFY(humanTurns >= 1 && computerTurns >= 1);
        qInfo("game over: %s won after %d human and %d computer turns", qPrintable(s.table->winner()), humanTurns,
              computerTurns);
        s.grab(QStringLiteral("billiards_table_game_over.png"));
    }

    // A state the physics engine cannot hold never reaches the table: the match on screen stays.
    void onlineTableKeepsItsLastGoodState_data()
    {
        QTest::addColumn<QByteArray>("ball");
        QTest::newRow("huge x") << QByteArray(R"({"number": 3, "x": 1e300, "y": 1})");
        QTest::newRow("text infinity speed") << QByteArray(R"({"number": 3, "x": 2, "y": 1, "vx": "-inf"})");
        QTest::newRow("text nan") << QByteArray(R"({"number": 3, "x": 2, "y": "nan"})");
    }
    void onlineTableKeepsItsLastGoodState()
    {
        QFETCH(QByteArray, ball);
        Screen s;
        auto repo = std::make_shared<billiards_test::FakeChatRepo>();
        auto cubit = std::make_shared<BilliardsCubit>(repo, std::make_shared<ServiceManager>(repo));
        BilliardsOnlineModel online;
        online.setCubit(cubit);
        online.setTable(s.table);
        const auto state = [](const QByteArray& third) {
            return QJsonDocument::fromJson(R"({"id": "g", "status": "active", "phase": "aiming", "balls": [
                {"number": 0, "x": -5, "y": 0}, {"number": 8, "x": 4, "y": 0}, )" + third + "]}")
                .object();
        };
        QCOMPARE(repo->deliver(QStringLiteral("billiards:state"), false,
                               state(R"({"number": 3, "x": 2, "y": 1})")), 1);
        BilliardsGame* engine = s.table->game();
        QVERIFY(engine && engine->mode() == BilliardsPlayMode::online);
        QCOMPARE(engine->ball(3)->position, QPointF(2, 1));
        const BilliardsState good = cubit->state();

        repo->deliver(QStringLiteral("billiards:state"), false, state(ball));
        QCOMPARE(cubit->state(), good);
        QCOMPARE(s.table->game(), engine);
        QCOMPARE(engine->ball(3)->position, QPointF(2, 1));
        // The same holds for a snapshot of the running shot.
        repo->deliver(QStringLiteral("billiards:snapshot"), false,
                      QJsonDocument::fromJson(R"({"gameId": "g", "shotId": "s", "tick": 1, "balls": [)" + ball + "]}")
                          .object());
        QCOMPARE(cubit->state(), good);
        engine->update(0.2);
        QCOMPARE(engine->ball(3)->position, QPointF(2, 1));
        QVERIFY(!s.grab(QStringLiteral("billiards_online_after_bad_state.png")).isNull());
    }

    void resumedGameCarriesOn()
    {
        Screen s;
        s.table->setRunning(true);
        QTest::mousePress(&s.window, Qt::LeftButton, {}, s.at({-6.2, 0}));
        QTest::mouseMove(&s.window, s.at({-7.2, 0}));
        QTest::mouseMove(&s.window, s.at({-9.5, 0.2}));
        QTest::mouseRelease(&s.window, Qt::LeftButton, {}, s.at({-9.5, 0.2}));
        QTRY_VERIFY(s.table->game()->stepsRun() > 20);
        // The table's sounds loaded; muting is the table's one switch.
        QVERIFY(s.table->sounds().isInitialized());
        s.table->setMuted(true);
        QVERIFY(s.table->muted());
        const auto snapshot = s.table->snapshot();
        QVERIFY(snapshot && snapshot->shotInProgress);
        s.table->resume(*snapshot);
        QCOMPARE(s.table->phase(), QStringLiteral("simulating"));
        QVERIFY(s.table->game()->localShotActive());
        QTRY_VERIFY_WITH_TIMEOUT(s.table->phase() != QStringLiteral("simulating"), 30000);
    }
};

QTEST_MAIN(TestBilliardsTableView)
#include "tst_billiards_table_view.moc"
