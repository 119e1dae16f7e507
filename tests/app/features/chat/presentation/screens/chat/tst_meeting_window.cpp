// The room window bound to a meeting controller, open beside the public room's window: what each
// window shows and sends follows the controller it is bound to. The meeting's requests carry the
// meeting's reference and go out on the meeting socket, its leave gives the public room back
// and leaves only the meeting socket. Screens of the meeting window, in both languages, go to
// <build>/screens/.

#include "room_window_fixture.h"

#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/domain/use_cases/admin_commands_use_case.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/chat/presentation/widgets/composer/user_counter_model.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

namespace {

const QString kMeetingId = QStringLiteral("meeting-1");
const QString kWaitingId = QStringLiteral("u-waiting");

// The meeting's record as its start leaves it: the meeting room, locked so that entries wait.
RoomModel meetingRecord()
{
    return RoomModel::fromJson(QJsonObject{{QStringLiteral("_id"), kMeetingId},
                                           {QStringLiteral("name"), QStringLiteral("اجتماع الأصدقاء")},
                                           {QStringLiteral("mainChat"), QStringLiteral("chat-meeting-1")},
                                           {QStringLiteral("roomRef"), QStringLiteral("room-1")},
                                           {QStringLiteral("parentRef"), QStringLiteral("room-1")},
                                           {QStringLiteral("meetingRef"), kMeetingId},
                                           {QStringLiteral("isMeeting"), true},
                                           {QStringLiteral("lock_status"), 1}});
}

RemoteUser member(const QString& id, const QString& name)
{
    RemoteUser u;
    u.id = id;
    u.username = name;
    u.type = 15;
    return u;
}

} // namespace

class TstMeetingWindow : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    // The meeting's controller with its own neighbours, on the public room's socket client.
    std::unique_ptr<JoinedRoom> m_meeting;
    std::unique_ptr<QQuickWindow> m_meetingWindow;
    QPointer<QQuickItem> m_meetingPage;
    QString m_publicUserId;
    QList<QVariantMap> m_dialogs;

    ChatBloc& meetingBloc() { return *m_meeting->bloc; }
    RoomView* meetingView() const { return m_meetingPage ? m_meetingPage->findChild<RoomView*>() : nullptr; }

    // Items of the meeting window by object name, delegates included.
    QQuickItem* meetingItem(const QString& name) const
    {
        QList<QQuickItem*> all;
        quick_probe::collect(m_meetingWindow->contentItem(), name, all);
        return all.isEmpty() ? nullptr : all.first();
    }

    // The backend's connection of the meeting socket, and of the room socket.
    QString socketIdFor(const QString& roomId) const
    {
        const QJsonArray connections = f.backend->control("GET", QStringLiteral("/__test/connections")).toArray();
        for (const QJsonValue& c : connections) {
            const QUrlQuery query(c[QStringLiteral("rawQuery")].toString());
            if (query.queryItemValue(QStringLiteral("roomId")) == roomId)
                return c[QStringLiteral("id")].toString();
        }
        return {};
    }

    // Events of that name as the backend received them, with the socket each came on.
    QJsonArray received(const QString& event) const { return f.room->received(event); }
    int receivedOn(const QString& event, const QString& socketId) const
    {
        int n = 0;
        for (const QJsonValue& e : received(event))
            n += e[QStringLiteral("socketId")].toString() == socketId ? 1 : 0;
        return n;
    }

    QJsonArray restReceived(const QString& operation) const
    {
        return f.backend->control("GET", QStringLiteral("/__test/chat/received?operation=") + operation)
            .toObject()
            .value(QStringLiteral("received"))
            .toArray();
    }

    // The meeting controller, made like the room's but with the meeting variant, and its socket
    // entered in the backend's meeting.
    void startMeetingController()
    {
        m_meeting = std::make_unique<JoinedRoom>(*f.backend);
        JoinedRoom& m = *m_meeting;
        m.repo = f.room->repo;
        m.volume = std::make_shared<VolumeBloc>();
        m.page = std::make_shared<CurrentPageCubit>();
        m.speaker = std::make_shared<SpeakerCubit>();
        m.youtube = std::make_shared<RecordingYoutubeLinkCubit>(m.services.log);
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        m.privateChats = std::make_shared<PrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
        m.bloc = std::make_unique<ChatBloc>(m.volume, nullptr, nullptr, std::make_shared<AdminCommandsUseCase>(chatRepo),
                                            nullptr, m.page, m.repo, m.youtube,
                                            m.speaker, m.privateChats, m.roomServices(), JoinedRoom::fastTimings());
        m.bloc->setVariant(RoomVariant::meeting());
        m.media = std::make_shared<RecordingRoomClientRepository>();
        m.bloc->setRoomClientRepository(m.media);

        SocketQuery query = JoinedRoom::entryQuery(QStringLiteral("Tester"));
        for (auto& [key, value] : query) {
            if (key == QLatin1String("roomId"))
                value = kMeetingId;
            else if (key == QLatin1String("mp"))
                value = QString();
        }
        bool connected = false;
        ChatSocketCallbacks callbacks;
        callbacks.onConnect = [&connected](const QJsonValue&) { connected = true; };
        m.repo->connect(true, query, callbacks);
        QTRY_VERIFY_WITH_TIMEOUT(connected, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!socketIdFor(kMeetingId).isEmpty(), 10000);
    }

    // What the meeting's start leaves in the stores: the meeting flag (the public room kept), the
    // meeting's own record, member list, user and a waiting entry.
    void applyMeetingStart()
    {
        RoomSession& session = RoomSession::instance();
        session.setIsMeeting(true);
        session.setMeetingRoomModel(meetingRecord());
        RemoteUser me = *MainUserSession::instance().user;
        me.id = QStringLiteral("u-meeting-self");
        me.type = 100;
        me.permissions = QStringLiteral("11111111111111111");
        MainUserSession::instance().meetingUser = std::make_shared<RemoteUser>(me);
        session.meetingJoinedUsers = {me, member(QStringLiteral("u-admin"), QStringLiteral("Lina"))};
        meetingBloc().waitingUsers = {member(kWaitingId, QStringLiteral("Waiter"))};
    }

    // The meeting's controller stays the views' controller while its window is open, as the
    // meeting flow leaves it.
    void openMeetingWindow()
    {
        f.openWindowFor(*m_meeting->bloc, m_meetingWindow, m_meetingPage);
        QVERIFY(meetingView());
        QVERIFY(meetingView()->hasBloc());
    }

    void grabMeeting(const QString& name)
    {
        QTest::qWait(300);
        const QImage image = m_meetingWindow->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(quick_probe::screensDir() + QStringLiteral("/meeting_") + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString&, const QVariantMap& args) { m_dialogs << args; });
    }

    // The public room's window is open when the meeting starts; the meeting window opens over it.
    void init()
    {
        f.prepare();
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        m_publicUserId = f.room->ownId;
        startMeetingController();
        QVERIFY(!QTest::currentTestFailed());
        applyMeetingStart();
        openMeetingWindow();
    }

    void cleanup()
    {
        delete m_meetingPage;
        m_meetingWindow.reset();
        RoomContext::setCurrent(nullptr);
        if (m_meeting) {
            m_meeting->bloc.reset();
            m_meeting->repo.reset();
        }
        m_meeting.reset();
        f.tearDown();
    }

    // Each window reads its own controller: the meeting's members, user, record and look; the
    // meeting's private chats are asked for under the meeting's reference.
    void eachWindowFollowsItsController()
    {
        RoomView* meeting = meetingView();
        RoomView* room = f.view();
        QVERIFY(meeting->isMeeting());
        QVERIFY(!room->isMeeting());
        QVERIFY(!meeting->settingsPanels());
        QVERIFY(room->settingsPanels());
        QVERIFY(!meeting->voiceNotes());

        // The meeting became the current stay; the public room is kept underneath.
        QVERIFY(RoomSession::instance().meetingUiActive);
        QCOMPARE(RoomSession::instance().roomModel->id, kMeetingId);
        QCOMPARE(MainUserSession::instance().user->id, QStringLiteral("u-meeting-self"));
        QCOMPARE(meeting->userCount(), 2);
        QCOMPARE(room->userCount(), int(RoomSession::instance().joinedUsers.size()));
        QVERIFY(room->userCount() != 2);
        QCOMPARE(meetingBloc().roomWindow, static_cast<DisposeRoom*>(meeting));
        QCOMPARE(f.room->bloc->roomWindow, static_cast<DisposeRoom*>(room));

        const auto asked = [this] {
            QStringList ids;
            for (const QJsonValue& e : restReceived(QStringLiteral("private-chat-all")))
                ids << e[QStringLiteral("params")][QStringLiteral("roomId")].toString();
            return ids;
        };
        QTRY_COMPARE(asked().count(kMeetingId), 1);
        QCOMPARE(asked().count(QStringLiteral("room-1")), 1);

        // The room tab's title, unpadded in the meeting, in both languages.
        const auto label = [](RoomView* v) { return v->tabs()->data(v->tabs()->index(0), RoomTabsModel::LabelRole).toString(); };
        QCOMPARE(label(meeting), QStringLiteral("Main"));
        QCOMPARE(label(room), QStringLiteral("  Main  "));
        f.loc->setLocale(QStringLiteral("ar"));
        QCOMPARE(label(meeting), QStringLiteral("الجميع"));
        QCOMPARE(label(room), QStringLiteral("  الجميع  "));

        // The meeting's header goes back instead of choosing a status; the room's is unchanged.
        QVERIFY(meetingItem(QStringLiteral("meetingBack"))->isVisible());
        QVERIFY(!meetingItem(QStringLiteral("statusChooserSlot"))->property("active").toBool());
        QVERIFY(!f.item(QStringLiteral("meetingBack"))->isVisible());
        QVERIFY(f.item(QStringLiteral("statusChooserSlot"))->property("active").toBool());
        // The title block starts with the meeting's word in the meeting only; the meeting's rows
        // open their menu at the pointer.
        QTRY_VERIFY(meetingItem(QStringLiteral("controlMeetingLine")));
        QTRY_VERIFY(meetingItem(QStringLiteral("controlMeetingLine"))->isVisible());
        QCOMPARE(meetingItem(QStringLiteral("controlMeetingLine"))->property("text").toString(), QStringLiteral("غرفة الاجتماع"));
        QTRY_VERIFY(f.item(QStringLiteral("controlMeetingLine")));
        QVERIFY(!f.item(QStringLiteral("controlMeetingLine"))->isVisible());
        auto* meetingUsers = m_meetingPage->findChild<UsersPaneController*>();
        auto* roomUsers = f.page->findChild<UsersPaneController*>();
        QVERIFY(meetingUsers && roomUsers);
        QVERIFY(meetingUsers->menusAtPointer() && meetingUsers->doubleClickOpensChat());
        QVERIFY(!roomUsers->menusAtPointer() && !roomUsers->doubleClickOpensChat());
        // Each header counts its own members.
        auto* meetingCounter = m_meetingPage->findChild<UserCounterModel*>();
        auto* roomCounter = f.page->findChild<UserCounterModel*>();
        QVERIFY(meetingCounter && roomCounter);
        QCOMPARE(meetingCounter->count(), 2);
        QCOMPARE(roomCounter->count(), room->userCount());
        // The settings panels do not exist in the meeting even when the flag is set.
        meetingBloc().showSetting = true;
        meetingBloc().showRoomSetting = true;
        meetingBloc().add(EmojiVisibilitySwitcher{false});
        QTRY_VERIFY(meetingItem(QStringLiteral("leftColumn"))->isVisible());
        QVERIFY(!meetingItem(QStringLiteral("settingsPage"))->property("active").toBool());
        QVERIFY(!meetingItem(QStringLiteral("roomSettingPanel"))->property("active").toBool());
    }

    // The meeting's waiting entries are answered on the meeting socket, and its room menu's
    // command names the meeting by its reference.
    void requestsGoToTheMeeting()
    {
        RoomView* meeting = meetingView();
        const QString meetingSocket = socketIdFor(kMeetingId);
        const QString roomSocket = socketIdFor(QStringLiteral("room-1"));
        QVERIFY(!roomSocket.isEmpty());
        QVERIFY(meetingSocket != roomSocket);

        QTRY_VERIFY(meetingItem(QStringLiteral("entryRequestButton"))->isVisible());
        meeting->requests()->accept(kWaitingId);
        QTRY_COMPARE(receivedOn(QStringLiteral("accept-waiting"), meetingSocket), 1);
        QCOMPARE(receivedOn(QStringLiteral("accept-waiting"), roomSocket), 0);
        const QJsonArray accepted = received(QStringLiteral("accept-waiting"));
        QCOMPARE(accepted.last()[QStringLiteral("args")][0].toObject(), QJsonObject({{QStringLiteral("user"), kWaitingId}}));

        QStringList favouriteAsked;
        meeting->menu()->favouriteLookup = [&favouriteAsked](const QString& id, std::function<void(std::optional<bool>)> done) {
            favouriteAsked << id;
            done(false);
        };
        meeting->menu()->refresh();
        QCOMPARE(favouriteAsked, QStringList{kMeetingId});
        QVERIFY(meeting->menu()->ids().contains(1));
        meeting->menu()->choose(1);
        QTRY_COMPARE(restReceived(QStringLiteral("room-cmd")).size(), 1);
        const QJsonObject params = restReceived(QStringLiteral("room-cmd")).at(0)[QStringLiteral("params")].toObject();
        QCOMPARE(params.value(QStringLiteral("roomId")).toString(), kMeetingId);
        QCOMPARE(params.value(QStringLiteral("type")).toString(), QStringLiteral("clear-all"));

        // The menu's report is about the meeting, named and identified as the meeting.
        f.backend->control("DELETE", "/__test/report");
        m_dialogs.clear();
        meeting->menu()->choose(9);
        QCOMPARE(m_dialogs.size(), 1);
        auto* report = qobject_cast<ReportFormController*>(m_dialogs.at(0).value(QStringLiteral("dialog")).value<QObject*>());
        QVERIFY(report);
        QCOMPARE(report->title(), QStringLiteral("إبلاغ عن اجتماع الأصدقاء"));
        report->setReason(QStringLiteral("noise"));
        report->send();
        QJsonArray reports;
        QTRY_COMPARE((reports = f.backend->control("GET", "/__test/report").toObject().value("received").toArray()).size(), 1);
        QCOMPARE(reports.at(0)[QStringLiteral("fields")][QStringLiteral("room_id")].toString(), kMeetingId);
    }

    // The back control and the reconnect overlay both give the meeting up: the microphone goes
    // off, the public user and room are current again at once, and only the meeting socket is left.
    void leavingGivesThePublicRoomBack_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("back") << false;
        QTest::newRow("reconnect overlay") << true;
    }

    void leavingGivesThePublicRoomBack()
    {
        QFETCH(bool, overlay);
        RoomView* meeting = meetingView();
        const QString meetingSocket = socketIdFor(kMeetingId);
        const QString roomSocket = socketIdFor(QStringLiteral("room-1"));
        const int micOffBefore = m_meeting->media->count(QStringLiteral("disableMic"));
        if (overlay)
            meeting->dismissDisconnected();
        else
            meeting->backAction();
        QVERIFY(meeting->leaving());
        QCOMPARE(m_meeting->media->count(QStringLiteral("disableMic")), micOffBefore + 1);
        QVERIFY(!RoomSession::instance().meetingUiActive);
        QVERIFY(!RoomSession::instance().isMeeting());
        QCOMPARE(RoomSession::instance().roomModel->id, QStringLiteral("room-1"));
        QCOMPARE(MainUserSession::instance().user->id, m_publicUserId);

        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(QStringLiteral("explicit-leave-room"), meetingSocket), 1, 10000);
        QCOMPARE(receivedOn(QStringLiteral("explicit-leave-room"), roomSocket), 0);
        QCOMPARE(socketIdFor(QStringLiteral("room-1")), roomSocket);
        QCOMPARE(f.room->bloc->connectionState, QStringLiteral("CONNECTED"));
        QTRY_VERIFY(m_meeting->media->isClosed());
        // A second leave does nothing more.
        meeting->backAction();
        QTest::qWait(600);
        QCOMPARE(receivedOn(QStringLiteral("explicit-leave-room"), meetingSocket), 1);
    }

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
        grabMeeting(locale);
        meetingView()->requests()->toggle();
        grabMeeting(locale + QStringLiteral("_waiting"));
        meetingView()->requests()->toggle();
        QObject* menu = m_meetingPage->findChild<QObject*>(QStringLiteral("roomMenu"));
        QVERIFY(menu);
        QVERIFY(QMetaObject::invokeMethod(menu, "openFor"));
        grabMeeting(locale + QStringLiteral("_menu"));
    }
};

QTEST_MAIN(TstMeetingWindow)
#include "tst_meeting_window.moc"
