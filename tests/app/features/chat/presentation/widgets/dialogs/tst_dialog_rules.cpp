// The rules of the room dialogs, without views: how a broadcast is read, the report's limits, the
// vote's results and its two dialogs, the public message payload, the saved texts and the picture
// decision.

#include "features/chat/presentation/controllers/broadcast_message_payload.h"
#include "features/chat/presentation/controllers/get_img_dialog.h"
#include "features/chat/presentation/controllers/public_message_dialog.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/saved_message_dialog.h"
#include "features/chat/presentation/controllers/vote_dialogs.h"
#include "features/chat/presentation/controllers/vote_live_results.h"

#include "core/constants/api_url.h"
#include "core/constants/system_settings.h"
#include "core/functions/display_text.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QPromise>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A literal that fails to parse, or whose top level is not an object, gives an empty object and no
// error, so a typo in a row would quietly test the empty event instead.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Stands for "absent" in the QString columns, which cannot hold an optional. Used as the value_or
// fallback, it keeps an absent optional apart from one that is present but empty, so a function
// that returned "" in place of nothing would fail its row.
const QString kNone = QStringLiteral("<none>");

} // namespace

// Qt Test runs the private slots in order and calls a test once per row of the slot with the same
// name plus _data. The controllers are driven directly: lambdas stand in for the sending side and
// signal spies for the view that would close.
class TestDialogRules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before the other slots. The host and port set here reappear in the expected
    // addresses of broadcastImageUrl and pictureDecisionUrl, so a change here must be made there
    // too.
    void initTestCase()
    {
        // A failure in initTestCase stops the rest of the run, so savedMessages and
        // savedMessagesWriteFailure can use the folder without checking it again.
        QVERIFY(m_dir.isValid());
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://10.1.2.3"));
        settings.setRestPort(9600);
        SystemSettings::setInstance(settings);
    }

    // --- broadcast ---

    void broadcastPayload_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("popup");
        QTest::newRow("no data") << obj(R"({})") << "text" << "" << "" << kNone << false;
        // Data of the wrong type reads the same as no data at all: the type falls back to "text"
        // and the other parts stay empty.
        QTest::newRow("data not a map") << obj(R"({"data": "hello"})") << "text" << "" << "" << kNone << false;
        QTest::newRow("plain notice") << obj(R"({"data": {"type": "text", "title": "Admin", "body": "Hi", "image": "up/a.png"}})")
                                      << "text" << "Admin" << "Hi" << "up/a.png" << false;
        // A body that is present but empty is an answer in itself, so the later key "text" is not
        // consulted. The null body in the next row is treated as missing, and there the search
        // goes on.
        QTest::newRow("empty body stops the search")
            << obj(R"({"data": {"body": "", "text": "words"}})") << "text" << "" << "" << kNone << false;
        QTest::newRow("null body falls through to text")
            << obj(R"({"data": {"body": null, "text": " words "}})") << "text" << "" << "words" << kNone << false;
        // A JSON number is accepted as the body and turned into text, 42 becoming "42".
        QTest::newRow("message as a number") << obj(R"({"data": {"message": 42}})") << "text" << "" << "42" << kNone << false;
        // The word "null" sent as text counts as no title. The type is trimmed before isPopup
        // compares it, so "  popup-msg  " is still a popup.
        QTest::newRow("title null and spaces")
            << obj(R"({"data": {"title": "null", "type": "  popup-msg  "}})") << "popup-msg" << "" << "" << kNone << true;
        QTest::newRow("title of spaces") << obj(R"({"data": {"title": "   "}})") << "text" << "" << "" << kNone << false;
        // Choosing the key and judging its value are separate steps: "null" is a non-empty text,
        // so image is the key chosen, and only then is it discarded. The usable imageUrl is
        // therefore never reached.
        QTest::newRow("image null text wins over imageUrl")
            << obj("{\"data\": {\"image\": \"null\", \"imageUrl\": \"https://x.org/a.png\"}}") << "text" << "" << "" << kNone << false;
        QTest::newRow("image of spaces wins over fileUrl")
            << obj(R"({"data": {"image": "  ", "fileUrl": "b.png"}})") << "text" << "" << "" << kNone << false;
        // With no image key the lookup moves on to the other names, and the value found is trimmed
        // like the rest.
        QTest::newRow("absent image falls through to attachment")
            << obj(R"({"data": {"attachment": " files/c.webp "}})") << "text" << "" << "" << "files/c.webp" << false;
        QTest::newRow("empty type is text") << obj(R"({"data": {"type": ""}})") << "text" << "" << "" << kNone << false;
        // The comparison is case-sensitive, and the type itself is passed on as it was written.
        QTest::newRow("other popup spelling is no popup")
            << obj(R"({"data": {"type": "Popup-msg"}})") << "Popup-msg" << "" << "" << kNone << false;
    }
    void broadcastPayload()
    {
        QFETCH(QJsonObject, event);
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, image);
        QFETCH(bool, popup);
        const BroadcastMessagePayload p = BroadcastMessagePayload::fromSocket(event);
        QCOMPARE(p.type, type);
        QCOMPARE(p.title, title);
        QCOMPARE(p.body, body);
        // Expecting kNone here demands an absent image; a present but empty string would not
        // match.
        QCOMPARE(p.image.value_or(kNone), image);
        QCOMPARE(p.isPopup(), popup);
    }

    void broadcastImageUrl_data()
    {
        QTest::addColumn<QString>("reference"); // <none>: absent
        QTest::addColumn<QString>("address");   // <none>: no address
        QTest::newRow("absent") << kNone << kNone;
        QTest::newRow("blank") << "   " << kNone;
        QTest::newRow("null text") << " null " << kNone;
        QTest::newRow("web address unchanged") << " https://cdn.example.org/b.png " << "https://cdn.example.org/b.png";
        // The scheme is recognised whatever its case, yet the address comes back exactly as sent
        // and is not lowered.
        QTest::newRow("upper-case scheme kept") << "HTTPS://cdn.example.org/b.png" << "HTTPS://cdn.example.org/b.png";
        QTest::newRow("server path under the REST base") << "uploads/broadcast/b.png" << "http://10.1.2.3:9600/uploads/broadcast/b.png";
        // Both slashes go before the path is joined to the base, which leaves a single slash after
        // the port and keeps "uploads" from being taken for a host name.
        QTest::newRow("leading slashes dropped") << "//uploads/b.png" << "http://10.1.2.3:9600/uploads/b.png";
        // The sender is not trusted: no local files or inline data.
        QTest::newRow("local file refused") << "file:///etc/passwd" << kNone;
        QTest::newRow("inline data refused") << "data:image/png;base64,AAAA" << kNone;
    }
    void broadcastImageUrl()
    {
        QFETCH(QString, reference);
        QFETCH(QString, address);
        // Turns the marker back into a missing optional, so that "absent" and "blank" reach the
        // function as different inputs even though both must give no address.
        const auto ref = reference == kNone ? std::nullopt : std::optional<QString>(reference);
        QCOMPARE(normalizeBroadcastImageUrl(ref).value_or(kNone), address);
    }

    // --- report ---

    void reportPictureLimits_data()
    {
        // The number of pictures already on the form before the new pick; the limit of 5 applies
        // to held and chosen together.
        QTest::addColumn<int>("held");
        QTest::addColumn<QStringList>("chosen"); // "name:bytes"; bytes -1: the file does not exist
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("error");
        const QString tooMany = QStringLiteral("يمكن إرفاق 5 صور فقط");
        const QString tooLarge = QStringLiteral("الحد الأقصى للصورة 5 ميجابايت");
        const QString wrongType = QStringLiteral("يمكن إرفاق صور JPG أو PNG أو WebP فقط");
        // 5 * 1024 * 1024 is 5242880 bytes and is still accepted; the next constant, 5242881, is
        // the smallest size refused.
        const QString max = QString::number(5 * 1024 * 1024);
        const QString over = QString::number(5 * 1024 * 1024 + 1);
        // Four files, with .jpg and .JPEG both accepted: the extension is compared without regard
        // to case.
        QTest::newRow("two of every kind") << 0 << QStringList{"a.jpg:10", "b.JPEG:10", "c.png:10", "d.webp:10"} << 4 << "";
        QTest::newRow("exactly 5 MiB is taken") << 0 << QStringList{"big.png:" + max} << 1 << "";
        // A pick is taken whole or not at all: ok.png is fine by itself but is dropped together
        // with the file that is too large.
        QTest::newRow("one byte past 5 MiB, nothing added") << 0 << QStringList{"ok.png:10", "big.png:" + over} << 0 << tooLarge;
        // An empty file and a missing one both get the size message, so that text does not always
        // mean the file was too big.
        QTest::newRow("empty file") << 0 << QStringList{"empty.png:0"} << 0 << tooLarge;
        QTest::newRow("missing file") << 0 << QStringList{"gone.png:-1"} << 0 << tooLarge;
        // 3 + 3 = 6 is over the limit, and the pick is not cut down to the two that would fit. The
        // next row, 3 + 2 = 5, is taken in full.
        QTest::newRow("three held, three chosen") << 3 << QStringList{"a.png:1", "b.png:1", "c.png:1"} << 0 << tooMany;
        QTest::newRow("three held, two chosen") << 3 << QStringList{"a.png:1", "b.png:1"} << 2 << "";
        // This pick breaks both rules, 5 + 1 pictures and one byte too many, so the message shows
        // which check comes first.
        QTest::newRow("count is checked before size") << 5 << QStringList{"big.png:" + over} << 0 << tooMany;
        QTest::newRow("gif refused") << 0 << QStringList{"anim.gif:10"} << 0 << wrongType;
        QTest::newRow("no extension refused") << 0 << QStringList{"picture:10"} << 0 << wrongType;
    }
    void reportPictureLimits()
    {
        QFETCH(int, held);
        QFETCH(QStringList, chosen);
        QFETCH(int, added);
        QFETCH(QString, error);
        // Must live to the end of the test, because the form reads the same files a second time
        // and the folder is deleted when this object goes out of scope.
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (const QString& spec : chosen) {
            // Splits "big.png:5242880" into the name before the colon and the byte count after it.
            const QString name = spec.section(QLatin1Char(':'), 0, 0);
            const qint64 size = spec.section(QLatin1Char(':'), 1).toLongLong();
            const QString path = dir.filePath(name);
            // A size of -1 creates no file, but its address is still added below, which is how the
            // missing file gets into the pick.
            if (size >= 0) {
                // The file is closed and flushed when it leaves this block, before checkPictures
                // looks at its size.
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(size, 'x'));
            }
            urls.append(QUrl::fromLocalFile(path));
        }
        const report_limits::PictureCheck check = report_limits::checkPictures(held, urls);
        QCOMPARE(check.error, error);
        QCOMPARE(int(check.files.size()), added);
        // An accepted picture already carries its content, so sending does not depend on the file
        // still being there.
        for (const PickedFile& f : check.files)
            QVERIFY(!f.bytes.isEmpty());

        // The form keeps what it held when a pick is refused.
        ReportFormController form({}, QStringLiteral("tok"), QStringLiteral("t"));
        QTemporaryDir heldDir;
        QList<QUrl> heldUrls;
        // These files hold just the three letters "png" and are still accepted, so the check goes
        // by name and size and not by picture content.
        for (int i = 0; i < held; ++i) {
            QFile f(heldDir.filePath(QStringLiteral("h%1.png").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("png");
            heldUrls.append(QUrl::fromLocalFile(f.fileName()));
        }
        // No row holds more than 5, so this first pick fits the limit and is taken whole.
        form.addPictures(heldUrls);
        QCOMPARE(int(form.pictureNames().size()), held);
        // While a pick is under way no other may start, even with room left. addPictures ends that
        // state whether it takes the files or refuses them; otherwise a refused pick would leave
        // adding blocked.
        form.setPicking(true);
        QVERIFY(!form.canAddPictures());
        form.addPictures(urls);
        QVERIFY(!form.picking());
        QCOMPARE(int(form.pictureNames().size()), held + added);
        QCOMPARE(form.error(), error);
        // At 3 + 2 = 5 the form is full and adding is off; after a refused pick of three it still
        // holds 3 and adding stays on.
        QCOMPARE(form.canAddPictures(), held + added < 5);
    }

    void reportSend_data()
    {
        QTest::addColumn<QString>("reason");
        // Three cases share this column: kNone means the sender must not be called, an empty text
        // means the server accepts, and other text is the failure message it returns.
        QTest::addColumn<QString>("answer");   // <none>: not sent
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        QTest::newRow("blank reason is not sent") << " \n  " << kNone << "اكتب سبب البلاغ" << false;
        QTest::newRow("server message shown") << "spam" << "الرسالة طويلة" << "الرسالة طويلة" << false;
        // The form removes the "Exception: " prefix, so the user reads only "timed out".
        QTest::newRow("exception prefix dropped") << "spam" << "Exception: timed out" << "timed out" << false;
        QTest::newRow("success") << "spam" << "" << "" << true;
    }
    void reportSend()
    {
        QFETCH(QString, reason);
        QFETCH(QString, answer);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        // Declared before the form, so it outlives the form and the sender lambda that refers to
        // it.
        int calls = 0;
        auto form = std::make_unique<ReportFormController>(
            QVariantMap{{"room_id", "r"}}, QStringLiteral("tok"), QStringLiteral("t"),
            [&](const QVariantMap& fields, const QList<PickedFile>&, const QString&) {
                ++calls;
                // QCOMPARE returns without a value when it fails, which does not compile in a
                // lambda that returns a future. The inner void lambda takes that return; the
                // failure is still recorded and the sender goes on to answer.
                [&] { QCOMPARE(fields.value("message").toString(), reason.trimmed()); }();
                // The answer is ready at once, so the test needs no network and no delay.
                return QtFuture::makeReadyFuture(answer.isEmpty() ? VoidResult::success({}) : VoidResult::failure(answer));
            });
        QFuture<bool> result = form->result();
        form->setReason(reason);
        form->send();
        // The answer may be handled on a later turn of the event loop, so this waits for it. On
        // the success row the expected error is empty and can match before that; the wait on the
        // result further down covers that row.
        QTRY_COMPARE(form->error(), error);
        QCOMPARE(calls, answer == kNone ? 0 : 1);
        // The result finishes only on success. After a blank reason or a server error it stays
        // open, and sending is off again, so the user can correct the text and retry.
        QTRY_COMPARE(result.isFinished(), sent);
        QVERIFY(!form->sending());
    }

    void reportReasonCapped()
    {
        ReportFormController form({}, QStringLiteral("tok"), QStringLiteral("t"));
        // 4002 characters go in and the first 4000 stay. Ending in "a" proves that the surplus
        // "bc" was cut from the end and not from the front.
        form.setReason(QString(4000, QLatin1Char('a')) + QStringLiteral("bc"));
        QCOMPARE(form.reason().size(), 4000);
        QVERIFY(form.reason().endsWith(QLatin1Char('a')));
    }

    // --- votes ---

    void votePercent_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<double>("share");
        QTest::newRow("nobody voted") << qint64(0) << qint64(0) << qint64(0) << 0.0;
        // 1 / 8 is 12.5 percent, shown as 13, while the share stays at the exact 0.125.
        QTest::newRow("one of eight rounds half up") << qint64(1) << qint64(8) << qint64(13) << 0.125;
        QTest::newRow("two of three") << qint64(2) << qint64(3) << qint64(67) << 2.0 / 3;
        QTest::newRow("one of three") << qint64(1) << qint64(3) << qint64(33) << 1.0 / 3;
        QTest::newRow("three of five") << qint64(3) << qint64(5) << qint64(60) << 0.6;
        // Neither value is clamped: 5 votes out of 4 voters give 125 percent and a share of 1.25,
        // so a bar drawn from the share has to cope with more than 1.
        QTest::newRow("more than voters") << qint64(5) << qint64(4) << qint64(125) << 1.25;
        // A total of 0 is replaced by 1 as the divisor, so 2 votes give 2 / 1 = 200 percent. The
        // same rule makes the row where nobody voted 0 / 1 = 0 instead of a division by zero.
        QTest::newRow("count without voters counts over one") << qint64(2) << qint64(0) << qint64(200) << 2.0;
        // -12.5 goes to -13, away from zero; rounding halves upward would give -12.
        QTest::newRow("half away from zero below zero") << qint64(-1) << qint64(8) << qint64(-13) << -0.125;
        QTest::newRow("one of two hundred") << qint64(1) << qint64(200) << qint64(1) << 0.005;
    }
    void votePercent()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(qint64, percent);
        QFETCH(double, share);
        QCOMPARE(vote_results::percent(count, total), percent);
        // QCOMPARE allows a tiny relative difference between doubles, so thirds can be compared
        // without an exact bit match.
        QCOMPARE(vote_results::share(count, total), share);
    }

    void voteResultsFromEvent_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QString>("read"); // "id|question|by|yes|no|ni|voters" or <none>
        QTest::newRow("full") << obj(R"({"id": "v1", "question": "Q?", "createdBy": "Sami", "results": {"yes": 3, "no": 1, "not_interested": 1}, "totalVoters": 5, "totalParticipants": 9})")
                              << "v1|Q?|Sami|3|1|1|5";
        // A numeric id becomes the text "12". Counts lose their fraction and are not rounded, 2.9
        // giving 2 and 3.7 giving 3, and the answers left out count as 0.
        QTest::newRow("numeric id and truncated counts")
            << obj(R"({"id": 12, "results": {"yes": 2.9}, "totalVoters": 3.7})") << "12|||2|0|0|3";
        // An event without an id is still read here; it is the store that refuses to keep one, as
        // voteStore shows.
        QTest::newRow("absent everything") << obj(R"({"results": {}})") << "|||0|0|0|0";
        // A count of the wrong type rejects the whole event; reading it as 0 would show a wrong
        // result as if it were real.
        QTest::newRow("count as text breaks the rules") << obj(R"({"id": "v", "results": {"yes": "3"}})") << kNone;
        QTest::newRow("voters as text") << obj(R"({"id": "v", "results": {}, "totalVoters": "5"})") << kNone;
        // The participants are not part of the compared text, yet a wrong type there rejects the
        // event as well.
        QTest::newRow("participants as text") << obj(R"({"id": "v", "results": {}, "totalParticipants": "9"})") << kNone;
        QTest::newRow("results not a map") << obj(R"({"id": "v", "results": [1, 2]})") << kNone;
    }
    void voteResultsFromEvent()
    {
        QFETCH(QJsonObject, event);
        QFETCH(QString, read);
        const auto d = VoteLiveResultsData::fromEvent(event);
        if (read == kNone) {
            QVERIFY(!d);
            return;
        }
        QVERIFY(d);
        const QString got = QStringList{d->id, d->question, d->createdBy, QString::number(d->yes), QString::number(d->no),
                                        QString::number(d->notInterested), QString::number(d->totalVoters)}
                                .join(QLatin1Char('|'));
        QCOMPARE(got, read);
    }

    // A sequence of store operations and the vote id and yes count that remain.
    void voteStore_data()
    {
        QTest::addColumn<QStringList>("steps"); // "start:ID" or "results:ID:YES" or "clear"
        QTest::addColumn<QString>("voteId");    // <none>: no vote in progress
        QTest::addColumn<int>("yes");           // -1: no results
        QTest::newRow("started, its results kept") << QStringList{"start:v1", "results:v1:2"} << "v1" << 2;
        // Once a vote has started, only events with its id are kept, so the 7 from v2 leaves v1
        // without results.
        QTest::newRow("another vote's results dropped") << QStringList{"start:v1", "results:v2:7"} << "v1" << -1;
        // With no vote in progress, the first results that carry an id make their vote the current
        // one.
        QTest::newRow("results without a start adopt the vote") << QStringList{"results:v3:1"} << "v3" << 1;
        // "results::4" splits into an empty id and a yes count of 4. Without an id there is no
        // vote to adopt, so nothing is stored.
        QTest::newRow("empty id never kept") << QStringList{"results::4"} << kNone << -1;
        QTest::newRow("a new start empties the results") << QStringList{"results:v1:1", "start:v2"} << "v2" << -1;
        // Starting with an empty id is not the same as having no vote: the id is present but
        // empty, so v1 does not match it and is not adopted either.
        QTest::newRow("a start with no id drops every result") << QStringList{"start:", "results:v1:1"} << "" << -1;
        // Clearing returns the store to no vote at all, not just to no results, which is why v4
        // can then be adopted.
        QTest::newRow("clear") << QStringList{"start:v1", "results:v1:2", "clear", "results:v4:5"} << "v4" << 5;
    }
    void voteStore()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, voteId);
        QFETCH(int, yes);
        VoteLiveResultsHolder store;
        for (const QString& step : steps) {
            const QStringList p = step.split(QLatin1Char(':'));
            if (p.at(0) == QLatin1String("start"))
                store.startVote(p.at(1));
            else if (p.at(0) == QLatin1String("clear"))
                store.clear();
            else
                store.updateFromEvent({{"id", p.at(1)}, {"results", QJsonObject{{"yes", p.at(2).toInt()}}}, {"totalVoters", 1}});
        }
        QCOMPARE(store.voteId().value_or(kNone), voteId);
        // Results that are missing show as -1, which keeps them apart from results with zero yes
        // votes.
        QCOMPARE(store.results() ? int(store.results()->yes) : -1, yes);
    }

    void voteDialogChoices_data()
    {
        QTest::addColumn<QStringList>("actions"); // "submit:CHOICE" or "close"
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("resultsView");
        QTest::addColumn<bool>("closed");
        // Closing without a choice is itself an answer: "not_interested" is sent once and the
        // dialog closes.
        QTest::newRow("close without voting") << QStringList{"close"} << QStringList{"not_interested"} << false << true;
        QTest::newRow("not interested closes") << QStringList{"submit:not_interested"} << QStringList{"not_interested"} << false << true;
        // The first choice is final. A yes or no turns the dialog into the results view and leaves
        // it open, and a later choice is dropped.
        QTest::newRow("yes, then no is ignored") << QStringList{"submit:yes", "submit:no"} << QStringList{"yes"} << true << false;
        // Once a choice has been sent, closing only closes; it must not add "not_interested" to
        // the "no" already given.
        QTest::newRow("no, then close sends nothing more") << QStringList{"submit:no", "close"} << QStringList{"no"} << true << true;
        // Only known choices leave the dialog; with any other nothing is sent and the dialog stays
        // as it was, still open for a vote.
        QTest::newRow("unknown choice is ignored") << QStringList{"submit:maybe"} << QStringList{} << false << false;
    }
    void voteDialogChoices()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, sent);
        QFETCH(bool, resultsView);
        QFETCH(bool, closed);
        VoteLiveResultsHolder store;
        QStringList choices;
        VoteDialogController dialog(QStringLiteral("v1"), QStringLiteral("Q?"), QStringLiteral("Sami"), Qt::blue, Qt::white,
                                    Qt::black, [&](const QString& c) { choices << c; }, store);
        QSignalSpy closeRequested(&dialog, &RoomDialogController::closeRequested);
        for (const QString& a : actions) {
            if (a == QLatin1String("close"))
                dialog.closeWithoutVoting();
            else
                dialog.submit(a.section(QLatin1Char(':'), 1));
        }
        QCOMPARE(choices, sent);
        QCOMPARE(dialog.resultsView(), resultsView);
        // Asks only whether a close was requested, not how many times.
        QCOMPARE(closeRequested.size() > 0, closed);
    }

    void voteDialogFollowsItsVote()
    {
        // The dialogs follow later updates of this store, so it is declared before them and
        // destroyed after them.
        VoteLiveResultsHolder store;
        store.startVote(QStringLiteral("v1"));
        // Results that came before the vote are ready when the user votes.
        store.updateFromEvent(obj(R"({"id": "v1", "question": "Q?", "createdBy": "Sami", "results": {"yes": 3, "no": 1, "not_interested": 1}, "totalVoters": 5})"));
        VoteDialogController first(QStringLiteral("v1"), QStringLiteral("Q?"), QStringLiteral("Sami"), Qt::blue, Qt::white,
                                   Qt::black, {}, store);
        first.submit(QStringLiteral("yes"));
        QVERIFY(first.hasResults());
        const QVariantList bars = first.resultsMap().value("bars").toList();
        QCOMPARE(bars.size(), 3);
        // The bars come in the order yes, no, not interested: 3 of 5 voters is 60 percent and 1 of
        // 5 is 20.
        QCOMPARE(bars.at(0).toMap().value("percent").toLongLong(), 60);
        QCOMPARE(bars.at(1).toMap().value("percent").toLongLong(), 20);

        // A second vote opens a second dialog; the first keeps its own last results.
        store.startVote(QStringLiteral("v2"));
        VoteDialogController second(QStringLiteral("v2"), QStringLiteral("Q2"), QStringLiteral("Lina"), Qt::blue, Qt::white,
                                    Qt::black, {}, store);
        store.updateFromEvent(obj(R"({"id": "v2", "results": {"yes": 0, "no": 4}, "totalVoters": 4})"));
        // The store now holds v2, so the first dialog must have its own copy of v1's results and
        // must ignore updates for another vote.
        QCOMPARE(first.lastResults()->id, QStringLiteral("v1"));
        QCOMPARE(first.lastResults()->yes, 3);
        QCOMPARE(second.lastResults()->no, 4);
        // Results of the first vote no longer reach the store.
        store.updateFromEvent(obj(R"({"id": "v1", "results": {"yes": 9}, "totalVoters": 9})"));
        QCOMPARE(first.lastResults()->yes, 3);
    }

    // Another member writes the question and the name: both are cut before the dialog shows them,
    // in the vote and in its live results; markup stays text to be cut like any other.
    void voteTextsAreBounded_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("creator");
        // 1 << 20 is 1048576 characters, far more than a dialog should ever lay out.
        const QString megabyte(1 << 20, QLatin1Char('q'));
        QTest::newRow("a megabyte each") << megabyte << megabyte;
        QTest::newRow("markup") << QStringLiteral("<img src=\"http://127.0.0.1:1/x.png\"><font size=7>") + megabyte
                                << QStringLiteral("<b>") + megabyte;
    }
    void voteTextsAreBounded()
    {
        QFETCH(QString, question);
        QFETCH(QString, creator);
        VoteLiveResultsHolder store;
        store.startVote(QStringLiteral("v1"));
        store.updateFromEvent({{"id", "v1"}, {"question", question}, {"createdBy", creator},
                               {"results", QJsonObject{{"yes", 1}, {"no", 0}, {"not_interested", 0}}}, {"totalVoters", 1}});
        VoteDialogController dialog(QStringLiteral("v1"), question, creator, Qt::blue, Qt::white, Qt::black, {}, store);
        // The question may run to kBodyMax and the name to the limit for a single line, kLineMax;
        // both go through the shared display_text functions.
        QCOMPARE(dialog.question(), display_text::body(question));
        QCOMPARE(dialog.createdBy(), display_text::line(creator));
        QVERIFY(dialog.question().size() <= display_text::kBodyMax && dialog.createdBy().size() <= display_text::kLineMax);
        // The start of the question survives unchanged, markup included, so the text is shortened
        // and not stripped or escaped.
        QVERIFY(dialog.question().startsWith(question.left(20)));
        dialog.submit(QStringLiteral("yes"));
        QVERIFY(dialog.hasResults());
        // The event carried the full texts, so equality here shows that the results view cuts them
        // in the same way as the voting view.
        QCOMPARE(dialog.resultsMap().value("question").toString(), dialog.question());
        QCOMPARE(dialog.resultsMap().value("createdBy").toString(), dialog.createdBy());
    }

    void voteCreate_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("spaces only") << "   \n " << QStringList{};
        QTest::newRow("trimmed") << "  Pizza tonight?  " << QStringList{"Pizza tonight?"};
    }
    void voteCreate()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, sent);
        QStringList questions;
        VoteCreateDialogController dialog(Qt::blue, Qt::white, Qt::black, [&](const QString& q) { questions << q; });
        dialog.setQuestion(question);
        dialog.send();
        // The second call stands for a double click. The question must go out once, and a blank
        // one must still leave the dialog unsubmitted.
        dialog.send();
        QCOMPARE(questions, sent);
        QCOMPARE(dialog.submitted(), !sent.isEmpty());
    }

    // --- public messages ---

    void publicMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<bool>("supervisors");
        QTest::addColumn<QJsonObject>("payload"); // empty: nothing sent
        QTest::newRow("no boxes") << "Hello" << false << false << obj(R"({"text": "Hello", "is_admins": 0, "is_alert": 0})");
        // The new window box sets is_alert and the supervisors box sets is_admins. Setting one box
        // at a time reveals the two being swapped.
        QTest::newRow("new window only") << "Hello" << true << false << obj(R"({"text": "Hello", "is_admins": 0, "is_alert": 1})");
        QTest::newRow("supervisors only") << "Hello" << false << true << obj(R"({"text": "Hello", "is_admins": 1, "is_alert": 0})");
        // Trimming only decides whether the message is blank; the text itself goes out with its
        // spaces and line break, unlike the vote question, which is sent trimmed.
        QTest::newRow("leading spaces kept") << "  Hi\nall " << true << true << obj(R"({"text": "  Hi\nall ", "is_admins": 1, "is_alert": 1})");
        QTest::newRow("blank not sent") << " \n\t " << true << true << QJsonObject();
    }
    void publicMessage()
    {
        QFETCH(QString, text);
        QFETCH(bool, newWindow);
        QFETCH(bool, supervisors);
        QFETCH(QJsonObject, payload);
        QList<QJsonObject> sent;
        PublicMessageDialogController dialog(Qt::white, Qt::gray, Qt::black, [&](const QJsonObject& p) { sent << p; });
        QSignalSpy closeRequested(&dialog, &RoomDialogController::closeRequested);
        dialog.setText(text);
        dialog.setNewWindow(newWindow);
        dialog.setSupervisorsOnly(supervisors);
        dialog.send();
        QCOMPARE(sent.size(), payload.isEmpty() ? 0 : 1);
        if (!payload.isEmpty()) {
            QCOMPARE(sent.first(), payload);
            // Numbers, not booleans.
            QVERIFY(sent.first().value("is_admins").isDouble());
        }
        // The dialog closes only after a message has gone out; a blank one leaves it open.
        QCOMPARE(closeRequested.size(), payload.isEmpty() ? 0 : 1);
    }

    // --- saved messages ---

    void savedMessages()
    {
        const QString file = m_dir.filePath(QStringLiteral("saved.ini"));
        // One store serves the three dialogs in turn. Each dialog ends its scope before the next
        // is built, so the next one can know only what was saved.
        QSettings store(file, QSettings::IniFormat);
        QStringList shared;
        {
            SavedMessageDialogController first(Qt::white, Qt::gray, Qt::black, [&](const QString& t) { shared << t; }, &store);
            // An empty store still gives 30 slots, each an empty text.
            QCOMPARE(first.texts(), QStringList(30, QString()));
            first.setText(0, QStringLiteral("Welcome\nto the room"));
            first.setText(5, QStringLiteral("five"));
            first.setText(29, QStringLiteral("last"));
            // The slots run from 0 to 29, so index 30 is ignored: the list does not grow, and no
            // text30 key is written further down.
            first.setText(30, QStringLiteral("out of range"));
            QVERIFY(first.save());
        }
        QCOMPARE(store.value("text0").toString(), QStringLiteral("Welcome\nto the room"));
        QCOMPARE(store.value("text1").toString(), QString());
        // A missing key would also read as an empty text, so this check is what shows that saving
        // writes the empty slots too.
        QVERIFY(store.contains("text1"));
        QVERIFY(!store.contains("text30"));
        {
            SavedMessageDialogController second(Qt::white, Qt::gray, Qt::black, [&](const QString& t) { shared << t; }, &store);
            QCOMPARE(second.texts().at(5), QStringLiteral("five"));
            // Emptying a slot has to overwrite its saved text. If empty slots were skipped on
            // save, "five" would come back in the third dialog.
            second.setText(5, QString());
            QVERIFY(second.save());
        }
        QCOMPARE(store.value("text5").toString(), QString());
        {
            SavedMessageDialogController third(Qt::white, Qt::gray, Qt::black, [&](const QString& t) { shared << t; }, &store);
            QCOMPARE(third.texts().at(5), QString());
            // Sharing hands over the edit, saved or not; the store keeps the old text.
            third.setText(29, QStringLiteral("edited"));
            QSignalSpy closeRequested(&third, &RoomDialogController::closeRequested);
            third.share(29);
            third.share(0);
            // Each share asks to close. The controller does not close itself, so the second share
            // still works and the count reaches 2.
            QCOMPARE(closeRequested.size(), 2);
        }
        QCOMPARE(shared, (QStringList{"edited", "Welcome\nto the room"}));
        // Sharing does not save: the edited text went out, but the third dialog never called save.
        QCOMPARE(store.value("text29").toString(), QStringLiteral("last"));
    }

    void savedMessagesWriteFailure()
    {
        // A store that cannot be written: a folder stands where its file should be.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked.ini"));
        // With a folder at that path, the settings cannot open it as a file to write, so the write
        // fails without any change of permissions.
        QVERIFY(QDir().mkpath(blocked));
        QSettings store(blocked, QSettings::IniFormat);
        SavedMessageDialogController dialog(Qt::white, Qt::gray, Qt::black, {}, &store);
        QSignalSpy closeRequested(&dialog, &RoomDialogController::closeRequested);
        dialog.setText(0, QStringLiteral("kept"));
        // A failed save reports false, sets an error text and asks for no close, so the typed
        // texts are not lost with the dialog.
        QVERIFY(!dialog.save());
        QVERIFY(!dialog.error().isEmpty());
        QCOMPARE(closeRequested.size(), 0);
    }

    // --- picture decision ---

    void pictureDecision_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("done");
        QTest::newRow("ok true") << 200 << QByteArray(R"({"ok": true})") << true;
        // With status 200 the decision counts as done unless the body has an ok member that is not
        // true. A missing member, or a body that is not JSON as in the next row, does not undo it.
        QTest::newRow("no ok member") << 200 << QByteArray(R"({"message": "done"})") << true;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << true;
        QTest::newRow("ok false") << 200 << QByteArray(R"({"ok": false, "message": "no"})") << false;
        // Only the JSON value true will do; the text "true" is another type and counts as a
        // failure.
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok": "true"})") << false;
        // The status must be exactly 200. Other codes fail even when the body says ok, and so does
        // 0, the row for no answer.
        QTest::newRow("created is not 200") << 201 << QByteArray(R"({"ok": true})") << false;
        QTest::newRow("unauthorised") << 401 << QByteArray(R"({"ok": true})") << false;
        QTest::newRow("no answer") << 0 << QByteArray() << false;
    }
    void pictureDecision()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, done);
        QCOMPARE(picture_decision::succeeded(status, body), done);
    }

    void pictureDecisionUrl()
    {
        // The last segment is the decision, 1 for true and 0 for false. The encoded form is
        // compared because the readable one could show "%20" as a plain space.
        QCOMPARE(picture_decision::url(QStringLiteral("m-1"), QStringLiteral("p 2"), true).toEncoded(),
                 QByteArray("http://10.1.2.3:9600/member/m-1/action-img/p%202/1"));
        // The slash inside the id is encoded as %2F, so "../x" stays one path segment and cannot
        // move the request to another path.
        QCOMPARE(picture_decision::url(QStringLiteral("../x"), QStringLiteral("p"), false).toEncoded(),
                 QByteArray("http://10.1.2.3:9600/member/..%2Fx/action-img/p/0"));
    }
};

// Supplies main with an application object, whose event loop the QTRY checks need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDialogRules)
#include "tst_dialog_rules.moc"
