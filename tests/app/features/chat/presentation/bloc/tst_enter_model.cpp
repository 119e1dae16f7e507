// The entry answer reader: what it refuses and what it reads from a complete answer.

#include "features/chat/presentation/bloc/enter_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

namespace {

// Decodes the literal as UTF-8. It keeps the keys and ids in the tables below short.
QString q(const char* s) { return QString::fromUtf8(s); }

// Holds exactly the eight keys the reader insists on and none of the optional ones, so a test can
// remove or replace a single key and know that key alone decides the outcome. The number 42 in
// micQueue is deliberate: readsCompleteAnswer() expects it back as the text "42".
QJsonObject completeAnswer()
{
    return QJsonObject{
        {q("ok"), true},
        {q("user"), QJsonObject{{q("_id"), q("u-me")}, {q("username"), q("me")}}},
        {q("room"), QJsonObject{{q("_id"), q("room-1")}, {q("name"), q("Lounge")}}},
        {q("users"), QJsonArray{QJsonObject{{q("_id"), q("u-1")}}, QJsonObject{{q("_id"), q("u-me")}}}},
        {q("private_chats"), QJsonArray{}},
        {q("micQueue"), QJsonArray{q("u-1"), 42}},
        {q("speakers"), QJsonArray{q("u-me")}},
        {q("muted-list"), QJsonArray{}},
    };
}

} // namespace

// Each test starts from a fresh completeAnswer(), changes it and passes it to
// EnterModel::fromJson(). Qt Test runs keys() and billiardsFlag() once for each row that the
// matching _data slot adds, and the QFETCH names and types must match the columns declared there.
class TestEnterModel : public QObject {
    Q_OBJECT
private slots:
    // Adds one optional list to the required keys. The optional member and mutedSpeakers stay out,
    // and the last two checks show that they read as empty.
    void readsCompleteAnswer()
    {
        QJsonObject answer = completeAnswer();
        answer.insert(q("waiting_users"), QJsonArray{QJsonObject{{q("_id"), q("u-wait")}}});
        const Result<EnterModel> read = EnterModel::fromJson(answer);
        // The error text is only asked for when the read failed; a successful result supplies an
        // empty message instead.
        QVERIFY2(read.isSuccess(), qPrintable(read.isFailure() ? read.error() : QString()));
        // A reference into read, so read has to stay in scope for the checks below.
        const EnterModel& m = read.value();
        QCOMPARE(m.user->id, q("u-me"));
        QCOMPARE(m.room.id, q("room-1"));
        QCOMPARE(m.users.size(), 2);
        QCOMPARE(m.waitingUsers.size(), 1);
        QCOMPARE(m.micQueue, (QStringList{q("u-1"), q("42")}));
        QCOMPARE(m.speakers, QStringList{q("u-me")});
        QVERIFY(!m.member);
        QVERIFY(m.mutedSpeakers.isEmpty());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::addColumn<bool>("accepted");

        // Undefined has to be requested by name, because a default-constructed QJsonValue is null,
        // which is a different case in this table.
        const QJsonValue missing(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        // Required keys.
        for (const char* key : {"user", "room", "users", "private_chats", "micQueue", "speakers", "muted-list", "ok"})
            QTest::addRow("%s missing", key) << q(key) << missing << false;
        QTest::newRow("user as text") << q("user") << QJsonValue(q("u-me")) << false;
        QTest::newRow("user null") << q("user") << null << false;
        QTest::newRow("room as list") << q("room") << QJsonValue(QJsonArray{}) << false;
        QTest::newRow("users holding a text") << q("users") << QJsonValue(QJsonArray{q("u-1")}) << false;
        QTest::newRow("private_chats as map") << q("private_chats") << QJsonValue(QJsonObject{}) << false;
        QTest::newRow("speakers as text") << q("speakers") << QJsonValue(q("u-1")) << false;
        QTest::newRow("ok as number") << q("ok") << QJsonValue(1) << false;
        QTest::newRow("ok as text") << q("ok") << QJsonValue(q("true")) << false;
        // The reader checks that ok is present and boolean, not that it is true; a refusal by the
        // server still parses.
        QTest::newRow("ok false is still an answer") << q("ok") << QJsonValue(false) << true;
        // Optional keys: absent or null read as nothing, another type is refused.
        for (const char* key : {"member", "waiting_users", "mutedSpeakers", "link", "musicLink", "ludo", "billiards"}) {
            QTest::addRow("%s missing", key) << q(key) << missing << true;
            QTest::addRow("%s null", key) << q(key) << null << true;
        }
        QTest::newRow("member as text") << q("member") << QJsonValue(q("m")) << false;
        QTest::newRow("waiting_users holding a number") << q("waiting_users") << QJsonValue(QJsonArray{1}) << false;
        QTest::newRow("mutedSpeakers as map") << q("mutedSpeakers") << QJsonValue(QJsonObject{}) << false;
        // An empty map passes for link, while an empty list for musicLink is refused two rows
        // below: the container's type counts, not whether it holds anything.
        QTest::newRow("link empty map") << q("link") << QJsonValue(QJsonObject{}) << true;
        QTest::newRow("link as text") << q("link") << QJsonValue(q("https://v/1")) << false;
        QTest::newRow("musicLink as list") << q("musicLink") << QJsonValue(QJsonArray{}) << false;
        QTest::newRow("ludo as text") << q("ludo") << QJsonValue(q("false")) << false;
        QTest::newRow("billiards true") << q("billiards") << QJsonValue(true) << true;
    }

    // Applies one change to the complete answer. For a refused row the error must also contain the
    // changed key, so a failure for an unrelated reason does not pass.
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        QJsonObject answer = completeAnswer();
        if (value.isUndefined())
            answer.remove(key);
        else
            answer.insert(key, value);
        const Result<EnterModel> read = EnterModel::fromJson(answer);
        QCOMPARE(read.isSuccess(), accepted);
        if (!accepted)
            QVERIFY2(read.error().contains(key), qPrintable(read.error()));
    }

    // The running-match flag is kept for the room window; absent or null means no match.
    void billiardsFlag_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("running");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void billiardsFlag()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, running);
        QJsonObject answer = completeAnswer();
        // Makes the "missing" row hold even if completeAnswer() gains this key one day.
        answer.remove(QStringLiteral("billiards"));
        if (!value.isUndefined())
            answer.insert(QStringLiteral("billiards"), value);
        const Result<EnterModel> read = EnterModel::fromJson(answer);
        QVERIFY(read.isSuccess());
        QCOMPARE(read.value().billiards, running);
    }

    void refusesWhatIsNotAMap()
    {
        // A list is refused even when its one element is a complete answer; the reader does not
        // unwrap it.
        QVERIFY(EnterModel::fromJson(QJsonValue(QJsonArray{completeAnswer()})).isFailure());
        QVERIFY(EnterModel::fromJson(QJsonValue(q("started"))).isFailure());
        // A default-constructed QJsonValue is null.
        QVERIFY(EnterModel::fromJson(QJsonValue()).isFailure());
    }
};

QTEST_GUILESS_MAIN(TestEnterModel)
#include "tst_enter_model.moc"
