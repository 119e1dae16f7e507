// The room settings hub: colour reading, loading the room record (first-load failure with a
// retry, later failures, reloads), the shared request routine and progress view, the hub and its
// pages drawn offscreen in both languages.

#include "features/room_admin/admin_request.h"
#include "features/room_admin/hub_pages.h"
#include "features/room_admin/main_setting_controller.h"
#include "features/room_admin/progress_view.h"
#include "features/room_admin/room_setting_controller.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "quick_probe.h"
#include "room_admin_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using quick_probe::shown;

using room_admin_test::waitFor;

namespace {

const QString kRoom = QStringLiteral("room c/3");
const QString kOwnerToken = QStringLiteral("tok-owner");
const QString kAll(17, QLatin1Char('1'));

const QByteArray kFrame = R"(
import QtQuick
import Morvex.Localization
Item {
    width: 420
    height: 680
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
}
)";


// A QML `var` property read from C++ may arrive wrapped in a QJSValue.
QVariant plain(const QVariant& v) { return v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v; }

// Used both as the acting user of the page and, turned into JSON, as an account of the test room.
// Taking both from one place keeps token and permissions equal on the two sides.
QVariantMap owner() { return {{"_id", "u-owner"}, {"token", kOwnerToken}, {"type", 100}, {"strong", 1000}, {"permissions", kAll}}; }

} // namespace

// Some tests drive a bare hub from C++; the others load the real page into a window and click it.
// Items are found by object name through shown(), and page changes are animated, so most checks on
// the page poll with a time limit.
class TestRoomAdminHub : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    QTemporaryDir m_dir;
    // Declared before m_loc, which keeps a pointer to it: members are destroyed in reverse order,
    // so the settings outlive the localization that uses them.
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;

    void script(const QJsonObject& answer) { QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer", answer).isUndefined()); }
    QJsonArray received(const QString& op)
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=" + op).toObject().value("received").toArray();
    }

    // Destruction runs upwards from the last member: the page goes first, then the frame, the
    // window and finally the engine. The items need their engine until the end, so the order of
    // these members matters.
    struct Scene {
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QQuickItem> frame;
        std::unique_ptr<QQuickItem> page;
    };

    // Loads the real page into a visible window. It returns null when a component fails to load or
    // the window does not appear, so callers have to check the result before using it.
    std::unique_ptr<Scene> openHub(const QVariantMap& user, bool inPanel = true)
    {
        auto s = std::make_unique<Scene>();
        s->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        s->window.resize(420, 680);
        QQmlComponent frame(&s->engine);
        frame.setData(kFrame, QUrl());
        s->frame.reset(qobject_cast<QQuickItem*>(frame.create()));
        if (!s->frame)
            return nullptr;
        // Sets the visual parent only. Ownership stays with the unique_ptr, so the window does not
        // delete the frame.
        s->frame->setParentItem(s->window.contentItem());
        QQmlComponent component(&s->engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/RoomAdmin/RoomSettingPage.qml")));
        if (!component.isReady()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        // Initial properties are in place before the component completes, so the hub already has
        // its room and user when the page starts to load. Setting them afterwards could let the
        // first request go out without them.
        s->page.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"parent", QVariant::fromValue<QObject*>(s->frame.get())},
             {"roomId", kRoom},
             {"color", QColor(20, 60, 110)},
             {"user", user},
             {"roomModel", QVariantMap{{"_id", kRoom}, {"private_status", 2}}},
             {"inPanel", inPanel}})));
        if (!s->page)
            return nullptr;
        s->page->setSize(QSizeF(400, 680));
        s->window.show();
        // Mouse events and screenshots need a window that is really exposed; show() alone only
        // asks for it.
        if (!QTest::qWaitForWindowExposed(&s->window))
            return nullptr;
        return s;
    }

    // The hub belongs to the page, so the pointer is valid only while the scene lives.
    RoomSettingController* hubOf(Scene& s) { return s.page->property("hub").value<RoomSettingController*>(); }

    // Waits 150 ms for animations to calm down and saves a picture for people to look at. It is
    // not compared with anything, so the test fails here only when the file cannot be written.
    void grab(Scene& s, const QString& name)
    {
        QTest::qWait(150);
        QVERIFY(s.window.grabWindow().save(quick_probe::screensDir() + "/room_admin_" + name + ".png"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_backend = room_admin_test::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        m_prefs = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        // Arabic is the starting language, which is why tests that do not switch expect Arabic
        // labels and put "_ar" in their picture names.
        QVERIFY(m_loc->initialize(QLocale(QLocale::Arabic)).isSuccess());
        Localization::setCurrent(m_loc.get());
    }

    // The current localization is a global pointer, so it is cleared before the object behind it
    // is destroyed together with the test class.
    void cleanupTestCase() { Localization::setCurrent(nullptr); }

    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        const QJsonObject o = QJsonObject::fromVariantMap(owner());
        const QJsonObject admin{{"_id", "u-admin"}, {"token", "tok-admin"}, {"type", 15}, {"strong", 500},
                                {"permissions", "11100000000000000"}};
        const QJsonObject mic{{"mic_permission", 2}, {"mic_setting", QJsonArray{true, true, false, true, false}},
                              {"shared_mic_capacity", 5}, {"talk_dur", QJsonArray{130, 200, 300, 400, 500}}};
        // The file "Nour" and the two banned countries are looked for on their pages by
        // hubStripAndPages(). No colours, title or serial are given, so the values the tests
        // expect for those, such as (10, 20, 30), are the backend's own for a new room.
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms",
                                    QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{o, admin}},
                                                {"files", QJsonArray{QJsonObject{{"_id", "f-1"}, {"username", "Nour"}, {"type", 5}}}},
                                                {"details", QJsonObject{{"mic", mic}, {"camera", QJsonObject{{"camera_permission", 3}}},
                                                                        {"bannedCountries", QJsonArray{"eg", "jo"}}}}})
                     .isUndefined());
    }

    // Text that is not at least three numbers separated by bars gives black instead of an error.
    // This includes "#ff0000", which is not read as red, and a JSON number, which is not text at
    // all.
    void parseColor_data()
    {
        QTest::addColumn<QJsonValue>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red") << QJsonValue("255|0|0") << QColor(255, 0, 0);
        QTest::newRow("fourth part ignored") << QJsonValue("10|20|30|40") << QColor(10, 20, 30);
        // Parts beyond 255 wrap instead of being clamped: 300 - 256 = 44.
        QTest::newRow("low 8 bits") << QJsonValue("300|20|10") << QColor(44, 20, 10);
        QTest::newRow("hash form") << QJsonValue("#ff0000") << QColor(0, 0, 0);
        QTest::newRow("two parts") << QJsonValue("1|2") << QColor(0, 0, 0);
        QTest::newRow("empty") << QJsonValue("") << QColor(0, 0, 0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QColor(0, 0, 0);
        QTest::newRow("letters") << QJsonValue("a|b|c") << QColor(0, 0, 0);
        QTest::newRow("number") << QJsonValue(255) << QColor(0, 0, 0);
    }

    void parseColor()
    {
        QFETCH(QJsonValue, text);
        QFETCH(QColor, color);
        const QColor got = RoomSettingController::parseColor(text);
        QCOMPARE(got, color);
        // An unreadable value has to become a real, opaque black; a transparent colour would make
        // the surface painted with it disappear.
        QCOMPARE(got.alpha(), 255);
    }

    // Every id is one encoded segment; the token and the JSON type travel with each request.
    void requestRoutine()
    {
        // The id holds the three characters that would otherwise start a new segment, a query or a
        // fragment. The last argument becomes the page query.
        const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomCommand, "a/b?c#d", {"ban-ip", "x y"}, 3);
        // Cutting at the second colon drops scheme and host, so the text starts with the port. The
        // pattern gets a single arg() call, which fills the lowest mark, %1; the encoded %2F, %3F,
        // %23 and %20 also look like marks, and a second arg() would overwrite one of them.
        QCOMPARE(url.toString(QUrl::FullyEncoded).section(':', 2), QStringLiteral("%1/room_cmd/a%2Fb%3Fc%23d/ban-ip/x%20y?page=3")
                                                                        .arg(m_backend->restPort()));
        const HttpRequest json = AdminRequest::json("GET", url, "t1");
        QCOMPARE(json.headerValue("token"), QByteArray("t1"));
        QCOMPARE(json.contentType, QByteArray("application/json"));
        const HttpRequest multi = AdminRequest::multipart(url, "t2", {{"a", "1", {}, {}}});
        QCOMPARE(multi.headerValue("token"), QByteArray("t2"));
        // The multipart type needs a boundary that is not known at this point, so the field has to
        // stay empty; a fixed type here would leave the receiver unable to split the parts.
        QVERIFY(multi.contentType.isEmpty());
    }

    // The language picks the message, unless the page is Arabic only. When the text for the chosen
    // language is absent the fallback is shown, not the other language: the last row has Arabic
    // text and still gives "fallback".
    void refusalLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("arabicOnly");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("shown");
        const QJsonObject both{{"msg_ar", "عربي"}, {"msg_en", "English"}};
        QTest::newRow("ar") << "ar" << false << both << "عربي";
        QTest::newRow("en") << "en" << false << both << "English";
        QTest::newRow("arabic only page in en") << "en" << true << both << "عربي";
        QTest::newRow("missing") << "en" << false << QJsonObject{{"msg_ar", "عربي"}} << "fallback";
    }

    void refusalLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(bool, arabicOnly);
        QFETCH(QJsonObject, body);
        QFETCH(QString, shown);
        // Filled in by hand, so the choice of message is tested without a request.
        AdminAnswer answer;
        answer.status = 400;
        answer.body = body;
        QCOMPARE(answer.message(locale, "fallback", arabicOnly), shown);
        QVERIFY(!answer.accepted(true));
    }

    // However many copies a command holds and whichever way it ends, the view closes once.
    void progressClosesOnce()
    {
        ProgressView view;
        QSignalSpy shownChanged(&view, &ProgressView::shownChanged);
        {
            // open() shows the view and returns the right to close it once. The copy shares that
            // right, so after a.close() neither a second close nor the end of the copy's life may
            // count again.
            ProgressTicket a = view.open();
            ProgressTicket copy = a;
            QVERIFY(view.shown());
            a.close();
            a.close();
            QVERIFY(!view.shown());
            QCOMPARE(view.closeCount(), 1);
        } // copy dies here: closes nothing more
        QCOMPARE(view.closeCount(), 1);
        // One change for opening and one for closing; the repeated close must not emit another.
        QCOMPARE(shownChanged.size(), 2);

        // Closed by the back action where allowed: the command's later close does nothing.
        ProgressTicket b = view.open();
        // The back action is refused by default, so a running command keeps its view until
        // setBackCloses() allows otherwise.
        QVERIFY(!view.back());
        view.setBackCloses(true);
        QVERIFY(view.back());
        QCOMPARE(view.closeCount(), 2);
        // A new command opens the view while the old ticket b is still around. Closing b now must
        // not take down the view that belongs to c.
        ProgressTicket c = view.open();
        b.close();
        QVERIFY(view.shown());
        c.close();
        // One close each for a, the back action and c.
        QCOMPARE(view.closeCount(), 3);
    }

    void loadsTheRecord()
    {
        RoomSettingController hub;
        // Room and user have to be set before start(), since the first request takes its address
        // and token from them.
        hub.setRoomId(kRoom);
        hub.setUserMap(owner());
        hub.start();
        QTRY_VERIFY_WITH_TIMEOUT(!hub.loading(), 10000);
        QVERIFY(!hub.loadFailed());
        // Starting a hub makes it the one that code without a pointer to it can reach.
        QCOMPARE(RoomSettingController::active(), &hub);
        QCOMPARE(hub.mainColor(), QColor(10, 20, 30));
        QCOMPARE(hub.secondColor(), QColor(40, 50, 60));
        QCOMPARE(hub.borderColor(), QColor(70, 80, 90));
        QCOMPARE(hub.fontColor(), QColor(250, 250, 250));
        QCOMPARE(hub.welcomeColor(), QColor(255, 200, 0));
        QCOMPARE(hub.roomRecord().value("serial").toString(), QStringLiteral("1042"));
        const QJsonObject got = received("info").at(0).toObject();
        QCOMPARE(got.value("rawPath").toString(), QStringLiteral("/room_admin/room%20c%2F3/info"));
        QCOMPARE(got.value("headers").toObject().value("token").toString(), kOwnerToken);

        // A reload highlights the room info icon whichever page was chosen.
        hub.setCurrentIndex(5);
        QVERIFY(waitFor(hub.getRoomDetails()));
        // The index jumps from 5 back to 7, the room info page, as soon as the reload is done.
        QCOMPARE(hub.currentIndex(), 7);

        // A later failure keeps the record and the colours.
        script({{"operation", "info"}, {"status", 500}, {"body", QJsonObject{}}});
        QVERIFY(waitFor(hub.getRoomDetails()));
        QVERIFY(!hub.loadFailed());
        QCOMPARE(hub.mainColor(), QColor(10, 20, 30));
    }

    // A retry shows the waiting view until the record is there; the room information page is
    // then built from that record, so its master-file switch shows and sends the stored state.
    void failedFirstLoadOffersRetry()
    {
        // Creates the room again with allow_master_file at 0, so the switch has a known stored
        // state to show and to flip.
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms",
                                    QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{QJsonObject::fromVariantMap(owner())}},
                                                {"details", QJsonObject{{"allow_master_file", 0}}}})
                     .isUndefined());
        // Has to be set before the page is opened, because creating the page already starts the
        // load. It applies once, so the retry gets a real answer.
        script({{"operation", "info"}, {"status", 403}, {"body", QJsonObject{{"ok", false}}}, {"times", 1}});
        auto scene = openHub(owner());
        QVERIFY(scene);
        RoomSettingController* hub = hubOf(*scene);
        QVERIFY(hub);
        QTRY_VERIFY_WITH_TIMEOUT(hub->loadFailed(), 10000);
        QVERIFY(!hub->loading());
        // Error, waiting view and icon strip exclude one another; the same three names are checked
        // again after the retry.
        QVERIFY(shown(scene->page.get(), "hubError"));
        QVERIFY(!shown(scene->page.get(), "hubLoading"));
        QVERIFY(!shown(scene->page.get(), "hubStrip"));
        grab(*scene, "hub_error_ar");
        // The answer is held back for 1.5 seconds, because an instant reply could replace the
        // waiting view before the test sees it.
        script({{"operation", "info"}, {"delayMs", 1500}, {"times", 1}});
        QQuickItem* retry = shown(scene->page.get(), "hubRetry");
        QVERIFY(retry);
        // The centre of the button is converted to scene coordinates, which is what a click on the
        // window expects.
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "hubLoading"), 5000);
        QVERIFY(!shown(scene->page.get(), "hubError"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "hubStrip"), 10000);
        QVERIFY(!hub->loadFailed());
        // One failed and one successful load: a single press sends a single request.
        QCOMPARE(received("info").size(), 2);

        QQuickItem* state = nullptr;
        // The assignment sits inside the condition because the macro evaluates it again on each
        // try; when it succeeds, the pointer is left ready for use below.
        QTRY_VERIFY_WITH_TIMEOUT((state = shown(scene->page.get(), "masterFileState")), 10000);
        // The pager places its pages side by side, so x = 0 means that this page is the one in
        // view. Clicking before that would hit a spot that is still moving.
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "roomInfoPage")->mapToScene({0, 0}).x(), 0.0, 5000);
        QCOMPARE(state->property("text").toString(), QStringLiteral("بدون ملف"));
        QQuickItem* toggle = shown(scene->page.get(), "masterFileSwitch");
        QVERIFY(toggle);
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!received("update").isEmpty(), 10000);
        // The stored 0 is shown as "no file", and one click has to send its opposite, 1. A switch
        // built before the record was there could show and send the wrong state.
        QCOMPARE(received("update").first().toObject().value("body").toObject().value("allow_master_file").toInt(), 1);
    }

    // The strip offers exactly the pages of the table, room info highlighted; the pager opens
    // on room info and an icon brings its page; back in the panel asks to close it.
    void hubStripAndPages()
    {
        auto scene = openHub(owner());
        QVERIFY(scene);
        RoomSettingController* hub = hubOf(*scene);
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "hubStrip"), 10000);
        // Going through the table keeps the test in step with it: a page added there without an
        // icon fails here by name.
        for (const HubPage& p : HubPages::table())
            QVERIFY2(shown(scene->page.get(), "hubIcon" + QString::number(p.index)), qPrintable(p.page));
        // Full opacity marks the chosen icon and half opacity the others.
        QCOMPARE(shown(scene->page.get(), "hubIcon7")->opacity(), 1.0);
        QCOMPARE(shown(scene->page.get(), "hubIcon5")->opacity(), 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "roomInfoPage"), 5000);
        // The page in view is room info, not merely built.
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "roomInfoPage")->mapToScene({0, 0}).x(), 0.0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "factValue_serial")->property("text").toString(), QStringLiteral("1042"), 5000);
        // Icon 0 rightmost, the back control leftmost.
        auto* back = shown(scene->page.get(), "hubBack");
        auto* info = shown(scene->page.get(), "hubIcon7");
        auto* main = shown(scene->page.get(), "hubIcon5");
        QVERIFY(back->mapToScene({0, 0}).x() < info->mapToScene({0, 0}).x());
        // Positions grow from left to right, so back, icon 7, icon 5 in this order means that the
        // lower index lies further to the right.
        QVERIFY(info->mapToScene({0, 0}).x() < main->mapToScene({0, 0}).x());
        grab(*scene, "room_info_ar");

        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, main->mapToScene({15, 15}).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(hub->currentIndex(), 5, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "mainSettingBody"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "mainSettingPage")->mapToScene({0, 0}).x(), 0.0, 5000);
        QCOMPARE(shown(scene->page.get(), "roomNameField")->property("text").toString(), QStringLiteral("أهلاً بكم"));
        grab(*scene, "main_setting_ar");

        // Every page of the table comes into view from its icon.
        for (const HubPage& p : HubPages::table()) {
            auto* icon = shown(scene->page.get(), "hubIcon" + QString::number(p.index));
            QTest::mouseClick(&scene->window, Qt::LeftButton, {}, icon->mapToScene({15, 15}).toPoint());
            // Object names are the type names with a small first letter: BlockedPage is looked up
            // as "blockedPage".
            const QString name = p.page.left(1).toLower() + p.page.mid(1);
            QTRY_VERIFY2_WITH_TIMEOUT(shown(scene->page.get(), name), qPrintable(name), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), name)->mapToScene({0, 0}).x(), 0.0, 5000);
            // The pager settles after its move; the highlight follows once it has.
            QTRY_COMPARE_WITH_TIMEOUT(hub->currentIndex(), p.index, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(icon->opacity(), 1.0, 5000);
            // Pages get their inputs from the hub: the ban page the room's country bans, the
            // member-files page this room's files.
            if (p.page == QLatin1String("BlockedPage"))
                QCOMPARE(plain(shown(scene->page.get(), name)->property("bannedCountries")).toStringList(), QStringList({"eg", "jo"}));
            // The rows arrive by a request of their own after the page is in view, so the first
            // one is waited for before its name is read.
            if (p.page == QLatin1String("RoomFilesPage")) {
                QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "fileRow0"), 5000);
                QCOMPARE(shown(shown(scene->page.get(), "fileRow0"), "fileRowName")->property("text").toString(), QStringLiteral("Nour"));
            }
            grab(*scene, "hub_" + name + "_ar");
        }

        // The signal is declared in QML and has no C++ member to point at, so the text form of the
        // spy is needed. The page asks to be closed and leaves the closing to whoever holds the
        // panel.
        QSignalSpy closing(scene->page.get(), SIGNAL(closeRequested()));
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, back->mapToScene({15, 15}).toPoint());
        QCOMPARE(closing.size(), 1);
    }

    // Both languages: the hub keeps its right-to-left layout; a supervisor without the settings
    // right sees the closed text and no save button.
    void pagesInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("owner");
        QTest::newRow("en owner") << "en" << true;
        QTest::newRow("en supervisor") << "en" << false;
        QTest::newRow("ar supervisor") << "ar" << false;
    }

    // Opens the hub in the given language and goes from room info to the main settings. For the
    // owner the body and the save button have to be there and the closed text absent; for the
    // supervisor it is the other way round.
    void pagesInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(bool, owner);
        QVERIFY(m_loc->setLocale(locale));
        // Restores Arabic even when a check returns early; mainSettingDialogs() would otherwise
        // look for its Arabic label in an English page.
        auto restore = qScopeGuard([this] { m_loc->setLocale("ar"); });
        const QVariantMap supervisor{{"_id", "u-admin"}, {"token", "tok-admin"}, {"type", 15}, {"strong", 500},
                                     {"permissions", "11100000000000000"}};
        // The local flag named owner hides the function of the same name, hence the leading
        // colons.
        auto scene = openHub(owner ? ::owner() : supervisor);
        QVERIFY(scene);
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "roomInfoPage"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "roomInfoPage")->mapToScene({0, 0}).x(), 0.0, 5000);
        auto* back = shown(scene->page.get(), "hubBack");
        auto* main = shown(scene->page.get(), "hubIcon5");
        QVERIFY(back->mapToScene({0, 0}).x() < main->mapToScene({0, 0}).x());
        // Turns a row name such as "en owner" into "en_owner" for the picture's file name.
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
        grab(*scene, "room_info_" + tag);
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, main->mapToScene({15, 15}).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "mainSettingPage")->mapToScene({0, 0}).x(), 0.0, 5000);
        // Comparing presence with the flag covers both kinds of user in one line, and polling
        // allows for a page that decides after it has appeared.
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "mainSettingBody") != nullptr, owner, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "mainSettingClosed") != nullptr, !owner, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(scene->page.get(), "saveButton") != nullptr, owner, 5000);
        grab(*scene, "main_setting_" + tag);
    }

    // The theme chooser and colour dialog of the main settings page, drawn.
    void mainSettingDialogs()
    {
        auto scene = openHub(owner());
        QVERIFY(scene);
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "hubIcon5"), 10000);
        auto* main = shown(scene->page.get(), "hubIcon5");
        // One press of the icon, once it stands still, brings the page into view.
        QVERIFY(quick_probe::tap(main));
        // The order of the conditions matters: shown() gives null until the page exists, and the
        // first test keeps the second from using that null.
        QTRY_VERIFY_WITH_TIMEOUT(shown(scene->page.get(), "mainSettingPage")
                                     && qFuzzyIsNull(shown(scene->page.get(), "mainSettingPage")->mapToScene({0, 0}).x())
                                     && shown(scene->page.get(), "mainSettingBody"),
                                 5000);
        QQuickItem* pageItem = shown(scene->page.get(), "mainSettingPage");
        auto* controller = pageItem->property("controller").value<MainSettingController*>();
        QVERIFY(controller);
        // Pop-ups are not items below the page, so they are found as child objects; their contents
        // are drawn over the window, which is why tiles and swatches are searched from the
        // window's content item.
        QObject* chooser = pageItem->findChild<QObject*>("themeChooser");
        QVERIFY(chooser);
        QVERIFY(QMetaObject::invokeMethod(chooser, "open"));
        QTRY_VERIFY_WITH_TIMEOUT(chooser->property("opened").toBool(), 3000);
        grab(*scene, "theme_chooser");
        // Clicks wait for a frame that has placed the pop-ups' grids.
        QVERIFY(quick_probe::nextFrame(&scene->window));
        auto* tile = shown(scene->window.contentItem(), "themeTile7");
        QVERIFY(tile);
        // The thick border marks the theme in use, here 7 from the record; choosing tile 2 then
        // has to change the controller and the label together.
        QCOMPARE(tile->property("border").value<QObject*>()->property("width").toReal(), 2.5);
        auto* tile2 = shown(scene->window.contentItem(), "themeTile2");
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, tile2->mapToScene({5, 5}).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(controller->chosenThemeId(), 2, 3000);
        QCOMPARE(shown(pageItem, "themeLabel")->property("text").toString(), QStringLiteral("الثيم الحالي: 2"));

        QObject* colors = pageItem->findChild<QObject*>("colorDialog");
        // Arguments to a function written in QML have to be passed as QVariant. The value 1
        // selects the bottom frame, whose colour the controller holds as secondColor().
        QVERIFY(QMetaObject::invokeMethod(colors, "openFor", Q_ARG(QVariant, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(colors->property("opened").toBool(), 3000);
        grab(*scene, "color_dialog");
        QVERIFY(quick_probe::nextFrame(&scene->window));
        auto* swatch = shown(scene->window.contentItem(), "swatch1");
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, swatch->mapToScene({5, 5}).toPoint());
        QObject* picker = pageItem->findChild<QObject*>("colorPicker");
        QTRY_VERIFY_WITH_TIMEOUT(picker->property("opened").toBool(), 3000);
        grab(*scene, "color_picker");
        QVERIFY(quick_probe::nextFrame(&scene->window));
        // The bottom frame changes only on confirmation.
        const QColor before = controller->secondColor();
        auto* area = shown(scene->window.contentItem(), "pickerArea");
        // The point at 90 % across and 10 % down is far enough off to give another colour than the
        // current one. It changes the picker's own choice; the controller must keep its colour
        // until the OK button is used.
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, area->mapToScene({area->width() * 0.9, area->height() * 0.1}).toPoint());
        QCOMPARE(controller->secondColor(), before);
        // Emits the button's signal directly, so this step does not depend on where the button is
        // drawn.
        QVERIFY(QMetaObject::invokeMethod(shown(scene->window.contentItem(), "pickerOk"), "clicked"));
        QVERIFY(controller->secondColor() != before);
    }
};

// The class needs a GUI application for its windows and QML engine; the macro creates it before
// the first test and hands back the result as the exit code.
QTEST_MAIN(TestRoomAdminHub)
#include "tst_room_admin_hub.moc"
