/*
 * Checks how the chat models turn JSON into objects and back: messages, last messages, private
 * chats, presence changes and emoji records. The models are read in two ways, and many tests hold
 * one against the other: fromJson and fromJsonValue give a model whatever comes in and fill gaps
 * with defaults, while tryFromJson and tryFromJsonValue give a result that fails on a malformed
 * payload. The fixtures nest as the models do, a private chat holding a last message, that holding
 * a message, and that holding its sender, so a test makes a bad payload by changing one field of a
 * complete one. The tests build their own models; what outlasts a single read is the sender cache
 * behind MsgModel::fromJson, which is therefore checked against bounds and not exact sizes.
 */
#include "features/chat/data/models/admin_commands.h"
#include "features/chat/data/models/emoji_model.h"
#include "features/chat/data/models/emoji_response.h"
#include "features/chat/data/models/last_msg_model.h"
#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/sender_cache.h"
#include "features/chat/data/models/private_chat_model.h"
#include "features/chat/data/models/private_msg_model.h"
#include "features/chat/data/models/subscribe_user_model.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

namespace {

// An explicit JSON null. QJsonObject::value gives Undefined for a missing key, and that does not
// equal Null, so comparing with this constant also proves that the key was written.
const QJsonValue kNull(QJsonValue::Null);

// The token is a striking text on purpose: tests on the string forms search for it to show that a
// sender's token is not printed.
QJsonObject user(const QString& id, const QString& name = QStringLiteral("Sam"))
{
    // With a badge text, so that the written form reads back to itself.
    return QJsonObject{{"_id", id}, {"username", name}, {"token", "secret-token"}, {"game_number", ""}};
}

// A message in exactly the form toJson writes, with all 11 keys present. The sender goes through
// RemoteUser once, so that it too has the written form; the raw record from user() would not have
// to match in a round trip.
QJsonObject serverMsg()
{
    return QJsonObject{{"type", "msg"}, {"msg", "hello"}, {"key", "k1"}, {"style", "16|fff|1|0|0|1"},
        {"chat", "main"}, {"clientId", "local_1"}, {"token", "t1"}, {"time", "01:05:09"}, {"_id", "m1"},
        {"replay", kNull}, {"user", RemoteUser::fromJson(user("u1")).toJson()}};
}

// The two deleted flags differ, so a reader that took one for the other would show up when the
// model is written back and compared.
QJsonObject lastMsg()
{
    return QJsonObject{{"isRead", false}, {"isUser1Deleted", false}, {"isUser2Deleted", true}, {"_id", "l1"},
        {"chatRef", "c1"}, {"userRef", "u1"}, {"body", serverMsg()}};
}

// Both parties are put in their written form for the same reason as the sender in serverMsg. Their
// ids and names differ, so swapped parties are noticed.
QJsonObject privateChat()
{
    return QJsonObject{{"newMsgs", 2}, {"isUser1Deleted", false}, {"isUser2Deleted", false}, {"_id", "c1"},
        {"roomRef", "r1"}, {"key", "ck"}, {"user1Ref", RemoteUser::fromJson(user("u1")).toJson()},
        {"user2Ref", RemoteUser::fromJson(user("u2", "Max")).toJson()}, {"last", lastMsg()}};
}

// Takes the object by value, so the caller's fixture keeps the key. Removing a key that is not
// there changes nothing.
QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}

// Adds the key or replaces its value in a copy. Passing kNull stores a null, which is a different
// case from without(), where the key is gone; several readers are tested with both.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v)
{
    o.insert(key, v);
    return o;
}

// For times taken from the clock, where only the form can be checked. Hours run from 01 to 12 with
// two digits: "12:00:00" matches, "00:07:03", "13:05:09" and "1:05:09" do not.
bool isClockText(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^(0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9]$"));
    return re.match(t).hasMatch();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name without that ending then runs once for each row, fetching the
// columns by name.
class TestChatMsgModels : public QObject {
    Q_OBJECT
private slots:
    void messageWithOnlyASender()
    {
        // Pins the lenient defaults. Optional texts that are missing come back as present but
        // empty strings, not as nullopt, so code that tests has_value() cannot tell a missing text
        // from an empty one after reading.
        const MsgModel m = MsgModel::fromJson(QJsonObject{{"user", user("u1")}});
        QCOMPARE(m.type, QString());
        QCOMPARE(m.msg, QStringLiteral("un received message"));
        QCOMPARE(m.style, QStringLiteral("15|000|0|0|0"));
        for (const auto& text : {m.key, m.id, m.chat, m.clientId, m.token})
            QCOMPARE(text, std::optional<QString>(QString()));
        QVERIFY(!m.replay);
        QVERIFY(m.user.has_value());
        QCOMPARE(m.user->id, QStringLiteral("u1"));
        QVERIFY2(isClockText(m.time), qPrintable(m.time));
        QVERIFY(!m.isTextStop);
    }

    // Message after message carries its sender's whole record. The lenient read keeps what it read
    // of the senders it saw last, never the fields it does not read, within its bounds of records
    // and bytes; what it gives is always what a fresh read of that record gives.
    void senderCacheKeepsOnlyWhatItReads_data()
    {
        // The first two rows would pile up 200 times a million characters if unread fields were
        // kept. The "read" row has 300 senders with over 20,480 characters each in a field that is
        // read, about 6.1 million in all, so there only the byte bound can hold the cache down.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("senders");
        QTest::newRow("a megabyte-long unknown field") << "unknown" << 200;
        QTest::newRow("an unknown field inside the member file") << "member unknown" << 200;
        QTest::newRow("long fields that are read") << "read" << 300;
        // Goes 500 past the record bound, so not every sender can stay. The cast makes the value
        // an int because Qt Test wants the streamed type to match the column's type.
        QTest::newRow("more senders than records kept") << "small" << int(msg_model_detail::kMaxSenderCacheRecords + 500);
    }
    void senderCacheKeepsOnlyWhatItReads()
    {
        QFETCH(QString, shape);
        QFETCH(int, senders);
        const QString megabyte(1024 * 1024, u'x');
        const QString longRead(20 * 1024, u'i');
        // The largest sizes seen over the whole row. Nothing here clears the cache between rows,
        // so the first samples of a row can still count records left by the row before.
        qsizetype mostBytes = 0;
        qsizetype mostRecords = 0;
        for (int i = 0; i < senders; ++i) {
            // The shape is part of the id, giving ids such as "unknown-0" and "small-0", so a row
            // does not meet senders of an earlier row again.
            QJsonObject sender = user(QStringLiteral("%1-%2").arg(shape).arg(i), QStringLiteral("Sam %1").arg(i));
            QJsonObject member{{"_id", "f1"}, {"bio", "hello"}};
            if (shape == "unknown")
                sender.insert("profile_dump", megabyte);
            else if (shape == "member unknown")
                member.insert("gallery_dump", megabyte);
            else if (shape == "read")
                sender.insert("img", longRead + QString::number(i));
            // Has to come after the branches above: insert stores a copy, so a field added to
            // member later would not reach the sender.
            sender.insert("member", member);
            // Each sender twice in a row: the second read is the kept one.
            for (int pass = 0; pass < 2; ++pass) {
                const MsgModel m = MsgModel::fromJson(QJsonObject{{"msg", "hi"}, {"user", sender}});
                QVERIFY(m.user.has_value());
                QCOMPARE(m.user->toJson(), RemoteUser::fromJson(sender).toJson());
            }
            // Sampled after each sender, since a cache that drops records may be smaller at the
            // end of the loop than it was in the middle.
            const msg_model_detail::SenderCacheUse use = msg_model_detail::senderCacheUse();
            mostBytes = qMax(mostBytes, use.bytes);
            mostRecords = qMax(mostRecords, use.records);
        }
        QVERIFY2(mostBytes <= msg_model_detail::kMaxSenderCacheBytes, qPrintable(QString::number(mostBytes)));
        QVERIFY2(mostRecords <= msg_model_detail::kMaxSenderCacheRecords, qPrintable(QString::number(mostRecords)));
        // A cache that kept nothing would pass both bounds. This rules that out and also keeps the
        // division below from dividing by zero.
        QVERIFY(mostRecords > 0);
        // The "read" row is left out because its img alone has more than 20,000 characters, which
        // rightly counts towards the kept size and exceeds the 4096 limit.
        if (shape != "read") {
            // Small records: what is kept of each is a few hundred bytes, whatever else they carry.
            QVERIFY2(mostBytes / mostRecords < 4096, qPrintable(QString::number(mostBytes / mostRecords)));
        }
    }

    // A kept sender is given again only while the fields a read looks at are unchanged.
    void senderCacheFollowsChangedRecords()
    {
        // The id stays "changing" throughout, so a cache that looked up senders by id alone would
        // keep giving the first record and fail at the first change of a field that is read.
        QJsonObject sender = user(QStringLiteral("changing"), QStringLiteral("Lina"));
        sender.insert("member", QJsonObject{{"_id", "f1"}, {"bio", "first"}});
        // Dereferences the optional sender without a check, which holds because each payload here
        // has a map under "user".
        const auto read = [](const QJsonObject& s) { return *MsgModel::fromJson(QJsonObject{{"user", s}}).user; };
        QCOMPARE(read(sender).username, QStringLiteral("Lina"));
        sender.insert("extra", "ignored");
        QCOMPARE(read(sender).toJson(), RemoteUser::fromJson(sender).toJson());
        sender.insert("username", "Lina 2");
        QCOMPARE(read(sender).username, QStringLiteral("Lina 2"));
        // The member keeps its _id and only its contents change, so the comparison has to look
        // inside the nested object.
        sender.insert("member", QJsonObject{{"_id", "f1"}, {"bio", "second"}, {"unread", 1}});
        QCOMPARE(read(sender).member->bio, QStringLiteral("second"));
        // A field that disappears counts as a change as well: the token must read as empty and not
        // come back from the kept record.
        sender.remove("token");
        QCOMPARE(read(sender).token, QString());
        sender.insert("game_number", "77");
        QCOMPARE(read(sender).gameNumber, std::optional<QString>(QStringLiteral("77")));
    }

    // Odd message payloads: the lenient reader never fails, the strict one refuses exactly the
    // messages without a sender map.
    void malformedMessages_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("strictOk");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("hasReplay");
        QTest::addColumn<QString>("msg");
        // Holds a sender and nothing else, so rows that do not set msg expect the default text "un
        // received message".
        const QJsonObject base{{"user", user("u1")}};
        QTest::newRow("no user") << QJsonObject{{"msg", "x"}} << false << false << false << "x";
        QTest::newRow("user null") << QJsonObject{{"user", kNull}} << false << false << false << "un received message";
        QTest::newRow("user a text") << QJsonObject{{"user", "u1"}} << false << false << false << "un received message";
        QTest::newRow("user a list") << QJsonObject{{"user", QJsonArray{user("u1")}}} << false << false << false
                                     << "un received message";
        // Null counts as absent for both readers. A value of the wrong type does not: the number 5
        // in the next row is read leniently as "5" but refused by the strict reader, even though
        // the sender is fine.
        QTest::newRow("msg null") << with(base, "msg", kNull) << true << true << false << "un received message";
        QTest::newRow("msg a number") << with(base, "msg", 5) << false << true << false << "5";
        QTest::newRow("msg a map") << with(base, "msg", QJsonObject{}) << false << true << false << "un received message";
        QTest::newRow("replay null") << with(base, "replay", kNull) << true << true << false << "un received message";
        // A quote that is no map is dropped by the lenient reader. A quote that is a map without a
        // sender is kept, yet the strict reader refuses the whole message, because its sender rule
        // holds for the quoted message too.
        QTest::newRow("replay a text") << with(base, "replay", "m0") << false << true << false << "un received message";
        QTest::newRow("replay without user") << with(base, "replay", QJsonObject{{"msg", "q"}}) << false << true << true
                                             << "un received message";
        QTest::newRow("replay with user") << with(base, "replay", QJsonObject{{"user", user("u2")}}) << true << true
                                          << true << "un received message";
        // Strictness reaches into the sender: an order given as the text "3" fails the strict
        // read, while the lenient read still yields a user.
        QTest::newRow("sender with a bad field") << QJsonObject{{"user", QJsonObject{{"order", "3"}}}} << false << true
                                                 << false << "un received message";
    }
    void malformedMessages()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(bool, strictOk);
        QFETCH(bool, hasUser);
        QFETCH(bool, hasReplay);
        QFETCH(QString, msg);
        const MsgModel m = MsgModel::fromJson(payload);
        QCOMPARE(m.user.has_value(), hasUser);
        QCOMPARE(bool(m.replay), hasReplay);
        QCOMPARE(m.msg, msg);
        // No row sets a style or a time, so both must come from the defaults whatever else is
        // wrong with the payload.
        QCOMPARE(m.style, MsgModel::defaultStyle());
        QVERIFY(isClockText(m.time));
        QCOMPARE(MsgModel::tryFromJson(payload).isSuccess(), strictOk);
    }

    void nonMapPayloads_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        // The string spells out a JSON object with a sender map. It must stay a plain string; if a
        // reader parsed it, the strict checks below could succeed.
        QTest::newRow("text") << QJsonValue("{\"user\":{}}");
        QTest::newRow("list") << QJsonValue(QJsonArray{serverMsg()});
        QTest::newRow("number") << QJsonValue(1);
        QTest::newRow("bool") << QJsonValue(true);
        QTest::newRow("null") << kNull;
    }
    void nonMapPayloads()
    {
        QFETCH(QJsonValue, payload);
        // The lenient result for a non-map is a model of defaults, the same as for an empty
        // object. Callers who need to know that the payload was unusable have to take the strict
        // reader.
        QCOMPARE(MsgModel::fromJsonValue(payload).msg, MsgModel::unreceivedMsg());
        QVERIFY(MsgModel::tryFromJsonValue(payload).isFailure());
        QVERIFY(LastMsgModel::tryFromJsonValue(payload).isFailure());
        QCOMPARE(LastMsgModel::fromJsonValue(payload).id, QString());
        QVERIFY(PrivateChatModel::tryFromJsonValue(payload).isFailure());
        QCOMPARE(PrivateChatModel::fromJsonValue(payload).key, QString());
        QVERIFY(PrivateMsgModel::tryFromJsonValue(payload).isFailure());
        QVERIFY(!PrivateMsgModel::fromJsonValue(payload).msg.has_value());
        QVERIFY(SubscribeUserModel::tryFromJsonValue(payload).isFailure());
        QCOMPARE(SubscribeUserModel::fromJsonValue(payload).type, QString());
        QVERIFY(!EmojiResponse::fromJsonValue(payload).key.has_value());
    }

    void messageRoundTrip()
    {
        const QJsonObject server = serverMsg();
        MsgModel m = MsgModel::fromJson(server);
        QCOMPARE(m.time, QStringLiteral("01:05:09"));
        // Full equality of the objects, so an extra, missing or renamed key in toJson fails here
        // as well as a changed value.
        QCOMPARE(m.toJson(), server);
        // The stop flag is local state: it is never written and reads back false.
        m.isTextStop = true;
        QVERIFY(!m.toJson().contains(QLatin1String("isTextStop")));
        QVERIFY(!MsgModel::fromJson(m.toJson()).isTextStop);
    }

    void builtMessageWritesAbsentValuesAsNull()
    {
        // The positional arguments are chat, msg, style, time and type. They are all texts, so two
        // of them swapped would still compile. The time is passed empty here.
        const MsgModel m(std::nullopt, QStringLiteral("hi"), MsgModel::defaultStyle(), QString(), QStringLiteral("msg"),
            {.key = QStringLiteral("ck"), .user = RemoteUser::fromJson(user("u1"))});
        const QJsonObject json = m.toJson();
        // Absent values do not shrink the object: six keys have a value here (type, msg, style,
        // time, key, user) and five are null, which makes 11.
        QCOMPARE(json.size(), 11);
        for (const char* k : {"chat", "clientId", "token", "_id", "replay"})
            QCOMPARE(json.value(k), kNull);
        QCOMPARE(json.value("key"), QJsonValue("ck"));
        QCOMPARE(json.value("user").toObject().value("_id"), QJsonValue("u1"));
        QVERIFY(isClockText(json.value("time").toString()));
        // Read back, absent texts take the reader's defaults.
        const MsgModel back = MsgModel::fromJson(json);
        // Writing and reading back is not neutral for absent texts: nullopt is written as null and
        // returns as an empty string.
        for (const auto& text : {back.chat, back.clientId, back.token, back.id})
            QCOMPARE(text, std::optional<QString>(QString()));
        QCOMPARE(back.key, m.key);
        // Holds only if the empty time was filled in when m was built. Had toJson filled it in,
        // m.time would still be empty.
        QCOMPARE(back.time, m.time);
    }

    void messageWithoutSenderIsWrittenWithNull()
    {
        const MsgModel m(QStringLiteral("main"), QStringLiteral("hi"), MsgModel::defaultStyle(), QStringLiteral("01:00:00"),
            QStringLiteral("msg"));
        // A message without a sender can be built and written, but the strict reader does not
        // accept what was written. Only the lenient reader can take such a message back.
        QCOMPARE(m.toJson().value("user"), kNull);
        QVERIFY(MsgModel::tryFromJson(m.toJson()).isFailure());
    }

    void quotedMessagesNest()
    {
        // The chain is built from the innermost message outwards, because a quote is held through
        // a shared pointer to a const message and cannot be changed once it is wrapped.
        const MsgModel inner(QStringLiteral("main"), QStringLiteral("first"), MsgModel::defaultStyle(),
            QStringLiteral("01:00:00"), QStringLiteral("msg"), {.user = RemoteUser::fromJson(user("u3"))});
        const MsgModel middle(QStringLiteral("main"), QStringLiteral("second"), MsgModel::defaultStyle(),
            QStringLiteral("01:00:01"), QStringLiteral("msg"),
            {.replay = std::make_shared<const MsgModel>(inner), .user = RemoteUser::fromJson(user("u2"))});
        const MsgModel outer(QStringLiteral("main"), QStringLiteral("third"), MsgModel::defaultStyle(),
            QStringLiteral("01:00:02"), QStringLiteral("msg"),
            {.replay = std::make_shared<const MsgModel>(middle), .user = RemoteUser::fromJson(user("u1"))});
        const QJsonObject json = outer.toJson();
        const QJsonObject r1 = json.value("replay").toObject();
        const QJsonObject r2 = r1.value("replay").toObject();
        QCOMPARE(r1.value("msg"), QJsonValue("second"));
        QCOMPARE(r2.value("msg"), QJsonValue("first"));
        QCOMPARE(r2.value("user").toObject().value("_id"), QJsonValue("u3"));
        QCOMPARE(r2.value("replay"), kNull);

        const auto back = MsgModel::tryFromJson(json);
        QVERIFY(back.isSuccess());
        // Both links are checked before the lines below go through them; a lost quote then fails
        // the test instead of dereferencing a null pointer.
        QVERIFY(back.value().replay && back.value().replay->replay);
        QCOMPARE(back.value().replay->replay->msg, QStringLiteral("first"));
        QCOMPARE(back.value().replay->replay->user->id, QStringLiteral("u3"));
        // A time that is present must survive at every depth and not be replaced by the current
        // clock time.
        QCOMPARE(back.value().replay->replay->time, QStringLiteral("01:00:00"));
    }

    // Quote chains: the allowed depth reads whole; a deeper one (up to what the JSON parser lets
    // through) is cut instead of exhausting the stack, and the strict reader refuses it.
    void quoteChainDepth_data()
    {
        // quotes counts the links and levelsRead the messages, so a whole chain has one level more
        // than it has quotes: 2 quotes give 3 levels.
        QTest::addColumn<int>("quotes");
        QTest::addColumn<int>("levelsRead");
        QTest::addColumn<bool>("strictOk");
        QTest::newRow("two") << 2 << 3 << true;
        QTest::newRow("at the limit") << MsgModel::kMaxQuoteDepth << MsgModel::kMaxQuoteDepth + 1 << true;
        // With one quote over the limit the chain has kMaxQuoteDepth + 2 messages, and the lenient
        // reader gives the outer kMaxQuoteDepth + 1 of them.
        QTest::newRow("one too many") << MsgModel::kMaxQuoteDepth + 1 << MsgModel::kMaxQuoteDepth + 1 << false;
        // 1000 quotes make 1001 nested messages, and the innermost sender adds one more level.
        // That stays under the 1024 levels QJsonDocument accepts, so the chain does reach the
        // model's own limit.
        QTest::newRow("hostile") << 1000 << MsgModel::kMaxQuoteDepth + 1 << false;
    }
    void quoteChainDepth()
    {
        QFETCH(int, quotes);
        QFETCH(int, levelsRead);
        QFETCH(bool, strictOk);
        // Builds the nested text by hand: quotes + 1 opened objects, a null for the innermost
        // replay, then as many closing braces. For 2 quotes that is three openings, "null" and
        // "}}}".
        QByteArray text;
        for (int i = 0; i <= quotes; ++i)
            text += R"({"user":{"_id":"u"},"msg":"m","replay":)";
        text += "null";
        text += QByteArray(quotes + 1, '}');
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        // If the parser refused the text, doc.object() would be empty and the count below would
        // measure a default message instead of the chain.
        QVERIFY(doc.isObject());
        const MsgModel read = MsgModel::fromJson(doc.object());
        int levels = 0;
        // Follows the quotes with raw pointers, which stay valid because read owns the chain for
        // the whole loop. The outermost message counts as the first level.
        for (const MsgModel* m = &read; m; m = m->replay.get())
            ++levels;
        QCOMPARE(levels, levelsRead);
        QCOMPARE(MsgModel::tryFromJson(doc.object()).isSuccess(), strictOk);
    }

    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // On the 12-hour clock hour 0 is shown as 12 and hour 13 as 01. The text has no morning or
        // afternoon mark, so 01:05:09 and 13:05:09 give the same text and it cannot be turned back
        // into a time of day.
        QTest::newRow("midnight") << QTime(0, 0, 0) << "12:00:00";
        QTest::newRow("small hours") << QTime(0, 7, 3) << "12:07:03";
        QTest::newRow("morning") << QTime(9, 1, 2) << "09:01:02";
        QTest::newRow("noon") << QTime(12, 30, 5) << "12:30:05";
        QTest::newRow("afternoon") << QTime(13, 5, 9) << "01:05:09";
        QTest::newRow("last second") << QTime(23, 59, 59) << "11:59:59";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(MsgModel::clockText(time), text);
    }

    void copyWithReplacesOnlyTheGivenFields()
    {
        MsgModel m = MsgModel::fromJson(serverMsg());
        // Set so that the check below means something: the copy must start with the flag off and
        // not inherit it from the source.
        m.isTextStop = true;
        const MsgModel copy = m.copyWith({.key = QStringLiteral("k2"), .msg = QStringLiteral("edited")});
        QCOMPARE(copy.key, std::optional<QString>(QStringLiteral("k2")));
        QCOMPARE(copy.msg, QStringLiteral("edited"));
        QVERIFY(!copy.isTextStop);
        QJsonObject expected = serverMsg();
        expected.insert("key", "k2");
        expected.insert("msg", "edited");
        QCOMPARE(copy.toJson(), expected);
        // With nothing given, the copy writes the same JSON as the source. The stop flag is not
        // part of that JSON, so this does not show whether it was carried over.
        QCOMPARE(m.copyWith({}).toJson(), serverMsg());
    }

    void messageEquality_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("equal");
        // Each row changes one field of the same message. Style, type, _id and the sender's name
        // do not count for equality; the sender's id, time, key, clientId and text do. Two
        // messages with different server ids can therefore compare equal, which matters wherever
        // == is used to find or merge messages.
        QTest::newRow("other style") << "style" << QJsonValue("1|1|1|1|1") << true;
        QTest::newRow("other type") << "type" << QJsonValue("img") << true;
        QTest::newRow("other id") << "_id" << QJsonValue("m9") << true;
        QTest::newRow("sender renamed") << "user" << QJsonValue(user("u1", "Other")) << true;
        QTest::newRow("other sender") << "user" << QJsonValue(user("u2")) << false;
        QTest::newRow("other time") << "time" << QJsonValue("02:00:00") << false;
        QTest::newRow("other key") << "key" << QJsonValue("k9") << false;
        QTest::newRow("other client id") << "clientId" << QJsonValue("local_9") << false;
        QTest::newRow("other text") << "msg" << QJsonValue("bye") << false;
    }
    void messageEquality()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, equal);
        const MsgModel a = MsgModel::fromJson(serverMsg());
        const MsgModel b = MsgModel::fromJson(with(serverMsg(), key, value));
        QCOMPARE(a == b, equal);
    }

    void messageTextFormHidesTheToken()
    {
        const QString text = MsgModel::fromJson(serverMsg()).toString();
        // The expected start stops right after "token: ", so the test leaves open what is shown in
        // the token's place.
        QVERIFY2(text.startsWith(QLatin1String("MsgModel{type: msg, msg: hello, style: 16|fff|1|0|0|1, chat: main, token: ")),
            qPrintable(text));
        QVERIFY(text.contains(QLatin1String(", time: 01:05:09, isTextStop: false, key: k1, id: m1, clientId: local_1, "
                                            "replay: null, user: RemoteUser{")));
        // The comma ties the search to the message token, which is "t1" and would be followed by a
        // comma in this list. The next line covers the sender's token inside the nested user text.
        QVERIFY(!text.contains(QLatin1String("t1,")));
        QVERIFY(!text.contains(QLatin1String("secret-token")));
    }

    void privateChatReading_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        // Otherwise a piece of text that the error must contain, so the failure has to name the
        // field at fault.
        QTest::addColumn<QString>("error"); // empty: the strict reader accepts it
        QTest::newRow("complete") << privateChat() << "";
        // last may be missing or null, but once it is there it must be complete: the rows below
        // break it at its own level, in its body and in the body's sender, and the failure has to
        // reach the chat.
        QTest::newRow("no last") << without(privateChat(), "last") << "";
        QTest::newRow("last null") << with(privateChat(), "last", kNull) << "";
        QTest::newRow("no newMsgs") << without(privateChat(), "newMsgs") << "newMsgs";
        QTest::newRow("newMsgs null") << with(privateChat(), "newMsgs", kNull) << "newMsgs";
        // Searched with its quotation marks, so an error that merely contains the letters "key"
        // does not pass.
        QTest::newRow("no key") << without(privateChat(), "key") << "\"key\"";
        QTest::newRow("party a text") << with(privateChat(), "user2Ref", "u2") << "user2Ref";
        QTest::newRow("no party") << without(privateChat(), "user1Ref") << "user1Ref";
        QTest::newRow("last a text") << with(privateChat(), "last", "l1") << "last";
        QTest::newRow("last without body") << with(privateChat(), "last", without(lastMsg(), "body")) << "body";
        QTest::newRow("last body without user") << with(privateChat(), "last",
            with(lastMsg(), "body", without(serverMsg(), "user"))) << "user";
        QTest::newRow("newMsgs as text") << with(privateChat(), "newMsgs", "3") << "newMsgs";
    }
    void privateChatReading()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, error);
        const auto strict = PrivateChatModel::tryFromJson(payload);
        if (error.isEmpty()) {
            // The message argument can be evaluated even when the check passes, so error() is
            // asked for only when there is a failure.
            QVERIFY2(strict.isSuccess(), qPrintable(strict.isFailure() ? strict.error() : QString()));
        } else {
            QVERIFY(strict.isFailure());
            QVERIFY2(strict.error().contains(error), qPrintable(strict.error()));
        }
        // The lenient reader takes every one of them.
        const PrivateChatModel chat = PrivateChatModel::fromJson(payload);
        QCOMPARE(chat.id, QStringLiteral("c1"));
    }

    void privateChatDefaults()
    {
        const PrivateChatModel noLast = PrivateChatModel::fromJson(without(privateChat(), "last"));
        QVERIFY(!noLast.last.has_value());
        QCOMPARE(noLast.toJson().value("last"), kNull);
        QCOMPARE(PrivateChatModel::fromJson(without(privateChat(), "newMsgs")).newMsgs, 0);
        // The lenient reader turns the text "3" into the number 3, the same payload that the
        // strict reader refuses in the table above.
        QCOMPARE(PrivateChatModel::fromJson(with(privateChat(), "newMsgs", "3")).newMsgs, 3);
        // A party is not optional in the model: an unusable one becomes a user with an empty id,
        // whereas an unusable last becomes nullopt. Callers must check the id to notice it.
        const PrivateChatModel badParty = PrivateChatModel::fromJson(with(privateChat(), "user2Ref", "u2"));
        QCOMPARE(badParty.user2Ref.id, QString());
        QVERIFY(!PrivateChatModel::fromJson(with(privateChat(), "last", "l1")).last.has_value());
    }

    void privateChatRoundTrip()
    {
        const QJsonObject server = privateChat();
        const PrivateChatModel chat = PrivateChatModel::fromJson(server);
        QCOMPARE(chat.user2Ref.name(), QStringLiteral("Max"));
        QVERIFY(chat.last.has_value());
        QCOMPARE(chat.last->body.msg, QStringLiteral("hello"));
        QCOMPARE(chat.toJson(), server);
        QVERIFY(chat.toString().startsWith(QLatin1String("PrivateChatModel{newMsgs: 2, isUser1Deleted: false, "
                                                         "isUser2Deleted: false, id: c1, roomRef: r1, key: ck, user1Ref: ")));
        // Covers three senders at once, as both parties and the sender of the last message carry
        // this token.
        QVERIFY(!chat.toString().contains(QLatin1String("secret-token")));
    }

    void lastMessageReading()
    {
        QCOMPARE(LastMsgModel::fromJson(lastMsg()).toJson(), lastMsg());
        QVERIFY(LastMsgModel::tryFromJson(lastMsg()).isSuccess());
        // Each of the seven keys is required by the strict reader, and its error names the missing
        // one. The lenient reader must lose only that field: without "isRead", for example,
        // chatRef is still "c1".
        for (const char* key : {"isRead", "isUser1Deleted", "isUser2Deleted", "_id", "chatRef", "userRef", "body"}) {
            const auto read = LastMsgModel::tryFromJson(without(lastMsg(), key));
            QVERIFY2(read.isFailure() && read.error().contains(QLatin1String(key)), key);
            QCOMPARE(LastMsgModel::fromJson(without(lastMsg(), key)).chatRef,
                QString::fromLatin1(key) == QLatin1String("chatRef") ? QString() : QStringLiteral("c1"));
        }
    }

    void privateMessageReading()
    {
        const QJsonObject full{{"chat", privateChat()}, {"msg", lastMsg()}};
        const auto read = PrivateMsgModel::tryFromJson(full);
        QVERIFY(read.isSuccess());
        QCOMPARE(read.value().chat.key, QStringLiteral("ck"));
        QVERIFY(read.value().msg.has_value());
        QCOMPARE(read.value().toJson(), full);

        // A missing msg is allowed in both readers and is written as null, so the written object
        // has the key although the payload did not.
        const PrivateMsgModel noMsg = PrivateMsgModel::fromJson(QJsonObject{{"chat", privateChat()}});
        QVERIFY(!noMsg.msg.has_value());
        QCOMPARE(noMsg.toJson().value("msg"), kNull);
        QVERIFY(PrivateMsgModel::tryFromJson(QJsonObject{{"chat", privateChat()}}).isSuccess());

        // The chat is required and is itself read strictly, so a chat without newMsgs fails the
        // whole payload. msg may be missing, but a value of the wrong type is refused.
        QVERIFY(PrivateMsgModel::tryFromJson(QJsonObject{{"msg", lastMsg()}}).isFailure());
        QVERIFY(PrivateMsgModel::tryFromJson(QJsonObject{{"chat", "c1"}, {"msg", lastMsg()}}).isFailure());
        QVERIFY(PrivateMsgModel::tryFromJson(QJsonObject{{"chat", without(privateChat(), "newMsgs")}}).isFailure());
        QVERIFY(PrivateMsgModel::tryFromJson(QJsonObject{{"chat", privateChat()}, {"msg", "x"}}).isFailure());
        // The lenient reader keeps what it can.
        const PrivateMsgModel lenient = PrivateMsgModel::fromJson(QJsonObject{{"chat", "c1"}, {"msg", lastMsg()}});
        // The unusable chat becomes a blank one and does not take the readable message down with
        // it.
        QCOMPARE(lenient.chat.key, QString());
        QVERIFY(lenient.msg.has_value());
        QCOMPARE(lenient.msg->body.msg, QStringLiteral("hello"));
    }

    void presenceChange()
    {
        const QJsonObject server{{"data", RemoteUser::fromJson(user("u1")).toJson()}, {"type", "new-user"}};
        const auto read = SubscribeUserModel::tryFromJson(server);
        QVERIFY(read.isSuccess());
        QCOMPARE(read.value().data.id, QStringLiteral("u1"));
        QCOMPARE(read.value().type, QStringLiteral("new-user"));
        QCOMPARE(read.value().toJson(), server);

        // Both fields are required, and a null type is refused. That is stricter than a message's
        // msg, where null passes as absent.
        QVERIFY(SubscribeUserModel::tryFromJson(without(server, "data")).isFailure());
        QVERIFY(SubscribeUserModel::tryFromJson(with(server, "data", "u1")).isFailure());
        QVERIFY(SubscribeUserModel::tryFromJson(without(server, "type")).isFailure());
        QVERIFY(SubscribeUserModel::tryFromJson(with(server, "type", kNull)).isFailure());
        const SubscribeUserModel lenient = SubscribeUserModel::fromJson(QJsonObject{{"data", "u1"}, {"type", 3}});
        QCOMPARE(lenient.data.id, QString());
        // As with message texts, the lenient reader turns a number into its text, so the type 3
        // becomes "3".
        QCOMPARE(lenient.type, QStringLiteral("3"));
    }

    void clearAllCommandCarriesNothingElse()
    {
        // Names only three members, so the rest take their defaults. The checks below pin those
        // defaults: a changed one would make this command carry more than it was given.
        const AdminCommands cmd{.roomId = QStringLiteral("r1"), .token = QStringLiteral("t"), .type = QStringLiteral("clear-all")};
        QCOMPARE(cmd.userId, QString());
        QCOMPARE(cmd.msg, QString());
        QVERIFY(!cmd.publicChat && !cmd.isJoker);
        QVERIFY(!cmd.durationHours && !cmd.privateChat && !cmd.mic && !cmd.camera);
    }

    void emojiReading_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QJsonObject>("written");
        QTest::addColumn<bool>("strictOk");
        const QJsonObject full{{"_id", "e1"}, {"key", "smile"}, {"path", "emoji/1.png"}, {"order", 2},
            {"category", "faces"}, {"creationDate", "2024-01-01"}, {"__v", 0}};
        const QJsonObject allNull{{"_id", kNull}, {"key", kNull}, {"path", kNull}, {"order", kNull},
            {"category", kNull}, {"creationDate", kNull}, {"__v", kNull}};
        QTest::newRow("complete") << full << full << true;
        // No emoji field is required, so an empty object passes the strict reader. Missing fields
        // stay unset and are written as null, unlike a message's texts, which read back as empty
        // strings.
        QTest::newRow("empty") << QJsonObject{} << allNull << true;
        QTest::newRow("nulls") << allNull << allNull << true;
        // "2" is read leniently as the number 2, so the written form equals the complete record.
        // "two" in the next row becomes null and not 0, which keeps a bad order apart from a real
        // zero.
        QTest::newRow("order as text") << with(full, "order", "2") << full << false;
        QTest::newRow("order garbage") << with(full, "order", "two") << with(full, "order", kNull) << false;
        QTest::newRow("key a map") << with(full, "key", QJsonObject{}) << with(full, "key", kNull) << false;
    }
    void emojiReading()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QJsonObject, written);
        QFETCH(bool, strictOk);
        QCOMPARE(EmojiResponse::fromJson(payload).toJson(), written);
        QCOMPARE(EmojiResponse::tryFromJson(payload).isSuccess(), strictOk);
    }

    void emojiPanelEntry()
    {
        const EmojiResponse r = EmojiResponse::fromJson(
            QJsonObject{{"_id", "e1"}, {"key", "smile"}, {"path", "emoji/1.png"}, {"order", 2}, {"category", "faces"}});
        // key becomes emojiName, path emojiExt, category emojiGroup and order emojiGroupNumber,
        // while size is 0. The parentheses around the object are needed because the macro would
        // otherwise split its arguments at the commas inside the braces.
        QCOMPARE(EmojiModel::fromResponse(r).toJson(),
            (QJsonObject{{"emojiName", "smile"}, {"emojiExt", "emoji/1.png"}, {"emojiGroup", "faces"}, {"size", 0},
                {"emojiGroupNumber", 2}}));
        // Unset fields turn into empty texts and 0 here, so a panel entry no longer shows whether
        // the order was missing or really 0.
        QCOMPARE(EmojiModel::fromResponse(EmojiResponse{}).toJson(),
            (QJsonObject{{"emojiName", ""}, {"emojiExt", ""}, {"emojiGroup", ""}, {"size", 0}, {"emojiGroupNumber", 0}}));
    }
};

// Runs the tests without creating an application object, so a test added here must not rely on
// one, for instance for an event loop. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestChatMsgModels)
#include "tst_chat_msg_models.moc"
