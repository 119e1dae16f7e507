// The billiards screen as the games menu opens it: the opening, the level picker, a game against
// the computer played with the pointer, its heads-up display, and the finish card reached from a
// table with only the eight left.

#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/games/billiards/billiards_clock_ring.h"
#include "features/games/billiards/billiards_online_model.h"
#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/billiards/billiards_screen_model.h"
#include "features/games/billiards/billiards_table_item.h"
#include "features/root/my_app.h"
#include "core/navigation/navigation_service.h"

#include "quick_probe.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

// Drives the billiards screen with synthetic mouse and key events and reads the result back from
// its table, its model and the items on display, then checks the static text, rule, countdown and
// placement functions row by row. OpenedScreen turns a pushed route into a live window, and the
// tests find items in it by name and click them. The route stack, the layout direction and the
// floating button are shared by the whole process, so a test that counts routes resets the stack
// before opening a screen. Changes that settle over the event loop are awaited with QTRY macros,
// while immediate ones are compared directly. The imports below link the statically built QML
// modules in, so that the engine can resolve them.
Q_IMPORT_QML_PLUGIN(Morvex_BilliardsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)

namespace {

// The screen pushed by the games menu, resolved through the program's route table.
struct OpenedScreen {
    // Members are destroyed in reverse order, so root goes before the window it is drawn in and
    // the engine that created it. Keep engine first and root after window.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QVariantMap arguments;

    // Leaves root null when no route arrives, which is why each test verifies s.root before
    // anything else.
    explicit OpenedScreen(bool isMeeting)
    {
        // The spy has to exist before the menu acts, or a route pushed during the call would be
        // missed.
        QSignalSpy routes(&NavigationService::instance(), &NavigationService::routePushed);
        AttachmentMenuController menu(isMeeting, {}, false);
        menu.billiards();
        // wait() reports only signals that arrive while it waits. The count is checked as well, so
        // a push made inside billiards() is still accepted once the wait has timed out.
        if (!routes.wait(5000) && routes.isEmpty())
            return;
        open(routes.first().at(0).toString(), routes.first().at(1).toMap());
    }
    // The screen a route pushed elsewhere opens (the floating button's reopening).
    OpenedScreen(const QString& route, const QVariantMap& routeArguments) { open(route, routeArguments); }

    void open(const QString& route, const QVariantMap& routeArguments)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        arguments = routeArguments;
        // An unknown route yields no page, and root stays null for the caller to detect.
        const auto page = MyApp::pageForRoute(route);
        if (!page)
            return;
        // The page's own properties go in first and the route arguments second, so an argument
        // replaces a page property of the same name.
        QVariantMap properties = page->properties;
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
            properties.insert(it.key(), it.value());
        QQmlComponent component(&engine, page->view);
        if (!component.isReady()) {
            qWarning() << component.errors();
            return;
        }
        // The properties are handed over at creation, so bindings and completion handlers already
        // see them. Setting them afterwards would let the screen start with its defaults.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root) {
            qWarning() << component.errors();
            return;
        }
        window.resize(1000, 580);
        // This sets the visual parent only; root stays owned by the unique_ptr.
        root->setParentItem(window.contentItem());
        // The same size as the window. Tests rely on these numbers: 500 is the middle used for the
        // close control, and the floating button's place is worked out from 1000 by 580.
        root->setSize(QSizeF(1000, 580));
        // Returns before the window is exposed, so a test that clicks or types waits for exposure
        // or activation itself.
        window.show();
    }

    // Searched from the window so the level picker's sheet, laid over everything, is found too.
    QQuickItem* item(const char* name) const
    {
        // Gives null for an item that is not on display; the tests use !item(...) to check that
        // something is absent.
        return quick_probe::shown(window.contentItem(), QString::fromLatin1(name));
    }
    // Both accessors dereference root, so they may be used only after root has been verified.
    BilliardsTableItem* table() const { return root->property("table").value<BilliardsTableItem*>(); }
    BilliardsScreenModel* model() const { return root->property("model").value<BilliardsScreenModel*>(); }

    void click(QQuickItem* target)
    {
        // In a helper this macro records the failure and returns from the helper only; the calling
        // test continues to its next check.
        QVERIFY(target);
        // The press goes to the window at the item's centre, not to the item itself, so whatever
        // lies on top there receives it. A covering sheet must be gone before an item beneath it
        // is clicked.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Goes from table units to item pixels to scene pixels and rounds to a whole pixel, so a
    // position or power read back after a click is only approximately the one asked for.
    QPoint at(QPointF tablePoint) const { return table()->mapToScene(table()->toItem(tablePoint)).toPoint(); }

    // A pull straight back from the cue ball: the shot goes along direction at that power.
    void pull(QPointF cue, QPointF direction, double power, bool release = true)
    {
        // Full power is 4.4 table units of pull, so 0.75 is 3.3 units and 0.55 is 2.42. The
        // direction must have length 1, since it is multiplied by these distances as it stands.
        const double back = power * 4.4;
        QTest::mousePress(&window, Qt::LeftButton, {}, at(cue - direction * 0.8));
        // A step between press and end, so the table sees a drag under way. Powers above about
        // 0.36 (1.6 / 4.4) keep the last move going further back; a weaker one would turn towards
        // the ball.
        QTest::mouseMove(&window, at(cue - direction * 1.6));
        QTest::mouseMove(&window, at(cue - direction * back));
        // Without the release the button stays down and the aim can be inspected; the caller then
        // has to send the release itself.
        if (release)
            QTest::mouseRelease(&window, Qt::LeftButton, {}, at(cue - direction * back));
    }

    QImage grab(const QString& name)
    {
        const QImage image = window.grabWindow();
        // The result of saving is not checked, so a picture that cannot be written does not fail a
        // test.
        image.save(QDir(quick_probe::screensDir()).filePath(name));
        return image;
    }
};

// A missing item reads as an empty string, so the comparison fails with a message instead of
// crashing on a null pointer.
QString text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

// Only the eight left, on the line to the top right corner; every other ball down; the user's
// solids are all in, so the pocket is to be called next.
BilliardsLocalSnapshot eightLeft(QPointF cue, QPointF eight)
{
    // The list ends with sixteen balls: fourteen marked down at the origin, then the cue ball 0
    // and the eight at the given places.
    BilliardsLocalSnapshot s;
    for (int n = 1; n <= 15; ++n) {
        if (n != 8)
            s.snapshotBalls.append({n, 0, 0, 0, 0, true});
    }
    s.snapshotBalls.append({0, cue.x(), cue.y(), 0, 0, false});
    s.snapshotBalls.append({8, eight.x(), eight.y(), 0, 0, false});
    // Holds the same numbers as pocketedBeforeShot below, so no ball counts as having gone down
    // since the last shot. Of these, 1 to 7 give the solids counter its "7 / 7".
    s.snapshotState.pocketedNumbers = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
    s.snapshotState.humanTurn = true;
    s.snapshotState.humanGroup = QStringLiteral("solid");
    s.snapshotState.computerGroup = QStringLiteral("stripe");
    s.snapshotState.phase = QStringLiteral("nominatePocket");
    // The next shot is an ordinary one, not the opening break.
    s.breakPending = false;
    s.pocketedBeforeShot = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
    return s;
}

} // namespace

// Qt Test runs each private slot as a test, taking its rows from the slot of the same name ending
// in _data, and calls cleanup after every row.
class TestBilliardsScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs after a failed row too, so an Arabic row cannot leave later tests laid out from right
    // to left.
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    void menuOpensScreenAndAComputerGameIsPlayedToTheEnd_data()
    {
        // The language column only names the saved pictures. The expected texts are Arabic in both
        // rows; what changes is the layout direction.
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << false << QStringLiteral("en");
        QTest::newRow("Arabic") << true << QStringLiteral("ar");
    }
    void menuOpensScreenAndAComputerGameIsPlayedToTheEnd()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(QString, language);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        OpenedScreen s(false);
        QVERIFY(s.root);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // Route arguments carry the level as a word, while the model and the table use a number,
        // as the checks after the level is picked show.
        QCOMPARE(s.arguments.value("difficulty").toString(), QStringLiteral("medium"));

        // The opening: the computer card, no table running behind it.
        QVERIFY(s.item("welcomePage"));
        // The table already exists behind the opening page, but it must not be running yet.
        QVERIFY(!s.item("playView"));
        QVERIFY(!s.table()->running());
        QVERIFY(s.item("computerCard"));
        // The close control sits in the reading direction's far corner.
        QCOMPARE(s.item("welcomeClose")->mapToScene({0, 0}).x() < 500, rightToLeft);
        s.grab(QStringLiteral("billiards_welcome_%1.png").arg(language));

        // The card asks for a level; the hard row starts a fresh rack at that level.
        s.click(s.item("computerCard"));
        // The picker appears through the event loop, so its row is awaited before it is clicked.
        QTRY_VERIFY(s.item("level2"));
        s.grab(QStringLiteral("billiards_levels_%1.png").arg(language));
        s.click(s.item("level2"));
        QTRY_VERIFY(s.item("playView"));
        // The picker lies over the whole window, so the table can take the pointer only once it
        // has gone.
        QTRY_VERIFY(!s.item("level2"));
        QCOMPARE(s.model()->difficulty(), 2);
        QCOMPARE(s.table()->difficulty(), 2);
        QCOMPARE(s.table()->phase(), QStringLiteral("break"));
        QVERIFY(s.table()->running());
        // Reads: your turn, hard, open table. No group has been assigned before the break, and for
        // the same reason the counter below shows a dash instead of a number.
        QCOMPARE(text(s.item("hudTurn")), QStringLiteral("👤 دورك   صعب • طاولة مفتوحة"));
        QCOMPARE(text(s.item("humanCounter")->findChild<QQuickItem*>("counterValue")), QStringLiteral("—"));
        QVERIFY(!s.item("finishOverlay"));

        // A pull on the table aims (the guide is drawn), the release breaks.
        QSignalSpy shots(s.table(), &BilliardsTableItem::shotSound);
        s.pull({-5.15, 0}, {1, 0}, 0.75, false);
        QVERIFY(s.table()->game()->isAiming());
        // The pull ends on a whole pixel, so the power is compared with a margin; 0.03 is about
        // 0.13 table units of pull.
        QVERIFY(std::abs(s.table()->game()->aimPower() - 0.75) < 0.03);
        s.grab(QStringLiteral("billiards_aim_%1.png").arg(language));
        // 3.3 is 0.75 * 4.4, the point where the pull stopped, so letting go here does not alter
        // the power that was aimed.
        QTest::mouseRelease(&s.window, Qt::LeftButton, {}, s.at({-5.15 - 3.3, 0}));
        QCOMPARE(shots.size(), 1);
        QCOMPARE(s.table()->phase(), QStringLiteral("simulating"));

        // The mute switch silences the table at once.
        s.click(s.item("muteControl"));
        QVERIFY(s.model()->muted());
        // Checked on the table as well as the model, because the click has to reach the table
        // while the balls of the break are still rolling.
        QVERIFY(s.table()->muted());

        // The same screen, a table with only the eight left: call the corner, pot the eight.
        const QPointF pocket(8.92, -4.02);
        const QPointF eight(6.6, -2.0);
        // The unit vector from the eight to the pocket: (2.32, -2.02) divided by its length 3.08
        // gives about (0.75, -0.66).
        const QPointF u = (pocket - eight) / std::hypot(pocket.x() - eight.x(), pocket.y() - eight.y());
        // Three units behind the eight on the same line, about (4.34, -0.03). A shot along u
        // therefore meets the eight head on and sends it straight at the pocket.
        const QPointF cue = eight - u * 3.0;
        // Replaces the break still in motion with the prepared position; the phase is already the
        // new one when the call returns.
        s.table()->resume(eightLeft(cue, eight));
        QCOMPARE(s.table()->phase(), QStringLiteral("nominatePocket"));
        QTRY_COMPARE(text(s.item("humanCounter")->findChild<QQuickItem*>("counterValue")), QStringLiteral("7 / 7"));
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, s.at(pocket));
        QTRY_VERIFY(s.table()->nominatedPocket() >= 0);
        // Only the start of the line, "pocket of ball 8", is compared, so the test does not depend
        // on how the pockets are numbered.
        QTRY_VERIFY(text(s.item("hudFoul")).startsWith(QStringLiteral("جيب الكرة 8: ")));
        s.pull(cue, u, 0.55);
        // The balls need time to roll before a winner is known, so this allows far more than the
        // five seconds QTRY_VERIFY waits by default.
        QTRY_VERIFY_WITH_TIMEOUT(s.table()->winner() == QStringLiteral("human"), 30000);

        QTRY_VERIFY(s.item("finishOverlay"));
        QCOMPARE(text(s.item("finishTitle")), QStringLiteral("فزت بالمباراة!"));
        QCOMPARE(text(s.item("finishReason")), QStringLiteral("إدخال الكرة 8 قانونيًا"));
        // The called pocket was shown on this line until now; it must leave the display once the
        // match is finished.
        QVERIFY(!s.item("hudFoul"));
        s.grab(QStringLiteral("billiards_finish_%1.png").arg(language));

        // Replay: a fresh rack at the same level, the card gone.
        s.click(s.item("replayButton"));
        QTRY_VERIFY(!s.item("finishOverlay"));
        QCOMPARE(s.table()->phase(), QStringLiteral("break"));
        QCOMPARE(s.table()->difficulty(), 2);
        // Proves that the fourteen balls of the prepared position were not carried into the new
        // rack.
        QVERIFY(s.table()->pocketedNumbers().isEmpty());
    }

    void closeLeavesTheScreen()
    {
        // Starts the stack with one known entry, so opening the screen from the menu makes it
        // exactly two.
        NavigationService::instance().resetTo(QStringLiteral("/room"));
        OpenedScreen s(true);
        QVERIFY(s.root);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QCOMPARE(NavigationService::instance().routes().size(), 2);
        QSignalSpy popped(&NavigationService::instance(), &NavigationService::routePopped);
        s.click(s.item("welcomeClose"));
        // Compared without waiting: the click itself has to pop the route.
        QCOMPARE(popped.size(), 1);
        QCOMPARE(NavigationService::instance().currentRoute(), QStringLiteral("/room"));
    }

    // The platform back action: the opening page goes at once, an open level picker is dismissed
    // and the screen stays, the play view closes as its close button does.
    void backAction_data()
    {
        // where says how far the test walks before pressing the key: "welcome" stays on the
        // opening, "picker" opens the level sheet, "computer" goes through the sheet into a game.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("popped");
        QTest::newRow("opening, Escape") << int(Qt::Key_Escape) << QStringLiteral("welcome") << true;
        QTest::newRow("opening, back key") << int(Qt::Key_Back) << QStringLiteral("welcome") << true;
        QTest::newRow("level picker") << int(Qt::Key_Escape) << QStringLiteral("picker") << false;
        QTest::newRow("computer game") << int(Qt::Key_Back) << QStringLiteral("computer") << true;
        // The counter-check: a key that is not a back key must leave the route in place.
        QTest::newRow("another key") << int(Qt::Key_Space) << QStringLiteral("welcome") << false;
    }
    void backAction()
    {
        QFETCH(int, key);
        QFETCH(QString, where);
        QFETCH(bool, popped);
        NavigationService::instance().resetTo(QStringLiteral("/room"));
        OpenedScreen s(false);
        QVERIFY(s.root);
        // Keys are handled by the item with active focus, which needs an active window; being
        // exposed is enough for mouse clicks only.
        s.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        if (where != QStringLiteral("welcome")) {
            s.click(s.item("computerCard"));
            QTRY_VERIFY(s.item("level1"));
        }
        if (where == QStringLiteral("computer")) {
            s.click(s.item("level1"));
            QTRY_VERIFY(s.item("playView"));
        }
        // Created after the clicks that lead to the page, so only what the key itself causes is
        // counted.
        QSignalSpy pops(&NavigationService::instance(), &NavigationService::routePopped);
        QTest::keyClick(&s.window, Qt::Key(key));
        QCOMPARE(pops.size(), popped ? 1 : 0);
        if (where == QStringLiteral("picker")) {
            // The same key press that popped no route must close the sheet, leaving the opening
            // page beneath it.
            QTRY_VERIFY(!s.item("level1"));
            QCOMPARE(s.model()->page(), QStringLiteral("welcome"));
        }
    }

    void fixedTexts_data()
    {
        // kind chooses the function under test. The fallbacks differ: an unknown foul code comes
        // back unchanged, an unknown or empty finish code becomes the general "match completed",
        // and an empty group reads as an open table.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known foul") << "foul" << "cue-ball-pocketed" << "دخول الكرة البيضاء";
        QTest::newRow("unknown foul shown as is") << "foul" << "odd-foul" << "odd-foul";
        QTest::newRow("finish by the eight") << "finish" << "eight-ball-pocketed" << "إدخال الكرة 8 قانونيًا";
        QTest::newRow("unknown finish") << "finish" << "whatever" << "اكتملت المباراة";
        QTest::newRow("no finish code") << "finish" << "" << "اكتملت المباراة";
        QTest::newRow("solids") << "group" << "solid" << "المصمتة";
        QTest::newRow("stripes") << "group" << "stripe" << "المخططة";
        QTest::newRow("open table") << "group" << "" << "طاولة مفتوحة";
    }
    void fixedTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        // Any kind other than "foul" and "finish" is taken as a group.
        const QString got = kind == "foul"     ? BilliardsScreenModel::foulName(code)
                            : kind == "finish" ? BilliardsScreenModel::finishReason(code)
                                               : BilliardsScreenModel::groupName(code);
        QCOMPARE(got, shown);
    }

    void counterAndFoulLine_data()
    {
        QTest::addColumn<QList<int>>("pocketed");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("no group") << QList<int>{1, 2} << "" << "—" << "لم تُحدد مجموعة الكرات بعد";
        // Only different numbers from 1 to 7 count for solids: the second 1 is a repeat and 8, 0,
        // 9 and 16 are outside the group, which leaves 1 and 3.
        QTest::newRow("solids, a repeat and others ignored")
            << QList<int>{1, 1, 3, 8, 0, 9, 16} << "solid" << "2 / 7" << "كرات المجموعة المُدخلة: 2 من 7";
        // Stripes run from 9 to 15, so 9 and 15 count and 7 does not.
        QTest::newRow("stripes") << QList<int>{9, 15, 7} << "stripe" << "2 / 7" << "كرات المجموعة المُدخلة: 2 من 7";
    }
    void counterAndFoulLine()
    {
        QFETCH(QList<int>, pocketed);
        QFETCH(QString, group);
        QFETCH(QString, value);
        QFETCH(QString, accessible);
        QCOMPARE(BilliardsScreenModel::counterValue(pocketed, group), value);
        QCOMPARE(BilliardsScreenModel::counterAccessibleName(pocketed, group), accessible);
    }

    void foulLine_data()
    {
        // A pocket of -1 means that none has been called, so 0 is a real pocket and must not be
        // treated as missing.
        QTest::addColumn<QString>("foul");
        QTest::addColumn<int>("pocket");
        QTest::addColumn<QString>("shown");
        // The called pocket shows one higher; the foul without a prefix; joined by a bullet.
        QTest::newRow("pocket 0 shown as 1") << "" << 0 << "جيب الكرة 8: 1";
        // The foul comes first, then the bullet, then pocket 5 shown as 6.
        QTest::newRow("foul and pocket") << "illegal-break" << 5 << "ضربة بداية غير قانونية  •  جيب الكرة 8: 6";
        QTest::newRow("unknown foul alone") << "odd-foul" << -1 << "odd-foul";
        QTest::newRow("neither") << "" << -1 << "";
    }
    void foulLine()
    {
        QFETCH(QString, foul);
        QFETCH(int, pocket);
        QFETCH(QString, shown);
        QCOMPARE(BilliardsScreenModel::foulLine(foul, pocket), shown);
    }

    // Whether the online table lets the user shoot or call the eight's pocket, from the game
    // record the holder has at the moment of asking.
    void onlineRules_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("turn");
        QTest::addColumn<bool>("ballInHand");
        QTest::addColumn<bool>("cuePlaced");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("ownBallsLeft");
        QTest::addColumn<bool>("canShoot");
        QTest::addColumn<bool>("canNominate");
        const QString me = QStringLiteral("me");
        const QString other = QStringLiteral("other");
        QTest::newRow("my break") << "active" << "break" << me << false << true << "" << true << true << false;
        QTest::newRow("aiming, mine") << "active" << "aiming" << me << false << true << "solid" << true << true << false;
        QTest::newRow("other's turn") << "active" << "aiming" << other << false << true << "solid" << false << false << false;
        QTest::newRow("balls rolling") << "active" << "simulating" << me << false << true << "solid" << false << false << false;
        QTest::newRow("lobby") << "lobby" << "aiming" << me << false << true << "" << true << false << false;
        // The two answers are separate: with the group cleared, a finished game refuses the shot
        // yet still answers true for the call, whereas rolling balls above refuse both.
        QTest::newRow("finished") << "finished" << "finished" << me << false << true << "solid" << false << false << true;
        // While the cue ball is in hand and not yet placed, the phase does not hold the shot back.
        // Once it is placed, as in the next row, the phase counts again.
        QTest::newRow("ball in hand, any phase") << "active" << "ballInHand" << me << true << false << "stripe" << true << true << false;
        QTest::newRow("ball placed, odd phase") << "active" << "ballInHand" << me << true << true << "stripe" << true << false << false;
        QTest::newRow("group cleared") << "active" << "aiming" << me << false << true << "stripe" << false << true << true;
        // Every ball but the eight is down here, yet without a group no pocket can be called.
        QTest::newRow("no group") << "active" << "aiming" << me << false << true << "" << false << true << false;
    }
    void onlineRules()
    {
        QFETCH(QString, status);
        QFETCH(QString, phase);
        QFETCH(QString, turn);
        QFETCH(bool, ballInHand);
        QFETCH(bool, cuePlaced);
        QFETCH(QString, group);
        QFETCH(bool, ownBallsLeft);
        QFETCH(bool, canShoot);
        QFETCH(bool, canNominate);
        BilliardsGameModel game;
        game.id = QStringLiteral("g");
        game.status = status;
        game.phase = phase;
        game.turnPlayerId = turn;
        game.ballInHand = ballInHand;
        game.cueBallPlaced = cuePlaced;
        BilliardsPlayerModel mine;
        mine.userId = QStringLiteral("me");
        // A row without a group leaves the player's field at its default.
        if (!group.isEmpty())
            mine.group = group;
        BilliardsPlayerModel theirs;
        theirs.userId = QStringLiteral("other");
        game.players = {mine, theirs};
        // An empty group falls to the stripes side here; the step after the loop corrects the
        // balls for that case.
        const bool solid = group == QLatin1String("solid");
        for (int n = 0; n <= 15; ++n) {
            const bool own = solid ? (n >= 1 && n <= 7) : (n >= 9 && n <= 15);
            // A ball is down only if it belongs to the user's group and the row says that none of
            // that group is left.
            game.balls.append({n, 0, 0, 0, 0, own && !ownBallsLeft});
        }
        // With no group there are no own balls to clear, so everything except the cue ball and the
        // eight goes down. This makes sure the refusal comes from the missing group and not from
        // balls still on the table.
        if (group.isEmpty() && !ownBallsLeft) {
            for (auto& b : game.balls)
                b.pocketed = b.number != 0 && b.number != 8;
        }
        QCOMPARE(BilliardsOnlineModel::canShoot(game, QStringLiteral("me")), canShoot);
        QCOMPARE(BilliardsOnlineModel::canNominatePocket(game, QStringLiteral("me")), canNominate);
        // Without a game, or for a user who is not seated, neither.
        QVERIFY(!BilliardsOnlineModel::canShoot(std::nullopt, QStringLiteral("me")));
        // Asked about the same game that may have answered true for "me", so the refusal can come
        // only from the user not being seated.
        QVERIFY(!BilliardsOnlineModel::canShoot(game, QStringLiteral("stranger")));
        QVERIFY(!BilliardsOnlineModel::canNominatePocket(game, QString()));
    }

    void reconnectCountdown_data()
    {
        // Milliseconds become whole seconds rounded up, then held between 0 and 20: 12001 gives
        // 13, 1 gives 1, 60000 would be 60 and stops at 20.
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("rounded up") << qint64(12001) << 13;
        QTest::newRow("held at twenty") << qint64(60000) << 20;
        QTest::newRow("past, never negative") << qint64(-3000) << 0;
        QTest::newRow("last moment") << qint64(1) << 1;
    }
    void reconnectCountdown()
    {
        QFETCH(qint64, leftMs);
        QFETCH(int, seconds);
        // A fixed moment passed in as the present, so the result does not depend on the machine's
        // clock.
        const qint64 now = 1'700'000'000'000;
        QCOMPARE(BilliardsOnlineModel::reconnectSeconds(now + leftMs, now), seconds);
        // Without a deadline there is nothing to count down, hence 0.
        QCOMPARE(BilliardsOnlineModel::reconnectSeconds(std::nullopt, now), 0);
    }

    // The ring is full when the clock starts and gone when it runs out.
    void clockRingSweep()
    {
        QCOMPARE(BilliardsClockRing::sweepDegrees(0), 360.0);
        // The argument is the share of time used up: a quarter gone leaves 0.75 * 360 = 270
        // degrees. Past the end, 1.5 is held at 0 instead of going negative.
        QCOMPARE(BilliardsClockRing::sweepDegrees(0.25), 270.0);
        QCOMPARE(BilliardsClockRing::sweepDegrees(1), 0.0);
        QCOMPARE(BilliardsClockRing::sweepDegrees(1.5), 0.0);
    }

    // Minimising leaves the floating button; its tap removes it and opens the same game again
    // where it stood.
    void minimiseAndReopen_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << false << QStringLiteral("en");
        QTest::newRow("Arabic") << true << QStringLiteral("ar");
    }
    void minimiseAndReopen()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(QString, language);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        NavigationService::instance().resetTo(QStringLiteral("/room"));
        OpenedScreen s(false);
        QVERIFY(s.root);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.click(s.item("computerCard"));
        QTRY_VERIFY(s.item("level0"));
        s.click(s.item("level0"));
        QTRY_VERIFY(s.item("playView"));
        // Moves the cue ball away from its place at the break, so the reopened game can be told
        // from a fresh rack.
        s.table()->game()->setBallPosition(0, {-3.0, 1.0});

        QSignalSpy popped(&NavigationService::instance(), &NavigationService::routePopped);
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        s.click(s.item("minimizeControl"));
        // The route is popped, but s keeps its window alive, so the floating button still has
        // somewhere to be shown.
        QCOMPARE(popped.size(), 1);
        QQuickItem* icon = BilliardsOverlayManager::shown();
        QVERIFY(icon);
        QCOMPARE(icon->objectName(), QStringLiteral("billiards-floating-icon"));
        // It hangs on the window's content and not on the screen's root, so it does not depend on
        // the page that was minimised.
        QCOMPARE(icon->parentItem(), s.window.contentItem());
        // Against the right edge, centred vertically, whatever the reading direction.
        QTRY_COMPARE(icon->position(), QPointF(1000 - 80, (580 - 64) / 2));
        s.grab(QStringLiteral("billiards_minimized_%1.png").arg(language));

        // The button is 64 pixels wide and high, so (32, 32) is its centre.
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, icon->mapToScene({32, 32}).toPoint());
        QTRY_COMPARE(pushed.size(), 1);
        QVERIFY(!BilliardsOverlayManager::shown());
        QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("/billiards"));
        const QVariantMap args = pushed.first().at(1).toMap();
        // A game against the computer reopens as one, with the level picked above as level0 given
        // back as the word "easy".
        QCOMPARE(args.value("openOnline").toBool(), false);
        QCOMPARE(args.value("difficulty").toString(), QStringLiteral("easy"));

        // This screen has an engine and a window of its own and is given just the pushed route and
        // its arguments.
        OpenedScreen again(QStringLiteral("/billiards"), args);
        QVERIFY(again.root);
        // The game opens directly, without passing through the opening page or the level picker.
        QCOMPARE(again.model()->page(), QStringLiteral("computer"));
        QCOMPARE(again.table()->difficulty(), 0);
        const auto cue = again.table()->game()->ball(0);
        // The ball is tested for presence before its position is read, and the place must match
        // (-3, 1) to within a thousandth of a table unit.
        QVERIFY(cue && std::hypot(cue->position.x() + 3.0, cue->position.y() - 1.0) < 1e-3);
    }

    void floatingButtonPlace_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QPointF>("wanted");
        QTest::addColumn<QPointF>("drawn");
        // A start 80 from the right edge and centred: 1000 - 80 = 920 and (700 - 64) / 2 = 318.
        QTest::newRow("start") << QSizeF(1000, 700) << QPointF(-1, -1) << QPointF(920, 318);
        // A dragged button keeps 8 pixels from the edges, so the largest x is 1000 - 64 - 8 = 928.
        QTest::newRow("far right") << QSizeF(1000, 700) << QPointF(5000, 300) << QPointF(928, 300);
        QTest::newRow("above the top") << QSizeF(1000, 700) << QPointF(400, -90) << QPointF(400, 8);
        // The right limit would be 60 - 64 - 8 = -12, less than the left margin; the left margin
        // wins and x is 8.
        QTest::newRow("narrow window") << QSizeF(60, 700) << QPointF(30, 300) << QPointF(8, 300);
    }
    void floatingButtonPlace()
    {
        QFETCH(QSizeF, window);
        QFETCH(QPointF, wanted);
        QFETCH(QPointF, drawn);
        // A negative x marks the row that asks for the starting place. The row above the top has a
        // negative y only, so it still goes through the clamping.
        const QPointF at = wanted.x() < 0 ? BilliardsFloatingIcon::startPosition(window)
                                          : BilliardsFloatingIcon::clampedPosition(wanted, window);
        QCOMPARE(at, drawn);
    }

    // One button at a time: a second show keeps the first button and its action unless it
    // replaces it; without a window nothing is shown.
    void oneFloatingButton()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { width: 600; height: 400 }", QUrl());
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(page);
        // The page has not been put in a window yet, so there is nowhere to float the button and
        // show reports false.
        QCOMPARE(BilliardsOverlayManager::show(page.get(), [] {}), false);
        QQuickWindow window;
        window.resize(600, 400);
        page->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList ran;
        QVERIFY(BilliardsOverlayManager::show(page.get(), [&] { ran << "first"; }));
        QQuickItem* first = BilliardsOverlayManager::shown();
        // Returns true although the new action is dropped: the result says that a button is on
        // display, not that this call's action was taken.
        QVERIFY(BilliardsOverlayManager::show(page.get(), [&] { ran << "second"; }));
        QCOMPARE(BilliardsOverlayManager::shown(), first);
        QVERIFY(quick_probe::tap(first));
        QTRY_COMPARE(ran, QStringList{"first"});
        QVERIFY(!BilliardsOverlayManager::shown());

        QVERIFY(BilliardsOverlayManager::show(page.get(), [&] { ran << "first"; }));
        // The last argument asks for replacement. The "first" in the list compared below comes
        // from the earlier tap; the replaced button's action never runs.
        QVERIFY(BilliardsOverlayManager::show(page.get(), [&] { ran << "replaced"; }, true));
        QVERIFY(BilliardsOverlayManager::shown() != nullptr);
        QVERIFY(quick_probe::tap(BilliardsOverlayManager::shown()));
        QTRY_COMPARE(ran, (QStringList{"first", "replaced"}));
        // The tap has already taken the button away, so both calls check that removing with
        // nothing shown is allowed.
        BilliardsOverlayManager::remove();
        BilliardsOverlayManager::remove();
        QVERIFY(!BilliardsOverlayManager::shown());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code is
// included after it, under the file's own name.
QTEST_MAIN(TestBilliardsScreen)
#include "tst_billiards_screen.moc"
