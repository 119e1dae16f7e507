// The ludo sheet offscreen: the opening notices, creating and joining from the lobby, the board of
// a running game from the server's layout with the user's movable pawn, the game-over ranking and
// the exit warning; each grabbed in English and Arabic. Sent events are checked with their socket.

#include "features/games/ludo/ludo_board_item.h"
#include "features/games/ludo/ludo_overlay_manager.h"
#include "features/games/ludo/ludo_screen_model.h"
#include "features/games/ludo/ludo_sound_service.h"

#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "quick_probe.h"

#include "../billiards/fake_chat_repo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(Morvex_LudoPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

using SheetRepo = billiards_test::FakeChatRepo;

QJsonObject boardLayout()
{
    QFile file(QFINDTESTDATA("fixtures/board_layout.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("board layout fixture missing");
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject piece(int index, int position, int cell, int start)
{
    return {{"index", index}, {"position", position}, {"cellId", cell}, {"startCellId", start}};
}

// A two-seat game of "a" (red) and "b" (yellow).
QJsonObject game(const char* status, const QJsonObject& extra = {})
{
    QJsonObject g{
        {"id", "g1"}, {"status", status}, {"maxPlayers", 2}, {"hostId", "a"}, {"viewersCount", 3},
        {"layout", boardLayout()},
        {"players", QJsonArray{
            QJsonObject{{"userId", "a"}, {"name", "Amal"}, {"color", "red"}, {"ludoPoints", 1250},
                        {"pieces", QJsonArray{piece(0, 3, 3, 100), piece(1, -1, 101, 101), piece(2, -1, 102, 102), piece(3, -1, 103, 103)}}},
            QJsonObject{{"userId", "b"}, {"name", "بدر"}, {"color", "yellow"}, {"isAutoMode", true},
                        {"pieces", QJsonArray{piece(0, 0, 26, 108), piece(1, 0, 26, 109), piece(2, -1, 110, 110), piece(3, -1, 111, 111)}}},
        }},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        g.insert(it.key(), it.value());
    return g;
}

struct Sheet {
    std::shared_ptr<SheetRepo> repo = std::make_shared<SheetRepo>();
    std::shared_ptr<LudoCubit> cubit = std::make_shared<LudoCubit>(repo, std::make_shared<ServiceManager>(repo));
    QQmlEngine engine;
    QQuickWindow window;
    QObject* popup = nullptr;
    LudoScreenModel* model = nullptr;

    explicit Sheet(const QString& userId)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(480, 900);
        window.show();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Ludo/LudoScreen.qml")));
        if (!component.isReady()) {
            qWarning() << component.errors();
            return;
        }
        popup = component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(window.contentItem())}, {QStringLiteral("isMeeting"), false}});
        if (!popup) {
            qWarning() << component.errors();
            return;
        }
        model = popup->property("model").value<LudoScreenModel*>();
        model->setCubit(cubit);
        model->setUserId(userId);
        QMetaObject::invokeMethod(popup, "open");
    }
    ~Sheet() { delete popup; }

    QQuickItem* item(const char* name) const { return quick_probe::shown(window.contentItem(), QString::fromLatin1(name)); }
    bool click(const char* name)
    {
        QQuickItem* it = item(name);
        if (!it)
            return false;
        // The sheet settles into place over its first rounds of events (mirrored for right to
        // left): the click waits until the item is in the window and stays put between two looks.
        const auto centre = [it] { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)); };
        QPointF last(-1e9, -1e9);
        const bool settled = QTest::qWaitFor([&] {
            const QPointF now = centre();
            const bool same = now == last;
            last = now;
            return same && window.contentItem()->contains(now);
        }, 5000);
        if (!settled)
            return false;
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre().toPoint());
        return true;
    }
    void grab(const QString& name)
    {
        QTest::qWait(50); // let the scene settle before grabbing
        window.grabWindow().save(QDir(quick_probe::screensDir()).filePath(name));
    }
};

} // namespace

class TestLudoScreen : public QObject {
    Q_OBJECT

private slots:
    void init() { LudoSoundService::muted = true; }
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    void views_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("en") << false;
        QTest::newRow("ar") << true;
    }

    void views()
    {
        QFETCH(bool, rightToLeft);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const QString lang = rightToLeft ? QStringLiteral("ar") : QStringLiteral("en");
        Sheet s(QStringLiteral("b"));
        QVERIFY(s.popup);

        // The room's chat stands over the game, 160 px above the sheet and across its width.
        QList<QQuickItem*> overlays;
        quick_probe::collect(s.window.contentItem(), QStringLiteral("ludoChatOverlay"), overlays);
        QCOMPARE(overlays.size(), 1);
        QTRY_COMPARE(overlays.first()->mapToScene(QPointF(0, 0)).y(), s.popup->property("y").toReal() - 160);
        QTRY_COMPARE(overlays.first()->width(), qreal(s.window.width()));

        // Opening: viewer first, the state 150 ms later, on the room socket.
        QCOMPARE(s.repo->events(), QStringList{"ludo:viewer-join"});
        QTRY_COMPARE(s.repo->events(), (QStringList{"ludo:viewer-join", "ludo:get-state"}));
        QVERIFY(!s.repo->sent.last().isMeeting);

        // Creation: four players chosen; picking two shows the colour pairs.
        QTRY_VERIFY(s.item("ludoCreationView"));
        QVERIFY(!s.item("ludoPair-red-yellow"));
        QVERIFY(s.click("ludoCount2"));
        QTRY_VERIFY(s.item("ludoPair-green-blue"));
        s.grab(QStringLiteral("ludo_create_%1.png").arg(lang));
        QVERIFY(s.click("ludoPair-green-blue"));
        QVERIFY(s.click("ludoCreateButton"));
        QCOMPARE(s.repo->sent.last().event, QStringLiteral("ludo:create"));
        QCOMPARE(s.repo->sent.last().object(), (QJsonObject{{"maxPlayers", 2}, {"layout", "green-blue"}}));

        // The lobby of someone else's game: one seat free, the user may join.
        QJsonObject lobby = game("lobby");
        QJsonArray onlyHost{lobby.value("players").toArray().at(0)};
        lobby.insert("players", onlyHost);
        s.repo->deliver("ludo:state", lobby);
        QTRY_VERIFY(s.item("ludoLobbyView"));
        QCOMPARE(s.item("ludoCountLine")->property("text").toString(), QStringLiteral("عدد اللاعبين: 1/2"));
        QVERIFY(s.item("ludoJoinButton"));
        s.grab(QStringLiteral("ludo_lobby_%1.png").arg(lang));
        QVERIFY(s.click("ludoEmptySeat0"));
        QCOMPARE(s.repo->sent.last().event, QStringLiteral("ludo:join"));

        // Mid-game as player b: b's turn with a 6; only b's pawns in "availableMoves" answer.
        s.repo->deliver("ludo:state", game("playing", {{"turnPlayerId", "b"}, {"diceValue", 6}, {"lastDice", 6},
                                                       {"lastRollBy", "b"}, {"availableMoves", QJsonArray{1, 2}},
                                                       {"turnStartTime", QDateTime::currentMSecsSinceEpoch()},
                                                       {"turnTimeoutDuration", 30000}}));
        QTRY_VERIFY(s.item("ludoGameView"));
        s.grab(QStringLiteral("ludo_board_%1.png").arg(lang)); // also lets the layout settle
        auto* board = qobject_cast<LudoBoardItem*>(s.item("ludoBoard"));
        QVERIFY(board && board->hasLayout());
        const auto pawns = board->pawns();
        QCOMPARE(pawns.size(), 8);
        QStringList selectable;
        for (const auto& p : pawns) {
            QVERIFY(board->boardRect().contains(QPointF(p.x, p.y)));
            if (p.selectable)
                selectable << p.key;
        }
        QCOMPARE(selectable, (QStringList{"b-1", "b-2"}));
        // Two of b's pawns share cell 26: drawn smaller, side by side.
        const auto shared = std::count_if(pawns.cbegin(), pawns.cend(), [](const auto& p) { return p.cellId == 26; });
        QCOMPARE(shared, 2);
        QVERIFY(s.item("ludoPanel-red") && s.item("ludoPanel-yellow"));
        QVERIFY(!s.item("ludoBackButton")); // a player leaves through the exit button
        QCOMPARE(s.item("ludoViewers")->property("text").toString(), QStringLiteral("3"));

        // A tap on a pawn that may not move sends nothing; on one that may, the move.
        const int before = int(s.repo->sent.size());
        for (const auto& p : pawns) {
            if (p.key == QLatin1String("a-0"))
                QTest::mouseClick(&s.window, Qt::LeftButton, {}, board->mapToScene(QPointF(p.x, p.y)).toPoint());
        }
        QCOMPARE(int(s.repo->sent.size()), before);
        for (const auto& p : pawns) {
            if (p.key == QLatin1String("b-2"))
                QTest::mouseClick(&s.window, Qt::LeftButton, {}, board->mapToScene(QPointF(p.x, p.y)).toPoint());
        }
        QCOMPARE(s.repo->sent.last().event, QStringLiteral("ludo:move"));
        QCOMPARE(s.repo->sent.last().object(), (QJsonObject{{"pieceIndex", 2}}));

        // A tap on another player's auto badge asks to switch auto mode off.
        s.model->disableAutoMode();
        QCOMPARE(s.repo->sent.last().event, QStringLiteral("ludo:disable-auto-mode"));

        // Game over: the winners first, then the others.
        s.repo->deliver("ludo:state", game("finished", {{"winners", QJsonArray{"b"}}}));
        QTRY_VERIFY(s.item("ludoGameOver"));
        const QVariantList ranking = s.model->ranking();
        QCOMPARE(ranking.size(), 2);
        QCOMPARE(ranking[0].toMap().value("name").toString(), QStringLiteral("بدر"));
        QCOMPARE(ranking[1].toMap().value("rank").toInt(), 2);
        s.grab(QStringLiteral("ludo_gameover_%1.png").arg(lang));
        QVERIFY(s.click("ludoPlayAgain"));
        QCOMPARE(s.repo->sent.last().event, QStringLiteral("ludo:leave"));
        QTRY_VERIFY(s.item("ludoCreationView"));
    }

    void exitFromTheLobby_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("seated") << "a" << true;
        QTest::newRow("not seated") << "z" << false;
    }

    void exitFromTheLobby()
    {
        QFETCH(QString, userId);
        QFETCH(bool, leaves);
        Sheet s(userId);
        s.repo->deliver("ludo:state", game("lobby"));
        QTRY_VERIFY(s.item("ludoLobbyView"));
        QCOMPARE(s.model->exitKind(), QStringLiteral("setup"));
        QVERIFY(s.click("ludoExitButton"));
        QTRY_VERIFY(s.item("ludoExitYes"));
        QVERIFY(s.click("ludoExitYes"));
        QTRY_VERIFY(!s.popup->property("visible").toBool());
        QCOMPARE(s.repo->events().contains(QStringLiteral("ludo:leave")), leaves);
        QCOMPARE(s.repo->events().last(), QStringLiteral("ludo:viewer-leave"));
        QVERIFY(!s.cubit->state().game);
    }

    // The warning follows the game as it is when the exit is pressed, not as it was when the sheet
    // was built: a game that started after opening asks about forfeiting.
    void exitFromARunningGameWarnsOfTheForfeit()
    {
        Sheet s(QStringLiteral("a"));
        QTRY_VERIFY(s.item("ludoCreationView"));
        s.repo->deliver("ludo:state", game("playing", {{"turnPlayerId", "a"}}));
        QTRY_VERIFY(s.item("ludoGameView"));
        QVERIFY(s.click("ludoExitButton"));
        QTRY_VERIFY(s.item("ludoExitText"));
        QObject* dialog = s.popup->findChild<QObject*>(QStringLiteral("ludoExitDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("مغادرة اللعبة"));
        QCOMPARE(s.item("ludoExitText")->property("text").toString(),
                 QStringLiteral("سيتم اعتبارك منسحباً من الجولة الحالية. هل تريد بالتأكيد المغادرة؟"));
        QCOMPARE(s.item("ludoExitYes")->property("text").toString(), QStringLiteral("مغادرة"));
        QVERIFY(s.click("ludoExitYes"));
        QTRY_VERIFY(!s.popup->property("visible").toBool());
        QVERIFY(s.repo->events().contains(QStringLiteral("ludo:leave")));
    }

    // Opened by the games menu while the sheet sits minimised as the floating button: the spinner
    // shows until the server answers, and with no answer the creation view comes after 5 s.
    void openedOverTheFloatingButtonWaitsForTheServer()
    {
        QQuickWindow elsewhere;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem {}", QUrl());
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(page);
        page->setParentItem(elsewhere.contentItem());
        LudoOverlayManager::show(page.get(), [] {});
        QVERIFY(LudoOverlayManager::shown());

        Sheet s(QStringLiteral("z"));
        QTRY_COMPARE(s.repo->events(), (QStringList{"ludo:viewer-join", "ludo:get-state"}));
        QTRY_VERIFY(s.item("ludoSpinner"));
        QCOMPARE(s.model->page(), QStringLiteral("loading"));
        QTest::qWait(LudoScreenModel::kLoadingResetMs / 2);
        QCOMPARE(s.model->page(), QStringLiteral("loading"));
        QTRY_VERIFY_WITH_TIMEOUT(s.item("ludoCreationView"), LudoScreenModel::kLoadingResetMs);
        QVERIFY(!s.cubit->state().isLoading);
        QVERIFY(LudoOverlayManager::shown()); // the button stays
        LudoOverlayManager::remove();

        // An answer in time ends the wait: the game shows and the timer does not reset it later.
        LudoOverlayManager::show(page.get(), [] {});
        Sheet answered(QStringLiteral("z"));
        QTRY_VERIFY(answered.item("ludoSpinner"));
        answered.repo->deliver("ludo:state", game("lobby"));
        QTRY_VERIFY(answered.item("ludoLobbyView"));
        QTest::qWait(LudoScreenModel::kLoadingResetMs + 500);
        QVERIFY(answered.item("ludoLobbyView"));
        LudoOverlayManager::remove();
    }

    // A sheet minimised and never reopened (the room left meanwhile) gives its sounds back.
    void minimisingReleasesTheSheetsSounds()
    {
        LudoSoundService& sounds = LudoSoundService::instance();
        const int before = sounds.holders();
        {
            Sheet s(QStringLiteral("z"));
            s.repo->deliver("ludo:state", game("playing", {{"turnPlayerId", "a"}}));
            QTRY_VERIFY(s.item("ludoBoard"));
            QVERIFY(sounds.holders() > before);
            QVERIFY(s.click("ludoMinimizeButton"));
            QTRY_VERIFY(!s.popup->property("visible").toBool());
        }
        QCOMPARE(sounds.holders(), before);
        LudoOverlayManager::remove();
    }

    void viewerBackLeavesOnlyAsViewer()
    {
        Sheet s(QStringLiteral("z"));
        s.repo->deliver("ludo:state", game("playing", {{"turnPlayerId", "a"}}));
        QTRY_VERIFY(s.item("ludoBackButton"));
        QVERIFY(s.click("ludoBackButton"));
        QTRY_VERIFY(!s.popup->property("visible").toBool());
        QVERIFY(!s.repo->events().contains(QStringLiteral("ludo:leave")));
        QCOMPARE(s.repo->events().last(), QStringLiteral("ludo:viewer-leave"));
        QVERIFY(s.cubit->state().game); // the game stays in the holder
    }

    // Minimising keeps the user watching and the game held, and leaves one floating button in
    // the window; a second minimise replaces it; its tap removes it and opens the sheet again.
    void minimiseToTheFloatingButton_data() { views_data(); }
    void minimiseToTheFloatingButton()
    {
        QFETCH(bool, rightToLeft);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        Sheet s(QStringLiteral("z"));
        QVERIFY(s.popup);
        s.repo->deliver("ludo:state", game("playing", {{"turnPlayerId", "a"}}));
        QTRY_VERIFY(s.item("ludoMinimizeButton"));
        QVERIFY(s.click("ludoMinimizeButton"));
        QTRY_VERIFY(!s.popup->property("visible").toBool());
        QVERIFY(!s.repo->events().contains(QStringLiteral("ludo:viewer-leave")));
        QVERIFY(s.cubit->state().game);

        QQuickItem* icon = LudoOverlayManager::shown();
        QVERIFY(icon);
        QCOMPARE(icon->objectName(), QStringLiteral("ludo-floating-icon"));
        QCOMPARE(icon->parentItem(), s.window.contentItem());
        QCOMPARE(icon->size(), QSizeF(60, 60));
        // Against the right edge, centred vertically, whatever the reading direction.
        QTRY_COMPARE(icon->position(), QPointF(480 - 76, (900 - 60) / 2));
        s.grab(QStringLiteral("ludo_minimized_%1.png").arg(rightToLeft ? "ar" : "en"));

        // Shown again from a view of the same window: the button is replaced.
        QQmlComponent pageComponent(&s.engine);
        pageComponent.setData("import QtQuick\nItem {}", QUrl());
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(pageComponent.create()));
        QVERIFY(page);
        page->setParentItem(s.window.contentItem());
        QStringList ran;
        LudoOverlayManager::show(page.get(), [&] { ran << "second"; });
        QVERIFY(LudoOverlayManager::shown() != nullptr);
        QVERIFY(LudoOverlayManager::shown() != icon);
        icon = LudoOverlayManager::shown();
        QTRY_COMPARE(icon->position(), QPointF(480 - 76, (900 - 60) / 2));
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, icon->mapToScene({30, 30}).toPoint());
        QCOMPARE(ran, QStringList{"second"});
        QVERIFY(!LudoOverlayManager::shown());

        // The sheet's own button reopens the sheet, as a 0.72 sheet on the same socket.
        Sheet again(QStringLiteral("z"));
        again.repo->deliver("ludo:state", game("playing", {{"turnPlayerId", "a"}}));
        QTRY_VERIFY(again.item("ludoMinimizeButton"));
        QVERIFY(again.click("ludoMinimizeButton"));
        QTRY_VERIFY(LudoOverlayManager::shown());
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QQuickItem* button = LudoOverlayManager::shown();
        QTest::mouseClick(&again.window, Qt::LeftButton, {}, button->mapToScene({30, 30}).toPoint());
        QTRY_COMPARE(dialogs.size(), 1);
        QVERIFY(!LudoOverlayManager::shown());
        QCOMPARE(dialogs.first().at(0).toString(), QStringLiteral("ludoScreen"));
        const QVariantMap args = dialogs.first().at(1).toMap();
        QCOMPARE(args.value("isMeeting"), QVariant(false));
        QCOMPARE(args.value("heightFactor").toDouble(), 0.72);
    }

    // Nothing floats without a window; removal (as on leaving the room) takes the button away and
    // a second removal is harmless.
    void floatingButtonNeedsAWindow()
    {
        QQuickWindow window;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem {}", QUrl());
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(page);
        LudoOverlayManager::show(page.get(), [] {});
        QVERIFY(!LudoOverlayManager::shown()); // no window yet: nothing shown
        page->setParentItem(window.contentItem());
        LudoOverlayManager::show(page.get(), [] {});
        QPointer<QQuickItem> shown = LudoOverlayManager::shown();
        QVERIFY(shown);
        LudoOverlayManager::remove();
        LudoOverlayManager::remove();
        QVERIFY(!LudoOverlayManager::shown());
        QTRY_VERIFY(!shown);
    }

    void registeredForTheGamesMenu()
    {
        LudoScreenModel::registerDialog();
        QVERIFY(DialogRegistry::instance().hasView(QStringLiteral("ludoScreen")));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, DialogRegistry::instance().viewFor(QStringLiteral("ludoScreen")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

    void compactNumbers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1k";
        QTest::newRow("1234") << qint64(1234) << "1.2k";
        QTest::newRow("1250") << qint64(1250) << "1.3k";
        QTest::newRow("-2500") << qint64(-2500) << "-2.5k";
        QTest::newRow("999999") << qint64(999999) << "1000.0k";
        QTest::newRow("2000000") << qint64(2000000) << "2M";
        QTest::newRow("1999999") << qint64(1999999) << "2.0M";
    }

    void compactNumbers()
    {
        QFETCH(qint64, value);
        QTEST(LudoScreenModel::compactNumber(value), "text");
    }
};

QTEST_MAIN(TestLudoScreen)
#include "tst_ludo_screen.moc"
