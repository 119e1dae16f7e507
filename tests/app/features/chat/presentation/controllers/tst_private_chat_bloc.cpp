// The private-chats controller over the real chat REST client and the test backend: the chat list,
// opening chats (new, existing, refused), loading and rendering messages with their notices,
// stale answers, deleting chats and server-deleted messages.

#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"

#include "core/constants/system_settings.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"

#include "test_backend.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Turns the active alternative of the state variant into its type name, so a whole sequence of
// states can be compared as a list of strings.
QString stateName(const PrivateChatState& s)
{
    // The position in this table is the variant index: index 0 gives "PrivateChatInitial" and
    // index 4 gives "GetUserPrivateChatMsgLoading". A state added to or moved within
    // PrivateChatState needs the same change here, because the lookup has no bounds check and a
    // shifted entry would name the wrong state.
    static const char* const names[] = {
        "PrivateChatInitial", "PrivateChatLoading", "PrivateChatSuccess", "PrivateChatFailure",
        "GetUserPrivateChatMsgLoading", "GetUserPrivateChatMsgFailure", "PrivateChatMessagesState",
        "DeleteUserPrivateChatLoading", "DeleteUserPrivateChatSuccess", "DeleteUserPrivateChatFailure",
        "CreateUserPrivateChatLoading", "CreateUserPrivateChatCreated", "CreateUserPrivateChatExists",
        "CreateUserPrivateChatFailure", "ReplayPrivateMsgUpdateSuccess", "UpdatePrivateChatSuccess",
        "DeletePrivateMessageSuccess"};
    return QString::fromLatin1(names[s.index()]);
}

// Builds a user record in the backend's JSON form. Both private-chat flags default to true, so a
// test turns one off by position: (false, true) clears the user's own flag, (true, false) the
// server's.
QJsonObject user(const QString& id, const QString& name, bool canPrivate = true, bool serverCanPrivate = true)
{
    return {{"_id", id}, {"username", name}, {"img", "uploads/u/" + id + ".png"},
            {"can_private_chat", canPrivate}, {"server_can_private_chat", serverCanPrivate}};
}

// Builds a chat between two users with names made from their ids. chat("k-a", "u-1001", "u-5")
// gets the id "pc-k-a" and the names "n-u-1001" and "n-u-5"; the partner notice test relies on
// that "n-" prefix.
PrivateChatModel chat(const QString& key, const QString& id1, const QString& id2)
{
    PrivateChatModel c;
    c.key = key;
    c.id = "pc-" + key;
    c.user1Ref = RemoteUser::fromJson(user(id1, "n-" + id1));
    c.user2Ref = RemoteUser::fromJson(user(id2, "n-" + id2));
    return c;
}

// Wraps a message body in a list entry with an id of its own. The body may carry a second "_id" or
// none, which lets a test tell which of the two a row was given.
QJsonObject msgEntry(const QString& id, const QJsonObject& body)
{
    return {{"_id", id}, {"chatRef", "pc-1"}, {"body", body}};
}

// These two ids must stay the parties of the chat that the test backend returns for a create
// request, or the lookup of an already listed partner in openingAChat would no longer match.
const QString kOwnId = QStringLiteral("u-1001");
const QString kPartnerId = QStringLiteral("u-2001");

} // namespace

// QTest columns travel through QVariant, so both models must be known as metatypes before
// addColumn and QFETCH use them. Declaring the element type also covers QList<PrivateChatModel>.
Q_DECLARE_METATYPE(PrivateChatModel)
Q_DECLARE_METATYPE(HomeModel)

class TestPrivateChatBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Members are destroyed in reverse order, so the localization goes before the settings object
    // it was given as a raw pointer, and the settings go before the directory that holds their
    // file. Keep the declarations in this order.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    // Built once in initTestCase and shared by the use cases of every controller made here.
    std::shared_ptr<ChatRepo> m_repo;
    // Replaced before each test and data row, so replies, pending rows and the current state don't
    // carry over.
    std::unique_ptr<PrivateChatBloc> m_bloc;
    // Copies of the states published since init connected the recorder, oldest first. The initial
    // state is not among them.
    QList<PrivateChatState> m_states;

    // Queues an answer on the test backend for the operation it names. A failing QVERIFY marks the
    // test as failed but returns from this helper, not from the test that called it.
    void script(const QJsonObject& answer)
    {
        QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/chat/answer"), answer).isUndefined());
    }
    // Shorthand for a scripted answer with an explicit status and body. It must run before the
    // event that triggers the request.
    void scriptBody(const QString& operation, int status, const QJsonValue& body, int delayMs = 0)
    {
        script({{"operation", operation}, {"status", status}, {"body", body}, {"delayMs", delayMs}});
    }
    // Fetches the requests the backend recorded for one operation, so a test can check how many
    // were sent and with which parameters, headers and body.
    QJsonArray received(const QString& operation)
    {
        // A reply without a "received" array turns into an empty array here, so the size check in
        // the test fails before an element is looked at.
        return m_backend->control("GET", "/__test/chat/received?operation=" + operation)
            .toObject().value("received").toArray();
    }
    // Comparing the full list catches a missing, extra or misplaced state, which a look at the
    // last state alone would not.
    QStringList stateNames() const
    {
        QStringList names;
        for (const auto& s : m_states)
            names.append(stateName(s));
        return names;
    }
    // Waits until the controller published `count` states.
    bool waitForStates(int count)
    {
        QElapsedTimer clock;
        clock.start();
        // The wait runs the event loop, so network answers and queued events are handled
        // meanwhile. It gives up after 10 seconds.
        while (m_states.size() < count && clock.elapsed() < 10000)
            QTest::qWait(5);
        // More states than asked for also count as success, so tests that care about the exact
        // number compare stateNames() or m_states.size() afterwards.
        return m_states.size() >= count;
    }
    // Makes the given id the signed-in user, which decides who counts as the partner in a chat and
    // which messages are the user's own.
    void setOwnUser(const QString& id)
    {
        MainUserSession::instance().update(RemoteUser::fromJson(user(id, QStringLiteral("أحمد"))));
    }
    // Replaces the public room's member list; the meeting's list is left alone. An empty list
    // means that no partner is found in the room.
    void setJoined(const QList<QJsonObject>& users)
    {
        RoomSession::instance().joinedUsers.clear();
        for (const auto& u : users)
            RoomSession::instance().joinedUsers.append(RemoteUser::fromJson(u));
    }

private slots:
    // The order matters: the backend must run before its address is known, and the settings must
    // hold that address before the first request. The localization needs the preferences, and the
    // controllers need the repository.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(m_backend->restBase().toString()));
        SystemSettings::setInstance(settings);
        QVERIFY(m_dir.isValid());
        // An INI file in the temporary directory keeps the locale switches of these tests out of
        // the real user settings.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        // The data directory comes from the environment, so the test has to be started with that
        // variable set; the setLocale check below stops the run if the locale can't be loaded.
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale("en"));
        Localization::setCurrent(m_localization.get());
        m_repo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
    }

    // The global localization pointer is cleared while the object still exists, because
    // m_localization is destroyed only with the test object. The controller goes first, so it
    // can't outlive that pointer.
    void cleanupTestCase()
    {
        m_bloc.reset();
        Localization::setCurrent(nullptr);
    }

    // Runs before each test function and each data row. It puts the backend, the shared session
    // objects and the locale back to a known start and then builds a new controller.
    void init()
    {
        QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/reset")).isUndefined());
        PrivateChatSession::resetForTests();
        MainUserSession::resetForTests();
        RoomSession::resetForTests();
        // The rows of refusedChat switch the locale, and the Localization object is shared by the
        // whole run, so English has to be set again here.
        QVERIFY(m_localization->setLocale("en"));
        m_bloc = std::make_unique<PrivateChatBloc>(CreatePrivateChatUSeCase(m_repo), DeleteUserPrivateChatUseCase(m_repo),
                                                   GetPrivateChatUseCase(m_repo), GetUserPrivateChatMsgUseCase(m_repo),
                                                   ReadUserPrivateMessageUseCase(m_repo));
        // Checked before the recorder is connected, which is why the expected state lists in the
        // tests begin with a loading state and not with the initial one.
        QVERIFY(std::holds_alternative<PrivateChatInitial>(m_bloc->state()));
        m_states.clear();
        // Takes a copy at the moment of the signal, since the controller holds just its current
        // state and the loading state would be lost once the answer came.
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { m_states.append(m_bloc->state()); });
        // Must come after MainUserSession::resetForTests(), which would otherwise drop the user
        // again.
        setOwnUser(kOwnId);
    }

    // A successful answer replaces the list and does not merge into it: the store starts with
    // "old" and ends with exactly the backend's two chats.
    void chatListReplacesTheStore()
    {
        PrivateChatSession::instance().chats = {chat("old", "a", "b")};
        m_bloc->add(GetPrivateChat{"room-1042", "tok-1"});
        QVERIFY(waitForStates(2));
        QCOMPARE(stateNames(), (QStringList{"PrivateChatLoading", "PrivateChatSuccess"}));
        const auto& chats = PrivateChatSession::instance().chats;
        QCOMPARE(chats.size(), 2);
        QCOMPARE(chats.at(0).key, QStringLiteral("chat-key-1"));
        QCOMPARE(chats.at(1).key, QStringLiteral("chat-key-2"));
        // The room travels as a request parameter and the token as a header; swapping them would
        // leave the states unchanged, so the recorded request is checked too.
        const QJsonArray calls = received("private-chat-all");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0)["params"]["roomId"].toString(), QStringLiteral("room-1042"));
        QCOMPARE(calls.at(0)["headers"]["token"].toString(), QStringLiteral("tok-1"));
    }

    // A failed refresh must not empty the list the user already sees, so the chat stored before
    // the request has to be there afterwards.
    void failedChatListKeepsTheStore()
    {
        PrivateChatSession::instance().chats = {chat("old", "a", "b")};
        scriptBody("private-chat-all", 500, QJsonObject{{"ok", false}});
        m_bloc->add(GetPrivateChat{"room-1042", "tok-1"});
        QVERIFY(waitForStates(2));
        QCOMPARE(stateNames(), (QStringList{"PrivateChatLoading", "PrivateChatFailure"}));
        QCOMPARE(PrivateChatSession::instance().chats.size(), 1);
        QCOMPARE(PrivateChatSession::instance().chats.at(0).key, QStringLiteral("old"));
    }

    // The first two rows use the same chat with the own user on either side. The last row has no
    // signed-in user, so neither side can be ruled out and the first user is returned.
    void partnerIsTheOtherParty_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("partner");
        QTest::newRow("own user first") << "u-1" << "u-2";
        QTest::newRow("own user second") << "u-2" << "u-1";
        QTest::newRow("no own user") << "" << "u-1";
    }
    void partnerIsTheOtherParty()
    {
        QFETCH(QString, own);
        QFETCH(QString, partner);
        // init has already signed in u-1001, who is no party of this chat. The session is cleared
        // so that the "no own user" row really runs without one.
        MainUserSession::resetForTests();
        if (!own.isEmpty())
            setOwnUser(own);
        QCOMPARE(PrivateChatBloc::getPartner(chat("k", "u-1", "u-2")).id, partner);
    }

    // An expectedIndex of -1 means that the partner has no listed chat and a new one is appended;
    // otherwise it is the position of the chat that is reused.
    void openingAChat_data()
    {
        QTest::addColumn<QList<PrivateChatModel>>("listed");
        QTest::addColumn<QString>("expectedState");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<int>("expectedCount");
        // The server answers with a chat between u-1001 and u-2001 under the key "chat-key-77".
        QTest::newRow("new partner")
            << QList<PrivateChatModel>{chat("k-a", kOwnId, "u-5")} << "CreateUserPrivateChatCreated" << -1 << 2;
        // The listed chat has the key "k-b" and the partner as its first user, while the server
        // answers with "chat-key-77" and may order the users differently. The match must therefore
        // go by partner, not by key or position.
        QTest::newRow("partner listed under another key")
            << QList<PrivateChatModel>{chat("k-a", kOwnId, "u-5"), chat("k-b", kPartnerId, kOwnId)}
            << "CreateUserPrivateChatExists" << 1 << 2;
        QTest::newRow("empty list") << QList<PrivateChatModel>{} << "CreateUserPrivateChatCreated" << -1 << 1;
    }
    void openingAChat()
    {
        QFETCH(QList<PrivateChatModel>, listed);
        QFETCH(QString, expectedState);
        QFETCH(int, expectedIndex);
        QFETCH(int, expectedCount);
        PrivateChatSession::instance().chats = listed;
        m_bloc->add(CreateUserPrivateChat{{"tok-1", "room-1042", kPartnerId}});
        QVERIFY(waitForStates(2));
        QCOMPARE(stateNames(), (QStringList{"CreateUserPrivateChatLoading", expectedState}));
        const auto& session = PrivateChatSession::instance();
        // A new chat adds one entry, so a list of one becomes 2 and an empty list becomes 1. A
        // reused chat leaves the list of two as it was.
        QCOMPARE(session.chats.size(), expectedCount);
        // The chat to show is the stored one when the partner already has a chat.
        QVERIFY(session.chat.has_value());
        // For a reused chat the stored key "k-b" wins over the key in the server's answer.
        QCOMPARE(session.chat->key, expectedIndex >= 0 ? QStringLiteral("k-b") : QStringLiteral("chat-key-77"));
        if (expectedIndex >= 0) {
            QCOMPARE(std::get<CreateUserPrivateChatExists>(m_states.last()).index, expectedIndex);
            QCOMPARE(session.chats.at(expectedIndex).key, QStringLiteral("k-b"));
        } else {
            QCOMPARE(std::get<CreateUserPrivateChatCreated>(m_states.last()).chat.key, QStringLiteral("chat-key-77"));
            QCOMPARE(session.chats.last().key, QStringLiteral("chat-key-77"));
        }
        // The request is sent even when the partner is already listed, because the decision
        // between a new and an existing chat is made on the answer.
        const QJsonArray calls = received("private-chat-create");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0)["body"]["to"].toString(), kPartnerId);
        QCOMPARE(calls.at(0)["headers"]["room_id"].toString(), QStringLiteral("room-1042"));
    }

    // Covers how the failure text is chosen: the message in the current language, then the one in
    // the other language, then a fixed text with the partner's id. It also covers which answers
    // count as a refusal.
    void refusedChat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("expected");
        const QJsonObject both{{"ok", false}, {"msg_ar", "لا يمكن"}, {"msg_en", "Not allowed"}};
        QTest::newRow("arabic") << "ar" << 403 << both << "لا يمكن";
        QTest::newRow("english") << "en" << 403 << both << "Not allowed";
        // The HTTP status alone does not decide: with status 200, "ok": false is still a refusal.
        QTest::newRow("refused with status 200") << "en" << 200 << both << "Not allowed";
        QTest::newRow("only the other language")
            << "ar" << 403 << QJsonObject{{"ok", false}, {"msg_en", "Not allowed"}} << "Not allowed";
        // An "error" entry outweighs "ok": true. The text shown is the localized "Busy", not the
        // raw value "busy".
        QTest::newRow("ok with an error")
            << "en" << 200 << QJsonObject{{"ok", true}, {"error", "busy"}, {"msg_en", "Busy"}} << "Busy";
        QTest::newRow("fetcher's own error map") << "en" << 201 << QJsonObject{{"nothing", 1}}
                                                 << "error in creating new private chat with u-2001";
        // An accepted answer is of no use without a chat to store, so it ends as a failure. With
        // no message in either language the fixed text is used.
        QTest::newRow("accepted without a chat") << "en" << 200 << QJsonObject{{"ok", true}}
                                                 << "error in creating new private chat with u-2001";
        // The chat is a plain string here, so it can't be stored. The answer does carry an English
        // message, and that is preferred to the fixed text.
        QTest::newRow("accepted with a chat that is not a map")
            << "en" << 200 << QJsonObject{{"ok", true}, {"chat", "k"}, {"msg_en", "odd"}} << "odd";
        // A chat without a key could not be loaded, matched or deleted later, so it is refused
        // although it is a proper map.
        QTest::newRow("accepted with a chat without key")
            << "en" << 200 << QJsonObject{{"ok", true}, {"chat", QJsonObject{{"user1Ref", QJsonObject{}}}}}
            << "error in creating new private chat with u-2001";
    }
    void refusedChat()
    {
        QFETCH(QString, locale);
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, expected);
        // Set before the event, because the text is picked when the answer arrives and depends on
        // the locale at that time.
        QVERIFY(m_localization->setLocale(locale));
        scriptBody("private-chat-create", status, answer);
        m_bloc->add(CreateUserPrivateChat{{"tok-1", "room-1042", kPartnerId}});
        QVERIFY(waitForStates(2));
        QCOMPARE(stateNames(), (QStringList{"CreateUserPrivateChatLoading", "CreateUserPrivateChatFailure"}));
        QCOMPARE(std::get<CreateUserPrivateChatFailure>(m_states.last()).msg, expected);
        // A refused chat must leave no trace: init emptied the store, so both the list and the
        // shown chat have to be empty still.
        QVERIFY(PrivateChatSession::instance().chats.isEmpty());
        QVERIFY(!PrivateChatSession::instance().chat.has_value());
    }

    // Five entries go in and four rows come out. The entries differ in where their ids come from
    // and in how many style fields they have, so each row checks another fallback.
    void messagesAreRendered()
    {
        const QJsonObject own = user(kOwnId, "أحمد");
        const QJsonObject partner = user(kPartnerId, "سارة");
        const QJsonArray msgs{
            msgEntry("m-1", {{"_id", "m-1"}, {"key", "k-1"}, {"msg", "hi"}, {"type", "msg"},
                             {"style", "15|000|0|0|0"}, {"user", own}}),
            msgEntry("m-2", {{"_id", "m-2"}, {"key", "k-2"}, {"msg", "أهلا"}, {"type", "msg"},
                             {"style", "1|2|3|4|5|6|7"}, {"user", partner}}),
            // No "_id" and no "key" in the body: the entry's id serves as both.
            msgEntry("m-3", {{"msg", "uploads/chat/p.png"}, {"type", "img"}, {"style", "9|9"}, {"user", partner},
                             {"key", QJsonValue::Null}}),
            // A body without an id of its own and without an entry id: a temporary row id.
            QJsonObject{{"body", QJsonObject{{"msg", "x"}, {"clientId", "c-9"}, {"user", own}}}},
            QJsonValue(42), // not an entry: skipped
        };
        scriptBody("private-chat-msgs", 200, QJsonObject{{"ok", true}, {"msgs", msgs}});
        // Both parties are in the room and may chat privately, so no notice is added and the row
        // count reflects the messages alone.
        setJoined({own, partner});
        const PrivateChatModel opened = chat("chat-key-1", kOwnId, kPartnerId);
        m_bloc->add(GetUserPrivateChatMsg{{"chat-key-1", "room-1042", "tok-1"}, opened});
        QVERIFY(waitForStates(2));
        QCOMPARE(stateNames(), (QStringList{"GetUserPrivateChatMsgLoading", "PrivateChatMessagesState"}));
        // This refers into m_states, so it stays valid only while no further state is appended.
        // The checks below don't run the event loop.
        const auto& state = std::get<PrivateChatMessagesState>(m_states.last());
        QCOMPARE(state.chatKey, QStringLiteral("chat-key-1"));
        QCOMPARE(state.rows.size(), 4);
        // The published rows and the stored rows must agree, since this was the only chat with
        // rows in the store.
        QCOMPARE(PrivateChatSession::instance().messages, state.rows);
        QVERIFY(RoomSession::instance().textFieldEnabled);

        // Flattens a row into the map that the view reads; msgOf then picks the nested message map
        // out of it.
        const auto view = [&](int i) { return rowView(state.rows.at(i)); };
        const auto msgOf = [&](int i) { return view(i).value("msg").toMap(); };
        // Own message: sixth style field true, shown with the own record.
        QCOMPARE(*state.rows.at(0).id, QStringLiteral("m-1"));
        // The row's key is the key of the chat, not the message's own "k-1". It is what ties a row
        // to its chat when rows of several chats share one store.
        QCOMPARE(*state.rows.at(0).key, QStringLiteral("chat-key-1"));
        // The stored style has five fields, and the own-message flag becomes the sixth:
        // "15|000|0|0|0" turns into "15|000|0|0|0|true".
        QCOMPARE(msgOf(0).value("style").toString(), QStringLiteral("15|000|0|0|0|true"));
        QCOMPARE(view(0).value("itsMe").toBool(), true);
        QCOMPARE(view(0).value("itsPrivate").toBool(), true);
        QCOMPARE(view(0).value("msg_key").toString(), QStringLiteral("chat-key-1"));
        QCOMPARE(view(0).value(row_view::kKind).toString(), row_view::kMsgController);
        // Partner's message: extra fields dropped before the flag.
        QCOMPARE(msgOf(1).value("style").toString(), QStringLiteral("1|2|3|4|5|false"));
        QCOMPARE(view(1).value("itsMe").toBool(), false);
        QCOMPARE(view(1).value("name").toString(), QStringLiteral("سارة"));
        QCOMPARE(view(1).value("user").toMap().value("_id").toString(), kPartnerId);
        // Ids taken from the entry; a short style is completed so the flag is the sixth field.
        QCOMPARE(*state.rows.at(2).id, QStringLiteral("m-3"));
        // The body has a null key and no id, so both fall back to the entry's "m-3".
        QCOMPARE(msgOf(2).value("key").toString(), QStringLiteral("m-3"));
        // "9|9" has two fields, so three zeros fill it up to five before the flag is added.
        QCOMPARE(msgOf(2).value("style").toString(), QStringLiteral("9|9|0|0|0|false"));
        QCOMPARE(view(2).value("itsImg").toBool(), true);
        // With no server id in the body or the entry, the row id is "temp_" followed by the client
        // id, here "temp_c-9".
        QCOMPARE(*state.rows.at(3).id, QStringLiteral("temp_c-9"));
        QCOMPARE(*state.rows.at(3).clientId, QStringLiteral("c-9"));
        // The temporary id belongs to the row and is not passed off as a server id: the view's own
        // "id" stays empty.
        QCOMPARE(view(3).value("id").toString(), QString());
    }

    // The meeting's private chats keep their own store and check the partner against the meeting's
    // members and composer flag; the public room's stay as they were, and the other way round.
    void chatsKeepToTheirRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("public room") << false;
        QTest::newRow("meeting") << true;
    }
    // Runs the same steps on either controller and checks that one store and one composer flag
    // change while the other room's stay untouched.
    void chatsKeepToTheirRoom()
    {
        QFETCH(bool, meeting);
        QList<PrivateChatState> states;
        // Declared after states, so the controller is destroyed first and its recorder can't write
        // to a list that is already gone.
        std::unique_ptr<PrivateChatBloc> bloc;
        if (meeting)
            bloc = std::make_unique<MeetingPrivateChatBloc>(CreatePrivateChatUSeCase(m_repo), DeleteUserPrivateChatUseCase(m_repo),
                                                            GetPrivateChatUseCase(m_repo), GetUserPrivateChatMsgUseCase(m_repo),
                                                            ReadUserPrivateMessageUseCase(m_repo));
        else
            bloc = std::make_unique<PrivateChatBloc>(CreatePrivateChatUSeCase(m_repo), DeleteUserPrivateChatUseCase(m_repo),
                                                     GetPrivateChatUseCase(m_repo), GetUserPrivateChatMsgUseCase(m_repo),
                                                     ReadUserPrivateMessageUseCase(m_repo));
        QCOMPARE(bloc->variant().isMeeting(), meeting);
        connect(bloc.get(), &BlocBase::stateChanged, bloc.get(), [&] { states.append(bloc->state()); });
        // The partner may chat in the public room and has left the meeting.
        RoomSession& room = RoomSession::instance();
        setJoined({user(kOwnId, "أحمد"), user(kPartnerId, "سارة")});
        room.meetingJoinedUsers = {RemoteUser::fromJson(user(kOwnId, "أحمد"))};
        // Each flag starts opposite to what its own controller should set: the public one starts
        // off and must go on, the meeting's starts on and must go off.
        room.textFieldEnabled = false;
        room.meetingPrivateTextFieldEnabled = true;
        PrivateChatSession& mine = meeting ? PrivateChatSession::meetingInstance() : PrivateChatSession::instance();
        PrivateChatSession& other = meeting ? PrivateChatSession::instance() : PrivateChatSession::meetingInstance();
        // The composer flag follows the shown chat, so the chat being loaded has to be the shown
        // one for the flag to change.
        mine.chat = chat("chat-key-1", kOwnId, kPartnerId);

        bloc->add(GetUserPrivateChatMsg{{"chat-key-1", "room-1042", "tok-1"}, chat("chat-key-1", kOwnId, kPartnerId)});
        QTRY_COMPARE(states.size(), 2);
        const auto& rows = std::get<PrivateChatMessagesState>(states.last()).rows;
        // The backend's two messages, plus a notice in the meeting, where the partner is missing
        // from the member list.
        QCOMPARE(rows.size(), meeting ? 3 : 2);
        if (meeting)
            QCOMPARE(rows.last().view.value("type").toString(), QStringLiteral("dis-user"));
        // In the public run the first flag is switched on and the second keeps its true; in the
        // meeting run the first keeps its false and the second is switched off. Both therefore end
        // up as !meeting.
        QCOMPARE(room.textFieldEnabled, !meeting);
        QCOMPARE(room.meetingPrivateTextFieldEnabled, !meeting);
        QCOMPARE(mine.messages.size(), rows.size());
        QVERIFY(other.messages.isEmpty());

        bloc->add(CreateUserPrivateChat{{"tok-1", "room-1042", kPartnerId}});
        // Two states from loading and two from creating the chat.
        QTRY_COMPARE(states.size(), 4);
        QCOMPARE(mine.chats.size(), 1);
        QCOMPARE(mine.chats.first().key, QStringLiteral("chat-key-77"));
        QVERIFY(other.chats.isEmpty());
        QVERIFY(!other.chat);
    }

    // One row for each reason why the partner can't be written to, and one where nothing stands in
    // the way. An empty noticeType means that no notice is expected.
    void partnerNotice_data()
    {
        QTest::addColumn<QList<QJsonObject>>("joined");
        QTest::addColumn<QString>("noticeType");
        QTest::addColumn<QString>("noticeText");
        QTest::addColumn<QString>("noticeName");
        QTest::addColumn<bool>("enabled");
        const QJsonObject own = user(kOwnId, "أحمد");
        // The partner is not in the member list, so the notice takes the name from the chat
        // record, which chat() made as "n-u-2001".
        QTest::newRow("partner left the room") << QList<QJsonObject>{own} << "dis-user" << "" << "n-u-2001" << false;
        QTest::newRow("partner's private chat off")
            << QList<QJsonObject>{own, user(kPartnerId, "سارة", false, true)} << "warring-msg"
            << PrivateChatBloc::kBlockedPrivateNotice << "" << false;
        // The user's own flag is on here, so this row fails if just that one is checked. Both
        // flags must be true for a private chat.
        QTest::newRow("server stopped the partner's private chat")
            << QList<QJsonObject>{own, user(kPartnerId, "سارة", true, false)} << "warring-msg"
            << PrivateChatBloc::kBlockedPrivateNotice << "" << false;
        QTest::newRow("partner may chat") << QList<QJsonObject>{own, user(kPartnerId, "سارة")} << "" << "" << "" << true;
    }
    void partnerNotice()
    {
        QFETCH(QList<QJsonObject>, joined);
        QFETCH(QString, noticeType);
        QFETCH(QString, noticeText);
        QFETCH(QString, noticeName);
        QFETCH(bool, enabled);
        setJoined(joined);
        // Starts from the opposite value, so the later check proves that the load has set the flag
        // and not merely left it.
        RoomSession::instance().textFieldEnabled = !enabled;
        // The text field flag follows the chat that is shown.
        PrivateChatSession::instance().chat = chat("chat-key-1", kOwnId, kPartnerId);
        m_bloc->add(GetUserPrivateChatMsg{{"chat-key-1", "room-1042", "tok-1"}, chat("chat-key-1", kOwnId, kPartnerId)});
        QVERIFY(waitForStates(2));
        const auto& rows = std::get<PrivateChatMessagesState>(m_states.last()).rows;
        QCOMPARE(RoomSession::instance().textFieldEnabled, enabled);
        // The fixture's two messages, then the notice as the last row.
        QCOMPARE(rows.size(), noticeType.isEmpty() ? 2 : 3);
        if (noticeType.isEmpty())
            return;
        const HomeModel& notice = rows.last();
        // The id is pinned at its start and end only: "system_" marks it as made by the client and
        // the partner's id closes it.
        QVERIFY(notice.id->startsWith("system_"));
        QVERIFY(notice.id->endsWith("_" + kPartnerId));
        QCOMPARE(*notice.key, QStringLiteral("chat-key-1"));
        QCOMPARE(notice.view.value(row_view::kKind).toString(), row_view::kGetInAndGetOut);
        QCOMPARE(notice.view.value("type").toString(), noticeType);
        QCOMPARE(notice.view.value("text").toString(), noticeText);
        QCOMPARE(notice.view.value("name").toString(), noticeName);
        // The time depends on the clock, so the check covers just the format, for example 9:05.
        QVERIFY(QTime::fromString(notice.view.value("time").toString(), "h:mm").isValid());
    }

    // An accepted answer without "msgs" counts as an empty chat, not as a failure. init left the
    // member list empty, so the partner counts as gone and the notice is the single row.
    void answerWithoutMessagesGivesOnlyTheNotice()
    {
        scriptBody("private-chat-msgs", 200, QJsonObject{{"ok", true}});
        m_bloc->add(GetUserPrivateChatMsg{{"chat-key-1", "room-1042", "tok-1"}, chat("chat-key-1", kOwnId, kPartnerId)});
        QVERIFY(waitForStates(2));
        const auto& rows = std::get<PrivateChatMessagesState>(m_states.last()).rows;
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).view.value("type").toString(), QStringLiteral("dis-user"));
    }

    void failedLoadIsReported()
    {
        scriptBody("private-chat-msgs", 500, QJsonObject{{"ok", false}});
        QStringList printed;
        const auto old = setConsoleSink([&](const QString& line) { printed.append(line); });
        m_bloc->add(GetUserPrivateChatMsg{{"chat-key-1", "room-1042", "tok-1"}, chat("chat-key-1", kOwnId, kPartnerId)});
        const bool done = waitForStates(2);
        // The sink writes to the local list, so the old one is put back before any check can leave
        // the function.
        setConsoleSink(old);
        QVERIFY(done);
        QCOMPARE(stateNames(), (QStringList{"GetUserPrivateChatMsgLoading", "GetUserPrivateChatMsgFailure"}));
        // The error line has to end with a brace, which shows that a map was printed after the
        // prefix. Other lines may be printed as well, so one match is enough.
        QVERIFY(std::any_of(printed.cbegin(), printed.cend(), [](const QString& l) {
            return l.startsWith("error in get user private chat msgs : ") && l.endsWith("}");
        }));
    }

    // Several tabs load at once: an answer for a chat that is not shown still reaches its view
    // (the state names the chat), and loading never changes the shown chat, its rows or its
    // text field flag.
    void loadingAChatNotShown()
    {
        auto& session = PrivateChatSession::instance();
        const HomeModel shownRow{QStringLiteral("keep"), QStringLiteral("chat-key-2"), {}, {}};
        // A live row of the loading chat that came before its answer stays after the loaded ones.
        const HomeModel early{QStringLiteral("live-1"), QStringLiteral("chat-key-1"), {}, {}};
        session.messages = {shownRow, early};
        session.chat = chat("chat-key-2", kOwnId, "u-3001");
        RoomSession::instance().textFieldEnabled = true;
        // No status or body is given, so the backend's usual two messages arrive, 200 ms late and
        // for one request.
        script({{"operation", "private-chat-msgs"}, {"delayMs", 200}, {"times", 1}});
        m_bloc->add(GetUserPrivateChatMsg{{"chat-key-1", "room-1042", "tok-1"}, chat("chat-key-1", kOwnId, kPartnerId)});
        QVERIFY(waitForStates(2));
        QCOMPARE(stateNames(), (QStringList{"GetUserPrivateChatMsgLoading", "PrivateChatMessagesState"}));
        const auto& loaded = std::get<PrivateChatMessagesState>(m_states.last());
        QCOMPARE(loaded.chatKey, QStringLiteral("chat-key-1"));
        // The fixture's two messages, the early live row, then the partner's notice.
        QCOMPARE(loaded.rows.size(), 4);
        QCOMPARE(loaded.rows.at(2).id, early.id);
        QCOMPARE(session.chat->key, QStringLiteral("chat-key-2"));
        // The partner is not in the member list, which would switch the flag off if the loading
        // chat were the shown one.
        QVERIFY(RoomSession::instance().textFieldEnabled);
        QCOMPARE(session.messages.first(), shownRow);
        // One row of the shown chat plus the four loaded ones makes five. The early live row is
        // counted once, so a sixth row would mean that it was stored twice.
        QCOMPARE(session.messages.size(), 1 + loaded.rows.size());
    }

    // A live row replaces a held one only for the same message of the same chat.
    void replacingRows_data()
    {
        QTest::addColumn<HomeModel>("held");
        QTest::addColumn<HomeModel>("incoming");
        QTest::addColumn<bool>("replaces");
        const auto row = [](std::optional<QString> id, QString key, std::optional<QString> clientId) {
            return HomeModel{std::move(id), std::move(key), std::move(clientId), {}};
        };
        // The usual case for a sent message: the held row has the temporary id "temp_c1", the
        // server's echo has "m-1", and the shared client id "c1" links them.
        QTest::newRow("echo by client id") << row("temp_c1", "k", "c1") << row("m-1", "k", "c1") << true;
        QTest::newRow("same message id") << row("m-1", "k", {}) << row("m-1", "k", {}) << true;
        // Two absent ids compare as equal, so without a check for presence any two rows without
        // ids would replace each other. The empty strings in the next rows need the same care.
        QTest::newRow("neither has ids") << row({}, "k", {}) << row({}, "k", {}) << false;
        QTest::newRow("empty client ids") << row("a", "k", "") << row("b", "k", "") << false;
        QTest::newRow("empty message ids") << row("", "k", {}) << row("", "k", {}) << false;
        QTest::newRow("same id, other chat") << row("m-1", "k", {}) << row("m-1", "other", {}) << false;
        QTest::newRow("same client id, other chat") << row("a", "k", "c1") << row("b", "other", "c1") << false;
    }
    void replacingRows()
    {
        QFETCH(HomeModel, held);
        QFETCH(HomeModel, incoming);
        QFETCH(bool, replaces);
        QCOMPARE(PrivateChatBloc::replacesRow(held, incoming), replaces);
    }

    // Rows of partner messages that carry no id get ids of their own, so two of them are two rows.
    void rowsWithoutIdsStayApart()
    {
        MsgModel msg;
        msg.msg = QStringLiteral("hi");
        const HomeModel a = PrivateChatBloc::privateMessageRow("k", false, msg, RemoteUser());
        // The first message keeps the default client id and the second has an empty one; neither
        // may serve as an identity.
        msg.clientId = QString();
        const HomeModel b = PrivateChatBloc::privateMessageRow("k", false, msg, RemoteUser());
        QVERIFY(!a.id->isEmpty());
        QVERIFY(!PrivateChatBloc::replacesRow(a, b));
    }

    // All three outcomes remove the chat locally at once; they differ just in the final state.
    void deletingAChat_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server deletes") << "ok" << "DeleteUserPrivateChatSuccess";
        QTest::newRow("server refuses") << "500" << "DeleteUserPrivateChatFailure";
        QTest::newRow("offline") << "offline" << "DeleteUserPrivateChatFailure";
    }
    void deletingAChat()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        auto& session = PrivateChatSession::instance();
        // The key "k-1" is listed twice with different partners. Deletion goes by key, so both
        // entries must go and "k-2" alone remains.
        session.chats = {chat("k-1", kOwnId, "u-2"), chat("k-2", kOwnId, "u-3"), chat("k-1", "u-4", kOwnId)};
        session.chat = chat("k-1", kOwnId, "u-2");
        const HomeModel otherChat{QStringLiteral("m2"), QStringLiteral("k-2"), {}, {}};
        session.messages = {HomeModel{QStringLiteral("m"), QStringLiteral("k-1"), {}, {}}, otherChat};
        m_bloc->replayMsgs = {{QStringLiteral("k-1"), MsgModel()}, {QStringLiteral("k-2"), MsgModel()}};
        const SystemSettings saved = SystemSettings::instance();
        if (how == "500")
            scriptBody("private-chat-delete", 500, QJsonObject{{"ok", false}});
        if (how == "offline") {
            SystemSettings unreachable = saved;
            // Points the REST client at a port where no backend listens, so the request fails
            // without any answer.
            unreachable.setRestPort(1);
            SystemSettings::setInstance(unreachable);
        }
        m_bloc->add(DeleteUserPrivateChat{"k-1", "tok-1", "room-1042"});
        // The chat is gone at once, before any answer.
        QTRY_VERIFY(!m_states.isEmpty());
        QCOMPARE(stateName(m_states.first()), QStringLiteral("DeleteUserPrivateChatLoading"));
        QCOMPARE(session.chats.size(), 1);
        QCOMPARE(session.chats.at(0).key, QStringLiteral("k-2"));
        // Only the deleted chat's rows and reply target go.
        QCOMPARE(session.messages, (QList<HomeModel>{otherChat}));
        QCOMPARE(m_bloc->replayMsgs.keys(), (QList<QString>{QStringLiteral("k-2")}));
        QVERIFY(!session.chat.has_value());
        // The result is kept so that the saved settings are back in place before a timeout can end
        // the test here.
        const bool done = waitForStates(2);
        SystemSettings::setInstance(saved);
        QVERIFY(done);
        QCOMPARE(stateName(m_states.last()), expected);
        if (const auto* deleted = std::get_if<DeleteUserPrivateChatSuccess>(&m_states.last()))
            QCOMPARE(deleted->chatKey, QStringLiteral("k-1"));
        // A failure does not bring the chat back.
        QCOMPARE(session.chats.size(), 1);
        // The other rows end in a failure, and offline the request never reaches the backend, so
        // the recorded call is checked for the successful one.
        if (how == "ok") {
            const QJsonArray calls = received("private-chat-delete");
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.at(0)["params"]["chatKey"].toString(), QStringLiteral("k-1"));
        }
    }

    // A payload counts when it is a map with a chat key and a message id that is a string or a
    // number. Anything else must be ignored without a state.
    void serverDeletedMessage_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("removed");
        QTest::newRow("open chat") << QJsonValue(QJsonObject{{"chat_key", "k-open"}, {"msg_id", "m-2"}}) << true;
        // Row ids are strings, so the number 2 has to match the row with the id "2".
        QTest::newRow("numeric id") << QJsonValue(QJsonObject{{"chat_key", "k-open"}, {"msg_id", 2}}) << true;
        QTest::newRow("a chat not shown") << QJsonValue(QJsonObject{{"chat_key", "k-other"}, {"msg_id", "m-2"}}) << true;
        QTest::newRow("no message id") << QJsonValue(QJsonObject{{"chat_key", "k-open"}}) << false;
        QTest::newRow("null chat key") << QJsonValue(QJsonObject{{"chat_key", QJsonValue::Null}, {"msg_id", "m-2"}}) << false;
        QTest::newRow("structured id") << QJsonValue(QJsonObject{{"chat_key", "k-open"}, {"msg_id", QJsonArray{}}}) << false;
        QTest::newRow("not a map") << QJsonValue(QStringLiteral("m-2")) << false;
        QTest::newRow("no payload") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void serverDeletedMessage()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(bool, removed);
        auto& session = PrivateChatSession::instance();
        session.chat = chat("k-open", kOwnId, "u-2");
        // Derives the row id from the payload in the same way: a numeric id becomes "2", and the
        // other payloads use "m-2", so even an ignored payload has a row that could be removed by
        // mistake.
        const QString target = payload.toObject().value("msg_id").isDouble() ? "2" : "m-2";
        const QString chatKey = payload.toObject().value("chat_key").toString();
        const HomeModel row{target, chatKey, {}, {}};
        const HomeModel other{QStringLiteral("m-1"), chatKey, {}, {}};
        // The same message id in another chat is another message.
        const HomeModel sameIdElsewhere{target, QStringLiteral("k-third"), {}, {}};
        // The target row is stored twice to show that every copy goes. Of the four rows, the other
        // message and the one with the same id in "k-third" remain.
        session.messages = {other, row, row, sameIdElsewhere};
        m_bloc->pendingMsgs = {row, other};
        m_bloc->add(DeletePrivateMessage{payload});
        // An ignored payload publishes nothing to wait for, so the event loop gets a fixed short
        // time instead.
        QTest::qWait(20);
        if (!removed) {
            QVERIFY(m_states.isEmpty());
            QCOMPARE(session.messages.size(), 4);
            QCOMPARE(m_bloc->pendingMsgs.size(), 2);
            return;
        }
        // One state for the message, although two stored copies and a pending one were removed.
        QCOMPARE(m_states.size(), 1);
        const auto& s = std::get<DeletePrivateMessageSuccess>(m_states.first());
        QCOMPARE(s.chatKey, chatKey);
        QCOMPARE(s.msgId, target);
        QCOMPARE(session.messages, (QList<HomeModel>{other, sameIdElsewhere}));
        QCOMPARE(m_bloc->pendingMsgs, (QList<HomeModel>{other}));
    }

    // Sends the three events together and relies on their being handled within the waits below.
    // The second half sends empty values, which must clear what the first half has set.
    void smallHandlers()
    {
        MsgModel reply;
        reply.msg = QStringLiteral("quoted");
        m_bloc->add(ReplayPrivateMsgUpdate{QStringLiteral("k-1"), reply});
        m_bloc->add(UpdatePrivateChat{chat("k-1", kOwnId, "u-2")});
        m_bloc->pendingMsgs = {HomeModel{QStringLiteral("v"), {}, {}, {}}};
        m_bloc->add(ClearUserPrivateMsg{});
        QVERIFY(waitForStates(2));
        // The two expected states may be there before the clear event has had its turn; the extra
        // wait also gives an unwanted third state time to show up.
        QTest::qWait(20);
        // Clearing the pending rows publishes nothing.
        QCOMPARE(stateNames(), (QStringList{"ReplayPrivateMsgUpdateSuccess", "UpdatePrivateChatSuccess"}));
        QCOMPARE(m_bloc->replyFor(QStringLiteral("k-1"))->msg, QStringLiteral("quoted"));
        // Reply targets are held per chat, so the quote set for "k-1" must not appear in "k-2".
        QVERIFY(!m_bloc->replyFor(QStringLiteral("k-2")));
        QCOMPARE(PrivateChatSession::instance().chat->key, QStringLiteral("k-1"));
        QVERIFY(m_bloc->pendingMsgs.isEmpty());

        m_bloc->add(ReplayPrivateMsgUpdate{QStringLiteral("k-1"), std::nullopt});
        m_bloc->add(UpdatePrivateChat{std::nullopt});
        // The count covers the whole test: two earlier states plus one for each clearing event.
        QVERIFY(waitForStates(4));
        QVERIFY(!m_bloc->replyFor(QStringLiteral("k-1")));
        QVERIFY(!PrivateChatSession::instance().chat.has_value());
    }
};

// The controller and its REST client need an event loop but no windows, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestPrivateChatBloc)
#include "tst_private_chat_bloc.moc"
