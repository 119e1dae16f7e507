// The meeting controller beside the public room's, against the test backend: both entered over the
// one socket owner, each on its own socket, with its own user, room record and member list; what
// each sends goes out on its own socket with its own identity, and each hears only its own room.

#include "joined_room.h"

#include <QtTest/QTest>

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// Keeps the order of the list, so a comparison with a QStringList also checks order and
// duplicates.
QStringList ids(const QList<RemoteUser>& users)
{
    QStringList out;
    for (const RemoteUser& u : users)
        out << u.id;
    return out;
}

// The controllers show such a notice as a row with the sender and the text on two lines:
// likeNotice("mark") ends up as "Lina\nmark", which roomNoticesReachOnlyTheirController() waits
// for.
QJsonObject likeNotice(const QString& text)
{
    return {{"type", "like-msg"}, {"data", QJsonObject{{"from", "Lina"}, {"text", text}}}};
}

} // namespace

// One backend serves all tests, while init() builds a new JoinedRoom for each. Most tests call
// enterBoth(), act through controllerOf() and then compare what the backend or the recording
// services noted with socketOf() and ownIdOf(). In the tables and in the services' log, true
// stands for the meeting and false for the public room.
class tst_MeetingBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Built on a reference to the backend, so it is declared after it: members are destroyed in
    // reverse order and the room goes first.
    std::unique_ptr<JoinedRoom> m_room;

    // Goes to the backend's own /__test routes, which set up a scenario or tell what was received,
    // and not through the controllers under test.
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    // Returns both controllers as ChatBloc, so one test body can drive either of them.
    ChatBloc& controllerOf(bool meeting) { return meeting ? static_cast<ChatBloc&>(*m_room->meeting) : *m_room->bloc; }
    QString socketOf(bool meeting) const { return meeting ? m_room->meetingSocketId : m_room->socketId; }
    QString ownIdOf(bool meeting) const { return meeting ? m_room->meetingOwnId : m_room->ownId; }

    // Enters the public room, then the meeting with its password.
    void enterBoth()
    {
        control("POST", "/__test/room/config", QJsonObject{{"meetingPassword", "m-pass"}});
        QVERIFY(m_room->enter());
        QVERIFY(m_room->enterMeeting(q("m-pass")));
        QVERIFY(m_room->meetingSocketId != m_room->socketId);
    }

private slots:
    // A failed check here makes Qt Test skip the test functions, so none of them runs without a
    // backend.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
    }

    // Backend and stores are reset before the new JoinedRoom is made, so it starts without users,
    // rooms or records from the previous test.
    void init()
    {
        control("POST", "/__test/reset", QJsonObject{});
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
    }

    // Also runs after a failed test. The room is left while its objects still exist and only then
    // destroyed; the check covers an init() that ended before making one.
    void cleanup()
    {
        if (m_room)
            m_room->leave();
        m_room.reset();
    }

    // The meeting's "started" fills the meeting's slots and leaves the public room's as they were.
    void startedFillsTheMeetingsOwnSlots()
    {
        enterBoth();
        const MainUserSession& users = MainUserSession::instance();
        const RoomSession& rooms = RoomSession::instance();
        QCOMPARE(users.user->id, m_room->ownId);
        QCOMPARE(users.meetingUser->id, m_room->meetingOwnId);
        QVERIFY(rooms.isMeeting());
        // Entering the meeting does not replace roomModel: it still names the public room, and the
        // meeting's record is reached through meetingRoomModel().
        QCOMPARE(rooms.roomModel->id, q("room-1"));
        QCOMPARE(rooms.publicRoomBeforeMeeting->id, q("room-1"));
        QCOMPARE(rooms.meetingRoomModel()->id, q("meeting-1"));
        QVERIFY(ids(rooms.joinedUsers).contains(m_room->ownId));
        QVERIFY(!ids(rooms.joinedUsers).contains(m_room->meetingOwnId));
        // A whole-list comparison: the meeting holds its own user and nobody else.
        // privateMessageSocket() relies on this when it adds a partner, or leaves one out.
        QCOMPARE(ids(rooms.meetingJoinedUsers), QStringList{m_room->meetingOwnId});
        QCOMPARE(m_room->meetingStarted, 1);
        QCOMPARE(m_room->meeting->variant().kind, RoomVariant::Kind::Meeting);
        QCOMPARE(m_room->bloc->variant().kind, RoomVariant::Kind::PublicRoom);
    }

    // A refusal comes on the meeting's socket to the meeting's controller; the public room stays.
    void meetingRefusalReachesOnlyTheMeeting()
    {
        control("POST", "/__test/room/config", QJsonObject{{"meetingPassword", "m-pass"}});
        QVERIFY(m_room->enter());
        // The attempt itself must report true even with the wrong password; the refusal arrives
        // later as a state, which the next check waits for.
        QVERIFY(m_room->enterMeeting(q("wrong"), false));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_room->meetingStates.cbegin(), m_room->meetingStates.cend(),
                                             [](const ChatState& s) { return std::holds_alternative<InitChatRejectState>(s); }),
                                 5000);
        // Checked only after the meeting's controller has its refusal, so the zero is not just a
        // matter of looking too early.
        QCOMPARE(m_room->stateCount<InitChatRejectState>(), 0);
        QCOMPARE(m_room->meetingStarted, 0);
        QVERIFY(!MainUserSession::instance().meetingUser);
        QCOMPARE(MainUserSession::instance().user->id, m_room->ownId);
        // The argument picks the room: false asks about the public room's socket.
        QVERIFY(m_room->repo->isConnected(false));
    }

    // Two rooms times four events give eight rows, such as "meeting request-mic".
    void clientEventsGoOnTheControllersSocket_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("event");
        for (const bool meeting : {false, true}) {
            const char* room = meeting ? "meeting" : "public";
            for (const char* event : {"send-msg", "request-mic", "change-user", "mic-presence"})
                QTest::addRow("%s %s", room, event) << meeting << q(event);
        }
    }

    void clientEventsGoOnTheControllersSocket()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, event);
        enterBoth();
        // Drops what the backend recorded while both rooms were entered, so the count of one below
        // covers the action under test alone.
        control("DELETE", "/__test/received");
        ChatBloc& bloc = controllerOf(meeting);

        if (event == q("send-msg")) {
            bloc.msgController.text = q("hello");
            // Index 0 sends to the room as send-msg; privateMessageSocket() passes 1 and expects
            // send-msg-private.
            bloc.sendMsgBtn(0);
        } else if (event == q("request-mic")) {
            bloc.requestMic();
        } else if (event == q("change-user")) {
            bloc.changeStatus();
        } else {
            // The remaining event, mic-presence. A new event in the table needs its own branch
            // here, or it would end up in this one.
            bloc.reportMicPresence(true);
        }

        QTRY_VERIFY_WITH_TIMEOUT(!m_room->received(event).isEmpty(), 5000);
        // The wait above ends with the first arrival. This pause gives a second copy, or the same
        // event from the other controller, time to show up before the count is taken.
        QTest::qWait(50);
        const QJsonArray sent = m_room->received(event);
        QCOMPARE(sent.size(), 1);
        // A record holds the id of the socket it came in on and the event's arguments as a list,
        // of which the first is the payload.
        const QJsonObject record = sent.first().toObject();
        QCOMPARE(record.value("socketId").toString(), socketOf(meeting));
        const QJsonObject args = record.value("args").toArray().first().toObject();
        if (event == q("send-msg")) {
            // The two rooms have different chat ids, so a message sent on the right socket but
            // addressed to the other room's chat fails here.
            QCOMPARE(args.value("chat").toString(), meeting ? q("chat-meeting-1") : q("chat-main-1"));
            QCOMPARE(args.value("user").toObject().value("_id").toString(), ownIdOf(meeting));
        } else if (event == q("request-mic")) {
            QCOMPARE(args.value("userId").toString(), ownIdOf(meeting));
        } else if (event == q("change-user")) {
            QCOMPARE(args.value("user").toObject().value("_id").toString(), ownIdOf(meeting));
        } else {
            // Only the active flag is compared for this event; which room it belongs to is settled
            // by the socket id above.
            QCOMPARE(args.value("active").toBool(), true);
        }
    }

    // A private message from the meeting reaches a partner outside it through the public room.
    void privateMessageSocket_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("partnerInMeeting");
        QTest::addColumn<bool>("onMeetingSocket");
        QTest::newRow("room, partner also in the meeting") << false << true << false;
        QTest::newRow("room, partner only in the room") << false << false << false;
        QTest::newRow("meeting, partner in the meeting") << true << true << true;
        QTest::newRow("meeting, partner only in the room") << true << false << false;
    }

    void privateMessageSocket()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, partnerInMeeting);
        QFETCH(bool, onMeetingSocket);
        enterBoth();
        const RemoteUser partner = RemoteUser::fromJson(QJsonObject{{"_id", "u-partner"}, {"username", "Sara"}});
        // This list is what makes the partner a member of the meeting. Without the append it holds
        // only the user's own meeting identity.
        if (partnerInMeeting)
            RoomSession::instance().meetingJoinedUsers.append(partner);
        PrivateChatModel chat;
        chat.key = q("k-private");
        chat.user1Ref = RemoteUser::fromJson(QJsonObject{{"_id", ownIdOf(meeting)}});
        // Each room has its own private chat session. The chat goes into the sender's, with that
        // room's own id as the first user, and has to be there before sendMsgBtn(1) is called.
        chat.user2Ref = partner;
        (meeting ? PrivateChatSession::meetingInstance() : PrivateChatSession::instance()).chat = chat;
        control("DELETE", "/__test/received");

        ChatBloc& bloc = controllerOf(meeting);
        bloc.msgController.text = q("psst");
        bloc.sendMsgBtn(1);

        QTRY_VERIFY_WITH_TIMEOUT(!m_room->received(q("send-msg-private")).isEmpty(), 5000);
        const QJsonArray sent = m_room->received(q("send-msg-private"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().toObject().value("socketId").toString(), socketOf(onMeetingSocket));
    }

    // A notice names a room and travels on a socket, and a row appears only when the two agree.
    // The mismatched rows expect 0 on both sides: neither the room named nor the owner of the
    // socket shows it.
    void roomNoticesReachOnlyTheirController_data()
    {
        QTest::addColumn<bool>("meetingNotice");
        QTest::addColumn<bool>("toMeetingSocket");
        QTest::addColumn<int>("publicRows");
        QTest::addColumn<int>("meetingRows");
        QTest::newRow("room notice, room socket") << false << false << 1 << 0;
        QTest::newRow("room notice, meeting socket") << false << true << 0 << 0;
        QTest::newRow("meeting notice, meeting socket") << true << true << 0 << 1;
        QTest::newRow("meeting notice, room socket") << true << false << 0 << 0;
    }

    // Sends the probe first and a mark for each room after it. Once both marks are the last rows,
    // the probe has been handled or dropped, so its absence can be checked without a fixed delay.
    void roomNoticesReachOnlyTheirController()
    {
        QFETCH(bool, meetingNotice);
        QFETCH(bool, toMeetingSocket);
        QFETCH(int, publicRows);
        QFETCH(int, meetingRows);
        enterBoth();
        ChatBloc& pub = *m_room->bloc;
        ChatBloc& meet = *m_room->meeting;
        // Counted after entering, since the lists may already hold rows by then.
        const int publicBefore = int(pub.listRoomMsg.size());
        const int meetingBefore = int(meet.listRoomMsg.size());

        // "meeting" selects the room the notice is for and "socket" the connection it is delivered
        // on; the probe may combine them wrongly on purpose, the marks do not.
        control("POST", "/__test/room/notice",
                QJsonObject{{"payload", likeNotice("probe")}, {"meeting", meetingNotice}, {"socket", socketOf(toMeetingSocket)}});
        // A notice of each room on its own socket marks when the probe has been handled.
        control("POST", "/__test/room/notice",
                QJsonObject{{"payload", likeNotice("mark")}, {"meeting", false}, {"socket", socketOf(false)}});
        control("POST", "/__test/room/notice",
                QJsonObject{{"payload", likeNotice("mark")}, {"meeting", true}, {"socket", socketOf(true)}});
        // An empty list gives an empty text, which never equals the mark, so the wait simply goes
        // on.
        auto lastText = [](const ChatBloc& b) {
            return b.listRoomMsg.isEmpty() ? QString() : b.listRoomMsg.last().view.value("text").toString();
        };
        // Both marks are needed because the probe may travel on either socket, and order holds
        // only within one socket.
        QTRY_COMPARE_WITH_TIMEOUT(lastText(pub), q("Lina\nmark"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(lastText(meet), q("Lina\nmark"), 5000);

        // The 1 taken off is the mark's own row. For "room notice, room socket" the public list
        // grows by probe and mark, 2 - 1 = 1, while the meeting's grows by its mark alone, 1 - 1 =
        // 0.
        QCOMPARE(int(pub.listRoomMsg.size()) - publicBefore - 1, publicRows);
        QCOMPARE(int(meet.listRoomMsg.size()) - meetingBefore - 1, meetingRows);
    }

    // The meeting's password and the room's settings are changed from the public room only: the
    // meeting's controller refuses both without a request, the public room's sends them.
    void roomRequestsOnlyFromThePublicRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("request"); // the backend's operation
        for (const bool meeting : {false, true}) {
            for (const char* request : {"meeting-password", "room-update"})
                QTest::addRow("%s %s", meeting ? "meeting" : "public room", request) << meeting << q(request);
        }
    }

    void roomRequestsOnlyFromThePublicRoom()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, request);
        // Set before enterBoth(), so it is in place by the time the rooms are entered.
        m_room->withRoomRequests = true;
        enterBoth();
        ChatBloc& bloc = controllerOf(meeting);
        QList<ChatState> outcomes;
        // Keeps only the four states that can end these two requests. Other state changes of the
        // controller are ignored, so the count of one below means one outcome.
        QObject::connect(&bloc, &BlocBase::stateChanged, &bloc, [&bloc, &outcomes] {
            const ChatState& s = bloc.state();
            if (std::holds_alternative<ChangeMeetingPasswordSuccess>(s) || std::holds_alternative<ChangeMeetingPasswordFailure>(s)
                || std::holds_alternative<SetRoomDetailsSuccess>(s) || std::holds_alternative<SetRoomDetailsFailure>(s))
                outcomes << s;
        });
        // The public user's token is used for both controllers, so the controller is the only
        // difference between a row that sends and one that is refused.
        const QString token = MainUserSession::instance().user->token;
        if (request == q("meeting-password"))
            bloc.add(ChangeMeetingPassword{q("meeting-1"), q("new-pass"), token});
        else
            bloc.add(SetRoomDetails{q("room-1"), QJsonObject{{"lock_status", 1}}, token, std::nullopt, false});
        // A refusal is reported as a failure state too, so the same wait serves both kinds of row.
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 10000);

        // The public room is expected to send and succeed, the meeting to fail. Each outcome is
        // compared with this flag, so success and failure are checked in the same lines for both.
        const bool sent = !meeting;
        if (request == q("meeting-password")) {
            QVERIFY(std::holds_alternative<ChangeMeetingPasswordSuccess>(outcomes.first()) == sent);
            QVERIFY(std::holds_alternative<ChangeMeetingPasswordFailure>(outcomes.first()) == !sent);
        } else {
            QVERIFY(std::holds_alternative<SetRoomDetailsSuccess>(outcomes.first()) == sent);
            QVERIFY(std::holds_alternative<SetRoomDetailsFailure>(outcomes.first()) == !sent);
        }
        // Asks the backend for the requests of this one operation. The failure state alone would
        // not show that nothing was sent; the count of 0 for the meeting does.
        const QJsonArray received = control("GET", q("/__test/chat/received?operation=") + request)
                                        .toObject().value("received").toArray();
        QCOMPARE(received.size(), sent ? 1 : 0);
        // The room id follows the request and not the sender: a password change names "meeting-1"
        // although the public room's controller sends it.
        if (sent)
            QCOMPARE(received.first()[q("params")][q("roomId")].toString(),
                     request == q("meeting-password") ? q("meeting-1") : q("room-1"));
    }

    // Leaving the meeting must not close the public room's music, which is parked under the meeting
    // and plays again once it is left: only a meeting record is emptied, and nothing is announced.
    void leaveTouchesOnlyItsOwnMusic_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<int>("publicCloses");
        QTest::addColumn<int>("meetingCloses");
        QTest::addColumn<int>("meetingClears");
        QTest::newRow("public room") << false << 1 << 0 << 0;
        QTest::newRow("meeting") << true << 0 << 0 << 1;
    }

    // The recorded calls are forgotten after entering, so the counts cover leaveRoom() alone. The
    // flag in "closeMusic false" is the public room's, so the meeting row's 0 there shows that the
    // public music was left open.
    void leaveTouchesOnlyItsOwnMusic()
    {
        QFETCH(bool, meeting);
        QFETCH(int, publicCloses);
        QFETCH(int, meetingCloses);
        QFETCH(int, meetingClears);
        enterBoth();
        m_room->forgetCalls();
        controllerOf(meeting).leaveRoom();
        QCOMPARE(m_room->services.log->count("closeMusic false"), publicCloses);
        QCOMPARE(m_room->services.log->count("closeMusic true"), meetingCloses);
        QCOMPARE(m_room->services.log->count("clearMeetingStateIfActive"), meetingClears);
        // Either way the other room's controller keeps its socket.
        QVERIFY(m_room->repo->isConnected(!meeting));
    }

    // A leave (the meeting's also runs before each meeting entry) takes down only its own room's
    // camera state and a camera registration of its own room's window; the floating game buttons
    // belong to the public room's window. A member leaving a room leaves that room's viewers.
    void leaveTouchesOnlyItsOwnCamerasAndGames_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("registeredMeeting");
        QTest::addColumn<bool>("unregistered");
        QTest::addColumn<int>("gameButtonsRemoved");
        QTest::newRow("meeting, public window registered") << true << false << false << 0;
        QTest::newRow("meeting, meeting window registered") << true << true << true << 0;
        QTest::newRow("public room, public window registered") << false << false << true << 2;
    }

    void leaveTouchesOnlyItsOwnCamerasAndGames()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, registeredMeeting);
        QFETCH(bool, unregistered);
        QFETCH(int, gameButtonsRemoved);
        enterBoth();
        RecordingCameraBroadcastManager& cameras = *m_room->services.cameras;
        // The registration is set by hand, so each row can pair the leaving room with a window of
        // either room.
        cameras.registered = true;
        cameras.registeredMeeting = registeredMeeting;
        m_room->forgetCalls();
        // The log writes a call as its name and arguments with spaces between, so this text
        // completes the entries to count, such as "removeViewerSilent u-admin true" for the
        // meeting.
        const QString flag = meeting ? q("true") : q("false");

        // Another member's departure is handed straight to the controller, before leaveRoom(),
        // while the controller is still in its room. Only the viewer entry with that room's flag
        // may result.
        controllerOf(meeting).disUser(QJsonObject{{"type", "dis-user"}, {"data", QJsonObject{{"_id", "u-admin"}}}});
        QCOMPARE(m_room->services.log->count(q("removeViewerSilent u-admin ") + flag), 1);
        controllerOf(meeting).leaveRoom();
        QCOMPARE(cameras.registered, !unregistered);
        QCOMPARE(m_room->services.log->count(q("unregisterCameraManager")), unregistered ? 1 : 0);
        QCOMPARE(m_room->services.log->count(q("clearRoomState ") + flag), 1);
        // The same entry with the opposite flag must be missing, which shows that the other room's
        // camera state was not cleared along with this one.
        QCOMPARE(m_room->services.log->count(q("clearRoomState ") + (meeting ? q("false") : q("true"))), 0);
        QCOMPARE(m_room->services.log->count(q("removeBilliardsOverlay")) + m_room->services.log->count(q("removeLudoOverlay")),
                 gameButtonsRemoved);
    }
};

// Unlike a guiless main, this one creates a GUI application when the test is built with Qt's GUI
// or widgets module.
QTEST_MAIN(tst_MeetingBloc)
#include "tst_meeting_bloc.moc"
