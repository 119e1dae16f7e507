// The room controller over a scripted socket owner: what it does when the connection drops,
// comes back or fails, the delayed work of a room after it was left, the microphone-join sound,
// camera view requests and answers, votes, speaker-ended, mentions, malformed private messages,
// the shared video's search in the server's key order and the screen kept on.

#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/recording_room_services.h"
#include "features/chat/presentation/bloc/shared_video_finder.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/room/recording_room_client_repository.h"
#include "screen_saver_inhibitor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

#include <memory>

namespace {

// The socket owner as the controller sees it: status callbacks and handlers are kept so the
// test can play the server; sends are recorded with the socket they went to.
class ScriptedChatRepo : public RealChatRepo {
public:
    struct Sent {
        QString event;
        bool isMeeting = false;
        QJsonValue payload;
    };
    ChatSocketCallbacks callbacks;
    QHash<QString, ChatEventHandler> handlers;
    QHash<QString, bool> handlerSockets; // event -> whether it was listened for on the meeting socket
    QList<Sent> sent;
    QList<bool> connects;    // the socket of each connect
    QList<bool> disconnects; // the socket of each disconnect
    int reconnects = 0;
    QString frame;

    void connect(bool isMeeting, const SocketQuery&, const ChatSocketCallbacks& c) override
    {
        callbacks = c;
        handlers.clear();
        handlerSockets.clear();
        connects.append(isMeeting);
    }
    void onEvent(const QObject*, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        if (!handlers.contains(event)) {
            handlers.insert(event, std::move(handler));
            handlerSockets.insert(event, isMeeting);
        }
    }
    void subscribe(const QObject*, const QString&, ChatEventHandler, bool) override {}
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        sent.append({event, isMeeting, payload.value_or(QJsonValue())});
    }
    void disconnect(bool isMeeting) override { disconnects.append(isMeeting); }
    void reconnect() override { ++reconnects; }
    bool isConnected(bool) const override { return true; }
    QString currentEventFrame() const override { return frame; }

    // The server sends an event; rawFrame is the text frame that carried it, when it matters.
    void serverEmits(const QString& event, const QJsonValue& payload, const QString& rawFrame = {})
    {
        const ChatEventHandler handler = handlers.value(event);
        QVERIFY2(handler, qPrintable(QStringLiteral("no listener for ") + event));
        frame = rawFrame;
        handler(payload);
        frame.clear();
    }
    int sentCount(const QString& event) const
    {
        return int(std::count_if(sent.cbegin(), sent.cend(), [&](const Sent& s) { return s.event == event; }));
    }
};

const QString kOwnId = QStringLiteral("u-me");
const QString kRoomId = QStringLiteral("room-1");
const QString kMainChat = QStringLiteral("chat-main-1");

QJsonObject member(const QString& id, const QString& name) { return {{"_id", id}, {"username", name}}; }

QJsonObject startedPayload(const QString& ownName = QStringLiteral("Me"))
{
    return {{"ok", true},
            {"user", member(kOwnId, ownName)},
            {"room", QJsonObject{{"_id", kRoomId}, {"name", "Room"}, {"mainChat", kMainChat}}},
            {"users", QJsonArray{member(kOwnId, ownName), member("u-2", "Sara")}},
            {"private_chats", QJsonArray{}},
            {"micQueue", QJsonArray{}},
            {"muted-list", QJsonArray{}},
            {"speakers", QJsonArray{kOwnId, "u-2"}},
            {"mutedSpeakers", QJsonArray{kOwnId}}};
}

QJsonObject video(const QString& link) { return {{"userId", "u-2"}, {"link", link}, {"paused", false}}; }

QString compact(const QJsonValue& v)
{
    return v.isObject() ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                        : QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

} // namespace

class TstChatRoomGuards : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedChatRepo> m_repo;
    std::unique_ptr<RecordingRoomServices> m_rec;
    std::shared_ptr<RecordingYoutubeLinkCubit> m_youtube;
    std::shared_ptr<SpeakerCubit> m_speaker;
    std::shared_ptr<RecordingRoomClientRepository> m_media;
    std::unique_ptr<ChatBloc> m_bloc;

    const RoomCallLog& log() const { return *m_rec->log; }

    // The public room's controller, or the meeting's over the same scripted socket owner.
    void makeBloc(bool meeting)
    {
        m_bloc.reset();
        ChatBloc::Timings timings;
        timings.presenceNoticeMs = 60;
        timings.cameraAnswerMs = 60;
        timings.ownEntryEffectMs = 60;
        auto volume = std::make_shared<VolumeBloc>();
        auto page = std::make_shared<CurrentPageCubit>();
        if (meeting) {
            auto privateChats = std::make_shared<MeetingPrivateChatBloc>(
                CreatePrivateChatUSeCase(nullptr), DeleteUserPrivateChatUseCase(nullptr), GetPrivateChatUseCase(nullptr),
                GetUserPrivateChatMsgUseCase(nullptr), ReadUserPrivateMessageUseCase(nullptr));
            m_bloc = std::make_unique<MeetingBloc>(volume, nullptr, nullptr, nullptr, nullptr, page, m_repo, m_youtube,
                                                   m_speaker, privateChats, m_rec->services(), timings);
        } else {
            auto privateChats = std::make_shared<PrivateChatBloc>(
                CreatePrivateChatUSeCase(nullptr), DeleteUserPrivateChatUseCase(nullptr), GetPrivateChatUseCase(nullptr),
                GetUserPrivateChatMsgUseCase(nullptr), ReadUserPrivateMessageUseCase(nullptr));
            m_bloc = std::make_unique<ChatBloc>(volume, nullptr, nullptr, nullptr, nullptr, page, m_repo, m_youtube,
                                                m_speaker, privateChats, m_rec->services(), timings);
        }
        m_bloc->afterNextFrame = [](std::function<void()> send) { send(); };
        QTRY_VERIFY(!m_bloc->talkSound.isEmpty());
    }

    void enter(const QString& ownName = QStringLiteral("Me"))
    {
        m_bloc->serviceConnectRaw({}, {});
        m_repo->serverEmits(QStringLiteral("started"), startedPayload(ownName));
        QTRY_COMPARE(m_bloc->connectionState, QStringLiteral("CONNECTED"));
        m_bloc->setRoomClientRepository(m_media);
        // The own entry effect comes a moment after "started"; tests look at what follows it.
        QTRY_COMPARE(log().count("enqueueEntryEffect"), 1);
        m_media->clearCalls();
        m_rec->log->calls.clear();
    }

    // A room notice of that type, as the server sends it on the room's own event.
    void notice(const QString& type, const QJsonObject& data)
    {
        m_repo->serverEmits(kRoomId, QJsonObject{{"type", type}, {"data", data}, {"from", "Sara"}});
    }

    QStringList played() const
    {
        QStringList out;
        for (const QString& line : log().calls) {
            if (line.startsWith(QLatin1String("player.play ")))
                out << line.mid(12);
        }
        return out;
    }

private slots:
    void init()
    {
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        PrivateChatSession::resetForTests();
        KeyboardEmojiSession::resetForTests();
        m_repo = std::make_shared<ScriptedChatRepo>();
        m_rec = std::make_unique<RecordingRoomServices>();
        m_youtube = std::make_shared<RecordingYoutubeLinkCubit>(m_rec->log);
        m_speaker = std::make_shared<SpeakerCubit>();
        m_media = std::make_shared<RecordingRoomClientRepository>();
        makeBloc(false);
    }

    void cleanup()
    {
        m_bloc.reset();
        m_media->setMicPresenceCallback({});
        m_repo.reset();
    }

    // ---- connection --------------------------------------------------------------------------

    void connectionStatus_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("media");       // the media client: "lost", "held", or lost under an open meeting
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("state");       // the connection state afterwards
        QTest::addColumn<bool>("ownDropped");     // the own id left the speaker list
        QTest::addColumn<int>("micOff");          // disableMic on the media client
        QTest::addColumn<int>("joins");           // media rejoin
        QTest::addColumn<int>("subscriptions");   // device re-subscription
        QTest::addColumn<int>("uReconnect");      // "u-reconnect" sent
        QTest::addColumn<int>("recycles");        // the sockets recycled
        QTest::newRow("room: connect") << false << "lost" << "connect" << "CONNECTED" << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("room: reconnect attempt") << false << "lost" << "connecting" << "RECONNECTING" << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("room: connection error") << false << "lost" << "connectError" << "ERROR_CONNECTION" << true << 1 << 0 << 0 << 0 << 1;
        QTest::newRow("room: disconnect") << false << "lost" << "disconnect" << "DISCONNECTED" << true << 1 << 1 << 1 << 0 << 1;
        QTest::newRow("room: reconnect") << false << "lost" << "reconnect" << "CONNECTED" << true << 1 << 1 << 1 << 1 << 0;
        QTest::newRow("room: failed reconnection") << false << "lost" << "reconnectFailed" << "CONNECTED" << true << 1 << 1 << 1 << 0 << 1;
        // A media room that holds is neither left nor joined again, and the turn stays with it
        // until the chat's return tells otherwise.
        QTest::newRow("room, media held: connection error") << false << "held" << "connectError" << "ERROR_CONNECTION" << false << 0 << 0 << 0 << 0 << 1;
        QTest::newRow("room, media held: disconnect") << false << "held" << "disconnect" << "DISCONNECTED" << false << 0 << 0 << 0 << 0 << 1;
        QTest::newRow("room, media held: reconnect") << false << "held" << "reconnect" << "CONNECTED" << false << 0 << 0 << 1 << 1 << 0;
        QTest::newRow("room, media held: failed reconnection") << false << "held" << "reconnectFailed" << "CONNECTED" << true << 1 << 0 << 0 << 0 << 1;
        // Under an open meeting the public room's media client waits for the meeting's return.
        QTest::newRow("room under a meeting: disconnect") << false << "meeting" << "disconnect" << "DISCONNECTED" << true << 1 << 0 << 0 << 0 << 1;
        QTest::newRow("room under a meeting: reconnect") << false << "meeting" << "reconnect" << "CONNECTED" << true << 1 << 0 << 1 << 1 << 0;
        // The meeting records the trouble and keeps its microphone quiet; the public room and the
        // sockets are left alone, and a given-up reconnection is not its business.
        QTest::newRow("meeting: connect") << true << "lost" << "connect" << "CONNECTED" << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("meeting: reconnect attempt") << true << "lost" << "connecting" << "RECONNECTING" << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("meeting: connection error") << true << "lost" << "connectError" << "ERROR_CONNECTION" << true << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("meeting: disconnect") << true << "lost" << "disconnect" << "DISCONNECTED" << true << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("meeting: reconnect") << true << "lost" << "reconnect" << "CONNECTED" << true << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("meeting: failed reconnection") << true << "lost" << "reconnectFailed" << "CONNECTED" << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("meeting, media held: disconnect") << true << "held" << "disconnect" << "DISCONNECTED" << false << 0 << 0 << 0 << 0 << 0;
    }
    void connectionStatus()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, media);
        QFETCH(QString, callback);
        QFETCH(QString, state);
        QFETCH(bool, ownDropped);
        QFETCH(int, micOff);
        QFETCH(int, joins);
        QFETCH(int, subscriptions);
        QFETCH(int, uReconnect);
        QFETCH(int, recycles);
        makeBloc(meeting);
        enter();
        QCOMPARE(m_repo->connects, QList<bool>{meeting});
        QCOMPARE(m_bloc->speakerQueue, (QStringList{kOwnId, "u-2"}));
        if (media == "held") {
            m_media->join();
            m_media->clearCalls();
        }
        RoomSession::instance().meetingUiActive = media == "meeting";
        const ChatSocketCallbacks& c = m_repo->callbacks;
        if (callback == "connect")
            c.onConnect({});
        else if (callback == "connecting")
            c.onConnecting(1);
        else if (callback == "connectError")
            c.onConnectError(QJsonObject{{"message", "refused"}});
        else if (callback == "disconnect")
            c.onDisconnect("transport close");
        else if (callback == "reconnect")
            c.onReconnect(1);
        else if (c.onReconnectFailed)
            c.onReconnectFailed({});
        else
            QVERIFY(meeting); // only the room socket has a given-up reconnection
        QTRY_COMPARE(m_bloc->connectionState, state);
        QTest::qWait(30);
        QCOMPARE(m_bloc->speakerQueue.contains(kOwnId), !ownDropped);
        QVERIFY(m_bloc->speakerQueue.contains("u-2"));   // only the own id goes
        QVERIFY(!m_bloc->mutedSpeakers.contains(kOwnId) || !ownDropped);
        QCOMPARE(m_media->count("disableMic"), micOff);
        QCOMPARE(m_media->count("join"), joins);
        QCOMPARE(m_media->count("subscribeMediaDevices"), subscriptions);
        QCOMPARE(m_repo->sentCount("u-reconnect"), uReconnect);
        QCOMPARE(m_repo->reconnects, recycles);
        if (uReconnect)
            QVERIFY(!m_repo->sent.last().isMeeting);
    }

    // Each room listens, on its own socket, to exactly the events its variant lists, each with a
    // handler; the entry answers are heard on that socket too.
    void roomListenersFollowTheVariant_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("room") << false;
        QTest::newRow("meeting") << true;
    }
    void roomListenersFollowTheVariant()
    {
        QFETCH(bool, meeting);
        makeBloc(meeting);
        enter();
        const RoomModel room = *m_bloc->roomRecord();
        QCOMPARE(room.id, kRoomId);
        QStringList expected = m_bloc->variant().subscriptions(room);
        expected << "error" << "room-wait" << "rejected" << "started";
        expected.sort();
        QStringList heard = m_repo->handlers.keys();
        heard.sort();
        QCOMPARE(heard, expected);
        for (auto it = m_repo->handlerSockets.cbegin(); it != m_repo->handlerSockets.cend(); ++it)
            QVERIFY2(it.value() == meeting, qPrintable(it.key()));
        QCOMPARE(m_repo->handlers.contains("speaker-force-removed"), meeting);
        QCOMPARE(m_repo->handlers.contains("room-update"), !meeting);
        QVERIFY(m_repo->handlers.contains("vote:started"));
    }

    // The server takes a speaker's turn away: every entry of that speaker leaves the list.
    void speakerForceRemoved_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QStringList>("speakers");
        QTest::newRow("another speaker") << QJsonValue(QJsonObject{{"userId", "u-2"}}) << QStringList{kOwnId};
        QTest::newRow("the own user") << QJsonValue(QJsonObject{{"userId", kOwnId}}) << QStringList{"u-2"};
        QTest::newRow("not a speaker") << QJsonValue(QJsonObject{{"userId", "u-9"}}) << QStringList{kOwnId, "u-2"};
        QTest::newRow("no user id") << QJsonValue(QJsonObject{}) << QStringList{kOwnId, "u-2"};
        QTest::newRow("not a map") << QJsonValue(QStringLiteral("u-2")) << QStringList{kOwnId, "u-2"};
    }
    void speakerForceRemoved()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(QStringList, speakers);
        makeBloc(true);
        enter();
        m_repo->serverEmits("speaker-force-removed", payload);
        // Events are handled in order: a queue update after it marks when the removal was handled.
        m_repo->serverEmits("mic-queue-update", QJsonArray{"u-7"});
        QTRY_COMPARE(m_bloc->micQueue, QStringList{"u-7"});
        QCOMPARE(m_bloc->speakerQueue, speakers);
    }

    // A refusal always reaches the caller, with a generic text when the server's cannot be read;
    // the room leaves its socket only for code 3, the meeting after every "error".
    void entryRefusals_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("shownEn");
        QTest::addColumn<bool>("leaves");
        const QJsonObject full{{"msg_ar", "ممنوع"}, {"msg_en", "Refused"}};
        const QString fullText = QString::fromUtf8(QJsonDocument(full).toJson(QJsonDocument::Compact));
        const QString generic = QStringLiteral("Could not enter the room");
        for (const bool meeting : {false, true}) {
            const char* room = meeting ? "meeting" : "room";
            QTest::addRow("%s: error code 3", room) << meeting << "error"
                << QJsonValue(QJsonObject{{"message", fullText}, {"error_code", 3}}) << "Refused" << true;
            QTest::addRow("%s: error without code", room) << meeting << "error"
                << QJsonValue(QJsonObject{{"message", full}}) << "Refused" << meeting;
            QTest::addRow("%s: error unreadable", room) << meeting << "error"
                << QJsonValue(QJsonObject{{"message", "{oops"}}) << generic << meeting;
            QTest::addRow("%s: error as a text", room) << meeting << "error" << QJsonValue(QStringLiteral("boom"))
                << generic << meeting;
            QTest::addRow("%s: rejected", room) << meeting << "rejected" << QJsonValue(QJsonObject{{"message", full}})
                << "Refused" << false;
            QTest::addRow("%s: rejected with a number", room) << meeting << "rejected"
                << QJsonValue(QJsonObject{{"message", 5}}) << generic << false;
        }
    }
    void entryRefusals()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(QString, shownEn);
        QFETCH(bool, leaves);
        makeBloc(meeting);
        QString refusal;
        QObject::connect(m_bloc.get(), &BlocBase::stateChanged, m_bloc.get(), [&] {
            if (const auto* r = std::get_if<InitChatRejectState>(&m_bloc->state()))
                refusal = r->message.value("msg_en").toString();
        });
        m_bloc->serviceConnectRaw({}, {});
        m_repo->serverEmits(event, payload);
        QTRY_COMPARE(refusal, shownEn);
        QCOMPARE(m_repo->disconnects, leaves ? QList<bool>{meeting} : QList<bool>{});
    }

    // The camera lists of "started": the room takes a non-empty running list; the meeting takes both
    // of its lists, anything but a list counting as empty.
    void startedCameraLists_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QJsonValue>("running");
        QTest::addColumn<QJsonValue>("paused");
        QTest::addColumn<QStringList>("calls");
        const QJsonValue two(QJsonArray{"u-2", "u-3"});
        const QJsonValue one(QJsonArray{"u-4"});
        const QJsonValue none(QJsonArray{});
        const QJsonValue text(QStringLiteral("u-2"));
        QTest::newRow("room: both lists") << false << two << one << QStringList{"setBroadcastingCameras u-2,u-3 false"};
        QTest::newRow("room: empty running list") << false << none << one << QStringList{};
        QTest::newRow("room: running list a text") << false << text << one << QStringList{};
        QTest::newRow("meeting: both lists") << true << two << one
            << QStringList{"setBroadcastingCameras u-2,u-3 true", "setPausedCameras u-4 true"};
        QTest::newRow("meeting: empty running list") << true << none << one
            << QStringList{"setBroadcastingCameras  true", "setPausedCameras u-4 true"};
        QTest::newRow("meeting: lists as texts") << true << text << text
            << QStringList{"setBroadcastingCameras  true", "setPausedCameras  true"};
    }
    void startedCameraLists()
    {
        QFETCH(bool, meeting);
        QFETCH(QJsonValue, running);
        QFETCH(QJsonValue, paused);
        QFETCH(QStringList, calls);
        makeBloc(meeting);
        QJsonObject payload = startedPayload();
        payload.insert("cameraUsers", running);
        payload.insert("pausedCameras", paused);
        m_bloc->serviceConnectRaw({}, {});
        m_repo->serverEmits("started", payload);
        QStringList cameraCalls;
        for (const QString& line : log().calls) {
            if (line.startsWith("setBroadcastingCameras") || line.startsWith("setPausedCameras"))
                cameraCalls << line;
        }
        QCOMPARE(cameraCalls, calls);
    }

    // The caller's action runs once per entry in the meeting; a repeated "started" only refreshes.
    void startedActionPerEntry_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<int>("runsAfterRepeat");
        QTest::newRow("room") << false << 2;
        QTest::newRow("meeting") << true << 1;
    }
    void startedActionPerEntry()
    {
        QFETCH(bool, meeting);
        QFETCH(int, runsAfterRepeat);
        makeBloc(meeting);
        int runs = 0;
        m_bloc->serviceConnectRaw({}, [&runs](const QJsonValue&) { ++runs; });
        m_repo->serverEmits("started", startedPayload());
        QCOMPARE(runs, 1);
        m_repo->serverEmits("started", startedPayload("Renamed"));
        QCOMPARE(runs, runsAfterRepeat);
        // The repeat still refreshed the own record.
        QCOMPARE(m_bloc->ownUser()->username, QStringLiteral("Renamed"));
        // A new entry runs its own action.
        m_bloc->serviceConnectRaw({}, [&runs](const QJsonValue&) { ++runs; });
        m_repo->serverEmits("started", startedPayload());
        QCOMPARE(runs, runsAfterRepeat + 1);
    }

    // Room notices where the meeting differs: no game rows, every "admin-changes", no "kick-master";
    // a kick leaves on the controller's own socket and runs the follow-up for the room underneath.
    void noticePolicy_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("rowType"); // the notice row added, or none
        QTest::addColumn<QString>("uiCall");  // a call on the room's view, or none
        QTest::addColumn<bool>("forcedOut");
        const QJsonObject game{{"creatorName", "Sara"}, {"creatorId", "u-2"}};
        const QJsonObject changes{{"ar", "تغيير"}, {"en", "change"}};
        const QJsonObject own{{"user_id", kOwnId}, {"from", "Sara"}};
        for (const bool meeting : {false, true}) {
            const char* room = meeting ? "meeting" : "room";
            QTest::addRow("%s: ludo created", room) << meeting << "ludo-room-created" << game
                << (meeting ? QString() : QStringLiteral("ludo-room-created")) << QString() << false;
            QTest::addRow("%s: billiards created", room) << meeting << "billiards-room-created" << game
                << (meeting ? QString() : QStringLiteral("billiards-room-created")) << "showBilliardsOverlay" << false;
            QTest::addRow("%s: admin changes of another room", room) << meeting << "admin-changes" << changes
                << (meeting ? QStringLiteral("warring-msg") : QString()) << QString() << false;
            QTest::addRow("%s: kicked by the master", room) << meeting << "kick-master" << own << QString() << QString()
                << !meeting;
            QTest::addRow("%s: kicked", room) << meeting << "command-kick" << own << QString() << QString() << true;
            QTest::addRow("%s: banned", room) << meeting << "command-ban" << own << QString() << QString() << true;
        }
    }
    void noticePolicy()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, type);
        QFETCH(QJsonObject, data);
        QFETCH(QString, rowType);
        QFETCH(QString, uiCall);
        QFETCH(bool, forcedOut);
        makeBloc(meeting);
        enter();
        int followUps = 0;
        m_bloc->onForcedExit = [&followUps] { ++followUps; };
        const int rowsBefore = int(m_bloc->listRoomMsg.size());

        m_repo->serverEmits(kRoomId, QJsonObject{{"type", type}, {"data", data}, {"target", "room-9"}});

        if (forcedOut) {
            QVERIFY(m_bloc->leftByForce());
            QCOMPARE(followUps, 1);
            QCOMPARE(m_repo->disconnects, QList<bool>{meeting});
            return;
        }
        QVERIFY(!m_bloc->leftByForce());
        QCOMPARE(followUps, 0);
        QVERIFY(m_repo->disconnects.isEmpty());
        const QList<HomeModel> added = m_bloc->listRoomMsg.mid(rowsBefore);
        if (rowType.isEmpty()) {
            QVERIFY(added.isEmpty());
        } else {
            QCOMPARE(added.size(), 1);
            QCOMPARE(added.first().view.value("type").toString(), rowType);
        }
        QCOMPARE(log().count("showBilliardsOverlay") > 0, uiCall == "showBilliardsOverlay");
    }

    // ---- delayed work belongs to its room ------------------------------------------------------

    void delayedWorkEndsWithTheRoom_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("leave") << false;
        QTest::newRow("forced exit") << true;
    }
    void delayedWorkEndsWithTheRoom()
    {
        QFETCH(bool, forced);
        enter();
        m_rec->cameras->registered = true;
        notice("new-user", member("u-3", "Omar"));
        notice("dis-user", member("u-2", "Sara"));
        m_repo->serverEmits("camera-view-response",
                            QJsonObject{{"accepted", true}, {"producerId", "p-1"}, {"broadcasterId", "u-2"},
                                        {"broadcasterName", "Sara"}});
        m_bloc->_enqueueProfileEntryEffect(QJsonObject{{"effect", 1}}, kRoomId, true);
        if (forced)
            m_bloc->command("Sara", "command-kick", {}, std::nullopt, kOwnId);
        else
            m_bloc->leaveRoom();
        m_rec->log->calls.clear();
        QTest::qWait(250);   // well past every delay
        QVERIFY2(m_bloc->listRoomMsg.isEmpty(), qPrintable(QString::number(m_bloc->listRoomMsg.size())));
        QCOMPARE(log().count("startConsumingCamera"), 0);
        QCOMPARE(log().count("clearCameraViewRequestStatus"), 0);
        QCOMPARE(log().count("enqueueEntryEffect"), 0);
        QVERIFY(played().isEmpty());

        // The next room starts clean, and its own delayed work runs.
        enter();
        QVERIFY(m_bloc->listRoomMsg.isEmpty());
        notice("new-user", member("u-3", "Omar"));
        QTRY_COMPARE(m_bloc->listRoomMsg.size(), 1);
    }

    // ---- the microphone-join sound ------------------------------------------------------------

    void microphoneJoinSound_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("meetingUi");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("playsDefault");
        QTest::newRow("no file: default") << QJsonValue(QJsonObject{}) << false << false << true;
        QTest::newRow("\"none\": default") << QJsonValue(QJsonObject{{"fileUrl", "none"}}) << false << false << true;
        QTest::newRow("empty: default") << QJsonValue(QJsonObject{{"fileUrl", ""}}) << false << false << true;
        QTest::newRow("not a map: default") << QJsonValue(7) << false << false << true;
        QTest::newRow("unplayable file: default after it fails")
            << QJsonValue(QJsonObject{{"fileUrl", "file:///nothing/here.mp3"}}) << false << false << true;
        QTest::newRow("sound output muted") << QJsonValue(QJsonObject{}) << false << true << false;
        QTest::newRow("meeting window active") << QJsonValue(QJsonObject{{"fileUrl", "none"}}) << true << false << false;
    }
    void microphoneJoinSound()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(bool, meetingUi);
        QFETCH(bool, muted);
        QFETCH(bool, playsDefault);
        enter();
        RoomSession::instance().meetingUiActive = meetingUi;
        if (muted)
            m_speaker->disableSpeaker();
        m_repo->serverEmits("audio-file", payload);
        if (playsDefault) {
            QTRY_COMPARE_WITH_TIMEOUT(played(), QStringList{m_bloc->talkSound}, 10000);
        } else {
            QTest::qWait(100);
            QVERIFY(played().isEmpty());
        }
        RoomSession::instance().meetingUiActive = false;
    }

    // ---- cameras -----------------------------------------------------------------------------

    void cameraViewRequests_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("meetingCamera");
        QTest::addColumn<QString>("expected");
        const QJsonObject ask{{"requesterId", "u-2"}, {"requesterName", "Sara"}};
        QJsonObject cancel = ask;
        cancel.insert("cancel", true);
        QJsonObject cancelText = ask;
        cancelText.insert("cancel", "true");
        QTest::newRow("asked, camera of the room") << ask << true << false << "showRequestDialog u-2 Sara";
        QTest::newRow("asked, no camera yet") << ask << false << false << "addPendingViewRequest u-2 Sara";
        QTest::newRow("asked, camera of the meeting") << ask << true << true << "addPendingViewRequest u-2 Sara";
        QTest::newRow("asked without a name") << QJsonObject{{"requesterId", "u-2"}} << true << false
                                              << "showRequestDialog u-2 User";
        QTest::newRow("cancelled") << cancel << true << false << "removeViewerSilent u-2 false";
        QTest::newRow("cancelled as text") << cancelText << true << false << "removeViewerSilent u-2 false";
        QTest::newRow("no requester") << QJsonObject{{"requesterName", "Sara"}} << true << false << "";
    }
    void cameraViewRequests()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(bool, registered);
        QFETCH(bool, meetingCamera);
        QFETCH(QString, expected);
        enter();
        m_rec->cameras->registered = registered;
        m_rec->cameras->registeredMeeting = meetingCamera;
        m_repo->serverEmits("camera-view-request", payload);
        QCOMPARE(log().calls, expected.isEmpty() ? QStringList{} : QStringList{expected});
    }

    void cameraViewAnswers_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("viewContext");
        QTest::addColumn<QStringList>("atOnce");
        QTest::addColumn<QStringList>("later");
        const QJsonObject yes{{"accepted", true}, {"producerId", "p-1"}, {"broadcasterId", "u-2"}, {"broadcasterName", "Sara"}};
        QTest::newRow("accepted")
            << yes << true << QStringList{"setCameraViewRequestStatus Sara accepted false"}
            << QStringList{"clearCameraViewRequestStatus Sara false", "startConsumingCamera u-2 Sara"};
        QTest::newRow("accepted, window gone") << yes << false
                                               << QStringList{"setCameraViewRequestStatus Sara accepted false"}
                                               << QStringList{"clearCameraViewRequestStatus Sara false"};
        QTest::newRow("accepted without producer")
            << QJsonObject{{"accepted", true}, {"broadcasterName", "Sara"}} << true
            << QStringList{"setCameraViewRequestStatus Sara rejected false"} << QStringList{};
        QTest::newRow("rejected, no name") << QJsonObject{{"accepted", false}} << true
                                           << QStringList{"setCameraViewRequestStatus User rejected false"}
                                           << QStringList{};
    }
    void cameraViewAnswers()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(bool, viewContext);
        QFETCH(QStringList, atOnce);
        QFETCH(QStringList, later);
        enter();
        m_rec->cameras->registered = true;
        m_rec->ui->viewContext = viewContext;
        m_repo->serverEmits("camera-view-response", payload);
        // Nothing more before the delay.
        QCOMPARE(log().calls, atOnce);
        if (!later.isEmpty()) {
            QTRY_COMPARE(log().calls, atOnce + later);
        } else {
            QTest::qWait(150);
            QCOMPARE(log().calls, atOnce);
        }
    }

    // ---- votes, speaker-ended, mentions -------------------------------------------------------

    void voteGoesToTheControllersSocket_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("public room") << false;
        QTest::newRow("meeting") << true;
    }
    void voteGoesToTheControllersSocket()
    {
        QFETCH(bool, meeting);
        // The vote is answered on the socket of the controller that heard it.
        makeBloc(meeting);
        enter();
        m_repo->serverEmits("vote:started", QJsonObject{{"id", 42}, {"question", "Q?"}, {"createdBy", "Sara"}});
        QCOMPARE(log().last("voteDialog"), QStringLiteral("voteDialog 42|Q?|Sara"));
        QVERIFY(m_rec->ui->lastVoteChoice);
        m_repo->sent.clear();
        m_rec->ui->lastVoteChoice("yes");
        QCOMPARE(m_repo->sentCount("vote:submit"), 1);
        QCOMPARE(m_repo->sent.last().isMeeting, meeting);
        QCOMPARE(m_repo->sent.last().payload.toObject().value("choice").toString(), QStringLiteral("yes"));
    }

    void speakerEnded_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::newRow("a user id") << QJsonValue("u-2");
        QTest::newRow("a number") << QJsonValue(5);
        QTest::newRow("nothing") << QJsonValue(QJsonValue::Null);
    }
    void speakerEnded()
    {
        QFETCH(QJsonValue, payload);
        enter();
        m_repo->sent.clear();
        m_repo->serverEmits("speaker-ended", payload);
        QTRY_VERIFY(m_bloc->speakerQueue.isEmpty());
        QVERIFY(m_bloc->mutedSpeakers.isEmpty());
        // The shared video is given up with the microphone, on the room socket.
        QCOMPARE(m_repo->sentCount("share-youtube-link"), 1);
        QVERIFY(!m_repo->sent.last().isMeeting);
    }

    void mentionRule_data()
    {
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "Me" << "hi Me" << "Mention" << "hi (Me)";
        QTest::newRow("not named") << "Me" << "hello" << "roomMsg" << "hello";
        QTest::newRow("empty own name") << "" << "hello" << "roomMsg" << "hello";
    }
    void mentionRule()
    {
        QFETCH(QString, ownName);
        QFETCH(QString, text);
        QFETCH(QString, sound);
        QFETCH(QString, shown);
        // Room sounds on, message sounds on, mentions with their own sound.
        RoomSession::instance().setGeneralSettingValue("RSN", "false");
        RoomSession::instance().setGeneralSettingValue("KSN", "true");
        RoomSession::instance().setGeneralSettingValue("RRN", "false");
        enter(ownName);
        m_repo->serverEmits(kMainChat, QJsonObject{{"msg", text}, {"key", "k-1"}, {"user", member("u-2", "Sara")}});
        QCOMPARE(m_bloc->publicChatMessages.last().msg, shown);
        const QStringList sounds = played();
        QCOMPARE(sounds.size(), 1);
        QCOMPARE(sounds.first(), sound == "Mention" ? m_bloc->mentionSoundUri : m_bloc->msgSoundsUri);
    }

    // ---- malformed private messages -----------------------------------------------------------

    void malformedPrivateMessageIsDropped_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::newRow("empty map") << QJsonValue(QJsonObject{});
        QTest::newRow("a text") << QJsonValue("hello");
        QTest::newRow("chat a number") << QJsonValue(QJsonObject{{"chat", 5}});
        QTest::newRow("chat without key")
            << QJsonValue(QJsonObject{{"chat", QJsonObject{{"user1Ref", member("u-2", "Sara")}}}, {"msg", QJsonObject{}}});
        QTest::newRow("empty key") << QJsonValue(QJsonObject{{"chat", QJsonObject{{"key", ""}}}});
    }
    void malformedPrivateMessageIsDropped()
    {
        QFETCH(QJsonValue, payload);
        enter();
        int chatStates = 0;
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [&] {
            chatStates += std::holds_alternative<ChatAlreadyExists>(m_bloc->state()) ||
                          std::holds_alternative<NewPrivateChat>(m_bloc->state());
        });
        m_repo->serverEmits("new-private-msg", payload);
        QTest::qWait(50);
        QVERIFY(PrivateChatSession::instance().chats.isEmpty());
        QCOMPARE(chatStates, 0);
        QVERIFY(played().isEmpty());
    }

    // ---- the shared video in the server's order -----------------------------------------------

    void sharedVideoKeepsTheServersOrder_data()
    {
        QTest::addColumn<QString>("entries");   // the payload's extra entries, as the server wrote them
        QTest::addColumn<QString>("expected");
        const QString v1 = compact(video("https://v/1"));
        const QString v2 = compact(video("https://v/2"));
        QTest::newRow("nested: the later entry wins")
            << QString(R"("zeta":{"v":%1},"alpha":{"v":%2})").arg(v1, v2) << "https://v/2";
        QTest::newRow("nested, the other way round")
            << QString(R"("alpha":{"v":%1},"zeta":{"v":%2})").arg(v1, v2) << "https://v/2";
        QTest::newRow("direct: the first one ends the search")
            << QString(R"("zeta":%1,"alpha":%2)").arg(v2, v1) << "https://v/2";
        QTest::newRow("first found inside an entry")
            << QString(R"("only":{"z":%1,"a":%2})").arg(v1, v2) << "https://v/1";
        QTest::newRow("escaped keys and text values")
            << QString(R"("q\"}":"{\"link\":1}","b":{"v":%1},"a":{"x":[1,{"y":"]"}],"v":%2})").arg(v1, v2)
            << "https://v/2";
    }
    void sharedVideoKeepsTheServersOrder()
    {
        QFETCH(QString, entries);
        QFETCH(QString, expected);
        QString started = compact(startedPayload());
        started.chop(1);
        started += QLatin1Char(',') + entries + QLatin1Char('}');
        const QString frame = QStringLiteral(R"(42["started",%1])").arg(started);
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(started.toUtf8(), &error);
        QVERIFY2(parsed.isObject(), qPrintable(error.errorString()));

        // The finder alone, then the controller reading the frame of its event.
        const auto found = shared_video::find(parsed.object(), frame);
        QVERIFY(found);
        QCOMPARE(found->value("link").toString(), expected);

        m_bloc->serviceConnectRaw({}, {});
        m_repo->serverEmits("started", parsed.object(), frame);
        QVERIFY2(log().last("setYoutubeLink").startsWith("setYoutubeLink " + expected + " "),
                 qPrintable(log().calls.join('\n')));
    }

    void orderedMembersReadsOnlyObjects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("members");   // -1: refused
        QTest::newRow("empty object") << "{}" << 0;
        QTest::newRow("spaces") << " { \"a\" : 1 , \"b\" : [ ] } " << 2;
        QTest::newRow("a list") << "[1]" << -1;
        QTest::newRow("unclosed") << "{\"a\":{\"b\":1}" << -1;
        QTest::newRow("unclosed text") << "{\"a\":\"x}" << -1;
        QTest::newRow("key without value") << "{\"a\":}" << -1;
        QTest::newRow("missing comma") << "{\"a\":1 \"b\":2}" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void orderedMembersReadsOnlyObjects()
    {
        QFETCH(QString, text);
        QFETCH(int, members);
        const auto read = shared_video::orderedMembers(text);
        QCOMPARE(read ? int(read->size()) : -1, members);
    }

    // ---- the screen stays on in a room --------------------------------------------------------

    void screenKeptOnWhileInARoom()
    {
        QVERIFY(!m_bloc->screenSaver().isWanted());
        enter();
        QVERIFY(m_bloc->screenSaver().isWanted());
        m_bloc->leaveRoom();
        QVERIFY(!m_bloc->screenSaver().isWanted());
        enter();
        QVERIFY(m_bloc->screenSaver().isWanted());
        m_bloc->command("Sara", "command-kick", {}, std::nullopt, kOwnId);
        QVERIFY(!m_bloc->screenSaver().isWanted());
    }
};

QTEST_MAIN(TstChatRoomGuards)
#include "tst_chat_room_guards.moc"
