// Rules of the room window that need no server: tab titles and the tab row's open, blink,
// select and close rules over a store of chats, the menu entries per role, who sees the entry
// requests, the speaker strip, the disconnection states, the countdown, the theme painter and the
// readable inks on the look's colours.

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/screens/chat/entry_request_model.h"
#include "features/chat/presentation/screens/chat/room_menu_model.h"
#include "features/chat/presentation/screens/chat/room_tabs_model.h"
#include "features/chat/presentation/screens/chat/room_theme_background.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/chat/presentation/screens/chat/speaker_strip_model.h"

#include "core/model/room_model.h"
#include "core/theme/readable_colors.h"
#include "core/theme/room_theme_catalog.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// With no name given, the username falls back to the id, so user("me") has both set to "me".
// Everything else keeps the defaults of RemoteUser.
RemoteUser user(const QString& id, const QString& name = {})
{
    RemoteUser u;
    u.id = id;
    u.username = name.isEmpty() ? id : name;
    return u;
}

// The own user "me" is always user1Ref and the partner user2Ref. The partner's name is the id plus
// " name", so a check can tell a tab's value ("p1") from its label ("p1 name").
PrivateChatModel chat(const QString& key, const QString& partnerId, qint64 unread = 0)
{
    PrivateChatModel c;
    c.key = key;
    c.user1Ref = user(QStringLiteral("me"));
    c.user2Ref = user(partnerId, partnerId + QStringLiteral(" name"));
    c.newMsgs = unread;
    return c;
}

// Returns what a theme paints on a ground that starts fully transparent, so a pixel that still has
// alpha 0 was not painted. The fill is needed because a new QImage holds uninitialised pixels.
QImage paintTheme(int id, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    RoomThemePainter(RoomThemeCatalog::byId(id)).paint(p, QSizeF(size));
    return image;
}

// The tab row over a store of chats, with its calls recorded.
struct TabsFixture {
    // The tab model works on this very list through its chats function. Tests change it to play
    // the part of arriving or vanishing chats, and read it back to see unread counts cleared and
    // closed chats removed.
    QList<PrivateChatModel> store;
    // Page numbers in the order the model sent them; the room tab is page 0.
    QList<int> pages;
    QStringList deleted;
    int sounds = 0;
    // One entry per showChat call: the key of the chat, or nullopt when the room tab is shown.
    QList<std::optional<QString>> shown;
    RoomTabsModel tabs;
    // Declared after tabs because it takes its address and has to be destroyed first. In QtTest
    // mode, a breach of the item model contract, such as a wrong row signal, fails the running
    // test.
    QAbstractItemModelTester tester{&tabs, QAbstractItemModelTester::FailureReportingMode::QtTest};

    // The functions below capture this, so the fixture has to stay where it was built; its
    // QObject-based tester rules out copies.
    TabsFixture()
    {
        // The reference return type is spelled out because a lambda would otherwise deduce a plain
        // value, and the model's changes would then land in a copy instead of in store.
        tabs.chats = [this]() -> QList<PrivateChatModel>& { return store; };
        tabs.ownId = [] { return QStringLiteral("me"); };
        RoomTabsModel::Hooks hooks;
        hooks.pageChanged = [this](int page) { pages << page; };
        hooks.deleteChat = [this](const PrivateChatModel& c) { deleted << c.key; };
        hooks.playPrivateSound = [this] { ++sounds; };
        // Reduces the chat to its key, so tests can compare an optional string instead of a whole
        // chat.
        hooks.showChat = [this](const std::optional<PrivateChatModel>& c) {
            shown << (c ? std::optional<QString>(c->key) : std::nullopt);
        };
        tabs.setHooks(hooks);
    }
    QString value(int row) const { return tabs.valueAt(row); }
    bool blinkRed(int row) const { return tabs.data(tabs.index(row), RoomTabsModel::BlinkRedRole).toBool(); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot of
// the same name without the ending then runs once per row, reading the columns by name with
// QFETCH.
class TstRoomScreenUnits : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so a user that one test puts into the
    // session is not seen by the next.
    void init() { MainUserSession::resetForTests(); }

    void privateTabTitle_data()
    {
        // The rows fix three rules: outer blanks go, inner runs of blanks (a tab character
        // included) become one space, and at most two words stay. A third word turns into "..", so
        // Sara, Ali, Omar gives "Sara Ali..".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("one word") << "  Sara  " << "Sara";
        QTest::newRow("two words") << "Sara  Ali" << "Sara Ali";
        QTest::newRow("three words, runs of spaces") << "  Sara \t Ali   Omar " << "Sara Ali..";
        QTest::newRow("arabic") << "سارة علي محمد" << "سارة علي..";
        QTest::newRow("blank") << "   " << "";
    }
    void privateTabTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(RoomTabsModel::privateTabTitle(name), title);
    }

    void roomTabLabel()
    {
        // The two blanks on either side belong to the label and are compared too.
        QCOMPARE(RoomTabsModel::roomTabLabel(QStringLiteral("ar")), QStringLiteral("  الجميع  "));
        QCOMPARE(RoomTabsModel::roomTabLabel(QStringLiteral("en")), QStringLiteral("  Main  "));
    }

    void newChatsGetTabsOnceAndUnreadBlinks()
    {
        TabsFixture f;
        // Row 0 is the room tab, so the chat at store index i lands on row i + 1. Here k1 is row
        // 1, k2 with its 3 unread messages is row 2, and the row count is 3.
        f.store = {chat("k1", "p1"), chat("k2", "p2", 3)};
        f.tabs.createTabsForNewChats();
        QCOMPARE(f.tabs.rowCount(), 3);
        QCOMPARE(f.value(1), QStringLiteral("p1"));
        QCOMPARE(f.tabs.data(f.tabs.index(1), RoomTabsModel::LabelRole).toString(), QStringLiteral("p1 name"));
        // The chat with unread messages blinks at once; the other does not.
        QVERIFY(f.tabs.blinking());
        QVERIFY(f.blinkRed(2));
        QVERIFY(!f.blinkRed(1));
        // Every stored chat already has a tab: nothing changes.
        f.tabs.createTabsForNewChats();
        QCOMPARE(f.tabs.rowCount(), 3);
        // The phase alternates with the timer.
        QTRY_VERIFY_WITH_TIMEOUT(!f.blinkRed(2), 2000);
        // Waiting for red again after it went off shows that the phase really alternates; a blink
        // that merely stopped would pass the first wait but not this one. Both waits keep the
        // event loop running, which the timer needs.
        QTRY_VERIFY_WITH_TIMEOUT(f.blinkRed(2), 2000);
        // Selecting the tab stops it and marks the chat read.
        f.tabs.select(2);
        QVERIFY(!f.tabs.blinking());
        // The count drops from 3 to 0 in the store itself, not just in the tab.
        QCOMPARE(f.store.at(1).newMsgs, 0);
        QCOMPARE(f.pages.last(), 2);
        QCOMPARE(f.shown.last(), std::optional<QString>(QStringLiteral("k2")));
    }

    void messageInShownTabNeitherBlinksNorSounds()
    {
        TabsFixture f;
        f.store = {chat("k1", "p1"), chat("k2", "p2")};
        f.tabs.createTabsForNewChats();
        f.tabs.select(1);
        // Row 1 is selected, so the user already sees k1 and its message needs no notice. The same
        // call for k2, whose tab is in the background, gives one sound and a red tab.
        f.tabs.onNewPrivateMessage(f.store.at(0));
        QCOMPARE(f.sounds, 0);
        QVERIFY(!f.tabs.blinking());
        f.tabs.onNewPrivateMessage(f.store.at(1));
        QCOMPARE(f.sounds, 1);
        QVERIFY(f.tabs.isUnread(QStringLiteral("p2")));
        QVERIFY(f.blinkRed(2));
        // A chat the store does not hold changes nothing.
        f.tabs.onNewPrivateMessage(chat("k9", "p9"));
        QCOMPARE(f.sounds, 1);
        QCOMPARE(f.tabs.rowCount(), 3);
        // A stored chat without a tab gets one, marked unread, with the sound.
        f.store.append(chat("k3", "p3"));
        f.tabs.onNewPrivateMessage(f.store.at(2));
        QCOMPARE(f.tabs.rowCount(), 4);
        QCOMPARE(f.value(3), QStringLiteral("p3"));
        QVERIFY(f.tabs.isUnread(QStringLiteral("p3")));
        QCOMPARE(f.sounds, 2);
        // A tab added by an incoming message does not take the focus: the user stays on row 1.
        QCOMPARE(f.tabs.currentIndex(), 1);
    }

    void openTabFocusesExisting()
    {
        TabsFixture f;
        f.store = {chat("k1", "p1", 2)};
        f.tabs.createTabsForNewChats();
        // The chat already has its tab, so openTab selects row 1 rather than adding a row, and
        // clears the 2 unread messages as select does.
        f.tabs.openTab(f.store.at(0));
        QCOMPARE(f.tabs.rowCount(), 2);
        QCOMPARE(f.tabs.currentIndex(), 1);
        QCOMPARE(f.store.at(0).newMsgs, 0);
        QVERIFY(!f.tabs.blinking());
        f.store.append(chat("k2", "p2"));
        // k2 was added to the store without a tab, so this time openTab has to append one (row 2)
        // and select it.
        f.tabs.openTab(f.store.at(1));
        QCOMPARE(f.tabs.rowCount(), 3);
        QCOMPARE(f.tabs.currentIndex(), 2);
    }

    void closeRules()
    {
        TabsFixture f;
        f.store = {chat("k1", "p1"), chat("k2", "p2"), chat("k3", "p3")};
        f.tabs.createTabsForNewChats();
        // The room tab never closes.
        QVERIFY(!f.tabs.close(0));
        QCOMPARE(f.tabs.rowCount(), 4);
        // Closing a tab left of the selected one keeps the same chat on screen.
        f.tabs.select(3);
        QVERIFY(f.tabs.close(1));
        QCOMPARE(f.deleted, QStringList{QStringLiteral("k1")});
        // With p1 gone, p3 moves from row 3 to row 2. The selection has to follow the chat rather
        // than keep the number, and the page is sent again with the new value 2.
        QCOMPARE(f.tabs.valueAt(f.tabs.currentIndex()), QStringLiteral("p3"));
        QCOMPARE(f.pages.last(), 2);
        // Closing the selected tab shows the room tab, sends page 0 and forgets only that chat.
        QVERIFY(f.tabs.close(2));
        QCOMPARE(f.tabs.currentIndex(), 0);
        QCOMPARE(f.pages.last(), 0);
        QCOMPARE(f.shown.last(), std::nullopt);
        // The store began with k1, k2 and k3. The two closes took out k1 and k3, so the model
        // removes the chat from the store as well as calling deleteChat.
        QCOMPARE(f.store.size(), 1);
        QCOMPARE(f.store.first().key, QStringLiteral("k2"));
        // A tab whose chat left the store closes without a request.
        f.store.clear();
        QVERIFY(f.tabs.close(1));
        // Still the two earlier requests for k1 and k3: the tab of k2 went away without a third,
        // leaving just the room tab.
        QCOMPARE(f.deleted.size(), 2);
        QCOMPARE(f.tabs.rowCount(), 1);
    }

    void selectingTabWithoutChatKeepsPage()
    {
        TabsFixture f;
        f.store = {chat("k1", "p1")};
        f.tabs.createTabsForNewChats();
        // Leaves a tab on row 1 whose chat can no longer be found. Selecting it is refused: the
        // room tab stays current and no page is sent.
        f.store.clear();
        f.tabs.select(1);
        QCOMPARE(f.tabs.currentIndex(), 0);
        QVERIFY(f.pages.isEmpty());
    }

    void menuIds_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("spy");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<bool>("canChat");
        QTest::addColumn<QList<int>>("ids");
        // The ids are in display order. A plain visitor gets neither entry 1 nor entry 3.
        QTest::newRow("visitor") << qint64(0) << false << QString() << true << QList<int>{2, 4, 7, 10, 5, 8, 9, 6};
        // The sixth character of the permissions is 1, which brings entry 1. In the next row the
        // same user with canChat false loses entry 1 and nothing else.
        QTest::newRow("clear right") << qint64(20) << false << QStringLiteral("00000100000000000") << true
                                     << QList<int>{1, 2, 3, 4, 7, 10, 5, 8, 9, 6};
        QTest::newRow("clear right, public chat stopped")
            << qint64(20) << false << QStringLiteral("00000100000000000") << false << QList<int>{2, 3, 4, 7, 10, 5, 8, 9, 6};
        // Being a spy gives a user of type 0 with no permissions the same list as a member holding
        // the clear right.
        QTest::newRow("spy visitor") << qint64(0) << true << QString() << true << QList<int>{1, 2, 3, 4, 7, 10, 5, 8, 9, 6};
        // This permission string is shorter than the position of the clear right. A missing
        // character counts as a right not held, so entry 1 stays away.
        QTest::newRow("member") << qint64(20) << false << QStringLiteral("0000") << true
                                << QList<int>{2, 3, 4, 7, 10, 5, 8, 9, 6};
    }
    void menuIds()
    {
        QFETCH(qint64, type);
        QFETCH(bool, spy);
        QFETCH(QString, permissions);
        QFETCH(bool, canChat);
        QFETCH(QList<int>, ids);
        RemoteUser me = user(QStringLiteral("me"));
        me.type = type;
        me.isSpy = spy;
        me.permissions = permissions;
        me.canPublicChat = canChat;
        // Held at true so that canChat is the one chat switch that varies between rows.
        me.serverCanPublicChat = true;
        QCOMPARE(RoomMenuModel::menuIds(me), ids);

        // The model shows them without the entries whose pages the program does not have.
        MainUserSession::instance().user = std::make_shared<RemoteUser>(me);
        RoomMenuModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Without a lookup no favourite answer can arrive, so refresh is tested here on the
        // entries alone.
        model.favouriteLookup = {};
        model.refresh();
        QList<int> shown = ids;
        // Removing in place keeps the order, so the result can be compared with the model's ids
        // position by position.
        shown.removeIf([](int id) { return !RoomMenuModel::isAvailable(id); });
        QCOMPARE(model.ids(), shown);
        // The last visible entry has no separator. Its row comes from the filtered list, because
        // filtering can change which entry is last.
        QVERIFY(!model.data(model.index(int(shown.size()) - 1), RoomMenuModel::SeparatorRole).toBool());
    }

    void favouriteEntryFollowsLookup()
    {
        MainUserSession::instance().user = std::make_shared<RemoteUser>(user(QStringLiteral("me")));
        RoomMenuModel model;
        std::function<void(std::optional<bool>)> answer;
        // The callback is stored instead of being answered, so the test can look at the menu while
        // the lookup is still pending: the title is empty until answer is called.
        model.favouriteLookup = [&](const QString&, std::function<void(std::optional<bool>)> done) { answer = done; };
        RoomModel room;
        room.id = QStringLiteral("room-1");
        RoomSession::instance().roomModel = room;
        model.refresh();
        // The row is found by id 2, the favourite entry, because its position depends on the
        // user's rights.
        const int row = int(model.ids().indexOf(2));
        QCOMPARE(model.data(model.index(row), RoomMenuModel::TitleRole).toString(), QString());
        // Shows that refresh started the lookup, and guards the next line: calling an empty
        // std::function throws.
        QVERIFY(answer);
        answer(true);
        QCOMPARE(model.data(model.index(row), RoomMenuModel::IconRole).toString(), QStringLiteral("assets/images/icons/star1.png"));
        QCOMPARE(model.data(model.index(row), RoomMenuModel::TitleRole).toString(), QStringLiteral("Remove from Fav"));
        // The room session is a singleton that outlives this test, so the room is taken out again.
        RoomSession::instance().roomModel.reset();
    }

    void entryRequestVisibility_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<qint64>("lockStatus");
        QTest::addColumn<bool>("visible");
        // The last character of the permissions is the lock right.
        const QString lock = QStringLiteral("00000000000000001");
        // The two kinds of user answer to different locks: type 100 sees requests at lock status
        // 1, a holder of the lock right at status 2. At status 0 neither sees them.
        QTest::newRow("type 100, lock 1") << qint64(100) << QString() << qint64(1) << true;
        QTest::newRow("type 100, unlocked") << qint64(100) << QString() << qint64(0) << false;
        QTest::newRow("lock right, lock 2") << qint64(20) << lock << qint64(2) << true;
        QTest::newRow("lock right, lock 1") << qint64(20) << lock << qint64(1) << false;
        QTest::newRow("lock right, unlocked") << qint64(20) << lock << qint64(0) << false;
        QTest::newRow("no right, lock 2") << qint64(20) << QString() << qint64(2) << false;
    }
    void entryRequestVisibility()
    {
        QFETCH(qint64, type);
        QFETCH(QString, permissions);
        QFETCH(qint64, lockStatus);
        QFETCH(bool, visible);
        RemoteUser me = user(QStringLiteral("me"));
        me.type = type;
        me.permissions = permissions;
        RoomModel room;
        room.lockStatus = lockStatus;
        QCOMPARE(EntryRequestModel::mayHandleRequests(&me, &room), visible);
        // Without an own user the answer is no, whatever the lock status of the row.
        QVERIFY(!EntryRequestModel::mayHandleRequests(nullptr, &room));
    }

    void speakerStrip()
    {
        RemoteUser a = user(QStringLiteral("a"), QStringLiteral("Ann"));
        RemoteUser b = user(QStringLiteral("b"), QStringLiteral("Bob"));
        RemoteUser c = user(QStringLiteral("c"), QStringLiteral("Cid"));
        // Levels are keyed by username, while the speaker and muted lists below hold ids, so build
        // has to match them through the joined users. "Nobody" has a level but no user, and so
        // gives no row.
        const QMap<QString, double> levels{{QStringLiteral("Ann"), 0.08}, {QStringLiteral("Bob"), 0.09},
                                           {QStringLiteral("Cid"), 0.5}, {QStringLiteral("Nobody"), 0.5}};
        // Cid is heard but not a speaker: no avatar.
        const auto rows = SpeakerStripModel::build(levels, {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("b")},
                                                   {a, b, c}, nullptr);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).userId, QStringLiteral("a"));
        QCOMPARE(rows.at(0).ring, false); // exactly 0.08 draws no ring
        QCOMPARE(rows.at(1).ring, true);
        // Positions count from 1: Bob, at index 1, has position 2.
        QCOMPARE(rows.at(1).position, 2);
        QCOMPARE(rows.at(1).muted, true);
        SpeakerStripModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSpeakers(rows);
        // The shorter list makes the model drop a row, with the tester watching how it announces
        // that.
        model.setSpeakers(rows.mid(0, 1));
        QCOMPARE(model.rowCount(), 1);
    }

    // Which picture an avatar draws; the own user is found when no joined user has the name.
    void speakerStripPicture_data()
    {
        // The column img is the user's own picture, and memberImg matters just when member is
        // true. The column picture is the kind of drawing expected, and hasAddress tells whether
        // the row carries an image address.
        QTest::addColumn<QString>("img");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("memberImg");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("hasAddress");
        QTest::newRow("visitor") << "uploads/v.png" << false << "" << false << "plain" << true;
        QTest::newRow("visitor without a picture") << "" << false << "" << false << "thumbnail" << false;
        // A javascript: address is treated like no picture at all: the thumbnail is drawn and the
        // address left empty.
        QTest::newRow("visitor with a script address") << "javascript:alert(1)" << false << "" << false << "thumbnail" << false;
        QTest::newRow("member file picture") << "uploads/v.png" << true << "uploads/m.png" << false << "member" << true;
        // A member file takes precedence even when its picture is empty. The user's own
        // uploads/v.png is not used as a fallback.
        QTest::newRow("member file without a picture") << "uploads/v.png" << true << "" << false << "thumbnail" << false;
        QTest::newRow("own user") << "uploads/me.png" << false << "" << true << "plain" << true;
    }
    void speakerStripPicture()
    {
        QFETCH(QString, img);
        QFETCH(bool, member);
        QFETCH(QString, memberImg);
        QFETCH(bool, own);
        QFETCH(QString, picture);
        QFETCH(bool, hasAddress);
        RemoteUser u = user(QStringLiteral("s"), QStringLiteral("Sam"));
        u.img = img;
        // A file with an empty picture is a different case from no file, so member is left unset
        // unless the row asks for it.
        if (member) {
            FileModel file;
            file.img = memberImg;
            u.member = file;
        }
        // For the own user the joined list holds just a stranger, so "Sam" can be found through
        // the last argument of build alone.
        const QList<RemoteUser> joined = own ? QList<RemoteUser>{user(QStringLiteral("x"), QStringLiteral("Other"))}
                                             : QList<RemoteUser>{u};
        const auto rows = SpeakerStripModel::build({{QStringLiteral("Sam"), 0.5}}, {QStringLiteral("s")}, {}, joined,
                                                   own ? &u : nullptr);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().picture, picture);
        QCOMPARE(!rows.first().img.isEmpty(), hasAddress);
    }

    void disconnectedStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("covered");
        // Each of these states covers the room. An empty state, tested below, does not count as
        // disconnected.
        for (const char* s : {"HOLD", "DISCONNECTED", "RECONNECTING", "ERROR_CONNECTION"})
            QTest::newRow(s) << QString::fromLatin1(s) << true;
        QTest::newRow("connected") << QStringLiteral("CONNECTED") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void disconnectedStates()
    {
        QFETCH(QString, state);
        QFETCH(bool, covered);
        QCOMPARE(RoomView::isDisconnectedState(state), covered);
    }

    void stopBannerAndCountdown()
    {
        RemoteUser me = user(QStringLiteral("me"));
        // Starts with all four rights granted and no stop time left, the state without a banner.
        // One missing right or some remaining time is then enough to show it.
        me.serverCanPrivateChat = me.serverCanPublicChat = me.serverCanUseCamera = me.serverCanUseMic = true;
        me.serverStopRemaining = 0;
        QVERIFY(!RoomView::showsStopBanner(me));
        me.serverCanUseMic = false;
        QVERIFY(RoomView::showsStopBanner(me));
        // Given back so that the next check depends on the remaining time alone.
        me.serverCanUseMic = true;
        me.serverStopRemaining = 5000;
        QVERIFY(RoomView::showsStopBanner(me));
        // 1 day, 2 hours, 3 minutes and 4 seconds left.
        const qint64 left = ((24 + 2) * 3600 + 3 * 60 + 4) * 1000;
        // The arguments are the end and the current time in milliseconds. Days are folded into
        // hours (24 + 2 = 26), and the parts are not padded to two digits.
        QCOMPARE(RoomView::countdownText(1000000 + left, 1000000), QStringLiteral("26 : 3 : 4"));
        // 42500 ms is 42 whole seconds; the half is dropped. Hours and minutes that are zero are
        // left out together with their colons.
        QCOMPARE(RoomView::countdownText(1000000 + 42500, 1000000), QStringLiteral("42"));
        // Less than a second left, or an end in the past: the countdown is over and shows nothing.
        QCOMPARE(RoomView::countdownText(1000000 + 999, 1000000), QString());
        QCOMPARE(RoomView::countdownText(0, 1000000), QString());
    }

    // The contrast of known pairs, and the ink chosen on grounds that make the preferred one
    // unreadable.
    void readableInk_data()
    {
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QColor>("ink");
        // The ratio runs from 1, for equal colours, to 21, for black on white.
        QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black) << 21.0 << QColor(Qt::black);
        QTest::newRow("black on black") << QColor(Qt::black) << QColor(Qt::black) << 1.0 << QColor(Qt::white);
        // 4.48 misses the required 4.5 by a hair, so the preferred grey is given up for black.
        QTest::newRow("grey 777 on white, just under") << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << 4.48 << QColor(Qt::black);
        QTest::newRow("white on pale blue") << QColor(0xBB, 0xDE, 0xFB) << QColor(Qt::white) << 1.40 << QColor(Qt::black);
        QTest::newRow("white on navy kept") << QColor(0x0D, 0x1B, 0x2A) << QColor(Qt::white) << 17.39 << QColor(Qt::white);
        // An invalid colour has no contrast to compare, so the 0.0 is never read; the test goes
        // straight to the ink, which is white on this dark ground.
        QTest::newRow("invalid preferred") << QColor(0x20, 0x20, 0x20) << QColor() << 0.0 << QColor(Qt::white);
    }
    void readableInk()
    {
        QFETCH(QColor, ground);
        QFETCH(QColor, preferred);
        QFETCH(double, ratio);
        QFETCH(QColor, ink);
        // The expected ratios are rounded to two decimals, hence the tolerance of 0.02.
        if (preferred.isValid())
            QVERIFY2(qAbs(readable_colors::contrastRatio(preferred, ground) - ratio) < 0.02,
                     qPrintable(QString::number(readable_colors::contrastRatio(preferred, ground))));
        QCOMPARE(readable_colors::inkOn(ground, preferred), ink);
        // This can hold on any ground: the contrasts of black and of white with the same ground
        // multiply to 21, so the better of the two is at least about 4.58.
        QVERIFY(readable_colors::contrastRatio(readable_colors::inkOn(ground, preferred), ground) >= 4.5);
    }

    void themePainter()
    {
        const QSize size(300, 200);
        // The default theme paints nothing at all.
        const QImage none = paintTheme(RoomThemeCatalog::kDefaultThemeId, size);
        QCOMPARE(none.pixel(150, 100), qRgba(0, 0, 0, 0));
        // The same theme twice gives the same picture.
        QCOMPARE(paintTheme(1, size), paintTheme(1, size));
        // Random patterns seeded by the theme id differ; fixed ones differ only in colour.
        QCOMPARE(RoomThemeCatalog::byId(1).pattern(), RoomThemeCatalog::byId(10).pattern());
        // Themes 1 and 10 share a pattern, so the seed taken from the id is what places their
        // shapes differently.
        QVERIFY(RoomThemePainter::seedFor(RoomThemeCatalog::byId(1)) != RoomThemePainter::seedFor(RoomThemeCatalog::byId(10)));
        QVERIFY(paintTheme(1, size) != paintTheme(10, size));
        // Theme 2 has a fixed pattern, for which the seed is 0.
        QCOMPARE(RoomThemePainter::seedFor(RoomThemeCatalog::byId(2)), 0u);
        // Every patterned theme covers the area; an empty area draws nothing.
        for (const RoomThemePreset& preset : RoomThemeCatalog::selectablePresets()) {
            // A preset without a pattern does not have to cover the area, so it is passed over.
            if (!preset.hasPattern())
                continue;
            const QImage image = paintTheme(preset.id(), size);
            // Alpha 255 near the corner means the ground there is fully painted. The message names
            // the theme that failed.
            QVERIFY2(qAlpha(image.pixel(5, 5)) == 255, qPrintable(QString::number(preset.id())));
        }
        // The helper paintTheme cannot serve here: an image of width 0 is null and has no pixel to
        // look at. So a real 10 by 10 image is painted with an area of width 0.
        QImage empty(10, 10, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QPainter p(&empty);
        RoomThemePainter(RoomThemeCatalog::byId(1)).paint(p, QSizeF(0, 200));
        // Ends the painting before the pixel is read back.
        p.end();
        QCOMPARE(empty.pixel(5, 5), qRgba(0, 0, 0, 0));
    }

    void themeItemRepaintsOnlyOnChange()
    {
        RoomThemeBackground item;
        QSignalSpy spy(&item, &RoomThemeBackground::themeIdChanged);
        item.setThemeId(5);
        QCOMPARE(spy.count(), 1);
        QVERIFY(item.painting());
        item.setThemeId(5);
        // Setting the same id again sends no second signal.
        QCOMPARE(spy.count(), 1);
        item.setThemeId(0); // an unknown or non-positive id is the default theme
        QVERIFY(!item.painting());
        // Accepting no buttons lets clicks pass through the background to the items beneath it.
        QCOMPARE(item.acceptedMouseButtons(), Qt::NoButton);
    }
};

// Creates the application object, which supplies the event loop for the blink timer, and runs the
// slots of the class. The .moc include after it is needed because a class with Q_OBJECT is defined
// in a source file instead of a header.
QTEST_MAIN(TstRoomScreenUnits)
#include "tst_room_screen_units.moc"
