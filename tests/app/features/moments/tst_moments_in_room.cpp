// The moments panel in the room window, end to end against the test backend: opened from the room
// menu and from a member's card, the feed of all rooms loaded for the signed-in user, and back
// clearing only the panel's flag while the room window stays.

#include "room_window_fixture.h"

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"
#include "features/moments/moments_feed_controller.h"

#include <QtCore/QJsonArray>

Q_IMPORT_QML_PLUGIN(Morvex_MomentsPlugin)

class TestMomentsInRoom : public QObject {
    Q_OBJECT

    RoomWindowFixture f;

    ChatBloc& bloc() { return *f.room->bloc; }

    QJsonArray received(const QString& op)
    {
        QJsonArray out;
        const QJsonArray all = f.backend->control("GET", "/__test/moments").toObject().value("received").toArray();
        for (const auto& v : all)
            if (v.toObject().value("op").toString() == op)
                out << v;
        return out;
    }

    // The signed-in user as member "m-me", two public moments of other rooms and one private one.
    void seedMoments()
    {
        auto& session = MainUserSession::instance();
        QVERIFY(session.user);
        session.user->memberRef = QStringLiteral("m-me");
        const QJsonObject seed{
            {"viewers", QJsonObject{{session.user->token, QJsonObject{{"userId", session.user->id}, {"memberId", "m-me"},
                                                                      {"username", "Tester"}}}}},
            {"moments", QJsonArray{QJsonObject{{"_id", "g1"}, {"member_id", "m-sara"}, {"text", "صباح الخير"},
                                               {"room_name", "غرفة السمر"},
                                               {"owner", QJsonObject{{"userId", "u-sara"}, {"username", "Sara"}}}},
                                   QJsonObject{{"_id", "g2"}, {"member_id", "m-omar"}, {"text", "Evening walk"},
                                               {"owner", QJsonObject{{"userId", "u-omar"}, {"username", "Omar"}}}},
                                   QJsonObject{{"_id", "p1"}, {"member_id", "m-omar"}, {"visibility", "private"},
                                               {"text", "only for friends"}}}}};
        QVERIFY(f.backend->control("POST", "/__test/moments/seed", seed).isObject());
    }

    QQuickItem* panel()
    {
        QQuickItem* slot = f.item(QStringLiteral("momentsPanel"));
        return slot && slot->isVisible() ? slot->property("item").value<QQuickItem*>() : nullptr;
    }

    MomentsFeedController* feed()
    {
        QQuickItem* screen = panel();
        auto* section = screen ? screen->property("feed").value<QQuickItem*>() : nullptr;
        return section ? section->property("controller").value<MomentsFeedController*>() : nullptr;
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase() { f.startBackend(); }

    void init()
    {
        f.prepare();
        f.enter();
        f.load(QSize(1100, 760));
    }

    void cleanup() { f.tearDown(); }

    void fromTheRoomMenu_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en";
        QTest::newRow("Arabic") << "ar";
    }
    void fromTheRoomMenu()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        seedMoments();
        int pops = 0;
        const auto popped = connect(&NavigationService::instance(), &NavigationService::routePopped, this, [&pops] { ++pops; });
        f.view()->menu()->favouriteLookup = [](const QString&, std::function<void(std::optional<bool>)> done) { done(false); };

        // The menu's moments entry, pressed once as the user does, once the pop-up has opened and
        // the entry stands still (before a frame has placed them they all sit at the top of the column).
        // The menu is made when it first opens.
        QVERIFY(!f.item<QObject>(QStringLiteral("roomMenu")));
        QVERIFY(quick_probe::tap(f.item(QStringLiteral("menuButton"))));
        QObject* menu = nullptr;
        QTRY_VERIFY((menu = f.item<QObject>(QStringLiteral("roomMenu"))) && menu->property("opened").toBool() && f.item(QStringLiteral("menuItem_10"))
                    && f.item(QStringLiteral("menuItem_10"))->isVisible());
        QVERIFY(quick_probe::tap(f.item(QStringLiteral("menuItem_10"))));
        QTRY_VERIFY(bloc().showGlobalMoments);
        QTRY_VERIFY(panel());
        QVERIFY(!f.item(QStringLiteral("usersSlot"))->isVisible());
        QVERIFY(panel()->height() > 300);
        QVERIFY(f.item(QStringLiteral("globalMomentsBack"))->isVisible());

        // The feed of all rooms: the public moments only, asked for with the own token and room.
        MomentsFeedController* c = nullptr;
        QTRY_VERIFY((c = feed()) != nullptr);
        QVERIFY(c->isGlobal());
        QCOMPARE(c->memberId(), QString("m-me"));
        QCOMPARE(c->userId(), MainUserSession::instance().user->id);
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading() && c->moments()->rowCount() == 2, 10000);
        QCOMPARE(c->loadError(), QString());
        const QJsonArray asked = received(QStringLiteral("global"));
        QCOMPARE(asked.size(), 1);
        const QJsonObject headers = asked.first().toObject().value("headers").toObject();
        QCOMPARE(headers.value("token").toString(), MainUserSession::instance().user->token);
        f.grab(QStringLiteral("moments_panel_") + locale, 800);

        // Back clears the flag only: the user list returns, no route is popped, the room stays.
        click(f.item(QStringLiteral("globalMomentsBack")));
        QTRY_VERIFY(!bloc().showGlobalMoments);
        QTRY_VERIFY(!panel());
        QTRY_VERIFY(f.item(QStringLiteral("usersSlot"))->isVisible());
        QCOMPARE(pops, 0);
        QVERIFY(f.page);
        QVERIFY(f.view()->hasRoom());
        disconnect(popped);
    }

    // A member's card offers the moments entry only for a registered member; it replaces an open
    // profile panel with the moments panel.
    void fromTheMemberCard()
    {
        seedMoments();
        QList<RemoteUser> users = RoomSession::instance().joinedUsers;
        users.append(RemoteUser::fromJson(QJsonObject{
            {"_id", "u-nour"}, {"username", "Nour"}, {"type", 20}, {"roomRef", "room-1"},
            {"can_public_chat", true}, {"server_can_public_chat", true}, {"member", QJsonObject{{"_id", "m-nour"}}}}));
        users.append(RemoteUser::fromJson(QJsonObject{{"_id", "u-guest"}, {"username", "Guest"}, {"type", 0},
                                                      {"roomRef", "room-1"}}));
        bloc().add(JoinedUsersListUpdate{users});
        QTRY_VERIFY(f.item(QStringLiteral("userRow_u-nour")));
        auto* pane = f.page->findChild<UsersPaneController*>();
        QVERIFY(pane);
        const auto values = [pane](const QString& id) {
            QStringList out;
            for (const MenuEntry& e : pane->rowMenuEntries(id))
                out << e.value;
            return out;
        };
        QVERIFY(values(QStringLiteral("u-nour")).contains(QStringLiteral("11")));
        QVERIFY(!values(QStringLiteral("u-guest")).contains(QStringLiteral("11")));

        pane->chooseRowEntry(QStringLiteral("u-nour"), QStringLiteral("10"));
        QTRY_VERIFY(f.item(QStringLiteral("profilePanel"))->isVisible());
        pane->chooseRowEntry(QStringLiteral("u-nour"), QStringLiteral("11"));
        QTRY_VERIFY(panel());
        QVERIFY(!bloc().showUserProfile);
        QTRY_VERIFY(!f.item(QStringLiteral("profilePanel"))->isVisible());
        MomentsFeedController* c = nullptr;
        QTRY_VERIFY((c = feed()) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading() && c->moments()->rowCount() == 2, 10000);
    }
};

QTEST_MAIN(TestMomentsInRoom)
#include "tst_moments_in_room.moc"
