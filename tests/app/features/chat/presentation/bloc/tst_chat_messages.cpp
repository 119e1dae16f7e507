// Public and private messages of the room controller against the test backend: the optimistic row
// and its replacement by the server's copy, the hidden buffer while text is stopped, ignored
// senders, the style text, mentions and message sounds, malformed messages, image deletion, and
// the pieces of a message text.

#include "joined_room.h"

#include "core/general_info/general_info.h"
#include "features/chat/presentation/bloc/message_store_bound.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/message_row_views.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

namespace {

// Serves two purposes: the chat field expected in a sent message and the event name under which
// raw payloads are emitted. foreignMessage spells the same key out as a literal, so the two have
// to change together.
const QString kMainChat = QStringLiteral("chat-main-1");

// A row without an id and a row with an empty id both give an empty string here. Where the
// difference matters, as for a public notice, the test asks id.has_value() instead.
QString rowKey(const HomeModel& row) { return row.id.value_or(QString()); }

// Comparing the whole key list checks count, order and identity in one step, so an extra or
// misplaced row fails just as a missing one does.
QStringList rowKeys(const QList<HomeModel>& rows)
{
    QStringList keys;
    for (const HomeModel& r : rows)
        keys << rowKey(r);
    return keys;
}

// The text sits two levels deep in the view, as msg inside the msg map. A missing level gives an
// empty string rather than an error, so a row of another shape shows up as a text mismatch.
QString rowText(const HomeModel& row) { return rowView(row).value(QStringLiteral("msg")).toMap().value(QStringLiteral("msg")).toString(); }

// A public message of another member as the server stores it.
QJsonObject foreignMessage(const QString& key, const QString& text, const QString& senderId = QStringLiteral("u-admin"))
{
    // The client id is built from the key and the sender, for example local_msg-a_u-admin. Calling
    // this twice with the same key and sender therefore gives a second copy of the same message,
    // which the replacement tests use with a changed text. The username stays Lina whatever the
    // sender id is.
    return {{"type", "msg"},
            {"msg", text},
            {"style", "15|000|0|0|0|1"},
            {"time", "2026-01-01 10:00:00.000"},
            {"key", key},
            {"_id", key},
            {"chat", "chat-main-1"},
            {"clientId", "local_" + key + "_" + senderId},
            {"user", QJsonObject{{"_id", senderId}, {"username", "Lina"}, {"img", "icon-5"}}}};
}

// A compact picture of the pieces of a message text.
QStringList describe(const QVariantList& pieces)
{
    QStringList out;
    for (const QVariant& v : pieces) {
        const QVariantMap p = v.toMap();
        const QString kind = p.value("kind").toString();
        if (kind == "text") {
            out << "text:" + p.value("text").toString();
        } else if (kind == "richText") {
            QStringList words;
            for (const QVariant& s : p.value("spans").toList()) {
                const QVariantMap span = s.toMap();
                // Drops the last character of the span, which is expected to be the separator
                // after the word; join(' ') puts a single space back. An empty span would break
                // the precondition of chopped(1).
                const QString word = span.value("text").toString().chopped(1);
                words << (span.value("link").toBool() ? "[" + word + "]" : word);
            }
            out << "rich:" + words.join(' ');
        } else if (kind == "emoji") {
            // Keeps the size and the file name alone, so uploads/emoji/smile.png at size 60 reads
            // emoji60:smile.png and the expectation does not depend on the server's base address.
            out << "emoji" + p.value("size").toString() + ":" + p.value("url").toString().section('/', -1);
        } else {
            // Other kinds, such as the asset placeholder for an unknown code, appear under their
            // bare kind name.
            out << kind;
        }
    }
    return out;
}

} // namespace

// One backend process serves the whole run, while the room is built anew by init() and torn down
// by cleanup() around every test function and data row. State outside the room object therefore
// has to be reset by hand in init(), or it leaks into the next row.
class tst_ChatMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Declared after the backend so that it is destroyed before it; the room is constructed from a
    // reference to that backend.
    std::unique_ptr<JoinedRoom> m_room;

    // Usable only between init() and cleanup(), since m_room is null outside them.
    ChatBloc& bloc() { return *m_room->bloc; }

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    // The flag is inverted on the wire: holding means echo is false. With echoes held, the
    // temporary row stays observable even while a QTRY macro runs the event loop.
    void holdEchoes(bool hold) { control("POST", "/__test/room/messages/config", QJsonObject{{"echo", !hold}}); }
    // Delivers the server copies held back so far. In these tests they carry the keys msg-1, msg-2
    // in the order of sending.
    void releaseEchoes() { control("POST", "/__test/room/messages/release", QJsonObject{}); }
    // The payload travels through the backend and arrives over the socket, so callers must wait
    // with a QTRY macro before looking at the rows. The control reply is not checked; a failed
    // request shows up as a timeout in that later wait.
    void serverMessage(const QJsonValue& payload) { control("POST", "/__test/room/message", QJsonObject{{"payload", payload}}); }

    // Types the text and presses send on the public page; gives the new message's client id.
    QString sendPublic(const QString& text)
    {
        // Index 0 sends from the public page, index 1 from the private one. The record list must
        // have changed by the time sendMsgBtn returns, because it is read without waiting.
        bloc().msgController.text = text;
        const int before = int(bloc().publicChatMessages.size());
        bloc().sendMsgBtn(0);
        // A text that cleans down to nothing adds no record. Without this check the client id of
        // the previous message would be returned as if it were the new one.
        if (bloc().publicChatMessages.size() == before)
            return {};
        return bloc().publicChatMessages.last().clientId.value_or(QString());
    }
    void setSetting(const QString& key, const QString& value) { RoomSession::instance().setGeneralSettingValue(key, value); }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        // A failure in initTestCase makes Qt Test skip all the test functions, so a backend that
        // did not start is reported once with its own error text instead of as a series of
        // timeouts.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
    }

    void init()
    {
        // The order matters: first the server's state, then the client's stores, and only then a
        // new room that enters on the clean state. Entering earlier would load what the previous
        // test left behind.
        QVERIFY(control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        // These are process-wide values, and styleText sets them. Clearing them and restoring
        // black keeps the style of one row from colouring the messages of the next.
        GeneralInfo::cachedBold.reset();
        GeneralInfo::cachedItalic.reset();
        GeneralInfo::cachedUnderline.reset();
        GeneralInfo::textColor = QColor(0, 0, 0);
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
    }

    void cleanup()
    {
        // Qt Test calls this after a failed test too, so a check that returns early from a test
        // still leads to the room being left before it is destroyed.
        m_room->leave();
        m_room.reset();
    }

    // ---- the optimistic row -------------------------------------------------------------------

    void ownMessageShowsAtOnceAndIsReplacedInPlace()
    {
        // Must come before the send; otherwise the server's copy could replace the temporary row
        // during the first wait below.
        holdEchoes(true);
        const int pushesBefore = bloc().roomMsgsController->pushCount();
        const QString clientId = sendPublic("hello room");
        QVERIFY(clientId.startsWith("local_"));
        QVERIFY(clientId.endsWith("_" + m_room->ownId));

        // Shown before anything was sent, under its temporary key; the composer is empty.
        QCOMPARE(rowKeys(bloc().listRoomMsg), QStringList{"temp_" + clientId});
        QCOMPARE(rowText(bloc().listRoomMsg.first()), QString("hello room"));
        QVERIFY(bloc().msgController.text.isEmpty());
        // Exactly one push for the new row: the view is told at once, and not twice.
        QCOMPARE(bloc().roomMsgsController->pushCount(), pushesBefore + 1);

        // Another member's message arrives while the own copy is still on its way.
        serverMessage(foreignMessage("msg-other", "hi"));
        // The foreign row lands behind the own temporary one. The later echo therefore has to be
        // placed at index 0, which tells replacing apart from removing and appending.
        QTRY_COMPARE(bloc().listRoomMsg.size(), 2);

        // The release further down needs a message the server already holds, so the test waits for
        // its arrival here.
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        const QJsonObject sent = m_room->received("send-msg").first()["args"][0].toObject();
        QCOMPARE(sent["clientId"].toString(), clientId);
        QCOMPARE(sent["chat"].toString(), kMainChat);
        QCOMPARE(sent["type"].toString(), QString("msg"));
        QCOMPARE(sent["msg"].toString(), QString("hello room"));
        // isNull() is false for a missing field, so this asks for an explicit null key. The key is
        // assigned by the server; until then the client id is what identifies the message.
        QVERIFY(sent["key"].isNull());
        QCOMPARE(sent["user"]["_id"].toString(), m_room->ownId);
        QVERIFY(!sent["user"].toObject().contains("password"));

        releaseEchoes();
        QTRY_COMPARE(rowKey(bloc().listRoomMsg.first()), QString("msg-1"));
        // Replaced where it was, not added again.
        QCOMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-1", "msg-other"}));
        QCOMPARE(bloc().publicChatMessages.size(), 2);
        // The record list and the row list are separate and both must take over the server's key,
        // while the client id stays as the link between the two copies.
        QCOMPARE(bloc().publicChatMessages.first().key.value_or(QString()), QString("msg-1"));
        QCOMPARE(bloc().listRoomMsg.first().clientId.value_or(QString()), clientId);
        QVERIFY(rowView(bloc().listRoomMsg.first()).value("itsMe").toBool());
        QVERIFY(!rowView(bloc().listRoomMsg.at(1)).value("itsMe").toBool());
        // The own echo plays no sound.
        QCOMPARE(m_room->soundsPlayed(), QStringList());
    }

    void eachEchoReplacesOnlyItsOwnRow()
    {
        holdEchoes(true);
        const QString first = sendPublic("one");
        const QString second = sendPublic("two");
        // Both are sent without a pause between them. Equal client ids would leave the two echoes
        // unable to tell which row is theirs.
        QVERIFY(first != second);
        QCOMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"temp_" + first, "temp_" + second}));
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 2);
        releaseEchoes();
        QTRY_COMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-1", "msg-2"}));
        QCOMPARE(rowText(bloc().listRoomMsg.at(0)), QString("one"));
        QCOMPARE(rowText(bloc().listRoomMsg.at(1)), QString("two"));
        // A later copy under the same key replaces that row again.
        QJsonObject again = m_room->received("send-msg").first()["args"][0].toObject();
        // By now the row is stored under msg-1 instead of its temporary key, so this copy checks
        // that a row can still be found after its key changed once.
        again.insert("key", "msg-1");
        again.insert("msg", "one, edited");
        serverMessage(again);
        QTRY_COMPARE(rowText(bloc().listRoomMsg.at(0)), QString("one, edited"));
        QCOMPARE(bloc().listRoomMsg.size(), 2);
    }

    void echoWithoutKeyKeepsTheTemporaryKey()
    {
        holdEchoes(true);
        const QString clientId = sendPublic("no key");
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        QJsonObject echo = m_room->received("send-msg").first()["args"][0].toObject();
        // An empty key must not become the row's id, as the row would then no longer be
        // addressable by its temporary key.
        echo.insert("key", "");
        echo.insert("user", QJsonObject{{"_id", m_room->ownId}, {"username", "Tester"}});
        serverMessage(echo);
        // The fallback "none" separates a missing key from an empty one, so the wait ends only
        // when the echo has written its empty key into the record. The row is compared after that,
        // when a wrong replacement would already be visible.
        QTRY_COMPARE(bloc().publicChatMessages.first().key.value_or("none"), QString());
        QCOMPARE(rowKeys(bloc().listRoomMsg), QStringList{"temp_" + clientId});
    }

    void hiddenBufferWhileTextIsStopped_data()
    {
        // The two rows differ in where the temporary row is when its echo comes: still in the
        // hidden buffer, or already moved to the visible list.
        QTest::addColumn<bool>("resumeBeforeEcho");
        QTest::newRow("echo arrives while stopped") << false;
        QTest::newRow("text resumed before the echo") << true;
    }
    void hiddenBufferWhileTextIsStopped()
    {
        QFETCH(bool, resumeBeforeEcho);
        holdEchoes(resumeBeforeEcho);
        serverMessage(foreignMessage("msg-before", "before"));
        QTRY_COMPARE(bloc().listRoomMsg.size(), 1);

        // The same event stops and resumes the text, and it is handled asynchronously, hence the
        // wait on the flag before sending.
        bloc().add(TextEnableSwitcher{});
        QTRY_VERIFY(bloc().isTextStopped);
        const QString clientId = sendPublic("while stopped");
        QCOMPARE(rowKeys(bloc().listRoomMsg), QStringList{"msg-before"});
        // Compared without waiting: no event loop runs between the send and this line, so the
        // temporary row is still there even in the case where echoes are not held.
        QCOMPARE(rowKeys(bloc().hiddenRoomMsg), QStringList{"temp_" + clientId});

        if (!resumeBeforeEcho) {
            // The echo replaces the row inside the buffer, and the visible list stays as it was.
            QTRY_COMPARE(rowKeys(bloc().hiddenRoomMsg), QStringList{"msg-1"});
            QCOMPARE(rowKeys(bloc().listRoomMsg), QStringList{"msg-before"});
        }
        bloc().add(TextEnableSwitcher{});
        QTRY_VERIFY(!bloc().isTextStopped);
        // Checked directly after the flag flips, so emptying the buffer has to be part of the same
        // step as resuming.
        QVERIFY(bloc().hiddenRoomMsg.isEmpty());
        if (resumeBeforeEcho) {
            QCOMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-before", "temp_" + clientId}));
            QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
            // The row was moved from the buffer to the end of the visible list, so the echo now
            // has to find it at its new place.
            releaseEchoes();
        }
        // Both cases end alike: two rows, with the own message after the earlier one, no matter on
        // which side of the resume the echo arrived.
        QTRY_COMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-before", "msg-1"}));
        QCOMPARE(bloc().publicChatMessages.size(), 2);
    }

    // The echo of a message sent before the text was stopped replaces its shown row: after the
    // resume the message is there once.
    void echoWhileStoppedReplacesTheShownRow()
    {
        holdEchoes(true);
        serverMessage(foreignMessage("msg-before", "before"));
        QTRY_COMPARE(bloc().listRoomMsg.size(), 1);
        const QString clientId = sendPublic("sent while shown");
        QCOMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-before", "temp_" + clientId}));
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        bloc().add(TextEnableSwitcher{});
        QTRY_VERIFY(bloc().isTextStopped);
        releaseEchoes();
        // Although text is stopped, the echo has to look among the visible rows first. Put into
        // the buffer instead, it would leave the temporary row in place and the resume would show
        // the message twice.
        QTRY_COMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-before", "msg-1"}));
        QVERIFY(bloc().hiddenRoomMsg.isEmpty());
        bloc().add(TextEnableSwitcher{});
        QTRY_VERIFY(!bloc().isTextStopped);
        QCOMPARE(rowKeys(bloc().listRoomMsg), (QStringList{"msg-before", "msg-1"}));
        QCOMPARE(bloc().publicChatMessages.size(), 2);
    }

    // ---- receiving ------------------------------------------------------------------------------

    void ignoredSenderIsDropped_data()
    {
        QTest::addColumn<bool>("ignored");
        QTest::newRow("ignored sender") << true;
        QTest::newRow("other sender") << false;
    }
    void ignoredSenderIsDropped()
    {
        QFETCH(bool, ignored);
        // Turns on the sound for plain messages, so the number of sounds tells how many messages
        // got through the filter.
        setSetting("KSN", "true");
        if (ignored)
            RoomSession::instance().ignoredUsers = {RemoteUser::fromJson(QJsonObject{{"_id", "u-admin"}})};
        serverMessage(foreignMessage("msg-a", "from admin"));
        serverMessage(foreignMessage("msg-b", "from master", "u-master"));
        // msg-b is sent second and serves as the barrier: once it shows, msg-a has been handled,
        // and its absence means it was dropped and not merely late.
        QTRY_VERIFY(rowKeys(bloc().listRoomMsg).contains("msg-b"));
        QCOMPARE(rowKeys(bloc().listRoomMsg).contains("msg-a"), !ignored);
        QCOMPARE(bloc().publicChatMessages.size(), ignored ? 1 : 2);
        QCOMPARE(m_room->soundsPlayed().size(), ignored ? 1 : 2);
    }

    void malformedPublicMessages_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<int>("rowsAdded");
        // From here to the null user, the payloads lack a user map with an id, and none may add a
        // row, even where msg and key are well formed.
        QTest::newRow("number") << QJsonValue(42) << 0;
        QTest::newRow("text") << QJsonValue("hello") << 0;
        QTest::newRow("list") << QJsonValue(QJsonArray{1, 2}) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("empty map") << QJsonValue(QJsonObject{}) << 0;
        QTest::newRow("user as a text") << QJsonValue(QJsonObject{{"user", "u-admin"}, {"msg", "hi"}, {"key", "k-t"}}) << 0;
        QTest::newRow("no user") << QJsonValue(QJsonObject{{"msg", "hi"}, {"key", "k-n"}}) << 0;
        QTest::newRow("null user") << QJsonValue(QJsonObject{{"user", QJsonValue::Null}, {"key", "k-z"}}) << 0;
        // A sender with an id is enough for a row. The number as text, the list as key and the
        // boolean as client id must be tolerated instead of rejecting the message.
        QTest::newRow("sender, other fields of the wrong kinds")
            << QJsonValue(QJsonObject{{"user", QJsonObject{{"_id", "u-x"}}}, {"msg", 5}, {"key", QJsonArray{}}, {"clientId", true}})
            << 1;
        QTest::newRow("reply that is not a map")
            << QJsonValue(QJsonObject{{"user", QJsonObject{{"_id", "u-x"}}}, {"key", "k-r"}, {"replay", 7}}) << 1;
    }
    void malformedPublicMessages()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(int, rowsAdded);
        m_room->serverEmits(kMainChat, payload);
        // Socket events keep their order: once this one shows, the malformed one was handled.
        serverMessage(foreignMessage("msg-after", "after"));
        QTRY_VERIFY(rowKeys(bloc().listRoomMsg).contains("msg-after"));
        // The extra one is the barrier message msg-after.
        QCOMPARE(bloc().listRoomMsg.size(), rowsAdded + 1);
        QCOMPARE(bloc().connectionState, QString("CONNECTED"));
        // The room goes on: an own message still makes its round trip.
        const QString clientId = sendPublic("still here");
        // Echoes are not held here, so the last row changes from its temporary key to the
        // server's. The client id then proves that it is the same message and not another row that
        // came last.
        QTRY_VERIFY(bloc().listRoomMsg.last().id != "temp_" + clientId);
        QCOMPARE(bloc().listRoomMsg.last().clientId.value_or(QString()), clientId);
    }

    // ---- the style and the text -----------------------------------------------------------------

    void styleText_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("leftToRight");
        QTest::addColumn<QString>("style");
        // The second field holds one digit each for bold, italic and underline, the next three are
        // red, green and blue, and the last is 0 for left to right and 1 for right to left. Bold
        // italic in QColor(12, 34, 56), right to left, thus gives 15|110|12|34|56|1.
        QTest::newRow("plain, left to right") << false << false << false << QColor(0, 0, 0) << true << "15|000|0|0|0|0";
        QTest::newRow("bold italic, right to left") << true << true << false << QColor(12, 34, 56) << false
                                                    << "15|110|12|34|56|1";
        QTest::newRow("underline, white") << false << false << true << QColor(255, 255, 255) << true
                                          << "15|001|255|255|255|0";
        QTest::newRow("all three") << true << true << true << QColor(255, 0, 128) << false << "15|111|255|0|128|1";
    }
    void styleText()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(QColor, color);
        QFETCH(bool, leftToRight);
        QFETCH(QString, style);
        // The style is put together when the message is sent, so these values must be set before
        // sendPublic.
        GeneralInfo::cachedBold = bold;
        GeneralInfo::cachedItalic = italic;
        GeneralInfo::cachedUnderline = underline;
        GeneralInfo::textColor = color;
        bloc().isLeft = leftToRight;
        sendPublic("styled");
        QCOMPARE(bloc().publicChatMessages.last().style, style);
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        // The style in the local record and the one on the wire must be equal; otherwise the row
        // could change its look when the echo replaces it.
        QCOMPARE(m_room->received("send-msg").first()["args"][0]["style"].toString(), style);
    }

    void composerTextIsCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent
        // A run of blank lines, including lines with only spaces or tabs, collapses into one line
        // break: the breaks and the space between word and other become a single one. A lone break
        // is left as it is.
        QTest::newRow("blank line between two words") << "word\n \n\nother" << "word\nother";
        QTest::newRow("spaces around") << "  hi  " << "hi";
        QTest::newRow("several blank runs") << "a\n\nb\n \t\nc" << "a\nb\nc";
        QTest::newRow("single line breaks stay") << "a\nb" << "a\nb";
        QTest::newRow("only spaces and breaks") << " \n \n " << "";
    }
    void composerTextIsCleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        const QString clientId = sendPublic(typed);
        if (sent.isEmpty()) {
            QVERIFY(clientId.isEmpty());
            // A rejected text stays in the composer exactly as typed; only a successful send
            // clears it.
            QCOMPARE(bloc().msgController.text, typed);
            QVERIFY(bloc().listRoomMsg.isEmpty());
            // There is no event to wait for when nothing should happen, so a short fixed pause
            // gives a wrongly sent message time to reach the server.
            QTest::qWait(100);
            QCOMPARE(m_room->receivedCount("send-msg"), 0);
            return;
        }
        QVERIFY(bloc().msgController.text.isEmpty());
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        QCOMPARE(m_room->received("send-msg").first()["args"][0]["msg"].toString(), sent);
    }

    void replyTargetTravelsAndIsCleared()
    {
        MsgModel target = MsgModel::fromJson(foreignMessage("msg-x", "quoted"));
        bloc().replayMsg = target;
        sendPublic("answer");
        // Cleared by the time the send returns, so the next message does not become an answer to
        // the same target.
        QVERIFY(!bloc().replayMsg.has_value());
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        const QJsonObject replay = m_room->received("send-msg").first()["args"][0]["replay"].toObject();
        QCOMPARE(replay["msg"].toString(), QString("quoted"));
        QCOMPARE(replay["chat"].toString(), kMainChat);
        QCOMPARE(replay["user"]["_id"].toString(), QString("u-admin"));
        // Only the type, text, style, time and sender of the target travel.
        QVERIFY(replay["key"].isNull());
        QVERIFY(replay["clientId"].isNull());
        QTRY_VERIFY(m_room->stateCount<ReplayMsgUpdateSuccess>() >= 1);
    }

    // ---- mentions and message sounds --------------------------------------------------------------

    void mentionAndMessageSound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("settings"); // "KEY=value" pairs
        QTest::addColumn<bool>("sharedVideo");
        QTest::addColumn<QString>("sound");    // the path played, empty for none
        QTest::addColumn<QString>("shown");
        // KSN=true enables the sound for plain messages. A mention has its own sound without it.
        // RRN=true silences that one, after which the message is treated like a plain one: msg.wav
        // with KSN on, nothing with it off.
        QTest::newRow("plain, keyboard sounds off") << "hi all" << "" << false << "" << "hi all";
        QTest::newRow("plain, keyboard sounds on") << "hi all" << "KSN=true" << false << "/sounds/msg.wav" << "hi all";
        QTest::newRow("mention") << "hi Tester" << "" << false << "/sounds/mention.mp3" << "hi (Tester)";
        QTest::newRow("mention, mention muted, keyboard on")
            << "hi Tester" << "RRN=true,KSN=true" << false << "/sounds/msg.wav" << "hi (Tester)";
        QTest::newRow("mention, mention muted, keyboard off") << "hi Tester" << "RRN=true" << false << "" << "hi (Tester)";
        // Existing brackets are not recognised, so a name already in brackets gets a second pair:
        // (Tester) becomes ((Tester)).
        QTest::newRow("every occurrence wrapped") << "Tester, (Tester)!" << "" << false << "/sounds/mention.mp3"
                                                  << "(Tester), ((Tester))!";
        QTest::newRow("mention, all alerts muted") << "hi Tester" << "RSN=true" << false << "" << "hi (Tester)";
        // A running shared video silences the message even with KSN on, but the name is still
        // wrapped; the marking of a mention does not depend on its sound.
        QTest::newRow("mention during a shared video") << "hi Tester" << "KSN=true" << true << "" << "hi (Tester)";
        QTest::newRow("other name only") << "hi Test" << "KSN=true" << false << "/sounds/msg.wav" << "hi Test";
    }
    void mentionAndMessageSound()
    {
        QFETCH(QString, text);
        QFETCH(QString, settings);
        QFETCH(bool, sharedVideo);
        QFETCH(QString, sound);
        QFETCH(QString, shown);
        JoinedRoom::applySettings(settings);
        // The link has to be set before the message arrives, as the sound is decided when the
        // message is handled.
        if (sharedVideo)
            m_room->youtube->setYoutubeLink("https://video/1", "u-master", false, false, false, std::nullopt, std::nullopt);
        serverMessage(foreignMessage("msg-m", text));
        QTRY_COMPARE(bloc().listRoomMsg.size(), 1);
        QCOMPARE(rowText(bloc().listRoomMsg.first()), shown);
        QCOMPARE(bloc().publicChatMessages.last().msg, shown);
        // Compares the complete list of sounds, so playing both the mention and the message sound
        // for one message would fail as well.
        QCOMPARE(m_room->soundsPlayed(), sound.isEmpty() ? QStringList() : QStringList{sound});
    }

    void publicNoticeAndTypingReachTheRoom()
    {
        bloc().serviceManager().publicMsg(QJsonObject{{"text", "hello all"}, {"is_admins", false}, {"is_alert", false}},
                                          false);
        QTRY_COMPARE(bloc().listRoomMsg.size(), 1);
        const QVariantMap notice = bloc().listRoomMsg.first().view;
        QCOMPARE(notice.value("type").toString(), QString("public-msg"));
        // The sender's name is put on the first line of the text itself, in front of the notice.
        QCOMPARE(notice.value("text").toString(), QString("Tester\nhello all"));
        QVERIFY(!bloc().listRoomMsg.first().id.has_value());

        // A typing burst is announced as the own record with "is_typing" on, then off.
        bloc().add(UserIsTyping{});
        // One typing event leads to two announcements. Waiting for the second covers the switch
        // back to off, without which the member would go on appearing to type.
        QTRY_COMPARE(m_room->receivedCount("change-user"), 2);
        const QJsonArray changes = m_room->received("change-user");
        QCOMPARE(changes.at(0)["args"][0]["user"]["is_typing"].toBool(), true);
        QCOMPARE(changes.at(1)["args"][0]["user"]["is_typing"].toBool(), false);
        QCOMPARE(changes.at(0)["args"][0]["type"].toString(), QString("info-change"));
    }

    // ---- deleting and clearing ------------------------------------------------------------------

    void deleteImgRemovesOnlyTheNamedMessage_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QStringList>("left");
        // TEMP stands for the own temporary key, which is not known until the test has sent its
        // message; the test body fills it in.
        QTest::newRow("named key") << QJsonValue(QJsonObject{{"key", "msg-a"}}) << QStringList{"msg-b", "TEMP"};
        QTest::newRow("no key") << QJsonValue(QJsonObject{}) << QStringList{"msg-a", "msg-b", "TEMP"};
        QTest::newRow("data not a map") << QJsonValue("msg-a") << QStringList{"msg-a", "msg-b", "TEMP"};
    }
    void deleteImgRemovesOnlyTheNamedMessage()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QStringList, left);
        serverMessage(foreignMessage("msg-a", "a"));
        serverMessage(foreignMessage("msg-b", "b"));
        QTRY_COMPARE(bloc().listRoomMsg.size(), 2);
        // The own message must still be without a server key when the notice comes. A notice that
        // names no key must not match a message that has none yet.
        holdEchoes(true);
        const QString clientId = sendPublic("not yet stored");
        left.replaceInStrings("TEMP", "temp_" + clientId);

        control("POST", "/__test/room/notice", QJsonObject{{"payload", QJsonObject{{"type", "delete-img"}, {"data", data}}}});
        // In two of the cases nothing is removed, which cannot be waited for. This later message
        // shows that the notice has been handled.
        serverMessage(foreignMessage("msg-c", "barrier"));
        QTRY_VERIFY(rowKeys(bloc().listRoomMsg).contains("msg-c"));
        left << "msg-c";
        QCOMPARE(rowKeys(bloc().listRoomMsg), left);
        QCOMPARE(bloc().publicChatMessages.size(), left.size());
    }

    void clearTextEmptiesTheListButNotTheBuffer()
    {
        serverMessage(foreignMessage("msg-a", "a"));
        QTRY_COMPARE(bloc().listRoomMsg.size(), 1);
        // Set directly instead of through the switch event, so it applies at once to the next
        // message.
        bloc().isTextStopped = true;
        serverMessage(foreignMessage("msg-b", "b"));
        QTRY_COMPARE(bloc().hiddenRoomMsg.size(), 1);
        const int pushes = bloc().roomMsgsController->pushCount();
        bloc().clearText();
        QVERIFY(bloc().listRoomMsg.isEmpty());
        QVERIFY(bloc().publicChatMessages.isEmpty());
        // The buffered message survives the clearing, so it is not lost to a member who has
        // stopped the text.
        QCOMPARE(rowKeys(bloc().hiddenRoomMsg), QStringList{"msg-b"});
        QCOMPARE(bloc().roomMsgsController->pushCount(), pushes + 1);
        QTRY_VERIFY(m_room->stateCount<RoomModelUpdateSuccess>() >= 1);
    }

    // ---- a long stay ----------------------------------------------------------------------------

    // The records beside the rows are bounded far below the rows, and a message whose record was
    // dropped still has its row replaced when it arrives again, and can still be answered.
    void longStayKeepsNewestRecordsAndEveryRow_data()
    {
        QTest::addColumn<bool>("ownFirst");
        QTest::newRow("own message, its echo after the record was dropped") << true;
        QTest::newRow("member's message, a copy after the record was dropped") << false;
    }
    void longStayKeepsNewestRecordsAndEveryRow()
    {
        QFETCH(bool, ownFirst);
        holdEchoes(true);
        QString firstRow;
        if (ownFirst) {
            firstRow = "temp_" + sendPublic("first");
            QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        } else {
            // Calling the handler directly skips the socket and works synchronously, which keeps a
            // burst of this size fast and lets the checks follow without waits.
            bloc().mainChatCallBackHandler(foreignMessage("msg-old", "first"));
            firstRow = "msg-old";
        }
        // Ten messages beyond the trimming threshold, so at least one trim has happened and the
        // record of the first message is gone, while its row is not.
        const int burst = int(message_store::kTrimAt) + 10;
        for (int i = 0; i < burst; ++i)
            bloc().mainChatCallBackHandler(foreignMessage(QString("msg-b%1").arg(i), QString("busy %1").arg(i)));

        // The newest records, in arrival order and without a gap; every row.
        const QList<MsgModel>& records = bloc().publicChatMessages;
        QVERIFY2(records.size() >= message_store::kKeptNewest && records.size() <= message_store::kTrimAt,
                 qPrintable(QString::number(records.size())));
        // The kept records must be the tail of the burst. For instance, with a burst of 110 and 60
        // records left, firstKept is 50 and record 0 has to be msg-b50. Since each record is
        // matched to a burst key, this also proves that the first message's record was dropped.
        const int firstKept = burst - int(records.size());
        for (int j = 0; j < records.size(); ++j)
            QCOMPARE(records.at(j).key.value_or(QString()), QString("msg-b%1").arg(firstKept + j));
        QCOMPARE(bloc().listRoomMsg.size(), burst + 1);
        QCOMPARE(rowKey(bloc().listRoomMsg.first()), firstRow);
        QCOMPARE(rowText(bloc().listRoomMsg.last()), QString("busy %1").arg(burst - 1));

        // It arrives again: its row is replaced where it is, nothing is added.
        if (ownFirst) {
            // The echo can no longer be matched through the record list, so the row has to be
            // found by its own keys.
            releaseEchoes();
            QTRY_COMPARE(rowKey(bloc().listRoomMsg.first()), QString("msg-1"));
            QCOMPARE(rowText(bloc().listRoomMsg.first()), QString("first"));
        } else {
            bloc().mainChatCallBackHandler(foreignMessage("msg-old", "first, edited"));
            QCOMPARE(rowText(bloc().listRoomMsg.first()), QString("first, edited"));
        }
        QCOMPARE(bloc().listRoomMsg.size(), burst + 1);
        // The neighbour is still at index 1, so the replacement shifted nothing.
        QCOMPARE(rowKey(bloc().listRoomMsg.at(1)), QString("msg-b0"));

        // Answering it takes the target from its row.
        QVERIFY(bloc().listRoomMsg.first().message);
        bloc().replayMsg = bloc().listRoomMsg.first().message->message();
        const QString answer = sendPublic("answer");
        QVERIFY(!answer.isEmpty());
        // In the first case the opening message was sent through the server too, making two; in
        // the other it was fed to the handler directly and the answer is the only one sent.
        QTRY_COMPARE(m_room->receivedCount("send-msg"), ownFirst ? 2 : 1);
        const QJsonObject sent = m_room->received("send-msg").last()["args"][0].toObject();
        QCOMPARE(sent["clientId"].toString(), answer);
        // The quote is taken from the row as it is now, so the edited text travels and not the one
        // first received.
        QCOMPARE(sent["replay"]["msg"].toString(), ownFirst ? QString("first") : QString("first, edited"));
        QCOMPARE(sent["replay"]["user"]["_id"].toString(), ownFirst ? m_room->ownId : QString("u-admin"));
        QCOMPARE(bloc().listRoomMsg.size(), burst + 2);
        QCOMPARE(rowKey(bloc().listRoomMsg.last()), "temp_" + answer);
        QCOMPARE(bloc().publicChatMessages.last().clientId.value_or(QString()), answer);
    }

    // A stay long enough to pass the rows' bound keeps the newest rows, in order and without a
    // gap; the position index is rebuilt, so a later copy of a kept message still replaces its
    // row, and one of a dropped message comes back as a new row.
    void longerStayKeepsTheNewestRows()
    {
        const int burst = int(message_store::kRowsTrimAt) + 10;
        for (int i = 0; i < burst; ++i)
            bloc().mainChatCallBackHandler(foreignMessage(QString("msg-r%1").arg(i), QString("row %1").arg(i)));
        // A reference to the live list, not a copy: the later size checks see the rows added or
        // replaced after this point. The size to compare with is therefore copied separately
        // below.
        const QList<HomeModel>& rows = bloc().listRoomMsg;
        QVERIFY2(rows.size() >= message_store::kRowsKeptNewest && rows.size() < message_store::kRowsTrimAt,
                 qPrintable(QString::number(rows.size())));
        // Same arithmetic as for the records: the row at position j must be message firstKept + j
        // of the burst.
        const int firstKept = burst - int(rows.size());
        for (int j = 0; j < rows.size(); ++j)
            QCOMPARE(rowKey(rows.at(j)), QString("msg-r%1").arg(firstKept + j));
        const qsizetype size = rows.size();

        // Message firstKept + 7 sits at position 7 after the trim. An index still holding
        // positions from before the trim would point to another row or past the end.
        bloc().mainChatCallBackHandler(foreignMessage(QString("msg-r%1").arg(firstKept + 7), "edited"));
        QCOMPARE(rows.size(), size);
        QCOMPARE(rowText(rows.at(7)), QString("edited"));
        // msg-r0 was trimmed away, since the burst is larger than the list. Its index entry must
        // be gone as well, or the copy would overwrite an unrelated row instead of being appended.
        bloc().mainChatCallBackHandler(foreignMessage("msg-r0", "back"));
        QCOMPARE(rows.size(), size + 1);
        QCOMPARE(rowText(rows.last()), QString("back"));
    }

    // ---- private messages ---------------------------------------------------------------------

    void privateEchoReplacesTheOptimisticRow()
    {
        const RemoteUser me = *MainUserSession::instance().user;
        PrivateChatModel chat;
        chat.key = "pc-1";
        chat.user1Ref = me;
        chat.user2Ref = RemoteUser::fromJson(QJsonObject{{"_id", "u-admin"}, {"username", "Lina"}});
        // Must be set before sending: the private page takes the chat key from this shared
        // session, and the incoming messages are matched against it.
        PrivateChatSession::instance().chat = chat;

        bloc().msgController.text = "psst";
        bloc().sendMsgBtn(1);
        QTRY_COMPARE(PrivateChatSession::instance().messages.size(), 1);
        // Copied by value, because the echo replaces the row in the list while its client id is
        // still needed below.
        const HomeModel optimistic = PrivateChatSession::instance().messages.first();
        const QString clientId = optimistic.clientId.value_or(QString());
        QCOMPARE(rowKey(optimistic), "temp_" + clientId);
        QVERIFY(bloc().listRoomMsg.isEmpty());
        QTRY_COMPARE(m_room->receivedCount("send-msg-private"), 1);
        const QJsonObject sent = m_room->received("send-msg-private").first()["args"][0].toObject();
        // The private message uses its fields the other way round from a public one: key holds the
        // chat's key and chat is an explicit null.
        QCOMPARE(sent["key"].toString(), QString("pc-1"));
        QVERIFY(sent["chat"].isNull());

        QJsonObject body{{"type", "msg"}, {"msg", "psst"}, {"style", "15|000|0|0|0|1"}, {"clientId", clientId},
                         {"user", me.toJson()}};
        // Captures body by reference, so the changes made to body further down show up in later
        // calls. The key argument selects the chat, id becomes the row's key, and from is the
        // sender reference.
        auto privateMsg = [&](const QString& key, const QString& id, const QString& from) {
            QJsonObject c = chat.toJson();
            c.insert("key", key);
            return QJsonObject{{"chat", c},
                               {"msg", QJsonObject{{"_id", id}, {"userRef", from}, {"chatRef", "pc"}, {"body", body}}}};
        };
        // A message of a chat that is not shown keeps its own chat key and leaves this chat's rows alone.
        m_room->serverEmits("new-private-msg", privateMsg("pc-other", "pm-0", "u-admin"));
        m_room->serverEmits("new-private-msg", privateMsg("pc-1", "pm-1", me.id));
        // The foreign chat's message is emitted first and must not take the place of the
        // optimistic row. The row at the front becomes pm-1, and the other one is found behind it
        // under its chat key pc-other.
        QTRY_COMPARE(rowKey(PrivateChatSession::instance().messages.first()), QString("pm-1"));
        QTRY_COMPARE(PrivateChatSession::instance().messages.size(), 2);
        QCOMPARE(PrivateChatSession::instance().messages.last().key.value_or(QString()), QString("pc-other"));
        // Removes the other chat's row so that the following size and last() checks speak about
        // this chat alone.
        PrivateChatSession::instance().messages.removeLast();
        // The sixth style field tells that the message is the user's own.
        QCOMPARE(rowView(PrivateChatSession::instance().messages.first()).value("msg").toMap().value("style").toString(),
                 QString("15|000|0|0|0|1"));

        // The body still names the own user; only the client id and the sender reference now point
        // to u-admin. The row must count as the partner's all the same, and the incoming sixth
        // style field 1 must turn into 0.
        body.insert("clientId", "local_9_u-admin");
        body.insert("style", "15|000|0|0|0|1");
        m_room->serverEmits("new-private-msg", privateMsg("pc-1", "pm-2", "u-admin"));
        QTRY_COMPARE(PrivateChatSession::instance().messages.size(), 2);
        QCOMPARE(rowView(PrivateChatSession::instance().messages.last()).value("msg").toMap().value("style").toString(),
                 QString("15|000|0|0|0|0"));
        QVERIFY(!rowView(PrivateChatSession::instance().messages.last()).value("itsMe").toBool());
    }

    void formatStyle_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("expected");
        // The first five fields are kept and the sixth is set from the ownership flag, whatever it
        // held before: 15|100|1|2|3|0 becomes 15|100|1|2|3|1 for an own message.
        QTest::newRow("own") << "15|100|1|2|3|0" << true << "15|100|1|2|3|1";
        QTest::newRow("partner's") << "15|100|1|2|3|1" << false << "15|100|1|2|3|0";
        QTest::newRow("five fields get a sixth") << "15|000|0|0|0" << true << "15|000|0|0|0|1";
        // Everything from the sixth field on is replaced by the flag, so the trailing 1 and x
        // become a single 0.
        QTest::newRow("extra fields dropped") << "15|000|0|0|0|1|x" << false << "15|000|0|0|0|0";
        // With fewer than five fields there is no place for the flag, and the text is returned
        // unchanged instead of being padded.
        QTest::newRow("fewer than five kept") << "15|000|0" << true << "15|000|0";
        QTest::newRow("empty kept") << "" << false << "";
    }
    void formatStyle()
    {
        QFETCH(QString, style);
        QFETCH(bool, own);
        QFETCH(QString, expected);
        QCOMPARE(ChatBloc::formatStyle(style, own), expected);
    }

    // ---- message text pieces --------------------------------------------------------------------

    void textPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("plain text") << "hello there" << QStringList{"text:hello there"};
        // In these cases an emoji is preceded by a text piece holding one space. A message with
        // one emoji shows it at size 60, one with two shows them at 30.
        QTest::newRow("one emoji is large") << ":smile." << QStringList{"text: ", "emoji60:smile.png"};
        QTest::newRow("two emoji are small")
            << "a :smile. b :heart1." << QStringList{"text: a", "text: ", "emoji30:smile.png", "text: ", "text: b",
                                                     "text: ", "emoji30:heart1.png"};
        QTest::newRow("unknown code shows the placeholder") << ":nothere." << QStringList{"text: ", "asset"};
        // The code abc is too short to count as an emoji code, so it stays ordinary text and does
        // not even give the placeholder.
        QTest::newRow("short code is text") << "hi :abc." << QStringList{"text:hi :abc."};
        QTest::newRow("link words") << "see www.example.com now" << QStringList{"rich:see [www.example.com] now"};
        QTest::newRow("mail address") << "write a.b@mail.org" << QStringList{"rich:write [a.b@mail.org]"};
        // The size depends on the number of emoji and not on the text around them, so this one
        // keeps size 60.
        QTest::newRow("text after the last emoji") << ":smile. end" << QStringList{"text: ", "emoji60:smile.png", "text: end"};
    }
    void textPieces()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        // The pages are filled by hand below, so the use case behind the cubit has nothing to load
        // and is built on a null pointer.
        EmojiCubit emoji(GetEmojisUseCase(nullptr));
        EmojiModel smile;
        smile.emojiName = "smile";
        smile.emojiExt = "uploads/emoji/smile.png";
        EmojiModel heart;
        heart.emojiName = "heart1";
        heart.emojiExt = "uploads/emoji/heart1.png";
        // The heart is on the second page and the third is empty, so the lookup has to go past the
        // first page and cope with a page without entries.
        emoji.emojiPages = {{smile}, {heart}, {}};
        QCOMPARE(describe(ChatBloc::putEmojiInText(text, "100", {300, 20, -1}, "0", false, &emoji)), pieces);
    }

    void textPieceStyle()
    {
        // The digits 011 mean not bold, italic and underlined, and the direction "1" means right
        // to left, aligned to the end. The flag true limits the text to two lines. No emoji list
        // is needed, as the text contains no code.
        const QVariantList plain = ChatBloc::putEmojiInText("hi", "011", {300, 20, 5}, "1", true, nullptr);
        QCOMPARE(plain.size(), 1);
        const QVariantMap piece = plain.first().toMap();
        QCOMPARE(piece.value("direction").toString(), QString("rtl"));
        QCOMPARE(piece.value("align").toString(), QString("end"));
        QCOMPARE(piece.value("maxLines").toInt(), 2);
        QCOMPARE(piece.value("lineHeight").toDouble(), 1.3);
        const QVariantMap style = piece.value("style").toMap();
        QCOMPARE(style.value("color").toString(), QString("#2c1405")); // 300 % 256 = 44
        QVERIFY(!style.value("bold").toBool());
        QVERIFY(style.value("italic").toBool());
        QVERIFY(style.value("underline").toBool());

        const QVariantMap ltr = ChatBloc::putEmojiInText("hi", "000", {0, 0, 0}, "0", false, nullptr).first().toMap();
        QCOMPARE(ltr.value("direction").toString(), QString("ltr"));
        // Without the limiting flag maxLines is 0, in contrast to the 2 above.
        QCOMPARE(ltr.value("maxLines").toInt(), 0);
    }

    // ---- trace bookkeeping ----------------------------------------------------------------------

    void traceMapIsBounded()
    {
        // Starts 40 more traces than the map may hold, so the oldest have to be dropped along the
        // way.
        for (int i = 0; i < ChatBloc::kMaxTracedMessages + 40; ++i)
            bloc()._startPublicMessageTrace(QString("c-%1").arg(i), 0, 1);
        QCOMPARE(bloc()._publicMessageTraceStartedAt.size(), qsizetype(ChatBloc::kMaxTracedMessages));
        const QString last = QString("c-%1").arg(ChatBloc::kMaxTracedMessages + 39);
        QVERIFY(bloc()._shouldTracePublicMessage(last));
        QVERIFY(bloc()._publicMessageElapsedMs(last).has_value());
        // The first id must have made room for the newer ones, and a dropped id counts as not
        // traced. An empty id is not traced either.
        QVERIFY(!bloc()._shouldTracePublicMessage(QString("c-0")));
        QVERIFY(!bloc()._shouldTracePublicMessage(QString()));
    }
};

// Supplies main() with the application object whose event loop the QTRY macros need. The moc
// include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code only that way.
QTEST_MAIN(tst_ChatMessages)
#include "tst_chat_messages.moc"
