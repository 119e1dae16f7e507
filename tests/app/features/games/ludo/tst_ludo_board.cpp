// The ludo board and dice panels on a clock the test moves: pawns slide 280 ms to a new cell,
// movable pawns shake after a new dice value and stop on a tap, the turn's countdown ring sweeps
// as the time left runs out, and the running game drawn in English and Arabic.

#include "features/games/ludo/ludo_art.h"
#include "features/games/ludo/ludo_board_item.h"
#include "features/games/ludo/ludo_screen_model.h"
#include "features/games/ludo/ludo_sound_service.h"

#include "../billiards/fake_chat_repo.h"
#include "core/widgets/assets.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "quick_probe.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <numbers>

// Puts hand-written game states through the ludo classes and checks where pawns, rings and panel
// parts end up. Board delivers a ludo:state to a fake repo, from which LudoCubit, LudoScreenModel
// and LudoBoardItem take it in turn; Panel instead loads one dice panel from QML with a plain
// player map. TestClock replaces the time the animations read, so the tests make it before the
// board or ring it is to steer. The panel tests and the full screen at the end run on real time,
// and there the countdown is compared with a tolerance.
Q_IMPORT_QML_PLUGIN(Morvex_LudoPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using billiards_test::FakeChatRepo;

namespace {

// The cells' places come from a fixture, so the expected pixel positions below hold only for that
// layout. Without it the board tests would mean nothing, so the program aborts.
QJsonObject boardLayout()
{
    QFile file(QFINDTESTDATA("fixtures/board_layout.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("board layout fixture missing");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A negative cell puts the piece on its start cell with position -1: piece(1, -1, 101) stands on
// 101. On any other cell position is 5 whatever the cell, so it is cellId alone that moves a pawn
// when a test goes from cell 3 to 5.
QJsonObject piece(int index, int cell, int start)
{
    return {{"index", index}, {"position", cell < 0 ? -1 : 5}, {"cellId", cell < 0 ? start : cell}, {"startCellId", start}};
}

// Four players; a's piece 0 and b's pieces 0 and 1 are on the given cells (negative: at home).
QJsonObject game(int a0, int b0, int b1, const QJsonObject& extra = {})
{
    // The 16 pieces have start cells 100 to 115, four in a row for each player. The cells of c and
    // d are fixed, so a change between two states comes from the three cells given or from extra.
    // The seats also cover special cases: b plays in auto mode, d has left and is inactive.
    QJsonObject g{
        {"id", "g1"}, {"status", "playing"}, {"maxPlayers", 4}, {"viewersCount", 2}, {"layout", boardLayout()},
        {"turnPlayerId", "a"},
        {"players", QJsonArray{
            QJsonObject{{"userId", "a"}, {"name", "Amal"}, {"color", "red"}, {"ludoPoints", 1250},
                        {"pieces", QJsonArray{piece(0, a0, 100), piece(1, -1, 101), piece(2, -1, 102), piece(3, -1, 103)}}},
            QJsonObject{{"userId", "b"}, {"name", "بدر"}, {"color", "green"}, {"isAutoMode", true},
                        {"pieces", QJsonArray{piece(0, b0, 104), piece(1, b1, 105), piece(2, -1, 106), piece(3, -1, 107)}}},
            QJsonObject{{"userId", "c"}, {"name", "Chadi Abdelrahman"}, {"color", "yellow"}, {"ludoPoints", 2000000},
                        {"pieces", QJsonArray{piece(0, 84, 108), piece(1, 30, 109), piece(2, -1, 110), piece(3, -1, 111)}}},
            QJsonObject{{"userId", "d"}, {"name", "دعاء"}, {"color", "blue"}, {"isActive", false}, {"hasLeft", true},
                        {"pieces", QJsonArray{piece(0, 45, 112), piece(1, -1, 113), piece(2, -1, 114), piece(3, -1, 115)}}},
        }},
    };
    // Put in last, so an extra value replaces a default of the same key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        g.insert(it.key(), it.value());
    return g;
}

// The clock the board's and rings' animations read, moved by hand.
struct TestClock {
    // shakeAfterANewDice() sets now as an absolute time counted from this number, so the two must
    // change together.
    qint64 now = 1'000'000;
    // The function given captures this object, so the destructor has to take it back; otherwise
    // later tests would read a clock that is gone.
    TestClock() { ludo_art::setClock([this] { return now; }); }
    ~TestClock() { ludo_art::setClock({}); }
};

// A board over a screen model that follows a holder fed by hand.
struct Board {
    // Members are destroyed from the last to the first: the board goes before the model it points
    // to, and the model before this struct lets go of the holder and the repo.
    std::shared_ptr<FakeChatRepo> repo = std::make_shared<FakeChatRepo>();
    std::shared_ptr<LudoCubit> cubit = std::make_shared<LudoCubit>(repo, std::make_shared<ServiceManager>(repo));
    LudoScreenModel model;
    LudoBoardItem board;

    // The user and the first state are in place before the board gets its model. The board
    // therefore meets a complete game and draws its pawns at once; a state delivered afterwards is
    // what starts a slide.
    explicit Board(const QString& userId, const QJsonObject& first)
    {
        model.setCubit(cubit);
        model.setUserId(userId);
        board.setSize(QSizeF(400, 300));
        state(first);
        board.setModel(&model);
    }
    void state(const QJsonObject& g) { repo->deliver(QStringLiteral("ludo:state"), false, g); }
    // Where the pawn is painted at the clock's present time, with slide and shake; target() gives
    // where it comes to rest. Keys are user id and piece index, such as "a-0". An unknown key
    // gives a default Pawn instead of a failure, so a misspelt one shows up only as odd numbers.
    LudoBoardItem::Pawn drawn(const QString& key) const
    {
        for (const auto& p : board.drawnPawns()) {
            if (p.key == key)
                return p;
        }
        return {};
    }
    LudoBoardItem::Pawn target(const QString& key) const
    {
        for (const auto& p : board.pawns()) {
            if (p.key == key)
                return p;
        }
        return {};
    }
};

// One dice panel alone in a window, for a player described as the screen describes it.
struct Panel {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;

    // The defaults describe red's seat with the turn and nothing else going on; a test overrides
    // only what it is about. If the QML does not load, item and both spies stay null, so tests
    // check item first.
    explicit Panel(const QVariantMap& overrides)
    {
        QVariantMap player{{"userId", "a"}, {"name", "Amal"}, {"initial", "A"}, {"avatar", ""},
                           {"color", QColor(0xFFE53935)}, {"colorName", "red"}, {"highlighted", true},
                           {"canRoll", false}, {"rolling", false}, {"dice", 0}, {"autoMode", false},
                           {"left", false}, {"active", true}, {"turnLeftMs", 0}};
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            player.insert(it.key(), it.value());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(300, 120);
        window.show();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Ludo/LudoDicePanel.qml")));
        item.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("player"), player}, {QStringLiteral("size"), 52}})));
        if (!item) {
            qWarning() << component.errors();
            return;
        }
        item->setParentItem(window.contentItem());
        item->setPosition(QPointF(100, 30));
        // QQuickItem itself has no such signals, so the spies name them as text and find them at
        // run time.
        autoSpy = std::make_unique<QSignalSpy>(item.get(), SIGNAL(autoModeTapped()));
        rollSpy = std::make_unique<QSignalSpy>(item.get(), SIGNAL(rollRequested()));
    }
    QQuickItem* find(const char* name) const { return quick_probe::shown(item.get(), QString::fromLatin1(name)); }
    double sceneX(QQuickItem* i) const { return i->mapToScene(QPointF(0, 0)).x(); }
    void tap(QQuickItem* i)
    {
        QTest::mouseClick(&window, Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    std::unique_ptr<QSignalSpy> autoSpy;
    std::unique_ptr<QSignalSpy> rollSpy;
};

// The expected curves are written out here rather than taken from the code under test. A quarter
// of the time gives 1 - 0.75^3 = 0.578 of the way, half of it 0.875.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }
double easeInOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

} // namespace

class TestLudoBoard : public QObject {
    Q_OBJECT

private slots:
    void init() { LudoSoundService::muted = true; }
    // The direction belongs to the whole application. cleanup() runs after a failed test too, so
    // an Arabic run cannot mirror the tests after it.
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    void boardSquareAndPawnSizes()
    {
        TestClock clock;
        Board b(QStringLiteral("a"), game(3, 13, 13));
        // The largest square in 400 x 300 has a side of 300 and is centred, which leaves (400 -
        // 300) / 2 = 50 on the left.
        QCOMPARE(b.board.boardRect(), QRectF(50, 0, 300, 300));
        QCOMPARE(b.target("a-0").size, 27.0);       // alone on its cell: 300 / 15 x 1.35
        QCOMPARE(b.target("b-0").size, 20.25);      // two on one cell: three quarters
        // Side by side, 14 board units either side of the cell's centre (600 units over 300 px).
        QCOMPARE(b.target("b-1").x - b.target("b-0").x, 14.0);
        QCOMPARE(b.target("b-0").y, b.target("b-1").y);
        // Raised above the centre of cell 3 (x 180, y 260, 40 high) by 0.175 of the cell.
        QCOMPARE(b.target("a-0").x, 50 + 180 / 2.0);
        // 0.175 x 40 is 7 units, so y is (260 - 7) / 2 = 126.5 px. The square starts at y 0, so no
        // offset is added here as the 50 is for x.
        QCOMPARE(b.target("a-0").y, (260 - 0.175 * 40) / 2.0);
        QCOMPARE(b.target("a-0").picture, QStringLiteral("assets/images/ludo/Red_pawn.png"));
        QCOMPARE(b.target("c-1").picture, QStringLiteral("assets/images/ludo/yellow_pawn2.png"));
    }

    void pawnPictures_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("asset");
        QTest::newRow("green first") << "green" << 0 << "assets/images/ludo/green_pawn.png";
        QTest::newRow("blue fourth, any case") << "BLUE" << 3 << "assets/images/ludo/blue_pawn4.png";
        // Indexes wrap within four pictures: 6 leaves 2, the third, and -1 becomes 3, the fourth.
        // A plain C++ remainder would leave -1 as it is.
        QTest::newRow("index wraps") << "yellow" << 6 << "assets/images/ludo/yellow_pawn3.png";
        QTest::newRow("negative index") << "green" << -1 << "assets/images/ludo/green_pawn4.png";
        QTest::newRow("azure takes the red set") << "azure" << 1 << "assets/images/ludo/Red_pawn2.png";
    }

    void pawnPictures()
    {
        QFETCH(QString, color);
        QFETCH(int, index);
        QFETCH(QString, asset);
        QCOMPARE(ludo_art::pawnAsset(color, index), asset);
        // Every picture the board and the panels name is there.
        QVERIFY2(QFile::exists(Assets::filePath(asset)), qPrintable(asset));
    }

    void diceFaces_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("asset");
        QTest::newRow("0 clamps to 1") << 0 << "assets/images/ludo/dice/Die_face_1b.svg";
        QTest::newRow("4") << 4 << "assets/images/ludo/dice/Die_face_4b.svg";
        QTest::newRow("9 clamps to 6") << 9 << "assets/images/ludo/dice/Die_face_6b.svg";
    }

    // The function clamps, while the panel shows the dice sign for a 7, as diceStopsAtOnce()
    // checks. Reading the file as a QImage also needs Qt's SVG image plugin.
    void diceFaces()
    {
        QFETCH(int, value);
        QFETCH(QString, asset);
        QCOMPARE(LudoArt::diceFaceAsset(value), asset);
        QVERIFY(!QImage(Assets::filePath(asset)).isNull());
    }

    void avatarAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("https") << " https://cdn.example/u/7.png " << "https://cdn.example/u/7.png";
        QTest::newRow("http") << "http://10.0.0.2:9600/a.jpg" << "http://10.0.0.2:9600/a.jpg";
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("resource of the program") << "qrc:/qt/qml/Morvex/Ludo/LudoScreen.qml" << "";
        QTest::newRow("no host") << "https:///a.png" << "";
        QTest::newRow("empty") << "" << "";
    }

    // A player's picture comes from the server: only web addresses are fetched.
    void avatarAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, loaded);
        QCOMPARE(LudoArt::avatarUrl(address).toString(), loaded);
    }

    // 279 and 280 ms stand on either side of the arrival; 1000 ms shows that the pawn does not run
    // past its cell.
    void pawnSlides_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::newRow("start") << 0;
        QTest::newRow("a quarter") << 70;
        QTest::newRow("half way") << 140;
        QTest::newRow("nearly there") << 279;
        QTest::newRow("arrived") << 280;
        QTest::newRow("long after") << 1000;
    }

    void pawnSlides()
    {
        QFETCH(int, elapsed);
        TestClock clock;
        Board b(QStringLiteral("a"), game(3, -1, -1));
        const auto from = b.drawn("a-0");
        QCOMPARE(from.x, b.target("a-0").x); // the first layout is drawn at once

        b.state(game(5, -1, -1)); // round the corner: up and to the right
        const auto to = b.target("a-0");
        QVERIFY(to.x > from.x && to.y < from.y);
        clock.now += elapsed;
        // Progress is held at 1, as 1000 / 280 would carry the curve past the target. After 70 ms
        // the pawn has gone 57.8 % of the way in both x and y.
        const double t = easeOutCubic(std::min(1.0, elapsed / 280.0));
        QCOMPARE(b.drawn("a-0").x, from.x + (to.x - from.x) * t);
        QCOMPARE(b.drawn("a-0").y, from.y + (to.y - from.y) * t);
        QCOMPARE(b.drawn("b-0").x, b.target("b-0").x); // pawns that stay do not move
    }

    void slideTurnsFromWhereThePawnIs()
    {
        TestClock clock;
        Board b(QStringLiteral("a"), game(3, -1, -1));
        const double x3 = b.target("a-0").x;
        b.state(game(5, -1, -1));
        clock.now += 140;
        const double midway = b.drawn("a-0").x;
        QVERIFY(midway > x3);
        // A newer place mid-slide starts from where the pawn is drawn, not from either cell.
        b.state(game(3, -1, -1));
        // The clock has not moved since the new state, so any jump at the turn would show here.
        QCOMPARE(b.drawn("a-0").x, midway);
        clock.now += 280;
        QCOMPARE(b.drawn("a-0").x, x3);
    }

    void shakeAfterANewDice()
    {
        TestClock clock;
        Board b(QStringLiteral("a"), game(3, -1, -1));
        const QJsonObject six{{"diceValue", 6}, {"lastDice", 6}, {"lastRollBy", "a"}, {"availableMoves", QJsonArray{0, 1}}};
        b.state(game(3, -1, -1, six));
        QCOMPARE(b.board.shaking(), (QSet<QString>{"a-0", "a-1"}));

        // The shift follows the shake curve, forwards and back over 1400 ms each way.
        const auto at = [&](qint64 ms) {
            // One round lasts 2800 ms: c runs from 0 to 1 and back. The wave passes zero at c 0.5
            // and, because the easing grows with c, swings only 0.375 px down at c 0.25 but 5.625
            // px up at c 0.75, as y grows downwards.
            const qint64 phase = ms % 2800;
            const double c = phase < 1400 ? phase / 1400.0 : 2 - phase / 1400.0;
            return std::sin(2 * std::numbers::pi * c) * 6 * easeInOutCubic(c);
        };
        const double rest = b.target("a-0").y;
        // Both halves of the round are covered: 1750 mirrors 1050 and 2450 mirrors 350. The last
        // time lies in the second round.
        for (qint64 ms : {0, 350, 700, 1050, 1400, 1750, 2450, 2800 + 350}) {
            clock.now = 1'000'000 + ms;
            // qFuzzyCompare() is relative and does not work against zero, which the shift reaches
            // several times, so 1 is added to both sides.
            QVERIFY2(qFuzzyCompare(1 + b.drawn("a-0").y - rest, 1 + at(ms)), qPrintable(QString::number(ms)));
            QCOMPARE(b.drawn("a-2").y, b.target("a-2").y); // may not move: still
        }
        clock.now = 1'000'000 + 1050;
        QVERIFY(b.drawn("a-0").y < rest - 5); // well lifted three quarters of the way

        // The same value again leaves the set; a value with no moves leaves it too.
        QJsonObject again = six;
        again.insert("viewersCount", 5);
        b.state(game(3, -1, -1, again));
        QCOMPARE(b.board.shaking().size(), 2);
        b.state(game(3, -1, -1, {{"diceValue", 2}, {"lastRollBy", "a"}, {"availableMoves", QJsonArray{}}}));
        QCOMPARE(b.board.shaking().size(), 2);
    }

    void tapStopsTheShakeAndMoves()
    {
        TestClock clock;
        QQuickWindow window;
        window.resize(400, 300);
        Board b(QStringLiteral("a"), game(3, -1, -1));
        b.board.setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        b.state(game(3, -1, -1, {{"diceValue", 6}, {"lastRollBy", "a"}, {"availableMoves", QJsonArray{1}}}));
        QCOMPARE(b.board.shaking(), QSet<QString>{"a-1"});

        // Another player's pawn: nothing sent, still shaking.
        const int before = int(b.repo->sent.size());
        // The board fills the window from its corner, so its own coordinates serve as window
        // coordinates for the clicks.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPointF(b.drawn("c-1").x, b.drawn("c-1").y).toPoint());
        QCOMPARE(int(b.repo->sent.size()), before);
        QCOMPARE(b.board.shaking().size(), 1);

        clock.now += 350; // hit where the pawn is drawn, lifted by the shake
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPointF(b.drawn("a-1").x, b.drawn("a-1").y).toPoint());
        QCOMPARE(b.repo->sent.last().event, QStringLiteral("ludo:move"));
        // The message names only the piece; neither the dice value nor the target cell is sent.
        QCOMPARE(b.repo->sent.last().payload->toObject(), (QJsonObject{{"pieceIndex", 1}}));
        QVERIFY(!b.repo->sent.last().isMeeting);
        QVERIFY(b.board.shaking().isEmpty());
        // 350 ms into the shake the pawn would stand off its place, so equality shows that the
        // shift ended with the tap.
        QCOMPARE(b.drawn("a-1").y, b.target("a-1").y);
    }

    void ringSweep_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("sweep");
        QTest::newRow("full at the start") << 30000 << 0 << 360.0;
        QTest::newRow("a quarter gone") << 30000 << 7500 << 270.0;
        QTest::newRow("half") << 1000 << 500 << 180.0;
        QTest::newRow("last millisecond") << 1000 << 999 << 0.36;
        QTest::newRow("gone at the end") << 1000 << 1000 << 0.0;
        QTest::newRow("stays gone") << 1000 << 5000 << 0.0;
    }

    void ringSweep()
    {
        QFETCH(int, duration);
        QFETCH(int, elapsed);
        QFETCH(double, sweep);
        TestClock clock;
        LudoTurnRing ring;
        ring.setSize(QSizeF(40, 40));
        ring.setColor(QColor(0xFFE53935));
        // Setting the duration starts the countdown at the clock's present time, so the clock
        // moves on only afterwards.
        ring.setDuration(duration);
        clock.now += elapsed;
        QVERIFY2(std::abs(ring.sweepDegrees() - sweep) < 1e-6, qPrintable(QString::number(ring.sweepDegrees())));

        // Drawn clockwise from the top: the right half goes last, the left half first.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ring.paint(&painter);
        painter.end();
        const bool right = qAlpha(image.pixel(34, 20)) > 0;
        const bool left = qAlpha(image.pixel(6, 17)) > 0; // a little past nine o'clock
        // The arc that is left starts at the top and runs clockwise. Pixel (34, 20) lies at 90
        // degrees and (6, 17) at about 282, so at a sweep of 270 the right one is painted and the
        // left one is not. The limits 100 and 300 leave some room for the arc's end, and no row of
        // the table falls between a pixel's angle and its limit.
        QCOMPARE(right, sweep > 100);
        QCOMPARE(left, sweep > 300);
        if (right)
            QCOMPARE(qAlpha(image.pixel(34, 20)), 153); // the colour at 60 %
    }

    void ringRestartsOnlyBeyondHalfASecond_data()
    {
        QTest::addColumn<int>("shorter");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("400 ms shorter") << 400 << false;
        QTest::newRow("500 ms shorter") << 500 << false;
        QTest::newRow("600 ms shorter") << 600 << true;
        QTest::newRow("600 ms longer") << -600 << true;
    }

    // The new duration is compared with the one set before, not with the time left: 9600 against
    // 10000 differs by 400 and changes nothing, though only 8000 ms are left at that moment. A
    // difference of exactly 500 still changes nothing.
    void ringRestartsOnlyBeyondHalfASecond()
    {
        QFETCH(int, shorter);
        QFETCH(bool, restarts);
        TestClock clock;
        LudoTurnRing ring;
        ring.setDuration(10000);
        clock.now += 2000;
        ring.setDuration(10000 - shorter);
        // A restart gives a full ring with the new duration. Otherwise the old countdown runs on,
        // with 8000 of 10000 ms left, which is 0.8 of the circle.
        QCOMPARE(ring.sweepDegrees(), restarts ? 360.0 : 0.8 * 360);
        QCOMPARE(ring.duration(), restarts ? 10000 - shorter : 10000);
    }

    // Red and blue put the dice box before the picture; the other colours here, also the one that
    // belongs to no corner, put the picture first.
    void panelRowAndPointer_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("pictureFirst");
        QTest::newRow("red") << "red" << false;
        QTest::newRow("blue") << "blue" << false;
        QTest::newRow("green") << "green" << true;
        QTest::newRow("yellow") << "yellow" << true;
        QTest::newRow("a colour of no corner") << "purple" << true;
    }

    void panelRowAndPointer()
    {
        QFETCH(QString, colour);
        QFETCH(bool, pictureFirst);
        Panel p({{"colorName", colour}, {"canRoll", true}});
        QVERIFY(p.item);
        QQuickItem* box = p.find(qPrintable("ludoDice-" + colour));
        QQuickItem* picture = p.find("ludoPanelPicture");
        QQuickItem* pointer = p.find("ludoPointer");
        QVERIFY(box && picture && pointer);
        QCOMPARE(p.sceneX(picture) < p.sceneX(box), pictureFirst);
        // Left edge to left edge this is one part of 52 and a gap of 16, whichever of the two
        // comes first.
        QCOMPARE(std::abs(p.sceneX(picture) - p.sceneX(box)), 52.0 + 16);
        // 13 outside the box's edge, on the right for the pictures-first colours.
        QCOMPARE(p.sceneX(pointer), pictureFirst ? p.sceneX(box) + 52 + 13 - 14 : p.sceneX(box) - 13);
        QCOMPARE(pointer->property("pointsLeft").toBool(), !pictureFirst);
        QCOMPARE(pointer->y(), 52 / 2.0 - 10);

        p.tap(box);
        QCOMPARE(p.rollSpy->count(), 1);
        p.tap(picture); // not in auto mode: the picture ignores taps
        QCOMPARE(p.autoSpy->count(), 0);
    }

    // Having left outranks auto mode for the badge. The ring needs time left and a player not in
    // auto mode; having left does not hide it. A tap on the picture counts only in auto mode, so
    // the row with both still gives one.
    void panelBadgesAndRing_data()
    {
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<bool>("hasLeft");
        QTest::addColumn<int>("turnLeftMs");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("ring");
        QTest::addColumn<int>("autoTaps");
        QTest::newRow("on turn") << false << false << 5000 << "" << true << 0;
        QTest::newRow("time gone") << false << false << 0 << "" << false << 0;
        QTest::newRow("auto on turn") << true << false << 5000 << "تلقائي" << false << 1;
        QTest::newRow("left and auto") << true << true << 5000 << "غادر" << false << 1;
        QTest::newRow("left") << false << true << 5000 << "غادر" << true << 0;
    }

    void panelBadgesAndRing()
    {
        QFETCH(bool, autoMode);
        QFETCH(bool, hasLeft);
        QFETCH(int, turnLeftMs);
        QFETCH(QString, badge);
        QFETCH(bool, ring);
        QFETCH(int, autoTaps);
        Panel p({{"autoMode", autoMode}, {"left", hasLeft}, {"turnLeftMs", turnLeftMs}});
        QVERIFY(p.item);
        QQuickItem* shownBadge = p.find("ludoPanelBadge");
        QCOMPARE(shownBadge != nullptr, !badge.isEmpty());
        if (shownBadge) {
            const QList<QQuickItem*> texts = shownBadge->childItems();
            QCOMPARE(texts.first()->property("text").toString(), badge);
        }
        QCOMPARE(p.find("ludoTurnRing") != nullptr, ring);
        p.tap(p.find("ludoPanelPicture"));
        QCOMPARE(p.autoSpy->count(), autoTaps);
    }

    void inactivePanelIsHalfSeen()
    {
        Panel p({{"active", false}, {"highlighted", false}});
        QVERIFY(p.item);
        QCOMPARE(p.item->opacity(), 0.5);
        QVERIFY(!p.find("ludoDice-red")); // no turn: no dice box
    }

    void diceStopsAtOnce()
    {
        Panel p({{"rolling", true}, {"dice", 4}});
        QVERIFY(p.item);
        QQuickItem* face = p.find("ludoDiceFace");
        QVERIFY(face);
        // Waits in real time until the spin has begun, or the stop below would prove nothing.
        QTRY_VERIFY(face->rotation() > 0); // spinning
        // property() hands out a copy of the map, so the changed map has to be written back whole.
        QVariantMap player = p.item->property("player").toMap();
        player.insert("rolling", false);
        p.item->setProperty("player", player);
        // Read straight after the change with no wait, so a spin that ran on or eased out would
        // fail.
        QCOMPARE(face->rotation(), 0.0);
        QCOMPARE(face->scale(), 1.0);
        QVERIFY(face->property("source").toUrl().path().endsWith(QLatin1String("/dice/Die_face_4b.svg")));

        // A value outside 1 to 6 shows the dice sign.
        player.insert("dice", 7);
        p.item->setProperty("player", player);
        QVERIFY(!p.find("ludoDiceFace"));
        QVERIFY(p.find("ludoDiceSign"));
    }

    // The running game as the user sees it: board, pawns on their cells, the panels at the
    // corners with the turn's ring and dice, in both reading directions.
    void gameGrabbed_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("en") << false;
        QTest::newRow("ar") << true;
    }

    void gameGrabbed()
    {
        QFETCH(bool, rightToLeft);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto repo = std::make_shared<FakeChatRepo>();
        auto cubit = std::make_shared<LudoCubit>(repo, std::make_shared<ServiceManager>(repo));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(480, 900);
        window.show();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Ludo/LudoScreen.qml")));
        // The popup needs an item to open over, so the window's content item is given as its
        // parent from the start. The pointer is declared after the engine and the window, so the
        // popup is destroyed before them.
        std::unique_ptr<QObject> popup(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(window.contentItem())}}));
        QVERIFY2(popup, qPrintable(component.errorString()));
        auto* model = popup->property("model").value<LudoScreenModel*>();
        model->setCubit(cubit);
        model->setUserId(QStringLiteral("a"));
        QMetaObject::invokeMethod(popup.get(), "open");
        // No TestClock is set here, so the turn's start is taken from the real time: 10 s of the
        // 30 s allowed are already gone, and about 20 s are left.
        repo->deliver(QStringLiteral("ludo:state"), false,
                      game(3, 13, 13, {{"diceValue", 6}, {"lastDice", 6}, {"lastRollBy", "a"},
                                       {"availableMoves", QJsonArray{0, 1}}, {"winners", QJsonArray{"c"}},
                                       {"turnStartTime", QDateTime::currentMSecsSinceEpoch() - 10000},
                                       {"turnTimeoutDuration", 30000}}));
        QQuickItem* root = window.contentItem();
        QTRY_VERIFY(quick_probe::shown(root, QStringLiteral("ludoBoard")));
        auto* board = qobject_cast<LudoBoardItem*>(quick_probe::shown(root, QStringLiteral("ludoBoard")));
        QVERIFY(board->hasLayout());

        // Red has the turn: its ring runs with about 20 s left, its dice box shows the six.
        QQuickItem* red = quick_probe::shown(root, QStringLiteral("ludoPanel-red"));
        QVERIFY(red);
        QQuickItem* ring = quick_probe::shown(red, QStringLiteral("ludoTurnRing"));
        QVERIFY(ring);
        // The ring gets the time left, not the whole turn. The 2 s allow for the time that passes
        // before the state is shown; a ring given the full 30 s would fail.
        QVERIFY(std::abs(ring->property("duration").toInt() - 20000) < 2000);
        QVERIFY(quick_probe::shown(red, QStringLiteral("ludoDice-red")));
        QVERIFY(quick_probe::shown(red, QStringLiteral("ludoDiceFace")));
        // A later update of the same seats keeps the panel and its running countdown.
        const QJsonObject more = game(3, 13, 13, {{"diceValue", 6}, {"lastDice", 6}, {"lastRollBy", "a"},
                                                  {"availableMoves", QJsonArray{0, 1}}, {"winners", QJsonArray{"c"}},
                                                  {"turnStartTime", QDateTime::currentMSecsSinceEpoch() - 10000},
                                                  {"turnTimeoutDuration", 30000}, {"viewersCount", 7}});
        repo->deliver(QStringLiteral("ludo:state"), false, more);
        // The new count is what shows that the second state has arrived; the comparisons after it
        // would otherwise pass on the old screen.
        QTRY_COMPARE(quick_probe::shown(root, QStringLiteral("ludoViewers"))->property("text").toString(), QStringLiteral("7"));
        // Same pointers, so the items were updated and not made again. A new ring would start its
        // countdown afresh.
        QCOMPARE(quick_probe::shown(root, QStringLiteral("ludoPanel-red")), red);
        QCOMPARE(quick_probe::shown(red, QStringLiteral("ludoTurnRing")), ring);

        // The others have no turn: no ring, no dice box; the player who left wears the badge.
        QQuickItem* blue = quick_probe::shown(root, QStringLiteral("ludoPanel-blue"));
        QVERIFY(!quick_probe::shown(blue, QStringLiteral("ludoTurnRing")));
        QVERIFY(!quick_probe::shown(blue, QStringLiteral("ludoDice-blue")));
        QVERIFY(quick_probe::shown(blue, QStringLiteral("ludoPanelBadge")));
        QCOMPARE(blue->opacity(), 0.5);

        // Red's dice box is on the board's outer side, its pointer on the box's left, in either
        // reading direction the row follows.
        QQuickItem* box = quick_probe::shown(red, QStringLiteral("ludoDice-red"));
        QQuickItem* picture = quick_probe::shown(red, QStringLiteral("ludoPanelPicture"));
        const double boxX = box->mapToScene(QPointF(0, 0)).x();
        const double pictureX = picture->mapToScene(QPointF(0, 0)).x();
        // In English the box stands left of the picture; in Arabic the row is mirrored and the
        // picture stands left.
        QCOMPARE(boxX < pictureX, !rightToLeft);
        QQuickItem* pointer = quick_probe::shown(red, QStringLiteral("ludoPointer"));
        // The pointer does not change sides with the row: it starts 13 left of the box in both
        // directions.
        QCOMPARE(pointer->mapToScene(QPointF(0, 0)).x(), boxX - 13);
        // Panels touch the board square's top (red) and bottom (blue) edges.
        QCOMPARE(red->mapToScene(QPointF(0, 0)).y(), board->mapToScene(board->boardRect().topLeft()).y());

        QTest::qWait(50); // let the pictures load before the grab
        const QString lang = rightToLeft ? QStringLiteral("ar") : QStringLiteral("en");
        QVERIFY(window.grabWindow().save(QDir(quick_probe::screensDir()).filePath(QStringLiteral("ludo_board_game_%1.png").arg(lang))));
    }
};

QTEST_MAIN(TestLudoBoard)
#include "tst_ludo_board.moc"
