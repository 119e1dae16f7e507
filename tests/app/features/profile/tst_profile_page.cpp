// The profile page in the room window, end to end against the test backend: a member's profile
// opened from the user list as the side panel, liked, a picture opened and commented, a gift sent
// from the member card, and the panel closed again; two profile pages open at once; the own profile
// in the meeting window, as the meeting's user.

#include "meeting_window_fixture.h"

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"
#include "features/profile/profile_gift.h"
#include "features/profile/profile_image_preview.h"
#include "features/profile/user_profile_controller.h"
#include "core/services/custom_alert.h"
#include "core/services/user_moderation_service.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>

// Drives the profile page through its real QML items and controllers, then checks the outcome
// three ways: on the page, in the session singletons and in the backend's recorded state. Each
// test seeds the same members, opens a profile and polls until the asynchronous load has landed,
// since events, requests and QML loading finish later than the call that starts them. In the room
// and meeting windows a user row's menu opens the page as a panel, while the pushed-page tests
// create the QML component themselves. The fixture is shared by the tests, so each one runs
// between init and cleanup, and state that would outlast that is undone by the test itself.
Q_IMPORT_QML_PLUGIN(Morvex_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MomentsPlugin)

class TestProfilePage : public QObject {
    Q_OBJECT

    RoomWindowFixture f;

    // Sends one control request to the test backend and returns its JSON answer. The Undefined
    // default stands for a request without a body, as the GET in store() uses it.
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return f.backend->control(method, path, body);
    }
    // Asks the backend again on each call, so a check that polls through it sees changes made
    // since the last try.
    QJsonObject store() { return control("GET", "/__test/profiles").toObject(); }
    // An id the backend does not know yields an empty object, because each missing step in the
    // chain converts to one; the comparison then fails on the value instead of crashing.
    QJsonObject member(const QString& id) { return store().value("members").toObject().value(id).toObject(); }
    ChatBloc& bloc() { return *f.room->bloc; }

    // The signed-in member "m-me" with 10 likes, and Nour ("m-nour", two album pictures) in the room.
    void seedMembers()
    {
        // The own member is written twice on purpose: into the session, which the client reads for
        // the gift balance, and into the backend, which counts likes and gifts. Both start at 10
        // likes and must stay equal, or the balance checks would compare different starting
        // points.
        auto& session = MainUserSession::instance();
        QVERIFY(session.user);
        FileModel own;
        own.id = QStringLiteral("m-me");
        own.likes = 10;
        session.user->member = own;
        // Ties the session's token to m-me on the backend. Without it a like or comment sent with
        // that token could not be credited to this member.
        control("POST", "/__test/profiles/token", QJsonObject{{"token", session.user->token}, {"memberId", "m-me"}});
        control("POST", "/__test/profiles/member",
                QJsonObject{{"id", "m-me"}, {"profile", QJsonObject{{"username", "Tester"}, {"likes", 10}}}});
        control("POST", "/__test/profiles/member",
                QJsonObject{{"id", "m-nour"},
                            {"profile", QJsonObject{{"username", "Nour"}, {"nickname", "نور الهدى"}, {"likes", 5},
                                                    {"job", "Designer"}, {"ludoPoints", 1500}, {"about", "Hello there"}}},
                            {"photoCount", 2}});
        // Lina exists on the backend alone and is not added to the room's users, so no row opens
        // her profile; the tests that need her create a page with her record.
        control("POST", "/__test/profiles/member",
                QJsonObject{{"id", "m-lina"}, {"profile", QJsonObject{{"username", "Lina"}, {"likes", 2500000}}}});
        // Works on a copy of the joined users and hands the whole list to the bloc, so those
        // already in the room stay in it and Nour is added at the end.
        QList<RemoteUser> users = RoomSession::instance().joinedUsers;
        users.append(RemoteUser::fromJson(QJsonObject{
            {"_id", "u-nour"}, {"username", "Nour"}, {"type", 20}, {"roomRef", "room-1"},
            {"can_public_chat", true}, {"server_can_public_chat", true},
            {"member", QJsonObject{{"_id", "m-nour"}, {"likes", 5}, {"settings", QJsonObject{{"can_album", true}}}}}}));
        // The list is applied through an event, so the row is polled for; callers may choose
        // entries of Nour's row as soon as this returns.
        bloc().add(JoinedUsersListUpdate{users});
        QTRY_VERIFY(f.item(QStringLiteral("userRow_u-nour")));
    }

    // Looks the controller up below the room page on each call and gives null when the page has
    // none.
    UsersPaneController* usersPane() { return f.page->findChild<UsersPaneController*>(); }

    // The panel's controller, or null while the panel is absent, hidden or has not loaded its page
    // yet. Null therefore serves both ways: tests poll for a non-null result after opening and for
    // null after going back.
    UserProFileController* panelController()
    {
        QQuickItem* panel = f.item(QStringLiteral("profilePanel"));
        if (!panel || !panel->isVisible())
            return nullptr;
        auto* page = panel->property("item").value<QQuickItem*>();
        return page ? page->property("controller").value<UserProFileController*>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Started once for all tests, whereas the windows and sessions are prepared afresh before
        // each one.
        f.startBackend();
        // The moderation lists live in the preference file of a named program, here a test one.
        QStandardPaths::setTestModeEnabled(true);
        // Set before any test runs, because the default preference location is derived from these
        // two names.
        QCoreApplication::setOrganizationName(QStringLiteral("morvex-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_profile_page"));
    }

    void init()
    {
        // The order matters: the room is entered before the window is loaded, so the page is built
        // on a joined room.
        f.prepare();
        f.enter();
        f.load(QSize(1100, 760));
    }

    // Qt Test calls this after a failed test too, so a check that returns early still leaves the
    // next test a torn-down fixture.
    void cleanup() { f.tearDown(); }

    void profileFromTheUserList_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en";
        QTest::newRow("Arabic") << "ar";
    }
    void profileFromTheUserList()
    {
        QFETCH(QString, locale);
        // Switched before the page exists, so the page is built in this language. The texts
        // compared below are the same for both rows, including the Arabic comment label.
        f.loc->setLocale(locale);
        seedMembers();
        int pops = 0;
        // Counts route pops from the start, so the zero at the end covers the whole visit and not
        // just the final step back.
        const auto popped = connect(&NavigationService::instance(), &NavigationService::routePopped, this, [&pops] { ++pops; });
        // Filled when the gift dialog is requested. A QPointer turns null if the controller is
        // destroyed, so a closed dialog leaves no dangling pointer.
        QPointer<ProfileGiftController> gift;
        const auto dialogs = connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                                     [&gift](const QString& name, const QVariantMap& args) {
                                         if (name == QLatin1String("profileGift"))
                                             gift = qobject_cast<ProfileGiftController*>(
                                                 args.value(QStringLiteral("dialog")).value<QObject*>());
                                     });

        // The member card's "show profile" opens the panel in place of the user list.
        UsersPaneController* pane = usersPane();
        QVERIFY(pane);
        QVERIFY(pane->rowMenu(QStringLiteral("u-nour")).size() > 0);
        pane->chooseRowEntry(QStringLiteral("u-nour"), QStringLiteral("10"));
        UserProFileController* c = nullptr;
        // The assignment sits inside the polled expression: it runs again on each try, and c ends
        // up holding the controller from the try that succeeded.
        QTRY_VERIFY((c = panelController()) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(c->hasData(), 10000);
        QVERIFY(!f.item(QStringLiteral("usersSlot"))->isVisible());
        QCOMPARE(c->memberId(), QString("m-nour"));
        // Nour is not the signed-in member, which is why the like and report buttons are expected
        // below.
        QVERIFY(!c->isMe());
        QCOMPARE(c->data().value("username").toString(), QString("Nour"));
        QCOMPARE(f.item(QStringLiteral("profileName"))->property("text").toString(), QString("Nour"));
        QVERIFY(f.item(QStringLiteral("profileLike"))->isVisible());
        QVERIFY(f.item(QStringLiteral("profileReport"))->isVisible());
        QTRY_VERIFY(!c->countdownText().isEmpty());
        f.grab(QStringLiteral("profile_panel_") + locale);

        // Like: the backend counts it for the signed-in member; the count shown is the server's.
        const QJsonObject info = store().value("received").toArray().first().toObject();
        // The first recorded request is the profile load, which has to carry the signed-in user's
        // token and the current room's id.
        QCOMPARE(info.value("token").toString(), MainUserSession::instance().user->token);
        QCOMPARE(info.value("room_id").toString(), RoomSession::instance().roomModel->id);
        c->like();
        QTRY_VERIFY(c->isLiked());
        // The stored id is the one seedMembers tied to the session's token; the list must hold it
        // exactly once.
        QCOMPARE(member("m-nour").value("likedBy").toArray(), QJsonArray({"m-me"}));
        // Nour was seeded with 5 likes, and one like makes 6.
        QCOMPARE(f.item(QStringLiteral("profileLikes"))->property("value").toString(), QString("6"));
        NavigationService::instance().closeDialogs(); // the server's "liked" alert

        // A picture of the album, and a comment on it.
        c->openPreview(1);
        QTRY_VERIFY(f.item(QStringLiteral("previewProfileImg")));
        // The preview belongs to the open picture: it is present from here until back() below,
        // after which the controller returns null for it.
        ProfileImagePreview* preview = c->preview();
        QVERIFY(preview && !preview->ownAlbumPicture());
        QVERIFY(f.item(QStringLiteral("previewReport"))->isVisible());
        QVERIFY(!f.item(QStringLiteral("previewDelete"))->isVisible());
        preview->openComments();
        QTRY_VERIFY(preview->dialogOpen());
        QTRY_VERIFY(f.item(QStringLiteral("profileNoComments")) && f.item(QStringLiteral("profileNoComments"))->isVisible());
        f.grab(QStringLiteral("profile_comments_") + locale);
        // The spy is attached before the comment is sent, so the signal cannot slip past it.
        QSignalSpy sent(preview, &ProfileImagePreview::commentSent);
        preview->sendComment(QStringLiteral("صورة جميلة"));
        // wait() returns true only for a signal that arrives while it runs, so the comment's
        // completion has to come from the event loop, after the server's answer.
        QVERIFY(sent.wait(5000));
        // Comments are keyed by member id and picture id. openPreview(1) counts from zero, so it
        // is the second of the two album pictures, whose id ends in 2.
        const QJsonArray comments = store().value("comments").toObject().value("m-nour/img-m-nour-2").toArray();
        QCOMPARE(comments.size(), 1);
        QCOMPARE(comments.first().toObject().value("body").toString(), QString("صورة جميلة"));
        QCOMPARE(comments.first().toObject().value("userRef").toObject().value("_id").toString(), QString("m-me"));
        QCOMPARE(preview->commentsLabel(), QString("1 تعليق"));
        f.grab(QStringLiteral("profile_picture_") + locale);
        preview->back();
        QTRY_VERIFY(!c->preview());

        // A gift from the member card: the backend moves the likes, the session keeps the new balance.
        pane->chooseRowEntry(QStringLiteral("u-nour"), QStringLiteral("gift"));
        QTRY_VERIFY(gift);
        // The balance comes from the session's own member, still at the seeded 10: liking someone
        // costs the giver nothing.
        QCOMPARE(gift->balance(), qint64(10));
        gift->setAmountText(QStringLiteral("3"));
        gift->submit();
        // Compares the entire gift list, so a second or doubled gift would fail as well as a wrong
        // amount.
        QTRY_COMPARE(store().value("gifts").toArray(),
                     QJsonArray({QJsonObject{{"from", "m-me"}, {"to", "m-nour"}, {"amount", 3}}}));
        // 10 likes minus the 3 given leaves 7 in the session, without a new sign-in or profile
        // load.
        QTRY_COMPARE(MainUserSession::instance().user->member->likes, qint64(7));
        // The room's copy of Nour must follow too: 5 seeded, plus 1 from the like, plus 3 from the
        // gift, makes 9. Records without a member are passed over before likes is read.
        QTRY_VERIFY(std::any_of(RoomSession::instance().joinedUsers.cbegin(), RoomSession::instance().joinedUsers.cend(),
                                [](const RemoteUser& u) { return u.id == "u-nour" && u.member && u.member->likes == 9; }));

        // Back clears the panel's flag: the user list returns and no route is popped.
        c->back();
        QTRY_VERIFY(!panelController());
        QVERIFY(!bloc().showUserProfile);
        QTRY_VERIFY(f.item(QStringLiteral("usersSlot"))->isVisible());
        QCOMPARE(pops, 0);
        // The lambdas hold references to locals, while their receiver, the test object, lives on
        // into the next data row. The links must be cut before those locals go out of scope.
        disconnect(popped);
        disconnect(dialogs);
    }

    // A failed load in the panel shows its message and a retry that loads the profile.
    void failedLoadInThePanel()
    {
        seedMembers();
        // Makes the profile load fail before the panel opens. The test does nothing to lift the
        // failure before tapping retry, so it relies on the first load using it up.
        control("POST", "/__test/profiles/fail", QJsonObject{{"mode", "500"}, {"path", "/info"}});
        usersPane()->chooseRowEntry(QStringLiteral("u-nour"), QStringLiteral("10"));
        UserProFileController* c = nullptr;
        QTRY_VERIFY((c = panelController()) != nullptr);
        QTRY_VERIFY(c->loadFailed());
        QVERIFY(f.item(QStringLiteral("profileLoadFailed"))->isVisible());
        // The failure view and the content exclude each other: the content is hidden here and
        // shown once the retry has loaded data.
        QVERIFY(!f.item(QStringLiteral("profileContent"))->isVisible());
        f.grab(QStringLiteral("profile_failed_en"));
        QVERIFY(quick_probe::tap(f.item(QStringLiteral("profileRetry"))));
        QTRY_VERIFY(c->hasData());
        QVERIFY(f.item(QStringLiteral("profileContent"))->isVisible());
    }

    // The member's shield (the member record's "user_shield", a web address) is drawn beside the
    // name, 50 by 50; an address of another kind draws no shield.
    void shieldBesideTheName_data()
    {
        QTest::addColumn<QString>("shield");
        QTest::addColumn<bool>("drawn");
        // The %1 marker is replaced by the backend's port inside the test, so the picture is
        // fetched from the test backend.
        QTest::newRow("web address") << "http://127.0.0.1:%1/lobby/images/badge_gold.png" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
    }
    void shieldBesideTheName()
    {
        QFETCH(QString, shield);
        QFETCH(bool, drawn);
        seedMembers();
        // Only an address with a marker goes through arg(), which would print a warning for one
        // without it.
        const QString address = shield.contains("%1") ? shield.arg(f.backend->restPort()) : shield;
        // The profile seeded on the backend names no shield, so the address is put on the member
        // record of the joined user and reaches the page from there.
        QList<RemoteUser> users = RoomSession::instance().joinedUsers;
        for (RemoteUser& u : users)
            if (u.id == QLatin1String("u-nour") && u.member)
                u.member->userShield = address;
        bloc().add(JoinedUsersListUpdate{users});

        // The row's menu, as a person opens it, and its profile entry.
        QQuickItem* row = nullptr;
        // Polled again after the new list is sent, as the update may rebuild the row.
        QTRY_VERIFY((row = f.item(QStringLiteral("userRow_u-nour"))));
        QVERIFY(quick_probe::tap(row));
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = f.item(QStringLiteral("menuEntry_10"))) && entry->isVisible());
        QVERIFY(quick_probe::tap(entry));
        UserProFileController* c = nullptr;
        QTRY_VERIFY((c = panelController()) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(c->hasData(), 10000);

        QQuickItem* image = f.item(QStringLiteral("profileShield"));
        QVERIFY(image);
        QCOMPARE(image->isVisible(), drawn);
        if (!drawn) {
            // Being hidden is not enough: an empty source means the refused address was not even
            // given to the image to load.
            QVERIFY(image->property("source").toUrl().isEmpty());
            return;
        }
        QCOMPARE(image->property("source").toUrl(), QUrl(address));
        // The source is set at once but the picture arrives over the network, so the status is
        // polled while the source is compared directly.
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(image->width(), 50.0);
        QCOMPARE(image->height(), 50.0);
        // Before the name on the page's right-to-left line: on its right.
        QQuickItem* name = f.item(QStringLiteral("profileName"));
        // Compares the image's left edge with the name's right edge in scene coordinates, since
        // the two may have different parents. A name at x 200 that is 80 wide ends at 280, so the
        // shield must start at 280 or further right.
        QVERIFY(image->mapToScene(QPointF(0, 0)).x() >= name->mapToScene(QPointF(name->width(), 0)).x());
        f.grab(QStringLiteral("profile_shield"));
    }

    // The meeting window's panel shows the profile as the meeting's signed-in user sees it: the
    // own profile offers no report, block, like or editor, and its requests carry the meeting
    // user's token and the meeting's reference.
    void ownProfileInTheMeetingWindow()
    {
        // The using declarations make the listed fixture members public in this local struct, so
        // the test can call the steps one by one. It is built on the room fixture f, which has to
        // outlive it.
        struct Meeting : MeetingWindowFixture {
            using MeetingWindowFixture::MeetingWindowFixture;
            using MeetingWindowFixture::applyMeetingStart;
            using MeetingWindowFixture::close;
            using MeetingWindowFixture::m_meetingPage;
            using MeetingWindowFixture::meetingItem;
            using MeetingWindowFixture::openMeetingWindow;
            using MeetingWindowFixture::startMeetingController;
        } meeting(f);
        seedMembers();
        meeting.startMeetingController();
        // A failed check inside a helper returns from that helper alone, so the test has to ask
        // for itself whether to go on.
        QVERIFY(!QTest::currentTestFailed());
        meeting.applyMeetingStart();
        auto& users = MainUserSession::instance();
        // Set after the meeting start has been applied and before the window opens, so the
        // profile's first request already carries it. The backend ties this token to m-me, the
        // same member as the room's token, which lets the test tell whose token was sent while the
        // member stays the same.
        users.meetingUser->token = QStringLiteral("tok-meeting-self");
        control("POST", "/__test/profiles/token", QJsonObject{{"token", "tok-meeting-self"}, {"memberId", "m-me"}});
        meeting.openMeetingWindow();
        QVERIFY(!QTest::currentTestFailed());

        // The own row's menu, opened as the meeting's rows open it (secondary button, at the pointer).
        QVERIFY(room_window::chooseRowEntry(meeting.m_meetingPage->window()->contentItem(),
                                            meeting_fixture::kMeetingSelfId, QStringLiteral("10"), Qt::RightButton));
        UserProFileController* c = nullptr;
        // Does the work of panelController() for the meeting's window, which that helper does not
        // search. The lambda is called in place, so each try looks the panel up anew.
        QTRY_VERIFY_WITH_TIMEOUT((c = [&]() -> UserProFileController* {
            QQuickItem* panel = meeting.meetingItem(QStringLiteral("profilePanel"));
            auto* page = panel && panel->isVisible() ? panel->property("item").value<QQuickItem*>() : nullptr;
            return page ? page->property("controller").value<UserProFileController*>() : nullptr;
        }()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(c->hasData(), 10000);
        QVERIFY(c->isMe());
        QCOMPARE(c->token(), QStringLiteral("tok-meeting-self"));
        // The buttons must exist but be hidden; the name is passed as the message so that a
        // failure tells which one was shown.
        for (const char* name : {"profileReport", "profileBlock", "profileLike", "profileEdit"})
            QVERIFY2(!meeting.meetingItem(QString::fromLatin1(name))->isVisible(), name);
        // The last recorded request is taken, so earlier traffic from the room does not matter.
        const QJsonObject info = store().value("received").toArray().last().toObject();
        QCOMPARE(info.value("token").toString(), QStringLiteral("tok-meeting-self"));
        QCOMPARE(info.value("room_id").toString(), meeting_fixture::kMeetingId);
        // Closed here, before cleanup tears down the room fixture that the meeting was built on.
        meeting.close();
    }

    // A second profile page (as a message's menu pushes it) beside the panel: each its own member.
    void twoProfilesAtOnce()
    {
        seedMembers();
        usersPane()->chooseRowEntry(QStringLiteral("u-nour"), QStringLiteral("10"));
        UserProFileController* panel = nullptr;
        QTRY_VERIFY((panel = panelController()) != nullptr);
        QQmlComponent component(f.engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Profile/UserProfile.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The user and room are given as initial properties, so they are in place before the page
        // completes and its load can use them. The unique_ptr owns the page: setParentItem below
        // sets the visual parent and leaves ownership alone. Declared after the component, the
        // page is destroyed before it, and before cleanup removes the engine.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"form", "page"},
             {"roomId", RoomSession::instance().roomModel->id},
             {"user", QVariantMap{{"_id", "u-lina"}, {"username", "Lina"}, {"member", QVariantMap{{"_id", "m-lina"}}}}}}));
        auto* page = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(page);
        page->setParentItem(f.root());
        // The page covers x 420 to 820 of the 1100 wide window, clear of its left part.
        page->setX(420);
        page->setWidth(400);
        page->setHeight(700);
        auto* second = page->property("controller").value<UserProFileController*>();
        // Two distinct controllers are the precondition for the name checks below: with a shared
        // one, the later load would overwrite the earlier member.
        QVERIFY(second && second != panel);
        QTRY_VERIFY(panel->hasData() && second->hasData());
        QCOMPARE(panel->data().value("username").toString(), QString("Nour"));
        QCOMPARE(second->data().value("username").toString(), QString("Lina"));
        // Outside a meeting, a pushed page uses the signed-in user's token.
        QCOMPARE(second->token(), MainUserSession::instance().user->token);
        f.grab(QStringLiteral("profile_two_pages_en"));
    }

    // Block from a profile page: done (toast, the page leaves) only when the block was stored; a
    // member record without an id stores nothing and the page stays with the failure shown.
    void blockFromTheProfile_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << "u-lina" << true;
        QTest::newRow("nothing to store") << "" << false;
    }
    void blockFromTheProfile()
    {
        QFETCH(QString, userId);
        QFETCH(bool, stored);
        seedMembers();
        QVariantMap user{{"username", "Lina"}, {"member", QVariantMap{{"_id", "m-lina"}}}};
        // For the second data row the key is left out altogether, rather than set to an empty
        // string.
        if (!userId.isEmpty())
            user.insert("_id", userId);
        QQmlComponent component(f.engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Profile/UserProfile.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"form", "page"}, {"roomId", RoomSession::instance().roomModel->id}, {"user", user}}));
        auto* page = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(page);
        page->setParentItem(f.root());
        page->setWidth(400);
        page->setHeight(700);
        auto* c = page->property("controller").value<UserProFileController*>();
        QVERIFY(c);
        // The load must be finished before the block button is looked for and clicked.
        QTRY_VERIFY(c->hasData());
        // This spy and the two links below are attached before the click, so everything the block
        // sets off is recorded.
        QSignalSpy left(c, &UserProFileController::leaveRequested);
        QStringList toasts;
        const auto toastLink = connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                                       [&toasts](const QString& text) { toasts << text; });
        QStringList alerts;
        // The signal also carries the dialog's arguments; Qt lets a slot take fewer parameters,
        // and the name is enough here.
        const auto alertLink = connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                                       [&alerts](const QString& name) { alerts << name; });

        // Clicks the middle of an item through the window, so the event is delivered as a real
        // pointer press would be. An item 40 by 20 is hit at its own point (20, 10), mapped to
        // scene coordinates because mouseClick expects a position in the window.
        auto clickItem = [this](const QString& name) {
            QQuickItem* item = nullptr;
            QTRY_VERIFY((item = f.item(name)) && item->isVisible());
            QTest::mouseClick(f.window.get(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        clickItem(QStringLiteral("profileBlock"));
        QQuickItem* confirm = nullptr;
        QTRY_VERIFY((confirm = quick_probe::shown(f.window->contentItem(), QStringLiteral("profileBlockConfirm"))));
        // A click aimed while the dialog is still moving could land beside the button, as its
        // position is computed once, just before the click.
        QTest::qWait(300); // the dialog's opening
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {},
                          confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint());
        if (stored) {
            // The request to leave is awaited first, then the stored block and the toast are
            // checked without polling, so both must be in place by the time the page asks to
            // leave.
            QTRY_COMPARE(left.count(), 1);
            QVERIFY(UserModerationService::instance().isUserBlocked(userId));
            QCOMPARE(toasts.size(), 1);
            QVERIFY(toasts.first().startsWith(QStringLiteral("تم الحظر / User Blocked")));
            // The block is kept in the preference file, which outlasts this test and even the
            // program; left there, it would make the next run start with Lina blocked.
            UserModerationService::instance().unblockUser(userId);
        } else {
            QTRY_VERIFY(alerts.contains(CustomAlert::kDialogName));
            // Absence cannot be polled for, so after the alert a short wait gives a late leave
            // request or toast time to show up before both are ruled out.
            QTest::qWait(200);
            QCOMPARE(left.count(), 0);
            QVERIFY(toasts.isEmpty());
        }
        // Both lambdas write to lists on this stack frame, so they are cut off before the function
        // returns.
        disconnect(toastLink);
        disconnect(alertLink);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProfilePage)
#include "tst_profile_page.moc"
