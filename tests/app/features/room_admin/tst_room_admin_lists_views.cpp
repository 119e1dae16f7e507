// The pages of the administration's lists drawn offscreen against the test backend, in English
// and Arabic: rows or the closed-list text by the acting user's rights, the word filter typed and
// saved through its fields, the country-ban dialog with the room's bans pre-selected. Each page is
// saved to <build>/screens for a person to look at.

#include "features/room_admin/accounts_controller.h"
#include "features/room_admin/admin_request.h"
#include "features/room_admin/blocked_controller.h"
#include "features/room_admin/filter_word_controller.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "quick_probe.h"
#include "room_admin_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

// The QML modules are linked in statically, so their plugins must be named here; otherwise the
// engine could not resolve the Morvex imports of the pages when it loads them.
Q_IMPORT_QML_PLUGIN(Morvex_RoomAdminPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)

namespace {

// A plain id this time, as these cases are about the screen and not about encoding.
const QString kRoom = QStringLiteral("room-v");
const QString kAll(17, QLatin1Char('1'));

// A variant map rather than a JSON object, because it is handed to the page as the initial value
// of a QML property.
QVariantMap actor(const QString& token, int type, int strong, const QString& permissions)
{
    return {{"token", token}, {"type", type}, {"strong", strong}, {"permissions", permissions}, {"_id", token}};
}

// Stands in for the window around a page. Mirroring follows the current language and is inherited
// by the children, so the page turns right to left for Arabic without setting anything itself.
const QByteArray kFrame = R"(
import QtQuick
import Morvex.Localization
Item {
    width: 400
    height: 640
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
}
)";

} // namespace

// Each case builds a real page with show(), works it with mouse and key events, and judges it by
// what is visible and by what the backend recorded. Items are found by object name through
// quick_probe, so renaming one in QML breaks the case that looks for it.
class TestRoomAdminListsViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Members are destroyed in reverse order, and these are declared to suit it: the page and its
    // frame go before the window and the engine, and the settings file is closed before its
    // temporary directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_frame;
    std::unique_ptr<QQuickItem> m_page;

    // A fresh request to the backend at each call, so it can be polled inside QTRY_COMPARE until
    // an expected request has arrived.
    QJsonArray received(const QString& operation)
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=" + operation).toObject().value("received").toArray();
    }

    // Builds the page in a 400 by 640 window (the hub's panel) and waits for its list.
    QQuickItem* show(const QString& type, const QVariantMap& user, const QVariantMap& extra = {})
    {
        // A new engine for each page, so no QML state passes from one case to the next. The old
        // page must be gone by then, since it belongs to the old engine; cleanup() sees to that.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 640);
        QQmlComponent frame(m_engine.get());
        frame.setData(kFrame, QUrl());
        m_frame.reset(qobject_cast<QQuickItem*>(frame.create()));
        if (!m_frame)
            return nullptr;
        // This sets the visual parent only. The unique pointer still owns the frame, which must
        // therefore be released before the window.
        m_frame->setParentItem(m_window->contentItem());
        QQmlComponent component(m_engine.get(), QUrl("qrc:/qt/qml/Morvex/RoomAdmin/" + type + ".qml"));
        // The page comes from the program's own resources and is loaded at once, so a component
        // that is not ready here has failed, and its error text names the QML line.
        if (!component.isReady()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        // The parent is among the initial properties, so the page sits inside the mirrored frame
        // from its creation, and bindings that look at the parent find one when they are first
        // evaluated.
        QVariantMap props{{"parent", QVariant::fromValue<QObject*>(m_frame.get())},
                          {"roomId", kRoom},
                          {"user", user},
                          {"mainColor", QColor(20, 60, 110)},
                          {"secondColor", QColor(13, 59, 102)},
                          {"fontColor", QColor(Qt::white)}};
        // A key in extra replaces the default of the same name.
        props.insert(extra);
        m_page.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(props)));
        if (!m_page) {
            qWarning() << component.errorString();
            return nullptr;
        }
        m_page->setSize(m_frame->size());
        m_window->show();
        // Without an exposed window nothing is drawn, and neither the pictures nor the positions
        // used for clicks would mean much.
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        // Each of these pages offers its controller as a property. Waiting up to ten seconds for
        // loading to end lets the callers look at rows at once. Null stands for any failure on the
        // way, so callers check the result first.
        QObject* controller = m_page->property("controller").value<QObject*>();
        if (!controller || !QTest::qWaitFor([controller] { return !controller->property("loading").toBool(); }, 10000))
            return nullptr;
        return m_page.get();
    }

    // The member-files page of the room's owner, with the first file's edit dialog opened by a
    // tap on its row; null when that did not come.
    QQuickItem* openFirstFile()
    {
        // The owner's account and the sample files, as the editor's own case seeds them.
        if (m_backend->control("POST", "/__test/room_admin/rooms",
                               QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{QJsonObject{{"_id", "tok-owner"}, {"username", "Owner"},
                                           {"token", "tok-owner"}, {"type", 100}, {"strong", 1000}}}}}).isUndefined()
            || m_backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", kRoom}}).isUndefined())
            return nullptr;
        // The owner gets past the password gate, so the rows come without typing anything.
        QQuickItem* root = show("RoomFilesPage", actor("tok-owner", 100, 1000, kAll));
        QQuickItem* row = nullptr;
        // The lambda stores the row as it looks for it, so the item found by the last try is the
        // one tapped below.
        if (!root || !QTest::qWaitFor([&] { return (row = quick_probe::shown(root, "fileRow0")) != nullptr; }, 5000))
            return nullptr;
        return quick_probe::tap(row) ? root : nullptr;
    }

    void grab(const QString& name)
    {
        // Gives transitions and the text cursor a moment to settle before the picture is taken.
        QTest::qWait(100);
        // The data row becomes part of the file name, so "en bans supervisor" ends in
        // "en_bans_supervisor" and the two languages do not overwrite each other. A test without
        // data rows has no tag and ends in a bare underscore.
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(m_window->grabWindow().save(quick_probe::screensDir() + "/" + name + "_" + tag + ".png"));
    }

    // Sends a key press and release for each character to the window, which passes them to the
    // item with focus. Callers wait for active focus first, or the first letters would be lost. It
    // goes byte by byte and so suits ASCII text only.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(m_window.get(), *c);
    }

    // Aims at the item's centre, converted to scene coordinates, which are also the window's here.
    // Whatever covers the item gets the click instead, as with a real pointer. The null check ends
    // this helper, not the calling test.
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        m_backend = room_admin_test::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // Installed before a page is built, so that texts are measured and drawn with the
        // program's own fonts.
        Fonts::install();
        // The preferences live in the temporary directory, so changing the language in these cases
        // leaves the settings of whoever runs them alone.
        m_prefs = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        // Makes this object the one the rest of the program asks for texts. It is a borrowed
        // pointer, which cleanupTestCase() clears while the object is still alive.
        Localization::setCurrent(m_loc.get());
    }

    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", kRoom}}).isUndefined());
    }

    // From the inside out: the page, its frame, the window, then the engine that created the
    // items. Turning this around would leave items pointing at a destroyed window or engine.
    void cleanup()
    {
        m_page.reset();
        m_frame.reset();
        m_window.reset();
        m_engine.reset();
    }

    void cleanupTestCase() { Localization::setCurrent(nullptr); }

    // Every list page for a master (all rights) and for a supervisor with only 0, 1 and 2.
    void pages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("firstRow");
        // The table is repeated for each language, since the rights must give the same result
        // whichever way the page is laid out.
        for (const char* locale : {"en", "ar"}) {
            QTest::addRow("%s files supervisor", locale) << locale << "RoomFilesPage" << "supervisor" << false << "fileRow0";
            QTest::addRow("%s accounts master", locale) << locale << "AccountManagerPage" << "master" << true << "accountRow1";
            QTest::addRow("%s filters master", locale) << locale << "FilterWordPage" << "master" << true << "filterRow0";
            QTest::addRow("%s filters supervisor", locale) << locale << "FilterWordPage" << "supervisor" << false << "filterRow0";
            // The supervisor's three rights include the one at index 0, which opens the bans. The
            // word filters need index 15 and the entry log index 9, both zero for this user, so
            // those rows expect a closed list.
            QTest::addRow("%s bans supervisor", locale) << locale << "BlockedPage" << "supervisor" << true << "banRow0";
            QTest::addRow("%s admin log master", locale) << locale << "AdminReportsPage" << "master" << true << "reportRow0";
            QTest::addRow("%s entry log master", locale) << locale << "RoomLogPage" << "master" << true << "entryRow0";
            QTest::addRow("%s entry log supervisor", locale) << locale << "RoomLogPage" << "supervisor" << false << "entryRow0";
        }
    }
    void pages()
    {
        QFETCH(QString, locale);
        QFETCH(QString, page);
        QFETCH(QString, who);
        QFETCH(bool, open);
        QFETCH(QString, firstRow);
        // Set before the page is made, so the first layout already has the right direction.
        QVERIFY(m_loc->setLocale(locale));
        const QVariantMap user = who == "master" ? actor("tok-master", 1, 900, kAll) : actor("tok-admin", 15, 500, "11100000000000000");
        QQuickItem* root = show(page, user);
        QVERIFY(root);
        if (page == "RoomFilesPage") {
            // An ordinary supervisor meets the gate; typing the page password opens the list.
            QVERIFY(quick_probe::shown(root, "filesGate"));
            grab(page + "_gate");
            QQuickItem* field = quick_probe::shown(root, "filesGateField");
            click(field);
            // The click gives focus only once the event has been handled, so the typing waits for
            // it.
            QTRY_VERIFY(field->hasActiveFocus());
            type("files-1234");
            click(quick_probe::shown(root, "filesGateEnter"));
            QTRY_VERIFY(quick_probe::shown(root, "fileRow1"));
            // The password travels as a header of the list request, not in its path or body.
            QCOMPARE(received("files-list").last().toObject().value("headers").toObject().value("file-management-password").toString(),
                     QStringLiteral("files-1234"));
            grab(page);
            return;
        }
        QTRY_COMPARE(quick_probe::shown(root, firstRow) != nullptr, open);
        // Row and closed text exclude each other: checking both catches a page that shows neither,
        // as well as one that shows the two together.
        QCOMPARE(quick_probe::shown(root, "pagedListClosed") != nullptr, !open);
        if (page == "AccountManagerPage") {
            // The same text is expected in both languages, with the room's four accounts as the
            // number. The page line further down is likewise the same for both.
            QCOMPARE(quick_probe::shown(root, "accountsTotal")->property("text").toString(), QStringLiteral(" [4]  :Total "));
            grab(page);
            return;
        }
        QVERIFY(quick_probe::shown(root, "pagedListBar"));
        QCOMPARE(quick_probe::shown(root, "pagedListPage")->property("text").toString(), QStringLiteral("رقم الصفحة: 1/1"));
        // The add row belongs to the open list, so a user without the right must not see the input
        // either.
        if (page == "FilterWordPage")
            QTRY_COMPARE(quick_probe::shown(root, "oldWordInput") != nullptr, open);
        if (page == "BlockedPage")
            QVERIFY(quick_probe::shown(root, "countryBanButton"));
        grab(page);
    }

    // Typing into the add row and tapping save sends exactly the typed words for this room.
    void typeAndSaveWord_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void typeAndSaveWord()
    {
        QFETCH(QString, locale);
        QVERIFY(m_loc->setLocale(locale));
        QQuickItem* root = show("FilterWordPage", actor("tok-master", 1, 900, kAll));
        QVERIFY(root);
        auto* controller = root->property("controller").value<FilterWordController*>();
        // The input areas are separate items inside the input boxes, and it is these that take the
        // focus and the keys.
        QTRY_VERIFY(quick_probe::shown(root, "oldWordInputArea") && quick_probe::shown(root, "newWordInputArea"));
        QQuickItem* oldArea = quick_probe::shown(root, "oldWordInputArea");
        QQuickItem* newArea = quick_probe::shown(root, "newWordInputArea");
        click(oldArea);
        QTRY_VERIFY(oldArea->hasActiveFocus());
        type("spam");
        click(newArea);
        QTRY_VERIFY(newArea->hasActiveFocus());
        type("ham");
        // The text has reached the controller while it is being typed; saving then reads it from
        // there and not from the fields.
        QCOMPARE(controller->property("oldWord").toString(), QStringLiteral("spam"));
        grab("FilterWordPage_typed");
        click(quick_probe::shown(root, "filterSave"));
        QTRY_COMPARE(received("filters-add").size(), 1);
        const QJsonObject sent = received("filters-add").first().toObject();
        QCOMPARE(sent.value("body").toObject(), (QJsonObject{{"old_word", "spam"}, {"new_word", "ham"}}));
        QCOMPARE(sent.value("params").toObject().value("roomId").toString(), kRoom);
        // Row names count from 0. The two samples are filterRow0 and filterRow1, so filterRow2 can
        // only be the word just saved, shown after the list was loaded again.
        QTRY_VERIFY(quick_probe::shown(root, "filterRow2"));
    }

    // The country-ban button opens the dialog with the room's current bans ticked.
    void countryDialog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void countryDialog()
    {
        QFETCH(QString, locale);
        QVERIFY(m_loc->setLocale(locale));
        QQuickItem* root = show("BlockedPage", actor("tok-master", 1, 900, kAll), {{"bannedCountries", QStringList{"sa"}}});
        QVERIFY(root);
        click(quick_probe::shown(root, "countryBanButton"));
        // A dialog is drawn in a layer of the window and not inside the page, so its items are
        // looked for from the window's content item.
        QQuickItem* overlay = m_window->contentItem();
        QTRY_VERIFY(quick_probe::shown(overlay, "country_sa"));
        QCOMPARE(quick_probe::shown(overlay, "country_sa")->property("checked").toBool(), true);
        QCOMPARE(quick_probe::shown(overlay, "country_eg")->property("checked").toBool(), false);
        // Banned globally, so it is shown but cannot be ticked or cleared.
        QCOMPARE(quick_probe::shown(overlay, "country_il")->isEnabled(), false);
        grab("CountryBanDialog");
        click(quick_probe::shown(overlay, "country_eg"));
        // A second press while the first save is under way sends nothing more.
        QQuickItem* save = quick_probe::shown(overlay, "countryBanSave");
        click(save);
        click(save);
        QTRY_COMPARE(received("country-ban").size(), 1);
        // The earlier ban keeps its place and the newly ticked country follows it, and the
        // comparison is sensitive to that order.
        QCOMPARE(received("country-ban").first().toObject().value("body").toObject().value("countryCodes").toArray(),
                 (QJsonArray{"sa", "eg"}));
        QTRY_VERIFY(!quick_probe::shown(overlay, "country_sa"));
        // Absence cannot be waited for, so a short fixed pause gives a second request the time to
        // arrive before the count is taken again.
        QTest::qWait(200);
        QCOMPARE(received("country-ban").size(), 1);
    }

    // A country list that does not come says so instead of waiting for good; nothing can be saved.
    void countryListFailure_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void countryListFailure()
    {
        QFETCH(QString, locale);
        QVERIFY(m_loc->setLocale(locale));
        // No "times" here, so each request for the countries fails for as long as the answer
        // stands. It is taken back at the end of the case.
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer",
                                    QJsonObject{{"operation", "countries"}, {"status", 500}, {"body", QJsonObject{}}}).isUndefined());
        QQuickItem* root = show("BlockedPage", actor("tok-master", 1, 900, kAll), {{"bannedCountries", QStringList{"sa"}}});
        QVERIFY(root);
        click(quick_probe::shown(root, "countryBanButton"));
        QQuickItem* overlay = m_window->contentItem();
        QQuickItem* error = nullptr;
        // The assignment inside the condition keeps the item that ended the wait; the doubled
        // parentheses show that it is meant as an assignment.
        QTRY_VERIFY((error = quick_probe::shown(overlay, "countriesError")));
        QCOMPARE(error->property("text").toString(), QStringLiteral("تعذر تحميل قائمة الدول"));
        QVERIFY(!quick_probe::shown(overlay, "countriesLoading"));
        QVERIFY(!quick_probe::shown(overlay, "countryBanSave")->isEnabled());
        grab("CountryBanDialogFailed");
        QVERIFY(!m_backend->control("DELETE", "/__test/room_admin/answer").isUndefined());
    }

    // The editor of a listed account: the password field starts empty, and saving a ticked lock
    // sends it with an empty (unchanged) password through the accounts page.
    void accountEditor_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void accountEditor()
    {
        QFETCH(QString, locale);
        QVERIFY(m_loc->setLocale(locale));
        // The account is fetched through the real list controller, so the editor gets the record
        // in the form the accounts page would pass on, and not one made up by the test. setup()
        // has to come before onInit(), as it supplies the room and the acting user.
        AccountManagerController accounts;
        accounts.setup(kRoom, actor("tok-master", 1, 900, kAll), Qt::blue, Qt::white);
        accounts.onInit();
        QTRY_VERIFY(!accounts.loading());
        const QVariantMap huda = accounts.accountsList().at(3).toVariantMap();
        // The colours in the room record are texts of three numbers parted by bars, keyed by a
        // number as text.
        QQuickItem* root = show("AccountEditorPage", actor("tok-master", 1, 900, kAll),
                                {{"account", huda}, {"roomRecord", QVariantMap{{"colors", QVariantMap{{"1", "255|0|0"}, {"20", "124|77|255"}}}}}});
        QVERIFY(root);
        QCOMPARE(quick_probe::shown(root, "editorUsername")->property("text").toString(), QStringLiteral("Huda"));
        QCOMPARE(quick_probe::shown(root, "editorPassword")->property("text").toString(), QString());
        QVERIFY(quick_probe::shown(root, "switch0"));
        grab("AccountEditorPage");
        click(quick_probe::shown(root, "editorLocked"));
        click(quick_probe::shown(root, "editorSave"));
        QTRY_COMPARE(received("accounts-edit").size(), 1);
        const QJsonObject body = received("accounts-edit").first().toObject().value("body").toObject();
        // The lock is the only thing touched, yet the request carries the account's id as well, by
        // which the server knows whom to change.
        QCOMPARE(body.value("is_locked").toBool(), true);
        QCOMPARE(body.value("password").toString(), QString());
        QCOMPARE(body.value("_id").toString(), QStringLiteral("acc-member"));
    }

    // The member-file editor of a privileged viewer: no stored password or change code on screen,
    // a new name saved alone with one request however often "حفظ" is pressed, and the page
    // password changed from the list's own control.
    void memberFileEditor_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void memberFileEditor()
    {
        QFETCH(QString, locale);
        QVERIFY(m_loc->setLocale(locale));
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms",
                                    QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{QJsonObject{{"_id", "tok-owner"}, {"username", "Owner"},
                                                {"token", "tok-owner"}, {"type", 100}, {"strong", 1000}}}}}).isUndefined());
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", kRoom}}).isUndefined());
        // The owner's account was just added to the room, so the backend accepts its token. No
        // gate is passed here: the rows appear directly.
        QQuickItem* root = show("RoomFilesPage", actor("tok-owner", 100, 1000, kAll));
        QVERIFY(root);
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = quick_probe::shown(root, "fileRow0")));
        click(row);
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = quick_probe::shown(m_window->contentItem(), "fileName")));
        QQuickItem* password = quick_probe::shown(m_window->contentItem(), "filePassword");
        QQuickItem* code = quick_probe::shown(m_window->contentItem(), "fileCode");
        QVERIFY(password && code);
        QTRY_COMPARE(name->property("text").toString(), QStringLiteral("Nour"));
        QCOMPARE(password->property("text").toString(), QString());
        // Both are checked because a masked field shows dots in displayText while its text still
        // holds the real value; neither may contain the code.
        QVERIFY(!code->property("displayText").toString().contains("C-11"));
        QVERIFY(!code->property("text").toString().contains("C-11"));
        grab("RoomFileEditor");

        // Replaces the whole name in one step, where typed letters would be added to the "Nour"
        // already there.
        name->setProperty("text", QStringLiteral("Nour Two"));
        QQuickItem* save = quick_probe::shown(m_window->contentItem(), "fileSave");
        click(save);
        click(save);
        QTRY_COMPARE(received("files-update").size(), 1);
        // The body holds the changed name alone. The empty password and code fields are left out,
        // so they cannot overwrite what is stored.
        QCOMPARE(received("files-update").first().toObject().value("body").toObject(), (QJsonObject{{"username", "Nour Two"}}));
        QTRY_VERIFY(!quick_probe::shown(m_window->contentItem(), "fileName"));
        // The row is looked up anew on each try, because reloading the list may replace the item
        // that was tapped earlier.
        QTRY_COMPARE(quick_probe::shown(root, "fileRow0")->findChild<QQuickItem*>("fileRowName")->property("text").toString(),
                     QStringLiteral("Nour Two"));
        QTest::qWait(200);
        QCOMPARE(received("files-update").size(), 1);

        click(quick_probe::shown(root, "filesPagePasswordButton"));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = quick_probe::shown(m_window->contentItem(), "filesPagePasswordField")));
        QObject* passwordDialog = m_page->findChild<QObject*>("filesPagePasswordDialog");
        QVERIFY(passwordDialog);
        // A popup reports opened once its entering animation is over. Together with the next frame
        // this makes sure the field has reached its final place before its centre is worked out
        // for the click.
        QTRY_VERIFY(passwordDialog->property("opened").toBool());
        QVERIFY(quick_probe::nextFrame(m_window.get()));
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        type("fresh-pass");
        grab("RoomFilesPagePassword");
        click(quick_probe::shown(m_window->contentItem(), "filesPagePasswordSave"));
        QTRY_COMPARE(received("files-page-password").size(), 1);
        QCOMPARE(received("files-page-password").first().toObject().value("body").toObject(), (QJsonObject{{"password", "fresh-pass"}}));
    }

    // The edit dialog opens under a title band in the main colour: the file's name over its kind.
    void memberFileEditorTitle()
    {
        QVERIFY(openFirstFile());
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = quick_probe::shown(m_window->contentItem(), "fileEditTitle")));
        // The colour show() passes as mainColor, so the band is seen to follow the property and
        // not a colour fixed in the dialog.
        QCOMPARE(title->property("color").value<QColor>(), QColor(20, 60, 110));
        QQuickItem* name = quick_probe::shown(title, "fileEditTitleName");
        QQuickItem* kind = quick_probe::shown(title, "fileEditTitleKind");
        QVERIFY(name && kind);
        QCOMPARE(name->property("text").toString(), QStringLiteral("Nour"));
        QCOMPARE(kind->property("text").toString(), QStringLiteral("ملكي"));
        QCOMPARE(name->property("color").value<QColor>(), QColor(Qt::white));
        // The band stands above the fields.
        QQuickItem* field = quick_probe::shown(m_window->contentItem(), "fileName");
        QVERIFY(field);
        // Scene coordinates grow downwards, so the lower edge of the band must not lie below the
        // upper edge of the first field.
        QVERIFY(title->mapToScene(QPointF(0, title->height())).y() <= field->mapToScene(QPointF(0, 0)).y());
        grab("RoomFileEditorTitle");
    }

    // Pulling the list down past its top and letting go loads it again, with the page password the
    // gate kept.
    void memberFilesPullToReload()
    {
        // The supervisor is chosen because the gate applies to it: the point is that the password
        // typed once is sent again with the reload.
        QQuickItem* root = show("RoomFilesPage", actor("tok-admin", 15, 500, "11100000000000000"));
        QVERIFY(root);
        QQuickItem* field = quick_probe::shown(root, "filesGateField");
        QVERIFY(quick_probe::tap(field));
        QTRY_VERIFY(field->hasActiveFocus());
        type("files-1234");
        QVERIFY(quick_probe::tap(quick_probe::shown(root, "filesGateEnter")));
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = quick_probe::shown(root, "fileRow0")));
        // The starting count. The reload must bring it to exactly 2.
        QCOMPARE(received("files-list").size(), 1);
        QVERIFY(quick_probe::nextFrame(m_window.get()));

        // A pull by a finger's width, then released.
        const QPoint from = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        // The drag starts in the middle of a row, so the row must give it up to the list instead
        // of treating it as a tap.
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        // Twenty steps of 10 pixels with 16 milliseconds between them, about one frame each. One
        // jump of 200 pixels would not resemble a drag that the list can follow past its top.
        for (int dy = 10; dy <= 200; dy += 10)
            QTest::mouseMove(m_window.get(), from + QPoint(0, dy), 16);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from + QPoint(0, 200), 16);
        QTRY_COMPARE(received("files-list").size(), 2);
        QCOMPARE(received("files-list").last().toObject().value("headers").toObject().value("file-management-password").toString(),
                 QStringLiteral("files-1234"));
        QTRY_VERIFY(quick_probe::shown(root, "fileRow1"));
    }

    // A save the server answers a byte at a time: the waiting layer is left through its close
    // control, and the page and its dialog answer again at once; the request ends at the total
    // limit with the failure told, and the layer does not come back.
    void memberFileSaveThatTrickles()
    {
        const int limitBefore = AdminRequest::totalLimitMs;
        // The limit is a static value shared by all requests, shortened so the case ends in
        // seconds. The guard below puts it back even when a failed check leaves the function
        // early.
        AdminRequest::totalLimitMs = 4000;
        const auto restore = qScopeGuard([&] { AdminRequest::totalLimitMs = limitBefore; });
        QStringList messages;
        auto& nav = NavigationService::instance();
        // The text is copied while the signal is handled, so the alert may be gone when the
        // messages are compared later. Alerts and toasts go into one list, since the failure is
        // told through both.
        const auto alerts = connect(&nav, &NavigationService::dialogRequested, this, [&messages](const QString&, const QVariantMap& args) {
            if (auto* alert = args.value("alert").value<QObject*>())
                messages << alert->property("message").toString();
        });
        const auto toasts = connect(&nav, &NavigationService::toastRequested, this, [&messages](const QString& text) { messages << text; });
        // The lambdas hold a reference to the local list while the service lives on, so they must
        // be disconnected on each way out. This guard is declared after the list and therefore
        // runs before the list is destroyed.
        const auto unwatch = qScopeGuard([&] {
            disconnect(alerts);
            disconnect(toasts);
        });
        QVERIFY(m_backend->control("POST", "/__test/room_admin/answer", QJsonObject{{"operation", "files-update"}, {"trickleMs", 400}})
                    .isObject());

        QQuickItem* root = openFirstFile();
        QVERIFY(root);
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = quick_probe::shown(m_window->contentItem(), "fileName")));
        name->setProperty("text", QStringLiteral("Nour Two"));
        QVERIFY(quick_probe::tap(quick_probe::shown(m_window->contentItem(), "fileSave")));
        // The request has arrived, but its answer comes a byte every 400 milliseconds, which
        // leaves the page waiting while the steps below are taken.
        QTRY_COMPARE(received("files-update").size(), 1);
        QQuickItem* close = nullptr;
        QTRY_VERIFY((close = quick_probe::shown(m_window->contentItem(), "progressClose")));
        grab("RoomFilesSaving");

        QVERIFY(quick_probe::tap(close));
        QTRY_VERIFY(!quick_probe::shown(m_window->contentItem(), "progressClose"));
        auto* files = m_page->property("controller").value<QObject*>();
        // Leaving the waiting layer does not stop the save. It goes on in the background, and the
        // controller still reports it.
        QVERIFY(files->property("saving").toBool());
        // Nothing stands over the dialog any more: its cancel closes it.
        QObject* dialog = m_page->findChild<QObject*>("fileEditDialog");
        QVERIFY(dialog && dialog->property("opened").toBool());
        QVERIFY(quick_probe::tap(quick_probe::shown(m_window->contentItem(), "fileCancel")));
        // Visible turns false when the closing animation has ended, so it is polled.
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The trickle outlasts the limit: the request ends there, and the user is told.
        QTRY_VERIFY_WITH_TIMEOUT(!files->property("saving").toBool(), AdminRequest::totalLimitMs + 5000);
        QVERIFY2(messages.contains(AdminRequest::kNoAnswerText), qPrintable(messages.join(" | ")));
        QVERIFY2(messages.contains(QStringLiteral("تعذر الاتصال بالخادم")), qPrintable(messages.join(" | ")));
        // The end of the request must not bring the layer back over a page the user has already
        // returned to.
        QVERIFY(!quick_probe::shown(m_window->contentItem(), "progressClose"));
        // The list still shows the old name, as the save never got a complete answer.
        QCOMPARE(quick_probe::shown(root, "fileRow0")->findChild<QQuickItem*>("fileRowName")->property("text").toString(),
                 QStringLiteral("Nour"));
    }
};

// The offscreen window and its events run on the application object this creates, which outlives
// the test object and the window it holds.
QTEST_MAIN(TestRoomAdminListsViews)
#include "tst_room_admin_lists_views.moc"
