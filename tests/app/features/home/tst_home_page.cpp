// The home page offscreen against the test backend: groups, rooms, footer, search, favourites
// with the live star (also across a restart), the menu, live room changes, the entry dialog, the
// languages; screens are saved to <build>/screens/.

#include "home_test_support.h"
#include "quick_probe.h"

#include "features/home/data/models/entry_dialog_room_model.h"
#include "features/home/data/remote/room_api_fetcher_impl.h"
#include "features/home/data/repository/room_repo_impl.h"
#include "features/home/domain/use_cases/fav_room_use_cases.h"
#include "features/home/presentation/bloc/home_bloc.h"
#include "features/home/presentation/view_models/home_page_model.h"

#include "core/database/app_database_builder.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/theme/room_theme_catalog.h"
#include "core/widgets/fonts.h"

#include "test_backend.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>

// Checks the home page through real mouse and key events and compares what it shows with its
// model, the controller and the favourites database. init() gives each test a reset server, a new
// data folder, its own language object and a container; the test then calls load() to build the
// page in a window, and as a rule waitForGroups() before touching it. The helpers find items by
// object name, so those names in the QML are part of the contract. The container, the current
// language and the database folder are process-wide, so cleanup() takes them back in an order that
// frees users before what they use. The plugin imports link the static QML modules that the page
// and frame import.
Q_IMPORT_QML_PLUGIN(Morvex_HomePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace lobby;
using namespace home_test;

namespace {

// The window as the shell has it: mirrored in Arabic, the page below the 36-pixel title bar.
const QByteArray kFrame = R"(
import QtQuick
import Morvex.Localization
Item {
    width: 1002
    height: 644
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
}
)";

// The folder sits beside the data folder: with MORVEX_DATA_DIR at /build/data the result is
// /build/screens. mkpath also succeeds when the folder exists, so this can be called for each
// picture.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// QDesktopServices calls a URL handler by slot name, so this has to be a QObject with a slot
// called open that takes a QUrl. While it is registered, links of its scheme land here and no
// browser starts.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Fixture for the page tests. The members are declared in order of dependency, so even without
// unload() C++ would destroy testers, page, frame, window and engine in that order.
class TestHomePage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds prefs.ini and the database files of one test; its contents are deleted with the
    // object. It outlives endRun(), which is what lets a test restart the program over the same
    // data.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Writes back to its file when destroyed, so it has to go before m_dir does.
    std::unique_ptr<QSettings> m_prefs;
    // Is built with a plain pointer to m_prefs, so cleanup() drops this object first.
    std::unique_ptr<Localization> m_loc;
    // Shared with the controller's factory; startRun() fills its values before the page can ask
    // for them.
    std::shared_ptr<FakeLook> m_look;

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_frame;
    std::unique_ptr<QQuickItem> m_page;
    // Each tester watches a model that belongs to the loaded page, so the testers are cleared
    // before the page.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;

    // Server address as text, used both in the test data and in the expected badge links so that
    // the two agree whatever port the server got.
    QString base() const { return m_backend->restBase().toString(); }

    // A run of the program: the container with the lobby controller (made on the page's lookup).
    void startRun()
    {
        // Dropping the registrations also drops the previous run's controller, so the next lookup
        // makes a new one with no state carried over.
        auto& sl = appServiceLocator();
        sl.reset();
        m_look = std::make_shared<FakeLook>();
        // The values mix the accepted forms on purpose: "#0d3b66" and "20|60|110" both have to
        // arrive as colours, and the phone number carries spaces that menu() expects to be gone
        // from the link.
        m_look->info = QJsonObject{
            {"rgb_top_main", "#0d3b66"},
            {"rgb_bottom_main", "20|60|110"},
            {"rgb_groups_frame", "255|255|255"},
            {"rgb_rooms_divider", "0|128|255"},
            {"special_icon", base() + "/lobby/images/badge_special.png"},
            {"gold_icon", base() + "/lobby/images/badge_gold.png"},
            {"whatsapp_number", " +966 50 000 0000 "},
        };
        // The factory runs at the first get<HomeBloc>() and later lookups return the same object,
        // which lets tests inspect the controller the page uses. The lambda holds its own shared
        // pointer to the look, so replacing m_look does not affect a controller already set up.
        sl.registerLazySingleton<HomeBloc>([look = m_look] {
            return std::make_shared<HomeBloc>(
                GetAllCountriesUseCase(std::make_shared<RoomRepoImpl>(std::make_shared<RoomApiFetcherImpl>())), look,
                SetFavRoomUSeCase());
        });
    }

    void endRun()
    {
        // The page goes first, while the controller it looked up is still registered.
        unload();
        appServiceLocator().reset();
    }

    // Builds engine, window, frame and page from nothing and returns the page, which m_page owns.
    // A second call replaces the first page, so item pointers from before it are dead.
    QQuickItem* load()
    {
        unload();
        m_engine = std::make_unique<QQmlEngine>();
        // Module imports such as Morvex.Localization are looked up below this resource prefix, the
        // same one the page's own address uses.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1002, 644);
        QQmlComponent frame(m_engine.get());
        frame.setData(kFrame, QUrl());
        m_frame.reset(qobject_cast<QQuickItem*>(frame.create()));
        // QVERIFY leaves a function with a bare return, which does not fit one that returns a
        // pointer. A page that cannot be built therefore stops the whole program with the QML
        // error text.
        if (!m_frame)
            qFatal("%s", qPrintable(frame.errorString()));
        // This sets only the visual parent; ownership stays with m_frame.
        m_frame->setParentItem(m_window->contentItem());
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Home/HomePage.qml")));
        if (!component.isReady())
            qFatal("%s", qPrintable(component.errorString()));
        // The parent is given as an initial property, so bindings that read it and the mirroring
        // inherited from the frame are right from the first evaluation. It is the visual parent,
        // so m_page remains the owner.
        m_page.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue<QObject*>(m_frame.get())}})));
        if (!m_page)
            qFatal("%s", qPrintable(component.errorString()));
        m_page->setSize(m_frame->size());
        // The lists are watched from before their data arrives.
        HomePageModel* page = model();
        // The testers check the rules of the Qt model interface at each insert, removal and
        // change, and report a breach as a failure of the running test.
        for (QAbstractItemModel* list : std::initializer_list<QAbstractItemModel*>{
                 page->groups(), page->rooms(), page->favourites(), page->searchResults()})
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(list, QAbstractItemModelTester::FailureReportingMode::QtTest));
        m_window->show();
        // Pictures and clicks need a window that is really on screen, so nothing goes on before it
        // is exposed.
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("window not exposed");
        return m_page.get();
    }

    // Frees from the inside out: testers watch the page's models, the page lies in the frame, the
    // frame lies in the window, and QML objects must be gone before their engine. Resetting an
    // empty pointer does nothing, so this may be called with no page loaded.
    void unload()
    {
        m_testers.clear();
        m_page.reset();
        m_frame.reset();
        m_window.reset();
        m_engine.reset();
    }

    // Reads the page's property at each call, so it needs a loaded page and a pointer kept from it
    // must not be used after a reload.
    HomePageModel* model() const { return m_page->property("model").value<HomePageModel*>(); }

    // Searches the page first and then the rest of the window, for items outside the page's object
    // tree. The menus are asked for as QObject, because a pop-up of Qt Quick Controls is not a
    // QQuickItem. The result is null when neither search finds the name.
    template <typename T = QQuickItem>
    T* find(const QString& name) const
    {
        T* item = m_page->findChild<T*>(name);
        if (!item && m_window)
            item = m_window->contentItem()->findChild<T*>(name);
        return item;
    }

    // The delegates of a list on screen, top to bottom.
    QList<QQuickItem*> cards(const QString& list, const QString& card = QStringLiteral("roomCard")) const
    {
        auto* view = find(list);
        if (!view)
            return {};
        QList<QQuickItem*> out;
        // The view's content item also holds children that are not rows, and rows hidden for later
        // use, hence the filter on name and visibility. A list view creates delegates only around
        // the visible part, so the size of the result can be less than the row count of the model.
        const auto children = view->property("contentItem").value<QQuickItem*>()->childItems();
        for (QQuickItem* child : children) {
            if (child->objectName() == card && child->isVisible())
                out << child;
        }
        // Child order follows creation, not position, so index 0 means the topmost card only after
        // sorting by y.
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return out;
    }

    QString textOf(QQuickItem* card, const QString& name) const
    {
        auto* item = card->findChild<QQuickItem*>(name);
        // A missing child gives a marker text, so the comparison fails with a readable message
        // instead of crashing on null.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // Clicks the centre of the item in window coordinates: an item of 100 by 40 is hit at its own
    // point (50, 20). A failed check marks the test as failed, but by default it leaves only this
    // helper and the caller goes on.
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void clickNamed(const QString& name) { click(find(name)); }

    // Waits in the order things arrive: the view switches, loading ends, and then the list creates
    // its first cards. The first two depend on the server's answer and get ten seconds.
    void waitForGroups()
    {
        QTRY_COMPARE_WITH_TIMEOUT(model()->view(), HomePageModel::kGroupsView, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!model()->loading(), 10000);
        QTRY_COMPARE(cards(QStringLiteral("groupList"), QStringLiteral("groupCard")).size() > 0, true);
    }

    void selectGroup(int index)
    {
        // The index counts cards from the top, with the favourites group at 0. The card is fetched
        // again after the wait, and scrolled into view because a tap outside the window would hit
        // nothing.
        QTRY_VERIFY(index < cards(QStringLiteral("groupList"), QStringLiteral("groupCard")).size());
        QQuickItem* group = cards(QStringLiteral("groupList"), QStringLiteral("groupCard")).at(index);
        quick_probe::scrollIntoView(group);
        QVERIFY(quick_probe::tap(group));
        QTRY_COMPARE(model()->selectedGroupIndex(), index);
    }

    void type(const QString& text)
    {
        auto* field = find(QStringLiteral("searchField"));
        QVERIFY(field);
        field->forceActiveFocus();
        // Selecting all and deleting makes the call replace the old text, so searches can follow
        // one another without clearing the field.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        // The character travels as the event's text with an unknown key code, since Arabic letters
        // have no key that the test could press. The filter may run after each letter, so callers
        // wait for the final result.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Waits for the visible cards' pictures, then saves the window.
    void grab(const QString& name, const QString& list = {})
    {
        if (!list.isEmpty()) {
            for (QQuickItem* card : cards(list)) {
                auto* icon = card->findChild<QQuickItem*>(QStringLiteral("roomIcon"));
                // Pictures load in the background, and a shot taken earlier would show gaps. An
                // icon that fails to load never reaches this status, so the check then fails after
                // ten seconds.
                QTRY_COMPARE_WITH_TIMEOUT(icon->property("status").toInt(), 1 /* Image.Ready */, 10000);
            }
        }
        QTest::qWait(400); // fades
        const QImage shot = m_window->grabWindow();
        QVERIFY(!shot.isNull());
        // The name "groups_en" becomes home_groups_en.png; an older picture of the same name is
        // overwritten.
        QVERIFY(shot.save(screensDir() + QStringLiteral("/home_") + name + QStringLiteral(".png")));
    }

    static QVariant mirrored(QObject* item)
    {
        // LayoutMirroring is an attached property, which plain property() cannot read by this
        // path. QQmlProperty resolves it with the imports of the item's own QML context.
        return QQmlProperty(item, QStringLiteral("LayoutMirroring.enabled"), qmlContext(item)).read();
    }

    // Reads the rows through the use case, past the page and its models, so a test can tell a
    // stored favourite from one that is only shown. It waits for the answer and expects success.
    QList<FavRoom> storedFavourites() { return await(GetAllRoomInFavUseCase()()).value(); }

private slots:
    // One server serves all tests. If it does not start, Qt Test skips them.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        useRestPort(m_backend->restPort());
        // The program's fonts and fallbacks (Arabic letters, colour emoji), as at start-up.
        Fonts::install();
    }

    void init()
    {
        // Undoes what an earlier test did to the server, such as a changed user count.
        m_backend->control("POST", "/__test/reset");
        m_dir = std::make_unique<QTemporaryDir>();
        // Has to come before load(). databaseThatDoesNotOpen() relies on this too, as it swaps the
        // folder after init() and before loading.
        AppDatabaseFactory::setDatabasesFolder(m_dir->path());
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        // The system language is given as English, so the expected texts do not depend on the
        // machine.
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        startRun();
    }

    void cleanup()
    {
        // Page and controller end first, then the language is withdrawn before its object is
        // freed, then the settings, and the folder is deleted last.
        endRun();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        AppDatabaseFactory::setDatabasesFolder(QString());
        m_dir.reset();
    }

    void groupsRoomsAndFooter()
    {
        load();
        waitForGroups();
        HomePageModel* page = model();
        // The same look holds a hex colour and a colour in "r|g|b" form, and both are compared
        // here.
        QCOMPARE(page->topColor(), QColor(0x0d, 0x3b, 0x66));
        QCOMPARE(page->bottomColor(), QColor(20, 60, 110));
        QCOMPARE(page->dividerColor(), QColor(221, 221, 221)); // red 0 gives the light grey
        QCOMPARE(m_window->color(), page->topColor());

        const QList<QQuickItem*> groups = cards(QStringLiteral("groupList"), QStringLiteral("groupCard"));
        // A lower bound, because only cards near the visible part exist; groups further down are
        // reached by scrolling in selectGroup().
        QVERIFY(groups.size() >= 7);
        QCOMPARE(textOf(groups.at(0), QStringLiteral("groupName")), QStringLiteral("المفضلة"));
        QCOMPARE(textOf(groups.at(1), QStringLiteral("groupName")), QStringLiteral("السعودية"));
        // The sum of the group's rooms listed below: 87 + 54 + 33 + 12 + 0 = 186.
        QCOMPARE(textOf(groups.at(1), QStringLiteral("groupUsers")), QStringLiteral("186 مستخدم"));
        QCOMPARE(textOf(groups.at(1), QStringLiteral("groupRooms")), QStringLiteral("5 الغرفة"));

        // The group "1" never lists rooms, whatever it holds.
        QVERIFY(page->roomsPanelEmpty());
        QVERIFY(find(QStringLiteral("noRoomsText"))->isVisible());
        QCOMPARE(find(QStringLiteral("noRoomsText"))->property("text").toString(), QStringLiteral("No Available Favorite Rooms"));

        // Footer: users over all rooms (a room in two groups once), different room names.
        QCOMPARE(find(QStringLiteral("footerUsers"))->property("text").toString(), QStringLiteral("553 مستخدم"));
        QCOMPARE(find(QStringLiteral("footerRooms"))->property("text").toString(), QStringLiteral("19 الغرفة"));

        selectGroup(1);
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 5);
        const QList<QQuickItem*> rooms = cards(QStringLiteral("roomList"));
        QStringList users;
        for (QQuickItem* card : rooms)
            users << textOf(card, QStringLiteral("roomUsers"));
        QCOMPARE(users, (QStringList{"87", "54", "33", "12", "0"})); // busiest first
        QCOMPARE(textOf(rooms.at(0), QStringLiteral("roomName")), QStringLiteral("ليالي الرياض"));
        QCOMPARE(textOf(rooms.at(0), QStringLiteral("roomCountry")), QStringLiteral("السعودية"));
        // Lock mark only for lock status 1; badges: special, gold, none.
        QVERIFY(rooms.at(2)->findChild<QQuickItem*>(QStringLiteral("roomLock"))->isVisible());
        QVERIFY(!rooms.at(4)->findChild<QQuickItem*>(QStringLiteral("roomLock"))->isVisible());
        QCOMPARE(rooms.at(0)->property("badgeSource").toString(), base() + "/lobby/images/badge_special.png");
        QCOMPARE(rooms.at(1)->property("badgeSource").toString(), base() + "/lobby/images/badge_gold.png");
        QCOMPARE(rooms.at(2)->property("badgeSource").toString(), QString());
        QCOMPARE(rooms.at(0)->property("backgroundColor").value<QColor>(), QColor(255, 243, 224));
        grab(QStringLiteral("groups_en"), QStringLiteral("roomList"));

        // A group without rooms shows the same text as the group "1".
        selectGroup(8);
        QTRY_VERIFY(find(QStringLiteral("noRoomsText"))->isVisible());
        QVERIFY(!find(QStringLiteral("roomList"))->isVisible());

        // The sales item of the menu selects the type-4 group.
        clickNamed(QStringLiteral("menuButton"));
        // click() works out the position once, so the menu must be fully open before an item in it
        // is clicked.
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        clickNamed(QStringLiteral("salesItem"));
        QTRY_COMPARE(page->selectedGroupIndex(), 5);
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 2);
    }

    void searchFiltersTheRooms()
    {
        load();
        waitForGroups();
        type(QStringLiteral("Club"));
        QTRY_COMPARE(model()->view(), HomePageModel::kSearchView);
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 1);
        QCOMPARE(textOf(cards(QStringLiteral("searchList")).first(), QStringLiteral("roomName")), QStringLiteral("English Club"));

        // The shared room is listed once per group record.
        type(QStringLiteral("ملتقى"));
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 2);
        // By serial and by id.
        type(QStringLiteral("3000"));
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 3);
        type(QStringLiteral("r-meet"));
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 1);
        grab(QStringLiteral("search_en"), QStringLiteral("searchList"));

        // Case matters; a search without results keeps the groups on screen.
        type(QStringLiteral("club"));
        // Having no results and not searching are different states: the text still counts as a
        // search, while the view falls back to the groups.
        QTRY_VERIFY(model()->searchResults()->rowCount() == 0);
        QVERIFY(model()->searching());
        QCOMPARE(model()->view(), HomePageModel::kGroupsView);

        // The star icon ends the search and shows the favourites.
        type(QStringLiteral("Nile"));
        // The search view has to be showing first, otherwise the favourites button would have no
        // search to end.
        QTRY_COMPARE(model()->view(), HomePageModel::kSearchView);
        clickNamed(QStringLiteral("favouritesButton"));
        QTRY_COMPARE(model()->view(), HomePageModel::kFavouritesView);
        QCOMPARE(find(QStringLiteral("searchField"))->property("text").toString(), QString());
        QVERIFY(!model()->searching());
        clickNamed(QStringLiteral("locationButton"));
        QTRY_COMPARE(model()->view(), HomePageModel::kGroupsView);
    }

    void favouriteStarIsLiveAndSurvivesARestart()
    {
        load();
        waitForGroups();
        selectGroup(2); // Egypt
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 4);
        QQuickItem* card = cards(QStringLiteral("roomList")).at(1); // Nile Music
        QCOMPARE(textOf(card, QStringLiteral("roomName")), QStringLiteral("Nile Music 🎵"));
        QCOMPARE(card->property("favourite").toBool(), false);
        QVERIFY(card->findChild<QQuickItem*>(QStringLiteral("roomStar"))->property("source").toString().endsWith("star2.png"));

        click(card->findChild<QQuickItem*>(QStringLiteral("roomStar")));
        // The card fetched before the click is checked again, which shows that the existing
        // delegate updates in place.
        QTRY_COMPARE(card->property("favourite").toBool(), true);
        QVERIFY(card->findChild<QQuickItem*>(QStringLiteral("roomStar"))->property("source").toString().endsWith("star1.png"));
        QList<FavRoom> rows = storedFavourites();
        QCOMPARE(rows.size(), 1);
        // The row names the group as well as the room, since one room can be listed in more than
        // one group.
        QCOMPARE(rows.first().roomId, QStringLiteral("r-eg-2"));
        QCOMPARE(rows.first().countryId, QStringLiteral("eg"));

        clickNamed(QStringLiteral("favouritesButton"));
        QTRY_COMPARE(cards(QStringLiteral("favouritesList")).size(), 1);
        QVERIFY(!find(QStringLiteral("noFavouritesText"))->isVisible());
        grab(QStringLiteral("favourites_en"), QStringLiteral("favouritesList"));

        // A restart of the holder over the same database folder shows the favourite again.
        endRun();
        startRun();
        load();
        waitForGroups();
        clickNamed(QStringLiteral("favouritesButton"));
        QTRY_COMPARE(cards(QStringLiteral("favouritesList")).size(), 1);
        card = cards(QStringLiteral("favouritesList")).first();
        QCOMPARE(textOf(card, QStringLiteral("roomName")), QStringLiteral("Nile Music 🎵"));
        QTRY_COMPARE(card->property("favourite").toBool(), true);

        // Un-starring in the favourites view removes the card at once.
        click(card->findChild<QQuickItem*>(QStringLiteral("roomStar")));
        // The card is destroyed with its row, so it must not be used from here on.
        QTRY_COMPARE(cards(QStringLiteral("favouritesList")).size(), 0);
        QTRY_VERIFY(find(QStringLiteral("noFavouritesText"))->isVisible());
        QVERIFY(storedFavourites().isEmpty());
    }

    void searchStarGoesThroughTheController()
    {
        load();
        waitForGroups();
        type(QStringLiteral("Gamers"));
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 1);
        QQuickItem* card = cards(QStringLiteral("searchList")).first();
        click(card->findChild<QQuickItem*>(QStringLiteral("roomStar")));
        QTRY_COMPARE(card->property("favourite").toBool(), true);
        QCOMPARE(storedFavourites().size(), 1);
        QCOMPARE(storedFavourites().first().countryId, QStringLiteral("intl"));
        // The star in search results asks the controller, which toggles the stored row.
        QVERIFY(std::holds_alternative<SetFavRoomSuccess>(appServiceLocator().get<HomeBloc>()->state()));
    }

    void cardOpensTheEntryDialog()
    {
        load();
        waitForGroups();
        // The page asks for the dialog by a signal with a name and a map of arguments. The spy has
        // to exist before the click to catch it.
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        selectGroup(7); // meetings
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 1);
        click(cards(QStringLiteral("roomList")).first()->findChild<QQuickItem*>(QStringLiteral("roomName")));
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.first().at(0).toString(), QStringLiteral("entryDialog"));
        const EntryDialogRoomModel entry = EntryDialogRoomModel::fromVariantMap(dialogs.first().at(1).toMap());
        // The expected colours come from the catalogue itself, so this checks that the page passes
        // on the room's colours and theme number, not how the palette is computed.
        const RoomThemeChromeColors chrome =
            RoomThemeCatalog::resolveChrome(QStringLiteral("94|53|177"), QStringLiteral("209|196|233"),
                                            QStringLiteral("69|39|160"), QStringLiteral("255|255|255"), 7);
        QCOMPARE(entry, (EntryDialogRoomModel{"r-meet-1", "meet", "اجتماع الإدارة", "room1", true, chrome.background1Color,
                                              chrome.background2Color, chrome.fontColor}));

        // A locked room opens the same dialog; a room without inside colours gets the default chrome.
        selectGroup(1);
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 5);
        // The third card is the one with the lock mark; the click lands on the description, where
        // the meeting's card was clicked on its name.
        click(cards(QStringLiteral("roomList")).at(2)->findChild<QQuickItem*>(QStringLiteral("roomDescription")));
        QTRY_COMPARE(dialogs.count(), 2);
        const EntryDialogRoomModel locked = EntryDialogRoomModel::fromVariantMap(dialogs.last().at(1).toMap());
        QCOMPARE(locked.roomId, QStringLiteral("r-sa-3"));
        QCOMPARE(locked.roomIsMeeting, false);
        QCOMPARE(locked.mainColor, RoomThemeCatalog::resolveChrome({}, {}, {}, {}, std::nullopt).background1Color);
    }

    void liveRoomChangeKeepsTheOrder()
    {
        load();
        waitForGroups();
        selectGroup(1);
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 5);
        // A model reset would rebuild the cards and lose the scroll position, so the change has to
        // arrive without one.
        QSignalSpy resets(model()->rooms(), &QAbstractItemModel::modelReset);
        m_backend->control("POST", "/__test/lobby/room_changed",
                           QJsonObject{{"roomId", "r-sa-2"}, {"changes", QJsonObject{{"users_count", 999}}}});
        // The room stays second although 999 is more than the 87 above it: a live change updates
        // the card without sorting the list again.
        QTRY_COMPARE(textOf(cards(QStringLiteral("roomList")).at(1), QStringLiteral("roomUsers")), QStringLiteral("999"));
        QCOMPARE(textOf(cards(QStringLiteral("roomList")).at(0), QStringLiteral("roomUsers")), QStringLiteral("87"));
        QCOMPARE(resets.count(), 0);
        // The group's total follows the room: 186 - 54 + 999 = 1131.
        QCOMPARE(textOf(cards(QStringLiteral("groupList"), QStringLiteral("groupCard")).at(1), QStringLiteral("groupUsers")),
                 QStringLiteral("1131 مستخدم"));
    }

    void menu()
    {
        load();
        waitForGroups();
        QSignalSpy routes(&NavigationService::instance(), &NavigationService::routePushed);
        LinkRecorder links;
        // From here until unsetUrlHandler(), https links of this process go to the recorder, which
        // lives only as long as this test.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");

        clickNamed(QStringLiteral("menuButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        grab(QStringLiteral("menu_en"));
        clickNamed(QStringLiteral("settingsItem"));
        QTRY_COMPARE(routes.count(), 1);
        QCOMPARE(routes.first().at(0).toString(), QStringLiteral("/setting"));
        const QVariantMap args = routes.first().at(1).toMap();
        // The colours cross over on the way: the page's bottom colour is the main colour of the
        // settings and its top colour the second one.
        QCOMPARE(args.value("mainColor").value<QColor>(), QColor(20, 60, 110));
        QCOMPARE(args.value("secondColor").value<QColor>(), QColor(0x0d, 0x3b, 0x66));
        QCOMPARE(args.value("windowId").toString(), QString());

        clickNamed(QStringLiteral("menuButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        clickNamed(QStringLiteral("aboutItem"));
        QTRY_COMPARE(routes.count(), 2);
        QCOMPARE(routes.last().at(0).toString(), QStringLiteral("/terms"));

        clickNamed(QStringLiteral("menuButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        clickNamed(QStringLiteral("paymentItem"));
        QTRY_COMPARE(links.opened.size(), 1);
        // The spaces around and inside the configured number are gone, and the leading plus sign
        // is kept.
        QCOMPARE(links.opened.first(), QUrl(QStringLiteral("https://wa.me/+966500000000")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

        // Reload shows the waiting view, then the groups again.
        const int before = m_backend->control("GET", "/__test/lobby/requests").toObject().value("count").toInt();
        // Delays just the next answer by 600 ms. Without it the waiting view could be gone before
        // the checks see it, and grab() alone waits 400 ms.
        m_backend->control("POST", "/__test/lobby/answer", QJsonObject{{"times", 1}, {"delayMs", 600}});
        clickNamed(QStringLiteral("menuButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        clickNamed(QStringLiteral("reloadItem"));
        QTRY_VERIFY(model()->loading());
        QTRY_VERIFY(find(QStringLiteral("loadingView"))->isVisible());
        grab(QStringLiteral("waiting_en"));
        waitForGroups();
        QCOMPARE(m_backend->control("GET", "/__test/lobby/requests").toObject().value("count").toInt(), before + 1);

        // Language: the second menu at the same place.
        clickNamed(QStringLiteral("menuButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        clickNamed(QStringLiteral("languageItem"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("languageMenu"))->property("opened").toBool());
        // The language in use is white and the other one grey.
        QCOMPARE(find(QStringLiteral("englishItem"))->property("textColor").value<QColor>(), QColor(Qt::white));
        QCOMPARE(find(QStringLiteral("arabicItem"))->property("textColor").value<QColor>(), QColor(0x9e, 0x9e, 0x9e));
        clickNamed(QStringLiteral("arabicItem"));
        QTRY_COMPARE(Localization::current()->locale(), QStringLiteral("ar"));
    }

    void arabicMirrorsTheWindowNotThePage()
    {
        load();
        waitForGroups();
        selectGroup(2);
        QTRY_COMPARE(cards(QStringLiteral("roomList")).size(), 4);
        // Taken before the language changes, so that the comparison below shows the button has not
        // moved.
        const qreal locationX = find(QStringLiteral("locationButton"))->mapToScene({0, 0}).x();
        QVERIFY(Localization::current()->setLocale(QStringLiteral("ar")));

        // The window mirrors; the page keeps its left-to-right layout and speaks Arabic.
        QCOMPARE(mirrored(m_frame.get()).toBool(), true);
        QCOMPARE(mirrored(m_page.get()).toBool(), false);
        QCOMPARE(find(QStringLiteral("locationButton"))->mapToScene({0, 0}).x(), locationX);
        // The group has rooms, so this text is not on show, but its binding can still be read.
        QTRY_COMPARE(find(QStringLiteral("noRoomsText"))->property("text").toString(), QStringLiteral("لا توجد غرف مفضلة حاليا"));
        grab(QStringLiteral("groups_ar"), QStringLiteral("roomList"));

        // The menus follow the language.
        clickNamed(QStringLiteral("menuButton"));
        QTRY_VERIFY(find<QObject>(QStringLiteral("homeMenu"))->property("opened").toBool());
        QCOMPARE(find(QStringLiteral("settingsItem"))->property("text").toString(), QStringLiteral("الاعدادات"));
        QCOMPARE(mirrored(find(QStringLiteral("settingsItem"))).toBool(), true);
        grab(QStringLiteral("menu_ar"));
        // Closes the menu, so the next click reaches the button behind it.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);

        clickNamed(QStringLiteral("favouritesButton"));
        QTRY_VERIFY(find(QStringLiteral("noFavouritesText"))->isVisible());
        QCOMPARE(find(QStringLiteral("noFavouritesText"))->property("text").toString(), QStringLiteral("لا توجد غرف مفضلة حاليا"));
        grab(QStringLiteral("favourites_empty_ar"));

        type(QStringLiteral("ليالي"));
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 1);
        grab(QStringLiteral("search_ar"), QStringLiteral("searchList"));
    }

    void databaseThatDoesNotOpen()
    {
        // A file stands where the database folder should be: the page keeps its waiting view,
        // and search results still show.
        QFile blocker(m_dir->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder cannot be made where a plain file stands, so opening the database fails on any
        // platform.
        AppDatabaseFactory::setDatabasesFolder(blocker.fileName());
        load();
        // waitForGroups() would time out here, as the page never reaches the groups. The wait is
        // therefore on the controller, whose list arrives without the database.
        QTRY_COMPARE_WITH_TIMEOUT(appServiceLocator().get<HomeBloc>()->countryList().size(), 9, 10000);
        // Nothing is expected to change, so there is no condition to wait for; the pause gives a
        // wrong switch of view time to happen.
        QTest::qWait(300);
        QCOMPARE(model()->view(), HomePageModel::kWaitingView);
        QVERIFY(find(QStringLiteral("databaseWaitingView"))->isVisible());
        clickNamed(QStringLiteral("favouritesButton"));
        QCOMPARE(model()->view(), HomePageModel::kWaitingView);
        type(QStringLiteral("Club"));
        QTRY_COMPARE(model()->view(), HomePageModel::kSearchView);
        QTRY_COMPARE(cards(QStringLiteral("searchList")).size(), 1);
    }

    void errorDialogView()
    {
        load();
        waitForGroups();
        // The dialog is built on its own with the loaded page's engine and window, so no failing
        // request is needed. It is a local object and so is freed before the engine.
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Home/LobbyErrorDialog.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties({
            {"parent", QVariant::fromValue<QObject*>(m_window->contentItem())},
            {"title", HomeBloc::kErrorTitle},
            {"message", QStringLiteral("error : error in request")},
            {"backgroundColor", QColor(20, 60, 110)},
            {"textColor", QColor(Qt::white)},
        }));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        QVERIFY(QMetaObject::invokeMethod(dialog.get(), "open"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        grab(QStringLiteral("error_dialog"));
        // A tap outside closes it.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(20, 600));
        // Waits for visible to turn false, which in Qt Quick Controls happens only after the
        // closing transition has ended.
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }
};

// Creates the application object and runs the private slots in the order they are declared, with
// init() and cleanup() around each test. The moc include after it is needed because classes with
// Q_OBJECT are defined in this source file.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
