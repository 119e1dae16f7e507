// The meeting window over the public room's window, with both controllers and every holder as the
// program wires them (the run's service container and the entry flow of the meeting dialog): the
// public room keeps running underneath, driven by other members, and comes back as it was plus what
// happened to it meanwhile; neither window reads or writes the other room's state, and everything
// the backend receives carries the socket, room, user and token of the room that sent it.

#include "room_window_fixture.h"

#include "core/database/app_database_builder.h"
#include "core/di/init_dependencies.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/general_info/protected_store.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/screens/chat/room_tabs_model.h"
#include "features/chat/presentation/widgets/camera/camera_room_state.h"
#include "features/chat/presentation/widgets/youtube/video_site_engine.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/billiards/billiards_room_link.h"
#include "features/meeting_entry/desktop_meeting_entry_host.h"
#include "features/meeting_entry/meeting_dialogs.h"
#include "features/meeting_entry/meeting_entry_flow.h"
#include "features/room/room_media_factory.h"

#include "secure_store.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>

namespace {

// The room ids do double duty: they are the roomId in a connection's query and in the REST
// parameters, and also the name of the socket event that carries a room's notices.
const QString kRoomId = QStringLiteral("room-1");
const QString kMeetingId = QStringLiteral("meeting-1");
// The two links differ so that a link landing in the wrong room is visible: the meeting must still
// show its own after the public one arrives, and the public room must show the second one after
// the return.
const QString kMeetingVideo = QStringLiteral("https://www.youtube.com/watch?v=meeting0001");
const QString kPublicVideo = QStringLiteral("https://www.youtube.com/watch?v=public00002");

// Media clients that join nothing: this test is about the rooms' state, not their media.
class QuietMediaFactory : public RoomMediaFactory {
public:
    // Neither argument is used. Each call makes a new repository, so two rooms never share one
    // through this factory.
    std::shared_ptr<RoomClientRepository> create(const QString&, const QString&) override
    {
        return std::make_shared<RecordingRoomClientRepository>();
    }
};

// Keeps the list's order and its duplicates, so comparisons with the result also check the order
// of the members.
QStringList idsOf(const QList<RemoteUser>& users)
{
    QStringList ids;
    for (const RemoteUser& u : users)
        ids << u.id;
    return ids;
}

QJsonArray listOf(const QStringList& values) { return QJsonArray::fromStringList(values); }

// The payload nests two keys of the same name: the outer "link" holds the share as an object, the
// inner one the address itself. The owner is the id of the member who shares it.
QJsonObject videoShare(const QString& link, const QString& owner)
{
    return {{QStringLiteral("link"), QJsonObject{{QStringLiteral("link"), link},
                                                 {QStringLiteral("userId"), owner},
                                                 {QStringLiteral("paused"), false}}}};
}

} // namespace

// One long scenario between init() and cleanup(). The slots build the program's container and tear
// it down, the private helpers talk to the test backend and read the windows, and the scenario
// compares two snapshots of the public room taken around a visit to the meeting.
class TstMeetingBesideRoom : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    // Holds the settings store and the databases of the run. The directory goes away with this
    // object, so cleanupTestCase() first clears the global settings that point into it.
    QTemporaryDir m_store;
    // Shared with the container and the root providers, so both controllers have to be released
    // here before cleanup() lets the dependencies go.
    std::shared_ptr<ChatBloc> m_room;
    std::shared_ptr<ChatBloc> m_meeting;
    std::unique_ptr<QQuickWindow> m_meetingWindow;
    // The guarded pointer turns null once the page is deleted. That makes the second delete in
    // cleanup() harmless after the test has dropped the page itself, and makes meetingView()
    // return null again.
    QPointer<QQuickItem> m_meetingPage;
    QPointer<MeetingEntryFlow> m_flow;
    // The same person has a different id in each room. Both are filled in during the test, after
    // the respective entry, and stay empty until then.
    QString m_publicId;
    QString m_meetingOwnId;

    // Null as long as no meeting page exists, so the test can poll it to learn when the window has
    // opened.
    RoomView* meetingView() const { return m_meetingPage ? m_meetingPage->findChild<RoomView*>() : nullptr; }

    QQuickItem* shownIn(QQuickWindow* window, const QString& name) const
    {
        return quick_probe::shown(window->contentItem(), name);
    }

    // The point is in the item's own coordinates and is mapped to the window's. A negative x
    // stands for the centre: with the default, an item of 80 by 30 is clicked at (40, 15), while a
    // given point such as (8, 15) is used as it is.
    void click(QQuickWindow* window, QQuickItem* item, QPointF at = {-1, -1})
    {
        if (at.x() < 0)
            at = QPointF(item->width() / 2, item->height() / 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return f.backend->control(method, path, body);
    }

    // Finds a socket by the roomId in the query it connected with and takes the first match. The
    // result is empty if no connection names that room, so the callers check it before sending
    // anything on it.
    QString socketFor(const QString& roomId)
    {
        for (const QJsonValue& c : control("GET", QStringLiteral("/__test/connections")).toArray()) {
            if (QUrlQuery(c[QStringLiteral("rawQuery")].toString()).queryItemValue(QStringLiteral("roomId")) == roomId)
                return c[QStringLiteral("id")].toString();
        }
        return {};
    }

    // The server sends an event on one socket only.
    void emitOn(const QString& socket, const QString& event, const QJsonValue& payload)
    {
        // The payload is wrapped as the only argument of the event. An array payload, such as the
        // microphone queue, therefore arrives as one array argument and is not spread over
        // several.
        control("POST", QStringLiteral("/__test/emit"),
                QJsonObject{{QStringLiteral("socket"), socket}, {QStringLiteral("event"), event},
                            {QStringLiteral("args"), QJsonArray{payload}}});
    }

    // The answer covers the sockets of both rooms. A caller that cares about the sender has to
    // look at each entry's socketId, and one that waits for a new entry needs the count from
    // before.
    QJsonArray received(const QString& event)
    {
        return control("GET", QStringLiteral("/__test/received?event=") + event).toArray();
    }

    // The REST counterpart of received(). An answer without a "received" array gives an empty
    // array rather than an error, so a loop over the result needs its own check that there is
    // something in it.
    QJsonArray restReceived(const QString& operation)
    {
        return control("GET", QStringLiteral("/__test/chat/received?operation=") + operation)
            .toObject()
            .value(QStringLiteral("received"))
            .toArray();
    }

    // A private message from a member to the user, on the socket of one room.
    void partnerWrites(const QString& socket, const QString& ownId, const QString& partnerId, const QString& name,
                       const QString& key)
    {
        // The short form of a user as the chat and the message embed it. The name is used in the
        // tab's data, the id ties the partner to the tab's value.
        const auto ref = [](const QString& id, const QString& n) {
            return QJsonObject{{QStringLiteral("_id"), id}, {QStringLiteral("username"), n}};
        };
        const QJsonObject body{{QStringLiteral("msg"), QStringLiteral("<b>hi</b> <img src=http://127.0.0.1:1/x.png>")},
                               {QStringLiteral("style"), QStringLiteral("15|000|0|0|0|1")},
                               {QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("key"), key + QStringLiteral("-m")},
                               {QStringLiteral("user"), ref(partnerId, name)}};
        // Everything is derived from the one key: for "pc-public" the message has the id
        // "pc-public-id", its body the key "pc-public-m", and chatRef points back to the chat
        // "pc-public". Different keys keep the two rooms' chats apart.
        const QJsonObject msg{{QStringLiteral("_id"), key + QStringLiteral("-id")}, {QStringLiteral("chatRef"), key},
                              {QStringLiteral("userRef"), partnerId}, {QStringLiteral("body"), body}};
        // The partner is the first user and the reader the second. The own id must belong to the
        // room whose socket is used, so the public socket goes with m_publicId and the meeting's
        // with m_meetingOwnId.
        const QJsonObject chat{{QStringLiteral("_id"), key}, {QStringLiteral("key"), key}, {QStringLiteral("newMsgs"), 1},
                               {QStringLiteral("user1Ref"), ref(partnerId, name)},
                               {QStringLiteral("user2Ref"), ref(ownId, QStringLiteral("Tester"))}};
        emitOn(socket, QStringLiteral("new-private-msg"), QJsonObject{{QStringLiteral("chat"), chat}, {QStringLiteral("msg"), msg}});
    }

    // A room notice of the public room.
    void publicNotice(const QString& socket, const QString& type, const QJsonObject& data)
    {
        emitOn(socket, kRoomId, QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
    }

    // Null for a null page and for a page without a link. The test checks the public page's link
    // once after loading, so that the later comparison with the overlay's context compares a real
    // object.
    BilliardsRoomLink* gameLinkOf(QQuickItem* page) const { return page ? page->findChild<BilliardsRoomLink*>() : nullptr; }

    // What a member sees of the public room and what its controller holds for the service.
    QJsonObject publicSnapshot()
    {
        // Take a snapshot only while no meeting is open. During a meeting roomModel and the video
        // holder carry the meeting's values, and the snapshot would describe the wrong room. The
        // public window must exist as well, since the tabs are read from its view.
        const RoomSession& session = RoomSession::instance();
        // The argument selects the room: false is the public room's camera state.
        const CameraRoomState& cameras = CameraRoomState::of(false);
        const auto video = DesktopYoutubeLinkCubit::instance();
        RoomView* view = f.view();
        QStringList tabs;
        // Collects the tabs' values in the order they are shown, so a tab that moved counts as a
        // difference just like a lost one.
        for (int i = 0; i < view->tabs()->rowCount(); ++i)
            tabs << view->tabs()->data(view->tabs()->index(i), RoomTabsModel::ValueRole).toString();
        const auto& shownChat = PrivateChatSession::instance().chat;
        // Every value is turned into JSON so that two snapshots can be compared key by key. A
        // missing link, record or chat becomes an empty value instead of dropping its key, and the
        // game context is kept as a yes or no because a pointer has no JSON form.
        return {
            {QStringLiteral("members"), listOf(idsOf(session.joinedUsers))},
            {QStringLiteral("speakers"), listOf(m_room->speakerQueue)},
            {QStringLiteral("queue"), listOf(m_room->micQueue)},
            {QStringLiteral("broadcasting"), listOf(cameras.broadcastingCameras())},
            {QStringLiteral("paused"), listOf(cameras.pausedCameras())},
            {QStringLiteral("viewers"), QJsonArray::fromVariantList(cameras.acceptedViewersList())},
            {QStringLiteral("requests"), QJsonArray::fromVariantList(cameras.pendingRequestsList())},
            {QStringLiteral("ignored"), listOf(idsOf(session.ignoredUsers))},
            {QStringLiteral("video"), video->youtubeState().link.value_or(QString())},
            {QStringLiteral("videoIsMeeting"), video->youtubeState().isMeeting},
            {QStringLiteral("room"), session.roomModel ? session.roomModel->toJson() : QJsonObject()},
            {QStringLiteral("user"), MainUserSession::instance().user ? MainUserSession::instance().user->toJson() : QJsonObject()},
            {QStringLiteral("tabs"), listOf(tabs)},
            {QStringLiteral("page"), view->tabs()->currentIndex()},
            {QStringLiteral("pageHolder"), m_room->currentPageCubit()->currentIndex},
            {QStringLiteral("shownChat"), shownChat ? shownChat->key : QString()},
            {QStringLiteral("gameContext"), BilliardsOverlayManager::roomContext() == gameLinkOf(f.page)},
        };
    }

private slots:
    void initTestCase()
    {
        // The backend, the settings store and the database folder are set up once, before the
        // first init() builds the dependencies that use them.
        f.startBackend();
        QVERIFY(m_store.isValid());
        SecureStoreOptions options;
        options.filePath = m_store.filePath(QStringLiteral("settings.store"));
        // Keeps the run away from the system's keychain, so the settings live in the temporary
        // file alone.
        options.useKeychain = false;
        ProtectedStore::setInstance(std::make_shared<SecureStore>(options));
        AppDatabaseFactory::setDatabasesFolder(m_store.filePath(QStringLiteral("db")));
    }

    void cleanupTestCase()
    {
        AppDatabaseFactory::setDatabasesFolder({});
        ProtectedStore::setInstance(nullptr);
    }

    // The program's wiring: the service container of the run and the holders the root hands out.
    void init()
    {
        f.prepare();
        // A failed check inside a helper only returns from that helper. Without asking here,
        // init() would go on with a half prepared fixture.
        QVERIFY(!QTest::currentTestFailed());
        auto done = initDependencies(qEnvironmentVariable("MORVEX_DATA_DIR"));
        // The wait keeps the event loop running until the future is done; only then may its result
        // be read.
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 15000);
        // The error text is fetched only from a failed result, because the message expression can
        // be evaluated even when the check passes.
        QVERIFY2(done.result().isSuccess(), qPrintable(done.result().isFailure() ? done.result().error() : QString()));
        // Set after the dependencies are ready, so that the fixture's language object is the
        // current one from here on.
        Localization::setCurrent(f.loc.get());
        auto& locator = appServiceLocator();
        // Has to be in place before the controllers are taken below. The factory itself is built
        // only when something first asks for it.
        locator.registerLazySingleton<RoomMediaFactory>([] { return std::make_shared<QuietMediaFactory>(); });
        RootProviders& providers = RootProviders::instance();
        // The providers must know where to take a holder from before get() is called for it. The
        // test then works with the controller the root hands out, not with one of its own.
        providers.fromContainer<ChatBloc>(QStringLiteral("ChatBloc"));
        providers.fromContainer<CurrentPageCubit>(QStringLiteral("CurrentPageCubit"));
        m_room = providers.get<ChatBloc>();
        QVERIFY(m_room);
        // This is the controller the meeting entry host shares with the rest of the program, so
        // the test watches the very object the entry flow will use. The checks stop early if it is
        // missing or is not the meeting's variant.
        m_meeting = DesktopMeetingEntryHost::sharedMeetingController();
        QVERIFY(m_meeting);
        QVERIFY(m_meeting->variant().isMeeting());
    }

    void cleanup()
    {
        // The order matters: the page goes before the window that shows it, then the flow, then
        // the public window of the fixture, and only after that the controllers the windows were
        // bound to.
        delete m_meetingPage;
        m_meetingWindow.reset();
        delete m_flow;
        f.tearDown();
        // Either controller can be null here when init() stopped early, since cleanup() runs after
        // a failed init() too.
        if (m_room) {
            m_room->socketDisconnect();
            m_room->leaveRoom();
        }
        if (m_meeting) {
            m_meeting->socketDisconnect();
            m_meeting->leaveRoom();
        }
        // The test's own references are dropped before releaseDependencies(), so they do not keep
        // the controllers alive beyond the container.
        m_room.reset();
        m_meeting.reset();
        // The navigation service and the video holder are process-wide, so routes and links left
        // in them would outlive this test.
        NavigationService::instance().resetTo(QString());
        releaseDependencies();
        DesktopYoutubeLinkCubit::setInstance(nullptr);
    }

    // Runs in five steps: enter the public room and take a snapshot, enter the meeting, change the
    // public room through its socket while the meeting is on top, return, and compare a new
    // snapshot with the old one plus exactly those changes. The last two loops then go through
    // what the backend received.
    void publicRoomComesBackAsItWas()
    {
        // --- the public room, entered and shown ---
        bool started = false;
        // The callback writes to a local by reference, which holds because the wait below stays in
        // this function. Both the callback and the connection state are awaited, as one alone does
        // not show that the entry is complete.
        m_room->serviceConnectRaw(JoinedRoom::entryQuery(QStringLiteral("Tester")), [&](const QJsonValue&) { started = true; });
        QTRY_VERIFY_WITH_TIMEOUT(started && m_room->connectionState == QLatin1String("CONNECTED"), 15000);
        QVERIFY(MainUserSession::instance().user);
        m_publicId = MainUserSession::instance().user->id;
        // The id and token are copied now, so that the checks at the end compare with the values
        // of the entry and not with whatever the session holds by then.
        const QString publicToken = MainUserSession::instance().user->token;
        const QString roomSocket = socketFor(kRoomId);
        QVERIFY(!roomSocket.isEmpty());
        RoomContext::setCurrent(m_room.get());
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(gameLinkOf(f.page));
        NavigationService::instance().push(QStringLiteral("/room"));

        // A private chat in the public room (its tab not shown), a camera on, a
        // video shown and a member ignored.
        partnerWrites(roomSocket, m_publicId, QStringLiteral("u-master"), QStringLiteral("سامي"), QStringLiteral("pc-public"));
        // Place 0 is the public chat, so a place above 0 means that the private chat has got a tab
        // of its own.
        QTRY_VERIFY_WITH_TIMEOUT(f.view()->tabs()->indexOfValue(QStringLiteral("u-master")) > 0, 15000);
        emitOn(roomSocket, QStringLiteral("camera-users-update"), QJsonObject{{QStringLiteral("cameraUsers"), QJsonArray{QStringLiteral("u-admin")}}});
        QTRY_VERIFY_WITH_TIMEOUT(CameraRoomState::of(false).broadcastingCameras().contains(QStringLiteral("u-admin")), 15000);
        // Written straight into the session, without any click. The single ignore-user event
        // expected later can therefore only come from the meeting's menu. Taking the first member
        // relies on the entry having filled the list.
        RoomSession::instance().ignoredUsers.append(RoomSession::instance().joinedUsers.first());
        // Events still on their way would otherwise be applied after the snapshot and look like
        // changes made by the meeting.
        QVERIFY(JoinedRoom::drained(*m_room));
        const QJsonObject before = publicSnapshot();
        // The private tab exists but is not chosen. The later check that the public window stays
        // on page 0 while the meeting selects a private tab rests on this start.
        QCOMPARE(before.value("page").toInt(), 0);

        // --- the meeting, entered through the meeting dialog's flow ---
        QObject::connect(&NavigationService::instance(), &NavigationService::routePushed, this,
                         [this](const QString& route) {
                             // The current context is read when the route is pushed, so the flow
                             // must have made the meeting's controller current by then. The check
                             // for an existing window keeps a repeated push from opening a second
                             // one over the first.
                             if (route == DesktopMeetingEntryHost::kMeetingRoute && !m_meetingWindow)
                                 f.openWindowFor(*RoomContext::current(), m_meetingWindow, m_meetingPage);
                         });
        m_flow = makeMeetingEntryFlow(MeetingEntryKind::EntryDialog, m_room.get());
        QVERIFY(m_flow);
        m_flow->enter(QString());
        // The view appears once the flow has pushed the meeting's route and the handler above has
        // opened the window.
        QTRY_VERIFY_WITH_TIMEOUT(meetingView(), 15000);
        QCOMPARE(m_flow->phase(), MeetingEntryFlow::Phase::InMeeting);
        const QString meetingSocket = socketFor(kMeetingId);
        QVERIFY(!meetingSocket.isEmpty());
        QVERIFY(MainUserSession::instance().meetingUser);
        m_meetingOwnId = MainUserSession::instance().meetingUser->id;
        const QString meetingToken = MainUserSession::instance().meetingUser->token;
        // The later checks tell the rooms apart by id and token. If either were equal in both
        // rooms, a mixed-up user would go unnoticed.
        QVERIFY(m_meetingOwnId != m_publicId);
        QVERIFY(meetingToken != publicToken);
        RoomView* meeting = meetingView();
        QVERIFY(meeting->isMeeting());
        // A copy by value, so a wrong write to the meeting's record later on cannot change what it
        // is compared with.
        const RoomModel meetingRecord = *RoomSession::instance().meetingRoomModel();
        // The meeting shows its own video.
        emitOn(meetingSocket, QStringLiteral("youtube-link-shared"), videoShare(kMeetingVideo, m_meetingOwnId));
        // Both rooms use this one holder. While the meeting is open it must show the meeting's
        // link, and it is read again after the public room has received another.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopYoutubeLinkCubit::instance()->youtubeState().link.value_or(QString()), kMeetingVideo, 15000);
        // The game button's place is the meeting window while it is open.
        QCOMPARE(BilliardsOverlayManager::roomContext(), gameLinkOf(m_meetingPage));

        // Lina joins the meeting too.
        emitOn(meetingSocket, kMeetingId,
               QJsonObject{{QStringLiteral("type"), QStringLiteral("new-user")},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("_id"), QStringLiteral("u-admin")},
                                                                {QStringLiteral("username"), QStringLiteral("Lina")},
                                                                {QStringLiteral("type"), 15}}}});
        // The same member id now exists in both rooms, so lists that mixed the rooms up would show
        // it when she is banned in one and ignored in the other.
        QTRY_VERIFY_WITH_TIMEOUT(idsOf(RoomSession::instance().meetingJoinedUsers).contains(QStringLiteral("u-admin")), 15000);

        // --- a private tab chosen in the meeting stays chosen ---
        partnerWrites(meetingSocket, m_meetingOwnId, QStringLiteral("u-admin"), QStringLiteral("Lina"), QStringLiteral("pc-meeting"));
        QTRY_VERIFY_WITH_TIMEOUT(meeting->tabs()->indexOfValue(QStringLiteral("u-admin")) > 0, 15000);
        const int meetingTab = meeting->tabs()->indexOfValue(QStringLiteral("u-admin"));
        // The public window has a tab of its own at that place.
        QVERIFY(f.view()->tabs()->rowCount() > meetingTab);
        QQuickItem* tab = nullptr;
        // The assignment inside the condition is repeated on each poll, so the pointer ends up
        // with the item as soon as it is shown.
        QTRY_VERIFY_WITH_TIMEOUT((tab = shownIn(m_meetingWindow.get(), QStringLiteral("tab_u-admin"))), 15000);
        // Waits for a drawn frame, so the tab has its final place before its position is turned
        // into window coordinates.
        QVERIFY(quick_probe::nextFrame(m_meetingWindow.get()));
        click(m_meetingWindow.get(), tab, QPointF(8, tab->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(meeting->tabs()->currentIndex(), meetingTab, 15000);

        // --- the public room goes on underneath, driven by other members ---
        const int changeUsersBefore = int(received(QStringLiteral("change-user")).size());
        emitOn(roomSocket, QStringLiteral("mic-queue-update"), QJsonArray{QStringLiteral("u-admin"), QStringLiteral("u-master")});
        QTRY_COMPARE_WITH_TIMEOUT(m_room->micQueue, QStringList({QStringLiteral("u-admin"), QStringLiteral("u-master")}), 15000);
        // Shows that the public controller not only receives but also still sends while the
        // meeting covers its window.
        QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("change-user")).size() > changeUsersBefore, 15000);
        // A ban of another member, the own user's changes, a warning aimed at the own user.
        publicNotice(roomSocket, QStringLiteral("command-ban"),
                     {{QStringLiteral("from"), QStringLiteral("سامي")}, {QStringLiteral("user_id"), QStringLiteral("u-admin")}});
        // Starts from the complete own record and changes only the name. The same object is used
        // again at the end to work out the expected user.
        QJsonObject change = m_room->ownUser()->toJson();
        change.insert(QStringLiteral("username"), QStringLiteral("Tester <b>renamed</b>"));
        publicNotice(roomSocket, QStringLiteral("info-change"), change);
        // While the meeting is open, roomModel is the meeting's record and the public one is kept
        // in publicRoomBeforeMeeting. The update resends that whole record with two fields
        // changed, so no other field may differ after the return.
        const QJsonObject renamed = RoomSession::instance().publicRoomBeforeMeeting->toJson();
        QJsonObject update = renamed;
        update.insert(QStringLiteral("name"), QStringLiteral("<font size=7>New name</font>"));
        update.insert(QStringLiteral("ad_text"), QStringLiteral("New ad text"));
        emitOn(roomSocket, QStringLiteral("room-update"), update);
        emitOn(roomSocket, QStringLiteral("youtube-link-shared"), videoShare(kPublicVideo, QStringLiteral("u-master")));
        emitOn(roomSocket, QStringLiteral("camera-users-update"),
               QJsonObject{{QStringLiteral("cameraUsers"), QJsonArray{QStringLiteral("u-admin"), QStringLiteral("u-master")}}});
        // The camera update is the last event of this batch on the public socket, which makes it a
        // good one to wait for before looking at the others.
        QTRY_VERIFY_WITH_TIMEOUT(CameraRoomState::of(false).broadcastingCameras().contains(QStringLiteral("u-master")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(RoomSession::instance().publicRoomBeforeMeeting->name, QStringLiteral("<font size=7>New name</font>"), 15000);
        // Both rooms are drained before the checks that nothing changed. Otherwise a value could
        // leak into the wrong room after it had been checked.
        QVERIFY(JoinedRoom::drained(*m_room));
        QVERIFY(JoinedRoom::drained(*m_meeting));

        // The public window was not left by the ban of another member, and acts as its own user.
        QVERIFY(!m_room->leftByForce());
        QCOMPARE(m_room->ownUser()->id, m_publicId);
        QCOMPARE(m_room->ownUser()->username, QStringLiteral("Tester <b>renamed</b>"));
        // The meeting keeps its own record, user, video and chosen tab.
        QCOMPARE(RoomSession::instance().meetingRoomModel()->name, meetingRecord.name);
        // The current record must remain the meeting's although an update of the public record has
        // just been applied.
        QCOMPARE(RoomSession::instance().roomModel->id, kMeetingId);
        QCOMPARE(RoomSession::instance().roomModel->name, meetingRecord.name);
        QCOMPARE(MainUserSession::instance().meetingUser->id, m_meetingOwnId);
        QCOMPARE(MainUserSession::instance().meetingUser->username, QStringLiteral("Tester"));
        QCOMPARE(DesktopYoutubeLinkCubit::instance()->youtubeState().link.value_or(QString()), kMeetingVideo);
        QCOMPARE(meeting->tabs()->currentIndex(), meetingTab);
        // The view and the page holder keep the chosen page separately, so both are checked; the
        // public view must stay at its own page 0.
        QCOMPARE(m_meeting->currentPageCubit()->currentIndex, meetingTab);
        QCOMPARE(f.view()->tabs()->currentIndex(), 0);
        // The public session has no chosen chat even though a private tab is open in the meeting
        // window.
        QVERIFY(!PrivateChatSession::instance().chat);

        // --- a member ignored in the meeting, through its row's menu ---
        QQuickItem* list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = shownIn(m_meetingWindow.get(), QStringLiteral("usersList"))), 15000);
        QQuickItem* row = nullptr;
        // Searched for inside the users list only, so an item elsewhere in the window cannot be
        // taken for the row.
        QTRY_VERIFY_WITH_TIMEOUT((row = quick_probe::shown(list, QStringLiteral("userRow_u-admin"))), 15000);
        QVERIFY(quick_probe::nextFrame(m_meetingWindow.get()));
        // The meeting's rows open their menu with the secondary button, at the pointer.
        QTest::mouseClick(m_meetingWindow.get(), Qt::RightButton, {},
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QQuickItem* ignore = nullptr;
        // Entries are named after their value, and 3 is the one that ignores the member.
        QTRY_VERIFY_WITH_TIMEOUT((ignore = shownIn(m_meetingWindow.get(), QStringLiteral("menuEntry_3"))), 15000);
        QVERIFY(quick_probe::nextFrame(m_meetingWindow.get()));
        click(m_meetingWindow.get(), ignore);
        // The message prints the meeting's list and then the public one, which shows at once
        // whether the member landed in the wrong list.
        QTRY_VERIFY2_WITH_TIMEOUT(idsOf(RoomSession::instance().meetingIgnoredUsers) == QStringList{QStringLiteral("u-admin")}, qPrintable(idsOf(RoomSession::instance().meetingIgnoredUsers).join(",") + " / " + idsOf(RoomSession::instance().ignoredUsers).join(",")), 15000);
        QCOMPARE(idsOf(RoomSession::instance().ignoredUsers), before.value("ignored").toVariant().toStringList());
        QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("ignore-user")).size(), 1, 15000);
        const QJsonObject ignored = received(QStringLiteral("ignore-user")).first().toObject();
        // The request must have left on the meeting's socket and name the user's meeting id; the
        // public id here would ignore the member on behalf of the wrong user.
        QCOMPARE(ignored.value("socketId").toString(), meetingSocket);
        QCOMPARE(ignored.value("args").toArray().first().toObject().value("myId").toString(), m_meetingOwnId);

        // --- back to the public room ---
        QSignalSpy finished(m_flow, &MeetingEntryFlow::finished);
        // The spy is created before this call, so a signal sent during the return is not missed.
        // The view belongs to the page deleted below and must not be used after that.
        meeting->backAction();
        // The page may be dropped only after the meeting has been marked as closed.
        QTRY_VERIFY_WITH_TIMEOUT(!RoomSession::instance().meetingUiActive, 15000);
        // The page goes with its route, as the page stack drops it.
        delete m_meetingPage;
        m_meetingWindow.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        // The second reconnection of the return has run.
        QTest::qWait(m_flow->secondReconnectMs + 300);
        QVERIFY(JoinedRoom::drained(*m_room));

        // Starts as a copy of the old snapshot and replaces only what the events changed. Every
        // other key, such as the members, the tabs or the page, has to be the same as before the
        // meeting.
        QJsonObject expected = before;
        expected.insert(QStringLiteral("queue"), QJsonArray{QStringLiteral("u-admin"), QStringLiteral("u-master")});
        expected.insert(QStringLiteral("broadcasting"), QJsonArray{QStringLiteral("u-admin"), QStringLiteral("u-master")});
        expected.insert(QStringLiteral("video"), kPublicVideo);
        // Rebuilt from the old record with the two new fields, then passed through RoomModel so
        // that it has the same form as the record in a snapshot.
        QJsonObject room = before.value("room").toObject();
        room.insert(QStringLiteral("name"), QStringLiteral("<font size=7>New name</font>"));
        room.insert(QStringLiteral("ad_text"), QStringLiteral("New ad text"));
        expected.insert(QStringLiteral("room"), RoomModel::fromJson(room).toJson());
        // The own record takes the server's change, as the room applies it.
        RemoteUser user = RemoteUser::fromJson(before.value("user").toObject());
        // Applies the very change that was sent. It also brings the status it was built from,
        // which is why the status is set back from the old record right after.
        user.modify(RemoteUser::fromJson(change));
        // The return puts the kept status back and publishes it with the chosen entry icon.
        user.status = RemoteUser::fromJson(before.value("user").toObject()).status;
        user.img = GeneralInfo::userIcon.path.value_or(QString());
        user.imgKey = GeneralInfo::userIcon.key.value_or(QString());
        expected.insert(QStringLiteral("user"), user.toJson());
        const QJsonObject after = publicSnapshot();
        QStringList differences;
        const auto text = [](const QJsonValue& v) {
            // A JSON document can only hold an array or an object, so a single value is put into
            // an array first; a text x is printed as ["x"].
            return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
        };
        // Going through the expected keys is enough, as both snapshots come from the same function
        // and have the same keys.
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            const QJsonValue got = after.value(it.key());
            if (got == it.value())
                continue;
            // Only two objects are compared field by field. Lists, texts and values of different
            // kinds are reported whole.
            if (!got.isObject() || !it.value().isObject()) {
                differences << it.key() + QStringLiteral(": ") + text(got) + QStringLiteral(" instead of ") + text(it.value());
                continue;
            }
            const QJsonObject gotFields = got.toObject();
            const QJsonObject wanted = it.value().toObject();
            // The fields of both sides are joined, so a field that exists on one side only is
            // reported too; the missing side is printed as null.
            QStringList keys = gotFields.keys() + wanted.keys();
            keys.removeDuplicates();
            for (const QString& key : keys) {
                if (gotFields.value(key) != wanted.value(key))
                    differences << it.key() + QLatin1Char('.') + key + QStringLiteral(": ") + text(gotFields.value(key))
                                       + QStringLiteral(" instead of ") + text(wanted.value(key));
            }
        }
        // The differences are gathered first, so that one failure names all of them and not just
        // the first.
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));

        // Every status the service received named the user of the socket it came on, with that
        // user's token.
        for (const QJsonValue& e : received(QStringLiteral("change-user"))) {
            const QJsonObject sent = e[QStringLiteral("args")][0].toObject().value(QStringLiteral("user")).toObject();
            const bool onMeeting = e[QStringLiteral("socketId")].toString() == meetingSocket;
            // The two ids were taken on entry. A status on any third socket fails here, including
            // one that a reconnection opened under another id.
            QVERIFY2(e[QStringLiteral("socketId")].toString() == roomSocket || onMeeting, qPrintable(e.toObject().value("socketId").toString()));
            QCOMPARE(sent.value(QStringLiteral("_id")).toString(), onMeeting ? m_meetingOwnId : m_publicId);
            // The token is compared only where the status carries one; its absence is accepted.
            if (sent.contains(QStringLiteral("token")))
                QCOMPARE(sent.value(QStringLiteral("token")).toString(), onMeeting ? meetingToken : publicToken);
        }
        // The private chats were asked for once per room, under its id and its user's token.
        const QJsonArray asked = restReceived(QStringLiteral("private-chat-all"));
        // Without this the loop would pass on an empty list and prove nothing.
        QVERIFY(!asked.isEmpty());
        for (const QJsonValue& e : asked) {
            const QString roomId = e[QStringLiteral("params")][QStringLiteral("roomId")].toString();
            QVERIFY2(roomId == kRoomId || roomId == kMeetingId, qPrintable(roomId));
            // The room id in the parameters decides which token is expected, so a request for one
            // room with the other room's token fails.
            QCOMPARE(e[QStringLiteral("headers")][QStringLiteral("token")].toString(), roomId == kRoomId ? publicToken : meetingToken);
        }
    }
};

int main(int argc, char** argv)
{
    // The browser engine's settings, before the application object: both windows show videos.
    video_site_engine::prepare();
    QGuiApplication app(argc, argv);
    // Created after the application and therefore destroyed before it, which the windows it owns
    // need.
    TstMeetingBesideRoom test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_meeting_beside_room.moc"
