// The use cases that unpack a request record: each value must reach the repository in its place.
// And the emoji use case, which also reports its failure on the console.

#include "core/functions/console.h"
#include "features/chat/domain/use_cases/create_private_chat_use_case.h"
#include "features/chat/domain/use_cases/get_emojis_use_case.h"
#include "features/chat/domain/use_cases/get_user_info_use_case.h"
#include "features/chat/domain/use_cases/get_user_private_chat_msg_use_case.h"
#include "features/chat/domain/use_cases/read_user_private_message_use_case.h"
#include "features/chat/domain/use_cases/send_img_use_case.h"
#include "features/chat/domain/use_cases/set_room_details_use_case.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

#include <functional>

namespace {

// Wraps a value in a successful, already finished future, so a use case that chains onto it or
// waits for it needs no event loop or worker thread.
template <typename T>
QFuture<Result<T>> ready(T value)
{
    return QtFuture::makeReadyFuture(Result<T>::success(std::move(value)));
}

// Records the operation and its arguments in the order the repository takes them.
class RecordingRepo final : public ChatRepo {
public:
    // Holds the operation name first, then its arguments. Each override replaces the whole list,
    // so after several calls only the last one is visible, and an empty list means the repository
    // was not reached.
    QStringList call;

    QFuture<Result<RoomDetails>> getRoomDetails(const QString& r, const QString& t) override
    {
        call = {"getRoomDetails", r, t};
        return ready(RoomDetails{});
    }
    QFuture<Result<QJsonObject>> getUserInfo(const QString& k, const QString& t, const QString& r) override
    {
        call = {"getUserInfo", k, t, r};
        return ready(QJsonObject{});
    }
    QFuture<Result<bool>> setRoomDetails(const QJsonObject& info, const QString& r, const QString& t) override
    {
        // The JSON object is flattened to compact text so that it fits in a string list and
        // compares as one element: an object with title t becomes {"title":"t"}, without spaces or
        // line breaks.
        call = {"setRoomDetails", QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)), r, t};
        return ready(true);
    }
    QFuture<Result<bool>> changeMeetingRoomPassword(const QString& r, const QString& p, const QString& t) override
    {
        call = {"changeMeetingRoomPassword", r, p, t};
        return ready(true);
    }
    QFuture<Result<bool>> adminCommands(const AdminCommands& c) override
    {
        // Only the type is kept from the command record; its other contents would not show up in a
        // comparison.
        call = {"adminCommands", c.type};
        return ready(true);
    }
    QFuture<Result<QString>> sendImage(const QString& c, const QString& f, const QString& i, const QString& k,
                                       const QString& s, const QString& t, const RemoteUser& u) override
    {
        // The user is reduced to its id, which goes last, after the six strings in parameter
        // order.
        call = {"sendImage", c, f, i, k, s, t, u.id};
        return ready(QString());
    }
    QFuture<Result<QString>> uploadMusic(const QVariantMap&, SnapshotProvider, const QString& m, const QString& t,
                                         ProgressCallback) override
    {
        // The map, the snapshot provider and the progress callback are left out, as they have no
        // plain string form here; only the two strings can be compared.
        call = {"uploadMusic", m, t};
        return ready(QString());
    }
    QFuture<Result<QJsonObject>> privateChat(const QString& t, const QString& r, const QString& p) override
    {
        call = {"privateChat", t, r, p};
        return ready(QJsonObject{});
    }
    QFuture<Result<QList<PrivateChatModel>>> getPrivateChat(const QString& r, const QString& t) override
    {
        call = {"getPrivateChat", r, t};
        return ready(QList<PrivateChatModel>{});
    }
    QFuture<Result<QJsonObject>> getUserPrivateMsg(const QString& k, const QString& t, const QString& r) override
    {
        call = {"getUserPrivateMsg", k, t, r};
        return ready(QJsonObject{});
    }
    QFuture<Result<QJsonObject>> deleteUserPrivateChat(const QString& k, const QString& t, const QString& r) override
    {
        call = {"deleteUserPrivateChat", k, t, r};
        return ready(QJsonObject{});
    }
    QFuture<Result<QJsonObject>> readUserPrivateMsg(const QString& k, const QString& t, const QString& r) override
    {
        call = {"readUserPrivateMsg", k, t, r};
        return ready(QJsonObject{});
    }
    QFuture<Result<bool>> isRoomFav(const QString& r) override
    {
        call = {"isRoomFav", r};
        return ready(false);
    }
};

// Answers the emoji list with a given result; nothing else is used.
class EmojiFetcher final : public ChatFetcher {
public:
    explicit EmojiFetcher(Result<QList<EmojiResponse>> answer) : m_answer(std::move(answer)) {}

    // The stored answer is copied into a finished future, so repeated calls give the same result.
    QFuture<Result<QList<EmojiResponse>>> getEmojis() override { return QtFuture::makeReadyFuture(m_answer); }

    // From here on, the operations answer with the failure "unused", so a use case that strayed to
    // one of them would get an error instead of a plausible empty value.
    QFuture<Result<RoomDetails>> getRoomDetails(const QString&, const QString&) override { return unused<RoomDetails>(); }
    QFuture<Result<QJsonObject>> getUserInfo(const QString&, const QString&, const QString&) override { return unused<QJsonObject>(); }
    QFuture<Result<bool>> setRoomInfo(const QJsonObject&, const QString&, const QString&) override { return unused<bool>(); }
    QFuture<Result<bool>> changeMeetingRoomPassword(const QString&, const QString&, const QString&) override { return unused<bool>(); }
    QFuture<Result<bool>> adminCommands(const AdminCommands&) override { return unused<bool>(); }
    QFuture<Result<QString>> senImg(const QString&, const QString&, const QString&, const QString&, const QString&,
                                    const QString&, const RemoteUser&) override { return unused<QString>(); }
    QFuture<Result<QString>> uploadMusic(const QVariantMap&, SnapshotProvider, const QString&, const QString&,
                                         ProgressCallback) override { return unused<QString>(); }
    QFuture<Result<QJsonObject>> privateChat(const QString&, const QString&, const QString&) override { return unused<QJsonObject>(); }
    QFuture<Result<QList<PrivateChatModel>>> getPrivateChat(const QString&, const QString&) override { return unused<QList<PrivateChatModel>>(); }
    QFuture<Result<QJsonObject>> getUserPrivateMsg(const QString&, const QString&, const QString&) override { return unused<QJsonObject>(); }
    QFuture<Result<QJsonObject>> deleteUserPrivateChat(const QString&, const QString&, const QString&) override { return unused<QJsonObject>(); }
    QFuture<Result<QJsonObject>> readUserPrivateMsg(const QString&, const QString&, const QString&) override { return unused<QJsonObject>(); }

private:
    // T appears only in the return type, so it cannot be deduced and each caller has to name it.
    template <typename T>
    static QFuture<Result<T>> unused() { return QtFuture::makeReadyFuture(Result<T>::failure(QStringLiteral("unused"))); }

    Result<QList<EmojiResponse>> m_answer;
};

using Invoke = std::function<void(std::shared_ptr<ChatRepo>)>;

} // namespace

// Makes the callable known to Qt's meta-type system so it can be a column of the test table. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace, and before
// the first use of the type in addColumn.
Q_DECLARE_METATYPE(Invoke)

class TestChatUseCases : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the test of the same name and then runs that test once per
    // row. A row pairs a callable that fills a record by position with the list the repository
    // must have recorded. The values are nearly all strings, so a swapped pair would still
    // compile; distinct values in each row make it visible.
    void valuesReachTheRepositoryInPlace_data()
    {
        QTest::addColumn<Invoke>("invoke");
        QTest::addColumn<QStringList>("call");
        // The record has the room before the token, the repository takes the token first: key,
        // room, token must arrive as key, token, room.
        QTest::newRow("user info") << Invoke([](const std::shared_ptr<ChatRepo>& repo) {
            GetUserInfoUseCase{repo}(GetUserInfoModel{"key", "room", "token"});
        }) << QStringList{"getUserInfo", "key", "token", "room"};
        QTest::newRow("private messages") << Invoke([](const std::shared_ptr<ChatRepo>& repo) {
            GetUserPrivateChatMsgUseCase{repo}(GetUserPrivateMsgModel{"chat", "room", "token"});
        }) << QStringList{"getUserPrivateMsg", "chat", "token", "room"};
        // Here the record starts with the token and ends with the chat, so all three values change
        // place: token, room, chat becomes chat, token, room.
        QTest::newRow("read mark") << Invoke([](const std::shared_ptr<ChatRepo>& repo) {
            ReadUserPrivateMessageUseCase{repo}(ReadUserPrivateMessageModel{"token", "room", "chat"});
        }) << QStringList{"readUserPrivateMsg", "chat", "token", "room"};
        // Record and repository agree on the order in this case, so the values must pass through
        // unchanged.
        QTest::newRow("create private chat") << Invoke([](const std::shared_ptr<ChatRepo>& repo) {
            CreatePrivateChatUSeCase{repo}(CreatePrivateChatModel{"token", "room", "partner"});
        }) << QStringList{"privateChat", "token", "room", "partner"};
        // The longest reordering: the path moves from first to second place behind the chat, and
        // "true" moves from sixth to third, ahead of key and style. Of the user, only the id is
        // compared.
        QTest::newRow("picture") << Invoke([](const std::shared_ptr<ChatRepo>& repo) {
            RemoteUser user;
            user.id = "sender";
            SendImgUseCase{repo}(SendImgModel{"/tmp/p.png", "token", "chat", "key", "style", "true", user});
        }) << QStringList{"sendImage", "chat", "/tmp/p.png", "true", "key", "style", "token", "sender"};
        // A file path and a true flag are passed as well, yet the expected call holds just the
        // unchanged JSON, the room and the token.
        QTest::newRow("room settings with file and deletion") << Invoke([](const std::shared_ptr<ChatRepo>& repo) {
            SetRoomDetailsUseCase{repo}(QJsonObject{{"title", "t"}}, "room", "token", QString("/tmp/bg.png"), true);
        }) << QStringList{"setRoomDetails", R"({"title":"t"})", "room", "token"};
    }

    void valuesReachTheRepositoryInPlace()
    {
        QFETCH(Invoke, invoke);
        QFETCH(QStringList, call);
        auto repo = std::make_shared<RecordingRepo>();
        // The returned future is dropped inside the callable and nothing waits here, so the use
        // case has to call the repository before it returns. The repository is new for each row,
        // so no earlier call can satisfy the comparison.
        invoke(repo);
        QCOMPARE(repo->call, call);
    }

    void emojiFailureIsPrinted_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("failure") << true;
        QTest::newRow("success") << false;
    }

    void emojiFailureIsPrinted()
    {
        QFETCH(bool, fails);
        EmojiResponse smile;
        smile.key = QStringLiteral("smile");
        auto fetcher = std::make_shared<EmojiFetcher>(fails ? Result<QList<EmojiResponse>>::failure(QStringLiteral("offline"))
                                                            : Result<QList<EmojiResponse>>::success({smile}));
        QStringList lines;
        // The sink writes into a local list by reference, so it must not outlive this function.
        // The previous sink is kept to be put back.
        const ConsoleSink old = setConsoleSink([&lines](const QString& line) { lines.append(line); });
        auto future = GetEmojisUseCase(fetcher)();
        // The future must be finished while the capturing sink is still installed, so that a line
        // printed on the way to the result is caught.
        future.waitForFinished();
        const auto result = future.result();
        // Restored before the checks, because a failing QVERIFY or QCOMPARE returns from the
        // function at once and would leave a sink that points to a destroyed list.
        setConsoleSink(old);
        if (fails) {
            QVERIFY(result.isFailure());
            QCOMPARE(result.error(), QStringLiteral("offline"));
            // The caller gets the bare error, while the console gets exactly one line with the
            // prefix: "offline" becomes "error load emojis: offline".
            QCOMPARE(lines, QStringList{QStringLiteral("error load emojis: offline")});
        } else {
            QVERIFY(result.isSuccess());
            QCOMPARE(result.value().size(), 1);
            // A successful load must print nothing at all.
            QCOMPARE(lines, QStringList{});
        }
    }
};

// Generates the main function that runs the slots. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestChatUseCases)
#include "tst_chat_use_cases.moc"
