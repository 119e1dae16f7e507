// The moments readers, the thread rules, times and the names of saved pictures: pure logic.

#include "features/moments/moment_text.h"
#include "features/moments/moment_thread.h"
#include "features/moments/profile_moment.h"
#include "features/moments/profile_moments_service.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtTest/QtTest>

namespace {

// Text that does not parse gives an empty object, not a failure, so a typo in a literal shows up
// only later as missing fields. This is Qt's plain parser; the tests that depend on how a number
// was written go through moments_read::decodeBody instead.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

ProfileMomentComment comment(const char* json)
{
    return ProfileMomentComment::fromJson(obj(json));
}

// Keeps order and duplicates, so comparing the result checks position and single listing as well
// as membership.
QStringList ids(const QList<ProfileMomentComment>& list)
{
    QStringList out;
    for (const auto& c : list)
        out << c.id;
    return out;
}

} // namespace

// Qt Test finds the private slots by name and runs a slot once per row of its "_data" partner.
// Every slot builds its own values, so the cases share no state and may run alone or in any order.
class TestMomentsLogic : public QObject {
    Q_OBJECT

private slots:
    // The values are JSON text because the written form decides the result: 3.0 and 1e3 are whole
    // numbers by value, yet both must read as 0. A QJsonValue built directly from a double could
    // not express that difference.
    void toInt_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("12") << qint64(12);
        QTest::newRow("integral text") << QByteArray("\"12\"") << qint64(12);
        QTest::newRow("3.0 is not an integer") << QByteArray("3.0") << qint64(0);
        QTest::newRow("fraction") << QByteArray("2.5") << qint64(0);
        QTest::newRow("fraction text") << QByteArray("\"3.5\"") << qint64(0);
        QTest::newRow("true") << QByteArray("true") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        // Too big for 32 bits, so a reader that narrows to int on the way would fail here.
        QTest::newRow("large") << QByteArray("9007199254740") << qint64(9007199254740);
        QTest::newRow("exponent") << QByteArray("1e3") << qint64(0);
        QTest::newRow("negative") << QByteArray("-4") << qint64(-4);
    }
    void toInt()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        // The value is wrapped in an object because decodeBody gives an empty object for anything
        // else at the top level, as its own rows check.
        const QJsonValue v = moments_read::decodeBody("{\"v\": " + value + "}").value("v");
        QCOMPARE(moments_read::toInt(v), expected);
    }

    // The rows fix the order of the sources. A "msg" object ends the search even without "ar", so
    // the second row gives an empty text and not "x". After it "msg_ar" comes before "error", and
    // "data" counts only when it is text.
    void extractMessage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("msg object ar") << QByteArray(R"({"msg":{"ar":"عربي","en":"English"},"msg_ar":"x"})") << "عربي";
        QTest::newRow("msg object without ar") << QByteArray(R"({"msg":{"en":"English"},"msg_ar":"x"})") << "";
        QTest::newRow("plain msg text unused") << QByteArray(R"({"msg":"plain"})") << "";
        QTest::newRow("msg_ar before error") << QByteArray(R"({"msg_ar":"أ","error":"e"})") << "أ";
        // A number is turned into text here, so an answer carrying only a code still yields
        // something to show.
        QTest::newRow("numeric error") << QByteArray(R"({"error":404})") << "404";
        QTest::newRow("text data") << QByteArray(R"({"data":"نص"})") << "نص";
        QTest::newRow("object data") << QByteArray(R"({"data":{"a":1}})") << "";
        QTest::newRow("english never") << QByteArray(R"({"msg_en":"English"})") << "";
    }
    void extractMessage()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        QCOMPARE(moments_read::extractMessage(moments_read::decodeBody(answer)), expected);
    }

    // Blank, broken and non-object bodies all come back with no keys, so by the result alone a
    // caller cannot tell them from an empty object.
    void decodeBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("keys");
        QTest::newRow("blank") << QByteArray("  \n") << 0;
        QTest::newRow("not json") << QByteArray("<html>") << 0;
        QTest::newRow("array") << QByteArray("[1,2]") << 0;
        QTest::newRow("object") << QByteArray(R"({"ok":true})") << 1;
    }
    // Numbers written with a fraction part must survive as written: an id of 3.0 stays "3.0" and
    // does not become "3". Whole numbers such as the 1 in "n" stay numbers.
    void decodeKeepsWrittenNumbers()
    {
        const QJsonObject o = moments_read::decodeBody("{\"_id\":3.0,\"t\":\"a \\\" 2.5\",\"n\":[1,2.50]}");
        QCOMPARE(ProfileMoment::fromJson(o).id, QStringLiteral("3.0"));
        // The escaped quote stands before 2.5 on purpose. Code that took it for the end of the
        // string would treat 2.5 as a number and alter the text.
        QCOMPARE(o.value("t").toString(), QStringLiteral("a \" 2.5"));
        QCOMPARE(o.value("n").toArray().at(0), QJsonValue(1));
        // QJsonValue::toString() gives an empty string for a number, so this passes only if 2.50
        // was stored as text, trailing zero included.
        QCOMPARE(o.value("n").toArray().at(1).toString(), QStringLiteral("2.50"));
    }

    void decodeBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, keys);
        QCOMPARE(moments_read::decodeBody(body).size(), keys);
    }

    // The first source with a value wins: member_id, then memberRef, then the owner's memberId. A
    // null counts as absent, and a numeric id such as 7 becomes the text "7".
    void momentMemberId_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("memberId");
        QTest::newRow("member_id first") << QByteArray(R"({"member_id":7,"memberRef":"r","owner":{"memberId":"o"}})") << "7";
        QTest::newRow("memberRef next") << QByteArray(R"({"member_id":null,"memberRef":"r","owner":{"memberId":"o"}})") << "r";
        QTest::newRow("owner last") << QByteArray(R"({"owner":{"memberId":"o"}})") << "o";
        QTest::newRow("none") << QByteArray(R"({"owner":{}})") << "";
    }
    void momentMemberId()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, memberId);
        QCOMPARE(ProfileMoment::fromJson(QJsonDocument::fromJson(json).object()).memberId, memberId);
    }

    void momentDefaults()
    {
        // A fixed clock is passed to the reader so that the date filled in for a moment without
        // one can be compared exactly.
        const QDateTime now(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        // Visibility and creation date are left out to reach their defaults, and the other fields
        // carry unexpected types. The image entry 5 becomes "5", the text "true" does not count as
        // a like, "12" is read as 12, and 12.5 falls back to 0.
        const ProfileMoment m = ProfileMoment::fromJson(obj(R"({"_id":42,"images":["a.jpg",5],
            "liked_by_viewer":"true","likes_count":"12","views_count":12.5})"), now);
        QCOMPARE(m.id, QStringLiteral("42"));
        QCOMPARE(m.visibility, QStringLiteral("private"));
        QCOMPARE(m.images, QStringList({"a.jpg", "5"}));
        QVERIFY(!m.likedByViewer);
        QVERIFY(!m.viewerIsOwner);
        QCOMPARE(m.likesCount, 12);
        QCOMPARE(m.viewsCount, 0);
        // Parsing the date back compares instants, so the test does not depend on how the reader
        // spells the time zone.
        QCOMPARE(QDateTime::fromString(m.creationDate, Qt::ISODateWithMs), now);
    }

    // An empty display_name or a null nickname is passed over for the next source.
    void userName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::newRow("display name") << QByteArray(R"({"userRef":{"display_name":"D","username":"U"}})") << "D";
        QTest::newRow("empty display name") << QByteArray(R"({"userRef":{"display_name":"","username":"U"}})") << "U";
        QTest::newRow("member nickname") << QByteArray(R"({"userRef":{"member":{"nickname":"N","username":"MU"}}})") << "N";
        QTest::newRow("member null nickname") << QByteArray(R"({"userRef":{"member":{"nickname":null,"username":"MU"}}})") << "MU";
        // Unlike display_name, a room_name that is present is taken even when empty, so the
        // placeholder name must not appear here.
        QTest::newRow("room name even empty") << QByteArray(R"({"userRef":{"room_name":""}})") << "";
        QTest::newRow("no userRef") << QByteArray(R"({"userRef":"text"})") << "مستخدم";
    }
    void userName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QCOMPARE(ProfileMomentComment::fromJson(QJsonDocument::fromJson(json).object()).userName(), name);
    }

    // Entries that are not objects are dropped without disturbing the order of the rest.
    void repliesSkipNonObjects()
    {
        const auto c = comment(R"({"_id":"a","replies":[{"_id":"r1"},"x",3,{"_id":"r2"}],"reply_to":{"_id":"z"}})");
        QCOMPARE(ids(c.replies), QStringList({"r1", "r2"}));
        // QVERIFY leaves the test on failure, so the dereference below is reached only when a
        // value exists.
        QVERIFY(c.replyTo);
        QCOMPARE(c.replyTo->id, QStringLiteral("z"));
    }

    // A reply to a reply lands at the end of its root's replies and names the answered author.
    void replyToReplyLandsUnderRoot()
    {
        MomentThread t;
        t.setComments({comment(R"({"_id":"root","replies_count":1,"userRef":{"display_name":"Root"}})")});
        // Opening a thread whose replies are not loaded only reports that a load is needed. The
        // caller then claims it with beginLoadReplies and hands in the result with
        // finishLoadReplies.
        QCOMPARE(t.toggleReplies("root"), MomentThread::Toggle::ExpandedNeedsLoad);
        QVERIFY(t.beginLoadReplies("root"));
        t.finishLoadReplies("root", {comment(R"({"_id":"r1","parent_id":"root","reply_to_id":"root","userRef":{"display_name":"Ali"}})")}, true);
        t.startReply(*t.find("r1"));
        const ProfileMomentComment sent = comment(R"({"_id":"r2","parent_id":"root","reply_to_id":"r1","userRef":{"display_name":"Me"}})");
        // The last argument is the count that came with the answer. Here it agrees with the old
        // count plus one (1 + 1 = 2). The returned text is the id of a root whose replies must
        // still be fetched, or empty when there is nothing to fetch.
        const QString fetch = t.applySent(sent, t.replyTarget(), 2);
        QCOMPARE(fetch, QString()); // already loaded
        const ProfileMomentComment* root = t.findRoot("root");
        QCOMPARE(ids(root->replies), QStringList({"r1", "r2"}));
        QCOMPARE(root->repliesCount, 2);
        // Sending ends the reply, so the next comment is not attached to r1 by accident.
        QVERIFY(!t.replyTarget());
        // parent_id says under which root a reply is listed, reply_to_id whom it answers. For r2
        // these differ (root and r1), so the name must come from r1 among the root's replies.
        const auto to = t.replyRecipient(root->replies.last(), root);
        QVERIFY(to);
        QCOMPARE(to->userName(), QStringLiteral("Ali"));
        // A direct reply names the root's author; a top-level comment names nobody.
        QCOMPARE(t.replyRecipient(root->replies.first(), root)->userName(), QStringLiteral("Root"));
        QVERIFY(!t.replyRecipient(*root, nullptr));
    }

    // Sending into a thread never opened, then the fetch that returns the reply: listed once.
    void sendIntoUnloadedThreadThenFetch()
    {
        MomentThread t;
        t.setComments({comment(R"({"_id":"root","replies_count":3})")});
        const ProfileMomentComment sent = comment(R"({"_id":"new","parent_id":"root","reply_to_id":"root"})");
        t.startReply(*t.find("root"));
        // Unlike in the loaded case, the root's id comes back: the thread holds only the reply
        // just sent, and the three older ones must be fetched.
        QCOMPARE(t.applySent(sent, t.replyTarget(), 0), QStringLiteral("root"));
        QCOMPARE(t.findRoot("root")->repliesCount, 4); // old count plus one when the answer has none
        QVERIFY(t.isExpanded("root"));
        QVERIFY(t.beginLoadReplies("root"));
        QVERIFY(!t.beginLoadReplies("root")); // one request per thread
        // The fetched list contains the reply that applySent already added. It must appear once,
        // in the fetched position, and the count stays 4 although only three replies are listed.
        t.finishLoadReplies("root", {comment(R"({"_id":"a"})"), comment(R"({"_id":"new"})"), comment(R"({"_id":"b"})")}, true);
        QCOMPARE(ids(t.findRoot("root")->replies), QStringList({"a", "new", "b"}));
        QCOMPARE(t.findRoot("root")->repliesCount, 4); // never lowered by a fetch
        // applySent had already opened the thread, so the first toggle closes it.
        QCOMPARE(t.toggleReplies("root"), MomentThread::Toggle::Collapsed);
        QCOMPARE(t.toggleReplies("root"), MomentThread::Toggle::Expanded); // no second fetch
    }

    void failedReplyFetchCanBeRetried()
    {
        MomentThread t;
        t.setComments({comment(R"({"_id":"root","replies_count":1})")});
        t.toggleReplies("root");
        QVERIFY(t.beginLoadReplies("root"));
        // A failed load has to clear the loading mark, or beginLoadReplies would keep refusing,
        // and must leave the replies marked as not loaded, or the thread would never ask again.
        t.finishLoadReplies("root", {}, false);
        QVERIFY(!t.isLoadingReplies("root"));
        QVERIFY(!t.repliesLoaded("root"));
        // The thread is still open after the failure, so this toggle closes it and the next one
        // opens it and asks for the load again.
        t.toggleReplies("root");
        QCOMPARE(t.toggleReplies("root"), MomentThread::Toggle::ExpandedNeedsLoad);
    }

    void newTopLevelCommentGoesFirst()
    {
        MomentThread t;
        t.setComments({comment(R"({"_id":"old"})")});
        // Without a reply target the comment is a top-level one and goes to the front, whereas
        // replies are added at the end of their thread.
        t.applySent(comment(R"({"_id":"new"})"), std::nullopt, 0);
        QCOMPARE(ids(t.comments()), QStringList({"new", "old"}));
    }

    // Each row starts from A with a1 and a2, and B with b1, where B is open and a2 is being
    // answered. "expanded" is about B, and "targetKept" tells whether the answer to a2 is still
    // pending.
    void deleteCascade_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("targetKept");
        QTest::newRow("root and its replies") << "A" << QByteArray(R"({"deleted_comment_ids":["A","a1","a2"]})")
                                              << QStringList{"B"} << QStringList{"b1"} << true << false;
        // With no ids listed, the id passed to applyDeleted is the one removed. B then has no
        // replies left and must no longer count as expanded, while the pending answer to a2, in
        // another thread, stays.
        QTest::newRow("empty id list removes the comment itself")
            << "b1" << QByteArray(R"({"deleted_comment_ids":[],"parent_comment_id":"B","replies_count":0})")
            << QStringList{"A", "B"} << QStringList{"a1", "a2"} << false << true;
        // Here the id list is missing altogether, which toArray() turns into an empty one, so the
        // same fallback removes a2. A keeps a1 and takes the reported count of 1.
        QTest::newRow("the answered reply goes with its banner")
            << "a2" << QByteArray(R"({"parent_comment_id":"A","replies_count":1})")
            << QStringList{"A", "B"} << QStringList{"a1", "b1"} << true << false;
    }
    void deleteCascade()
    {
        QFETCH(QString, deleted);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, roots);
        QFETCH(QStringList, replies);
        QFETCH(bool, expanded);
        QFETCH(bool, targetKept);
        MomentThread t;
        t.setComments({comment(R"({"_id":"A","replies_count":2,"replies":[{"_id":"a1"},{"_id":"a2"}]})"),
                       comment(R"({"_id":"B","replies_count":1,"replies":[{"_id":"b1"}]})")});
        t.toggleReplies("B");
        t.startReply(*t.find("a2"));
        const QJsonObject o = obj(answer);
        // Filled by hand from the row, so keys a row leaves out become an empty parent id, a count
        // of 0 or an empty list.
        ProfileMomentDeleteCommentResult r;
        r.parentCommentId = o.value("parent_comment_id").toString();
        r.repliesCount = o.value("replies_count").toInt();
        for (const auto& v : o.value("deleted_comment_ids").toArray())
            r.deletedCommentIds << v.toString();
        t.applyDeleted(deleted, r);
        QCOMPARE(ids(t.comments()), roots);
        // The replies of all remaining roots are joined in root order, which is why the last row
        // expects a1 followed by b1.
        QStringList allReplies;
        for (const auto& c : t.comments())
            allReplies << ids(c.replies);
        QCOMPARE(allReplies, replies);
        if (t.findRoot("B"))
            QCOMPARE(t.isExpanded("B"), expanded);
        QCOMPARE(bool(t.replyTarget()), targetKept);
    }

    void replaceKeepsThread()
    {
        MomentThread t;
        t.setComments({comment(R"({"_id":"A","body":"old","replies_count":1,"replies":[{"_id":"a1","body":"r"}]})")});
        // The replacement carries neither replies nor a count. Taking it over whole would empty
        // the thread, so both must be kept from the old comment.
        t.replaceComment(comment(R"({"_id":"A","body":"new"})"));
        QCOMPARE(t.findRoot("A")->body, QStringLiteral("new"));
        QCOMPARE(t.findRoot("A")->repliesCount, 1);
        QCOMPARE(ids(t.findRoot("A")->replies), QStringList({"a1"}));
        // The same call must also reach a comment that is nested as a reply.
        t.replaceComment(comment(R"({"_id":"a1","body":"edited"})"));
        QCOMPARE(t.find("a1")->body, QStringLiteral("edited"));
    }

    // The rows sit on the edges between units, and parts of a unit are dropped: 59 minutes and 59
    // seconds is still 59 minutes. A date in the future reads as "now" rather than as a negative
    // age.
    void relativeTime_data()
    {
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << qint64(59) << "الآن";
        QTest::newRow("future") << qint64(-3600) << "الآن";
        QTest::newRow("1 hour") << qint64(3600) << "منذ 1 ساعة";
        QTest::newRow("29 days") << qint64(29 * 86400) << "منذ 29 يوم";
        QTest::newRow("30 days") << qint64(30 * 86400) << "منذ 1 شهر";
        // Months are counted as 30 days, and 364 / 30 gives 12. The year begins only at 365 days,
        // so "12 months" is a valid result.
        QTest::newRow("364 days") << qint64(364 * 86400) << "منذ 12 شهر";
        QTest::newRow("365 days") << qint64(365 * 86400) << "منذ 1 سنة";
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << "منذ 59 دقيقة";
    }
    void relativeTime()
    {
        QFETCH(qint64, ageSecs);
        QFETCH(QString, expected);
        // A date written in another zone than the clock's: the age is the same instant's.
        const QDateTime now(QDate(2026, 12, 15), QTime(6, 0), QTimeZone("Asia/Riyadh"));
        // For an age of one hour, 06:00 in Riyadh gives 05:00 there, written as 02:00 UTC.
        // Comparing clock times without their zones would add three hours to the age.
        const QString iso = now.addSecs(-ageSecs).toUTC().toString(Qt::ISODateWithMs);
        QCOMPARE(moment_text::relativeTime(iso, now), expected);
        QCOMPARE(moment_text::relativeTime(QStringLiteral("not a date"), now), QString());
    }

    // Values under a thousand stay as they are. Above that one decimal is shown, as in 1500 / 1000
    // = 1.5, but a zero decimal is dropped, and the sign is kept.
    void counters_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("compact");
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1500") << qint64(1500) << "1.5k";
        QTest::newRow("2000") << qint64(2000) << "2k";
        QTest::newRow("1200000") << qint64(1200000) << "1.2M";
        QTest::newRow("-1500") << qint64(-1500) << "-1.5k";
    }
    void counters()
    {
        QFETCH(qint64, value);
        QFETCH(QString, compact);
        QCOMPARE(moment_text::compactNumber(value), compact);
    }

    // One and two have wordings of their own without a digit; the number is written out from three
    // on.
    void replyCountLabel()
    {
        QCOMPARE(moment_text::replyCountLabel(1), QStringLiteral("رد واحد"));
        QCOMPARE(moment_text::replyCountLabel(2), QStringLiteral("ردان"));
        QCOMPARE(moment_text::replyCountLabel(3), QStringLiteral("3 ردود"));
    }

    // An empty URL is how mediaUrl refuses an address. Inline data passes only as an image, and
    // relative paths are accepted as well.
    void mediaAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loads");
        QTest::newRow("https") << "https://cdn.example/a.jpg" << true;
        QTest::newRow("relative") << "uploads/a.jpg" << true;
        QTest::newRow("inline image") << "data:image/png;base64,AAAA" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("inline other") << "data:text/html,<b>" << false;
        QTest::newRow("other scheme") << "ftp://x/a.jpg" << false;
    }
    void mediaAddresses()
    {
        QFETCH(QString, path);
        QFETCH(bool, loads);
        QCOMPARE(!moment_text::mediaUrl(path).isEmpty(), loads);
    }

    // The name comes from the last part of the address and the extension from the content:
    // photo.png with JPEG bytes is saved as photo.jpg.
    void savedNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Only the leading bytes identify the type; the dots are filler, so no real picture is
        // needed.
        const QByteArray png("\x89PNG\r\n\x1A\n....", 12);
        const QByteArray jpg("\xFF\xD8\xFF\xE0....", 8);
        QTest::newRow("query stripped, extension from content") << "http://h/a/photo.png?x=1" << jpg << "photo.jpg";
        // The encoded slashes must be decoded before the last part is taken, otherwise they would
        // remain inside the file name.
        QTest::newRow("traversal") << "http://h/x/..%2F..%2Fevil.png" << png << "evil.png";
        QTest::newRow("backslash") << "http://h/x/a\\b\\c.png" << png << "c.png";
        // Nothing usable is left of the name, so the stock name "moment" is used with the
        // extension found from the bytes.
        QTest::newRow("dots only") << "http://h/x/.." << png << "moment.png";
        QTest::newRow("empty") << "http://h/x/" << png << "moment.png";
        // The leading dot is removed so that the saved file is not hidden; "bashrc" then gets the
        // extension of its content.
        QTest::newRow("hidden") << "http://h/x/.bashrc" << png << "bashrc.png";
        // Content that is not recognised as a picture gives an empty name, whatever the address
        // ends with.
        QTest::newRow("not a picture") << "http://h/x/a.png" << QByteArray("<html>") << "";
    }
    void savedNames()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(moment_text::savedImageName(address, bytes), name);
    }

    void uniquePathNeverOverwrites()
    {
        QTemporaryDir dir;
        // An empty file is enough to occupy the name; the temporary directory removes it at the
        // end of the test.
        QFile f(dir.filePath("a.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The first free variant is numbered 2, counting the existing file as the first, and the
        // number goes before the extension.
        QCOMPARE(moment_text::uniquePath(dir.path(), "a.png"), dir.filePath("a (2).png"));
        QCOMPARE(moment_text::uniquePath(dir.path(), "b.png"), dir.filePath("b.png"));
    }

    // Both kinds of slash must count as separators on every platform, so the name is cut after
    // whichever comes last, as in the mixed row.
    void uploadFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << "/home/u/Pictures/a.jpg" << "a.jpg";
        QTest::newRow("windows") << "C:\\Users\\u\\b.png" << "b.png";
        QTest::newRow("mixed") << "C:\\Users/u\\c.gif" << "c.gif";
        QTest::newRow("bare") << "d.jpg" << "d.jpg";
    }
    void uploadFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ProfileMomentsService::uploadFileName(path), name);
    }
};

// These tests need no window or display, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestMomentsLogic)
#include "tst_moments_logic.moc"
