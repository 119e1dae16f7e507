// The public room's window and the meeting's window open at once, each bound to its own
// controller: the header's member counter and the status line under the chat count that window's
// own members, the user list's row menu takes the room's or the meeting's form, and what the
// bar, the rows, the stop dialog and the private tabs send names that window's room and goes out
// on its socket. Screens of both windows, in both languages, go to <build>/screens/.

#include "meeting_window_fixture.h"
#include "../../controllers/dialog_host_fixture.h"

#include "features/chat/presentation/controllers/stop_dialog_controller.h"
#include "features/chat/presentation/widgets/composer/control_bar_model.h"
#include "features/chat/presentation/widgets/composer/user_counter_model.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

using meeting_fixture::kMeetingId;
using meeting_fixture::kMeetingSelfId;

namespace {

const QString kOtherId = QStringLiteral("u-other");
// The "_id" of the current room record while the meeting window is open; the meeting's
// reference differs from it, so that a request shows which of the two it carries.
const QString kRecordId = QStringLiteral("meeting-record");
// The public room's requests name it, whatever record the meeting window shows.
const QString kPublicRoomId = QStringLiteral("room-1");

} // namespace

class TstMeetingViews : public QObject, MeetingWindowFixture {
    Q_OBJECT

    QList<QVariantMap> m_dialogs;
    // Shows the dialogs the windows ask for, as the shell does.
    std::unique_ptr<DialogHostFixture> m_host;

    // One of the two windows with what belongs to it.
    struct Side {
        ChatBloc* bloc = nullptr;
        RecordingRoomClientRepository* media = nullptr;
        QQuickItem* page = nullptr;
        QList<RemoteUser>* members = nullptr;
        RoomView* view = nullptr;
        QString socketId;
    };

    Side side(bool meeting)
    {
        RoomSession& session = RoomSession::instance();
        if (meeting)
            return {m_meeting->bloc.get(), m_meeting->media.get(), m_meetingPage.data(), &session.meetingJoinedUsers,
                    meetingView(), socketIdFor(kMeetingId)};
        return {f.room->bloc.get(), f.room->media.get(), f.page.data(), &session.joinedUsers, f.view(),
                socketIdFor(QStringLiteral("room-1"))};
    }

    // The text of an item of that window found by object name.
    static QString textOf(QQuickItem* page, const QString& name)
    {
        QList<QQuickItem*> all;
        quick_probe::collect(page->window()->contentItem(), name, all);
        return all.isEmpty() ? QString() : all.first()->property("text").toString();
    }

    static QStringList menuValues(const QVariantList& entries, bool disabledOnly)
    {
        QStringList out;
        for (const QVariant& e : entries) {
            const QVariantMap m = e.toMap();
            if (m.value(QStringLiteral("separator")).toBool())
                continue;
            if (!disabledOnly || !m.value(QStringLiteral("enabled")).toBool())
                out << m.value(QStringLiteral("value")).toString();
        }
        return out;
    }

    static QString menuLabel(const QVariantList& entries, const QString& value)
    {
        for (const QVariant& e : entries) {
            if (e.toMap().value(QStringLiteral("value")).toString() == value)
                return e.toMap().value(QStringLiteral("label")).toString();
        }
        return {};
    }

    // The meeting's rows open their menu at the pointer, with the secondary button; the room's with a tap.
    static Qt::MouseButton opensAtPointer(bool meeting) { return meeting ? Qt::RightButton : Qt::LeftButton; }

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString&, const QVariantMap& args) { m_dialogs << args; });
    }

    // Both windows list a second member besides the user, the current record's "_id" is not
    // the meeting's reference, and the user supervises both rooms, so that each window's menus
    // show their room's form.
    void init()
    {
        open();
        QVERIFY(!QTest::currentTestFailed());
        const std::shared_ptr<RemoteUser> publicUser = MainUserSession::instance().publicUser();
        QVERIFY(publicUser && publicUser->id == m_publicUserId);
        publicUser->type = MainUserSession::instance().meetingUser->type;
        publicUser->permissions = MainUserSession::instance().meetingUser->permissions;
        RoomSession& session = RoomSession::instance();
        RemoteUser other = meeting_fixture::member(kOtherId, QStringLiteral("Sami"));
        other.serverCanPublicChat = true;
        session.joinedUsers.append(other);
        session.meetingJoinedUsers.append(other);
        QVERIFY(session.roomModel);
        session.roomModel->id = kRecordId;
        QCOMPARE(session.roomModel->meetingRef, kMeetingId);
        m_dialogs.clear();
        // Its engine keeps the translations of this test's run, which end with it.
        m_host = std::make_unique<DialogHostFixture>();
    }

    void cleanup()
    {
        m_host.reset();
        close();
    }

    // The header's counter and the line under the chat count the window's own members; a join
    // in one room moves only that window's numbers. Only the meeting draws the counter as a badge.
    void countsFollowTheirOwnRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("room") << false;
        QTest::newRow("meeting") << true;
    }

    void countsFollowTheirOwnRoom()
    {
        QFETCH(bool, meeting);
        Side mine = side(meeting);
        Side other = side(!meeting);
        // Announce the lists as the controllers do, so that both windows show them.
        mine.bloc->add(JoinedUsersListUpdate{*mine.members});
        other.bloc->add(JoinedUsersListUpdate{*other.members});
        const int mineBefore = int(mine.members->size());
        const int otherBefore = int(other.members->size());
        QVERIFY(mineBefore != otherBefore);

        auto* counter = mine.page->findChild<UserCounterModel*>();
        auto* otherCounter = other.page->findChild<UserCounterModel*>();
        QVERIFY(counter && otherCounter);
        QTRY_COMPARE(counter->count(), mineBefore);
        QTRY_COMPARE(otherCounter->count(), otherBefore);
        QCOMPARE(counter->badge(), meeting);
        QCOMPARE(otherCounter->badge(), !meeting);
        QList<QQuickItem*> badges;
        quick_probe::collect(mine.page->window()->contentItem(), QStringLiteral("userCounterBadge"), badges);
        QCOMPARE(badges.size(), 1);
        QCOMPARE(badges.first()->isVisible(), meeting);
        QTRY_COMPARE(textOf(mine.page, QStringLiteral("roomHeaderCount")), QStringLiteral(" %1  User").arg(mineBefore));
        QTRY_COMPARE(textOf(other.page, QStringLiteral("roomHeaderCount")), QStringLiteral(" %1  User").arg(otherBefore));

        const int dotsBefore = counter->dots()->rowCount();
        const int otherDotsBefore = otherCounter->dots()->rowCount();
        QList<RemoteUser> joined = *mine.members;
        joined << meeting_fixture::member(QStringLiteral("u-new"), QStringLiteral("Nour"));
        mine.bloc->add(JoinedUsersListUpdate{joined});
        QTRY_COMPARE(counter->count(), mineBefore + 1);
        QTRY_COMPARE(textOf(mine.page, QStringLiteral("roomHeaderCount")), QStringLiteral(" %1  User").arg(mineBefore + 1));
        // One arrival throws three more green dots, in this window only.
        QCOMPARE(counter->dots()->rowCount(), dotsBefore + 3);
        QCOMPARE(counter->dots()->dots().last().color, QColor(0x66, 0xBB, 0x6A));
        QCOMPARE(otherCounter->count(), otherBefore);
        QCOMPARE(otherCounter->dots()->rowCount(), otherDotsBefore);
        QCOMPARE(textOf(other.page, QStringLiteral("roomHeaderCount")), QStringLiteral(" %1  User").arg(otherBefore));
    }

    // The own-speaker mute of the bar and of the own row's sound items goes out on the socket of
    // the window it was pressed in.
    void muteSpeakerGoesOnItsSocket_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("control");
        QTest::newRow("room bar") << false << QStringLiteral("bar");
        QTest::newRow("meeting bar") << true << QStringLiteral("bar");
        QTest::newRow("meeting row, speaker sound off") << true << QStringLiteral("19");
        QTest::newRow("meeting row, speaker sound on") << true << QStringLiteral("20");
    }

    void muteSpeakerGoesOnItsSocket()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, control);
        const Side mine = side(meeting);
        const Side other = side(!meeting);
        QVERIFY(!mine.socketId.isEmpty() && !other.socketId.isEmpty());
        const int mineBefore = receivedOn(QStringLiteral("mute-speaker"), mine.socketId);
        const int otherBefore = receivedOn(QStringLiteral("mute-speaker"), other.socketId);
        if (control == QLatin1String("bar")) {
            auto* bar = mine.page->findChild<ControlBarModel*>();
            QVERIFY(bar);
            bar->pressMuteSpeaker();
        } else {
            // The own row offers its sound items while the user speaks with a live microphone.
            mine.bloc->speakerQueue = {kMeetingSelfId};
            mine.media->setActiveMicProducer(true);
            if (control == QLatin1String("20"))
                mine.media->muteMic();
            mine.bloc->add(JoinedUsersListUpdate{*mine.members});
            // The meeting's rows open their menu with the secondary button, at the pointer.
            QVERIFY(room_window::chooseRowEntry(mine.page->window()->contentItem(), kMeetingSelfId, control,
                                                Qt::RightButton));
        }
        QTRY_COMPARE(receivedOn(QStringLiteral("mute-speaker"), mine.socketId), mineBefore + 1);
        QTest::qWait(200);
        QCOMPARE(receivedOn(QStringLiteral("mute-speaker"), other.socketId), otherBefore);
    }

    // The plain row's menu in each form: the meeting's has the own speaker-sound items, no vote,
    // fixed Arabic supervision label, the name padded on both sides, and greys every item while
    // the user's public chat is stopped; the room's keeps ignore and report on the server's right.
    void rowMenuTakesItsRoomsForm_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("ownRow");
        QTest::addColumn<bool>("producing");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("publicChat");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("disabled");

        const QStringList member{"5", "2", "3", "4", "6"};
        QTest::newRow("room, other member") << false << false << false << false << true << member << QStringList{};
        QTest::newRow("meeting, other member") << true << false << false << false << true << member << QStringList{};
        QTest::newRow("room, own row speaking")
            << false << true << true << false << true << QStringList{"2", "4", "99"} << QStringList{};
        QTest::newRow("meeting, own row speaking")
            << true << true << true << false << true << QStringList{"2", "19", "4"} << QStringList{};
        QTest::newRow("meeting, own row speaking paused")
            << true << true << true << true << true << QStringList{"2", "20", "4"} << QStringList{};
        QTest::newRow("meeting, own row without a producer")
            << true << true << false << false << true << QStringList{"2", "4"} << QStringList{};
        QTest::newRow("room, public chat stopped")
            << false << false << false << false << false << QStringList{"5", "2", "3", "6"} << QStringList{"5", "2"};
        QTest::newRow("meeting, public chat stopped")
            << true << false << false << false << false << QStringList{"5", "2", "3", "6"}
            << QStringList{"5", "2", "3", "6"};
    }

    void rowMenuTakesItsRoomsForm()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, ownRow);
        QFETCH(bool, producing);
        QFETCH(bool, paused);
        QFETCH(bool, publicChat);
        QFETCH(QStringList, values);
        QFETCH(QStringList, disabled);
        Side mine = side(meeting);
        const std::shared_ptr<RemoteUser> me = mine.bloc->variant().ownUser(MainUserSession::instance());
        QVERIFY(me);
        me->canPublicChat = publicChat;
        me->serverCanPublicChat = true;
        // The own row of the public window while the meeting's user is the current one.
        if (!meeting)
            mine.members->append(*me);
        mine.bloc->speakerQueue = {me->id};
        mine.media->setActiveMicProducer(producing);
        if (paused)
            mine.media->muteMic();

        auto* pane = mine.page->findChild<UsersPaneController*>();
        QVERIFY(pane);
        const QString target = ownRow ? me->id : kOtherId;
        const QVariantList entries = pane->rowMenu(target);
        QCOMPARE(menuValues(entries, false), values);
        QCOMPARE(menuValues(entries, true), disabled);
        QVERIFY(!menuValues(entries, false).contains(QStringLiteral("78")));
        const QString name = ownRow ? me->username : QStringLiteral("Sami");
        QCOMPARE(menuLabel(entries, QStringLiteral("2")),
                 meeting ? QStringLiteral("  ") + name + QStringLiteral("  ") : QStringLiteral("  ") + name);
        if (values.contains(QStringLiteral("4")))
            QCOMPARE(menuLabel(entries, QStringLiteral("4")) == QStringLiteral(" خيارات الاشراف "), meeting);
    }

    // Given the floor, the window marks the microphone open, and a later list that still gives
    // the user the floor (a second speaker joins) leaves it open rather than flipping it.
    void floorMarksTheMicOpen_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("room") << false;
        QTest::newRow("meeting") << true;
    }

    void floorMarksTheMicOpen()
    {
        QFETCH(bool, meeting);
        Side mine = side(meeting);
        // The public room as it is without a meeting over it, which would keep the user off its floor.
        if (!meeting)
            RoomSession::instance().meetingUiActive = false;
        mine.media->setMicStart(RecordingRoomClientRepository::MicStart::StaysPending);
        const QString me = mine.bloc->variant().ownUser(MainUserSession::instance())->id;
        QVERIFY(!mine.bloc->isMicOpenFlag);

        const auto floor = [](const QStringList& ids) {
            return UpdateSpeakerQueue{QJsonObject{{QStringLiteral("speaker-queue"), QJsonArray::fromStringList(ids)}}};
        };
        mine.bloc->add(floor({me}));
        QTRY_VERIFY(mine.bloc->isMicOpenFlag);
        mine.bloc->add(floor({me, kOtherId}));
        QTRY_COMPARE(mine.bloc->speakerQueue.size(), 2);
        // Nothing later may close it: let the queued reactions run.
        QTest::qWait(200);
        QVERIFY(mine.bloc->isMicOpenFlag);
        QCOMPARE(mine.bloc->speakerQueue, QStringList({me, kOtherId}));
    }

    // The stop dialog opened from a window's supervisor menu acts as that window's user and names
    // that window's room: the public room's "_id" in the room, the meeting's reference in the meeting;
    // the meeting's command reaches the service so named.
    void stopDialogNamesItsRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("roomId");
        QTest::newRow("room") << false << kPublicRoomId;
        QTest::newRow("meeting") << true << kMeetingId;
    }

    void stopDialogNamesItsRoom()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, roomId);
        Side mine = side(meeting);
        // The acting user outranks the member, who may chat publicly by the server's leave and his own.
        mine.bloc->variant().ownUser(MainUserSession::instance())->strong = 50;
        for (RemoteUser& u : *mine.members) {
            if (u.id == kOtherId)
                u.canPublicChat = true;
        }
        mine.bloc->add(JoinedUsersListUpdate{*mine.members});
        // The row's supervision entry opens the supervisor menu, whose stop entry opens the dialog.
        QVERIFY(room_window::chooseRowEntry(mine.page->window()->contentItem(), kOtherId, QStringLiteral("4"), opensAtPointer(meeting)));
        QObject* usersPane = mine.page->findChild<QObject*>(QStringLiteral("usersPane"));
        QVERIFY(usersPane);
        auto* adminMenu = usersPane->property("adminMenu").value<QObject*>();
        QVERIFY(adminMenu);
        QTRY_VERIFY(adminMenu->property("opened").toBool());
        QQuickItem* stop = nullptr;
        QTRY_VERIFY((stop = quick_probe::shown(adminMenu->property("contentItem").value<QQuickItem*>(),
                                               QStringLiteral("menuEntry_4"))));
        QVERIFY(quick_probe::tap(stop));
        QTRY_COMPARE(m_dialogs.size(), 1);
        auto* dialog = qobject_cast<StopDialogController*>(m_dialogs.at(0).value(QStringLiteral("dialog")).value<QObject*>());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Sami"));
        // The dialog as the shell shows it: its public-chat box and its send button, one press each.
        QObject* popup = nullptr;
        QTRY_VERIFY(DialogHostFixture::isOpen(popup = m_host->lastNamed(StopDialogController::kDialogName)));
        QQuickItem* box = DialogHostFixture::item(popup, QStringLiteral("stopBox%1").arg(int(StopDialogController::PublicChat)));
        QVERIFY(box);
        QVERIFY(!box->property("checked").toBool());
        QVERIFY(quick_probe::tap(box));
        QTRY_VERIFY(dialog->changed());
        QVERIFY(box->property("checked").toBool());
        QQuickItem* send = DialogHostFixture::item(popup, QStringLiteral("stopDialogSend"));
        QVERIFY(send);
        QVERIFY(quick_probe::tap(send));
        QJsonArray commands;
        QTRY_COMPARE((commands = restReceived(QStringLiteral("room-cmd"))).size(), 1);
        const QJsonObject params = commands.at(0)[QStringLiteral("params")].toObject();
        QCOMPARE(params.value(QStringLiteral("roomId")).toString(), roomId);
        QCOMPARE(params.value(QStringLiteral("type")).toString(), QStringLiteral("stop"));
        const QJsonObject body = commands.at(0)[QStringLiteral("body")].toObject();
        QCOMPARE(body.value(QStringLiteral("user_id")).toString(), kOtherId);
        QCOMPARE(body.value(QStringLiteral("public_chat")).toBool(), true);
        QCOMPARE(commands.at(0)[QStringLiteral("headers")][QStringLiteral("token")].toString(),
                 mine.bloc->variant().ownUser(MainUserSession::instance())->token);
    }

    // A private chat opened from a window's user list gets its tab in that window only, is read
    // and deleted under that window's room id, and lives in that room's own chat store.
    void privateTabStaysInItsWindow_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("roomId");
        QTest::newRow("room") << false << kPublicRoomId;
        QTest::newRow("meeting") << true << kMeetingId;
    }

    void privateTabStaysInItsWindow()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, roomId);
        Side mine = side(meeting);
        Side other = side(!meeting);
        // The window in front is the one whose views are made now.
        RoomContext::setCurrent(mine.bloc);
        const int otherTabs = other.view->tabs()->rowCount();
        const int otherChats = int(other.bloc->variant().privateChats().chats.size());
        // The backend answers with its stored chat with "u-1001", which already has its tab among
        // those of the room's stored chats: that tab is shown.
        const int mineTabs = mine.view->tabs()->rowCount();
        const QString partner = QStringLiteral("u-1001");
        mine.bloc->add(JoinedUsersListUpdate{*mine.members});
        QVERIFY(room_window::chooseRowEntry(mine.page->window()->contentItem(), kOtherId, QStringLiteral("5"),
                                            opensAtPointer(meeting)));

        QJsonArray created;
        QTRY_COMPARE((created = restReceived(QStringLiteral("private-chat-create"))).size(), 1);
        QCOMPARE(created.at(0)[QStringLiteral("headers")][QStringLiteral("room_id")].toString(), roomId);
        QTRY_VERIFY(mine.view->tabs()->indexOfValue(partner) > 0);
        QTRY_COMPARE(mine.view->tabs()->currentIndex(), mine.view->tabs()->indexOfValue(partner));
        QCOMPARE(mine.view->tabs()->rowCount(), mineTabs);
        QVERIFY(!mine.bloc->variant().privateChats().chats.isEmpty());
        QCOMPARE(other.view->tabs()->rowCount(), otherTabs);
        QCOMPARE(int(other.bloc->variant().privateChats().chats.size()), otherChats);

        // The tab's view asks for the chat's messages under the window's room id.
        // (The stored chats were read when the window opened, before the test renamed the public
        // record: that read is not under the other window's id.)
        const QString shownKey = mine.bloc->variant().privateChats().chat->key;
        const QString otherRoomId = meeting ? kRecordId : kMeetingId;
        auto readHere = [&] {
            for (const QJsonValue& r : restReceived(QStringLiteral("private-chat-msgs"))) {
                if (r[QStringLiteral("params")][QStringLiteral("chatKey")].toString() == shownKey
                    && r[QStringLiteral("headers")][QStringLiteral("room_id")].toString() != otherRoomId)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(readHere());

        QVERIFY(mine.view->tabs()->close(mine.view->tabs()->currentIndex()));
        QJsonArray deleted;
        QTRY_COMPARE((deleted = restReceived(QStringLiteral("private-chat-delete"))).size(), 1);
        QCOMPARE(deleted.at(0)[QStringLiteral("headers")][QStringLiteral("room_id")].toString(), roomId);
        QTRY_COMPARE(mine.view->tabs()->rowCount(), mineTabs - 1);
        QCOMPARE(mine.view->tabs()->currentIndex(), 0);
    }

    // Both windows in both languages: the meeting's header with its badge and the back control,
    // its user list, title block, a private tab, the waiting list and the room menu.
    void screens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    void screens()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        meetingBloc().speakerQueue = {QStringLiteral("u-admin")};
        meetingBloc().timeLeft = 125;
        meetingBloc().add(JoinedUsersListUpdate{RoomSession::instance().meetingJoinedUsers});
        f.room->bloc->add(JoinedUsersListUpdate{RoomSession::instance().joinedUsers});
        f.grab(QStringLiteral("views_room_") + locale);
        grabMeeting(QStringLiteral("views_") + locale);

        meetingView()->requests()->toggle();
        grabMeeting(QStringLiteral("views_waiting_") + locale);
        meetingView()->requests()->toggle();

        QVERIFY(room_window::chooseRowEntry(m_meetingWindow->contentItem(), kOtherId, QStringLiteral("5"), Qt::RightButton));
        // The backend's answer is its stored chat with "u-1001", whose tab is shown.
        QTRY_VERIFY(meetingView()->tabs()->currentIndex() > 0);
        QCOMPARE(meetingView()->tabs()->valueAt(meetingView()->tabs()->currentIndex()), QStringLiteral("u-1001"));
        grabMeeting(QStringLiteral("views_private_") + locale);
        meetingView()->tabs()->select(0);

        QObject* usersPane = m_meetingPage->findChild<QObject*>(QStringLiteral("usersPane"));
        QVERIFY(usersPane);
        QQuickItem* row = meetingItem(QStringLiteral("userRow_") + kOtherId);
        QVERIFY(row);
        // Desktop rows open their menu where the pointer asks for it, with the right button.
        QVERIFY(quick_probe::tap(row, row->property("menuAtPointer").toBool() ? Qt::RightButton : Qt::LeftButton));
        auto* rowMenu = usersPane->property("rowMenu").value<QObject*>();
        QVERIFY(rowMenu);
        QTRY_VERIFY(rowMenu->property("opened").toBool());
        grabMeeting(QStringLiteral("views_row_menu_") + locale);
        QVERIFY(QMetaObject::invokeMethod(rowMenu, "close")); // only to clear the screen for the next picture
        QTRY_VERIFY(!rowMenu->property("visible").toBool());

        QVERIFY(quick_probe::tap(meetingItem(QStringLiteral("menuButton"))));
        QObject* menu = m_meetingPage->findChild<QObject*>(QStringLiteral("roomMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        grabMeeting(QStringLiteral("views_menu_") + locale);
    }
};

QTEST_MAIN(TstMeetingViews)
#include "tst_meeting_views.moc"
