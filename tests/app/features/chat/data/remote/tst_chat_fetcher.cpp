// The chat REST client against the test backend: what each call sends, how it reads the answer,
// and how refusals, bad statuses, silence and awkward ids come out.

#include "core/constants/system_settings.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"

#include "test_backend.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <optional>

namespace {

// Waits by running the event loop in steps of 5 ms, so that network replies and timers on this
// thread can finish the future; a blocking wait would hold them up. On a timeout there is no T to
// return, so qFatal ends the whole run instead of failing one test.
template <typename T>
T await(QFuture<T> future, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    if (!future.isFinished())
        qFatal("future did not finish");
    return future.result();
}

// Reduces a call to its failure text. A success comes back as nullopt, which keeps it apart from a
// failure with an empty text, and lets a test compare the outcome in one step.
template <typename T>
std::optional<QString> failureOf(QFuture<Result<T>> future)
{
    const Result<T> result = await(std::move(future));
    if (result.isFailure())
        return result.error();
    return std::nullopt;
}

// Replaces what the file held. Returns true only if it opened and took every byte. The QFile
// closes when it goes out of scope, so the content is on hand for the upload that follows.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error, so check the literal first when a row behaves oddly.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Arabic text in an answer shows that characters outside ASCII come through decoding unchanged.
const QString kArabicRefusal = QStringLiteral("لا يمكنك مراسلة هذا المستخدم");

} // namespace

// One backend serves the whole class, and init() resets it before each test. A test may call
// script() to set an endpoint's answer, then runs a call on a fresh ChatFetcherImpl and waits for
// it with await(), and afterwards reads what the endpoint got through only() or received().
// Without a script the backend gives its normal answer, which the decoding tests rely on.
class TestChatFetcher : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds the sample files for the uploads. The directory is removed together with this object,
    // so it stays valid for all tests.
    QTemporaryDir m_dir;
    QString m_imagePath;
    QString m_musicPath;
    QList<MusicUploadDiagnostics::Record> m_records;

    // Adds a sink that collects the music upload records in m_records. It captures this and
    // appends without a lock, so the records have to arrive on the test's thread while the test
    // object is alive.
    ChatFetcherOptions options()
    {
        ChatFetcherOptions o;
        o.musicUploadSink = [this](const MusicUploadDiagnostics::Record& r) { m_records.append(r); };
        return o;
    }

    // Builds on options(), so the record sink stays in place. With 300 ms for each limit, a silent
    // endpoint fails quickly instead of holding up the run for the normal timeouts.
    ChatFetcherOptions shortTimeouts()
    {
        ChatFetcherOptions o = options();
        o.connectTimeoutMs = 300;
        o.readTimeoutMs = 300;
        o.uploadReadTimeoutMs = 300;
        o.commandTimeoutMs = 300;
        return o;
    }

    // Sets the answer an endpoint gives, chosen by the operation key; the other keys say how it
    // answers, such as status, body, silent or delayMs. It must run before the call it is meant
    // for. A failed check marks the test as failed but returns from this helper alone, not from
    // the test that called it.
    void script(const QJsonObject& answer)
    {
        QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/chat/answer"), answer).isUndefined());
    }

    // Fetches the requests the backend recorded for one endpoint. A reply without a "received"
    // list reads as an empty array.
    QJsonArray received(const QString& operation)
    {
        return m_backend->control("GET", QStringLiteral("/__test/chat/received?operation=") + operation)
            .toObject()
            .value(QStringLiteral("received"))
            .toArray();
    }

    // The one request the endpoint got.
    QJsonObject only(const QString& operation)
    {
        const QJsonArray all = received(operation);
        // With none or several requests the result is an empty object, so the caller's comparisons
        // fail on missing values. The warning gives the count, which explains such a failure.
        if (all.size() != 1)
            qWarning() << operation << "received" << all.size() << "requests";
        return all.size() == 1 ? all.first().toObject() : QJsonObject();
    }

    // Carries three secrets on two levels: the user's own password, the room password, and the
    // password of the nested member. pictureUpload() checks that none of them is sent, while the
    // id, the name and the bio are.
    static RemoteUser sender()
    {
        RemoteUser user;
        user.id = QStringLiteral("u-1001");
        user.username = QStringLiteral("أحمد");
        user.password = QStringLiteral("secret-pw");
        user.roomPassword = QStringLiteral("room-pw");
        user.token = QStringLiteral("tok");
        FileModel member;
        member.id = QStringLiteral("m-1");
        member.password = QStringLiteral("member-pw");
        member.bio = QStringLiteral("hello");
        user.member = member;
        return user;
    }

    // Every call with a failure text, by endpoint name.
    std::optional<QString> callByName(ChatFetcherImpl& f, const QString& op)
    {
        // The names are the backend's endpoint names, so one string serves to script an endpoint,
        // to call it and to read its requests. The arguments are plain valid values; a test that
        // cares about arguments makes the call itself. The uploads need the files that
        // initTestCase() writes.
        if (op == QLatin1String("room-info"))
            return failureOf(f.getRoomDetails(QStringLiteral("room-1"), QStringLiteral("tok")));
        if (op == QLatin1String("user-info"))
            return failureOf(f.getUserInfo(QStringLiteral("key-1"), QStringLiteral("tok"), QStringLiteral("room-1")));
        if (op == QLatin1String("room-update"))
            return failureOf(f.setRoomInfo(QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}},
                                           QStringLiteral("room-1"), QStringLiteral("tok")));
        if (op == QLatin1String("meeting-password"))
            return failureOf(f.changeMeetingRoomPassword(QStringLiteral("room-1"), QStringLiteral("pw"),
                                                         QStringLiteral("tok")));
        if (op == QLatin1String("send-img"))
            return failureOf(f.senImg(QStringLiteral("chat-1"), m_imagePath, QStringLiteral("false"),
                                      QStringLiteral("k1"), QStringLiteral("0|0|0"), QStringLiteral("tok"), sender()));
        // Passes an empty context and no snapshot function; both are optional for an upload.
        if (op == QLatin1String("upload-music"))
            return failureOf(f.uploadMusic({}, {}, m_musicPath, QStringLiteral("tok")));
        if (op == QLatin1String("emojis"))
            return failureOf(f.getEmojis());
        if (op == QLatin1String("private-chat-create"))
            return failureOf(f.privateChat(QStringLiteral("tok"), QStringLiteral("room-1"), QStringLiteral("u-2001")));
        if (op == QLatin1String("private-chat-all"))
            return failureOf(f.getPrivateChat(QStringLiteral("room-1"), QStringLiteral("tok")));
        if (op == QLatin1String("private-chat-msgs"))
            return failureOf(f.getUserPrivateMsg(QStringLiteral("chat-key-1"), QStringLiteral("tok"),
                                                 QStringLiteral("room-1")));
        if (op == QLatin1String("private-chat-delete"))
            return failureOf(f.deleteUserPrivateChat(QStringLiteral("chat-key-1"), QStringLiteral("tok"),
                                                     QStringLiteral("room-1")));
        // A name without a branch is a mistake in a test table, so it ends the run at once.
        qFatal("unknown operation");
    }

    // Each name here needs a branch in callByName(), or the run ends in qFatal. "room-cmd" is left
    // out because it treats statuses differently: a 302 is a success there.
    static QStringList operations()
    {
        return {QStringLiteral("room-info"), QStringLiteral("user-info"), QStringLiteral("room-update"),
                QStringLiteral("meeting-password"), QStringLiteral("send-img"), QStringLiteral("upload-music"),
                QStringLiteral("emojis"), QStringLiteral("private-chat-create"), QStringLiteral("private-chat-all"),
                QStringLiteral("private-chat-msgs"), QStringLiteral("private-chat-delete")};
    }

private slots:
    // Runs once before the first test. The order matters: the backend has to be up before its
    // address and log port can go into the settings, and the settings have to be installed before
    // a test builds a fetcher.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(m_backend->restBase().toString()));
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);

        QVERIFY(m_dir.isValid());
        m_imagePath = m_dir.filePath(QStringLiteral("picture.png"));
        // The length is given by hand: 8 bytes of PNG signature and 12 of "-image-bytes" make 20.
        // It has to be changed together with the literal.
        QVERIFY(writeFile(m_imagePath, QByteArray("\x89PNG\r\n\x1a\n-image-bytes", 20)));
        m_musicPath = m_dir.filePath(QStringLiteral("song.mp3"));
        // 307200 bytes in a pattern that runs through all 256 byte values before it repeats, since
        // 7 and 256 share no factor: byte 1 is 7, byte 36 is 252, and byte 37 wraps round to 3.
        QByteArray music(300 * 1024, '\0');
        for (int i = 0; i < music.size(); ++i)
            music[i] = char(i * 7);
        QVERIFY(writeFile(m_musicPath, music));
    }

    // Runs before every test and before every row of a table. Without the reset, a scripted answer
    // would leak into the next row, and only() would find more than one request.
    void init()
    {
        m_records.clear();
        QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/reset")).isUndefined());
    }

    void roomDetailsDecodesTheAnswersData()
    {
        ChatFetcherImpl f(options());
        const auto result = await(f.getRoomDetails(QStringLiteral("room-1"), QStringLiteral("tok-1")));
        QVERIFY2(result.isSuccess(), qPrintable(result.isFailure() ? result.error() : QString()));
        const RoomDetails& room = result.value();
        QCOMPARE(room.name, QStringLiteral("غرفة الأصدقاء"));
        QCOMPARE(room.capacity, 200);
        // The record is optional, so its presence is checked before the next line reads through
        // it.
        QVERIFY(room.insideStyle);
        QCOMPARE(room.insideStyle->themeId, 7);
        QCOMPARE(room.mic.value(QStringLiteral("time")).toInt(), 300);

        const QJsonObject request = only(QStringLiteral("room-info"));
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
        // Indexing a missing key gives Undefined, which toString() turns into an empty text. A
        // missing parameter or header therefore fails the comparison and does not crash.
        QCOMPARE(request[QStringLiteral("params")][QStringLiteral("roomId")].toString(), QStringLiteral("room-1"));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("token")].toString(), QStringLiteral("tok-1"));
        // The JSON content type is expected on this GET as well.
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("content-type")].toString(),
                 QStringLiteral("application/json"));
    }

    // Status 200 is not enough: the answer has to carry a details map under "data". A missing key,
    // a list in its place and a top level that is no map must each end as a failure.
    void roomDetailsWithoutDataFails_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::newRow("ok only") << QJsonValue(parse(R"({"ok": true})"));
        QTest::newRow("data not a map") << QJsonValue(parse(R"({"ok": true, "data": [1, 2]})"));
        QTest::newRow("bare text") << QJsonValue(QJsonObject{{QStringLiteral("json"), QStringLiteral("room")}});
    }

    void roomDetailsWithoutDataFails()
    {
        QFETCH(QJsonValue, body);
        script({{QStringLiteral("operation"), QStringLiteral("room-info")},
                {QStringLiteral("status"), 200},
                {QStringLiteral("body"), body}});
        ChatFetcherImpl f(options());
        // Checks that the call fails, but leaves the wording open.
        QVERIFY(failureOf(f.getRoomDetails(QStringLiteral("room-1"), QStringLiteral("tok"))).has_value());
    }

    // The user key travels as a request parameter and the room id in the room_id header. The
    // answer comes back as a plain map, so nested values are reached by key.
    void userInfoSendsRoomHeaderAndReturnsTheMap()
    {
        ChatFetcherImpl f(options());
        const auto result = await(f.getUserInfo(QStringLiteral("key-9"), QStringLiteral("tok"), QStringLiteral("room-1")));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.value().value(QStringLiteral("visits")).toInt(), 14);
        QCOMPARE(result.value()[QStringLiteral("user")][QStringLiteral("_id")].toString(), QStringLiteral("u-2001"));

        const QJsonObject request = only(QStringLiteral("user-info"));
        QCOMPARE(request[QStringLiteral("params")][QStringLiteral("userKey")].toString(), QStringLiteral("key-9"));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("room_id")].toString(), QStringLiteral("room-1"));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("token")].toString(), QStringLiteral("tok"));
    }

    void setRoomInfoSendsTheMapAsJson()
    {
        // Mixes Arabic text, a number and a nested map. The received body is compared as a whole
        // below, so the client may neither add, drop nor flatten a key.
        const QJsonObject info = parse(R"({"title": "عنوان", "capacity": 150, "welcome": {"text": "hi"}})");
        ChatFetcherImpl f(options());
        const auto result = await(f.setRoomInfo(info, QStringLiteral("room-1"), QStringLiteral("tok")));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.value(), true);
        const QJsonObject request = only(QStringLiteral("room-update"));
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(request.value(QStringLiteral("body")).toObject(), info);
    }

    void meetingPassword_data()
    {
        QTest::addColumn<int>("status");
        // The call has three outcomes: 200 gives true, another status in the success range, here
        // 202, gives false without being an error, and 403 gives a failure.
        QTest::addColumn<QString>("expected"); // "true", "false" or "failure"
        QTest::newRow("200") << 200 << "true";
        QTest::newRow("202") << 202 << "false";
        QTest::newRow("403") << 403 << "failure";
    }

    void meetingPassword()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        // The body says ok in every row, so the status alone decides the outcome.
        script({{QStringLiteral("operation"), QStringLiteral("meeting-password")},
                {QStringLiteral("status"), status},
                {QStringLiteral("body"), parse(R"({"ok": true})")}});
        ChatFetcherImpl f(options());
        // The password contains Arabic letters and a space, and has to reach the server exactly
        // like that.
        const auto result = await(f.changeMeetingRoomPassword(QStringLiteral("room-1"), QStringLiteral("سر 1"),
                                                              QStringLiteral("tok")));
        if (expected == QLatin1String("failure")) {
            QVERIFY(result.isFailure());
        } else {
            QVERIFY(result.isSuccess());
            QCOMPARE(result.value(), expected == QLatin1String("true"));
        }
        // Checked for the failing row too: the request is the same whatever the answer turns out
        // to be.
        const QJsonObject request = only(QStringLiteral("meeting-password"));
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("PUT"));
        QCOMPARE(request.value(QStringLiteral("body")).toObject(),
                 (QJsonObject{{QStringLiteral("password"), QStringLiteral("سر 1")},
                              {QStringLiteral("roomId"), QStringLiteral("room-1")}}));
    }

    // Answers outside 200-299 fail every call but the supervisor command; 302 is not followed.
    void statusOutsideSuccessFails_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        for (const QString& op : operations()) {
            // 403 is not in the list because creating a private chat turns it into a success that
            // carries the refusal; privateChatCreation() covers that.
            for (int status : {302, 400, 500}) {
                // The row name joins both values, as in "room-info 302". Eleven operations with
                // three statuses make 33 rows.
                QTest::addRow("%s %d", qPrintable(op), status) << op << status;
            }
        }
    }

    void statusOutsideSuccessFails()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        // The body carries messages of its own, yet the failure is checked for the status number,
        // which has to be in the text whatever the server wrote.
        script({{QStringLiteral("operation"), operation},
                {QStringLiteral("status"), status},
                {QStringLiteral("body"), parse(R"({"ok": false, "msg_ar": "خطأ", "msg": "error"})")}});
        ChatFetcherImpl f(options());
        const auto failure = callByName(f, operation);
        QVERIFY2(failure.has_value(), "the call succeeded");
        QVERIFY2(failure->contains(QString::number(status)), qPrintable(*failure));
        // Exactly one request means that the call was not repeated after the error.
        QCOMPARE(received(operation).size(), 1);
    }

    // A successful status other than 200 fails each call with its own text.
    void otherSuccessStatus_data()
    {
        // The texts are compared letter by letter, and each call words its own, so a change in the
        // client's wording has to be made here too. Changing the meeting password and creating a
        // private chat are missing because they answer such a status with a success value, which
        // their own tests check.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::newRow("user info") << "user-info" << 201 << "201: Created";
        QTest::newRow("room update") << "room-update" << 201 << "Created";
        QTest::newRow("emojis") << "emojis" << 201 << "error 201, msg: Created";
        QTest::newRow("private chats") << "private-chat-all" << 202 << "Failed to load chats: Accepted";
        QTest::newRow("private messages") << "private-chat-msgs" << 201 << "Created";
        QTest::newRow("delete chat") << "private-chat-delete" << 201 << "error : 201: Created";
        QTest::newRow("picture") << "send-img" << 201 << "201, Created";
        QTest::newRow("music") << "upload-music" << 202 << "202, Accepted";
        // 299 has no standard status text, so the words can only come from the server's status
        // line and not from a table in the client.
        QTest::newRow("picture, own status text") << "send-img" << 299 << "299, Stored Elsewhere";
    }

    void otherSuccessStatus()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, failure);
        // One body serves all rows. Since the whole failure text is compared, an error about
        // decoding this body could not pass for the expected one about the status.
        QJsonObject answer{{QStringLiteral("operation"), operation},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("body"), parse(R"({"ok": true, "data": "x", "chats": [], "msgs": []})")}};
        if (status == 299)
            answer.insert(QStringLiteral("statusText"), QStringLiteral("Stored Elsewhere"));
        script(answer);
        ChatFetcherImpl f(options());
        // A call that wrongly succeeds gives nullopt here, so it fails the comparison as well.
        QCOMPARE(callByName(f, operation), std::optional<QString>(failure));
    }

    // Covers the normal answer of three entries. The count is checked before entries are indexed,
    // and the last entry shows that a missing creation date stays unset.
    void emojisDecodeEveryEntry()
    {
        ChatFetcherImpl f(options());
        const auto result = await(f.getEmojis());
        QVERIFY(result.isSuccess());
        const QList<EmojiResponse>& emojis = result.value();
        QCOMPARE(emojis.size(), 3);
        QCOMPARE(emojis[0].key, QStringLiteral("smile"));
        QCOMPARE(emojis[1].path, QStringLiteral("uploads/emojis/heart.png"));
        QCOMPARE(emojis[2].order, 3);
        QVERIFY(!emojis[2].creationDate.has_value());
        const QJsonObject request = only(QStringLiteral("emojis"));
        // This call takes no token, so none may appear among the headers.
        QVERIFY(!request[QStringLiteral("headers")].toObject().contains(QStringLiteral("token")));
    }

    void emojisWithoutAListFail_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::newRow("no data") << QJsonValue(parse(R"({"ok": true})"));
        QTest::newRow("data a map") << QJsonValue(parse(R"({"data": {"key": "smile"}})"));
        // One bad entry fails the whole list; it is not skipped to return the good ones.
        QTest::newRow("entry not a map") << QJsonValue(parse(R"({"data": [{"key": "a"}, "b"]})"));
    }

    void emojisWithoutAListFail()
    {
        QFETCH(QJsonValue, body);
        script({{QStringLiteral("operation"), QStringLiteral("emojis")},
                {QStringLiteral("status"), 200},
                {QStringLiteral("body"), body}});
        ChatFetcherImpl f(options());
        QVERIFY(failureOf(f.getEmojis()).has_value());
    }

    void privateChatCreation_data()
    {
        // The expected column names a kind of outcome. Three of the four are successes as far as
        // the result type goes, and differ only in the map they carry.
        QTest::addColumn<int>("status");     // 0: the normal answer
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("expected"); // "chat", "refusal", "error map" or "failure"
        const QJsonObject refusal{{QStringLiteral("ok"), false},
                                  {QStringLiteral("msg_ar"), kArabicRefusal},
                                  {QStringLiteral("msg_en"), QStringLiteral("You cannot message this user")}};
        QTest::newRow("created") << 0 << QJsonObject() << "chat";
        // A 403 is a success whose value is the server's own map, so that the caller can get at
        // the refusal text in either language.
        QTest::newRow("refused with 403") << 403 << refusal << "refusal";
        // Here the server's body is thrown away, and the client returns an error map it has built
        // itself.
        QTest::newRow("201") << 201 << parse(R"({"ok": true})") << "error map";
        QTest::newRow("500") << 500 << parse(R"({"error": "boom"})") << "failure";
    }

    void privateChatCreation()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QString, expected);
        // Status 0 sends no script, so the backend creates the chat as it normally does.
        if (status != 0)
            script({{QStringLiteral("operation"), QStringLiteral("private-chat-create")},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("body"), body}});
        ChatFetcherImpl f(options());
        const auto result = await(f.privateChat(QStringLiteral("tok"), QStringLiteral("room-1"), QStringLiteral("u-2001")));
        if (expected == QLatin1String("failure")) {
            QVERIFY(result.isFailure());
            QVERIFY(result.error().contains(QStringLiteral("500")));
        } else if (expected == QLatin1String("chat")) {
            QVERIFY(result.isSuccess());
            QCOMPARE(result.value()[QStringLiteral("chat")][QStringLiteral("key")].toString(), QStringLiteral("chat-key-77"));
        } else if (expected == QLatin1String("refusal")) {
            QVERIFY(result.isSuccess());
            // The whole map has to come through unchanged, with both messages and the ok flag.
            QCOMPARE(result.value(), body);
        } else {
            QVERIFY(result.isSuccess());
            // The text ends with the id of the user the chat was meant for.
            QCOMPARE(result.value(), (QJsonObject{{QStringLiteral("error"),
                                                    QStringLiteral("error in creating new private chat with u-2001")}}));
        }
        const QJsonObject request = only(QStringLiteral("private-chat-create"));
        // The body holds the recipient and nothing else; the room goes in a header.
        QCOMPARE(request.value(QStringLiteral("body")).toObject(), (QJsonObject{{QStringLiteral("to"), QStringLiteral("u-2001")}}));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("room_id")].toString(), QStringLiteral("room-1"));
    }

    // The two chats in the normal answer differ on purpose: the first has a last message and the
    // second has none. The optional is checked before it is read, and has to stay unset for the
    // second.
    void privateChatListDecodes()
    {
        ChatFetcherImpl f(options());
        const auto result = await(f.getPrivateChat(QStringLiteral("room-1"), QStringLiteral("tok")));
        QVERIFY(result.isSuccess());
        const QList<PrivateChatModel>& chats = result.value();
        QCOMPARE(chats.size(), 2);
        QCOMPARE(chats[0].key, QStringLiteral("chat-key-1"));
        QCOMPARE(chats[0].newMsgs, 2);
        QVERIFY(chats[0].last.has_value());
        QCOMPARE(chats[0].last->body.msg, QStringLiteral("مرحبا"));
        QCOMPARE(chats[1].user1Ref.username, QStringLiteral("Omar"));
        QVERIFY(chats[1].isUser2Deleted);
        QVERIFY(!chats[1].last.has_value());
        QCOMPARE(only(QStringLiteral("private-chat-all"))[QStringLiteral("params")][QStringLiteral("roomId")].toString(),
                 QStringLiteral("room-1"));
    }

    // Makes two calls in one test. Requests are recorded for each endpoint separately, so each
    // only() still finds a single one.
    void privateMessagesAndDeletion()
    {
        ChatFetcherImpl f(options());
        const auto msgs = await(f.getUserPrivateMsg(QStringLiteral("chat-key-1"), QStringLiteral("tok"), QStringLiteral("room-1")));
        QVERIFY(msgs.isSuccess());
        QCOMPARE(msgs.value().value(QStringLiteral("msgs")).toArray().size(), 2);
        const QJsonObject get = only(QStringLiteral("private-chat-msgs"));
        QCOMPARE(get[QStringLiteral("params")][QStringLiteral("chatKey")].toString(), QStringLiteral("chat-key-1"));
        QCOMPARE(get[QStringLiteral("headers")][QStringLiteral("room_id")].toString(), QStringLiteral("room-1"));

        const auto deleted = await(f.deleteUserPrivateChat(QStringLiteral("chat-key-1"), QStringLiteral("tok"), QStringLiteral("room-1")));
        QVERIFY(deleted.isSuccess());
        QCOMPARE(deleted.value().value(QStringLiteral("ok")).toBool(), true);
        const QJsonObject del = only(QStringLiteral("private-chat-delete"));
        QCOMPARE(del.value(QStringLiteral("method")).toString(), QStringLiteral("DELETE"));
        QCOMPARE(del[QStringLiteral("headers")][QStringLiteral("room_id")].toString(), QStringLiteral("room-1"));
    }

    // Never reaches the deletion (or any) endpoint; says so once per run.
    void readMarkSendsNothing()
    {
        QStringList lines;
        // Catches console lines in a local list. The sink holds a reference to that list, so the
        // old sink has to be put back before the list goes away.
        const ConsoleSink old = setConsoleSink([&lines](const QString& line) { lines.append(line); });
        ChatFetcherImpl f(options());
        for (int i = 0; i < 3; ++i) {
            const auto result = await(f.readUserPrivateMsg(QStringLiteral("chat-key-1"), QStringLiteral("tok"), QStringLiteral("room-1")));
            QVERIFY(result.isSuccess());
            QVERIFY(result.value().isEmpty());
        }
        // Leaves time for a late request to reach the backend, or for a late line to be written,
        // before both are counted.
        QTest::qWait(100);
        setConsoleSink(old);
        // Three calls give one line. As the notice comes once per run, no earlier test may call
        // readUserPrivateMsg, or the line would already have been used up.
        QCOMPARE(lines.size(), 1);
        // Asks without an operation, so requests to any endpoint are counted, not just those for
        // messages.
        const QJsonArray all = m_backend->control("GET", QStringLiteral("/__test/chat/received"))
                                   .toObject().value(QStringLiteral("received")).toArray();
        QCOMPARE(all.size(), 0);
    }

    void outsideIdsStayOneSegment_data()
    {
        // Each id holds characters that mean something in a URL. Left as they are, "a/../b" would
        // add path segments, and in "x?y=1#z" the question mark would start a query and the hash a
        // fragment.
        QTest::addColumn<QString>("id");
        QTest::newRow("slash") << QStringLiteral("a/../b");
        QTest::newRow("query") << QStringLiteral("x?y=1#z");
        QTest::newRow("arabic") << QStringLiteral("غرفة ١");
        // The percent sign has to be escaped too: as %252F it comes back as the text "%2F",
        // whereas a bare %2F would be decoded to a slash.
        QTest::newRow("percent") << QStringLiteral("100%2F sure");
    }

    void outsideIdsStayOneSegment()
    {
        QFETCH(QString, id);
        ChatFetcherImpl f(options());
        QVERIFY(await(f.getRoomDetails(id, QStringLiteral("tok"))).isSuccess());
        // The same id serves as user key and as room id, so both parameters of this request are
        // tested at once.
        QVERIFY(await(f.getUserInfo(id, QStringLiteral("tok"), id)).isSuccess());
        QVERIFY(await(f.deleteUserPrivateChat(id, QStringLiteral("tok"), QStringLiteral("room-1"))).isSuccess());
        QVERIFY(await(f.getPrivateChat(id, QStringLiteral("tok"))).isSuccess());
        // The backend reports the decoded parameter. If it equals the id, the client escaped it
        // once, neither too little nor twice.
        QCOMPARE(only(QStringLiteral("room-info"))[QStringLiteral("params")][QStringLiteral("roomId")].toString(), id);
        const QJsonObject user = only(QStringLiteral("user-info"));
        QCOMPARE(user[QStringLiteral("params")][QStringLiteral("roomId")].toString(), id);
        QCOMPARE(user[QStringLiteral("params")][QStringLiteral("userKey")].toString(), id);
        QCOMPARE(only(QStringLiteral("private-chat-delete"))[QStringLiteral("params")][QStringLiteral("chatKey")].toString(), id);
        QCOMPARE(only(QStringLiteral("private-chat-all"))[QStringLiteral("params")][QStringLiteral("roomId")].toString(), id);
    }

    void silentServerTimesOut_data()
    {
        // Plain reads and uploads are both listed, because the options have a separate read
        // timeout for uploads.
        QTest::addColumn<QString>("operation");
        QTest::newRow("room info") << "room-info";
        QTest::newRow("private chats") << "private-chat-all";
        QTest::newRow("picture upload") << "send-img";
        QTest::newRow("music upload") << "upload-music";
    }

    void silentServerTimesOut()
    {
        QFETCH(QString, operation);
        // The endpoint takes the request but gives no answer, so only the client's own timeout can
        // end the call.
        script({{QStringLiteral("operation"), operation}, {QStringLiteral("silent"), true}});
        ChatFetcherImpl f(shortTimeouts());
        QElapsedTimer clock;
        clock.start();
        const auto failure = callByName(f, operation);
        QVERIFY(failure.has_value());
        QVERIFY2(failure->contains(QStringLiteral("timed out")), qPrintable(*failure));
        // The bound lies well above the 300 ms limits and well below the 20 seconds of await(), so
        // it shows that the short limits took effect and still leaves room for a slow machine.
        QVERIFY(clock.elapsed() < 5000);
    }

    void adminCommandBodies_data()
    {
        // The minus ones stand for values that are left unset in the command, which is different
        // from zero or false.
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("duration");  // -1: none
        QTest::addColumn<int>("privateChat");  // -1: none
        QTest::addColumn<QByteArray>("body");  // empty: no body at all
        QTest::newRow("ban") << "ban" << qint64(-1) << -1 << QByteArray(R"({"user_id":"u1"})");
        QTest::newRow("ban 24 h") << "ban" << qint64(24) << -1 << QByteArray(R"({"user_id":"u1","duration_hours":24})");
        // The duration is set here as well, but an IP ban does not send it; the ban above does.
        QTest::newRow("ban-ip") << "ban-ip" << qint64(24) << -1 << QByteArray(R"({"user_id":"u1"})");
        QTest::newRow("kick") << "kick" << qint64(-1) << -1 << QByteArray(R"({"user_id":"u1"})");
        QTest::newRow("alert") << "alert" << qint64(-1) << -1 << QByteArray(R"({"user_id":"u1","msg":"انتبه"})");
        // An empty JSON object is sent, which is not the same as the unknown type below, where
        // there is no body.
        QTest::newRow("clear-all") << "clear-all" << qint64(-1) << -1 << QByteArray("{}");
        // The user id goes under "_id" here, while the other commands that name a user have it
        // under "user_id".
        QTest::newRow("unban") << "unban" << qint64(-1) << -1 << QByteArray(R"({"_id":"u1"})");
        QTest::newRow("unstop") << "unstop" << qint64(-1) << -1 << QByteArray(R"({"user_id":"u1"})");
        // The four switches are all sent. The camera was not set in the command, so it is written
        // as null and not left out or sent as false.
        QTest::newRow("stop") << "stop" << qint64(-1) << 0
                              << QByteArray(R"({"user_id":"u1","public_chat":true,"private_chat":false,"mic":true,"camera":null})");
        QTest::newRow("set-joker") << "set-joker" << qint64(-1) << -1 << QByteArray(R"({"user_id":"u1","is_joker":true})");
        // The client does not refuse a type it does not know; the request still goes out, just
        // without a body.
        QTest::newRow("unknown type") << "dance" << qint64(-1) << -1 << QByteArray();
    }

    void adminCommandBodies()
    {
        QFETCH(QString, type);
        QFETCH(qint64, duration);
        QFETCH(int, privateChat);
        QFETCH(QByteArray, body);
        // Fills in more than most types need, such as a message, a joker flag and the microphone.
        // The body then shows which fields the client picks for each type.
        AdminCommands c;
        c.roomId = QStringLiteral("room/1");
        c.token = QStringLiteral("tok-admin");
        c.type = type;
        c.userId = QStringLiteral("u1");
        c.msg = QStringLiteral("انتبه");
        c.publicChat = true;
        c.isJoker = true;
        if (duration >= 0)
            c.durationHours = duration;
        // Minus one leaves the switch unset; 0 becomes false and 1 would become true.
        if (privateChat >= 0)
            c.privateChat = privateChat == 1;
        c.mic = true;
        ChatFetcherImpl f(options());
        QVERIFY(await(f.adminCommands(c)).isSuccess());

        const QJsonObject request = only(QStringLiteral("room-cmd"));
        QCOMPARE(request[QStringLiteral("params")][QStringLiteral("roomId")].toString(), QStringLiteral("room/1"));
        QCOMPARE(request[QStringLiteral("params")][QStringLiteral("type")].toString(), type);
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("token")].toString(), QStringLiteral("tok-admin"));
        // The raw text is checked because a missing body and "{}" both read as an empty object
        // once parsed.
        if (body.isEmpty()) {
            QCOMPARE(request.value(QStringLiteral("rawBody")).toString(), QString());
        } else {
            QCOMPARE(request.value(QStringLiteral("body")).toObject(), QJsonDocument::fromJson(body).object());
        }
    }

    // A refused or failed command is a failure carrying what the user is to be told; nothing is
    // shown from here.
    void adminCommandAnswers_data()
    {
        QTest::addColumn<int>("status"); // 0: the server stays silent
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("failure"); // empty: success
        const QString connection = QStringLiteral("Connection error");
        const QString generic = QStringLiteral("An error occurred");
        // Wraps a text so that the backend sends it raw and not as a JSON object, for the rows
        // with an empty or unreadable body.
        const auto text = [](const QString& t) { return QJsonValue(QJsonObject{{QStringLiteral("text"), t}}); };
        QTest::newRow("200") << 200 << QJsonValue(parse(R"({"ok": true})")) << QString();
        // A redirect status counts as done for this command, unlike for the other calls.
        QTest::newRow("302") << 302 << QJsonValue(parse(R"({"ok": true})")) << QString();
        QTest::newRow("400 msg_ar") << 400 << QJsonValue(parse(R"({"msg_ar": "لا تملك الصلاحية", "msg": "no right"})"))
                                    << QStringLiteral("لا تملك الصلاحية");
        QTest::newRow("400 msg") << 400 << QJsonValue(parse(R"({"msg": "no right"})")) << QStringLiteral("no right");
        // A null message counts as missing, so the search moves on from msg_ar to msg. With
        // neither present, the general text is used.
        QTest::newRow("400 null msg_ar") << 400 << QJsonValue(parse(R"({"msg_ar": null, "msg": "no right"})"))
                                         << QStringLiteral("no right");
        QTest::newRow("400 neither") << 400 << QJsonValue(parse("{}")) << generic;
        // The server's message is shown for a 400 but not for a 500, where the general text takes
        // its place.
        QTest::newRow("500") << 500 << QJsonValue(parse(R"({"msg_ar": "x"})")) << generic;
        // Even a 200 needs a body that parses as JSON; an empty one is reported like a broken
        // connection.
        QTest::newRow("200 empty body") << 200 << text(QString()) << connection;
        QTest::newRow("200 not JSON") << 200 << text(QStringLiteral("<html>ok</html>")) << connection;
        QTest::newRow("silent") << 0 << QJsonValue() << connection;
    }

    void adminCommandAnswers()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, failure);
        if (status == 0)
            script({{QStringLiteral("operation"), QStringLiteral("room-cmd")}, {QStringLiteral("silent"), true}});
        else
            script({{QStringLiteral("operation"), QStringLiteral("room-cmd")},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("body"), body}});
        // Has to exist before the command runs, as a spy records only the signals sent after it
        // was created.
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        AdminCommands c;
        c.roomId = QStringLiteral("room-1");
        c.token = QStringLiteral("tok");
        c.type = QStringLiteral("kick");
        c.userId = QStringLiteral("u1");
        // The short limits are there for the silent row, which would otherwise wait for the normal
        // command timeout.
        ChatFetcherImpl f(shortTimeouts());
        const Result<bool> result = await(f.adminCommands(c));
        if (failure.isEmpty()) {
            QVERIFY(result.isSuccess());
            QCOMPARE(result.value(), true);
        } else {
            QVERIFY(result.isFailure());
            QCOMPARE(result.error(), failure);
        }
        QCOMPARE(toasts.size(), 0);
    }

    void pictureUpload_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("slashes") << QStringLiteral("pics/photo.png");
        // Where a back-slash is an ordinary character, this whole text is the name of one file.
        // The name sent to the server must still be cut down to photo.png.
        QTest::newRow("back-slashes") << QStringLiteral("C:\\Users\\me\\photo.png");
    }

    void pictureUpload()
    {
        QFETCH(QString, relative);
        // The folder is needed by the first row, as writeFile() does not create one. mkpath also
        // succeeds if the folder already exists.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("pics")));
        const QString path = m_dir.filePath(relative);
        // 14 characters of text and three control bytes make 17. The control bytes show that the
        // content is sent as raw data and not treated as text.
        const QByteArray bytes("picture-bytes-\x01\x02\x03", 17);
        QVERIFY(writeFile(path, bytes));

        ChatFetcherImpl f(options());
        const auto result = await(f.senImg(QStringLiteral("chat-7"), path, QStringLiteral("true"), QStringLiteral("msg-key"),
                                           QStringLiteral("1|2|3"), QStringLiteral("tok"), sender()));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.value(), QStringLiteral("uploads/chat/photo.png"));

        const QJsonObject request = only(QStringLiteral("send-img"));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("token")].toString(), QStringLiteral("tok"));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("chat_id")].toString(), QStringLiteral("chat-7"));
        QStringList order;
        // The order comes in a separate list, because a JSON object sorts its keys and would lose
        // it. The expected order has the picture last, after the plain fields.
        for (const QJsonValue& v : request.value(QStringLiteral("fieldOrder")).toArray())
            order.append(v.toString());
        QCOMPARE(order, (QStringList{"chat_id", "is_private", "style", "key", "user", "type", "img"}));
        const QJsonObject fields = request.value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("chat_id")).toString(), QStringLiteral("chat-7"));
        QCOMPARE(fields.value(QStringLiteral("is_private")).toString(), QStringLiteral("true"));
        QCOMPARE(fields.value(QStringLiteral("style")).toString(), QStringLiteral("1|2|3"));
        QCOMPARE(fields.value(QStringLiteral("key")).toString(), QStringLiteral("msg-key"));
        QCOMPARE(fields.value(QStringLiteral("type")).toString(), QStringLiteral("img"));
        // The user is sent as text in the form "{_id: u-1001, ...}", which is not JSON because its
        // keys and values have no quotes. It can't be parsed here, so the test searches it for
        // parts.
        const QString user = fields.value(QStringLiteral("user")).toString();
        QVERIFY2(user.startsWith(QLatin1Char('{')) && user.endsWith(QLatin1Char('}')), qPrintable(user));
        QVERIFY(user.contains(QStringLiteral("_id: u-1001")));
        QVERIFY(user.contains(QStringLiteral("username: أحمد")));
        QVERIFY(user.contains(QStringLiteral("member: {")));
        QVERIFY(user.contains(QStringLiteral("bio: hello")));
        // Looks for the three secret values and also for the field names, so that not even an
        // empty password entry may be sent.
        for (const char* secret : {"secret-pw", "room-pw", "member-pw", "password:", "room_password:"})
            QVERIFY2(!user.contains(QLatin1String(secret)), secret);
        const QJsonObject file = request.value(QStringLiteral("files")).toArray().first().toObject();
        QCOMPARE(file.value(QStringLiteral("field")).toString(), QStringLiteral("img"));
        QCOMPARE(file.value(QStringLiteral("name")).toString(), QStringLiteral("photo.png"));
        // The backend hands the bytes over in base64, since JSON cannot carry raw binary data.
        // After decoding they have to match the file exactly.
        QCOMPARE(QByteArray::fromBase64(file.value(QStringLiteral("base64")).toString().toLatin1()), bytes);
    }

    void pictureUploadNeedsATextAnswer()
    {
        // With status 200 but a map for a body the upload fails: the call expects the stored path
        // itself, not an object that contains it. The second script below replaces this answer for
        // the same endpoint.
        script({{QStringLiteral("operation"), QStringLiteral("send-img")},
                {QStringLiteral("status"), 200},
                {QStringLiteral("body"), parse(R"({"path": "uploads/x.png"})")}});
        ChatFetcherImpl f(options());
        QVERIFY(failureOf(f.senImg(QStringLiteral("c"), m_imagePath, QStringLiteral("false"), QStringLiteral("k"),
                                   QStringLiteral("s"), QStringLiteral("tok"), sender())).has_value());

        // A plain-text answer is the path as it stands.
        script({{QStringLiteral("operation"), QStringLiteral("send-img")},
                {QStringLiteral("status"), 200},
                {QStringLiteral("body"), QJsonObject{{QStringLiteral("text"), QStringLiteral("uploads/plain.png")}}}});
        const auto plain = await(f.senImg(QStringLiteral("c"), m_imagePath, QStringLiteral("false"), QStringLiteral("k"),
                                          QStringLiteral("s"), QStringLiteral("tok"), sender()));
        QVERIFY(plain.isSuccess());
        QCOMPARE(plain.value(), QStringLiteral("uploads/plain.png"));
    }

    void uploadOfAMissingFileFailsWithoutARequest()
    {
        // Both uploads have to notice the missing file before they contact the server, which the
        // two empty request lists confirm.
        ChatFetcherImpl f(options());
        const QString missing = m_dir.filePath(QStringLiteral("nope.png"));
        QVERIFY(failureOf(f.senImg(QStringLiteral("c"), missing, QStringLiteral("false"), QStringLiteral("k"),
                                   QStringLiteral("s"), QStringLiteral("tok"), sender())).has_value());
        QVERIFY(failureOf(f.uploadMusic({}, {}, m_dir.filePath(QStringLiteral("nope.mp3")), QStringLiteral("tok"))).has_value());
        QCOMPARE(received(QStringLiteral("send-img")).size(), 0);
        QCOMPARE(received(QStringLiteral("upload-music")).size(), 0);
        // A music upload that never got as far as a request is still recorded, as an error. The
        // list is checked first, because last() needs at least one record.
        QVERIFY(!m_records.isEmpty());
        QCOMPARE(m_records.last().stage, QStringLiteral("request-failed"));
        QCOMPARE(m_records.last().level, MusicUploadDiagnostics::Level::Error);
    }

    void musicUpload()
    {
        // Filled by the progress callback through a reference. await() returns after the call has
        // finished, and the list outlives it.
        QList<QPair<qint64, qint64>> progress;
        ChatFetcherImpl f(options());
        const QVariantMap context{{QStringLiteral("roomId"), QStringLiteral("room-1")}};
        // The arguments are the context map, a function that supplies the player's state, the
        // file, the token and the progress callback. The first two turn up again in the records
        // checked below.
        const auto result = await(f.uploadMusic(
            context, [] { return QVariantMap{{QStringLiteral("playing"), false}}; }, m_musicPath, QStringLiteral("tok"),
            [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); }));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.value(), QStringLiteral("uploads/music/song.mp3"));

        const QJsonObject request = only(QStringLiteral("upload-music"));
        // The client makes this id itself and sends it as a header. Finding the same id in every
        // record links the client's records to the request the server saw.
        const QString uploadId = request[QStringLiteral("headers")][QStringLiteral("x-upload-diagnostics-id")].toString();
        QVERIFY2(uploadId.startsWith(QStringLiteral("music-")), qPrintable(uploadId));
        QCOMPARE(request[QStringLiteral("headers")][QStringLiteral("token")].toString(), QStringLiteral("tok"));
        const QJsonObject file = request.value(QStringLiteral("files")).toArray().first().toObject();
        QCOMPARE(file.value(QStringLiteral("field")).toString(), QStringLiteral("music"));
        QCOMPARE(file.value(QStringLiteral("name")).toString(), QStringLiteral("song.mp3"));
        QCOMPARE(file.value(QStringLiteral("size")).toInt(), 300 * 1024);

        QVERIFY(!progress.isEmpty());
        // An empty total would make the next check meaningless, as 0 equals 0. With a total above
        // zero, equal numbers mean that everything was sent.
        QVERIFY(progress.last().second > 0);
        QCOMPARE(progress.last().first, progress.last().second);

        QStringList stages;
        // Each record repeats the upload id, has the context merged in at the top level, and keeps
        // the player's state apart under "snapshot".
        for (const auto& r : std::as_const(m_records)) {
            stages.append(r.stage);
            QCOMPARE(r.data.value(QStringLiteral("uploadId")).toString(), uploadId);
            QCOMPARE(r.data.value(QStringLiteral("roomId")).toString(), QStringLiteral("room-1"));
            QCOMPARE(r.data.value(QStringLiteral("snapshot")).toMap().value(QStringLiteral("playing")), QVariant(false));
        }
        // The first two stages and the last are fixed. The progress records in between may vary in
        // number, so they are checked separately, but the notice that all bytes are out has to
        // come exactly once.
        QCOMPARE(stages.first(), QStringLiteral("request-start"));
        QCOMPARE(m_records.first().data.value(QStringLiteral("hasProgressCallback")).toBool(), true);
        QCOMPARE(stages.at(1), QStringLiteral("multipart-created"));
        QCOMPARE(stages.count(QStringLiteral("bytes-sent-waiting-for-server-response")), 1);
        QCOMPARE(stages.last(), QStringLiteral("response-success"));
        QCOMPARE(m_records.last().data.value(QStringLiteral("returnedUrl")).toString(), QStringLiteral("uploads/music/song.mp3"));
        QCOMPARE(m_records.last().data.value(QStringLiteral("hasReturnedUrl")).toBool(), true);
        // The closing record asks to be written out at once.
        QVERIFY(m_records.last().flushNow);
        // Progress is recorded in steps and not for every callback. The steps have to end at 100,
        // never go down and never repeat.
        QList<int> buckets;
        for (const auto& r : std::as_const(m_records)) {
            if (r.stage == QLatin1String("upload-progress"))
                buckets.append(r.data.value(QStringLiteral("progressBucket")).toInt());
        }
        QVERIFY(!buckets.isEmpty());
        QCOMPARE(buckets.last(), 100);
        QVERIFY(std::is_sorted(buckets.begin(), buckets.end()));
        // Sorting alone would allow repeats: 50, 50, 100 is sorted, but its set has two members
        // against three in the list.
        QCOMPARE(QSet<int>(buckets.begin(), buckets.end()).size(), buckets.size());
    }

    // A success status that is not expected is a warning with a stage of its own, whereas a
    // refused upload is an error under the general stage.
    void musicUploadFailureRecords_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("level");
        QTest::newRow("202") << 202 << "response-unexpected-status" << int(MusicUploadDiagnostics::Level::Warn);
        QTest::newRow("413") << 413 << "request-failed" << int(MusicUploadDiagnostics::Level::Error);
    }

    void musicUploadFailureRecords()
    {
        QFETCH(int, status);
        QFETCH(QString, stage);
        QFETCH(int, level);
        script({{QStringLiteral("operation"), QStringLiteral("upload-music")},
                {QStringLiteral("status"), status},
                {QStringLiteral("body"), parse(R"({"msg": "too big"})")}});
        ChatFetcherImpl f(options());
        const auto failure = failureOf(f.uploadMusic({}, {}, m_musicPath, QStringLiteral("tok")));
        QVERIFY(failure.has_value());
        QVERIFY(failure->contains(QString::number(status)));
        const auto& last = m_records.last();
        QCOMPARE(last.stage, stage);
        QCOMPARE(int(last.level), level);
        QCOMPARE(last.data.value(QStringLiteral("statusCode")).toInt(), status);
        // The two kinds of record carry different details: the unexpected status keeps the failure
        // text as its result, the refusal keeps an error type and the server's body.
        if (status == 202) {
            QCOMPARE(last.data.value(QStringLiteral("result")).toString(), QStringLiteral("202, Accepted"));
        } else {
            QCOMPARE(last.data.value(QStringLiteral("errorType")).toString(), QStringLiteral("badResponse"));
            // The expected text has no space after the colon, though the scripted literal has one:
            // the body was parsed and written again in compact form.
            QCOMPARE(last.data.value(QStringLiteral("responseData")).toString(), QStringLiteral(R"({"msg":"too big"})"));
        }
    }

    // A call keeps its client until it has its answer, even when the fetcher is gone first.
    void callOutlivesItsFetcher()
    {
        // The delay of 200 ms makes sure that the fetcher is destroyed while the answer is still
        // on its way.
        script({{QStringLiteral("operation"), QStringLiteral("emojis")}, {QStringLiteral("delayMs"), 200}});
        QFuture<Result<QList<EmojiResponse>>> future;
        {
            // The inner block ends the fetcher's life right after the call has started. The future
            // is declared outside it and remains usable.
            ChatFetcherImpl f(options());
            future = f.getEmojis();
        }
        const auto result = await(future);
        QVERIFY(result.isSuccess());
        QCOMPARE(result.value().size(), 3);
    }
};

// Creates an application object, which the network calls and the event loop in await() depend on.
QTEST_MAIN(TestChatFetcher)
#include "tst_chat_fetcher.moc"
