// The public room controller against the test backend: entering a room, the "started" answer,
// room notices and supervisor commands, leaving, and malformed server payloads.

#include "core/constants/system_settings.h"
#include "core/date_format/date_format.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/theme/room_theme_catalog.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/recording_room_services.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/room/recording_room_client_repository.h"
#include "socket_io_client.h"
#include "test_backend.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>

namespace {

// Test literals hold Arabic text, so they are read as UTF-8. A Latin-1 conversion would turn each
// byte into a character of its own, and comparisons with texts from the server would fail.
QString q(const char* s) { return QString::fromUtf8(s); }

// The password travels as "rp" and is a null string by default, which suits a room without one.
// Other tests rely on two fixed values here: "Tester" is compared with the stored user's name, and
// "room-1" doubles as the name of the event that carries the room's notices.
SocketQuery entryQuery(const QString& password = QString())
{
    return {{q("name"), q("Tester")},  {q("icon"), q("icon-1")},   {q("time"), 1712345678},
            {q("img"), QJsonValue::Null}, {q("roomName"), q("غرفة الأصدقاء")}, {q("roomId"), q("room-1")},
            {q("status"), 0},          {q("device"), q("desk-1")}, {q("key"), q("dev-key-1")},
            {q("rp"), password},       {q("fp"), q("")},          {q("ps"), false},
            {q("mp"), QJsonValue::Null}, {q("inv"), false},      {q("version"), q("1.0.0")},
            {q("os"), q("linux")}};
}

// Gives the position of T in the ChatState variant by building a state from a default-made T, so
// no test writes a position by hand and reordering the variant breaks nothing. T must be an
// alternative of ChatState that can be made without arguments.
template <typename T>
std::size_t stateIndex()
{
    return ChatState(T{}).index();
}

// Stands for the room's window in the forced-exit test. It counts the disposals and can throw from
// them, which shows whether the exit goes on with its remaining steps.
struct FakeWindow : DisposeRoom {
    int disposed = 0;
    bool fails = false;
    void disposeRoom() override
    {
        // Counted before the throw, so a failing window still shows one disposal and the test can
        // expect 1 with and without failure.
        ++disposed;
        if (fails)
            throw std::runtime_error("window already gone");
    }
};

// Used for the failure text of noticesAndCommands(): it names the rows that were not expected. A
// row without a type gives an empty entry, so the number of entries still equals the number of
// rows.
QStringList rowTypes(const QList<HomeModel>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.view.value(q("type")).toString();
    return out;
}

} // namespace

// One backend serves the whole run, while the controller, its collaborators and the spies are made
// anew in init(). Most tests script the backend through control(), enter the room over a real
// socket, and then compare three records: the emitted states, the recorded calls and what the
// backend received. Handlers work asynchronously, so a result is polled with QTRY macros or waited
// for behind a later marker event.
class TstChatBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Shared with the controller. Tests ask it whether the socket is still open, which the
    // controller's own connectionState does not prove: after the "error" event with code 2 that
    // says ERROR_CONNECTION while the socket stays connected.
    std::shared_ptr<RealChatRepoImpl> m_repo;
    // Owns the call log that the tests compare. makeBloc() replaces it, so the log starts empty
    // for each test, and what a test counts includes the calls made while entering unless it
    // clears the log itself.
    std::unique_ptr<RecordingRoomServices> m_rec;
    std::shared_ptr<RecordingYoutubeLinkCubit> m_youtube;
    std::shared_ptr<CurrentPageCubit> m_page;
    std::shared_ptr<SpeakerCubit> m_speaker;
    std::shared_ptr<PrivateChatBloc> m_private;
    std::unique_ptr<ChatBloc> m_bloc;
    // Variant positions of the emitted states, oldest first, without their contents. A test that
    // needs the contents reads m_bloc->state(), and must do so while that state is still the
    // latest, because std::get throws on another alternative.
    QList<std::size_t> m_states;
    // Filled by the console sink, which is installed once for the run. init() empties it, so a
    // filter for a log line finds lines of the current test.
    QStringList m_console;
    // Requests for dialogs: argument 0 is the dialog's name and argument 1 a map, in which alerts
    // put their object under "alert".
    std::unique_ptr<QSignalSpy> m_dialogs;
    // Route resets since init(). A forced exit must cause exactly one, and its first argument is
    // the page the user lands on.
    std::unique_ptr<QSignalSpy> m_resets;

    // An omitted body is Undefined, which QJsonValue keeps apart from an explicit JSON null.
    // malformedPayloadsKeepTheRoom() uses the same distinction for an event without arguments.
    QJsonValue control(const char* method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }

    // Returns the backend's record of this event as it arrived over the socket. The name goes into
    // the query string unescaped, so pass only names without reserved characters, such as
    // "change-user". Each entry holds the sent "args" and, for a leave, whether an acknowledgement
    // was asked for.
    QJsonArray received(const QString& event)
    {
        return control("GET", q("/__test/received?path=/socket.io&event=") + event).toArray();
    }

    // Looks through the history since m_states was last cleared, not at the current state. A test
    // that asks about a second occurrence has to clear the list first.
    bool sawState(std::size_t index) const { return m_states.contains(index); }
    template <typename T>
    bool saw() const
    {
        return sawState(stateIndex<T>());
    }

    // The log must exist before the video holder that writes to it. The use cases for pictures,
    // meeting password, admin commands and room details are null, and so are those of the private
    // chats; a test that needs one of them has to supply it here.
    void makeBloc()
    {
        m_repo = std::make_shared<RealChatRepoImpl>(RealChatRepoImpl::Timings{200, 1000});
        m_rec = std::make_unique<RecordingRoomServices>();
        m_youtube = std::make_shared<RecordingYoutubeLinkCubit>(m_rec->log);
        m_page = std::make_shared<CurrentPageCubit>();
        m_speaker = std::make_shared<SpeakerCubit>();
        m_private = std::make_shared<PrivateChatBloc>(CreatePrivateChatUSeCase(nullptr), DeleteUserPrivateChatUseCase(nullptr),
                                                      GetPrivateChatUseCase(nullptr), GetUserPrivateChatMsgUseCase(nullptr),
                                                      ReadUserPrivateMessageUseCase(nullptr));
        // The delays are shortened so that the tests need not wait for the usual ones. The quiet
        // periods in the tests depend on them: the leave test waits 200 ms against a typing start
        // of 60 ms, and the typing test waits 150 ms against an idle time of 120 ms. Raise those
        // waits together with these values.
        ChatBloc::Timings timings;
        timings.typingStartMs = 60;
        timings.typingIdleMs = 120;
        timings.presenceNoticeMs = 10;
        timings.cameraAnswerMs = 10;
        m_bloc = std::make_unique<ChatBloc>(std::make_shared<VolumeBloc>(), nullptr, nullptr, nullptr, nullptr, m_page,
                                            m_repo, m_youtube, m_speaker, m_private, m_rec->services(), timings);
        m_states.clear();
        // The position is taken inside the signal handler, while state() still is the state being
        // announced. Reading it later would lose states that follow each other quickly.
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { m_states << m_bloc->state().index(); });
    }

    // Enters the fixture room and waits for "started" and the listeners.
    void enter(std::function<void(const QJsonValue&)> action = {})
    {
        // A failed check in here returns from enter() and not from the calling test, which then
        // runs on with the failure recorded. As saw() searches the history, a second entry in the
        // same test must clear m_states first, or the first entry's InitChatStarted would end the
        // wait at once.
        m_bloc->serviceConnectRaw(entryQuery(), std::move(action));
        QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatStarted>(), 5000);
        QVERIFY(MainUserSession::instance().user);
    }

    // Empty while nobody has entered, so it can be called between rooms without touching a null
    // user.
    QString ownId() const
    {
        const auto& own = MainUserSession::instance().user;
        return own ? own->id : QString();
    }

    void notice(const char* name, const QJsonObject& extra = {})
    {
        // The name is inserted last and so wins over a "name" in the extra fields. "sent" has to
        // be 1, which makes an undelivered notice fail here with its own message and not later as
        // a time-out.
        QJsonObject body = extra;
        body.insert(q("name"), q(name));
        QCOMPARE(control("POST", q("/__test/room/play/notice"), body).toObject().value(q("sent")).toInt(), 1);
    }

    // The type of the newest row of the room's list; empty while the list is.
    QString lastRowType() const
    {
        return m_bloc->listRoomMsg.isEmpty() ? QString() : m_bloc->listRoomMsg.last().view.value(q("type")).toString();
    }

    // A public notice goes through the room's listeners and ends in the visible list. Events keep
    // their order, so it comes after whatever was sent before it, however long that takes.
    void roomGoesOn()
    {
        // The size is kept because a "like-msg" row from earlier in the test would satisfy the
        // type check alone. Only a list that has grown shows that the room's listeners handled
        // this notice.
        const int before = int(m_bloc->listRoomMsg.size());
        notice("like-msg");
        QTRY_COMPARE_WITH_TIMEOUT(lastRowType(), q("like-msg"), 3000);
        QVERIFY(int(m_bloc->listRoomMsg.size()) > before);
        QVERIFY(m_repo->isConnected(false));
    }

    void checkBetweenRooms()
    {
        // Describes the state between two rooms: no user, no room, no rows, empty queues and no
        // pending typing timer. The leave tests call it directly after leaveRoom() without
        // waiting, so the clean-up has to be complete when that call returns and may not be left
        // to a queued event.
        QVERIFY(!MainUserSession::instance().user);
        QVERIFY(!RoomSession::instance().roomModel);
        QVERIFY(!RoomSession::instance().isMeeting());
        QVERIFY(RoomSession::instance().joinedUsers.isEmpty());
        QVERIFY(RoomSession::instance().ignoredUsers.isEmpty());
        QVERIFY(PrivateChatSession::instance().chats.isEmpty());
        QVERIFY(!PrivateChatSession::instance().chat);
        QVERIFY(m_bloc->listRoomMsg.isEmpty());
        QVERIFY(m_bloc->hiddenRoomMsg.isEmpty());
        QVERIFY(m_bloc->publicChatMessages.isEmpty());
        QVERIFY(m_bloc->waitingUsers.isEmpty());
        QVERIFY(m_bloc->speakerQueue.isEmpty());
        QVERIFY(m_bloc->micQueue.isEmpty());
        QVERIFY(m_bloc->mutedList.isEmpty());
        QVERIFY(m_bloc->mutedSpeakers.isEmpty());
        QVERIFY(!m_bloc->isInit);
        QVERIFY(!m_bloc->isTyping);
        QVERIFY(!m_bloc->isTextStopped);
        QVERIFY(!m_bloc->typingTimer);
        QVERIFY(m_bloc->isLeft);
        // After leaving, the state is empty and not "DISCONNECTED": a room that was left is a
        // different case from one whose connection dropped.
        QVERIFY(m_bloc->connectionState.isEmpty());
        QVERIFY(!m_bloc->replayMsg);
        QCOMPARE(m_bloc->statusIndex, 0);
        // value(0) yields a default value for an empty list where at(0) would assert, so a missing
        // status list shows as a plain mismatch.
        QCOMPARE(m_bloc->myUserState, m_bloc->statusItems.value(0));
        QVERIFY(!KeyboardEmojiSession::instance().keyboardVisible);
        // The log has run since makeBloc(), so this also counts a second clean-up.
        // socketDisconnect() followed by leaveRoom() must still give one call and not two.
        QCOMPARE(m_rec->log->count(q("clearRoomState false")), 1);
    }

private slots:
    // Qt Test skips the test functions when this one fails, so a backend that did not start is
    // reported once with its error text. The settings with the backend's ports must be in place
    // before the first controller connects.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(q("http://127.0.0.1")));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
        // The sink captures this object and stays installed for the whole run; init() empties the
        // list it fills and does not install it again.
        setConsoleSink([this](const QString& line) { m_console << line; });
    }

    void init()
    {
        // The backend is reset first, so no test meets a room configuration, a scripted "started"
        // answer or received events of the one before. The process-wide sessions follow, and the
        // controller is made last, on top of clean stores.
        QVERIFY(control("POST", q("/__test/reset")).isObject());
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        PrivateChatSession::resetForTests();
        KeyboardEmojiSession::resetForTests();
        // The stack is "/" with "/room" on top, as if the user stood in the room. The spies are
        // created after this, so they count only what the test itself causes.
        NavigationService::instance().resetTo(q("/"));
        NavigationService::instance().push(q("/room"));
        m_console.clear();
        m_dialogs = std::make_unique<QSignalSpy>(&NavigationService::instance(), &NavigationService::dialogRequested);
        m_resets = std::make_unique<QSignalSpy>(&NavigationService::instance(), &NavigationService::routesReset);
        makeBloc();
    }

    void cleanup()
    {
        // Dialogs go first, while the controller still exists. The controller is released before
        // the private chats and the socket client it uses, and the short wait lets queued events
        // run out before the next init() resets the stores.
        NavigationService::instance().closeDialogs();
        m_bloc.reset();
        m_private.reset();
        m_repo.reset();
        QTest::qWait(20);
    }

    // ---- entering ----------------------------------------------------------------------------

    void waitThenReleaseEntersWithoutNewConnect()
    {
        // A locked room answers the entry with a wait until /__test/room/release decides, which
        // lets the test look at the waiting state for as long as it needs.
        QVERIFY(control("POST", q("/__test/room/config"), QJsonObject{{q("locked"), true}}).isObject());
        int actions = 0;
        // Starts as true so that an action that never runs fails the check below as well.
        bool startedBeforeAction = true;
        m_bloc->serviceConnectRaw(entryQuery(), [&](const QJsonValue& raw) {
            ++actions;
            startedBeforeAction = saw<InitChatStarted>();
            QCOMPARE(raw.toObject().value(q("room")).toObject().value(q("_id")).toString(), q("room-1"));
        });
        // The state's contents are read on the next line, so this wait must end while the waiting
        // state is the latest. Nothing follows it until the test releases the room.
        QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatWaitState>(), 5000);
        QCOMPARE(std::get<InitChatWaitState>(m_bloc->state()).room.id, q("room-1"));
        QVERIFY(!saw<InitChatStarted>());

        // "released" must be 1: one visitor was waiting, and the release reached him.
        QCOMPARE(control("POST", q("/__test/room/release"), QJsonObject{{q("accept"), true}}).toObject().value(q("released")).toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatStarted>(), 5000);
        // The action belongs to the entry. Being told to wait must not run it, and neither may the
        // release run it twice.
        QCOMPARE(actions, 1);
        QVERIFY2(!startedBeforeAction, "the entry action runs before InitChatStarted is emitted");
        // One connection only: the same socket carried the wait and the entry.
        QCOMPARE(control("GET", q("/__test/connections?path=/socket.io&all=1")).toArray().size(), 1);
        roomGoesOn();
    }

    void rejectionCarriesServerMessage_data()
    {
        // "config" goes to the backend unchanged. "refuseAfterWait" tells the two ways to be
        // turned away apart: a wrong password is refused at once, a locked room only after a
        // supervisor has answered.
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refuseAfterWait");
        QTest::addColumn<QString>("expectedEn");
        QTest::newRow("wrong password, message as a map")
            << QJsonObject{{q("password"), q("s3cret")}} << q("nope") << false << q("Wrong password");
        // The same message arrives here as JSON text where the row above sends a map. Both rows
        // expect "Wrong password", so the controller has to parse the text form into the same
        // fields.
        QTest::newRow("wrong password, message as JSON text")
            << QJsonObject{{q("password"), q("s3cret")}, {q("messageAsText"), true}} << q("nope") << false
            << q("Wrong password");
        QTest::newRow("refused after waiting") << QJsonObject{{q("locked"), true}} << QString() << true
                                               << q("A supervisor refused your entry");
    }

    void rejectionCarriesServerMessage()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, password);
        QFETCH(bool, refuseAfterWait);
        QFETCH(QString, expectedEn);
        QVERIFY(control("POST", q("/__test/room/config"), config).isObject());
        bool actionRan = false;
        m_bloc->serviceConnectRaw(entryQuery(password), [&](const QJsonValue&) { actionRan = true; });
        // The release may be sent only after the waiting state was seen. Sent earlier, it could
        // find nobody waiting, and the refusal would never come.
        if (refuseAfterWait) {
            QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatWaitState>(), 5000);
            QVERIFY(control("POST", q("/__test/room/release"), QJsonObject{{q("accept"), false}}).isObject());
        }
        QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatRejectState>(), 5000);
        // Copied out of the state, so the checks that follow do not depend on this state staying
        // the latest.
        const QJsonObject message = std::get<InitChatRejectState>(m_bloc->state()).message;
        QCOMPARE(message.value(q("msg_en")).toString(), expectedEn);
        QVERIFY(!message.value(q("msg_ar")).toString().isEmpty());
        // A refused visitor leaves no trace of an entry: the action has not run, InitChatStarted
        // was not emitted and no own user is stored.
        QVERIFY(!actionRan);
        QVERIFY(!saw<InitChatStarted>());
        QVERIFY(!MainUserSession::instance().user);
    }

    void errorEventLeavesOnlyForCode3_data()
    {
        // Code 3 ends the connection with a leave, code 2 only reports the error. Both must show
        // the message and mark the connection as failed.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("code 3 leaves the socket") << 3 << true;
        QTest::newRow("code 2 keeps it") << 2 << false;
    }

    void errorEventLeavesOnlyForCode3()
    {
        QFETCH(int, code);
        QFETCH(bool, leaves);
        // The locked room keeps the visitor connected but not entered, so the error meets an open
        // socket before any "started" answer.
        QVERIFY(control("POST", q("/__test/room/config"), QJsonObject{{q("locked"), true}}).isObject());
        m_bloc->serviceConnectRaw(entryQuery(), {});
        QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatWaitState>(), 5000);
        // The message is JSON text inside the payload, so this test also covers the parsing of
        // that form for "error".
        const QJsonObject payload{{q("message"), q(R"({"msg_ar":"ممنوع","msg_en":"Banned device"})")},
                                  {q("error_code"), code}};
        QVERIFY(control("POST", q("/__test/emit"), QJsonObject{{q("event"), q("error")}, {q("args"), QJsonArray{payload}}}).isObject());
        QTRY_VERIFY_WITH_TIMEOUT(saw<InitChatRejectState>(), 5000);
        QCOMPARE(std::get<InitChatRejectState>(m_bloc->state()).message.value(q("msg_en")).toString(), q("Banned device"));
        QCOMPARE(m_bloc->connectionState, q("ERROR_CONNECTION"));
        if (leaves) {
            // The leave has to reach the backend as well as the socket closing. Checking only the
            // closed socket would accept a plain drop, which the server cannot tell from a lost
            // connection.
            QTRY_COMPARE_WITH_TIMEOUT(received(q("explicit-leave-room")).size(), 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_repo->isConnected(false), 5000);
        } else {
            // Nothing announces that a leave will not come, so the test gives it 150 ms before it
            // checks that none was sent and that the socket is still open.
            QTest::qWait(150);
            QCOMPARE(received(q("explicit-leave-room")).size(), 0);
            QVERIFY(m_repo->isConnected(false));
        }
    }

    // ---- "started" ---------------------------------------------------------------------------

    void startedFillsStoresInOrder()
    {
        // Prepares the next "started" answer, so it must come before enter(). "u-gone" is listed
        // as a muted speaker but is not among the speakers, and the expected list drops it. "u-x"
        // in the general muted list is kept although it is no speaker either.
        QVERIFY(control("POST", q("/__test/room/play/started"),
                        QJsonObject{{q("speakers"), QJsonArray{q("u-master"), q("u-admin")}},
                                    {q("mutedSpeakers"), QJsonArray{q("u-admin"), q("u-gone")}},
                                    {q("mutedList"), QJsonArray{q("u-x")}},
                                    {q("member"), QJsonObject{{q("_id"), q("file-7")}, {q("img"), q("m.png")}}}})
                    .isObject());
        // A connection-status state may come first on a slow machine; the room's own start may not.
        bool startedBeforeAction = true;
        // Filled inside the action to prove that the room was already stored at that moment.
        // Checking the store after enter() would also pass if the action had run too early.
        QString roomAtAction;
        enter([&](const QJsonValue&) {
            startedBeforeAction = saw<InitChatStarted>();
            roomAtAction = RoomSession::instance().roomModel ? RoomSession::instance().roomModel->id : QString();
        });

        // The stores, before the window's action runs.
        QCOMPARE(roomAtAction, q("room-1"));
        QVERIFY(!startedBeforeAction);
        const auto& own = MainUserSession::instance().user;
        QCOMPARE(own->username, q("Tester"));
        QVERIFY(own->member);
        QCOMPARE(own->member->id, q("file-7"));
        // The fixture room has three members. The test of the next entry after a forced exit
        // expects the same number, so members kept from the first room would show there as a
        // larger one.
        QCOMPARE(RoomSession::instance().joinedUsers.size(), 3);
        QCOMPARE(m_bloc->speakerQueue, (QStringList{q("u-master"), q("u-admin")}));
        QCOMPARE(m_bloc->micQueue, QStringList{q("u-admin")});
        QCOMPARE(m_bloc->mutedList, QStringList{q("u-x")});
        QCOMPARE(m_bloc->mutedSpeakers, QStringList{q("u-admin")});
        // The model must be checked before the next line reads through it.
        QVERIFY(m_bloc->publicEnterModel());
        QCOMPARE(m_bloc->publicEnterModel()->room.mainChat, q("chat-main-1"));
        // The expected colours come from the same catalogue and the stored room, so the check
        // holds for whatever theme the fixture carries and needs no colour values here.
        const RoomThemeChromeColors chrome = RoomThemeCatalog::resolveChromeFromRoom(&*RoomSession::instance().roomModel);
        QCOMPARE(m_bloc->background1Color, chrome.background1Color);
        QCOMPARE(m_bloc->fontColor, chrome.fontColor);

        // The connection state comes first, InitChatStarted after it.
        const auto connected = m_states.indexOf(stateIndex<ConnectionStateUpdateSuccess>());
        // indexOf() gives the first occurrence, or -1 when there is none. With the connected
        // position at 0 or above, "started > connected" proves both that InitChatStarted was
        // emitted and that it came later.
        const auto started = m_states.indexOf(stateIndex<InitChatStarted>());
        QVERIFY(connected >= 0);
        QVERIFY(started > connected);
        QCOMPARE(m_bloc->connectionState, q("CONNECTED"));
        roomGoesOn();
    }

    void startedSharedState_data()
    {
        // "started" holds additions to the backend's answer; entries under "startedExtra" test the
        // search for a shared video under keys the controller does not know.
        QTest::addColumn<QJsonObject>("started");
        QTest::addColumn<QString>("youtube");   // expected log line start, empty: no call
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("cameras");

        const QJsonObject video{{q("userId"), q("u-master")}, {q("link"), q("https://v/1")}, {q("paused"), false},
                                {q("startedAt"), 1700}, {q("pausePosition"), 12.5}};
        const QJsonObject video2{{q("userId"), q("u-admin")}, {q("link"), q("https://v/2")}, {q("paused"), true}};
        QTest::newRow("direct link") << QJsonObject{{q("link"), video}}
                                     << q("setYoutubeLink https://v/1 u-master false false false 1700 12.5") << QString()
                                     << QString();
        // Without "paused" the map under "link" does not count as a shared video, even though it
        // has a link and a user. The search goes on and takes the complete one two levels down, at
        // "shared" and then "video".
        QTest::newRow("link without paused, nested one found")
            << QJsonObject{{q("link"), QJsonObject{{q("userId"), q("u")}, {q("link"), q("https://bad")}}},
                           {q("startedExtra"), QJsonObject{{q("shared"), QJsonObject{{q("video"), video2}}}}}}
            << q("setYoutubeLink https://v/2 u-admin true false false none none") << QString() << QString();
        // Both entries hold a complete video at the same depth; the expected one is from
        // "b_second". Only the start of the call is given, because the row is about which link is
        // chosen.
        QTest::newRow("two nested entries, the later wins")
            << QJsonObject{{q("startedExtra"), QJsonObject{{q("a_first"), QJsonObject{{q("v"), video}}},
                                                         {q("b_second"), QJsonObject{{q("v"), video2}}}}}}
            << q("setYoutubeLink https://v/2") << QString() << QString();
        QTest::newRow("a direct value wins over nested ones")
            << QJsonObject{{q("startedExtra"), QJsonObject{{q("a_nested"), QJsonObject{{q("v"), video2}}},
                                                         {q("b_direct"), video}}}}
            << q("setYoutubeLink https://v/1") << QString() << QString();
        // The camera list mixes a text and the number 7 and is expected as "u-master,7": an id
        // sent as a number is taken over as text and not dropped.
        QTest::newRow("music and cameras")
            << QJsonObject{{q("musicLink"), QJsonObject{{q("link"), q("https://m/1")}, {q("userId"), q("u-admin")},
                                                        {q("startTime"), 5}, {q("playbackMode"), q("play_all")}}},
                           {q("cameraUsers"), QJsonArray{q("u-master"), 7}}}
            << QString() << q("setMusicLink https://m/1 u-admin false 5 0 false play_all")
            << q("setBroadcastingCameras u-master,7 false");
        // Empty values must cause no call at all. A call with an empty link would count as a
        // change of the shared music.
        QTest::newRow("empty music link and camera list change nothing")
            << QJsonObject{{q("musicLink"), QJsonObject{{q("link"), q("")}}}, {q("cameraUsers"), QJsonArray{}}}
            << QString() << QString() << QString();
    }

    // The search walks the entries in the order the server wrote them, which a parsed payload does
    // not keep: the later nested entry wins even when its key sorts first.
    void startedSharedVideoInTheServersOrder()
    {
        // The hand-written frame below needs the stored user and room, which exist only after a
        // normal entry.
        enter();
        // QJsonObject keeps its keys sorted, so an object built here could not put "zeta" before
        // "alpha". The parts are turned into text and set into a frame whose order is fixed by
        // hand.
        auto text = [](const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
        const QJsonObject v1{{q("userId"), q("u-master")}, {q("link"), q("https://v/1")}, {q("paused"), false}};
        const QJsonObject v2{{q("userId"), q("u-admin")}, {q("link"), q("https://v/2")}, {q("paused"), false}};
        const QString frame = q(R"(42["started",{"ok":true,"user":%1,"room":%2,"users":[],"private_chats":[],"micQueue":[],"speakers":[],"muted-list":[],"zeta":{"v":%3},"alpha":{"v":%4}}])")
                                  .arg(text(MainUserSession::instance().user->toJson()),
                                       text(RoomSession::instance().roomModel->toJson()), text(v1), text(v2));
        // The entry above may have left calls in the log, and the wait below must end on a call
        // caused by the frame.
        m_rec->log->calls.clear();
        QVERIFY(control("POST", q("/__test/raw"), QJsonObject{{q("frames"), QJsonArray{QJsonObject{{q("text"), frame}}}}})
                    .isObject());
        QTRY_VERIFY(m_rec->log->count(q("setYoutubeLink")) > 0);
        // The blank after the link is part of the check, so a longer link with the same beginning
        // would not match.
        QVERIFY2(m_rec->log->last(q("setYoutubeLink")).startsWith(q("setYoutubeLink https://v/2 ")),
                 qPrintable(m_rec->log->calls.join(q("\n"))));
    }

    void startedSharedState()
    {
        QFETCH(QJsonObject, started);
        QFETCH(QString, youtube);
        QFETCH(QString, music);
        QFETCH(QString, cameras);
        // The answer is scripted first, because it is sent as soon as the controller enters.
        QVERIFY(control("POST", q("/__test/room/play/started"), started).isObject());
        enter();
        const RoomCallLog& log = *m_rec->log;
        // An empty column means that the call must not occur. The video is compared by its
        // beginning, since some rows give only the link; music and cameras are compared as whole
        // lines.
        if (youtube.isEmpty())
            QCOMPARE(log.count(q("setYoutubeLink")), 0);
        else
            QVERIFY2(log.last(q("setYoutubeLink")).startsWith(youtube), qPrintable(log.calls.join(q("\n"))));
        if (music.isEmpty())
            QCOMPARE(log.count(q("setMusicLink")), 0);
        else
            QCOMPARE(log.last(q("setMusicLink")), music);
        if (cameras.isEmpty())
            QCOMPARE(log.count(q("setBroadcastingCameras")), 0);
        else
            QCOMPARE(log.last(q("setBroadcastingCameras")), cameras);
    }

    // ---- notices and commands ----------------------------------------------------------------

    void noticesAndCommands_data()
    {
        // Each row names one notice and the effects expected of it. Empty columns are checked too:
        // no row, no alert. A notice that suddenly does more than before fails just like one that
        // does less.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");     // "self", or another member's id
        QTest::addColumn<QString>("rowType");    // type of the new last row, empty: no new row
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<QString>("uiCall");     // a recorded call that must appear
        QTest::addColumn<QString>("alertText");  // the shown alert's text, empty: none
        QTest::addColumn<int>("state");          // a state that must be emitted, -1: none

        const int none = -1;
        // The row's text is the sender's name and the message, joined by a line break.
        QTest::newRow("public-msg") << q("public-msg") << q("self") << q("public-msg") << q("سامي\nرسالة للجميع")
                                    << QString() << QString() << none;
        // The type of the row need not be the type of the notice: "moment-published" becomes
        // "moment-published-msg", and the admin changes further down are listed as "warring-msg".
        QTest::newRow("moment published") << q("moment-published") << q("self") << q("moment-published-msg")
                                          << q("سامي\nلحظة جديدة") << QString() << QString() << none;
        QTest::newRow("gift-msg") << q("gift-msg") << q("self") << q("gift-msg") << q("Lina\nأرسلت هدية") << QString()
                                  << QString() << none;
        QTest::newRow("moment like") << q("moment-like") << q("self") << q("moment-like-msg")
                                     << q("Lina\nأعجبها منشورك") << QString() << QString() << none;
        QTest::newRow("admin-changes here") << q("admin-changes") << q("self") << q("warring-msg")
                                            << q("Room settings changed") << QString() << QString() << none;
        QTest::newRow("admin-changes elsewhere") << q("admin-changes-other-room") << q("self") << QString()
                                                 << QString() << QString() << QString()
                                                 << int(stateIndex<ListRoomMsgUpdateSuccess>());
        QTest::newRow("ludo room") << q("ludo-room-created") << q("self") << q("ludo-room-created") << QString()
                                   << QString() << QString() << int(stateIndex<LudoJoinRequest>());
        // The overlay is shown in addition to the row. The ludo notice above takes another path
        // and asks for its game through a state.
        QTest::newRow("billiards room") << q("billiards-room-created") << q("self") << q("billiards-room-created")
                                        << QString() << q("showBilliardsOverlay") << QString() << none;
        // Shown as a dialog only and not listed. The recorded line is title and text with a bar
        // between them; the shaped dialog in the next row adds the picture, which is "none" here.
        QTest::newRow("alert-msg") << q("alert-msg") << q("self") << QString() << QString()
                                   << q("messageDialog Lina|تنبيه") << QString() << none;
        QTest::newRow("popup-msg") << q("popup-msg") << q("self") << QString() << QString()
                                   << q("messageShapeDialog Lina|رسالة منبثقة|none") << QString() << none;
        QTest::newRow("room-update") << q("room-update") << q("self") << QString() << QString() << QString()
                                     << QString() << int(stateIndex<RoomModelUpdateSuccess>());
        QTest::newRow("command-alert for me") << q("command-alert") << q("self") << QString() << QString()
                                              << QString() << q("لا تكرر الرسائل") << none;
        QTest::newRow("command-alert for another") << q("command-alert") << q("u-admin") << QString() << QString()
                                                   << QString() << QString() << none;
        // A kick meant for another member must leave this client in the room. The connection and
        // the stored user are checked at the end of the test for exactly such rows.
        QTest::newRow("command-kick for another") << q("command-kick") << q("u-admin") << QString() << QString()
                                                  << QString() << QString() << none;
        // The alert lists one line for each thing that is forbidden, here public and private
        // messages. The blanks and line breaks are part of the compared text.
        QTest::newRow("stop public and private chat")
            << q("command-stop") << q("self") << QString() << QString() << QString()
            << q(" انت الان محظور من استخدام :\n الرسائل العامة \n الرسائل الخاصة ")
            << int(stateIndex<CommandStopState>());
        QTest::newRow("stop lifted") << q("command-unstop") << q("self") << QString() << QString() << QString()
                                     << q("تم الغاء ايقافك من قبل سامي") << none;
    }

    void noticesAndCommands()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(QString, rowType);
        QFETCH(QString, rowText);
        QFETCH(QString, uiCall);
        QFETCH(QString, alertText);
        QFETCH(int, state);
        enter();
        // A chat is planted so that its removal can be observed: "command-stop" has to empty the
        // list, and the other notices must leave it alone.
        PrivateChatSession::instance().chats = {PrivateChatModel{}};
        // Taken after the entry, so only rows that come from here on count as new. The states and
        // dialogs are cleared for the same reason.
        const int rowsBefore = int(m_bloc->listRoomMsg.size());
        m_states.clear();
        m_dialogs->clear();

        notice(name.toUtf8().constData(), QJsonObject{{q("target"), target}});
        // A notice after it marks when everything of the first has been handled.
        notice("like-msg");
        // The marker is recognised by its text and not by its type alone, because the moment-like
        // notice has the same sender and begins its text in a similar way.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bloc->listRoomMsg.isEmpty() &&
                                     m_bloc->listRoomMsg.last().view.value(q("text")).toString() == q("Lina\nأعجبها ملفك"),
                                 3000);
        QTest::qWait(20);

        // Cuts out the rows between the old ones and the marker. With 0 rows before and 2 now, the
        // length is 2 - 0 - 1 = 1, which is the row of the tested notice; with only the marker it
        // is 0 and the slice is empty.
        const QList<HomeModel> added = m_bloc->listRoomMsg.mid(rowsBefore, m_bloc->listRoomMsg.size() - rowsBefore - 1);
        if (rowType.isEmpty()) {
            QVERIFY2(added.isEmpty(), qPrintable(rowTypes(added).join(q(","))));
        } else {
            QCOMPARE(added.size(), 1);
            QCOMPARE(added.first().view.value(q("type")).toString(), rowType);
            QCOMPARE(added.first().view.value(q("text")).toString(), rowText);
        }
        // The log is searched for the whole line, so the title, text and picture of a dialog have
        // to match exactly.
        if (!uiCall.isEmpty())
            QVERIFY2(m_rec->log->calls.contains(uiCall), qPrintable(m_rec->log->calls.join(q("\n"))));
        QStringList alerts;
        for (const auto& args : *m_dialogs) {
            // Other dialogs may be requested through the same signal. Only those with the alert's
            // name carry an alert object, so the name is checked before the map is read.
            if (args.at(0).toString() == CustomAlert::kDialogName)
                alerts << qobject_cast<CustomAlert*>(args.at(1).toMap().value(q("alert")).value<QObject*>())->message();
        }
        if (alertText.isEmpty())
            QVERIFY2(alerts.isEmpty(), qPrintable(alerts.join(q("|"))));
        else
            QCOMPARE(alerts, QStringList{alertText});
        // -1 means that the row expects no particular state. The check comes before the cast,
        // since -1 turned into an unsigned position would never be found.
        if (state >= 0)
            QVERIFY(sawState(std::size_t(state)));
        // Only a private-chat stop empties the private chats.
        QCOMPARE(PrivateChatSession::instance().chats.isEmpty(), name == q("command-stop"));
        QVERIFY(m_repo->isConnected(false));
        QVERIFY(MainUserSession::instance().user);
    }

    // The stop's end is the server's clock plus the time left: a sum beyond 64 bits or beyond any
    // date is no end, and the notice says nothing of one rather than a made-up date.
    void stopNoticeEnd_data()
    {
        QTest::addColumn<double>("serverNow");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<qint64>("until"); // -1: no end line
        // 1700000000000 + 3600000 = 1700003600000 milliseconds, one hour after the server's clock.
        // JSON numbers are doubles, and a double holds this value exactly.
        QTest::newRow("an hour left") << 1.7e12 << 3600000.0 << qint64(1700003600000);
        // The sum is 1.8e19, above the 64-bit limit of about 9.22e18, although each part fits on
        // its own. The range must therefore be checked on the sum before it is converted.
        QTest::newRow("sum beyond 64 bits") << 9e18 << 9e18 << qint64(-1);
        // The sum of about 1.0017e15 ms fits into 64 bits but lies more than 31,000 years after
        // 1970, so a check for overflow alone would let it through.
        QTest::newRow("past the year 9999") << 1.7e12 << 1e15 << qint64(-1);
        // Here the clock value fits into 64 bits as well, but lies far before the year 1. The
        // lower end of the date range needs its own check.
        QTest::newRow("before the year 1") << -9e18 << 0.0 << qint64(-1);
        QTest::newRow("no time left given") << 1.7e12 << -1.0 << qint64(-1);
    }
    void stopNoticeEnd()
    {
        QFETCH(double, serverNow);
        QFETCH(double, remaining);
        QFETCH(qint64, until);
        enter();
        m_dialogs->clear();
        // Only "can_public_chat" is false, so the notice has one forbidden item to name and the
        // rest of the text is fixed. The id is the own one, since a stop for somebody else shows
        // no alert.
        const QJsonObject user{{q("_id"), ownId()}, {q("server_now"), serverNow}, {q("server_stop_remaining"), remaining},
                               {q("can_public_chat"), false}, {q("can_private_chat"), true}, {q("can_use_mic"), true},
                               {q("can_use_camera"), true}, {q("server_can_public_chat"), true},
                               {q("server_can_private_chat"), true}, {q("server_can_use_mic"), true},
                               {q("server_can_use_camera"), true}};
        const QJsonObject notice{{q("type"), q("command-stop")},
                                 {q("data"), QJsonObject{{q("from"), q("Sami")}, {q("user_id"), ownId()}, {q("user"), user}}}};
        QVERIFY(control("POST", q("/__test/emit"), QJsonObject{{q("event"), q("room-1")}, {q("args"), QJsonArray{notice}}})
                    .isObject());
        QStringList alerts;
        // The macro evaluates the whole expression again at each poll, so the function object
        // collects the alerts anew. Clearing the list first keeps an alert from being entered
        // twice.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                alerts.clear();
                for (const auto& args : *m_dialogs) {
                    if (args.at(0).toString() == CustomAlert::kDialogName)
                        alerts << qobject_cast<CustomAlert*>(args.at(1).toMap().value(q("alert")).value<QObject*>())->message();
                }
                return !alerts.isEmpty();
            }(),
            10000);
        const QString stopped = q(" انت الان محظور من استخدام :\n الرسائل العامة ");
        // The date is formatted with the program's own timerFormat(), so the expectation follows
        // its format. With no valid end, the text stops after the forbidden items.
        QCOMPARE(alerts, QStringList{until < 0 ? stopped : stopped + q("\n ") + timerFormat(until) + q(" حتى")});
    }

    void ignoredMembersNotices_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("ignoredName");
        QTest::addColumn<bool>("dropped");
        // The sender is "سامي" and the ignored name "سام" is a part of it. For public notices that
        // is enough to drop the notice.
        QTest::newRow("public-msg: part of the name") << q("public-msg") << q("سام") << true;
        // Dialogs compare the whole name: "Lin" is a part of "Lina", yet the alert is shown. Using
        // one matching rule for both kinds of notice would break this row or the one above.
        QTest::newRow("alert-msg: part of the name is not enough") << q("alert-msg") << q("Lin") << false;
        QTest::newRow("alert-msg: exact name") << q("alert-msg") << q("Lina") << true;
        QTest::newRow("popup-msg: exact name") << q("popup-msg") << q("Lina") << true;
        // A member without a name is part of every name: he must not silence the room's notices.
        QTest::newRow("public-msg: nameless member") << q("public-msg") << QString() << false;
    }

    void ignoredMembersNotices()
    {
        QFETCH(QString, notice);
        QFETCH(QString, ignoredName);
        QFETCH(bool, dropped);
        enter();
        // The ignored member is put directly into the session. Notices carry the sender's name, so
        // the id plays no part in the match.
        RemoteUser ignored;
        ignored.id = q("u-ignored");
        ignored.username = ignoredName;
        RoomSession::instance().ignoredUsers = {ignored};
        const int rowsBefore = int(m_bloc->listRoomMsg.size());
        // The fetched value is also called "notice" and hides the method, hence the explicit
        // "this".
        this->notice(notice.toUtf8().constData());
        this->notice("like-msg");
        QTRY_COMPARE_WITH_TIMEOUT(lastRowType(), q("like-msg"), 3000);
        // The marker row is taken off. A notice appears either as a row or as a dialog, so rows
        // plus dialog is 1 when it got through and 0 when it was dropped: an alert gives 0 + 1, a
        // public message 1 + 0.
        const int newRows = int(m_bloc->listRoomMsg.size()) - rowsBefore - 1;
        const bool dialog = m_rec->log->count(q("messageDialog")) + m_rec->log->count(q("messageShapeDialog")) > 0;
        QCOMPARE(newRows + (dialog ? 1 : 0), dropped ? 0 : 1);
    }

    void knocksAndBroadcasts()
    {
        enter();
        const QJsonObject visitor{{q("data"), QJsonObject{{q("_id"), q("u-visitor")}, {q("username"), q("زائر")}}}};
        // The same visitor knocks twice. He is found by his id, so the waiting list must hold him
        // once.
        for (int i = 0; i < 2; ++i)
            QVERIFY(control("POST", q("/__test/emit"), QJsonObject{{q("event"), q("knock-room")}, {q("args"), QJsonArray{visitor}}}).isObject());
        QTRY_VERIFY_WITH_TIMEOUT(saw<WaitingUsersListUpdateSuccess>(), 3000);
        // The first knock already ends the wait above. This pause gives the second one time to
        // arrive, since a duplicate could otherwise be added after the check.
        QTest::qWait(50);
        QCOMPARE(m_bloc->waitingUsers.size(), 1);
        QCOMPARE(m_bloc->waitingUsers.first().username, q("زائر"));

        notice("responded-waiting");
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->waitingUsers.isEmpty(), 3000);

        // Created just before the broadcast, so the knocks are not counted. The broadcast has to
        // push its row to the stream exactly once.
        QSignalSpy pushes(m_bloc->msgsStream.get(), &RowListStream::rows);
        const QJsonObject broadcast{{q("data"), QJsonObject{{q("type"), q("popup-msg")}, {q("title"), q("الإدارة")},
                                                            {q("message"), q("صيانة الليلة")},
                                                            {q("imageUrl"), q("https://img/1.png")}}}};
        QVERIFY(control("POST", q("/__test/emit"), QJsonObject{{q("event"), q("broadcast-msg")}, {q("args"), QJsonArray{broadcast}}}).isObject());
        QTRY_COMPARE_WITH_TIMEOUT(pushes.size(), 1, 3000);
        // One broadcast has two effects: a dialog shaped by its inner type "popup-msg", and a row
        // that is always listed here as "broadcast-msg" with title, text and picture in separate
        // fields.
        QVERIFY(m_rec->log->calls.contains(q("messageShapeDialog الإدارة|صيانة الليلة|https://img/1.png")));
        const QVariantMap row = m_bloc->listRoomMsg.last().view;
        QCOMPARE(row.value(q("type")).toString(), q("broadcast-msg"));
        QCOMPARE(row.value(q("name")).toString(), q("الإدارة"));
        QCOMPARE(row.value(q("text")).toString(), q("صيانة الليلة"));
        QCOMPARE(row.value(q("imageUrl")).toString(), q("https://img/1.png"));
    }

    void noticeThenMessageInOneBurstKeepsBoth()
    {
        enter();
        const QJsonObject notice{{q("type"), q("gift-msg")}, {q("data"), QJsonObject{{q("from"), q("Lina"), }, {q("text"), q("هدية")}}}};
        const QJsonObject message{{q("type"), q("msg")}, {q("msg"), q("مرحبا")}, {q("key"), q("k-1")},
                                  {q("chat"), q("chat-main-1")}, {q("style"), q("15|000|0|0|0|0")},
                                  {q("user"), QJsonObject{{q("_id"), q("u-admin")}, {q("username"), q("Lina")}}}};
        // The two events arrive on different channels, the room's id and its main chat, without a
        // pause in between. Each handler has to add to the list the other one left; working on an
        // older copy would lose a row.
        const QJsonArray events{QJsonObject{{q("event"), q("room-1")}, {q("payload"), notice}},
                                QJsonObject{{q("event"), q("chat-main-1")}, {q("payload"), message}}};
        QVERIFY(control("POST", q("/__test/room/play/burst"), QJsonObject{{q("events"), events}}).isObject());
        QTRY_VERIFY_WITH_TIMEOUT(saw<ListRoomMsgUpdateSuccess>(), 3000);
        QTest::qWait(50);
        QStringList kinds;
        // A row is named by its id, else by its key, else by its type. The chat message shows up
        // as "k-1" through its key and the gift by its type.
        for (const auto& r : m_bloc->listRoomMsg)
            kinds << r.id.value_or(r.key.value_or(r.view.value(q("type")).toString()));
        QVERIFY2(kinds.contains(q("gift-msg")) && kinds.contains(q("k-1")), qPrintable(kinds.join(q(","))));
    }

    void photoRequestNeedsMemberFile_data()
    {
        QTest::addColumn<bool>("hasMemberFile");
        QTest::newRow("visitor without member file") << false;
        QTest::newRow("member") << true;
    }

    void photoRequestNeedsMemberFile()
    {
        QFETCH(bool, hasMemberFile);
        // The member file belongs to the "started" answer, so it is scripted before the entry.
        // Without it the user enters as a visitor.
        if (hasMemberFile)
            QVERIFY(control("POST", q("/__test/room/play/started"), QJsonObject{{q("member"), QJsonObject{{q("_id"), q("file-9")}}}}).isObject());
        enter();
        const QJsonObject payload{{q("type"), q("photo-request")}, {q("data"), QJsonObject{{q("from"), q("Nour")}, {q("img"), q("p.png")}}}};
        QVERIFY(control("POST", q("/__test/room/notice"), QJsonObject{{q("payload"), payload}}).isObject());
        // Events keep their order, so once the marker is listed the photo request has been
        // handled. That makes the expected count of 0 for a visitor a real result and not one
        // taken too early.
        roomGoesOn();
        // Only the beginning of the token is compared, because the rest differs from entry to
        // entry.
        QCOMPARE(m_rec->log->count(q("getImgDialog room-1 tok-")), hasMemberFile ? 1 : 0);
        if (hasMemberFile)
            QVERIFY(m_rec->log->last(q("getImgDialog")).contains(q(" file-9 ")));
    }

    // ---- forced exit ---------------------------------------------------------------------------

    void forcedExitClearsRoomAndNextJoinStartsClean_data()
    {
        // The rows cover the ways of being removed, each with its own alert text. The last row
        // repeats the ban with the window, the player and the music all throwing, and expects the
        // very same outcome.
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("alertText");
        QTest::addColumn<bool>("stepsFail");
        QTest::newRow("ban") << q("command-ban") << q("تم حظرك من الغرفة من قبل سامي") << false;
        QTest::newRow("kick") << q("command-kick") << q("You have been knocked from Lina") << false;
        QTest::newRow("kick by master") << q("kick-master") << q("You have been knocked By Master") << false;
        QTest::newRow("ban with failing window, player and music")
            << q("command-ban") << q("تم حظرك من الغرفة من قبل سامي") << true;
    }

    void forcedExitClearsRoomAndNextJoinStartsClean()
    {
        QFETCH(QString, notice);
        QFETCH(QString, alertText);
        QFETCH(bool, stepsFail);
        enter();
        // The window lives on the test's stack while the controller holds a plain pointer to it.
        // The exit has to drop that pointer, which is checked below, before the window goes out of
        // scope.
        FakeWindow window;
        window.fails = stepsFail;
        m_bloc->roomWindow = &window;
        m_rec->music->failClose = stepsFail;
        m_rec->player->failStop = stepsFail;
        // Asks for the player beforehand, so that the exit has one to stop and the "player.stop"
        // call can appear in the log.
        m_bloc->player();
        m_bloc->initChatMsgList(QSizeF(900, 600));
        // The room is made untidy on purpose: a stopped text, a row kept aside and the opening
        // rows. Checks for empty fields mean nothing for fields that were empty all along.
        m_bloc->isTextStopped = true;
        m_bloc->hiddenRoomMsg.append(HomeModel{});
        QVERIFY(!m_bloc->listRoomMsg.isEmpty());
        m_dialogs->clear();

        this->notice(notice.toUtf8().constData());
        // The route reset is the visible end of the exit. It must come even when the window threw,
        // and only once, since a second reset would throw the user off the page he has just
        // reached.
        QTRY_COMPARE_WITH_TIMEOUT(m_resets->size(), 1, 3000);
        QCOMPARE(m_resets->first().at(0).toString(), q("/main"));
        QCOMPARE(window.disposed, 1);
        QVERIFY(!m_bloc->roomWindow);
        QTRY_COMPARE_WITH_TIMEOUT(received(q("explicit-leave-room")).size(), 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_repo->isConnected(false), 3000);
        checkBetweenRooms();
        QVERIFY(m_rec->log->calls.contains(q("closeMusic false")));
        QVERIFY(m_rec->log->calls.contains(q("player.stop")));
        QStringList alerts;
        for (const auto& args : *m_dialogs) {
            if (args.at(0).toString() == CustomAlert::kDialogName)
                alerts << qobject_cast<CustomAlert*>(args.at(1).toMap().value(q("alert")).value<QObject*>())->message();
        }
        // The whole list is compared, so exactly one alert may be shown. Failing steps must not
        // add alerts of their own.
        QCOMPARE(alerts, QStringList{alertText});

        // The next room starts from nothing and its listeners work.
        m_states.clear();
        // Uses the same controller again, with no new init(). This shows that the exit leaves it
        // fit for another room, which a fresh controller would hide.
        enter();
        QCOMPARE(RoomSession::instance().joinedUsers.size(), 3);
        QVERIFY(m_bloc->listRoomMsg.isEmpty());
        QVERIFY(!m_bloc->isTextStopped);
        m_bloc->initChatMsgList(QSizeF(900, 600));
        QCOMPARE(m_bloc->listRoomMsg.size(), 2);   // title card and own entry, no picture in the fixture
        roomGoesOn();
    }

    // ---- leaving -------------------------------------------------------------------------------

    void leaveSendsOneAcknowledgedLeave()
    {
        enter();
        m_bloc->initChatMsgList(QSizeF(900, 600));
        // Leaves two things pending: a typing burst whose announcement is still due, and a stopped
        // text. The leave has to clear both.
        m_bloc->add(UserIsTyping{});
        m_bloc->add(TextEnableSwitcher{});
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->isTextStopped && m_bloc->isTyping, 3000);
        QVERIFY(control("DELETE", q("/__test/received")).isObject() || true);

        // Both calls belong to leaving, and each could send the leave. The backend must see one
        // event, and it must ask for an acknowledgement.
        m_bloc->socketDisconnect();
        m_bloc->leaveRoom();
        checkBetweenRooms();
        QTRY_COMPARE_WITH_TIMEOUT(received(q("explicit-leave-room")).size(), 1, 3000);
        QVERIFY(received(q("explicit-leave-room")).first().toObject().value(q("ack")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!m_repo->isConnected(false), 3000);
        // The pending typing announcement is not sent after the clean-up.
        QTest::qWait(200);
        // Nothing of the typing burst may go out once the user has left. A timer that survived the
        // clean-up would have fired within the 200 ms just waited.
        QCOMPARE(received(q("change-user")).size(), 0);
        QCOMPARE(received(q("explicit-leave-room")).size(), 1);
        QVERIFY(!m_console.filter(q("[LEAVE_ROOM] Room state cleanup completed")).isEmpty());
    }

    void typingIsAnnouncedThenEnded()
    {
        enter();
        // Three key strokes in one go must count as a single burst: one announcement that typing
        // began and one that it ended, not three of each.
        for (int i = 0; i < 3; ++i)
            m_bloc->add(UserIsTyping{});
        QTRY_VERIFY_WITH_TIMEOUT(saw<UserIsTypingSuccess>(), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(received(q("change-user")).size(), 2, 3000);
        const QJsonArray sent = received(q("change-user"));
        // The flag sits at args[0].user.is_typing in what the backend recorded. Missing parts on
        // the way give false and do not crash.
        auto typing = [](const QJsonValue& e) {
            return e.toObject().value(q("args")).toArray().first().toObject().value(q("user")).toObject().value(q("is_typing")).toBool();
        };
        QVERIFY(typing(sent.at(0)));
        QVERIFY(!typing(sent.at(1)));
        QCOMPARE(received(q("oldStatus")).size(), 2);
        QVERIFY(!m_bloc->isTyping);
        // Longer than the 120 ms idle time set in makeBloc(), so a second end from a leftover
        // timer would show up in the count.
        QTest::qWait(150);
        QCOMPARE(received(q("change-user")).size(), 2);   // one burst, one start and one end
    }

    void leaveConfirmation()
    {
        int actions = 0;
        // Works without an entered room: the question is asked first, and the given action waits
        // for the user's answer.
        m_bloc->onBack([&] { ++actions; }, QSizeF(1000, 700));
        QCOMPARE(m_rec->log->last(q("leaveConfirmDialog")), q("leaveConfirmDialog هل تريد مغادرة الغرفة ؟ 300"));
        QCOMPARE(actions, 0);  // declining closes the dialog and runs nothing
        // Plays the user's agreement by running the callback that was handed to the dialog.
        m_rec->ui->lastLeaveAgree();
        QCOMPARE(actions, 1);
        const int ludo = int(m_rec->log->calls.indexOf(q("removeLudoOverlay")));
        const int billiards = int(m_rec->log->calls.indexOf(q("removeBilliardsOverlay")));
        // indexOf() gives -1 for a missing call. Ludo at 0 or above and billiards after it prove
        // that both overlays were removed, and in this order.
        QVERIFY(ludo >= 0 && billiards > ludo);
    }

    void leaveCleanupGoesOnAfterFailures()
    {
        enter();
        // Closing the music and stopping the player both throw. Each failure may cost only its own
        // step: the stores must still be emptied, the failure logged and the final line of the
        // clean-up reached.
        m_rec->music->failClose = true;
        m_rec->player->failStop = true;
        m_bloc->player();
        m_bloc->leaveRoom();
        checkBetweenRooms();
        QVERIFY(!m_console.filter(q("[LEAVE_ROOM] Error closing music: ")).isEmpty());
        QVERIFY(!m_console.filter(q("[LEAVE_ROOM] Room state cleanup completed")).isEmpty());
    }

    // ---- malformed payloads --------------------------------------------------------------------

    void malformedPayloadsKeepTheRoom_data()
    {
        // The names in this column are placeholders for two events, because the main chat's id is
        // known only after the entry. The test function puts the real names in.
        QTest::addColumn<QString>("event");   // "$room" is the room's id, "$chat" its main chat
        QTest::addColumn<QJsonValue>("payload");

        // A plain table keeps each case on one line. An Undefined payload stands for an event that
        // is sent without any argument.
        struct Row {
            const char* name;
            const char* event;
            QJsonValue payload;
        };
        // 2 to the power of 20 letters and a full stop, 1,048,577 characters in all. The long rows
        // put this text into one place at a time or into the texts of one message.
        const QString big = QString(1 << 20, QLatin1Char('a')) + QLatin1Char('.');
        const Row rows[] = {
            {"entry: rejected with a number message", "rejected", QJsonObject{{q("message"), 5}}},
            {"entry: rejected with unparsable text", "rejected", QJsonObject{{q("message"), q("{oops")}}},
            {"entry: error as a text", "error", q("boom")},
            {"entry: room-wait without room", "room-wait", QJsonObject{{q("room"), 3}}},
            {"entry: started as a list", "started", QJsonArray{1, 2}},
            {"status: state as a number", "state", QJsonObject{{q("state"), 4}}},
            {"status: started_chat_service as text", "started_chat_service", q("x")},
            {"status: rejected_chat_service without message", "rejected_chat_service", QJsonObject{}},
            {"notice: not a map", "$room", q("text")},
            {"notice: no type", "$room", QJsonObject{{q("data"), 1}}},
            {"notice: room-update with text data", "$room", QJsonObject{{q("type"), q("room-update")}, {q("data"), q("x")}}},
            {"notice: command-stop with data a number", "$room", QJsonObject{{q("type"), q("command-stop")}, {q("data"), 5}}},
            {"notice: command-ban without user id", "$room", QJsonObject{{q("type"), q("command-ban")}}},
            {"notice: photo-request without data", "$room", QJsonObject{{q("type"), q("photo-request")}}},
            {"notice: admin-changes with list data", "$room", QJsonObject{{q("type"), q("admin-changes")}, {q("data"), QJsonArray{}}}},
            {"knock: data a number", "knock-room", QJsonObject{{q("data"), 3}}},
            {"knock: no payload", "knock-room", QJsonValue::Undefined},
            {"broadcast: a number", "broadcast-msg", 5},
            {"lists: mic-queue as a map", "mic-queue-update", QJsonObject{{q("a"), 1}}},
            {"lists: speakers as text", "update-speakers", q("u-1")},
            {"lists: muted-list as a list", "muted-list", QJsonArray{1}},
            {"lists: muted-list items of every kind", "muted-list", QJsonObject{{q("muted-list"), QJsonArray{QJsonObject{}, QJsonValue::Null, 3, q("u")}}}},
            {"lists: speaker-muted with text", "speaker-muted", QJsonObject{{q("mutedSpeakers"), q("x")}}},
            {"lists: speaker-ended as a map", "speaker-ended", QJsonObject{{q("x"), 1}}},
            {"room: room-update as text", "room-update", q("x")},
            {"room: new-toast as a list", "new-toast", QJsonArray{}},
            {"room: alert-msg with number texts", "alert-msg", QJsonObject{{q("msg_ar"), 1}, {q("msg_en"), 2}}},
            {"room: new-private-chat as text", "new-private-chat", q("x")},
            {"media: audio-file as a number", "audio-file", 7},
            {"media: connectionError with data", "connectionError", QJsonObject{{q("x"), 1}}},
            {"media: youtube-link-shared as a list", "youtube-link-shared", QJsonArray{1}},
            {"cameras: camera-users-update with text lists", "camera-users-update", QJsonObject{{q("cameraUsers"), q("x")}}},
            {"cameras: view request as a list", "camera-view-request", QJsonArray{}},
            {"cameras: view response as text", "camera-view-response", q("x")},
            {"votes: vote:started as a number", "vote:started", 5},
            {"votes: vote:results with null results", "vote:results", QJsonObject{{q("results"), QJsonValue::Null}}},
            {"private: new-private-msg empty map", "new-private-msg", QJsonObject{}},
            {"private: new-private-msg as text", "new-private-msg", q("x")},
            {"private: new-private-msg chat a number", "new-private-msg", QJsonObject{{q("chat"), 5}}},
            {"private: delete-private-msg as a number", "delete-private-msg", 5},
            {"status: error_chat_service as a number", "error_chat_service", 5},
            {"status: room-wait_chat_service with a text room", "room-wait_chat_service", QJsonObject{{q("room"), q("x")}}},
            {"media: mic-off as a list", "mic-off", QJsonArray{1}},
            {"room: new-alert with number texts", "new-alert", QJsonObject{{q("msg_ar"), 1}, {q("msg_en"), 2}}},
            {"room: room-state as text", "room-state", q("x")},
            {"meeting: invited_to_meeting as a list", "invited_to_meeting", QJsonArray{}},
            // One field at a time a megabyte long.
            {"long: info-change username", "$room",
             QJsonObject{{q("type"), q("info-change")}, {q("data"), QJsonObject{{q("_id"), q("u-admin")}, {q("username"), big}}}}},
            {"long: room-update name", "$room",
             QJsonObject{{q("type"), q("room-update")}, {q("data"), QJsonObject{{q("_id"), q("room-1")}, {q("name"), big}}}}},
            {"long: room-update ad_text", "room-update", QJsonObject{{q("_id"), q("room-1")}, {q("ad_text"), big}}},
            {"long: public-msg from", "$room",
             QJsonObject{{q("type"), q("public-msg")}, {q("data"), QJsonObject{{q("from"), big}, {q("text"), q("t")}}}}},
            {"long: public-msg text", "$room",
             QJsonObject{{q("type"), q("public-msg")}, {q("data"), QJsonObject{{q("from"), q("f")}, {q("text"), big}}}}},
            {"long: alert-msg", "alert-msg", QJsonObject{{q("msg_ar"), big}, {q("msg_en"), big}}},
            {"long: admin-changes", "$room",
             QJsonObject{{q("type"), q("admin-changes")}, {q("target"), q("room-1")},
                         {q("data"), QJsonObject{{q("ar"), big}, {q("en"), big}}}}},
            {"long: main chat message", "$chat",
             QJsonObject{{q("msg"), big}, {q("key"), q("k-big")}, {q("user"), QJsonObject{{q("_id"), q("u-admin")}}}}},
            {"long: main chat sender name", "$chat",
             QJsonObject{{q("msg"), q("hi")}, {q("key"), q("k-big2")},
                         {q("user"), QJsonObject{{q("_id"), q("u-admin")}, {q("username"), big}}}}},
            {"long: broadcast title and body", "broadcast-msg",
             QJsonObject{{q("data"), QJsonObject{{q("type"), q("popup-msg")}, {q("title"), big}, {q("body"), big}}}}},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << q(r.event) << r.payload;
    }

    void malformedPayloadsKeepTheRoom()
    {
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        enter();
        // Resolved after enter(), since the stored room supplies the id of its main chat.
        if (event == q("$room"))
            event = q("room-1");
        else if (event == q("$chat"))
            event = RoomSession::instance().roomModel->mainChat;
        QJsonObject body{{q("event"), event}};
        // "args" is left out completely for an Undefined payload. An array holding an empty value
        // would send one argument, which is a different case for the listener.
        if (!payload.isUndefined())
            body.insert(q("args"), QJsonArray{payload});
        QVERIFY(control("POST", q("/__test/emit"), body).isObject());
        QTest::qWait(30);
        // The stores stay and the room keeps listening.
        QVERIFY(MainUserSession::instance().user);
        QVERIFY(RoomSession::instance().roomModel);
        QCOMPARE(RoomSession::instance().roomModel->id, q("room-1"));
        // "error" always marks the connection as failed; the others leave it as it was.
        if (event == q("error"))
            QCOMPARE(m_bloc->connectionState, q("ERROR_CONNECTION"));
        else if (event != q("connectionError"))
            QCOMPARE(m_bloc->connectionState, q("CONNECTED"));
        // Whatever it carries, the chat service's error stops the service: the room is left.
        if (event == q("error_chat_service")) {
            // Here the room is expected to end: the error state appears and the socket closes. The
            // test returns at this point because roomGoesOn() needs an open connection.
            QTRY_VERIFY(saw<InitChatErrorState>());
            QTRY_VERIFY(!m_repo->isConnected(false));
            return;
        }
        // The proof that a bad payload did no lasting harm: a normal notice sent afterwards still
        // passes through the listeners and reaches the list. Without this, a listener that was
        // silently lost would go unnoticed.
        roomGoesOn();
    }

    // ---- handlers without the server -----------------------------------------------------------

    // Members are put at their place as they come: after each step's list update the order is
    // jokers, the speaker queue, the microphone queue, then "order", arrival order among equals.
    // Steps: "+id:order[:j]" enters, "-id" leaves, "~id:order[:j]" changes status.
    void membersKeepTheirOrder_data()
    {
        // Steps run one after the other; "speakers" and "mics" are the queues that influence the
        // order, and "expected" lists the ids at the end.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("speakers");
        QTest::addColumn<QStringList>("mics");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by order") << QStringList{"+a:3", "+b:1", "+c:2"} << QStringList{} << QStringList{}
                                  << QStringList{"b", "c", "a"};
        // c comes first with order 0. The others share order 1 and stay as they arrived: a, b, d.
        // The sorting therefore has to be stable.
        QTest::newRow("equal orders keep arrival") << QStringList{"+a:1", "+b:1", "+c:0", "+d:1"} << QStringList{}
                                                   << QStringList{} << QStringList{"c", "a", "b", "d"};
        // The jokers b and d lead although their orders 5 and 7 are the highest. Between
        // themselves, and among the rest, "order" decides.
        QTest::newRow("jokers first") << QStringList{"+a:1", "+b:5:j", "+c:0", "+d:7:j"} << QStringList{}
                                      << QStringList{} << QStringList{"b", "d", "c", "a"};
        // d and c follow the speaker queue and not their orders 2 and 5. Then comes a from the
        // microphone queue, and b is last although its order is 0.
        QTest::newRow("speakers, then the microphone queue")
            << QStringList{"+a:1", "+b:0", "+c:5", "+d:2"} << QStringList{"d", "c"} << QStringList{"a"}
            << QStringList{"d", "c", "a", "b"};
        QTest::newRow("a leave keeps the order") << QStringList{"+a:1", "+b:2", "+c:3", "-b", "+d:2"} << QStringList{}
                                                 << QStringList{} << QStringList{"a", "d", "c"};
        QTest::newRow("becoming a joker moves up") << QStringList{"+a:1", "+b:2", "+c:3", "~c:3:j"} << QStringList{}
                                                   << QStringList{} << QStringList{"c", "a", "b"};
        // The second entry of a brings order 0 and is ignored. Had it been taken over, a would
        // have moved in front of b with its order 1.
        QTest::newRow("a present member entering again changes nothing")
            << QStringList{"+a:2", "+b:1", "+a:0"} << QStringList{} << QStringList{} << QStringList{"b", "a"};
    }

    void membersKeepTheirOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, speakers);
        QFETCH(QStringList, mics);
        QFETCH(QStringList, expected);
        // The queues are set directly and the handlers are called without a server, so the result
        // depends only on the steps of the row.
        m_bloc->speakerQueue = speakers;
        m_bloc->micQueue = mics;
        int updates = 0;
        const QMetaObject::Connection counting = connect(m_bloc.get(), &BlocBase::stateChanged, this, [&] {
            if (std::holds_alternative<JoinedUsersListUpdateSuccess>(m_bloc->state()))
                ++updates;
        });
        // The counting handler refers to local variables. A failing check returns early while the
        // controller lives on until cleanup(), so the connection has to end with this function on
        // every path.
        const auto stopCounting = qScopeGuard([&] { disconnect(counting); });
        int expectedUpdates = 0;
        // Mirrors who is in the room, to know whether a step must cause an update: a second entry
        // of the same member must not, so nothing is added to the expected number.
        QStringList present;
        for (const QString& step : std::as_const(steps)) {
            // "~c:3:j" without its first character splits into c, 3 and j: the id, the order, and
            // a third part whose mere presence makes the member a joker. A leave such as "-b" has
            // only the id, so no order is inserted.
            const QStringList parts = step.mid(1).split(QLatin1Char(':'));
            QJsonObject data{{q("_id"), parts.at(0)}, {q("username"), q("User ") + parts.at(0)}};
            if (parts.size() > 1)
                data.insert(q("order"), parts.at(1).toInt());
            data.insert(q("is_joker"), parts.size() > 2);
            const QJsonObject notice{{q("type"), step.at(0) == QLatin1Char('-') ? q("dis-user") : q("new-user")},
                                     {q("data"), data}};
            if (step.at(0) == QLatin1Char('+')) {
                m_bloc->newUser(notice);
                if (!present.contains(parts.at(0))) {
                    present << parts.at(0);
                    ++expectedUpdates;
                }
            } else if (step.at(0) == QLatin1Char('-')) {
                m_bloc->disUser(notice);
                present.removeAll(parts.at(0));
                ++expectedUpdates;
            } else {
                m_bloc->statusUser(notice);
                ++expectedUpdates;
            }
            // Waits for each step on its own. The list update follows the handler as an event, and
            // running the steps together would test only the last order.
            QTRY_COMPARE(updates, expectedUpdates);
        }
        QStringList ids;
        for (const RemoteUser& u : std::as_const(RoomSession::instance().joinedUsers))
            ids << u.id;
        QCOMPARE(ids, expected);
        // The list update still prints every name as the list stands before its sort, which after
        // a join or a leave is the final order already.
        if (!steps.last().startsWith(QLatin1Char('~')))
            QVERIFY(m_console.contains(q("preloaded users: ") + (q("User ") + expected.join(q("User ")))));
    }

    void aGivenMemberListReplacesTheJoinedUsers()
    {
        RemoteUser a;
        a.id = q("a");
        a.order = 2;
        RemoteUser b;
        b.id = q("b");
        b.order = 1;
        // a is present already and is also in the given list. The result must have two members, so
        // the list replaces the old one and is not appended to it; sorted by order it is b (1),
        // then a (2).
        RoomSession::instance().joinedUsers = {a};
        m_bloc->add(JoinedUsersListUpdate{QList<RemoteUser>{a, b}});
        QTRY_VERIFY(saw<JoinedUsersListUpdateSuccess>());
        const QList<RemoteUser>& joined = RoomSession::instance().joinedUsers;
        QCOMPARE(joined.size(), 2);
        QCOMPARE(joined.at(0).id, q("b"));
        QCOMPARE(joined.at(1).id, q("a"));
    }

    // A big room's member list is printed as its first names and a count, so that each member
    // event does not cost a line in the size of the room.
    void aBigMemberListPrintsItsFirstNamesAndACount()
    {
        QList<RemoteUser> members;
        for (int i = 0; i < 2000; ++i) {
            RemoteUser u;
            u.id = q("u%1").arg(i, 4, 10, QLatin1Char('0'));
            // The names contain markup characters, which must appear in the console line exactly
            // as they are. The padding gives all names the same length.
            u.username = q("<b>member%1</b>").arg(i, 4, 10, QLatin1Char('0'));
            u.order = i;
            members << u;
        }
        m_bloc->add(JoinedUsersListUpdate{members});
        QTRY_VERIFY(saw<JoinedUsersListUpdateSuccess>());
        const QStringList lines = m_console.filter(q("preloaded users: "));
        // One update prints one line, whatever the size of the list.
        QCOMPARE(lines.size(), 1);
        QString names;
        for (int i = 0; i < 20; ++i)
            names += members.at(i).username;
        // The first 20 of 2000 names are printed, which leaves 2000 - 20 = 1980 for the count.
        // Only the printing is shortened; the stored list is checked for all 2000 members.
        QCOMPARE(lines.first(), q("preloaded users: ") + names + q(" ... and 1980 more (2000 in all)"));
        QCOMPARE(RoomSession::instance().joinedUsers.size(), 2000);
    }


    // A drop of the chat connection leaves the room's media client in place. While its media room
    // holds, the own turn and microphone stay and nothing is joined again; a media room lost
    // meanwhile costs the turn and is joined again once the chat is back, unless a meeting is open.
    void connectionDropKeepsTheMediaClient_data()
    {
        // "mediaLost" closes the media room before the drop is reported, and "meetingOpen" marks a
        // meeting on screen, which must keep the public room from joining its media again.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("mediaLost");
        QTest::addColumn<bool>("meetingOpen");
        QTest::newRow("disconnected, media held") << q("DISCONNECTED") << false << false;
        QTest::newRow("hold, media held") << q("HOLD") << false << false;
        QTest::newRow("disconnected, media lost") << q("DISCONNECTED") << true << false;
        QTest::newRow("connection error, media lost") << q("ERROR_CONNECTION") << true << false;
        QTest::newRow("hold, media lost") << q("HOLD") << true << false;
        QTest::newRow("disconnected, media lost, meeting open") << q("DISCONNECTED") << true << true;
    }
    void connectionDropKeepsTheMediaClient()
    {
        QFETCH(QString, state);
        QFETCH(bool, mediaLost);
        QFETCH(bool, meetingOpen);
        auto client = std::make_shared<RecordingRoomClientRepository>();
        // The client starts joined and with an active microphone, as for a user who is speaking.
        // The clean-up after a lost media room has something to take away only then.
        client->join();
        client->setActiveMicProducer(true);
        m_bloc->setRoomClientRepository(client);
        MainUserSession::instance().user = std::make_shared<RemoteUser>();
        MainUserSession::instance().user->id = q("me");
        // The own user both holds the turn and waits in the microphone queue behind a, so the test
        // can tell the removal of the own entry from the emptying of the whole queue.
        m_bloc->speakerQueue = {q("me")};
        m_bloc->micQueue = {q("a"), q("me")};
        m_bloc->timeLeft = 40;
        RoomSession::instance().meetingUiActive = meetingOpen;
        // The controller has to be connected first, because what follows is about losing a
        // connection that existed.
        m_bloc->add(ConnectionStateUpdate{q("CONNECTED")});
        QTRY_COMPARE(m_bloc->connectionState, q("CONNECTED"));
        if (mediaLost)
            client->close();
        // Forgets the calls of the set-up, among them the close() that plays the loss. From here
        // on the log holds only what the controller does.
        client->clearCalls();
        m_bloc->add(ConnectionStateUpdate{state});
        m_bloc->add(ConnectionStateUpdate{state});
        QTRY_COMPARE(m_bloc->connectionState, state);
        QTest::qWait(20);
        // The drop is reported twice but announced once: one state for "CONNECTED" and one for the
        // drop make 2.
        QCOMPARE(m_states.count(stateIndex<ConnectionStateUpdateSuccess>()), 2);
        QVERIFY(!client->isDisposed());
        QCOMPARE(client->count(q("dispose")), 0);
        QCOMPARE(client->count(q("disableMic")), 0);
        QCOMPARE(client->hasActiveMicProducer(), !mediaLost);
        // With the media room lost, the turn is over: the speaker queue is empty, the own id is
        // gone from the microphone queue while a stays, and the time left is 0. With it held, all
        // three stay as they were.
        QCOMPARE(m_bloc->speakerQueue.isEmpty(), mediaLost);
        QCOMPARE(m_bloc->micQueue, mediaLost ? QStringList{q("a")} : (QStringList{q("a"), q("me")}));
        QCOMPARE(m_bloc->timeLeft, mediaLost ? 0 : 40);

        m_bloc->add(ConnectionStateUpdate{q("RECONNECTING")});
        m_bloc->add(ConnectionStateUpdate{q("CONNECTED")});
        QTRY_COMPARE(m_bloc->connectionState, q("CONNECTED"));
        // Only one combination joins again: the media room was lost and no meeting is open. If it
        // was held there is nothing to join.
        const int joins = mediaLost && !meetingOpen ? 1 : 0;
        QCOMPARE(client->count(q("join")), joins);
        QCOMPARE(client->count(q("close")), 0);
        // Ready when the media room was never lost, or was lost and joined again. Lost with a
        // meeting open is the one case that stays not ready.
        QCOMPARE(client->isMediasoupReadyForReceive(), !mediaLost || !meetingOpen);
        // Only the first return after a drop looks at the media room.
        client->close();
        m_bloc->add(ConnectionStateUpdate{q("RECONNECTING")});
        m_bloc->add(ConnectionStateUpdate{q("CONNECTED")});
        // 2 states from before, and two rounds of "RECONNECTING" and "CONNECTED" with one state
        // each, make 2 + 4 = 6. The second round finds the media room closed and still must not
        // join.
        QTRY_COMPARE(m_states.count(stateIndex<ConnectionStateUpdateSuccess>()), 6);
        QCOMPARE(client->count(q("join")), joins);
    }

    void mediaClientReplacement()
    {
        auto first = std::make_shared<RecordingRoomClientRepository>();
        auto second = std::make_shared<RecordingRoomClientRepository>();
        QList<bool> reports;
        m_bloc->setRoomClientRepository(first);
        QVERIFY(first->micPresenceCallback());
        // The controller's callback is kept and wrapped, so the test can record each report while
        // the controller goes on receiving it.
        auto installed = first->micPresenceCallback();
        first->setMicPresenceCallback([&reports, installed](bool active) {
            reports << active;
            installed(active);
        });
        m_bloc->setRoomClientRepository(first);   // the same client: nothing happens
        QVERIFY(reports.isEmpty());
        // Replacing the client reports the old one's microphone as off before the callback is
        // taken from it. Otherwise the controller could go on showing a microphone as live that
        // belongs to a client no longer in use.
        m_bloc->setRoomClientRepository(second);
        QCOMPARE(reports, QList<bool>{false});
        QVERIFY(!first->micPresenceCallback());
        QVERIFY(second->micPresenceCallback());
        // Both sides are brought to the base type for the comparison; shared pointers compare by
        // the object they point to.
        QCOMPARE(m_bloc->roomClientRepository, std::static_pointer_cast<RoomClientRepository>(second));
    }

    void sidePagesAndText()
    {
        RemoteUser someone;
        someone.id = q("u-1");
        // Profile and settings may be open together: opening the second does not close the first.
        m_bloc->add(SwitchShowUserProfile{someone});
        m_bloc->add(SwitchShowSetting{});
        QTRY_VERIFY(m_bloc->showSetting);
        QVERIFY(m_bloc->showUserProfile);
        QCOMPARE(m_bloc->profileUser->id, q("u-1"));
        m_bloc->add(SwitchShowGlobalMoments{false});
        // Closing the moments page changes none of the flags checked here, so the test waits for
        // the third state of this kind to know that the event was handled.
        QTRY_VERIFY(m_states.count(stateIndex<ShowUserProfileSuccess>()) == 3);
        QVERIFY(m_bloc->showSetting && m_bloc->showUserProfile);
        // Opening the moments page is the exclusive case: it closes the settings and the profile
        // and forgets whose profile was shown.
        m_bloc->add(SwitchShowGlobalMoments{true});
        QTRY_VERIFY(m_bloc->showGlobalMoments);
        QVERIFY(!m_bloc->showSetting && !m_bloc->showUserProfile && !m_bloc->profileUser);

        // Text stop: rows kept aside come back in order when the text is enabled again.
        m_bloc->listRoomMsg = {HomeModel{std::nullopt, q("a"), std::nullopt, {}}};
        m_bloc->add(TextEnableSwitcher{});
        QTRY_VERIFY(m_bloc->isTextStopped);
        // Rows that come while the text is stopped are kept apart; the test puts two there itself.
        // Enabling the text appends them behind a, giving a, b, c, and empties the store so that
        // they cannot be added a second time.
        m_bloc->hiddenRoomMsg = {HomeModel{std::nullopt, q("b"), std::nullopt, {}}, HomeModel{std::nullopt, q("c"), std::nullopt, {}}};
        m_bloc->add(TextEnableSwitcher{});
        QTRY_VERIFY(!m_bloc->isTextStopped);
        QStringList keys;
        for (const auto& r : m_bloc->listRoomMsg)
            keys << r.key.value_or(QString());
        QCOMPARE(keys, (QStringList{q("a"), q("b"), q("c")}));
        QVERIFY(m_bloc->hiddenRoomMsg.isEmpty());
    }

    void openingRowsOncePerRoom_data()
    {
        // "keys" lists the opening rows in their order: picture, title card, own entry. The
        // picture needs an address, and a meeting shows only the own entry.
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("room with picture") << false << q("https://img/w.png")
                                           << QStringList{q("initImg"), q("initText"), q("initEnter")};
        QTest::newRow("room without picture") << false << QString() << QStringList{q("initText"), q("initEnter")};
        QTest::newRow("meeting") << true << QString() << QStringList{q("initEnter")};
    }

    void openingRowsOncePerRoom()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, picture);
        QFETCH(QStringList, keys);
        RoomModel room;
        room.id = q("room-1");
        room.welcome.img = picture;
        room.welcome.color = q("300|-1|x");
        RoomSession::instance().roomModel = room;
        // Sets the meeting flag and nothing else, so the room stored a line earlier serves both
        // kinds of row.
        RoomSession::instance().setIsMeetingFlagOnly(meeting);
        // Called twice on purpose: a window that is built again must not repeat the opening rows.
        m_bloc->initChatMsgList(QSizeF(900, 600));
        m_bloc->initChatMsgList(QSizeF(900, 600));
        QStringList got;
        for (const auto& r : m_bloc->listRoomMsg)
            got << r.key.value_or(QString());
        QCOMPARE(got, keys);
        QCOMPARE(m_bloc->publicChatMessages.size(), 2);
        if (!picture.isEmpty())
            QCOMPARE(m_bloc->listRoomMsg.first().view.value(q("height")).toDouble(), 200.0);
    }

    // A row of a key this program does not know and a sound that cannot be loaded each cost only
    // themselves: the other rows are applied, the private status is reported, the other sounds load.
    void settingsAndSounds_data()
    {
        using Rows = QList<SettingModel>;
        // The first field of the model stays empty, since these tests look settings up by their
        // key.
        const auto row = [](const char* key, const char* value) { return SettingModel{QString(), q(key), q(value)}; };
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("failSound");
        QTest::addColumn<int>("ps"); // the reported private status; -1: no report
        QTest::newRow("no saved settings") << Rows{} << QString() << -1;
        // RSM is "true", so the reported status is 0. It stands behind the unknown key on purpose:
        // giving up at NOPE would lose both KSN and the report.
        QTest::newRow("unknown key in the middle")
            << Rows{row("RSN", "true"), row("NOPE", "1"), row("KSN", "true"), row("RSM", "true")} << QString() << 0;
        QTest::newRow("failing sound in the middle") << Rows{row("RSM", "false")} << q("msg.wav") << 1;
        QTest::newRow("unknown key and failing sound")
            << Rows{row("NOPE", "x"), row("FES", "false"), row("RSM", "false"), row("ZZZ", "")} << q("bump.wav") << 1;
        QTest::newRow("no RSM row: no report, the rest applied")
            << Rows{row("RSN", "true"), row("NOPE", "1"), row("SFP", "false")} << q("add.wav") << -1;
    }

    void settingsAndSounds()
    {
        QFETCH(QList<SettingModel>, rows);
        QFETCH(QString, failSound);
        QFETCH(int, ps);
        enter();
        // The start-up already loaded the sounds once; start from none.
        QTRY_VERIFY(!m_bloc->talkSound.isEmpty());
        // Pairs each file with the controller's field for its path, so the clearing, the waiting
        // and the comparison all run over the same list. A new sound needs one more entry here.
        const QList<std::pair<QString, QString*>> sounds{
            {q("add.wav"), &m_bloc->addSoundsUri},         {q("leave.wav"), &m_bloc->leaveSoundsUri},
            {q("mention.mp3"), &m_bloc->mentionSoundUri},  {q("bump.wav"), &m_bloc->bumpSound},
            {q("msg.wav"), &m_bloc->msgSoundsUri},         {q("privateMsg.mp3"), &m_bloc->privateMsgSoundsUri},
            {q("knockDoor.mp3"), &m_bloc->knockDoorSoundsUri}, {q("talk.wav"), &m_bloc->talkSound}};
        for (const auto& [file, path] : sounds)
            path->clear();
        // Rows and the failing sound are set only after the entry, because the start-up uses the
        // same sources. The log and the backend's record are cleared for the same reason.
        m_rec->generalSettings->rows = rows;
        m_rec->ui->failSound = failSound;
        m_rec->log->calls.clear();
        control("DELETE", q("/__test/received"));

        // The future is checked for the settings. The sounds are waited for separately below, by
        // the number of requests and then by the paths.
        QFuture<void> fetched = m_bloc->fetchSetting();
        QTRY_VERIFY(fetched.isFinished());
        // Every sound is asked for, in turn; the failing one stays unset.
        QTRY_COMPARE_WITH_TIMEOUT(m_rec->log->count(q("loadSound ")), int(sounds.size()), 5000);
        QTRY_VERIFY(std::all_of(sounds.cbegin(), sounds.cend(),
                                [&](const auto& s) { return s.first == failSound || !s.second->isEmpty(); }));
        // The failing file must leave its field empty, and the files asked for after it must still
        // have their paths.
        for (const auto& [file, path] : sounds)
            QCOMPARE(*path, file == failSound ? QString() : q("/sounds/") + file);

        for (const SettingModel& r : rows) {
            // An unknown key is not stored, so it reads back as no value. For a known key
            // "<missing>" stands in when it was lost, which keeps apart a lost setting and one
            // stored as empty text.
            const std::optional<QString> stored = RoomSession::instance().generalSettingValue(r.key);
            if (r.key == q("NOPE") || r.key == q("ZZZ"))
                QVERIFY(!stored);
            else
                QCOMPARE(stored.value_or(q("<missing>")), r.value);
        }

        if (ps < 0) {
            // Anything sent would have come by the time a later event does.
            m_bloc->serviceManager().privateStatus(QJsonObject{{q("probe"), true}}, false);
            QTRY_COMPARE_WITH_TIMEOUT(received(q("new-ps")).size(), 1, 5000);
            QCOMPARE(received(q("new-ps")).first().toObject().value(q("args")).toArray().first().toObject(),
                     (QJsonObject{{q("probe"), true}}));
            QCOMPARE(received(q("change-user")).size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(received(q("new-ps")).size(), 1, 5000);
        QCOMPARE(received(q("new-ps")).first().toObject().value(q("args")).toArray().first().toObject().value(q("ps")).toBool(),
                 ps == 1);
        // The private status goes out twice: as "new-ps" with a truth value, and inside the own
        // user's record as the number 1 or 0. The two have to agree.
        QTRY_COMPARE_WITH_TIMEOUT(received(q("change-user")).size(), 1, 5000);
        const QJsonObject user =
            received(q("change-user")).first().toObject().value(q("args")).toArray().first().toObject().value(q("user")).toObject();
        QCOMPARE(user.value(q("_id")).toString(), ownId());
        QCOMPARE(user.value(q("private_status")).toInt(), ps);
    }

    void fetchSettingAnnouncesPrivateStatus_data()
    {
        QTest::addColumn<QString>("rsm");
        QTest::addColumn<bool>("ps");
        // The meaning is turned round: RSM switches private messages off, so "true" is announced
        // as ps false and "false" as ps true.
        QTest::newRow("private messages switched off") << q("true") << false;
        QTest::newRow("private messages allowed") << q("false") << true;
    }

    void fetchSettingAnnouncesPrivateStatus()
    {
        QFETCH(QString, rsm);
        QFETCH(bool, ps);
        enter();
        m_rec->generalSettings->rows = {SettingModel{QString(), q("RSN"), q("false")}, SettingModel{QString(), q("RSM"), rsm}};
        QFuture<void> fetched = m_bloc->fetchSetting();
        QTRY_VERIFY(fetched.isFinished());
        // Another setting from the same answer, to show that the rows are stored and not only read
        // for the private status.
        QCOMPARE(*RoomSession::instance().generalSettingValue(q("RSN")), q("false"));
        QTRY_COMPARE_WITH_TIMEOUT(received(q("new-ps")).size(), 1, 3000);
        QCOMPARE(received(q("new-ps")).first().toObject().value(q("args")).toArray().first().toObject().value(q("ps")).toBool(), ps);
        QTRY_COMPARE_WITH_TIMEOUT(received(q("change-user")).size(), 1, 3000);
        // The change goes out as "info-change" and carries the own user, so that the other members
        // can replace what they hold about him.
        const QJsonObject sent = received(q("change-user")).first().toObject().value(q("args")).toArray().first().toObject();
        QCOMPARE(sent.value(q("type")).toString(), q("info-change"));
        QCOMPARE(sent.value(q("user")).toObject().value(q("_id")).toString(), ownId());
        QCOMPARE(sent.value(q("user")).toObject().value(q("private_status")).toInt(), ps ? 1 : 0);
    }

    void newPrivateChat()
    {
        MainUserSession::instance().user = std::make_shared<RemoteUser>();
        MainUserSession::instance().user->id = q("me");
        // A chat that is listed already, with 4 unread messages, under the key the first incoming
        // message uses.
        PrivateChatModel listed;
        listed.key = q("k1");
        listed.newMsgs = 4;
        PrivateChatSession::instance().chats = {listed};

        PrivateMsgModel incoming;
        incoming.chat.key = q("k1");
        incoming.msg = LastMsgModel{};
        // The sender decides whether a new chat is shown. He has to differ from the own user "me"
        // for the first two cases, and is changed to "me" for the last.
        RemoteUser other;
        other.id = q("other");
        incoming.msg->body.user = other;
        m_bloc->add(GotNewChat{incoming});
        QTRY_VERIFY(std::holds_alternative<ChatAlreadyExists>(m_bloc->state()));
        // The emitted state carries 4 + 1 = 5 unread messages while the stored chat still has 4.
        // The handler counts on a copy and leaves the update of the store to whoever takes the
        // state.
        QCOMPARE(std::get<ChatAlreadyExists>(m_bloc->state()).chat.newMsgs, 5);
        QCOMPARE(PrivateChatSession::instance().chats.first().newMsgs, 4);

        // An unknown key means a new chat: it is added to the list and starts with 1 unread
        // message.
        incoming.chat.key = q("k2");
        m_bloc->add(GotNewChat{incoming});
        QTRY_VERIFY(std::holds_alternative<NewPrivateChat>(m_bloc->state()));
        QCOMPARE(PrivateChatSession::instance().chats.size(), 2);
        QCOMPARE(std::get<NewPrivateChat>(m_bloc->state()).chat.newMsgs, 1);

        // A chat the own user started is not listed and nothing is emitted.
        incoming.chat.key = q("k3");
        incoming.msg->body.user->id = q("me");
        m_states.clear();
        m_bloc->add(GotNewChat{incoming});
        // No state will come, so the test gives the queued event 20 ms to be handled before it
        // checks that nothing was emitted or added.
        QTest::qWait(20);
        QVERIFY(m_states.isEmpty());
        QCOMPARE(PrivateChatSession::instance().chats.size(), 2);
    }
};

// Supplies main() and the application object. The include of the generated file has to follow,
// because a class with Q_OBJECT that is defined in a source file gets its meta-object code from
// there.
QTEST_MAIN(TstChatBloc)
#include "tst_chat_bloc.moc"
