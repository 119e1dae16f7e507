// The meeting from end to end in the real room window against the test backend: a member in the
// public room is invited by another member, agrees in the invitation dialog, and the production
// entry (the desktop host, the meeting controller) connects the meeting socket and pushes the
// meeting route, on which the room window opens bound to the meeting controller. A public message
// from the meeting goes out on the meeting socket with the meeting's chat; the window's back
// control gives the public room back intact.

#include "room_window_fixture.h"

#include "root_test_support.h"
#include "room_member.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/entry_dialog/dialog/member_stat.h"
#include "core/general_info/general_info.h"
#include "features/meeting_entry/desktop_meeting_entry_host.h"
#include "features/meeting_entry/meeting_dialogs.h"
#include "features/root/create_unique_id_use_case.h"
#include "features/root/my_app.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtTest/QSignalSpy>

namespace {

const QString kMeetingId = QStringLiteral("meeting-1");
const QString kPublicRoomId = QStringLiteral("room-1");
const QString kMeetingPassword = QStringLiteral("m-pass");

QStringList idsOf(const QList<RemoteUser>& users)
{
    QStringList ids;
    for (const RemoteUser& u : users)
        ids << u.id;
    return ids;
}

} // namespace

class TstMeetingE2e : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    std::shared_ptr<MeetingBloc> m_meeting;
    // The window the router shows for the meeting route, made as the shell's stack would.
    std::unique_ptr<QQuickWindow> m_meetingWindow;
    QPointer<QQuickItem> m_meetingPage;
    QStringList m_pushed;

    RoomView* meetingView() const { return m_meetingPage ? m_meetingPage->findChild<RoomView*>() : nullptr; }

    QQuickItem* meetingItem(const QString& name) const
    {
        return m_meetingWindow ? quick_probe::shown(m_meetingWindow->contentItem(), name) : nullptr;
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_meetingWindow.get(), Qt::LeftButton, {}, at);
    }

    // The backend's open connections whose entry query names that room, with their queries.
    QList<std::pair<QString, QUrlQuery>> connectionsFor(const QString& roomId) const
    {
        const QJsonArray connections = f.backend->control("GET", QStringLiteral("/__test/connections")).toArray();
        QList<std::pair<QString, QUrlQuery>> found;
        for (const QJsonValue& c : connections) {
            const QUrlQuery query(c[QStringLiteral("rawQuery")].toString());
            if (query.queryItemValue(QStringLiteral("roomId")) == roomId)
                found.append({c[QStringLiteral("id")].toString(), query});
        }
        return found;
    }

    QStringList socketsFor(const QString& roomId) const
    {
        QStringList ids;
        for (const auto& [id, query] : connectionsFor(roomId))
            ids << id;
        return ids;
    }

    QList<QUrlQuery> queriesFor(const QString& roomId) const
    {
        QList<QUrlQuery> queries;
        for (const auto& [id, query] : connectionsFor(roomId))
            queries << query;
        return queries;
    }

    // Whether any event named so reached the backend on that socket.
    int countOn(const QString& event, const QString& socketId) const { return int(receivedOn(event, socketId).size()); }

    // Presses the meeting window's back control; gives the agree action of the question it asks.
    std::function<void()> askToLeaveMeeting()
    {
        QQuickItem* back = meetingItem(QStringLiteral("meetingBack"));
        if (!back)
            return {};
        RecordingRoomUi& ui = *f.room->services.ui;
        ui.lastLeaveAgree = nullptr;
        click(back);
        if (!QTest::qWaitFor([&ui] { return bool(ui.lastLeaveAgree); }, 5000))
            return {};
        return std::exchange(ui.lastLeaveAgree, nullptr);
    }

    QJsonArray receivedOn(const QString& event, const QString& socketId) const
    {
        QJsonArray out;
        for (const QJsonValue& e : f.room->received(event)) {
            if (e[QStringLiteral("socketId")].toString() == socketId)
                out << e;
        }
        return out;
    }

    void openRoute(const QString& route, const QVariantMap&)
    {
        m_pushed << route;
        // The public room's window is the fixture's; the shell's page of the meeting route is made here.
        const std::optional<MyApp::RoutePage> page = MyApp::pageForRoute(route);
        if (route != DesktopMeetingEntryHost::kMeetingRoute || !page)
            return;
        m_meetingWindow = std::make_unique<QQuickWindow>();
        m_meetingWindow->resize(1002, 644);
        QQmlComponent component(f.engine.get(), page->view);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_meetingPage = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(m_meetingPage, qPrintable(component.errorString()));
        m_meetingPage->setParentItem(m_meetingWindow->contentItem());
        m_meetingWindow->show();
    }

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::routePushed, this, &TstMeetingE2e::openRoute);
        // The popped page goes as the shell's stack lets it go: after the current event.
        connect(&NavigationService::instance(), &NavigationService::routePopped, this, [this] {
            if (m_meetingPage)
                m_meetingPage->deleteLater();
        });
    }

    void init()
    {
        f.prepare();
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        // The shell's stack as it stands in a room: the home page under the room's page.
        NavigationService::instance().resetTo(QStringLiteral("/main"));
        NavigationService::instance().push(QStringLiteral("/room"));
        m_pushed.clear();
        // The production entry finds the socket client, the install id and the meeting controller
        // in the service locator, as the running program registers them.
        auto& locator = appServiceLocator();
        const std::shared_ptr<RealChatRepo> repo = f.room->repo;
        locator.registerLazySingleton<RealChatRepo>([repo] { return repo; });
        auto ids = std::make_shared<FakeKeyValueDB>();
        locator.registerLazySingleton<CreateUniqueIDUseCase>([ids] { return std::make_shared<CreateUniqueIDUseCase>(ids); });
        JoinedRoom& r = *f.room;
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        auto meetingChats = std::make_shared<MeetingPrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
        m_meeting = std::make_shared<MeetingBloc>(r.volume, nullptr, nullptr, nullptr, nullptr, r.page, r.repo, r.youtube,
                                                  r.speaker, meetingChats, r.roomServices(), JoinedRoom::fastTimings());
        const std::shared_ptr<MeetingBloc> meeting = m_meeting;
        locator.registerLazySingleton<MeetingBloc>([meeting] { return meeting; });
    }

    void cleanup()
    {
        delete m_meetingPage;
        m_meetingWindow.reset();
        f.tearDown();
    }

    void invitedMemberMeetsAndComesBack()
    {
        QCOMPARE(DesktopMeetingEntryHost::sharedMeetingController().get(), static_cast<ChatBloc*>(m_meeting.get()));
        ChatBloc* publicRoom = f.room->bloc.get();
        RoomView* publicView = f.view();
        const QString publicSocket = f.room->socketId;
        QVERIFY(socketsFor(kPublicRoomId).contains(publicSocket));

        // A second member of the public room invites this one.
        RoomMember host;
        QVERIFY(host.enterAs(QStringLiteral("Host")));
        f.room->forgetCalls();
        host.services->inviteToMeeting(QJsonObject{{QStringLiteral("user_id"), f.room->ownId}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(f.room->services.log->calls.contains(QStringLiteral("inviteMeetingDialog غرفة الاجتماعات الخاصة")), 10000);
        // The public room as the meeting finds it (the room socket delivered the host's entry first).
        const QStringList publicMembers = idsOf(RoomSession::instance().joinedUsers);
        const int publicCount = publicView->userCount();
        QVERIFY(publicCount > 0);

        // The desktop shell answers that request with the invitation dialog; the member agrees.
        InviteMeetingDialogController* dialog = showInviteMeetingDialog(publicRoom->background1Color, publicRoom->fontColor);
        QVERIFY(dialog);
        QPointer<MeetingEntryFlow> flow = dialog->flow();
        QVERIFY(flow);
        QSignalSpy finished(flow.data(), &MeetingEntryFlow::finished);
        dialog->agree();

        // The meeting window opens on the meeting route, bound to the meeting controller.
        QTRY_VERIFY_WITH_TIMEOUT(meetingView(), 15000);
        QCOMPARE(m_pushed, QStringList{DesktopMeetingEntryHost::kMeetingRoute});
        QCOMPARE(NavigationService::instance().currentRoute(), DesktopMeetingEntryHost::kMeetingRoute);
        QCOMPARE(flow->phase(), MeetingEntryFlow::Phase::InMeeting);
        RoomView* meeting = meetingView();
        QVERIFY(meeting->hasBloc());
        QCOMPARE(meeting->bloc(), static_cast<ChatBloc*>(m_meeting.get()));
        QVERIFY(meeting->isMeeting());
        QCOMPARE(RoomContext::current(), static_cast<ChatBloc*>(m_meeting.get()));
        QCOMPARE(publicView->bloc(), publicRoom);
        QTRY_COMPARE(m_meeting->connectionState, QStringLiteral("CONNECTED"));

        // The agreement went out on the public socket, the entry on a socket of its own.
        const QJsonArray answers = receivedOn(QStringLiteral("invite-response"), publicSocket);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first()[QStringLiteral("args")][0].toObject(), (QJsonObject{{QStringLiteral("msg"), QStringLiteral("1")}}));
        QCOMPARE(socketsFor(kMeetingId).size(), 1);
        const QString meetingSocket = socketsFor(kMeetingId).first();
        QVERIFY(meetingSocket != publicSocket);
        QVERIFY(socketsFor(kPublicRoomId).contains(publicSocket));
        const QJsonObject backendMeetings = f.backend->control("GET", "/__test/meetings").toObject();
        QVERIFY(!backendMeetings.value(QStringLiteral("members")).toArray().isEmpty());

        // A public message typed in the meeting window goes to the meeting's chat on its socket.
        const QString text = QStringLiteral("hello meeting");
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = meetingItem(QStringLiteral("composerField"))));
        m_meetingWindow->requestActivate();
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_meetingWindow.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_meetingWindow.get(), &release);
        }
        QTRY_COMPARE(field->property("text").toString(), text);
        click(meetingItem(QStringLiteral("composerSend")));
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(QStringLiteral("send-msg"), meetingSocket).size(), 1, 10000);
        QCOMPARE(receivedOn(QStringLiteral("send-msg"), publicSocket).size(), 0);
        const QJsonObject sent = receivedOn(QStringLiteral("send-msg"), meetingSocket).first()[QStringLiteral("args")][0].toObject();
        QCOMPARE(sent.value(QStringLiteral("chat")).toString(), QStringLiteral("chat-meeting-1"));
        QVERIFY(QJsonDocument(sent).toJson().contains(text.toUtf8()));

        // The window's back control gives the meeting up and the public room back.
        // The leave question is asked first; the member agrees.
        const std::function<void()> agree = askToLeaveMeeting();
        QVERIFY(agree);
        QVERIFY(!meeting->leaving());
        agree();
        QVERIFY(meeting->leaving());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QTRY_VERIFY(!m_meetingPage);
        QCOMPARE(NavigationService::instance().routes(), (QStringList{QStringLiteral("/main"), QStringLiteral("/room")}));
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(QStringLiteral("explicit-leave-room"), meetingSocket).size(), 1, 10000);
        QCOMPARE(receivedOn(QStringLiteral("explicit-leave-room"), publicSocket).size(), 0);
        QCOMPARE(RoomContext::current(), publicRoom);
        QVERIFY(!RoomSession::instance().isMeeting());
        QCOMPARE(RoomSession::instance().roomModel->id, kPublicRoomId);
        QVERIFY(socketsFor(kPublicRoomId).contains(publicSocket));
        QTRY_VERIFY_WITH_TIMEOUT(socketsFor(kMeetingId).isEmpty(), 10000);
        QCOMPARE(publicRoom->connectionState, QStringLiteral("CONNECTED"));
        QCOMPARE(idsOf(RoomSession::instance().joinedUsers), publicMembers);
        QCOMPARE(publicView->userCount(), publicCount);
        // "u-reconnect" on the public socket now, and once more when no meeting window is open.
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(QStringLiteral("u-reconnect"), publicSocket).size(), 2, 10000);
        // Nothing more follows.
        QTest::qWait(1500);
        QCOMPARE(f.room->received(QStringLiteral("u-reconnect")).size(), 2);
    }
    // An invitation in a room whose record names no meeting (its "meetingRef" null or empty) is
    // dropped with a warning: no dialog, no answer to the inviter and no meeting socket.
    void invitationWithoutMeetingIsDropped_data()
    {
        QTest::addColumn<QJsonValue>("meetingRef");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty") << QJsonValue(QString());
    }
    void invitationWithoutMeetingIsDropped()
    {
        QFETCH(QJsonValue, meetingRef);
        QJsonObject record = RoomSession::instance().roomModel->toJson();
        record.insert(QStringLiteral("meetingRef"), meetingRef);
        RoomSession::instance().roomModel = RoomModel::fromJson(record);
        ChatBloc* publicRoom = f.room->bloc.get();
        const QString publicSocket = f.room->socketId;
        RoomMember host;
        QVERIFY(host.enterAs(QStringLiteral("Host")));
        f.room->forgetCalls();
        host.services->inviteToMeeting(QJsonObject{{QStringLiteral("user_id"), f.room->ownId}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(f.room->services.log->calls.contains(QStringLiteral("inviteMeetingDialog غرفة الاجتماعات الخاصة")), 10000);

        QStringList console;
        const ConsoleSink old = setConsoleSink([&console](const QString& line) { console << line; });
        InviteMeetingDialogController* dialog = showInviteMeetingDialog(publicRoom->background1Color, publicRoom->fontColor);
        setConsoleSink(old);
        QVERIFY(!dialog);
        QVERIFY(console.contains(QStringLiteral("[MEETING] warning: a meeting invitation without a meeting room id was dropped")));
        QTest::qWait(500);
        QCOMPARE(receivedOn(QStringLiteral("invite-response"), publicSocket).size(), 0);
        QVERIFY(socketsFor(QStringLiteral("null")).isEmpty());
        QVERIFY(socketsFor(kMeetingId).isEmpty());
        QVERIFY(m_pushed.isEmpty());
    }

    // A room card that is a meeting: the lobby's entry dialog enters through the meeting controller
    // with its ordinary entry query and the typed meeting password, and opens the meeting window;
    // a wrong password is refused with the server's text and the meeting socket is left; a locked
    // meeting keeps the dialog waiting until "Dism" gives the entry up.
    void lobbyCardEntersTheMeeting_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("outcome"); // "opened", "refused" or "waiting"
        QTest::newRow("meeting password") << kMeetingPassword << false << "opened";
        QTest::newRow("wrong password") << QStringLiteral("nope") << false << "refused";
        QTest::newRow("locked meeting") << kMeetingPassword << true << "waiting";
    }

    void lobbyCardEntersTheMeeting()
    {
        QFETCH(QString, typed);
        QFETCH(bool, locked);
        QFETCH(QString, outcome);
        f.backend->control("POST", "/__test/room/config", QJsonObject{{"meetingPassword", kMeetingPassword}});
        if (locked)
            f.backend->control("POST", "/__test/meetings/config", QJsonObject{{"locked", true}});
        ChatBloc* before = RoomContext::current();
        const QString publicSocket = f.room->socketId;
        NavigationService::instance().resetTo(QStringLiteral("/main"));
        m_pushed.clear();
        // What a previous meeting could have left in the run's meeting controller.
        HomeModel staleRow;
        staleRow.id = QStringLiteral("stale-row");
        m_meeting->listRoomMsg.append(staleRow);
        m_meeting->isTextStopped = true;
        PrivateChatModel staleChat;
        staleChat.key = QStringLiteral("stale-chat");
        PrivateChatSession::meetingInstance().chats.append(staleChat);

        GeneralInfo::cachedUserName = QStringLiteral("Guest");
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        MemberStat stat;
        QSignalSpy closes(&stat, &MemberStat::closeRequested);
        stat.setRoom(QVariantMap{{"roomId", kMeetingId}, {"roomName", "meeting"}, {"roomIsMeeting", true}});
        stat.enterAction(typed);
        QVERIFY(stat.isLoading());

        if (outcome == QLatin1String("refused")) {
            QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
            QVERIFY(!alerts.first().first().toString().isEmpty());
            QVERIFY(!stat.isLoading());
            QTRY_VERIFY_WITH_TIMEOUT(socketsFor(kMeetingId).isEmpty(), 10000);
            QVERIFY(m_pushed.isEmpty());
            QCOMPARE(closes.count(), 0);
            QVERIFY(socketsFor(kPublicRoomId).contains(publicSocket));
            return;
        }
        if (outcome == QLatin1String("waiting")) {
            QTRY_COMPARE_WITH_TIMEOUT(stat.loadingTitle(), f.loc->tr(QStringLiteral("LoadingRoomWait")), 10000);
            QVERIFY(stat.isLoading());
            QCOMPARE(socketsFor(kMeetingId).size(), 1);
            // "Dism" on the loading view gives the entry up and leaves the meeting socket.
            stat.cancelEntry();
            QVERIFY(!stat.isLoading());
            QTRY_VERIFY_WITH_TIMEOUT(socketsFor(kMeetingId).isEmpty(), 10000);
            QVERIFY(m_pushed.isEmpty());
            QCOMPARE(alerts.count(), 0);
            return;
        }

        QTRY_VERIFY_WITH_TIMEOUT(meetingView(), 15000);
        QCOMPARE(m_pushed, QStringList{DesktopMeetingEntryHost::kMeetingRoute});
        QCOMPARE(closes.count(), 1);
        QVERIFY(!stat.isLoading());
        RoomView* meeting = meetingView();
        QCOMPARE(meeting->bloc(), static_cast<ChatBloc*>(m_meeting.get()));
        QVERIFY(meeting->isMeeting());
        QCOMPARE(RoomContext::current(), static_cast<ChatBloc*>(m_meeting.get()));
        QTRY_COMPARE(m_meeting->connectionState, QStringLiteral("CONNECTED"));
        // The ordinary entry query of the card, with the typed meeting password.
        const QList<QUrlQuery> queries = queriesFor(kMeetingId);
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries.first().queryItemValue(QStringLiteral("name")), QStringLiteral("Guest"));
        QCOMPARE(queries.first().queryItemValue(QStringLiteral("mp")), kMeetingPassword);
        QCOMPARE(queries.first().queryItemValue(QStringLiteral("os")), QStringLiteral("d"));
        // The entry started from a clean controller.
        for (const HomeModel& row : std::as_const(m_meeting->listRoomMsg))
            QVERIFY(row.id != QStringLiteral("stale-row"));
        QVERIFY(!m_meeting->isTextStopped);
        // The meeting greets its user once, at the top, under the meeting user's key.
        QVERIFY(m_meeting->ownUser());
        const QString welcomeKey = QStringLiteral("meeting_self_welcome_") + m_meeting->ownUser()->id;
        QTRY_VERIFY(!m_meeting->listRoomMsg.isEmpty() && m_meeting->listRoomMsg.first().key == welcomeKey);
        QCOMPARE(std::count_if(m_meeting->listRoomMsg.cbegin(), m_meeting->listRoomMsg.cend(),
                               [](const HomeModel& r) { return r.view.value(QStringLiteral("type")) == QLatin1String("myUser"); }),
                 1);
        for (const PrivateChatModel& chat : std::as_const(PrivateChatSession::meetingInstance().chats))
            QVERIFY(chat.key != QStringLiteral("stale-chat"));
        QCOMPARE(alerts.count(), 0);

        // Leaving gives the lobby back: the meeting socket is left, the room context restored.
        const std::function<void()> agree = askToLeaveMeeting();
        QVERIFY(agree);
        agree();
        QTRY_VERIFY(!m_meetingPage);
        QCOMPARE(NavigationService::instance().routes(), QStringList{QStringLiteral("/main")});
        QTRY_VERIFY_WITH_TIMEOUT(socketsFor(kMeetingId).isEmpty(), 10000);
        QCOMPARE(RoomContext::current(), before);
        QVERIFY(socketsFor(kPublicRoomId).contains(publicSocket));
    }

    // A member already in the meeting; this one enters through the entry dialog's meeting tab with
    // the meeting password. The two chat privately on the meeting socket, never the public one.
    // Then the meeting bans this member: it goes home, the public room underneath is left properly
    // and the entry's return to the public room does not run.
    void passwordEntryPrivateChatAndBan()
    {
        f.backend->control("POST", "/__test/room/config", QJsonObject{{"meetingPassword", kMeetingPassword}});
        ChatBloc* publicRoom = f.room->bloc.get();
        const QString publicSocket = f.room->socketId;
        RoomMember host;
        QVERIFY(host.enterAs(QStringLiteral("Host")));
        QVERIFY(host.enterMeetingAs(QStringLiteral("Host"), kMeetingPassword));
        QList<QJsonValue> hostPrivate;
        host.record(QStringLiteral("new-private-msg"), true, &hostPrivate);

        EnterMeetingDialogController* dialog = showEnterMeetingDialog({});
        QVERIFY(dialog);
        QVERIFY(!dialog->isMaster());
        QPointer<MeetingEntryFlow> flow = dialog->flow();
        QVERIFY(flow);
        QSignalSpy finished(flow.data(), &MeetingEntryFlow::finished);
        dialog->setMeetingPassword(kMeetingPassword);
        dialog->enter();
        QTRY_VERIFY_WITH_TIMEOUT(meetingView(), 15000);
        QTRY_COMPARE(m_meeting->connectionState, QStringLiteral("CONNECTED"));
        const QList<QUrlQuery> queries = queriesFor(kMeetingId);
        QCOMPARE(queries.size(), 2);
        const QString ownMeetingId = MainUserSession::instance().meetingUser->id;
        const QString meetingSocket = socketsFor(kMeetingId).contains(ownMeetingId.mid(2)) ? ownMeetingId.mid(2) : QString();
        QVERIFY2(!meetingSocket.isEmpty(), qPrintable(ownMeetingId));
        // The meeting's member list has the member who was there first.
        QTRY_VERIFY(idsOf(RoomSession::instance().meetingJoinedUsers).contains(host.meetingId));

        // This member writes to the other one in a private chat of the meeting.
        f.room->forgetCalls();
        f.backend->control("DELETE", "/__test/received");
        const QString chatKey = QStringLiteral("pc-") + ownMeetingId + QStringLiteral("-") + host.meetingId;
        PrivateChatModel chat;
        chat.key = chatKey;
        chat.user1Ref = *MainUserSession::instance().meetingUser;
        chat.user2Ref = RemoteUser::fromJson(QJsonObject{{"_id", host.meetingId}, {"username", "Host"}});
        PrivateChatSession::meetingInstance().chat = chat;
        m_meeting->msgController.text = QStringLiteral("just us");
        m_meeting->sendMsgBtn(1);
        QTRY_COMPARE_WITH_TIMEOUT(countOn(QStringLiteral("send-msg-private"), meetingSocket), 1, 10000);
        const QJsonObject sent = receivedOn(QStringLiteral("send-msg-private"), meetingSocket).first()[QStringLiteral("args")][0].toObject();
        QCOMPARE(sent.value(QStringLiteral("key")).toString(), chatKey);
        QTRY_COMPARE_WITH_TIMEOUT(hostPrivate.size(), 1, 10000);
        QCOMPARE(hostPrivate.first()[QStringLiteral("chat")][QStringLiteral("key")].toString(), chatKey);
        QVERIFY(QJsonDocument(hostPrivate.first().toObject()).toJson().contains("just us"));
        QCOMPARE(countOn(QStringLiteral("send-msg-private"), publicSocket), 0);

        // The other member answers in a chat of its own: this member's meeting window opens a tab.
        PrivateChatSession::meetingInstance().chat.reset();
        const QString answerKey = QStringLiteral("pc-") + host.meetingId + QStringLiteral("-") + ownMeetingId;
        host.repo->emitEvent(QStringLiteral("send-msg-private"), true,
                             QJsonObject{{"key", answerKey}, {"to", ownMeetingId}, {"msg", "hi there"}});
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(PrivateChatSession::meetingInstance().chats.cbegin(),
                                             PrivateChatSession::meetingInstance().chats.cend(),
                                             [&](const PrivateChatModel& c) { return c.key == answerKey; }),
                                 10000);
        QTRY_VERIFY(meetingView()->tabs()->indexOfValue(host.meetingId) > 0);
        // The public room's private chats saw none of it.
        for (const PrivateChatModel& c : std::as_const(PrivateChatSession::instance().chats))
            QVERIFY(c.key != answerKey && c.key != chatKey);

        // The meeting bans this member.
        f.backend->control("DELETE", "/__test/received");
        QSignalSpy resets(&NavigationService::instance(), &NavigationService::routesReset);
        f.backend->control("POST", "/__test/room/notice",
                           QJsonObject{{"payload", QJsonObject{{"type", "command-ban"},
                                                               {"data", QJsonObject{{"from", "Host"}, {"user_id", ownMeetingId}}}}},
                                       {"meeting", true},
                                       {"socket", meetingSocket}});
        QTRY_COMPARE_WITH_TIMEOUT(resets.count(), 1, 10000);
        QCOMPARE(NavigationService::instance().routes(), QStringList{QStringLiteral("/main")});
        QVERIFY(m_meeting->leftByForce());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        // Both sockets are left with an explicit leave; the public room is not given back.
        QTRY_COMPARE_WITH_TIMEOUT(countOn(QStringLiteral("explicit-leave-room"), meetingSocket), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(countOn(QStringLiteral("explicit-leave-room"), publicSocket), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(socketsFor(kMeetingId).size() == 1, 10000); // the host's only
        QTRY_VERIFY_WITH_TIMEOUT(!socketsFor(kPublicRoomId).contains(publicSocket), 10000);
        QVERIFY(!MainUserSession::instance().meetingUser);
        QVERIFY(!RoomSession::instance().isMeeting());
        QVERIFY(!RoomSession::instance().roomModel);
        QVERIFY(publicRoom->isLeft);
        // Nothing of the return follows: no status, no "u-reconnect".
        QTest::qWait(1500);
        QCOMPARE(countOn(QStringLiteral("u-reconnect"), publicSocket), 0);
        QCOMPARE(countOn(QStringLiteral("change-user"), publicSocket), 0);
    }
};

QTEST_MAIN(TstMeetingE2e)
#include "tst_meeting_e2e.moc"
