#pragma once
// The meeting window beside the public room's: the public room entered and its window open, a
// second controller with the meeting's variant entered in the backend's meeting on its own socket,
// the stores as the meeting's start leaves them, and the room window bound to the meeting's
// controller in a window of its own. Test classes derive from it and call open() in init() and
// close() in cleanup(); the backend of the program is started by f.startBackend().

#include "room_window_fixture.h"

#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/domain/use_cases/admin_commands_use_case.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/screens/chat/room_view.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QUrlQuery>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

namespace meeting_fixture {

inline const QString kMeetingId = QStringLiteral("meeting-1");
inline const QString kWaitingId = QStringLiteral("u-waiting");
inline const QString kMeetingSelfId = QStringLiteral("u-meeting-self");

// The meeting's record as its start leaves it: the meeting room, locked so that entries wait.
inline RoomModel meetingRecord()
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

inline RemoteUser member(const QString& id, const QString& name)
{
    RemoteUser u;
    u.id = id;
    u.username = name;
    u.type = 15;
    return u;
}

} // namespace meeting_fixture

class MeetingWindowFixture {
public:
    MeetingWindowFixture() : f(m_ownRoom) {}
    // Over the room window of another fixture, whose backend and public room are used.
    explicit MeetingWindowFixture(RoomWindowFixture& room) : f(room) {}

private:
    RoomWindowFixture m_ownRoom;

protected:
    RoomWindowFixture& f;
    // The meeting's controller with its own neighbours, on the public room's socket client.
    std::unique_ptr<JoinedRoom> m_meeting;
    std::unique_ptr<QQuickWindow> m_meetingWindow;
    QPointer<QQuickItem> m_meetingPage;
    QString m_publicUserId;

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

    // The meeting controller, made like the room's but with the meeting variant and the meeting's
    // private chats, and its socket entered in the backend's meeting.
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
        m.privateChats = std::make_shared<MeetingPrivateChatBloc>(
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
                value = meeting_fixture::kMeetingId;
            else if (key == QLatin1String("mp"))
                value = QString();
        }
        bool connected = false;
        ChatSocketCallbacks callbacks;
        callbacks.onConnect = [&connected](const QJsonValue&) { connected = true; };
        m.repo->connect(true, query, callbacks);
        QTRY_VERIFY_WITH_TIMEOUT(connected, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!socketIdFor(meeting_fixture::kMeetingId).isEmpty(), 10000);
    }

    // What the meeting's start leaves in the stores: the meeting flag (the public room kept), the
    // meeting's own record, member list, user and a waiting entry.
    void applyMeetingStart()
    {
        RoomSession& session = RoomSession::instance();
        session.setIsMeeting(true);
        session.setMeetingRoomModel(meeting_fixture::meetingRecord());
        RemoteUser me = *MainUserSession::instance().user;
        me.id = meeting_fixture::kMeetingSelfId;
        me.type = 100;
        me.permissions = QStringLiteral("11111111111111111");
        MainUserSession::instance().meetingUser = std::make_shared<RemoteUser>(me);
        session.meetingJoinedUsers = {me, meeting_fixture::member(QStringLiteral("u-admin"), QStringLiteral("Lina"))};
        meetingBloc().waitingUsers = {meeting_fixture::member(meeting_fixture::kWaitingId, QStringLiteral("Waiter"))};
    }

    // The meeting's controller stays the views' controller while its window is open, as the
    // meeting flow leaves it.
    void openMeetingWindow()
    {
        f.openWindowFor(*m_meeting->bloc, m_meetingWindow, m_meetingPage);
        QVERIFY(meetingView());
        QVERIFY(meetingView()->hasBloc());
    }

    // The public room's window is open when the meeting starts; the meeting window opens over it.
    void open()
    {
        f.prepare();
        // Both windows' supervisor commands reach the backend, so a test reads what each sent.
        f.withAdminCommands = true;
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        m_publicUserId = f.room->ownId;
        startMeetingController();
        QVERIFY(!QTest::currentTestFailed());
        applyMeetingStart();
        openMeetingWindow();
        QVERIFY(!QTest::currentTestFailed());
        // Each window has the tabs of its room's stored private chats once their load answered.
        QTRY_VERIFY(storedChatTabsShown(f.view()));
        QTRY_VERIFY(storedChatTabsShown(meetingView()));
    }

    static bool storedChatTabsShown(RoomView* view)
    {
        RoomTabsModel* tabs = view ? view->tabs() : nullptr;
        if (!tabs || tabs->chats().isEmpty())
            return false;
        QSet<QString> partners;
        for (const PrivateChatModel& chat : tabs->chats())
            partners.insert(RoomTabsModel::partnerOf(chat, tabs->ownId()).id);
        return tabs->rowCount() == 1 + partners.size();
    }

    void close()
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

    void grabMeeting(const QString& name)
    {
        QTest::qWait(300);
        const QImage image = m_meetingWindow->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(quick_probe::screensDir() + QStringLiteral("/meeting_") + name + QStringLiteral(".png")));
    }
};
