/*
 * Checks how ServiceManager turns calls into socket events, using a recording RealChatRepo in
 * place of real sockets. Table rows hold the call as a std::function next to the expected result,
 * and a test slot runs each row against a new recorder and compares the event name, socket flag
 * and payload. Further tests cover the removal of passwords from messages, the Spotify payload,
 * disconnecting, and the order of console lines relative to events. The console sink is
 * process-wide state: initTestCase silences it, and ConsoleCapture replaces it for the length of
 * one test and then puts the silent one back.
 */
#include "core/functions/console.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"

#include <QtTest/QTest>

#include <functional>
#include <stdexcept>

namespace {

// Records what the façade hands to the socket owner; anything other than emitEvent and disconnect
// is counted, since the façade must never open, register or recycle sockets.
class RecordingChatRepo : public RealChatRepo {
public:
    // An empty optional means the event went out as a bare name. That is different from a payload
    // holding an empty object or a JSON null, and the tests rely on the difference.
    struct Emitted {
        QString event;
        bool isMeeting = false;
        std::optional<QJsonValue> payload;
    };

    QList<Emitted> emitted;
    // One entry per disconnect call, in call order, holding the flag that was passed. The tests
    // can therefore check both the number of calls and the socket chosen.
    QList<bool> disconnects;
    int otherCalls = 0;
    QString throwOn; // emitEvent throws for this event name

    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override { ++otherCalls; }
    void onEvent(const QObject*, const QString&, ChatEventHandler, bool) override { ++otherCalls; }
    void subscribe(const QObject*, const QString&, ChatEventHandler, bool) override { ++otherCalls; }
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        // Throws before appending, so a failed event leaves no entry in the emitted list.
        if (event == throwOn)
            throw std::runtime_error("socket gone");
        emitted.append({event, isMeeting, payload});
    }
    void disconnect(bool isMeeting) override { disconnects.append(isMeeting); }
    void reconnect() override { ++otherCalls; }
    // A query rather than an action, so it is the one override that leaves no trace in the
    // counters. It reports both sockets as closed.
    bool isConnected(bool) const override
    {
        return false;
    }
};

using Call = std::function<void(ServiceManager&, bool isMeeting)>;

// Captures the developer console for one test, together with how many events had been emitted when
// each line was printed.
class ConsoleCapture {
public:
    // Installs its sink at once and keeps the previous one for the destructor. A null repo is
    // allowed and gives a count of 0 for each line.
    explicit ConsoleCapture(const RecordingChatRepo* repo)
    {
        // The sink keeps this object's address and the raw repo pointer. The capture must
        // therefore not be copied or moved while active, and the repo must outlive it.
        m_old = setConsoleSink([this, repo](const QString& line) {
            lines.append(line);
            emittedAtLine.append(repo ? int(repo->emitted.size()) : 0);
        });
    }
    // Runs on an early return from a failed check as well as on an exception, so one failing test
    // does not leave its sink behind for the next.
    ~ConsoleCapture() { setConsoleSink(m_old); }
    QStringList lines;
    // Runs parallel to lines: entry i is the number of events already emitted when line i was
    // printed. A 0 followed by a 1 means that one event went out between the two lines.
    QList<int> emittedAtLine;

private:
    ConsoleSink m_old;
};

// Builds a record with every password filled in, so a key absent from the sent payload was really
// removed and not just empty from the start. The values derive from the id: "u1" gives the token
// "tok-u1" and the member id "m-u1". The ordinary fields are there to show that they survive.
RemoteUser senderRecord(const QString& id)
{
    RemoteUser u;
    u.id = id;
    u.username = QStringLiteral("Sam");
    u.token = QStringLiteral("tok-") + id;
    u.password = QStringLiteral("hunter2");
    u.roomPassword = QStringLiteral("room-pw");
    u.userColor = QStringLiteral("10|20|30");
    FileModel member;
    member.id = QStringLiteral("m-") + id;
    // A second password, nested one level below the user record. Removing keys from the user
    // object alone would not reach it.
    member.password = QStringLiteral("member-pw");
    member.likes = 4;
    u.member = member;
    return u;
}

// Uses fixed values only, so two calls with the same argument give equal messages; the tests send
// one and rebuild the other as the reference. With a quote the chain is three deep: "hello" from
// u1 replies to "older" from u2, which replies to "first" from u3.
MsgModel message(bool withQuote)
{
    MsgModel::Extra extra;
    extra.clientId = QStringLiteral("local_1");
    extra.token = QStringLiteral("tok-u1");
    extra.user = senderRecord(QStringLiteral("u1"));
    if (withQuote) {
        MsgModel::Extra quoteExtra;
        quoteExtra.key = QStringLiteral("k-old");
        quoteExtra.user = senderRecord(QStringLiteral("u2"));
        // The innermost message. Its sender is set by position, as the sixth member of Extra, so
        // reordering the members of that struct would change what this line fills in.
        MsgModel quoteOfQuote(QStringLiteral("main"), QStringLiteral("first"), MsgModel::defaultStyle(),
                              QStringLiteral("2024-01-01 10:00:00.000"), QStringLiteral("msg"),
                              MsgModel::Extra{{}, {}, {}, {}, {}, senderRecord(QStringLiteral("u3"))});
        // Must be set before quoteExtra is handed to the "older" message below, otherwise that
        // message would be built without its own quote.
        quoteExtra.replay = std::make_shared<const MsgModel>(quoteOfQuote);
        extra.replay = std::make_shared<const MsgModel>(MsgModel(QStringLiteral("main"), QStringLiteral("older"),
                                                                MsgModel::defaultStyle(), QStringLiteral("2024-01-01 10:00:01.000"),
                                                                QStringLiteral("msg"), quoteExtra));
    }
    return MsgModel(QStringLiteral("main"), QStringLiteral("hello"), QStringLiteral("16|fff|1|0|0|1"),
                    QStringLiteral("2024-01-01 10:00:02.000"), QStringLiteral("msg"), extra);
}

// The names as they appear in the JSON form, where roomPassword becomes "room_password". They
// apply to the top level of a user record; the member's password is handled separately in the
// test.
const QStringList kSecretUserKeys{QStringLiteral("password"), QStringLiteral("room_password")};

// Every sender record in a message payload, the quoted ones included.
QList<QJsonObject> sendersOf(QJsonObject payload)
{
    // Follows the "replay" objects inwards, so the outermost sender comes first: u1, u2, u3 for a
    // message with a quote. The walk ends where "replay" is missing or is not an object. A level
    // without a "user" object would still add an empty entry, which keeps the positions aligned
    // with the levels.
    QList<QJsonObject> users;
    for (;;) {
        users.append(payload.value(QStringLiteral("user")).toObject());
        if (!payload.value(QStringLiteral("replay")).isObject())
            return users;
        // The parameter was taken by value, so stepping into the quote leaves the caller's object
        // as it was.
        payload = payload.value(QStringLiteral("replay")).toObject();
    }
}

} // namespace

// Lets a std::function be stored in a test data column and fetched again with QFETCH. The macro
// has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestServiceManager : public QObject {
    Q_OBJECT

private slots:
    // Keeps the lines printed by ServiceManager out of the test output. This is also the sink that
    // ConsoleCapture finds and later restores.
    void initTestCase() { setConsoleSink([](const QString&) {}); }
    void sendsEventOnChosenSocket_data();
    void sendsEventOnChosenSocket();
    void messagesGoOutWithoutPasswords_data();
    void messagesGoOutWithoutPasswords();
    void spotifyTrackPayload_data();
    void spotifyTrackPayload();
    void spotifyFailureIsPrintedAndSwallowed();
    void leavingDisconnectsTheChosenSocket_data();
    void leavingDisconnectsTheChosenSocket();
    void consoleLines_data();
    void consoleLines();
    void nullOwnerIsRefused();
};

// Each row runs with both flag values: the recorded flag must follow the caller's, except for the
// two events that always go to the room socket.
void TestServiceManager::sendsEventOnChosenSocket_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("roomSocketOnly");
    QTest::addColumn<QJsonValue>("payload"); // undefined: the bare event name

    // Undefined marks "no payload" in the table. Null would not do, since it is a value that can
    // really be sent.
    const QJsonValue bare(QJsonValue::Undefined);
    // The values are streamed in the order of the addColumn calls above, which differs from the
    // order of the lambda's parameters. A new column has to be added in both places.
    const auto row = [](const char* name, Call call, const char* event, const QJsonValue& payload, bool roomOnly = false) {
        QTest::newRow(name) << call << QString::fromLatin1(event) << roomOnly << payload;
    };
    // A caller's map goes out exactly as given: the row's map is both the argument and the expectation.
    const auto passThrough = [&row](const char* name, void (ServiceManager::*op)(const QJsonObject&, bool), const char* event,
                                    const QJsonObject& map) {
        // The operation and the map are captured by value because the call runs later, in the test
        // slot, after this data function has returned.
        row(name, [op, map](ServiceManager& sm, bool m) { (sm.*op)(map, m); }, event, map);
    };

    // Presence: "change-user" keeps the own record as given, password included.
    const QJsonObject ownRecord = senderRecord(QStringLiteral("me")).toJson();
    passThrough("changeStatus", &ServiceManager::changeStatus, "change-user",
                {{"user", ownRecord}, {"type", "info-change"}});
    passThrough("oldStatus", &ServiceManager::oldStatus, "oldStatus", {{"status", 3}});
    passThrough("privateStatus", &ServiceManager::privateStatus, "new-ps", {{"ps", false}});
    passThrough("ignoreUser", &ServiceManager::ignoreUser, "ignore-user", {{"userId", "u9"}, {"myId", "me"}});

    // Messages other than the two message records.
    passThrough("sendVoicePrivate", &ServiceManager::sendVoicePrivate, "send-voice-private",
                {{"key", "chat-1"}, {"file", QJsonArray{82, 73, 70, 70}}, {"style", "15|000|0|0|0"}, {"tempId", "temp_voice_1700000000000"}});
    // The spaces around the text and the numeric 1 flags must arrive as they are, so trimming the
    // text or turning the flags into booleans would fail this row.
    passThrough("publicMsg to supervisors as alert", &ServiceManager::publicMsg, "public-msg",
                {{"text", " hi all "}, {"is_admins", 1}, {"is_alert", 1}});
    passThrough("deleteImg", &ServiceManager::deleteImg, "delete-img", {{"key", "k7"}, {"type", "delete-img"}});
    passThrough("deletePrivateMsg", &ServiceManager::deletePrivateMsg, "delete-private-msg", {{"chat_key", "c1"}, {"msg_id", "m5"}});

    // Entry requests and meetings.
    row("acceptWaiting", [](ServiceManager& sm, bool m) { sm.acceptWaiting(QStringLiteral("u42"), m); }, "accept-waiting",
        QJsonObject{{"user", "u42"}});
    // Only the id is passed in; the façade itself wraps it under "user", as it does for
    // acceptWaiting.
    row("rejectWaiting", [](ServiceManager& sm, bool m) { sm.rejectWaiting(QStringLiteral("u43"), m); }, "reject-waiting",
        QJsonObject{{"user", "u43"}});
    passThrough("inviteToMeeting", &ServiceManager::inviteToMeeting, "invite-meeting", {{"user_id", "u5"}});
    passThrough("inviteResponse accept", &ServiceManager::inviteResponse, "invite-response", {{"msg", "1"}});
    // Has a different key and value type from the accept row, which shows that the map is
    // forwarded without being interpreted.
    passThrough("inviteResponse decline", &ServiceManager::inviteResponse, "invite-response", {{"value", 0}});
    passThrough("removeJoker", &ServiceManager::removeJoker, "remove-joker", {{"userID", "u6"}});
    // The game number is text. Converting it to a number would lose the leading zero of "07" and
    // change the JSON type, and the type is compared as well.
    passThrough("setUserGame", &ServiceManager::setUserGame, "set-user-game",
                {{"user_id", "u7"}, {"game_number", "07"}, {"game_number_color", "255|0|12"}});

    // Microphone administration.
    passThrough("renewMic", &ServiceManager::renewMic, "renew-mic-time", {{"userId", "a"}});
    passThrough("shareMic", &ServiceManager::shareMic, "share-mic", {{"userId", "b"}});
    passThrough("openMic", &ServiceManager::openMic, "enable-open-mic", {{"userId", "c"}});
    // This operation takes no socket flag, so the lambda ignores the one it is given. The final
    // true makes the test expect the room socket on both passes.
    row("enableMicForUser", [](ServiceManager& sm, bool) { sm.enableMicForUser(QJsonObject{{"userId", "d"}}); },
        "enable-mic-for-user", QJsonObject{{"userId", "d"}}, true);
    passThrough("disableMic", &ServiceManager::disableMic, "disable-mic", {{"userId", "e"}});
    passThrough("disableMicButUser", &ServiceManager::disableMicButUser, "disable-mic-but-user", {{"userId", "f"}});
    passThrough("removeFromMicQueue", &ServiceManager::removeFromMicQueue, "remove-from-mic-queue", {{"userId", "g"}});
    row("disableMicForAll", [](ServiceManager& sm, bool m) { sm.disableMicForAll(m); }, "disable-mic-for-all", bare);

    // Speaker sound.
    row("muteSpeaker", [](ServiceManager& sm, bool m) { sm.muteSpeaker(m); }, "mute-speaker", bare);
    row("muteAll", [](ServiceManager& sm, bool m) { sm.muteAll(m); }, "mute-all", bare);
    row("unmuteAll", [](ServiceManager& sm, bool m) { sm.unmuteAll(m); }, "unmute-all", bare);

    // Shared media.
    passThrough("shareYoutubeLink audio", &ServiceManager::shareYoutubeLink, "share-youtube-link",
                {{"link", "https://video.example/watch?v=1"}, {"isAudioOnly", true}});
    passThrough("shareYoutubeLink close", &ServiceManager::shareYoutubeLink, "share-youtube-link", {{"link", ""}});
    // The timestamp is an explicit null. An object that lacks the key is not equal to one that
    // holds null, so dropping it would fail the row.
    passThrough("pauseYoutube", &ServiceManager::pauseYoutube, "pause-youtube",
                {{"timestamp", QJsonValue(QJsonValue::Null)}, {"isAudioOnly", false}});
    passThrough("shareMusic", &ServiceManager::shareMusic, "share-music",
                {{"link", "https://media.example/a.mp3"}, {"playbackMode", "repeat_one"}});
    passThrough("pauseMusic", &ServiceManager::pauseMusic, "pause-music", {{"pausePosition", 61250}, {"paused", true}});

    // Camera: the three state changes always carry an empty object, never a bare name.
    passThrough("cameraStart", &ServiceManager::cameraStart, "camera-start", {{"producerId", "p-1"}});
    row("cameraStop", [](ServiceManager& sm, bool m) { sm.cameraStop(m); }, "camera-stop", QJsonObject{});
    row("cameraPause", [](ServiceManager& sm, bool m) { sm.cameraPause(m); }, "camera-pause", QJsonObject{});
    row("cameraResume", [](ServiceManager& sm, bool m) { sm.cameraResume(m); }, "camera-resume", QJsonObject{});
    passThrough("cameraViewRequest cancel", &ServiceManager::cameraViewRequest, "camera-view-request",
                {{"targetUserId", "u8"}, {"cancel", true}});
    passThrough("cameraViewResponse", &ServiceManager::cameraViewResponse, "camera-view-response",
                {{"requesterId", "u9"}, {"accepted", false}});

    // Votes.
    passThrough("voteCreate", &ServiceManager::voteCreate, "vote:create", {{"question", "Pizza?"}});
    passThrough("voteSubmit", &ServiceManager::voteSubmit, "vote:submit", {{"choice", "not_interested"}});

    // Ludo.
    passThrough("ludoCreateGame", &ServiceManager::ludoCreateGame, "ludo:create", {{"maxPlayers", 2}, {"layout", "red-yellow"}});
    // The caller gives a plain number and the façade builds the object around it: 3 becomes
    // {"pieceIndex": 3}.
    row("ludoMovePiece", [](ServiceManager& sm, bool m) { sm.ludoMovePiece(3, m); }, "ludo:move", QJsonObject{{"pieceIndex", 3}});
    row("ludoGetState", [](ServiceManager& sm, bool m) { sm.ludoGetState(m); }, "ludo:get-state", bare);
    row("ludoJoinGame", [](ServiceManager& sm, bool m) { sm.ludoJoinGame(m); }, "ludo:join", bare);
    row("ludoLeaveGame", [](ServiceManager& sm, bool m) { sm.ludoLeaveGame(m); }, "ludo:leave", bare);
    row("ludoRollDice", [](ServiceManager& sm, bool m) { sm.ludoRollDice(m); }, "ludo:roll", bare);
    row("ludoDisableAutoMode", [](ServiceManager& sm, bool m) { sm.ludoDisableAutoMode(m); }, "ludo:disable-auto-mode", bare);
    row("ludoViewerJoin", [](ServiceManager& sm, bool m) { sm.ludoViewerJoin(m); }, "ludo:viewer-join", bare);
    row("ludoViewerLeave", [](ServiceManager& sm, bool m) { sm.ludoViewerLeave(m); }, "ludo:viewer-leave", bare);

    // Billiards.
    passThrough("billiardsShoot", &ServiceManager::billiardsShoot, "billiards:shoot",
                {{"gameId", "g1"}, {"shotId", "s1"}, {"angleRadians", 1.25}, {"power", 0.75}});
    passThrough("billiardsPlaceCueBall", &ServiceManager::billiardsPlaceCueBall, "billiards:place-cue-ball",
                {{"x", 0.5}, {"y", -0.25}});
    // Built in the same way as the Ludo move: the argument 4 must arrive as {"pocketId": 4}.
    row("billiardsNominatePocket", [](ServiceManager& sm, bool m) { sm.billiardsNominatePocket(4, m); },
        "billiards:nominate-pocket", QJsonObject{{"pocketId", 4}});
    row("billiardsCreate", [](ServiceManager& sm, bool m) { sm.billiardsCreate(m); }, "billiards:create", bare);
    row("billiardsJoin", [](ServiceManager& sm, bool m) { sm.billiardsJoin(m); }, "billiards:join", bare);
    row("billiardsLeave", [](ServiceManager& sm, bool m) { sm.billiardsLeave(m); }, "billiards:leave", bare);
    row("billiardsGetState", [](ServiceManager& sm, bool m) { sm.billiardsGetState(m); }, "billiards:get-state", bare);
    row("billiardsViewerJoin", [](ServiceManager& sm, bool m) { sm.billiardsViewerJoin(m); }, "billiards:viewer-join", bare);
    row("billiardsViewerLeave", [](ServiceManager& sm, bool m) { sm.billiardsViewerLeave(m); }, "billiards:viewer-leave", bare);

    // Connection.
    row("ureconnect", [](ServiceManager& sm, bool) { sm.ureconnect(); }, "u-reconnect", bare, true);
}

// Runs the row once for each socket. Since both passes share one expectation, the event name and
// payload must not depend on the flag.
void TestServiceManager::sendsEventOnChosenSocket()
{
    QFETCH(Call, call);
    QFETCH(QString, event);
    QFETCH(bool, roomSocketOnly);
    QFETCH(QJsonValue, payload);

    for (const bool isMeeting : {false, true}) {
        // A new recorder for each pass, so the count of one below refers to a single call.
        auto repo = std::make_shared<RecordingChatRepo>();
        ServiceManager sm(repo);
        call(sm, isMeeting);

        // Also guards the first() below, which must not be called on an empty list; a failed
        // QCOMPARE leaves the function.
        QCOMPARE(repo->emitted.size(), 1);
        const auto& sent = repo->emitted.first();
        QCOMPARE(sent.event, event);
        // For a room-only event on the pass with isMeeting true, the expected flag is still false.
        // For the others it equals the flag passed in.
        QCOMPARE(sent.isMeeting, roomSocketOnly ? false : isMeeting);
        // The bare case accepts only an empty optional. The camera rows expect an empty object and
        // take the other branch, so the two forms cannot be mistaken for each other.
        if (payload.isUndefined()) {
            QVERIFY2(!sent.payload.has_value(), "expected the bare event name");
        } else {
            QVERIFY(sent.payload.has_value());
            // Comparing the types first reports a number sent as text as a type mismatch, before
            // the values themselves are compared.
            QCOMPARE(sent.payload->type(), payload.type());
            QCOMPARE(*sent.payload, payload);
        }
        QVERIFY(repo->disconnects.isEmpty());
        QCOMPARE(repo->otherCalls, 0);
    }
}

// The withQuote column must match the argument given to message() in the same row, because the
// test rebuilds its reference message from that column.
void TestServiceManager::messagesGoOutWithoutPasswords_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("withQuote");

    QTest::newRow("public") << Call([](ServiceManager& sm, bool m) { sm.sendMsg(message(false), m); }) << QStringLiteral("send-msg") << false;
    QTest::newRow("public replying to a reply")
        << Call([](ServiceManager& sm, bool m) { sm.sendMsg(message(true), m); }) << QStringLiteral("send-msg") << true;
    QTest::newRow("private") << Call([](ServiceManager& sm, bool m) { sm.sendMsgPrivate(message(false), m); })
                             << QStringLiteral("send-msg-private") << false;
    QTest::newRow("private replying to a reply")
        << Call([](ServiceManager& sm, bool m) { sm.sendMsgPrivate(message(true), m); }) << QStringLiteral("send-msg-private") << true;
}

// Compares the sent payload with the full JSON form of an identical message. Whatever is not a
// password must match, at each level of quoting, so a field lost by accident fails as surely as a
// password left in.
void TestServiceManager::messagesGoOutWithoutPasswords()
{
    QFETCH(Call, call);
    QFETCH(QString, event);
    QFETCH(bool, withQuote);

    auto repo = std::make_shared<RecordingChatRepo>();
    ServiceManager sm(repo);
    call(sm, true);

    QCOMPARE(repo->emitted.size(), 1);
    QCOMPARE(repo->emitted.first().event, event);
    QCOMPARE(repo->emitted.first().isMeeting, true);
    // The optional is tested before it is dereferenced, and the object check keeps toObject() from
    // quietly turning another type into an empty object.
    QVERIFY(repo->emitted.first().payload && repo->emitted.first().payload->isObject());
    const QJsonObject sent = repo->emitted.first().payload->toObject();
    // The unfiltered reference, passwords included. The expected records below are derived from it
    // by removing the secret keys.
    const QJsonObject full = message(withQuote).toJson();

    // The message itself is the record's JSON form, key for key, the session token included.
    QCOMPARE(sent.keys(), full.keys());
    // "user" and "replay" are skipped because they contain the records that were altered, so they
    // cannot be equal to the reference. The loop over the senders checks them instead.
    for (const QString& key : full.keys()) {
        if (key != QLatin1String("user") && key != QLatin1String("replay"))
            QCOMPARE(sent.value(key), full.value(key));
    }

    // Both lists run from the outermost message inwards, so equal indexes refer to the same
    // sender.
    const QList<QJsonObject> sentUsers = sendersOf(sent);
    const QList<QJsonObject> fullUsers = sendersOf(full);
    // Three senders are the message, its quote and the quote's own quote. The fixed number matters
    // because comparing the two lists only with each other would not notice if both stopped too
    // early.
    QCOMPARE(sentUsers.size(), withQuote ? 3 : 1);
    QCOMPARE(sentUsers.size(), fullUsers.size());
    for (qsizetype i = 0; i < sentUsers.size(); ++i) {
        // Nothing else of the record is lost: only the secrets go.
        QJsonObject expected = fullUsers[i];
        // Makes sure the reference really holds a password; without one, its absence from the sent
        // record would prove nothing.
        QVERIFY(expected.contains(QStringLiteral("password")));
        for (const QString& key : kSecretUserKeys)
            expected.remove(key);
        // toObject() returns a copy, so the member is edited separately and has to be inserted
        // back into the expected record before the comparison.
        QJsonObject expectedMember = expected.value(QStringLiteral("member")).toObject();
        QVERIFY(expectedMember.contains(QStringLiteral("password")));
        expectedMember.remove(QStringLiteral("password"));
        expected.insert(QStringLiteral("member"), expectedMember);

        // Compares the entire record, so fields such as the token, colour and likes must still be
        // present and unchanged.
        QCOMPARE(sentUsers[i], expected);
        QVERIFY(!sentUsers[i].contains(QStringLiteral("room_password")));
        QVERIFY(!sentUsers[i].value(QStringLiteral("member")).toObject().contains(QStringLiteral("password")));
    }
    // The quoted message's own fields are kept too.
    if (withQuote) {
        const QJsonObject quote = sent.value(QStringLiteral("replay")).toObject();
        QCOMPARE(quote.value(QStringLiteral("key")).toString(), QStringLiteral("k-old"));
        QCOMPARE(quote.value(QStringLiteral("msg")).toString(), QStringLiteral("older"));
    }
    // The static function must produce the same filtered payload for an equal message as the one
    // that went out through the socket owner.
    QCOMPARE(ServiceManager::messagePayload(message(withQuote)), sent);
}

// Each row pairs the caller's map with the track object expected from it. "user_id" is renamed to
// "userId", the optional keys are copied only if they are present, and "paused" is false in every
// expected track.
void TestServiceManager::spotifyTrackPayload_data()
{
    QTest::addColumn<QJsonObject>("given");
    QTest::addColumn<QJsonObject>("track");

    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("uri and user only") << QJsonObject{{"uri", "spotify:track:1"}, {"user_id", "u1"}}
                                       << QJsonObject{{"uri", "spotify:track:1"}, {"userId", "u1"}, {"paused", false}};
    // The caller's "paused" is true here, yet the track says false: the given value is not taken
    // over. "extra" is not a known key and disappears.
    QTest::newRow("every optional key, unknown keys dropped")
        << QJsonObject{{"uri", "spotify:track:2"}, {"user_id", "u2"}, {"trackName", "Song"}, {"artistName", "Band"},
                       {"albumArtUrl", "https://img.example/a.jpg"}, {"durationMs", 215000}, {"paused", true}, {"extra", 1}}
        << QJsonObject{{"uri", "spotify:track:2"}, {"userId", "u2"}, {"paused", false}, {"trackName", "Song"},
                       {"artistName", "Band"}, {"albumArtUrl", "https://img.example/a.jpg"}, {"durationMs", 215000}};
    // No user is given, and the track then holds "userId" as an explicit null instead of leaving
    // the key out.
    QTest::newRow("closing") << QJsonObject{{"uri", ""}} << QJsonObject{{"uri", ""}, {"userId", null}, {"paused", false}};
    // Whether an optional key is copied depends on its presence, not on its value, so a null track
    // name stays in the track.
    QTest::newRow("optional key present as null is copied")
        << QJsonObject{{"uri", "x"}, {"user_id", "u3"}, {"trackName", null}}
        << QJsonObject{{"uri", "x"}, {"userId", "u3"}, {"paused", false}, {"trackName", null}};
}

// The track does not go out by itself but wrapped under a "track" key, and the flag passed by the
// caller selects the socket.
void TestServiceManager::spotifyTrackPayload()
{
    QFETCH(QJsonObject, given);
    QFETCH(QJsonObject, track);

    auto repo = std::make_shared<RecordingChatRepo>();
    ServiceManager sm(repo);
    sm.shareSpotifyTrack(given, true);

    QCOMPARE(repo->emitted.size(), 1);
    QCOMPARE(repo->emitted.first().event, QStringLiteral("spotify-track-shared"));
    QCOMPARE(repo->emitted.first().isMeeting, true);
    // value_or turns a missing payload into a JSON null, so a bare event fails the comparison
    // instead of dereferencing an empty optional.
    QCOMPARE(repo->emitted.first().payload.value_or(QJsonValue()), QJsonValue(QJsonObject{{"track", track}}));
}

// Sharing a track catches an exception from the socket owner and prints its text. The second half
// shows that this is particular to the Spotify call.
void TestServiceManager::spotifyFailureIsPrintedAndSwallowed()
{
    auto repo = std::make_shared<RecordingChatRepo>();
    repo->throwOn = QStringLiteral("spotify-track-shared");
    ServiceManager sm(repo);
    ConsoleCapture console(repo.get());

    // Called without an exception macro: if the exception escaped, it would leave the test
    // function and the test would fail.
    sm.shareSpotifyTrack(QJsonObject{{"uri", "spotify:track:1"}, {"user_id", "u1"}}, false);

    QVERIFY(repo->emitted.isEmpty());
    QCOMPARE(console.lines, QStringList{QStringLiteral("Error sharing Spotify track: socket gone")});
    // Other operations are not shielded: a failing owner reaches their caller.
    repo->throwOn = QStringLiteral("share-music");
    // Setting throwOn again makes the same recorder fail for a different event, this time with the
    // exception reaching the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, sm.shareMusic(QJsonObject{{"link", ""}}, false));
}

// Both ways of leaving are run for both sockets, and all four rows share the same expectation.
void TestServiceManager::leavingDisconnectsTheChosenSocket_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<bool>("isMeeting");

    const Call stop = [](ServiceManager& sm, bool m) { sm.stopService(m); };
    const Call kick = [](ServiceManager& sm, bool m) { sm.onkick(m); };
    QTest::newRow("stopService room") << stop << false;
    QTest::newRow("stopService meeting") << stop << true;
    QTest::newRow("onkick room") << kick << false;
    QTest::newRow("onkick meeting") << kick << true;
}

// Expects exactly one disconnect, carrying the flag of the caller. An emitted event would also
// fail the test, so neither call may send one of its own.
void TestServiceManager::leavingDisconnectsTheChosenSocket()
{
    QFETCH(Call, call);
    QFETCH(bool, isMeeting);

    auto repo = std::make_shared<RecordingChatRepo>();
    ServiceManager sm(repo);
    call(sm, isMeeting);

    QCOMPARE(repo->disconnects, QList<bool>{isMeeting});
    QVERIFY2(repo->emitted.isEmpty(), "the leave handshake belongs to the socket owner");
    QCOMPARE(repo->otherCalls, 0);
}

// The third column holds one number for each expected line: how many events were already out when
// it was printed. It fixes the order of printing and emitting, not only the texts.
void TestServiceManager::consoleLines_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("emittedBeforeLine");

    // The line names the chat key only; the voice data from "file" is not printed.
    QTest::newRow("sendVoicePrivate")
        << Call([](ServiceManager& sm, bool m) { sm.sendVoicePrivate(QJsonObject{{"key", "chat-9"}, {"file", QJsonArray{1}}}, m); })
        << QStringList{"[VOICE NOTE] Sending voice message via socket: chat-9"} << QList<int>{0};
    // The data is printed as compact JSON. QJsonObject keeps its keys sorted, so "key" comes
    // before "type" whatever order the caller used.
    QTest::newRow("deleteImg")
        << Call([](ServiceManager& sm, bool m) { sm.deleteImg(QJsonObject{{"key", "k7"}, {"type", "delete-img"}}, m); })
        << QStringList{"event: delete-img, data: {\"key\":\"k7\",\"type\":\"delete-img\"}, isMeeting: true"} << QList<int>{0};
    QTest::newRow("ludoViewerJoin") << Call([](ServiceManager& sm, bool m) { sm.ludoViewerJoin(m); })
                                    << QStringList{"[LUDO DEBUG] Sending viewer-join event, isMeeting: true"} << QList<int>{0};
    // The counts 0, 0, 1 mean that the first two lines are printed before the event goes out and
    // the third only after emitEvent has returned.
    QTest::newRow("ludoViewerLeave") << Call([](ServiceManager& sm, bool m) { sm.ludoViewerLeave(m); })
                                     << QStringList{"[LUDO DEBUG] ludoViewerLeave called with isMeeting: true",
                                                    "[LUDO DEBUG] Will emit event: ludo:viewer-leave",
                                                    "[LUDO DEBUG] Event emitted successfully"}
                                     << QList<int>{0, 0, 1};
    // Stopping emits no event, so both counts stay at 0.
    QTest::newRow("stopService") << Call([](ServiceManager& sm, bool m) { sm.stopService(m); })
                                 << QStringList{"stop services called: true", "disconnect from stop server 1"} << QList<int>{0, 0};
    QTest::newRow("onkick") << Call([](ServiceManager& sm, bool m) { sm.onkick(m); }) << QStringList{"kick user true"}
                            << QList<int>{0};
}

// Each call is made with the meeting flag set, which is why the expected texts that show the flag
// say "true".
void TestServiceManager::consoleLines()
{
    QFETCH(Call, call);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, emittedBeforeLine);

    // Created before the capture and so destroyed after it, as the capture's sink reads the
    // recorder through a raw pointer.
    auto repo = std::make_shared<RecordingChatRepo>();
    ServiceManager sm(repo);
    ConsoleCapture console(repo.get());
    call(sm, true);

    QCOMPARE(console.lines, lines);
    QCOMPARE(console.emittedAtLine, emittedBeforeLine);
}

// The check sits in the constructor, so a ServiceManager without an owner never comes into being
// and its operations need not expect one.
void TestServiceManager::nullOwnerIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ServiceManager(nullptr));
}

// Runs the tests under a QCoreApplication, so no display or GUI platform is needed.
QTEST_GUILESS_MAIN(TestServiceManager)
#include "tst_service_manager.moc"
