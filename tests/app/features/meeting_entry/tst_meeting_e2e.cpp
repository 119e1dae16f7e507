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
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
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

    // The backend's open connections whose entry query names that room.
    QStringList socketsFor(const QString& roomId) const
    {
        const QJsonArray connections = f.backend->control("GET", QStringLiteral("/__test/connections")).toArray();
        QStringList found;
        for (const QJsonValue& c : connections) {
            const QUrlQuery query(c[QStringLiteral("rawQuery")].toString());
            if (query.queryItemValue(QStringLiteral("roomId")) == roomId)
                found << c[QStringLiteral("id")].toString();
        }
        return found;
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
        QCOMPARE(DesktopMeetingEntryHost::sharedMeetingController(), static_cast<ChatBloc*>(m_meeting.get()));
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
        QQuickItem* back = meetingItem(QStringLiteral("meetingBack"));
        QVERIFY(back);
        RecordingRoomUi& ui = *f.room->services.ui;
        ui.lastLeaveAgree = nullptr;
        click(back);
        // The leave question is asked first; the member agrees.
        QTRY_VERIFY(ui.lastLeaveAgree);
        QVERIFY(!meeting->leaving());
        std::exchange(ui.lastLeaveAgree, nullptr)();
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
};

QTEST_MAIN(TstMeetingE2e)
#include "tst_meeting_e2e.moc"
