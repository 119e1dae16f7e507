// The moments controllers and views against the test backend: failures of every kind, view
// counting, likes, the thread, publishing with pictures, and the screens in both directions.

#include "core/constants/system_settings.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/moments/moment_comments_controller.h"
#include "features/moments/moments_feed_controller.h"
#include "features/moments/profile_moments_service.h"
#include "features/moments/publish_moment_controller.h"

#include "quick_probe.h"
#include "test_backend.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

// Runs the moments controllers and two QML views against a local test backend and checks the
// outcome at both ends: what the model, the thread and the toasts show, and which requests the
// backend recorded. A typical test seeds the backend, may script the answer to one operation,
// builds a feed with feedFor, starts it and waits for its loading flag to fall before it reads
// rows. Publishing and comment controllers are taken from that feed, and their effect is read back
// from its rows. The backend, the toast list and the temporary folder are shared by the whole run;
// init resets the backend, the toasts and the session, while files written to the folder stay
// until the end.
Q_IMPORT_QML_PLUGIN(Morvex_MomentsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// Malformed JSON, or JSON whose top level is not an object, gives an empty object and no error. A
// typo in a literal therefore shows up later as an empty seed or a body that fails to match.
QJsonObject o(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Encodes the picture in memory, since seed sends pictures inside JSON and JSON has no binary
// type. Base64 output is plain ASCII, so the Latin-1 conversion loses nothing.
QString pngBase64(QColor colour)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// QtTest runs the private slots as tests in the order they are declared, and a slot ending in
// _data supplies the rows for its namesake. initTestCase, init and cleanup are called by the
// framework around them; the helpers above the slots section are ordinary members and do not run
// by themselves.
class TestMoments : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds the pictures that tests upload and the "saved" folder that feedFor gives to downloads.
    // It is deleted with its contents when the test object goes away.
    QTemporaryDir m_dir;
    // Toast texts in the order they were raised, filled by the connection made in initTestCase.
    // Tests mostly read last(), which needs at least one toast since init cleared the list.
    QStringList m_toasts;

    // Asks the backend for its log on every call, so a received() inside a QTRY_ macro polls
    // afresh until the request arrives. Filtering keeps the order, which lets tests use at(0) for
    // the first request of an operation and last() for the latest. An empty op returns the whole
    // log.
    QJsonArray received(const QString& op = {})
    {
        const QJsonArray all = m_backend->control("GET", "/__test/moments").toObject().value("received").toArray();
        if (op.isEmpty())
            return all;
        QJsonArray out;
        for (const auto& v : all) {
            if (v.toObject().value("op").toString() == op)
                out << v;
        }
        return out;
    }
    // Scripts the backend's answer to one operation. With "once" in the object the next request
    // uses the script and later ones get the normal answer; without it the script stays until it
    // is cleared or the backend is reset.
    void answer(const QString& op, const QJsonObject& how)
    {
        // Works on a copy so the caller can send the same object for several operations, as
        // threadFailures does for three.
        QJsonObject b = how;
        b.insert("op", op);
        // A failing QVERIFY in a helper returns from the helper and marks the test failed, but the
        // calling test goes on to its next line.
        QVERIFY(m_backend->control("POST", "/__test/moments/answer", b).isObject());
    }
    // Seeding can be split over several calls: savedImageNeverOverwrites sends the picture first
    // and the moment after, and relies on the second call leaving the first in place.
    void seed(const QJsonObject& what) { QVERIFY(m_backend->control("POST", "/__test/moments/seed", what).isObject()); }

    // One moments view of the viewer "tok" (member "mem-viewer") in a window of its own; view is
    // the type name, extra its own lines.
    static QQuickWindow* loadMomentsView(QQmlApplicationEngine& engine, bool rtl, const char* view, const char* extra)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The document is put together from three parts: the window, the view with the identity
        // shared by both views, and the extra lines, closed by the two final braces. A view loaded
        // here must have every property set in the middle part, because an unknown property makes
        // the whole document fail to load.
        engine.loadData(QByteArray(
            "import QtQuick\n"
            "import QtQuick.Controls\n"
            "import Morvex.Moments\n"
            "ApplicationWindow {\n"
            "    width: 400\n"
            "    height: 700\n"
            "    visible: true\n"
            "    property bool rtl: false\n"
            "    LayoutMirroring.enabled: rtl\n"
            "    LayoutMirroring.childrenInherit: true\n")
            + view + QByteArray(" {\n"
            "        anchors.fill: parent\n"
            "        roomId: \"room-1\"\n"
            "        token: \"tok\"\n"
            "        memberId: \"mem-viewer\"\n"
            "        userId: \"user-tok\"\n"
            "        color1: \"#6A1B9A\"\n"
            "        color2: \"#CE93D8\"\n")
            + extra + QByteArray("    }\n}\n"));
        // value(0) gives null for an empty list, so a QML error comes back as a null window for
        // the caller to check. The engine owns the window and deletes it when destroyed, so
        // callers must keep the engine alive as long as they use the window or its items.
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        // The direction is set after loading. The LayoutMirroring binding in the document follows
        // the property, and childrenInherit passes the mirroring down into the view.
        if (window)
            window->setProperty("rtl", rtl);
        return window;
    }

    // The feed of all rooms.
    static QQuickWindow* loadFeed(QQmlApplicationEngine& engine, bool rtl)
    {
        return loadMomentsView(engine, rtl, "    GlobalMomentsScreen", "        objectName: \"screen\"\n        hasBack: true\n");
    }

    // Clicks the centre of the item, mapped from its own coordinates to the scene, so the same
    // call works in mirrored layouts where the item sits elsewhere. A null item, such as one that
    // is not shown, fails the test here without a click being sent.
    static void click(QQuickWindow* window, QQuickItem* item)
    {
        QVERIFY(item);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Replaces the session's user, so it can be called again in mid-test to change who is looking.
    // An empty memberRef stands for a viewer without a member file. The default type gives the
    // plain "report" menu; menusByViewer and moderatorDeleteWithoutPublisher pass higher values to
    // reach the moderator actions.
    void signIn(const QString& memberRef, std::optional<qint64> type = 20)
    {
        auto u = std::make_shared<RemoteUser>();
        u->id = "user-tok";
        u->memberRef = memberRef;
        u->type = type;
        MainUserSession::instance().user = u;
    }

    // A feed of member "mem1" with two moments, the first one carrying a picture.
    void seedTwo()
    {
        // Later checks count from these numbers: m1 has 4 views, 2 likes and 2 comments, one of
        // them a reply, so one more reply makes 3. m2 leaves out views, likes and visibility,
        // which exercises the defaults; its views read "0".
        seed(o(R"({"viewers":{"tok":{"userId":"user-tok","username":"أنا","memberId":"mem1"}},
                   "images":{},
                   "moments":[{"_id":"m1","member_id":"mem1","text":"لحظة أولى","visibility":"public","room_name":"غرفة السمر",
                               "owner":{"userId":"user-2","username":"سارة"},"views":4,"likes":["x","y"]},
                              {"_id":"m2","member_id":"mem1","text":"second","owner":{"userId":"user-2","username":"سارة"}}],
                   "comments":[{"_id":"c1","moment_id":"m1","body":"تعليق","userRef":{"userId":"user-3","display_name":"علي"}},
                               {"_id":"c1r","moment_id":"m1","parent_id":"c1","body":"رد قديم","userRef":{"userId":"user-4","display_name":"منى"}}]})"));
    }

    // Sets the inputs but does not start the feed, so a test can still change isMe or attach a
    // model tester or spy before the first request. The user id "user-2" is the owner in seedTwo,
    // and the warning test expects it back as the person to warn.
    std::unique_ptr<MomentsFeedController> feedFor(const QString& member, bool global = false)
    {
        auto f = std::make_unique<MomentsFeedController>();
        // Shorter than the 4000 ms delay of the scripted time-outs and longer than the 300 ms
        // delay in the like test, so the first gives up and the second gets its answer. The waits
        // of 10000 ms in the tests leave ample room for it to expire.
        f->service()->setTimeoutMs(1500);
        f->setMemberId(member);
        f->setRoomId("room-1");
        f->setToken("tok");
        f->setUserId("user-2");
        f->setIsGlobal(global);
        f->setSaveFolder(m_dir.filePath("saved"));
        return f;
    }

private slots:
    // If a check fails here, QtTest runs none of the tests, so nothing goes on without a backend.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // The settings must be in place before the first controller or view is created, since
        // requests have to reach the port the backend reports and not a configured server.
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(m_backend->restPort());
        SystemSettings::setInstance(settings);
        Fonts::install();
        // The signal is raised in the test's own thread, so the lambda runs during the emit. This
        // is why a refusal made locally can be checked on the very next line, without waiting.
        connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                [this](const QString& text) { m_toasts << text; });
    }

    // Runs before every test and before every data row. The session is reset before signing in, so
    // a type or an empty member set by the previous test does not carry over.
    void init()
    {
        m_backend->control("POST", "/__test/reset");
        m_toasts.clear();
        MainUserSession::resetForTests();
        signIn("mem-viewer");
    }

    // Which text is expected depends on what the server gave: a readable Arabic message is shown
    // as it is, from msg_ar or from msg.ar, even with status 500. A time-out or a redirect gives
    // the general connection text, and a body of the wrong shape gives a reading error.
    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << QByteArray(R"({"status":500,"body":{"msg_ar":"خطأ في الخادم"}})") << "خطأ في الخادم";
        // The body is a valid empty list on purpose: if the client waited the full 4000 ms it
        // would show an empty feed without an error, and the row would fail.
        QTest::newRow("time-out") << QByteArray(R"({"status":200,"body":{"ok":true,"data":[]},"delayMs":4000})") << ProfileMomentsService::kConnectionFailure;
        QTest::newRow("ok false") << QByteArray(R"({"status":200,"body":{"ok":false,"msg":{"ar":"مرفوض","en":"refused"}}})") << "مرفوض";
        QTest::newRow("302") << QByteArray(R"({"status":302,"location":"/login"})") << ProfileMomentsService::kConnectionFailure;
        QTest::newRow("data not a list") << QByteArray(R"({"status":200,"body":{"ok":true,"data":{"a":1}}})") << "تعذر قراءة الرد";
    }
    // A failed load clears the spinner, keeps no rows, says why, and a retry loads again.
    void loadFailures()
    {
        QFETCH(QByteArray, how);
        QFETCH(QString, message);
        seedTwo();
        // "once" limits the failure to the first load, so reload() reaches the seeded data and
        // finds its two moments.
        QJsonObject once = QJsonDocument::fromJson(how).object();
        once.insert("once", true);
        answer("list", once);
        auto feed = feedFor("mem1");
        // The tester listens to the model through both loads and fails the test if rows are
        // announced in one way and changed in another.
        QAbstractItemModelTester tester(feed->moments());
        feed->start();
        // Checked before the event loop runs: start() must raise the flag at once. Otherwise the
        // wait below would pass immediately and the error would be read too early.
        QVERIFY(feed->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!feed->loading(), 10000);
        QCOMPARE(feed->loadError(), message);
        QCOMPARE(feed->moments()->rowCount(), 0);
        feed->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!feed->loading(), 10000);
        QCOMPARE(feed->loadError(), QString());
        QCOMPARE(feed->moments()->rowCount(), 2);
    }

    // A 200 answer that is not JSON reads as an empty feed, as the server has nothing to show.
    void nonJsonListIsEmpty()
    {
        seedTwo();
        // "raw" sends the text as it stands in place of a JSON body. Two moments are seeded, so a
        // count of 0 shows that the scripted answer was the one used.
        answer("list", o(R"({"status":200,"raw":"<html>oops</html>","once":true})"));
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        QCOMPARE(feed->loadError(), QString());
        QCOMPARE(feed->moments()->rowCount(), 0);
    }

    // Paths carry ids as encoded segments; every request names the room and the token.
    void idsAreEncodedSegments()
    {
        // The id holds the characters that would break a path: an unencoded slash would split the
        // segment and a question mark would begin the query. The backend must hand back the same
        // id after decoding.
        auto feed = feedFor("a/b c?x");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        const QJsonObject r = received("list").at(0).toObject();
        QCOMPARE(r.value("params").toObject().value("id").toString(), QStringLiteral("a/b c?x"));
        QCOMPARE(r.value("headers").toObject().value("room_id").toString(), QStringLiteral("room-1"));
        QCOMPARE(r.value("headers").toObject().value("token").toString(), QStringLiteral("tok"));
    }

    void viewCountedOnceAndNotOkKeepsCounts()
    {
        seedTwo();
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        // The index is kept across answers, which works because a view or like answer updates the
        // row in place. It is not used again after the member changes below, when the rows are
        // loaded anew.
        const QModelIndex first = feed->moments()->index(0, 0);
        QCOMPARE(first.data(MomentListModel::ViewsRole).toString(), QStringLiteral("4"));
        // The calls sit just below, on and above 0.65, and the three together must lead to a
        // single request, which moves the count from 4 to 5.
        feed->reportVisibility("m1", 0.64);
        feed->reportVisibility("m1", 0.65);
        feed->reportVisibility("m1", 1.0);
        QTRY_COMPARE(first.data(MomentListModel::ViewsRole).toString(), QStringLiteral("5"));
        QCOMPARE(received("view").size(), 1);
        // Refused: counts stay, and the moment is not asked about again.
        answer("view", o(R"({"status":200,"body":{"ok":false,"data":{"views_count":99}}})"));
        // The refused body carries a count of 99, so a controller that applied the data without
        // looking at "ok" would show 99 here instead of 0.
        const QModelIndex second = feed->moments()->index(1, 0);
        feed->reportVisibility("m2", 0.9);
        QTRY_COMPARE(received("view").size(), 2);
        feed->reportVisibility("m2", 0.9);
        QTest::qWait(200); // a second request would have been sent at once
        QCOMPARE(received("view").size(), 2);
        QCOMPARE(second.data(MomentListModel::ViewsRole).toString(), QStringLiteral("0"));
        // New inputs: a fresh feed of views.
        feed->setMemberId("mem2");
        // Going to another member and back makes the feed forget which moments were reported. The
        // feed loads by itself when the input changes, so no reload() is needed; the wait for two
        // rows makes sure the answer for mem1 is in.
        feed->setMemberId("mem1");
        QTRY_VERIFY(!feed->loading());
        QTRY_COMPARE(feed->moments()->rowCount(), 2);
        // The refusal was scripted without "once", so it must be cleared before a view can succeed
        // again. The next request is the third: m1, m2, then m1 once more.
        m_backend->control("POST", "/__test/moments/answer", o(R"({"op":"view","clear":true})"));
        feed->reportVisibility("m1", 1.0);
        QTRY_COMPARE(received("view").size(), 3);
    }

    void likeFromServerOnlyAndOnceInFlight()
    {
        seedTwo();
        // The 300 ms delay keeps the request in flight long enough to see the busy state and to
        // try a second tap. The answer's count of 3 is what the row must show afterwards.
        answer("like", o(R"({"status":200,"body":{"ok":true,"data":{"liked":true,"likes_count":3,"views_count":4}},"delayMs":300,"once":true})"));
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        const QModelIndex first = feed->moments()->index(0, 0);
        feed->toggleLike("m1");
        QVERIFY(first.data(MomentListModel::LikeBusyRole).toBool());
        QVERIFY(!first.data(MomentListModel::LikedRole).toBool()); // nothing changes before the answer
        // Tapped while the first like is still in flight, so it is dropped; the log must hold one
        // request, not a like followed by an unlike.
        feed->toggleLike("m1");
        QTRY_VERIFY(!first.data(MomentListModel::LikeBusyRole).toBool());
        QCOMPARE(received("like").size(), 1);
        QVERIFY(first.data(MomentListModel::LikedRole).toBool());
        QCOMPARE(first.data(MomentListModel::LikesRole).toString(), QStringLiteral("3"));
        // Refused, and a time-out: the spinner goes, the counts stay, the reason shows.
        answer("like", o(R"({"status":200,"body":{"ok":false,"msg_ar":"لا يمكن"},"once":true})"));
        feed->toggleLike("m1");
        QTRY_VERIFY(m_toasts.contains("لا يمكن"));
        // Checked without waiting: the busy flag must be down by the time the reason is seen.
        QVERIFY(!first.data(MomentListModel::LikeBusyRole).toBool());
        QCOMPARE(first.data(MomentListModel::LikesRole).toString(), QStringLiteral("3"));
        answer("like", o(R"({"status":200,"body":{"ok":true},"delayMs":4000,"once":true})"));
        feed->toggleLike("m1");
        QTRY_VERIFY_WITH_TIMEOUT(!first.data(MomentListModel::LikeBusyRole).toBool(), 10000);
        // Still liked from the first answer, since a time-out must leave the state as it was.
        QVERIFY(first.data(MomentListModel::LikedRole).toBool());
        // Without a member file: refused locally.
        signIn(QString());
        // The refusal happens before a request is made, so its toast can be read at once. The
        // total stays at 3: the accepted like, the refused one and the timed-out one.
        feed->toggleLike("m1");
        QCOMPARE(m_toasts.last(), QStringLiteral("غير مسموح لغير الملفات بعمل إعجاب"));
        QCOMPARE(received("like").size(), 3);
    }

    // The feed is loaded once and the menu is asked for repeatedly, so the actions must follow the
    // current session and isMe without a reload. Type 100 replaces "report" with "delete_warning",
    // and isMe puts "edit" and "delete" before it. Signing in without a member also restores the
    // default type, and such a viewer can still report.
    void menusByViewer()
    {
        seedTwo();
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        QCOMPARE(feed->menuActions("m1"), QStringList({"report"}));
        signIn("mem-viewer", 100);
        QCOMPARE(feed->menuActions("m1"), QStringList({"delete_warning"}));
        feed->setIsMe(true);
        QCOMPARE(feed->menuActions("m1"), QStringList({"edit", "delete", "delete_warning"}));
        signIn(QString());
        feed->setIsMe(false);
        QCOMPARE(feed->menuActions("m1"), QStringList({"report"}));
    }

    void moderatorDeleteWithoutPublisher()
    {
        seedTwo();
        signIn("mem-viewer", 200);
        // The answer names a room but no publisher, so the moment is deleted and no warning can be
        // addressed. "once" leaves the second deletion to the backend's normal answer, which does
        // lead to a warning.
        answer("adminDelete", o(R"({"status":200,"body":{"ok":true,"data":{"target_room_id":"r9"}},"once":true})"));
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        QSignalSpy warn(feed.get(), &MomentsFeedController::warningWanted);
        feed->deleteMomentAndWarn("m1");
        // The row goes even though the warning cannot follow. Comparing the whole toast list fixes
        // both messages and their order.
        QTRY_COMPARE(feed->moments()->rowCount(), 1);
        QCOMPARE(m_toasts, QStringList({"تم حذف اللحظة", "تم الحذف، لكن تعذر تحديد ناشر اللحظة للتحذير"}));
        QCOMPARE(warn.size(), 0);
        // With a publisher: the warning goes to them, keys in order, text trimmed.
        feed->deleteMomentAndWarn("m2");
        QTRY_COMPARE(warn.size(), 1);
        // The signal's first two arguments are handed back unchanged, as a dialog would do after
        // asking for the text. The expected body shows that they stand for the room and the
        // publisher.
        feed->sendWarning(warn.at(0).at(0).toString(), warn.at(0).at(1).toString(), "  كفى  ");
        QTRY_COMPARE(received("warning").size(), 1);
        QCOMPARE(received("warning").at(0).toObject().value("body").toObject(),
                 o(R"({"target_room_id":"room-1","user_id":"user-2","msg":"كفى"})"));
    }

    void savedImageNeverOverwrites()
    {
        seed(QJsonObject{{"images", QJsonObject{{"shot.png", pngBase64(Qt::red)}}}});
        // The address ends in "?v=2" while the seeded picture is "shot.png", so the query must
        // reach neither the picture lookup nor the name of the saved file.
        seed(o(R"({"moments":[{"_id":"m1","member_id":"mem1","images":["uploads/moments/shot.png?v=2"]}]})"));
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        QCOMPARE(feed->downloadChoices("m1"), QStringList({"uploads/moments/shot.png?v=2"}));
        QSignalSpy saved(feed.get(), &MomentsFeedController::imageSaved);
        feed->saveImage("uploads/moments/shot.png?v=2");
        // The first save must finish before the second begins, so that "shot.png" already exists
        // and the second has to take the name "shot (2).png".
        QTRY_COMPARE(saved.size(), 1);
        feed->saveImage("uploads/moments/shot.png?v=2");
        QTRY_COMPARE(saved.size(), 2);
        QCOMPARE(QFileInfo(saved.at(0).at(0).toString()).fileName(), QStringLiteral("shot.png"));
        QCOMPARE(QFileInfo(saved.at(1).at(0).toString()).fileName(), QStringLiteral("shot (2).png"));
        // A file address must not be read from disk; the request ends in the toast for a failed
        // download.
        feed->saveImage("file:///etc/hostname");
        QTRY_COMPARE(m_toasts.last(), QStringLiteral("تعذر تحميل الصورة"));
    }

    // The thread against the server: a reply into a thread never opened is listed once after
    // the fetch; the count the server gives wins even when lower.
    void threadAgainstServer()
    {
        seedTwo();
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        MomentCommentsController* c = feed->openComments("m1");
        QAbstractItemModelTester tester(c->rows());
        // Opening the thread does not hide a missing load: the test asks for it explicitly. It
        // finds one comment because c1r is a reply and is listed under c1, not beside it.
        c->load();
        QTRY_VERIFY(!c->loading());
        QCOMPARE(c->thread().comments().size(), 1);
        c->startReply("c1");
        QCOMPARE(c->hint(), QStringLiteral("اكتب ردًا على علي..."));
        // The spaces around the text are there to be trimmed; the body compared below has none.
        c->setText("  ردي  ");
        c->send();
        c->send(); // ignored while sending
        // Two steps are awaited, because the new reply can be listed before the older ones are
        // fetched. Once the fetch is done the list must hold the old reply, then the new one, with
        // the new one not doubled by the server's copy.
        QTRY_VERIFY(!c->thread().findRoot("c1")->replies.isEmpty());
        QTRY_VERIFY(c->thread().repliesLoaded("c1"));
        QStringList replies;
        for (const auto& r : c->thread().findRoot("c1")->replies)
            replies << r.body;
        QCOMPARE(replies, QStringList({"رد قديم", "ردي"}));
        QCOMPARE(received("comment").size(), 1);
        // A reply to a root comment names it twice, as the parent and as the comment answered.
        // Comparing whole objects also fails on an unexpected key.
        QCOMPARE(received("comment").at(0).toObject().value("body").toObject(),
                 o(R"({"body":"ردي","parent_comment_id":"c1","reply_to_comment_id":"c1"})"));
        QCOMPARE(c->text(), QString());
        // The two seeded comments and the new reply make 3, and the feed's row must follow the
        // thread without a reload.
        QCOMPARE(feed->moments()->index(0, 0).data(MomentListModel::CommentsRole).toString(), QStringLiteral("3"));
        // A reply to that reply: under the same root, naming the answered author.
        const QString mine = c->thread().findRoot("c1")->replies.last().id;
        // Answers a reply, not the root. The thread has two levels, so the new one must land under
        // c1 as its third reply, while the recipient lookup still finds the author who was
        // answered.
        c->startReply(mine);
        c->setText("وأنا أيضًا");
        c->send();
        QTRY_COMPARE(c->thread().findRoot("c1")->replies.size(), 3);
        // Taken as a copy, because the removal below changes the list it came from and the id is
        // still needed.
        const ProfileMomentComment last = c->thread().findRoot("c1")->replies.last();
        QCOMPARE(c->thread().replyRecipient(last, c->thread().findRoot("c1"))->userName(), QStringLiteral("أنا"));
        // The server's lower count wins.
        answer("deleteComment", o(R"({"status":200,"body":{"ok":true,"data":{"comments_count":1,"parent_comment_id":"c1","replies_count":0,"deleted_comment_ids":[]}},"once":true})"));
        // Counting locally would give 3, from 2 seeded and 2 sent less 1 removed. The answer says
        // 1, and that number must reach the thread, the feed's row and the value returned by
        // close(). Its replies_count of 0 also folds the thread.
        c->remove(last.id);
        QTRY_COMPARE(c->commentsCount(), 1);
        QCOMPARE(feed->moments()->index(0, 0).data(MomentListModel::CommentsRole).toString(), QStringLiteral("1"));
        QVERIFY(!c->thread().isExpanded("c1"));
        QCOMPARE(c->close(), 1);
    }

    // The toast column applies to sending; editing and deleting show a fixed text of their own
    // whatever the reason. Unlike the 500 in loadFailures, this one has a body without a readable
    // message, so the general connection text is expected.
    void threadFailures_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<QString>("toast");
        QTest::newRow("500") << QByteArray(R"({"status":500,"raw":"boom"})") << ProfileMomentsService::kConnectionFailure;
        QTest::newRow("refused") << QByteArray(R"({"status":200,"body":{"ok":false,"msg_ar":"ممنوع"}})") << "ممنوع";
        QTest::newRow("time-out") << QByteArray(R"({"status":200,"body":{"ok":true},"delayMs":4000})") << ProfileMomentsService::kConnectionFailure;
        QTest::newRow("302") << QByteArray(R"({"status":302,"location":"/login"})") << ProfileMomentsService::kConnectionFailure;
    }
    // A failed send keeps the text and the reply target and clears the sending flag; a failed
    // edit or delete changes nothing.
    void threadFailures()
    {
        QFETCH(QByteArray, how);
        QFETCH(QString, toast);
        seedTwo();
        auto feed = feedFor("mem1");
        feed->start();
        QTRY_VERIFY(!feed->loading());
        MomentCommentsController* c = feed->openComments("m1");
        // The comments service gets its own short time-out here, so that the 4000 ms answer counts
        // as a failure for the thread's requests too.
        c->service()->setTimeoutMs(1500);
        c->load();
        QTRY_VERIFY(!c->loading());
        // Left without "once", so the failure stays for the send, the edit and the delete below.
        const QJsonObject scripted = QJsonDocument::fromJson(how).object();
        answer("comment", scripted);
        answer("editComment", scripted);
        answer("deleteComment", scripted);
        c->startReply("c1");
        c->setText("نص");
        c->send();
        // Checked before events are processed: the flag must rise inside send(), otherwise the
        // wait below would pass before the request has failed.
        QVERIFY(c->sending());
        QTRY_VERIFY_WITH_TIMEOUT(!c->sending(), 10000);
        QCOMPARE(m_toasts.last(), toast);
        QCOMPARE(c->text(), QStringLiteral("نص"));
        QCOMPARE(c->replyTargetName(), QStringLiteral("علي"));
        // The edit's outcome is awaited through its toast. The delete starts after that and has a
        // different text, so the two waits cannot be mistaken for each other.
        c->edit("c1", "جديد");
        QTRY_VERIFY_WITH_TIMEOUT(m_toasts.last() == QStringLiteral("تعذر تعديل التعليق"), 10000);
        c->remove("c1");
        QTRY_VERIFY_WITH_TIMEOUT(m_toasts.last() == QStringLiteral("تعذر حذف التعليق"), 10000);
        QCOMPARE(c->thread().comments().size(), 1);
        QCOMPARE(c->thread().comments().first().body, QStringLiteral("تعليق"));
    }

    // Publishing sends what was chosen when it started; the page closes only on the server's yes.
    void publishTwoPictures()
    {
        // The names differ in form, one with a space and one with another extension, to check that
        // file names pass through the multipart body unchanged.
        const QString a = m_dir.filePath("first pic.png");
        const QString b = m_dir.filePath("second.jpg");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(a));
        QVERIFY(img.save(b));
        auto feed = feedFor("mem1");
        feed->setIsMe(true);
        feed->start();
        QTRY_VERIFY(!feed->loading());
        PublishMomentController* p = feed->openPublish();
        // Publishing has two steps: publish() checks the content and asks for the visibility by
        // signal, and publishWith() sends the request with the answer. The test plays the part of
        // the page between them.
        QSignalSpy asked(p, &PublishMomentController::visibilityWanted);
        QSignalSpy done(p, &PublishMomentController::finished);
        // Spaces alone do not count as text, and without pictures there is nothing to publish, so
        // the refusal comes before the visibility is asked for.
        p->setText("   ");
        p->publish();
        QCOMPARE(m_toasts.last(), QStringLiteral("اكتب شيئًا أو أضف صورة واحدة على الأقل"));
        QCOMPARE(asked.size(), 0);
        p->addImages({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        p->setText(" عطلة ");
        // Refused first: the page stays with its content, the flag clears.
        answer("create", o(R"({"status":201,"body":{"ok":true,"data":{"_id":"x"}},"once":true})"));
        p->publish();
        QCOMPARE(asked.size(), 1);
        p->publishWith("public");
        QVERIFY(p->publishing());
        // The scripted 201 must not count as published: the flag falls, finished stays silent, and
        // both pictures are still there for another try.
        QTRY_VERIFY(!p->publishing());
        QCOMPARE(done.size(), 0);
        QCOMPARE(p->imageCount(), 2);
        // Sends again directly, without asking for the visibility a second time; the script was
        // for one use, so the backend now answers normally.
        p->publishWith("public");
        p->removeTile(0); // after the start: the request keeps both
        QTRY_COMPARE(done.size(), 1);
        // last() is needed because the refused attempt was recorded as well. Two files in it prove
        // that the request took its own copy of the choice before the tile was removed.
        const QJsonObject sent = received("create").last().toObject();
        QCOMPARE(sent.value("fields").toObject(), o(R"({"text":"عطلة","visibility":"public"})"));
        const QJsonArray files = sent.value("files").toArray();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).toObject().value("name").toString(), QStringLiteral("first pic.png"));
        QCOMPARE(files.at(1).toObject().value("name").toString(), QStringLiteral("second.jpg"));
        QCOMPARE(files.at(0).toObject().value("field").toString(), QStringLiteral("images"));
        QVERIFY(sent.value("headers").toObject().value("content-type").toString().startsWith("multipart/form-data"));
        QCOMPARE(sent.value("headers").toObject().value("room_id").toString(), QStringLiteral("room-1"));
        QCOMPARE(m_toasts.last(), QStringLiteral("تم نشر اللحظة"));
        // Nothing was seeded, so the one row is the moment just published, added to the feed with
        // both its pictures.
        QCOMPARE(feed->moments()->rowCount(), 1);
        QCOMPARE(feed->moments()->index(0, 0).data(MomentListModel::ImagesRole).toStringList().size(), 2);
    }

    // Editing keeps every kept picture: over four it refuses with a message and sends nothing.
    void editNeverDropsPictures()
    {
        seed(o(R"({"moments":[{"_id":"m5","member_id":"mem1","text":"five","owner":{"userId":"user-tok"},
                   "images":["p/1.png","p/2.png","p/3.png","p/4.png","p/5.png"]}]})"));
        auto feed = feedFor("mem1");
        feed->setIsMe(true);
        feed->start();
        QTRY_VERIFY(!feed->loading());
        PublishMomentController* p = feed->openEdit("m5");
        // The moment already holds more than the four allowed. Opening it must keep the five tiles
        // and block picking, with a toast straight away, instead of cutting the list to four.
        QCOMPARE(p->imageCount(), 5);
        QVERIFY(!p->canPick());
        QCOMPARE(m_toasts.last(), QStringLiteral("الحد الأقصى 4 صور"));
        p->publish();
        QVERIFY(!p->publishing());
        QCOMPARE(m_toasts.last(), QStringLiteral("لا يمكن حفظ أكثر من 4 صور؛ احذف بعض الصور أولاً"));
        QCOMPARE(received("update").size(), 0);
        // Tiles count from 0, so this removes the fifth picture and brings the moment down to the
        // limit.
        p->removeTile(4);
        p->publish();
        QTRY_COMPARE(received("update").size(), 1);
        // The kept pictures travel as a JSON array written into one form field, so the check
        // compares text and the order of the pictures matters.
        QCOMPARE(received("update").at(0).toObject().value("fields").toObject().value("keep_images").toString(),
                 QString::fromUtf8(R"(["p/1.png","p/2.png","p/3.png","p/4.png"])"));
        // The seeded moment has no visibility, and the edit must leave the field out instead of
        // sending a choice nobody made.
        QVERIFY(!received("update").at(0).toObject().value("fields").toObject().contains("visibility"));
        QTRY_COMPARE(m_toasts.last(), QStringLiteral("تم حفظ التعديل"));
    }

    void pickingFillsFreePlaces()
    {
        auto feed = feedFor("mem1");
        PublishMomentController* p = feed->openPublish();
        // The paths are bare names: the limit is tested without reading pictures or starting the
        // feed.
        p->addImagePaths({"/a/1.png", "/a/2.png", "/a/3.png"});
        // Three of four places are taken, so of the two offered "/a/4.png" goes in and "/a/5.png"
        // is dropped, and the toast names the 1 that was accepted. With no place left, the next
        // pick gets the other message.
        p->addImagePaths({"/a/4.png", "/a/5.png"});
        QCOMPARE(m_toasts.last(), QStringLiteral("تم اختيار أول 1 صور فقط"));
        QCOMPARE(p->newImages(), QStringList({"/a/1.png", "/a/2.png", "/a/3.png", "/a/4.png"}));
        p->addImagePaths({"/a/6.png"});
        QCOMPARE(m_toasts.last(), QStringLiteral("الحد الأقصى 4 صور"));
    }

    // End to end in the views: the global feed, the comments page with a reply, the publishing
    // page and the picture viewer, grabbed in both directions.
    void screens_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("en") << false;
        QTest::newRow("ar") << true;
    }
    void screens()
    {
        QFETCH(bool, rtl);
        // Goes into the screenshot names, so the two directions do not overwrite each other's
        // pictures.
        const QString tag = rtl ? "ar" : "en";
        // The pictures are seeded under their bare names, while the moment refers to them with the
        // "uploads/moments/" path.
        seed(QJsonObject{{"images", QJsonObject{{"a.png", pngBase64(QColor("#4FC3F7"))}, {"b.png", pngBase64(QColor("#FFB74D"))}}}});
        seed(o(R"({"viewers":{"tok":{"userId":"user-tok","username":"أنا","memberId":"mem-viewer"}},
                   "moments":[{"_id":"g1","member_id":"mem7","text":"غروب جميل على البحر","visibility":"public","room_name":"غرفة الأصدقاء",
                               "owner":{"userId":"user-7","username":"ليلى"},"views":1500,"likes":["a"],
                               "images":["uploads/moments/a.png","uploads/moments/b.png"]}],
                   "comments":[{"_id":"k1","moment_id":"g1","body":"رائع!","userRef":{"userId":"user-8","display_name":"سامي"}}]})"));
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        QVERIFY((window = loadFeed(engine, rtl)) != nullptr);
        QQuickItem* root = window->contentItem();
        QTRY_VERIFY(quick_probe::shown(root, "moment-g1"));
        // The card is fully shown: its view is counted once.
        QTRY_COMPARE(received("view").size(), 1);
        QTRY_VERIFY(quick_probe::shown(root, "momentGridImage"));
        // A short pause before each grab lets pictures and transitions settle; the checks
        // themselves do not depend on it.
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_feed_" + tag + ".png"));

        // Like through the card: the count follows the server.
        QQuickItem* like = quick_probe::shown(root, "momentLike");
        QVERIFY(like);
        QTest::mouseClick(window, Qt::LeftButton, {}, like->mapToScene(QPointF(like->width() / 2, like->height() / 2)).toPoint());
        QTRY_COMPARE(received("like").size(), 1);

        // Comments: open, reply to the comment, see the reply under it.
        QQuickItem* comments = quick_probe::shown(root, "momentComments");
        QTest::mouseClick(window, Qt::LeftButton, {}, comments->mapToScene(QPointF(comments->width() / 2, comments->height() / 2)).toPoint());
        QTRY_VERIFY(quick_probe::shown(root, "commentRow_comment_k1"));
        QQuickItem* reply = quick_probe::shown(root, "commentReply");
        QVERIFY(reply);
        QTest::mouseClick(window, Qt::LeftButton, {}, reply->mapToScene(QPointF(reply->width() / 2, reply->height() / 2)).toPoint());
        QTRY_VERIFY(quick_probe::shown(root, "replyBanner"));
        QQuickItem* composer = quick_probe::shown(root, "commentComposer");
        // The text is set on the item instead of typed, which keeps the Arabic input independent
        // of the keyboard layout on the machine.
        composer->setProperty("text", "شكرًا لك");
        QQuickItem* send = quick_probe::shown(root, "commentSend");
        QTest::mouseClick(window, Qt::LeftButton, {}, send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
        QTRY_COMPARE(received("comment").size(), 1);
        // The request goes to mem7, the member whose moment it is, and not to the viewer. In a
        // feed of all rooms the id has to come from the moment itself.
        QCOMPARE(received("comment").at(0).toObject().value("params").toObject().value("id").toString(), QStringLiteral("mem7"));
        QTRY_VERIFY(quick_probe::shown(root, "threadToggle"));
        QTRY_VERIFY(!quick_probe::shown(root, "replyBanner"));
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_comments_" + tag + ".png"));
        QQuickItem* back = quick_probe::shown(root, "commentsBack");
        QTest::mouseClick(window, Qt::LeftButton, {}, back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        QTRY_VERIFY(!quick_probe::shown(root, "commentsList"));
        // The card shows the count the server gave with the reply.
        QQuickItem* commentsButton = quick_probe::shown(root, "momentComments");
        // The counter is looked up inside the comments button, so a counter elsewhere on the card
        // cannot be taken for it. One seeded comment and one reply give "2".
        QTRY_COMPARE(quick_probe::shown(commentsButton, "statCount")->property("text").toString(), QStringLiteral("2"));

        // The picture viewer opens on the tapped picture.
        QList<QQuickItem*> tiles;
        quick_probe::collect(root, "momentGridImage", tiles);
        QCOMPARE(tiles.size(), 2);
        // Taps the second tile, so a pager that opened on its default first page would fail the
        // index check below.
        QTest::mouseClick(window, Qt::LeftButton, {}, tiles.at(1)->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(quick_probe::shown(root, "momentImagePager"));
        QCOMPARE(quick_probe::shown(root, "momentImagePager")->property("currentIndex").toInt(), 1);
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_viewer_" + tag + ".png"));
        QQuickItem* close = quick_probe::shown(root, "momentViewerClose");
        QTest::mouseClick(window, Qt::LeftButton, {}, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QTRY_VERIFY(!quick_probe::shown(root, "momentImagePager"));

        // The publishing page, drawn with two pictures and a text. The public feed offers no
        // publishing; it opens from the member's own moments, as a person opens it.
        QQmlApplicationEngine ownEngine;
        // A second engine gives the member's own section its own window, while the first window
        // stays up for the check that the public feed has no publishing button. That check must
        // come before root is pointed at the new window.
        QQuickWindow* own = loadMomentsView(ownEngine, rtl, "    ProfileMomentsSection", "        isMe: true\n");
        QVERIFY(!quick_probe::shown(root, "momentsPublish") && !quick_probe::shown(root, "momentsEmptyAdd"));
        window = own;
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        root = window->contentItem();
        QQuickItem* openPublish = nullptr;
        // The only seeded moment belongs to mem7, so the section of mem-viewer is empty and offers
        // its button for a first moment.
        QTRY_VERIFY((openPublish = quick_probe::shown(root, "momentsEmptyAdd")) != nullptr);
        QVERIFY(quick_probe::tap(openPublish));
        QTRY_VERIFY(quick_probe::shown(root, "publishButton"));
        QObject* page = window->findChild<QObject*>("publishMomentScreen");
        QVERIFY(page);
        // Going through the page's controller stands in for the native file picker, which a test
        // cannot operate. A missing property or another type gives null, which the next check
        // catches.
        auto* p = page->property("controller").value<PublishMomentController*>();
        QVERIFY(p);
        const QString a = m_dir.filePath("x.png");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor("#81C784"));
        QVERIFY(img.save(a));
        // The same file is given twice on purpose: both copies must stay as separate tiles, and
        // the request below must carry two files named "x.png".
        p->addImagePaths({a, a});
        p->setText("يوم جميل");
        // The field must show what was set on the controller, which proves that the page is bound
        // to this controller and not to another.
        QTRY_COMPARE(quick_probe::shown(root, "publishText")->property("text").toString(), QStringLiteral("يوم جميل"));
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_publish_" + tag + ".png"));
        // Publish through the page: the visibility choice, then the two pictures go as files.
        QQuickItem* publish = quick_probe::shown(root, "publishButton");
        QTest::mouseClick(window, Qt::LeftButton, {}, publish->mapToScene(QPointF(publish->width() / 2, publish->height() / 2)).toPoint());
        QTRY_VERIFY(quick_probe::shown(root, "visibility_public"));
        QTest::qWait(300); // the dialog's opening transition
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_visibility_" + tag + ".png"));
        // The option is looked up again after the transition, and its position is mapped then, so
        // the click lands where the dialog came to rest.
        QQuickItem* pub = quick_probe::shown(root, "visibility_public");
        QTest::mouseClick(window, Qt::LeftButton, {}, pub->mapToScene(QPointF(pub->width() / 2, pub->height() / 2)).toPoint());
        QTRY_COMPARE(received("create").size(), 1);
        const QJsonObject sent = received("create").at(0).toObject();
        QCOMPARE(sent.value("params").toObject().value("id").toString(), QStringLiteral("mem-viewer"));
        QCOMPARE(sent.value("fields").toObject(), o(R"({"text":"يوم جميل","visibility":"public"})"));
        QCOMPARE(sent.value("files").toArray().size(), 2);
        QCOMPARE(sent.value("files").toArray().at(1).toObject().value("name").toString(), QStringLiteral("x.png"));
        QTRY_VERIFY(!quick_probe::shown(root, "publishButton"));
        QCOMPARE(m_toasts.last(), QStringLiteral("تم نشر اللحظة"));
    }

    // A moment, its owner, its room and a comment that are all markup: shown literally (the
    // comment's body escaped inside the row's own markup), and nothing is fetched from them.
    void hostileMoment_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("en") << false;
        QTest::newRow("ar") << true;
    }
    void hostileMoment()
    {
        QFETCH(bool, rtl);
        // Listens on a free local port that the planted pictures point to. If a view drew one of
        // the texts as markup and loaded its picture, a connection would arrive here.
        QTcpServer probe;
        QStringList hits;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        connect(&probe, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = probe.nextPendingConnection())
                hits << socket->peerAddress().toString();
        });
        // Every text starts with its label and repeats it in the picture's path, so a failure
        // tells which field it came from. hostile("room"), for instance, begins with "room" and
        // asks for "probe-room".
        const auto hostile = [&](const QString& label) {
            return QStringLiteral("%1<img src=\"http://127.0.0.1:%2/probe-%1\"><b>B</b><font size=7>F</font>").arg(label).arg(probe.serverPort());
        };
        // The planted text goes into the moment, the owner, the room, the comment, its author and
        // the reply. The reply's author has an ordinary name, so planted author text found in that
        // row can only come from the member being answered.
        seed(QJsonObject{
            {"viewers", QJsonObject{{"tok", QJsonObject{{"userId", "user-tok"}, {"username", "أنا"}, {"memberId", "mem-viewer"}}}}},
            {"moments", QJsonArray{QJsonObject{{"_id", "h1"}, {"member_id", "mem7"}, {"text", hostile("text")}, {"visibility", "public"},
                                               {"room_name", hostile("room")},
                                               {"owner", QJsonObject{{"userId", "user-7"}, {"username", hostile("owner")}}}}}},
            {"comments", QJsonArray{QJsonObject{{"_id", "k1"}, {"moment_id", "h1"}, {"body", hostile("comment")},
                                                {"userRef", QJsonObject{{"userId", "user-8"}, {"display_name", hostile("commenter")}}}},
                                    QJsonObject{{"_id", "k2"}, {"moment_id", "h1"}, {"parent_id", "k1"}, {"reply_to_id", "k1"},
                                                {"body", hostile("reply")},
                                                {"userRef", QJsonObject{{"userId", "user-9"}, {"display_name", "Nour"}}}}}}});
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        QVERIFY((window = loadFeed(engine, rtl)) != nullptr);
        QQuickItem* root = window->contentItem();

        // The text items under an item: whether one shows that text as plain text, and the ones
        // that would draw a planted text as markup.
        const QString fetch = QStringLiteral("<img src=\"http://127.0.0.1:%1/").arg(probe.serverPort());
        // Collects the items under the given one with no name filter, then keeps those that have a
        // textFormat property, since these are the ones that choose between plain text and markup.
        const auto texts = [](QQuickItem* under) {
            QList<QQuickItem*> all;
            quick_probe::collect(under, QString(), all);
            all.removeIf([](QQuickItem* i) { return i->metaObject()->indexOfProperty("textFormat") < 0; });
            return all;
        };
        // Format 0 is plain text in Qt, which draws tags as characters. Such an item may therefore
        // hold the planted text unescaped.
        const auto plainly = [&](QQuickItem* under, const QString& text) {
            const QList<QQuickItem*> all = texts(under);
            return std::any_of(all.cbegin(), all.cend(), [&](QQuickItem* i) {
                return i->property("textFormat").toInt() == 0 && i->property("text").toString().contains(text);
            });
        };
        // Every format other than 0 counts, including automatic detection, which would recognise
        // the tags by itself. The item's name and text are returned so that the failure message
        // shows where it happened.
        const auto asMarkup = [&](QQuickItem* under) {
            QStringList out;
            for (QQuickItem* i : texts(under)) {
                if (i->property("textFormat").toInt() != 0 && i->property("text").toString().contains(fetch))
                    out << i->objectName() + QLatin1Char(' ') + i->property("text").toString();
            }
            return out;
        };

        QTRY_VERIFY(quick_probe::shown(root, "moment-h1"));
        QQuickItem* card = quick_probe::shown(root, "moment-h1");
        QCOMPARE(quick_probe::shown(card, "momentText")->property("text").toString(), hostile("text"));
        QCOMPARE(quick_probe::shown(card, "momentText")->property("textFormat").toInt(), 0);
        QTRY_VERIFY(plainly(card, hostile("owner")));
        QTRY_VERIFY(plainly(card, hostile("room")));
        QVERIFY2(asMarkup(root).isEmpty(), qPrintable(asMarkup(root).join(QLatin1Char('\n'))));
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_hostile_" + (rtl ? "ar" : "en") + ".png"));

        click(window, quick_probe::shown(card, "momentComments"));
        QTRY_VERIFY(quick_probe::shown(root, "commentRow_comment_k1"));
        QQuickItem* row = quick_probe::shown(root, "commentRow_comment_k1");
        QTRY_VERIFY(plainly(row, hostile("commenter")));
        QQuickItem* body = quick_probe::shown(row, "commentBody");
        // The body has the row's own markup around it, so it cannot be plain text. The planted
        // part must appear in its escaped form inside it.
        QVERIFY(body->property("text").toString().contains(hostile("comment").toHtmlEscaped()));
        // The reply names the member it answers inside its own bold markup, escaped.
        click(window, quick_probe::shown(root, "threadToggle"));
        QTRY_VERIFY(quick_probe::shown(root, "commentRow_reply_k2"));
        const QString reply = quick_probe::shown(quick_probe::shown(root, "commentRow_reply_k2"), "commentBody")->property("text").toString();
        // Both parts must be escaped on their own: the name of the member being answered, which
        // the row adds, and the text of the reply.
        QVERIFY2(reply.contains(hostile("commenter").toHtmlEscaped()) && reply.contains(hostile("reply").toHtmlEscaped()), qPrintable(reply));
        QVERIFY2(asMarkup(root).isEmpty(), qPrintable(asMarkup(root).join(QLatin1Char('\n'))));
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(quick_probe::screensDir() + "/moments_hostile_comments_" + (rtl ? "ar" : "en") + ".png"));
        // Checked last, after both screens were drawn and the pauses gave the event loop time to
        // deliver a late connection.
        QVERIFY2(hits.isEmpty(), qPrintable(hits.join(QLatin1Char(' '))));
    }

    // Runs after every test, also after one that failed half-way, so no signed-in user outlives
    // it.
    void cleanup() { MainUserSession::resetForTests(); }
};

// Creates the GUI application that the windows need, then runs the test object. The moc file is
// included here because a class with Q_OBJECT defined in a .cpp needs its generated code in the
// same translation unit.
QTEST_MAIN(TestMoments)
#include "tst_moments.moc"
