// The administration's paged lists against the test backend: the right that opens each list,
// paging, word filters, bans and country bans, the admin log and the entry log; what the backend
// received (path, room, token, body) and what a refusal leaves behind.

#include "features/room_admin/admin_log_format.h"
#include "features/room_admin/admin_reports_controller.h"
#include "features/room_admin/blocked_controller.h"
#include "features/room_admin/filter_word_controller.h"
#include "features/room_admin/room_log_controller.h"

#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "room_admin_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Slash and space: the room id travels as one encoded path segment.
const QString kRoom = QStringLiteral("room a/1");
// Seventeen flags, one character for each right, all granted. Tests pick a right by its index here
// (0 bans, 8 admin log, 9 entry log, 15 word filters), so a row's position must stay below 17.
const QString kAll(17, QLatin1Char('1'));

// The record a controller judges its own rights by. The backend goes by the token instead, so a
// test can hand the controller fewer rights or less strength than the seeded account without
// touching the server. The token doubles as the _id.
QJsonObject actor(const QString& token, int type, int strong, const QString& permissions)
{
    return {{"token", token}, {"type", type}, {"strong", strong}, {"permissions", permissions}, {"_id", token}};
}
// The room's accounts (see fixtures/room_admin_lists.json) and a top-role owner.
const QJsonObject kMaster = actor("tok-master", 1, 900, kAll);
// Rights 0, 1 and 2 alone. Its strength of 500 matters to the lift tests: it is too weak for the
// ban in row 0 and strong enough for the one in row 1.
const QJsonObject kSupervisor = actor("tok-admin", 15, 500, "11100000000000000");
const QJsonObject kOwner = actor("tok-owner", 100, 1000, kAll);

// Starts from seventeen zeros and sets one flag, so only(0) is "1" followed by sixteen "0". The
// position is written through operator[] and must therefore lie in 0 to 16.
QString only(int position)
{
    QString p(17, QLatin1Char('0'));
    p[position] = QLatin1Char('1');
    return p;
}

// The token to send and the rights to check locally are taken from the same record, so the two
// cannot drift apart within a test. The tests call onInit() themselves when they want the list
// loaded.
template <typename C>
std::unique_ptr<C> make(const QJsonObject& user)
{
    return std::make_unique<C>(kRoom, user.value("token").toString(), user);
}

using room_admin_test::waitFor;

} // namespace

// The cases share one backend and work alike: seed or script it, drive a controller, then look at
// two sides, the requests it recorded and the room state it ended with. A local refusal shows as
// no recorded request, a server refusal as a recorded request with an unchanged room.
class TestRoomAdminLists : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;

    // Requests come in the order they arrived, so last() is the newest one and first() the oldest
    // since init() cleared the record. The operation goes into the query unencoded, which suits
    // the plain hyphenated names used here.
    QJsonArray received(const QString& operation)
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=" + operation).toObject().value("received").toArray();
    }
    // The slash in the room id must be encoded, or it would split the path and name another room:
    // "room a/1" becomes "room%20a%2F1". The state is read from the server, so it shows what
    // really changed there.
    QJsonObject roomState() { return m_backend->control("GET", "/__test/room_admin/rooms/" + QUrl::toPercentEncoding(kRoom)).toObject(); }
    // Plants an answer for an operation. With "times" 1 just the next request gets it and the one
    // after reaches the normal handler, which is how the tests try again after a refusal. A failed
    // QVERIFY here leaves this helper, not the calling test.
    void script(const QJsonObject& answer) { QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer", answer).isUndefined()); }
    // Gives the room n filters, f1 to fn, in place of the two samples. The paging tests use 12,
    // which makes a full page of 10 and a second page of 2. It has to run before the controller
    // loads.
    void seedFilters(int n)
    {
        QJsonArray filters;
        for (int i = 1; i <= n; ++i)
            filters.append(QJsonObject{{"_id", QString("f%1").arg(i)}, {"old_word", QString("w%1").arg(i)}, {"new_word", "x"}});
        // The room is posted as a whole, so its present accounts are read first and sent along
        // with the new filters; the acting tokens then still belong to accounts of the room.
        QJsonObject state = roomState();
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms",
                                    QJsonObject{{"roomId", kRoom}, {"accounts", state.value("accounts")}, {"filters", filters}})
                     .isUndefined());
    }
    // The one request of that operation: its path, page and token checked.
    QJsonObject onlyRequest(const QString& operation, const QString& token)
    {
        // Exactly one request is expected. With none or several the requests are printed and an
        // empty object is returned, so the caller's comparison of a field such as the page fails
        // instead of reading the wrong request.
        const QJsonArray all = received(operation);
        if (all.size() != 1) {
            qWarning() << operation << "requests:" << all;
            return {};
        }
        const QJsonObject r = all.first().toObject();
        if (r.value("params").toObject().value("roomId").toString() != kRoom)
            qWarning() << "room" << r.value("params");
        if (r.value("headers").toObject().value("token").toString() != token)
            qWarning() << "token" << r.value("headers");
        return r;
    }

private slots:
    void initTestCase()
    {
        // One backend process serves all the cases, since init() puts its state back before each
        // of them. If it does not start, this check fails and Qt Test runs none of the cases.
        m_backend = room_admin_test::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Runs before each data row, not just before each test function. The order counts: the reset
    // wipes the old state, the room and its owner come next, and the sample lists are then added
    // to that room.
    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        // kOwner has no username, as the controllers are not given one; the copy adds it for the
        // account the server stores.
        QJsonObject owner = kOwner;
        owner.insert("username", "Owner");
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms", QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{owner}}})
                     .isUndefined());
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", kRoom}}).isUndefined());
        // The record of requests is emptied last, so the sizes compared in the tests count from
        // zero.
        QVERIFY(!m_backend->control("DELETE", "/__test/room_admin/received").isUndefined());
    }

    // Each list opens only with its own right: without it nothing is sent and the list is closed.
    void gate_data()
    {
        // The position is the index of the right in the permission text, and rows is how many
        // entries the sample list of that operation holds.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("rows");
        QTest::newRow("bans") << "bans" << 0 << "bans-list" << 2;
        QTest::newRow("admin log") << "admin log" << 8 << "admin-logs" << 2;
        QTest::newRow("entry log") << "entry log" << 9 << "entry-logs" << 2;
        QTest::newRow("word filters") << "filters" << 15 << "filters-list" << 2;
    }
    void gate()
    {
        QFETCH(QString, list);
        QFETCH(int, position);
        QFETCH(QString, operation);
        QFETCH(int, rows);
        // Returns the common base type, so one body can check all four controllers. A name that
        // matches none of the three tests, which here means "filters", gives the word filter list.
        const auto build = [&list](const QJsonObject& user) -> std::unique_ptr<PagedListController> {
            if (list == "bans")
                return make<BlockedController>(user);
            if (list == "admin log")
                return make<AdminReportsController>(user);
            if (list == "entry log")
                return make<RoomLogController>(user);
            return make<FilterWordController>(user);
        };
        // Every right but this one: closed, nothing sent, the numbers untouched.
        QString allBut = kAll;
        // For position 8 this gives "11111111011111111", so a controller that looked at a
        // neighbouring index would open the list and fail the case.
        allBut[position] = QLatin1Char('0');
        auto closed = build(actor("tok-master", 1, 900, allBut));
        // A controller counts as loading from the moment it is made, before onInit(). The view can
        // therefore show its waiting state first, and never flashes the closed text at a user who
        // has the right.
        QCOMPARE(closed->loading(), true);
        closed->onInit();
        QTRY_VERIFY(!closed->loading());
        QVERIFY(!closed->hasData());
        QCOMPARE(closed->itemCount(), 0);
        QCOMPARE(closed->currentPage(), 1);
        QCOMPARE(closed->pageCount(), 1);
        // Turning the page must respect the gate too. The count below covers both onInit() and
        // this call.
        closed->next();
        QCOMPARE(received(operation).size(), 0);

        // This one right alone opens it (the backend knows the acting master by token).
        auto open = build(actor("tok-master", 1, 900, only(position)));
        open->onInit();
        // Both conditions are needed: loading alone also ends on a closed list, where hasData()
        // stays false.
        QTRY_VERIFY(open->hasData() && !open->loading());
        QCOMPARE(open->rows().size(), rows);
        // The rows are those of the page and itemCount() is the total; they agree because two
        // entries fit on one page.
        QCOMPARE(open->itemCount(), rows);
        const QJsonObject r = onlyRequest(operation, "tok-master");
        QCOMPARE(r.value("query").toObject().value("page").toString(), QStringLiteral("1"));
        // The raw path is compared because a decoded one would hide the difference between a slash
        // inside the room id and a slash between segments.
        QVERIFY2(r.value("rawPath").toString().startsWith("/room_admin/room%20a%2F1/"), qPrintable(r.value("rawPath").toString()));
    }

    // A refused first page ends the loading view closed; a refused later page keeps the numbers.
    void refusedPages()
    {
        seedFilters(12);
        auto c = make<FilterWordController>(kMaster);
        // Refuses one request only, so the load(1) further down is answered normally.
        script({{"operation", "filters-list"}, {"status", 403}, {"body", QJsonObject{{"ok", false}}}, {"times", 1}});
        c->onInit();
        QTRY_VERIFY(!c->loading());
        QVERIFY(!c->hasData());
        QCOMPARE(c->pageCount(), 1);
        // A refusal by the server does not shut the controller for good: asking for the page again
        // opens it. Its 12 filters then make two pages, with page 1 at the lower end and no
        // previous one.
        c->load(1);
        QTRY_VERIFY(c->hasData() && !c->loading());
        QCOMPARE(c->pageCount(), 2);
        QVERIFY(c->canGoNext());
        QVERIFY(!c->canGoPrevious());
        script({{"operation", "filters-list"}, {"status", 500}, {"body", QJsonObject{}}, {"times", 1}});
        c->next();
        QTRY_VERIFY(!c->loading());
        // The failed page leaves no rows, yet the page number and the total stay as they were.
        // That is what lets the following next() ask for page 2 again instead of skipping to page
        // 3.
        QCOMPARE(c->rows().size(), 0);
        QCOMPARE(c->currentPage(), 1);
        QCOMPARE(c->itemCount(), 12);
        c->next();
        // The page number moves with the answer, not with the call, so it is waited for before the
        // loading flag is read. Page 2 holds entries 11 and 12.
        QTRY_COMPARE(c->currentPage(), 2);
        QTRY_VERIFY(!c->loading());
        QCOMPARE(c->rows().size(), 2);
        QVERIFY(!c->canGoNext());
        const QJsonArray all = received("filters-list");
        QCOMPARE(all.last().toObject().value("query").toObject().value("page").toString(), QStringLiteral("2"));
    }

    // The add row sends the words as typed and reloads the shown page; an empty word sends nothing.
    void addWord_data()
    {
        QTest::addColumn<QString>("oldWord");
        QTest::addColumn<QString>("newWord");
        QTest::addColumn<bool>("sent");
        // Only emptiness is tested, not blankness: "  " counts as a word and goes out untrimmed,
        // while "" on either side stops the save.
        QTest::newRow("plain") << "bad" << "good" << true;
        QTest::newRow("blanks kept") << "  " << " x " << true;
        QTest::newRow("old empty") << "" << "good" << false;
        QTest::newRow("new empty") << "bad" << "" << false;
    }
    void addWord()
    {
        QFETCH(QString, oldWord);
        QFETCH(QString, newWord);
        QFETCH(bool, sent);
        // With 12 filters the test can stand on page 2, so reloading the shown page can be told
        // from falling back to page 1.
        seedFilters(12);
        auto c = make<FilterWordController>(kMaster);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        c->next();
        QTRY_VERIFY(c->currentPage() == 2 && !c->loading());
        c->setWords(oldWord, newWord);
        QVERIFY(waitFor(c->saveWord()));
        const QJsonArray adds = received("filters-add");
        QCOMPARE(adds.size(), sent ? 1 : 0);
        if (!sent)
            return;
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(adds.first().toObject().value("body").toObject(), (QJsonObject{{"old_word", oldWord}, {"new_word", newWord}}));
        // The same page again, with the server's new count; the row keeps its text.
        QTRY_COMPARE(c->itemCount(), 13);
        // The new word is number 13 and lands on page 2 as well, so the page count does not change
        // and the page need not move.
        QCOMPARE(c->currentPage(), 2);
        QCOMPARE(received("filters-list").last().toObject().value("query").toObject().value("page").toString(), QStringLiteral("2"));
        QCOMPARE(c->property("oldWord").toString(), oldWord);
    }

    // One walk over the two sample filters: a refused edit, the same edit accepted, a delete, a
    // refused delete and a copy. The toast spy gathers across all steps, so each step reads the
    // last toast or compares the count with the one before it.
    void editAndDeleteWord()
    {
        auto c = make<FilterWordController>(kMaster);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QSignalSpy closed(c.get(), &FilterWordController::editClosed);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        // Takes the row as the list holds it and fills the id and both edit fields from it;
        // editWord() later works from those, without being given the row again.
        c->editFilter(c->rows().first().toMap());
        QCOMPARE(c->editingId(), QStringLiteral("flt-1"));
        QCOMPARE(c->property("editOldWord").toString(), QStringLiteral("bad"));

        // Refused: the dialog stays, no toast, nothing changed.
        script({{"operation", "filters-edit"}, {"status", 200}, {"body", QJsonObject{{"ok", false}, {"msg_ar", "لا"}}}, {"times", 1}});
        // The planted answer has status 200 with "ok" false, so the refusal can be seen in the
        // body alone. Judging by the status would close the dialog here.
        c->setEditWords("bad", "b-d");
        QVERIFY(waitFor(c->editWord()));
        QCOMPARE(closed.size(), 0);
        QCOMPARE(toasts.size(), 0);

        // The words are not set again: a refused edit keeps the id and the typed text, so pressing
        // once more sends the same change.
        QVERIFY(waitFor(c->editWord()));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم تعديل الكلمة"));
        QCOMPARE(received("filters-edit").last().toObject().value("body").toObject(),
                 (QJsonObject{{"_id", "flt-1"}, {"old_word", "bad"}, {"new_word", "b-d"}}));
        QTRY_COMPARE(c->rows().first().toMap().value("new_word").toString(), QStringLiteral("b-d"));

        QVERIFY(waitFor(c->deleteWord("flt-1")));
        QCOMPARE(received("filters-delete").last().toObject().value("rawPath").toString(),
                 QStringLiteral("/room_admin/room%20a%2F1/word-filters/flt-1"));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم حذف الكلمة"));
        // Two sample filters less the deleted one leave one, flt-2, which the refused delete below
        // then tries.
        QTRY_COMPARE(c->itemCount(), 1);

        // A refused delete shows nothing and keeps the row.
        const int toastCount = toasts.size();
        script({{"operation", "filters-delete"}, {"status", 403}, {"body", QJsonObject{{"ok", false}}}, {"times", 1}});
        QVERIFY(waitFor(c->deleteWord("flt-2")));
        QCOMPARE(toasts.size(), toastCount);
        // Asked of the server rather than the controller, to show that the row is still stored and
        // not just still drawn.
        QCOMPARE(roomState().value("filters").toArray().size(), 1);

        // A static call, as copying needs neither a list nor a right; it works on the
        // application's clipboard and reports through the same toast signal.
        FilterWordController::copyWord("سيء");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("سيء"));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم نسخ الكلمة"));
    }

    void banDuration_data()
    {
        QTest::addColumn<QString>("until"); // minutes from now as "+N", or a raw text
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << "" << "دائم";
        QTest::newRow("unreadable") << "soon" << "دائم";
        // The plus sign only marks the text as an offset. What follows it is read as a number, so
        // "+-1" is one minute in the past.
        QTest::newRow("a minute ago") << "+-1" << "منتهي";
        QTest::newRow("30 minutes") << "+30" << "ساعة";
        // Hours are cut down, not rounded, and a single hour is written without its number. 119
        // minutes is one whole hour and reads like 30 minutes does; 120 minutes is the first value
        // to show a 2.
        QTest::newRow("1 h 59") << "+119" << "ساعة";
        QTest::newRow("2 hours") << "+120" << "2 ساعة";
        // Hours are used up to 24 whole ones: 1470 minutes is 24 and a half hours and still reads
        // as 24 hours. From 25 hours on the text counts whole days, so 49 hours gives 2.
        QTest::newRow("24 h 30") << "+1470" << "24 ساعة";
        QTest::newRow("25 hours") << "+1500" << "1 يوم";
        QTest::newRow("49 hours") << "+2940" << "2 يوم";
    }
    void banDuration()
    {
        QFETCH(QString, until);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QString iso = until;
        // Five seconds are added to offsets ahead, which keeps them just past their boundary:
        // "+120" becomes 7205 seconds. Past offsets get none, so "+-1" is exactly 60 seconds ago.
        // Text without a plus is handed over unchanged.
        if (until.startsWith('+'))
            iso = now.addSecs(until.mid(1).toInt() * 60 + (until.mid(1).toInt() > 0 ? 5 : 0)).toString(Qt::ISODateWithMs);
        // The same moment that the end time was built from is passed in, so the result does not
        // depend on how long the test takes.
        QCOMPARE(admin_text::banDuration(iso, now), text);
    }

    // Lifting: the unban right and at least the banner's strength, checked before anything is sent.
    void liftRefusedLocally_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<int>("row");
        QTest::newRow("weaker than the banner") << kSupervisor << 0;
        // Right 0 opens the list of bans but does not allow lifting one. The strength of 900 is
        // kept high so that the missing right alone can be the reason.
        QTest::newRow("no unban right") << actor("tok-master", 1, 900, only(0)) << 1;
    }
    void liftRefusedLocally()
    {
        QFETCH(QJsonObject, user);
        QFETCH(int, row);
        auto c = make<BlockedController>(user);
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        QVERIFY(waitFor(c->liftBan(QJsonObject::fromVariantMap(c->rows().at(row).toMap()), Qt::red, Qt::white)));
        QCOMPARE(dialogs.size(), 1);
        // The dialog signal carries a name and a map of arguments, and the alert travels in that
        // map as a plain QObject pointer. It is read while the dialog is still open.
        auto* alert = qobject_cast<CustomAlert*>(dialogs.first().at(1).toMap().value("alert").value<QObject*>());
        QVERIFY(alert);
        QCOMPARE(alert->property("message").toString(), BlockedController::kNoLiftRight);
        QCOMPARE(received("unban").size(), 0);
        QCOMPARE(roomState().value("bans").toArray().size(), 2);
        QVERIFY(!c->progress()->shown());
        // The navigation service is one object for the whole process, so a dialog left open here
        // would still be open in the next case.
        NavigationService::instance().closeDialogs();
    }

    void liftAndServerRefusal()
    {
        auto c = make<BlockedController>(kSupervisor);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        // The row is kept as a copy and used for both attempts, as the raw form is what liftBan()
        // takes. The banner's name below is checked in items(), the form made for drawing.
        const QJsonObject loud = QJsonObject::fromVariantMap(c->rows().at(1).toMap());
        QCOMPARE(loud.value("_id").toString(), QStringLiteral("ban-2"));
        QCOMPARE(c->items().at(1).toMap().value("bannerName").toString(), QStringLiteral("Lina"));

        // The server refuses: its message, no success toast, the ban stays; the view closes once.
        script({{"operation", "unban"}, {"status", 403}, {"body", QJsonObject{{"ok", false}, {"msg_ar", "مرفوض"}, {"msg_en", "Refused"}}}, {"times", 1}});
        // Closes are counted as a difference, so earlier closes of this controller's progress view
        // do not matter and a double close would show as 2.
        const int closesBefore = c->progress()->closeCount();
        auto refused = c->liftBan(loud, Qt::red, Qt::white);
        // Checked before waiting: the view must be up as soon as liftBan() returns, while the
        // request is still under way.
        QVERIFY(c->progress()->shown());
        QVERIFY(waitFor(refused));
        QVERIFY(!toasts.isEmpty());
        // The answer carries its message in two languages and this test sets no locale, so either
        // one is accepted.
        QVERIFY(toasts.last().first().toString() == "Refused" || toasts.last().first().toString() == "مرفوض");
        QCOMPARE(roomState().value("bans").toArray().size(), 2);
        QVERIFY(!c->progress()->shown());
        QCOMPARE(c->progress()->closeCount(), closesBefore + 1);

        QVERIFY(waitFor(c->liftBan(loud, Qt::red, Qt::white)));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم الغاء الحظر"));
        const QJsonObject sent = received("unban").last().toObject();
        QCOMPARE(sent.value("body").toObject(), (QJsonObject{{"_id", "ban-2"}}));
        // Lifting goes to the room_cmd path, unlike the lists under room_admin, but with the room
        // id encoded in the same way.
        QCOMPARE(sent.value("rawPath").toString(), QStringLiteral("/room_cmd/room%20a%2F1/unban"));
        // Compared without waiting: the lifted ban has already left the rows and the total when
        // the call finishes.
        QCOMPARE(c->rows().size(), 1);
        QCOMPARE(c->itemCount(), 1);
    }

    // An unban without any answer still tells the user, and the ban stays.
    void liftWithoutAnswer()
    {
        auto c = make<BlockedController>(kSupervisor);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        // Every attempt is dropped (the network layer tries a dropped request once more).
        script({{"operation", "unban"}, {"drop", true}});
        QVERIFY(waitFor(c->liftBan(QJsonObject::fromVariantMap(c->rows().at(1).toMap()), Qt::red, Qt::white)));
        // The number of attempts is left open because of the repeated try; at least one must have
        // reached the server, or the test would prove nothing about a lost answer.
        QVERIFY(!received("unban").isEmpty());
        QVERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().first().toString(), BlockedController::kNoConnection);
        QCOMPARE(roomState().value("bans").toArray().size(), 2);
        QVERIFY(!c->progress()->shown());
    }

    void countryBan()
    {
        auto c = make<BlockedController>(kMaster);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QSignalSpy confirm(c.get(), &BlockedController::confirmClearRequested);
        QSignalSpy closed(c.get(), &BlockedController::countryDialogClosed);
        // The dialog is opened without onInit(), since it brings its own country list and does not
        // need the bans. "il" is passed as banned by the room to show that a globally banned
        // country is dropped from the choice.
        c->openCountryDialog({"sa", "il"});
        QTRY_VERIFY(!c->countriesLoading());
        QCOMPARE(c->countryMaps().size(), 4);
        // Pre-selected from the room's bans; a globally banned country can be neither kept nor chosen.
        QCOMPARE(c->chosenCodes(), QStringList{"sa"});
        c->toggleCountry("il");
        QCOMPARE(c->chosenCodes(), QStringList{"sa"});
        // Toggling adds a code that is missing and removes one that is present, so these two calls
        // turn "sa" into "eg".
        c->toggleCountry("eg");
        c->toggleCountry("sa");
        QCOMPARE(c->chosenCodes(), QStringList{"eg"});
        // The country list is asked for without the token header, unlike the lists of a room.
        QVERIFY(received("countries").first().toObject().value("headers").toObject().isEmpty());

        // A 200 without "success" is a failure.
        script({{"operation", "country-ban"}, {"status", 200}, {"body", QJsonObject{{"ok", true}}}, {"times", 1}});
        QVERIFY(waitFor(c->saveCountries(false)));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("حدث خطأ ما"));
        // The dialog closes after a failed save too, but the choice survives: the next save sends
        // "eg" without choosing again.
        QCOMPARE(closed.size(), 1);

        QVERIFY(waitFor(c->saveCountries(false)));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم حظر الدول بنجاح"));
        QCOMPARE(roomState().value("bannedCountries").toArray(), (QJsonArray{"eg"}));

        // An empty choice asks first; confirmed, it clears the room's bans.
        c->toggleCountry("eg");
        const int sentBefore = received("country-ban").size();
        // The argument tells whether the user has confirmed. With false and nothing chosen, a
        // question is raised and nothing is sent; with true the empty list goes out as an empty
        // array, which the server takes as no banned countries.
        QVERIFY(waitFor(c->saveCountries(false)));
        QCOMPARE(confirm.size(), 1);
        QCOMPARE(received("country-ban").size(), sentBefore);
        QVERIFY(waitFor(c->saveCountries(true)));
        QCOMPARE(received("country-ban").last().toObject().value("body").toObject(), (QJsonObject{{"countryCodes", QJsonArray{}}}));
        QCOMPARE(roomState().value("bannedCountries").toArray(), QJsonArray{});
        // Closing the dialog reloads page 1 of the bans.
        QTRY_COMPARE(received("bans-list").last().toObject().value("query").toObject().value("page").toString(), QStringLiteral("1"));
    }

    // The admin log: rows ready to draw, the copied text, clearing only for type 100.
    void adminLog()
    {
        auto c = make<AdminReportsController>(kMaster);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        // The master has all seventeen rights and still may not clear, because clearing hangs on
        // the type and not on the permission text.
        QVERIFY(!c->mayClear());
        const QVariantMap noAffected = c->items().at(1).toMap();
        QCOMPARE(noAffected.value("hasAffected").toBool(), false);
        QCOMPARE(noAffected.value("nameColor").value<QColor>(), QColor(0, 0, 255));
        // Works from the drawn row, not the raw one. An entry without an affected account keeps
        // its "Applied on" line with an empty value, so the copied text has the same four lines
        // for both kinds.
        AdminReportsController::copyEntry(noAffected);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith("Admin name : Lina \nAction : ايقاف \nApplied on :  \nDate : 2026-12-02  "), qPrintable(copied));
        QVERIFY(copied.endsWith("AM") || copied.endsWith("PM"));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم الحفظ بالحافظة"));
        // The call finishes normally for a user who may not clear; it just sends no request.
        QVERIFY(waitFor(c->clearLog()));
        QCOMPARE(received("admin-logs-delete").size(), 0);

        auto owner = make<AdminReportsController>(kOwner);
        owner->onInit();
        QTRY_VERIFY(owner->hasData() && !owner->loading());
        QVERIFY(owner->mayClear());
        QVERIFY(waitFor(owner->clearLog()));
        QCOMPARE(received("admin-logs-delete").size(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم مسح السجل"));
        // The cleared list is seen through the controller's own count, which follows a little
        // after the call, so it is polled.
        QTRY_COMPARE(owner->itemCount(), 0);
        QCOMPARE(owner->progress()->closeCount(), 1);
    }

    // The entry log's row menu for one acting user and one entry.
    void entryMenu_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<int>("row");
        // The codes in menu order. entryCommands() and entryRowTexts() show what they do: 1 clears
        // the log, 2 copies the entry, 31, 32 and 3 ban for one hour, 24 hours and for good, and 5
        // bans the address.
        QTest::addColumn<QStringList>("menu");
        // Entry 0: Huda (strong 100) with public chat stopped; entry 1: a visitor without a record.
        QTest::newRow("owner, stopped member") << kOwner << 0 << QStringList{"1", "2", "4", "31", "32", "3", "5"};
        QTest::newRow("master, visitor") << kMaster << 1 << QStringList{"2", "31", "32", "3", "5"};
        // QString::replace() changes the string it is called on, hence the copy of kAll. The
        // result is "10111111111111111": the list of bans could be opened, but the entry cannot be
        // banned.
        QTest::newRow("ban right 0 is not enough")
            << actor("tok-master", 1, 900, QString(kAll).replace(1, 1, "0")) << 1 << QStringList{"2"};
        // A strength of 50 is below the entry's 100, so all that acts on the person goes and
        // copying remains, even with every right granted.
        QTest::newRow("weaker than the entry") << actor("tok-master", 15, 50, kAll) << 0 << QStringList{"2"};
        // Without the right at index 2 only item 4 disappears; the bans hang on another right and
        // stay. Item 1 is missing because the type is not 100.
        QTest::newRow("no stop right") << actor("tok-master", 1, 900, QString(kAll).replace(2, 1, "0")) << 0
                                       << QStringList{"2", "31", "32", "3", "5"};
    }
    void entryMenu()
    {
        QFETCH(QJsonObject, user);
        QFETCH(int, row);
        QFETCH(QStringList, menu);
        auto c = make<RoomLogController>(user);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        QCOMPARE(c->items().at(row).toMap().value("menu").toStringList(), menu);
    }

    // Each command's body; every one ends with page 1 reloaded and the view closed.
    void entryCommands_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("an hour") << "31" << "ban-entry" << QJsonObject{{"entry_id", "elog-1"}, {"duration_hours", 1}};
        QTest::newRow("24 hours") << "32" << "ban-entry" << QJsonObject{{"entry_id", "elog-1"}, {"duration_hours", 24}};
        // A ban for good is told by leaving the duration out, not by sending zero. An empty body
        // in this table, as for clearing, means that the body is not compared.
        QTest::newRow("for good") << "3" << "ban-entry" << QJsonObject{{"entry_id", "elog-1"}};
        QTest::newRow("its address") << "5" << "ban-ip-entry" << QJsonObject{{"entry_id", "elog-1"}};
        QTest::newRow("clear") << "1" << "entry-logs-delete" << QJsonObject{};
    }
    void entryCommands()
    {
        QFETCH(QString, value);
        QFETCH(QString, operation);
        QFETCH(QJsonObject, body);
        // The owner is used because clearing is offered to type 100 alone, and runAction() carries
        // out only what the menu offers.
        auto c = make<RoomLogController>(kOwner);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        const QJsonObject entry = QJsonObject::fromVariantMap(c->rows().first().toMap());
        // The first load has already been recorded, so the reload after the command is counted
        // from here.
        const int lists = received("entry-logs").size();
        QVERIFY(waitFor(c->runAction(value, entry)));
        const QJsonArray sent = received(operation);
        QCOMPARE(sent.size(), 1);
        if (!body.isEmpty())
            QCOMPARE(sent.first().toObject().value("body").toObject(), body);
        QTRY_COMPARE(received("entry-logs").size(), lists + 1);
        QTRY_VERIFY(!c->loading());
        QVERIFY(!c->progress()->shown());
        QCOMPARE(c->progress()->closeCount(), 1);
        // Clearing leaves no entries, while each of the bans must leave a record for the entry's
        // user at the head of the room's bans.
        if (value == "1")
            QCOMPARE(c->itemCount(), 0);
        else
            QCOMPARE(roomState().value("bans").toArray().first().toObject().value("name").toString(), QStringLiteral("Huda"));
    }

    void entryRowTexts()
    {
        auto c = make<RoomLogController>(kMaster);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        c->onInit();
        QTRY_VERIFY(c->hasData() && !c->loading());
        const QVariantMap left = c->items().at(0).toMap();
        QCOMPARE(left.value("reasonText").toString(), QStringLiteral("خروج"));
        // The stay is kept in milliseconds: 3725000 is 3725 seconds, which is 3600 for one hour,
        // 120 for two minutes and 5 more. The copied text further down carries the raw number.
        QCOMPARE(left.value("stayText").toString(), QStringLiteral("01:02:05"));
        QCOMPARE(c->items().at(1).toMap().value("reasonText").toString(), QStringLiteral("فصل"));
        // Copying sends nothing and reloads nothing.
        const int lists = received("entry-logs").size();
        QVERIFY(waitFor(c->runAction("2", QJsonObject::fromVariantMap(c->rows().first().toMap()))));
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith("Username : Huda\nCountry : JO\nIP : 10.0.0.9\nLogin date : 2026-12-03  "), qPrintable(copied));
        QVERIFY(copied.endsWith("\nDuration : 3725000"));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("تم الحفظ بالحافظة"));
        QCOMPARE(received("entry-logs").size(), lists);
        // An item the menu does not offer does nothing.
        QVERIFY(waitFor(c->runAction("1", QJsonObject::fromVariantMap(c->rows().first().toMap()))));
        QCOMPARE(received("entry-logs-delete").size(), 0);
    }
};

// Supplies main() with a GUI application, which the clipboard needs. The generated moc file is
// included below because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestRoomAdminLists)
#include "tst_room_admin_lists.moc"
