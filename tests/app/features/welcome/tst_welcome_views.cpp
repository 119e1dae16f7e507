// The splash, the language choice and the terms pages, loaded offscreen against the test backend
// with a temporary protected store: first and second run, failures with retry, the terms HTML.

#include "thread_cpu_timer.h"
#include "welcome_test_support.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/home/data/remote/room_api_fetcher_impl.h"
#include "features/home/data/repository/room_repo_impl.h"
#include "features/home/presentation/bloc/room_bloc.h"
#include "features/root/main_bloc.h"
#include "features/welcome/app_look.h"
#include "features/welcome/bridge/lobby_terms_source.h"
#include "features/welcome/global_fetcher_impl.h"
#include "features/welcome/global_repository_impl.h"
#include "features/welcome/splash_bloc.h"
#include "features/welcome/splash_start_hooks.h"
#include "features/welcome/splash_view_model.h"
#include "features/welcome/terms_agreement_view_model.h"
#include "features/welcome/terms_html.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QElapsedTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocument>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

#include <limits>

// These modules are linked statically. The macro refers to each plugin by name, which keeps the
// linker from leaving it out; without it the QML engine would not find the imports at run time.
Q_IMPORT_QML_PLUGIN(Morvex_WelcomePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)

using namespace welcome_test;
using namespace std::chrono_literals;

namespace {

// Handed to each SplashBloc that startRun() builds. The values are short so that the suite stays
// quick, yet long enough for homeOpensOnlyAfterThePause to measure the pause.
const SplashTimings kFast{20ms, 150ms};

// The window as the shell has it: mirrored in Arabic, 1002 wide, the page below the 36-pixel bar.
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

// The pictures go next to the data directory, not into it: for a data directory build/data the
// result is build/screens. The directory is made on first use, and mkpath also succeeds when it is
// already there.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Records what the pages ask of the navigation service.
struct NavLog {
    QStringList resets;
    QStringList alerts;
    int pops = 0;
    // The lambdas capture the log itself and have no context object, so Qt would not drop these
    // connections on its own. They are kept here for the destructor.
    QList<QMetaObject::Connection> connections;
    // Recording starts with construction. Tests make the log after their own preparing route
    // changes, so that those do not appear in the lists.
    NavLog()
    {
        auto& nav = NavigationService::instance();
        connections << QObject::connect(
            &nav, &NavigationService::routesReset, [this](const QString& r) { resets << r; });
        connections << QObject::connect(&nav, &NavigationService::alertRequested,
            [this](const QString& title, const QString& text, const QString& button) {
                // The three parts of an alert become one text, joined by bars, so a test can
                // compare a whole alert at once.
                alerts << title + QLatin1Char('|') + text + QLatin1Char('|') + button;
            });
        connections << QObject::connect(&nav, &NavigationService::routePopped, [this] { ++pops; });
    }
    // The navigation service is a singleton that lives longer than a log in a test function; a
    // signal after this point would otherwise call into a destroyed log.
    ~NavLog()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
    }
};

// The lobby's terms holder, able to show another operation's state as the favourite toggle does.
class ScriptableRoomBloc : public lobby::RoomBloc {
public:
    // Only the terms use case gets a real repository, so terms are truly fetched from the backend.
    // The favourite use case is default-made, since the tests bring about its state through
    // showFavouriteToggle().
    ScriptableRoomBloc()
        : lobby::RoomBloc(lobby::GetTermsUseCase(
                              std::make_shared<lobby::RoomRepoImpl>(std::make_shared<lobby::RoomApiFetcherImpl>())),
            lobby::SetFavRoomUSeCase())
    {
    }
    void showFavouriteToggle() { emitState(lobby::AddToFavLoading{}); }
    // Puts out a terms answer without a request. The drawing test relies on this, so that no
    // network time enters its measurement.
    void answerTerms(const QString& terms) { emitState(lobby::GetTermsSuccess{terms}); }
};

// Links handed to the system.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // QDesktopServices calls its handler by name, through the text "open" given in the links test.
    // It therefore has to remain a slot of that name taking a QUrl.
    void open(const QUrl& url) { opened << url.toString(); }
};

} // namespace

// Each test works inside a simulated program run. startRun() builds the store, preferences,
// localisation and service container; load() then shows one page in a window, and the page takes
// its services from that container; endRun() takes it all apart. The navigation service only
// announces routes here, so a test loads the next page itself. Calling endRun() and startRun()
// within one test imitates a restart, because the temporary directory stays the same.
class TestWelcomeViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds the files of the protected store and the preferences. It outlives endRun(), which is
    // what lets a second run find what the first one saved; init() makes a new one for each row.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<SecureStore> m_store;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    // Kept beside the terms source that wraps it, so a test can put out states that the pages then
    // see through the source.
    std::shared_ptr<ScriptableRoomBloc> m_roomBloc;
    std::shared_ptr<TermsSource> m_terms;
    QStringList m_console;

    // Members are destroyed in reverse order, so the page goes before its frame, the frame before
    // the window and the engine last. Keep the declarations in this order; unload() follows the
    // same one.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_frame;
    std::unique_ptr<QQuickItem> m_page;

    // ---- a program run: store, preferences, localisation and the service container

    void startRun(std::shared_ptr<LocalKeyValueDB> mainStore = {})
    {
        m_store = useTemporaryStore(*m_dir);
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());

        auto& sl = appServiceLocator();
        sl.reset();
        // The factories run at the first request, not here. A page that never asks for a service
        // therefore never creates it, and a test may ask first to get hold of the very object the
        // page will use.
        sl.registerLazySingleton<SplashBloc>([] {
            return std::make_shared<SplashBloc>(
                std::make_shared<GlobalRepositoryImpl>(std::make_shared<GlobalFetcherImpl>()), kFast);
        });
        // A store passed in replaces only the one behind MainBloc, whose five use cases share it.
        // The helpers stored() and store() go on using the temporary protected store.
        auto db = mainStore ? mainStore : std::make_shared<LocalSecureKeyValueDBImpl>();
        sl.registerLazySingleton<MainBloc>([db] {
            return std::make_shared<MainBloc>(CreateUniqueIDUseCase(db), SelectLanguageUseCase(db),
                GetLanguageUseCase(db), GetAgreementUseCase(db), SetAgreementUseCase(db));
        });
        m_roomBloc = std::make_shared<ScriptableRoomBloc>();
        m_terms = std::make_shared<LobbyTermsSource>(m_roomBloc);
        // The factory returns the object the test also holds, so status checks on m_terms see what
        // the page sees.
        sl.registerLazySingleton<TermsSource>([terms = m_terms] { return terms; });
    }

    // Users go before what they use: the page before the container, the terms source before its
    // bloc, the localisation before the preferences it was given by pointer. A test may call this
    // itself before cleanup() does, since each step is a reset that can be repeated.
    void endRun()
    {
        unload();
        appServiceLocator().reset();
        m_terms.reset();
        m_roomBloc.reset();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        ProtectedStore::setInstance(nullptr);
        m_store.reset();
        AppLook::reset();
    }

    // Reads through a newly made store object, not through the one the running blocs hold. A key
    // that was never written comes back as an empty text.
    QString stored(const QString& key) { return await(LocalSecureKeyValueDBImpl().getValue(key)).value(); }
    void store(const QString& key, const QString& value)
    {
        QVERIFY(await(LocalSecureKeyValueDBImpl().storeData({{key, value}})).isSuccess());
    }

    // ---- views

    QQuickItem* load(const QString& file, const QVariantMap& properties = {})
    {
        // Each page gets its own engine and window, so no QML state is carried over from the page
        // shown before.
        unload();
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1002, 644);
        QQmlComponent frame(m_engine.get());
        frame.setData(kFrame, QUrl());
        m_frame.reset(qobject_cast<QQuickItem*>(frame.create()));
        // The function returns an item, so QVERIFY cannot be used in it; a page that does not load
        // ends the program with the QML error text instead.
        if (!m_frame)
            qFatal("%s", qPrintable(frame.errorString()));
        m_frame->setParentItem(m_window->contentItem());
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Welcome/") + file));
        if (!component.isReady())
            qFatal("%s", qPrintable(component.errorString()));
        QVariantMap props = properties;
        // The parent is an initial property, not set afterwards, so bindings in the page that read
        // it or the inherited mirroring find the frame from the start.
        props.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(m_frame.get()));
        m_page.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(props)));
        if (!m_page)
            qFatal("%s", qPrintable(component.errorString()));
        m_page->setSize(m_frame->size());
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("window not exposed");
        return m_page.get();
    }

    // The page and the frame are separate owners here: a visual parent does not own its child
    // items in the QObject sense, so each is deleted by its own pointer, child first.
    void unload()
    {
        m_page.reset();
        m_frame.reset();
        m_window.reset();
        m_engine.reset();
    }

    // Looks up an object by its QML objectName and returns null when neither the page nor the
    // window has it. With the default type only items match; view models and popups need their own
    // type or QObject.
    template <typename T = QQuickItem> T* find(const QString& name) const
    {
        T* item = m_page->findChild<T*>(name);
        if (!item && m_window)
            item = m_window->contentItem()->findChild<T*>(name); // popups live in the window's overlay
        return item;
    }

    // For an item, isVisible() also takes hidden parents into account, while the opacity checked
    // is the item's own. A popup counts as shown only once it is "opened", that is after its enter
    // transition has ended. An unknown name gives false.
    bool isShown(const QString& name) const
    {
        if (auto* item = find(name))
            return item->isVisible() && item->opacity() > 0;
        // A popup is no item; its content is.
        auto* popup = find<QObject>(name);
        return popup && popup->property("visible").toBool() && popup->property("opened").toBool();
    }

    // Waits until the item is visible, because a press sent earlier would land on whatever lies at
    // that spot. The centre is taken in scene coordinates, so the same call works in the mirrored
    // Arabic layout.
    void click(const QString& name)
    {
        auto* item = find(name);
        QVERIFY2(item, qPrintable(name));
        QTRY_VERIFY(item->isVisible());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Waits for the named images to finish loading, then saves the window.
    void grab(const QString& name, const QStringList& images = {})
    {
        for (const QString& image : images) {
            auto* item = find(image);
            QVERIFY2(item, qPrintable(image));
            // An image that fails to load never reaches this status, so it shows up as a timeout
            // after ten seconds instead of as a gap in the picture.
            QTRY_COMPARE_WITH_TIMEOUT(item->property("status").toInt(), 1 /* Image.Ready */, 10000);
        }
        QTest::qWait(50);
        const QImage shot = m_window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(screensDir() + QStringLiteral("/welcome_") + name + QStringLiteral(".png")));
    }

    // Looked up anew on each call, since the model belongs to the loaded page and goes away with
    // it.
    SplashViewModel* splashModel() const { return find<SplashViewModel>(QStringLiteral("splashViewModel")); }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        useRestBase(m_backend->restBase());
        setConsoleSink([this](const QString& line) { m_console.append(line); });
    }
    void init()
    {
        unscript(*m_backend);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_console.clear();
        SplashStartHooks::clear();
        // The singleton keeps its route from one test to the next. It is put back here, before a
        // test makes its NavLog, so this reset is not recorded.
        NavigationService::instance().resetTo(QStringLiteral("/"));
    }
    void cleanup()
    {
        // The run ends before its directory is removed, because the store and the preferences have
        // their files in it.
        endRun();
        m_dir.reset();
    }
    void cleanupTestCase() { setConsoleSink({}); }

    // ---- the splash

    void firstRunThenSecondRun_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("button");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("languageEnglish");
        QTest::newRow("Arabic") << QStringLiteral("ar") << QStringLiteral("languageArabic");
    }
    // Follows a new user through two starts: splash, language choice, agreement refused, agreement
    // accepted, home; then a restart that must lead straight home. The data row gives the language
    // and the button that picks it, so both reading directions go through the same steps.
    void firstRunThenSecondRun()
    {
        QFETCH(QString, lang);
        QFETCH(QString, button);
        int hooks = 0;
        // The hook captures a local counter and is kept in a static list, which init() empties
        // before the next test. Its count is checked right after load(), without waiting.
        SplashStartHooks::set(QStringLiteral("count"), [&hooks] { ++hooks; });

        // First run: no language, terms not accepted.
        startRun();
        NavLog nav;
        load(QStringLiteral("MySplashScreen.qml"));
        QCOMPARE(hooks, 1); // the background start-up work begins with the splash
        QVERIFY(isShown(QStringLiteral("splashProgress")));
        QVERIFY(!isShown(QStringLiteral("splashLoadingText")));

        QTRY_VERIFY(splashModel()->loadingTextShown());
        auto* status = find(QStringLiteral("splashLoadingText"));
        QVERIFY(status->isVisible());
        QVERIFY(!isShown(QStringLiteral("splashProgress")));
        QCOMPARE(status->property("text").toString(), QStringLiteral("أهلاً بك في مورفكس ... Welcome to Morvex"));
        QCOMPARE(status->property("color").value<QColor>(), QColor(255, 255, 255));
        grab(QStringLiteral("splash_") + lang, {"splashBackground", "splashWelcome", "splashLogo"});

        // The language is asked once the look is in.
        QTRY_VERIFY(splashModel()->languageChoiceOpen());
        QTRY_VERIFY(isShown(QStringLiteral("languageDialog")));
        QCOMPARE(find(QStringLiteral("languageTitle"))->property("text").toString(),
            QStringLiteral("select language, اختر لغة"));
        QCOMPARE(find(QStringLiteral("languageHint"))->property("text").toString(),
            QStringLiteral("select a language from below list"));
        QCOMPARE(find(QStringLiteral("languageHintArabic"))->property("text").toString(),
            QStringLiteral("اختر لغة من القائمة بالأسفل"));
        QVERIFY(m_console.contains(QStringLiteral("loading text: أهلاً بك في مورفكس ... Welcome to Morvex")));
        // No route is chosen while the language question is open.
        QVERIFY(nav.resets.isEmpty());
        grab(QStringLiteral("language_choice_") + lang, {"splashBackground", "splashWelcome", "splashLogo"});

        click(button);
        // The route is /agreement and not /main, because the store of a first run has no accepted
        // terms.
        QTRY_COMPARE(nav.resets, QStringList{"/agreement"});
        QCOMPARE(m_loc->locale(), lang);
        QTRY_VERIFY(!isShown(QStringLiteral("languageDialog")));
        QCOMPARE(stored(QStringLiteral("lang")), lang);

        // The agreement page, as the shell shows it next.
        load(QStringLiteral("TermsAgreementPage.qml"));
        auto* terms = find(QStringLiteral("termsText"));
        QTRY_VERIFY(terms->property("text").toString().contains(QStringLiteral("شروط الاستخدام والقواعد")));
        QVERIFY(terms->property("text").toString().contains(QStringLiteral("No insults, threats or hate speech.")));
        QVERIFY(find(QStringLiteral("termsNoticeText"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("ZERO TOLERANCE")));
        QVERIFY(!isShown(QStringLiteral("termsTitleBar")));
        // Compared with the translation and not with fixed words, so the check holds for both
        // languages.
        QCOMPARE(
            find(QStringLiteral("termsAgree"))->property("text").toString(), m_loc->translate(QStringLiteral("Agree")));
        QCOMPARE(find(QStringLiteral("termsRefuse"))->property("text").toString(),
            m_loc->translate(QStringLiteral("Refuse")));
        grab(QStringLiteral("terms_agreement_") + lang, {"termsBackground"});

        click(QStringLiteral("termsRefuse"));
        QTRY_COMPARE(nav.alerts.size(), 1);
        QCOMPARE(nav.alerts.first(),
            TermsAgreementViewModel::refuseTitle() + QLatin1Char('|') + TermsAgreementViewModel::refuseText()
                + QLatin1Char('|') + TermsAgreementViewModel::refuseButton());
        // A route change that must not happen cannot be waited for, so the test lets events run
        // for 100 ms and then checks that the list is unchanged.
        QTest::qWait(100);
        QCOMPARE(nav.resets, QStringList{"/agreement"}); // the page stays, nothing stored
        QCOMPARE(stored(QStringLiteral("terms_agreed")), QString());

        click(QStringLiteral("termsAgree"));
        // The route and the stored value are waited for one after the other; the test does not say
        // which of them is finished first.
        QTRY_COMPARE(nav.resets, QStringList({"/agreement", "/main"}));
        QTRY_COMPARE(stored(QStringLiteral("terms_agreed")), QStringLiteral("true"));

        // Second run: the same store and preferences, a new process.
        endRun();
        m_console.clear();
        nav.resets.clear();
        startRun();
        QCOMPARE(m_loc->locale(), lang); // the chosen language is the start language
        // Gathers the model's state at each change. A check at the end alone would miss a language
        // dialog that opened and closed again in between.
        bool asked = false;
        load(QStringLiteral("MySplashScreen.qml"));
        connect(splashModel(), &SplashViewModel::changed, this,
            [this, &asked] { asked |= splashModel()->languageChoiceOpen(); });
        QTRY_COMPARE(nav.resets, QStringList{"/main"});
        QVERIFY(!asked);
        QCOMPARE(m_loc->locale(), lang);
    }

    // Language and agreement are stored beforehand, so the splash has nothing to ask and only its
    // own pause can delay the way home.
    void homeOpensOnlyAfterThePause()
    {
        startRun();
        store(QStringLiteral("lang"), QStringLiteral("en"));
        store(QStringLiteral("terms_agreed"), QStringLiteral("true"));
        NavLog nav;
        // This request creates the lazy MainBloc before the page does. The page then receives the
        // same object, and the connection below is in place before the agreement is read.
        auto main = appServiceLocator().get<MainBloc>();
        QElapsedTimer sinceAgreement;
        connect(main.get(), &BlocBase::stateChanged, this, [&] {
            if (std::holds_alternative<GetAgreementSuccess>(main->state()))
                sinceAgreement.start();
        });
        load(QStringLiteral("MySplashScreen.qml"));
        QTRY_COMPARE(nav.resets, QStringList{"/main"});
        // An elapsed time means nothing on a timer that was never started, so this first proves
        // that the agreement state was seen.
        QVERIFY(sinceAgreement.isValid());
        QVERIFY(sinceAgreement.elapsed() >= kFast.pause.count());
    }

    void fetchFailuresOfferRetry_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("text");
        QTest::newRow("enter icons") << QStringLiteral("enter-icons") << QStringLiteral("Failure to get enter icons");
        QTest::newRow("app info") << QStringLiteral("app-info") << QStringLiteral("Failure to get user info");
    }
    void fetchFailuresOfferRetry()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, text);
        startRun();
        // Only one of the two endpoints fails; the other keeps its normal answer, so each row
        // reaches its own message.
        script(*m_backend, endpoint, 500);
        load(QStringLiteral("MySplashScreen.qml"));
        QTRY_VERIFY(isShown(QStringLiteral("splashSnackBar")));
        QCOMPARE(find(QStringLiteral("splashSnackBarText"))->property("text").toString(), text);
        QCOMPARE(find(QStringLiteral("splashRetry"))->property("text").toString(), QStringLiteral("retry"));
        // No automatic retry: the spinner stays.
        QTest::qWait(300);
        // The 300 ms waited are more than the two splash timings together, 20 and 150 ms, so a
        // retry started by them would have shown by now.
        QVERIFY(isShown(QStringLiteral("splashProgress")));
        QVERIFY(!splashModel()->languageChoiceOpen());
        // One picture is enough: both rows would write to the same file name.
        if (endpoint == QLatin1String("enter-icons"))
            grab(QStringLiteral("splash_failure"), {"splashBackground", "splashLogo"});

        // The endpoint has to answer normally again before the button is pressed, or the retry
        // would meet the same 500.
        unscript(*m_backend);
        click(QStringLiteral("splashRetry"));
        QTRY_VERIFY(!isShown(QStringLiteral("splashSnackBar")));
        QTRY_VERIFY(splashModel()->loadingTextShown());
        // One success for the icons and one for the app info. A retry that repeated the fetch
        // already done would bring the count to 3.
        QCOMPARE(appServiceLocator().get<SplashBloc>()->successCount(), 2);
        QTRY_VERIFY(splashModel()->languageChoiceOpen());
    }

    // Colour parts wrap modulo 256: 300 gives 44 and -1 gives 255, while 256 gives 0. Blanks
    // around a part are ignored, and so is a fourth part. Fewer than three parts, or the hash
    // form, give black; a missing loading text gives the default one.
    void loadingLine_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("no loading keys") << QJsonObject{} << SplashViewModel::defaultLoadingText() << QColor(0, 0, 0);
        QTest::newRow("wrapped channels") << QJsonObject{{"loading_text", "..."}, {"rgb_loading_color", "300|0|0"}}
                                          << QStringLiteral("...") << QColor(44, 0, 0);
        QTest::newRow("negative and extra parts") << QJsonObject{{"rgb_loading_color", "-1| 256 |10|99"}}
                                                  << SplashViewModel::defaultLoadingText() << QColor(255, 0, 10);
        QTest::newRow("hash form is not read here") << QJsonObject{{"rgb_loading_color", "#ff0000"}}
                                                    << SplashViewModel::defaultLoadingText() << QColor(0, 0, 0);
        QTest::newRow("two parts") << QJsonObject{{"rgb_loading_color", "10|20"}}
                                   << SplashViewModel::defaultLoadingText() << QColor(0, 0, 0);
    }
    void loadingLine()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        startRun();
        script(*m_backend, QStringLiteral("app-info"), 200, QJsonObject{{"ok", true}, {"data", data}});
        load(QStringLiteral("MySplashScreen.qml"));
        QTRY_VERIFY(splashModel()->loadingTextShown());
        auto* status = find(QStringLiteral("splashLoadingText"));
        QCOMPARE(status->property("text").toString(), text);
        QCOMPARE(status->property("color").value<QColor>(), color);
    }

    void storeFailureDoesNotHangTheSplash()
    {
        // MainBloc alone works on the broken store; the look is still fetched from the backend as
        // usual.
        startRun(std::make_shared<BrokenKeyValueDB>());
        NavLog nav;
        load(QStringLiteral("MySplashScreen.qml"));
        // Unreadable language: asked for; unstorable choice: still goes on; unreadable agreement: not agreed.
        QTRY_VERIFY(splashModel()->languageChoiceOpen());
        click(QStringLiteral("languageEnglish"));
        QTRY_COMPARE(nav.resets, QStringList{"/agreement"});
    }

    // ---- the terms agreement page

    void termsServerDownKeepsTheHeading()
    {
        startRun();
        NavLog nav;
        // Scripted before the page loads, because the page asks for the terms as it opens.
        script(*m_backend, QStringLiteral("terms"), 500);
        load(QStringLiteral("TermsAgreementPage.qml"));
        QTRY_COMPARE(m_terms->status(), TermsSource::Status::Failed);
        QCOMPARE(find(QStringLiteral("termsText"))->property("text").toString(), terms_html::fallbackHeading());
        QVERIFY(
            find(QStringLiteral("termsNoticeText"))->property("text").toString().contains(QStringLiteral("24 hours")));
        // Accepting does not depend on the terms having arrived: the choice is stored and the home
        // route opened although the fetch failed.
        click(QStringLiteral("termsAgree"));
        QTRY_COMPARE(nav.resets, QStringList{"/main"});
        QTRY_COMPARE(stored(QStringLiteral("terms_agreed")), QStringLiteral("true"));
    }

    void acceptedTermsCloseThePageByItself()
    {
        startRun();
        store(QStringLiteral("terms_agreed"), QStringLiteral("true"));
        NavLog nav;
        load(QStringLiteral("TermsAgreementPage.qml"));
        QTRY_COMPARE(nav.resets, QStringList{"/main"});
        // Another holder state does not replace the terms the page keeps.
        QTRY_COMPARE(m_terms->status(), TermsSource::Status::Loaded);
        const QString shown = find(QStringLiteral("termsText"))->property("text").toString();
        // The favourite state comes from the same holder as the terms. This page keeps the text it
        // already has, whereas the about page empties its text in the same case.
        m_roomBloc->showFavouriteToggle();
        QCOMPARE(find(QStringLiteral("termsText"))->property("text").toString(), shown);
    }

    void viewOnlyFormOnlyShows()
    {
        startRun();
        store(QStringLiteral("terms_agreed"), QStringLiteral("true"));
        NavigationService::instance().resetTo(QStringLiteral("/main"));
        // Gives the back button a page to return to. Both route changes come before the NavLog, so
        // its list of resets starts empty.
        NavigationService::instance().push(QStringLiteral("/setting"));
        NavLog nav;
        load(QStringLiteral("TermsAgreementPage.qml"), {{"viewOnly", true}});
        QTRY_VERIFY(find(QStringLiteral("termsText"))
                        ->property("text")
                        .toString()
                        .contains(QStringLiteral("Terms of Service")));
        QVERIFY(isShown(QStringLiteral("termsTitleBar")));
        QVERIFY(!isShown(QStringLiteral("termsButtonBar")));
        // The terms are stored as accepted, and the ordinary form would leave for /main on that,
        // as the test before shows. The wait gives such a route change time to appear.
        QTest::qWait(300);
        QVERIFY(nav.resets.isEmpty()); // never leaves by itself
        grab(QStringLiteral("terms_view_only"), {"termsBackground"});
        click(QStringLiteral("termsBack"));
        QTRY_COMPARE(nav.pops, 1);
    }

    void serverHtmlIsMadeSafe()
    {
        startRun();
        script(*m_backend, QStringLiteral("terms"), 200,
            QJsonObject{{"ok", true},
                {"data",
                    "<script>alert(1)</script><img src=\"http://evil.example/x.png\">"
                    "<p style=\"background-image:url(http://evil.example/bg.png)\">Hello "
                    "<a href=\"https://ok.example/rules\">rules</a></p>"}});
        load(QStringLiteral("TermsAgreementPage.qml"));
        auto* terms = find(QStringLiteral("termsText"));
        QTRY_VERIFY(terms->property("text").toString().contains(QStringLiteral("Hello")));
        const QString shown = terms->property("text").toString();
        // The one host name searched for occurs both in the image and in the CSS background, so
        // this check covers the two together.
        QVERIFY2(!shown.contains(QStringLiteral("evil")), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("alert")));
        QVERIFY(shown.contains(QStringLiteral("href=\"https://ok.example/rules\"")));
    }

    // Each row compares the whole output, so it fixes how things are written back as well as what
    // is dropped. Kept attributes come out in double quotes with their special characters escaped.
    // Script, style, frame, object and svg elements go together with their content, while unknown
    // tags go alone and leave their text.
    void sanitize_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text and formatting stay")
            << QStringLiteral("<h2>Rules</h2><p dir=\"rtl\"><b>قواعد</b> <a href=\"https://a.example\">a</a></p>")
            << QStringLiteral("<h2>Rules</h2><p dir=\"rtl\"><b>قواعد</b> <a href=\"https://a.example\">a</a></p>");
        // The end tag is recognised in other capitals than the start tag and with a blank before
        // its bracket.
        QTest::newRow("script with content")
            << QStringLiteral("a<SCRIPT type=x>b()</script >c") << QStringLiteral("ac");
        // A script without its end tag runs to the end of the page, as browsers read it.
        QTest::newRow("unclosed script tag") << QStringLiteral("a<script src=\"http://x\">c") << QStringLiteral("a");
        QTest::newRow("style sheet") << QStringLiteral("<style>@import url(http://x/a.css);</style>t")
                                     << QStringLiteral("t");
        QTest::newRow("images") << QStringLiteral("<p>x<img src=\"http://x/a.png\"/>y<IMG SRC='z.png'></p>")
                                << QStringLiteral("<p>xy</p>");
        QTest::newRow("background attribute")
            << QStringLiteral("<table background=\"http://x/bg.png\" width=\"5\"><tr><td>t</td></tr></table>")
            << QStringLiteral("<table width=\"5\"><tr><td>t</td></tr></table>");
        // Only the declaration with the address goes; the colour next to it stays in the style.
        QTest::newRow("css url") << QStringLiteral(
            "<div style=\"color:red;background:url('http://x/b.png') no-repeat\">t</div>")
                                 << QStringLiteral("<div style=\"color:red\">t</div>");
        QTest::newRow("frames and objects")
            << QStringLiteral("<iframe src=\"http://x\">f</iframe><object data=\"x.swf\">o</object>t")
            << QStringLiteral("t");
        QTest::newRow("link and meta") << QStringLiteral(
            "<link rel=\"stylesheet\" href=\"http://x/s.css\"><meta http-equiv=\"refresh\">t")
                                       << QStringLiteral("t");
        QTest::newRow("plain text") << QStringLiteral("null") << QStringLiteral("null");
        // The bracket inside the quotes belongs to the title and does not end the tag, so the
        // background attribute after it is still seen and dropped. The title is written back with
        // the bracket as a reference.
        QTest::newRow("quoted > inside an attribute")
            << QStringLiteral("<table title=\">\" background=\"http://x/y.png\"><tr><td>t</td></tr></table>")
            << QStringLiteral("<table title=\"&gt;\"><tr><td>t</td></tr></table>");
        QTest::newRow("tag left open at the end") << QStringLiteral("<p>a</p><img src=\"http://x/y.png\"")
                                                  << QStringLiteral("<p>a</p>");
        // The quote never closes, so the rest of the page, image included, belongs to the
        // attribute of a tag that never ends. Nothing is left.
        QTest::newRow("quote left open at the end") << QStringLiteral("<p title='x>y<img src=http://x/y.png>")
                                                    << QString();
        QTest::newRow("comment hides a tag") << QStringLiteral("a<!-- <img src=\"http://x/y.png\"> -->b")
                                             << QStringLiteral("ab");
        // Nesting of the same name is counted: the first end tag closes only the inner svg, so the
        // x after it is still dropped and just the y remains.
        QTest::newRow("nested dropped elements")
            << QStringLiteral("<svg><svg><image href=\"http://x\"/></svg>x</svg>y") << QStringLiteral("y");
        QTest::newRow("unknown tags lose only their tags")
            << QStringLiteral("<section><custom onclick=\"x()\">t</custom></section>") << QStringLiteral("t");
        // A link with a refused scheme loses its address but stays as an element, so its text and
        // position are kept.
        QTest::newRow("event handlers and unsafe links")
            << QStringLiteral("<a href=\"javascript:alert(1)\" onclick=\"x\">a</a><p onload=\"x\" align=center>b</p>")
            << QStringLiteral("<a>a</a><p align=\"center\">b</p>");
        // CSS escapes are resolved before a declaration is judged: \61 followed by a blank is the
        // letter a, and \72 is r, so the third entry reads as a background with url. A bracket
        // alone is no reason to drop one, as the kept rgb colour shows.
        QTest::newRow("css that loads or hides a load")
            << QStringLiteral("<p style=\"background-image: url(http://x/a.png); color: rgb(1,2,3);"
                              " list-style-image:none; b\\61 ckground:u\\72l(http://x); font-size:12px\">t</p>")
            << QStringLiteral("<p style=\"color: rgb(1,2,3);font-size:12px\">t</p>");
        // Character references are resolved before the style is read, so they are resolved before
        // it is checked; what is written back holds no reference left to resolve.
        QTest::newRow("decimal reference spells url")
            << QStringLiteral("<p style=\"color:red;background:u&#114;l&#40;http://x/a.png)\">t</p>")
            << QStringLiteral("<p style=\"color:red\">t</p>");
        QTest::newRow("hex references, either case")
            << QStringLiteral("<p style=\"background:u&#x72;&#X6C;(http://x/a.png);color:blue\">t</p>")
            << QStringLiteral("<p style=\"color:blue\">t</p>");
        // A numeric reference ends at the first character that is no digit of its base. Here 117
        // gives u, hex 72 stops before the l and gives r, and 40 gives the opening bracket, so the
        // value reads url( and goes. An emptied style attribute is left out altogether.
        QTest::newRow("references without semicolons")
            << QStringLiteral("<p style=\"background:&#117&#x72l&#40http://x/a.png)\">t</p>") << QStringLiteral("<p>t</p>");
        QTest::newRow("leading zeros") << QStringLiteral("<p style=\"background:u&#000114;l(http://x)\">t</p>")
                                       << QStringLiteral("<p>t</p>");
        // Two steps are needed: reference 92 is a backslash, and only with it does the value hold
        // the CSS escape \72 for r.
        QTest::newRow("reference to a css escape")
            << QStringLiteral("<p style=\"background:u&#92;72l(http://x)\">t</p>") << QStringLiteral("<p>t</p>");
        // The r is no hex digit, so the backslash before it simply falls away and url is left.
        QTest::newRow("css escape of a plain letter")
            << QStringLiteral("<p style=\"background:u\\rl(http://x)\">t</p>") << QStringLiteral("<p>t</p>");
        QTest::newRow("unquoted value with references")
            << QStringLiteral("<p style=background:u&#114;l&#40;http://x)>t</p>") << QStringLiteral("<p>t</p>");
        // An unknown named reference is not resolved: its ampersand is escaped, so it shows as
        // typed. The already escaped text before 114 must stay escaped, or writing it back would
        // turn it into a live reference.
        QTest::newRow("named references are kept as text")
            << QStringLiteral("<p title=\"a &amp; b &quot;c&quot; &amp;#114; &copy; &\" style=\"font-family:&quot;Noto&quot;\">t</p>")
            << QStringLiteral("<p title=\"a &amp; b &quot;c&quot; &amp;#114; &amp;copy; &amp;\" style=\"font-family:&quot;Noto&quot;\">t</p>");
        // Reference 106 is the letter j, so the scheme is judged only after references are
        // resolved. In the second link the escaped ampersand comes back unchanged.
        QTest::newRow("link address with a reference")
            << QStringLiteral("<a href=\"&#106;avascript:alert(1)\">a</a><a href=\"https://a.example/?x=1&amp;y=2\">b</a>")
            << QStringLiteral("<a>a</a><a href=\"https://a.example/?x=1&amp;y=2\">b</a>");
        QTest::newRow("stray angle brackets are text") << QStringLiteral("1 < 2 > 0 <3 </ x")
                                                       << QStringLiteral("1 &lt; 2 &gt; 0 &lt;3 &lt;/ x");
        // What the layout would pay for is bounded: a table in a table in a table loses the
        // innermost one's structure, not its text.
        QTest::newRow("tables nest two deep")
            << QStringLiteral("<table><tr><td><table><tr><td><table><tr><td>x</td></tr></table>y</td></tr></table></td></tr></table>z")
            << QStringLiteral("<table><tr><td><table><tr><td>xy</td></tr></table></td></tr></table>z");
        // Rows and cells without a table lose their tags, and so does an end tag that matches no
        // open table. A table left open at the end is not closed by the sanitizer.
        QTest::newRow("cells outside a table") << QStringLiteral("<tr><td>a</td></tr></table><table><td>b")
                                               << QStringLiteral("a<table><td>b");
        // Both kinds of block count towards one depth: five lists leave room for three of the five
        // quotes. The end tags of the two dropped quotes are dropped too, so the output stays
        // balanced.
        QTest::newRow("indenting blocks nest eight deep")
            << QStringLiteral("<ul>").repeated(5) + QStringLiteral("<blockquote>").repeated(5) + QStringLiteral("x")
                   + QStringLiteral("</blockquote>").repeated(5) + QStringLiteral("</ul>").repeated(5)
            << QStringLiteral("<ul>").repeated(5) + QStringLiteral("<blockquote>").repeated(3) + QStringLiteral("x")
                   + QStringLiteral("</blockquote>").repeated(3) + QStringLiteral("</ul>").repeated(5);
        // Numbers out of range are moved to the nearest bound: padding 500 becomes 16, border 99
        // becomes 4, colspan 20000 becomes 8 and rowspan 0 becomes 1. Spacing 7 is within its
        // range, and a colspan that is no number is removed.
        QTest::newRow("spans and table spacing are cut to their bounds")
            << QStringLiteral("<table cellpadding=\"500\" cellspacing=7 border=99><tr><td colspan=\"20000\" rowspan=0>t</td>"
                              "<th colspan=x>u</th></tr></table>")
            << QStringLiteral("<table cellpadding=\"16\" cellspacing=\"7\" border=\"4\"><tr><td colspan=\"8\" rowspan=\"1\">t</td>"
                              "<th>u</th></tr></table>");
        // Unlike spans, sizes out of range are removed and not cut down: 101% goes while 50%
        // stays, and a rule of size 900 loses the attribute while size 2 keeps it.
        QTest::newRow("sizes beyond their bounds go")
            << QStringLiteral("<table width=\"99999\" height=\"3000px\"><tr><td width=\"50%\" height=\"120\">t</td>"
                              "<td width=\"101%\">u</td></tr></table><hr size=\"900\"><hr size=\"2\" width=\"80%\">")
            << QStringLiteral("<table><tr><td width=\"50%\" height=\"120\">t</td><td>u</td></tr></table><hr><hr size=\"2\" width=\"80%\">");
        // A signed size counts from HTML's base size 3, so -2 means 1 and stays, while +9 would
        // mean 12 and goes.
        QTest::newRow("font sizes stay between 1 and 7")
            << QStringLiteral("<font size=\"+9\" color=red>a</font><font size=\"-2\">b</font><font size=\"99\">c</font>")
            << QStringLiteral("<font color=\"red\">a</font><font size=\"-2\">b</font><font>c</font>");
        QTest::newRow("css sizes within bounds")
            << QStringLiteral("<p style=\"font-size:14px;margin-left:20px;line-height:150%;width:100%;"
                              "border:1px solid rgb(255,255,255);padding:0.5em;color:rgb(255,0,0)\">t</p>")
            << QStringLiteral("<p style=\"font-size:14px;margin-left:20px;line-height:150%;width:100%;"
                              "border:1px solid rgb(255,255,255);padding:0.5em;color:rgb(255,0,0)\">t</p>");
        // Relative font sizes go even when the number is small, such as 2em, because they multiply
        // with each level of nesting. Lengths out of range, the exponent form and Qt's own block
        // indent go as well, which leaves only the colour.
        QTest::newRow("css sizes beyond bounds")
            << QStringLiteral("<p style=\"font-size:300%;font-size:2em;font-size:larger;font-size:200px;margin-left:9999px;"
                              "text-indent:-9999px;line-height:99;width:99999px;padding:1e9px;-qt-block-indent:40;color:red\">t</p>")
            << QStringLiteral("<p style=\"color:red\">t</p>");
    }
    void sanitize()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(terms_html::sanitize(html), expected);
    }

    // A page is read up to the longest length taken, and never cut inside a character.
    void sanitizeReadsALongestPage()
    {
        // The emoji takes two UTF-16 units, and the length limit falls between them. The cut
        // therefore moves back by one unit and the whole emoji goes, along with the text after it.
        // A page of exactly the longest length keeps its full size, as the last check shows.
        const QString page = QString(terms_html::kMaxPageLength - 1, u'a') + QStringLiteral("😀") + QStringLiteral("<b>more</b>");
        const QString cleaned = terms_html::sanitize(page);
        QCOMPARE(cleaned, QString(terms_html::kMaxPageLength - 1, u'a'));
        QCOMPARE(terms_html::sanitize(QString(terms_html::kMaxPageLength, u'b')).size(), terms_html::kMaxPageLength);
    }

    // Whatever the server sends, the cleaned terms make the text view load nothing: the document
    // used here asks for every image, style sheet and background it would fetch.
    void sanitizedTermsLoadNothing_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("loadsUncleaned"); // the recorder sees the raw page load something
        const QString remote = QStringLiteral("http://x/y.png");
        QTest::newRow("image") << QStringLiteral("<img src=\"%1\">").arg(remote) << true;
        // False only leaves out the check on the raw page; it does not claim that the raw page
        // would load nothing.
        QTest::newRow("quoted >") << QStringLiteral("<table title=\">\" background=\"%1\"><tr><td>t</td></tr></table>")
                                        .arg(remote) << false;
        QTest::newRow("image left open") << QStringLiteral("t<img src=\"%1\"").arg(remote) << false;
        QTest::newRow("css background") << QStringLiteral("<div style=\"background-image:url(%1)\">t</div>").arg(remote) << false;
        QTest::newRow("cell background") << QStringLiteral("<table><tr><td background=\"%1\">t</td></tr></table>").arg(remote) << false;
        QTest::newRow("style sheet") << QStringLiteral("<link rel=\"stylesheet\" href=\"http://x/s.css\"><style>p{}</style>t") << false;
        QTest::newRow("image in a list style") << QStringLiteral("<ul style=\"list-style-image:url(%1)\"><li>t</li></ul>").arg(remote) << false;
        QTest::newRow("unquoted value with >") << QStringLiteral("<p title=a>b<img src=%1>c</p>").arg(remote) << false;
        QTest::newRow("css url spelt with references")
            << QStringLiteral("<div style=\"background:u&#114;l&#40;%1)\">t</div>").arg(remote) << true;
        QTest::newRow("css url spelt with hex references")
            << QStringLiteral("<div style=\"background:&#x75;&#x72;&#X6c;&#x28;%1)\">t</div>").arg(remote) << true;
        QTest::newRow("css escape inside a reference")
            << QStringLiteral("<div style=\"background:u&#92;72l&#40;%1)\">t</div>").arg(remote) << true;
        QTest::newRow("unquoted style with references")
            << QStringLiteral("<div style=background:u&#114;l&#40;%1)>t</div>").arg(remote) << true;
    }
    void sanitizedTermsLoadNothing()
    {
        QFETCH(QString, html);
        QFETCH(bool, loadsUncleaned);
        // QTextDocument asks for its images, style sheets and backgrounds through loadResource(),
        // so overriding it shows each request. The base class is still called, which keeps the
        // document's usual behaviour.
        struct RecordingDocument : QTextDocument {
            QStringList asked;
            QVariant loadResource(int type, const QUrl& name) override
            {
                asked << QString::number(type) + QLatin1Char(' ') + name.toString();
                return QTextDocument::loadResource(type, name);
            }
        };
        // The raw page shows that the recorder sees a load.
        if (loadsUncleaned) {
            RecordingDocument raw;
            raw.setHtml(html);
            // Asking for the size forces a full layout. An image may be requested only when it is
            // laid out, so setHtml() alone could miss it.
            raw.documentLayout()->documentSize();
            QVERIFY(!raw.asked.isEmpty());
        }
        RecordingDocument cleaned;
        cleaned.setHtml(terms_html::sanitize(html));
        cleaned.documentLayout()->documentSize();
        QVERIFY2(cleaned.asked.isEmpty(), qPrintable(cleaned.asked.join(u'\n')));
    }

    // Hostile pages of a megabyte are cleaned in linear time; the old pattern-based cleaner took
    // seconds on a sixth of this.
    void sanitizeIsLinear_data()
    {
        QTest::addColumn<QString>("html");
        // The repeat counts divide n by the length of the repeated piece, so each row comes to
        // about a million characters: three characters per open tag give n / 3 of them. Rows made
        // of two pieces give each piece half.
        const qsizetype n = 1024 * 1024;
        QTest::newRow("unclosed script") << QStringLiteral("<script>") + QString(n, u'a');
        QTest::newRow("many unclosed scripts") << QStringLiteral("<script>x").repeated(n / 9);
        QTest::newRow("many open tags") << QStringLiteral("<b>").repeated(n / 3);
        QTest::newRow("unclosed quotes") << QStringLiteral("<p title='").repeated(n / 10);
        QTest::newRow("many comments opened") << QStringLiteral("<!--").repeated(n / 4);
        // Each repeat begins like the end of the style element, but its name goes on with an x, so
        // it must be looked at and passed over without rescanning the rest.
        QTest::newRow("raw end tags that do not end") << QStringLiteral("<style>") + QStringLiteral("</stylex").repeated(n / 8);
        QTest::newRow("dropped elements, then end tags of none of them")
            << QStringLiteral("<object>").repeated(n / 16) + QStringLiteral("</select>").repeated(n / 18);
        QTest::newRow("dropped elements of two names, ended in turn")
            << QStringLiteral("<svg><math>").repeated(n / 22) + QStringLiteral("</math></object>").repeated(n / 32);
        QTest::newRow("references in a style")
            << QStringLiteral("<p style=\"color:") + QStringLiteral("&#x72;&#114;").repeated(n / 12) + QStringLiteral("\">t</p>");
    }
    void sanitizeIsLinear()
    {
        QFETCH(QString, html);
        // Counts this thread's processor time and not wall time, so other programs running beside
        // the test do not use up the budget.
        const ThreadCpuTimer timer;
        const QString cleaned = terms_html::sanitize(html);
        const qint64 ms = timer.elapsedMs();
        // Quadratic cleaning of a megabyte takes minutes; a sanitizer build may take some seconds
        // even when linear.
#if defined(MORVEX_SANITIZED)
        constexpr qint64 kBudgetMs = 10000;
#else
        constexpr qint64 kBudgetMs = 2000;
#endif
        QVERIFY2(ms < kBudgetMs, qPrintable(QString::number(ms)));
        // Escaping can make text longer, so the output is also held to twice the size of the
        // input.
        QVERIFY(cleaned.size() <= html.size() * 2);
    }

    // Hostile shapes a page of the longest length taken may have: each is cleaned, set into the
    // about page's text, laid out and drawn within a frame's budget. Uncleaned, nested tables grow
    // the layout exponentially with their depth and a colspan makes thousands of cells of a row.
    void hostilePagesAreDrawnAtOnce_data()
    {
        QTest::addColumn<QString>("html");
        const qsizetype n = terms_html::kMaxPageLength;
        // Repeats a piece as often as it fits into the longest page, rounding down: a piece of 30
        // characters would fit 3 times into 100. The repeats alone are thus not shortened by the
        // length limit before they are judged.
        const auto fill = [n](const QString& part) { return part.repeated(n / part.size()); };
        QTest::newRow("nested tables") << fill(QStringLiteral("<table border=1><tr><td>a"));
        QTest::newRow("nested tables, closed")
            << QStringLiteral("<table><tr><td>x").repeated(40) + QStringLiteral("y</td></tr></table>").repeated(40);
        QTest::newRow("colspan rows") << QStringLiteral("<table>") + fill(QStringLiteral("<tr><td colspan=20000>x</td></tr>"));
        QTest::newRow("rowspan and colspan cells")
            << QStringLiteral("<table><tr>") + fill(QStringLiteral("<td colspan=999 rowspan=999>x"));
        QTest::newRow("one long row") << QStringLiteral("<table><tr>") + fill(QStringLiteral("<td>x"));
        QTest::newRow("deep lists") << fill(QStringLiteral("<ul><li>x"));
        QTest::newRow("deep ordered lists and quotes") << fill(QStringLiteral("<ol start=99999><li><blockquote>x"));
        QTest::newRow("deep indenting blocks")
            << fill(QStringLiteral("<div style=\"margin-left:190px;padding-left:190px;text-indent:190px\">x"));
        QTest::newRow("huge widths")
            << fill(QStringLiteral("<table width=99999 style=\"width:99999px\"><tr><td width=\"99999%\">x</td></tr></table>"));
        QTest::newRow("huge paddings")
            << fill(QStringLiteral("<table cellpadding=99999 cellspacing=99999 border=99999><tr><td style=\"padding:9999px\">x</td></tr></table>"));
        QTest::newRow("huge font sizes")
            << fill(QStringLiteral("<p style=\"font-size:9999px;line-height:9999\">W</p><font size=+99>W</font>"));
        QTest::newRow("font sizes growing with nesting") << fill(QStringLiteral("<span style=\"font-size:300%\">W"));
        QTest::newRow("reader's own indents") << fill(QStringLiteral("<p style=\"-qt-block-indent:9999\">x</p>"));
        QTest::newRow("plain terms of the longest length") << plainTermsPage();
    }
    // An ordinary page of the longest length the program keeps: what any page may cost.
    static QString plainTermsPage()
    {
        const QString part = QStringLiteral("<p>The member agrees to the rules of the room and to the service's terms. "
                                            "يوافق العضو على قوانين الغرفة وشروط الخدمة.</p>");
        return part.repeated(terms_html::kMaxPageLength / part.size());
    }
    void hostilePagesAreDrawnAtOnce()
    {
        QFETCH(QString, html);
        startRun();
        load(QStringLiteral("TermsPage.qml"));
        auto* terms = find(QStringLiteral("termsPageText"));
        QVERIFY(terms);
        // The window thread's own time: cleaning, layout and the software drawing of the grab all
        // run on it, and other tests on the machine's cores do not count.
        const auto drawMs = [this](const QString& page, int run) {
            // Shows an empty text first and draws it, so that taking down the previous page is
            // finished before the clock starts.
            m_roomBloc->answerTerms(QString());
            m_window->grabWindow();
            const ThreadCpuTimer clock;
            // The run number makes the text differ each time, so a result kept from an earlier run
            // for the same text cannot shorten this one.
            m_roomBloc->answerTerms(page + QString::number(run));
            const QImage frame = m_window->grabWindow();
            // A grab that failed counts as the longest possible time, so it can never become the
            // best of the five.
            return frame.isNull() ? std::numeric_limits<qint64>::max() : clock.elapsedMs();
        };
        // A machine busy with other work slows every page alike: there the bound is what an
        // ordinary page of the longest length costs at that moment, and a little more. The two
        // are drawn in turn, so that both meet the same moments; best of five each.
        const QString plainPage = plainTermsPage();
        qint64 best = std::numeric_limits<qint64>::max();
        qint64 plain = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 5; ++run) {
            best = qMin(best, drawMs(html, run));
            plain = qMin(plain, drawMs(plainPage, run));
        }
        // After the measurements the page is shown once more, to prove that the quick drawing was
        // not that of an empty text.
        m_roomBloc->answerTerms(html);
        QTRY_VERIFY(!terms->property("text").toString().isEmpty());
        QVERIFY(terms->height() > 0);
        // The optimised build is held to what a user feels; the debug and sanitizer builds, run
        // beside the whole suite, only to far below the seconds that an unbounded page took.
#if defined(MORVEX_SANITIZED)
        constexpr qint64 kBudgetMs = 2000;
#elif defined(NDEBUG)
        constexpr qint64 kBudgetMs = 100;
#else
        constexpr qint64 kBudgetMs = 500;
#endif
        // The larger of the fixed budget and one and a half times the ordinary page. With a budget
        // of 100 ms, an ordinary page of 40 ms leaves the limit at 100, while one of 80 ms raises
        // it to 120.
        const qint64 budget = qMax(kBudgetMs, plain * 3 / 2);
        qInfo("%s: %lld ms (an ordinary page of the longest length: %lld ms)", QTest::currentDataTag(), best, plain);
        QVERIFY2(best <= budget, qPrintable(QStringLiteral("%1 ms, allowed %2 ms").arg(best).arg(budget)));
        endRun();
    }

    void linksLeaveOnlyForSafeSchemes_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://morvex.example/help") << true;
        QTest::newRow("http") << QStringLiteral("http://morvex.example") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:support@morvex.example") << true;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << false;
        QTest::newRow("custom scheme") << QStringLiteral("myapp://do-something") << false;
        QTest::newRow("relative") << QStringLiteral("/pages/other") << false;
        // An accepted scheme is not enough by itself; a web link also needs a host.
        QTest::newRow("http without host") << QStringLiteral("http:///x") << false;
    }
    void linksLeaveOnlyForSafeSchemes()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        LinkRecorder recorder;
        // The refused schemes get a handler too. Should one of them be let through, the recorder
        // would see it, and the test would not start a program on the machine.
        const QStringList schemes{"http", "https", "mailto", "javascript", "file", "data", "myapp"};
        for (const QString& s : schemes)
            QDesktopServices::setUrlHandler(s, &recorder, "open");
        TermsAgreementViewModel vm;
        QCOMPARE(vm.openLink(link), opened);
        for (const QString& s : schemes)
            QDesktopServices::unsetUrlHandler(s);
        QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
        // A refused link leaves a line in the console, and it must be the last one written.
        if (!opened)
            QVERIFY(m_console.last().startsWith(QStringLiteral("Link not opened")));
    }

    // ---- the about page

    void termsPageFollowsTheHolder_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void termsPageFollowsTheHolder()
    {
        QFETCH(QString, lang);
        startRun();
        QVERIFY(m_loc->setLocale(lang));
        // The look is set directly, without a splash fetch. The bottom colour uses the hash form,
        // which this page reads although the splash's loading colour does not.
        AppLook::setAppInfo(
            RemoteAppInfoData::tryFromJson({{"rgb_top_main", "21|101|192"}, {"rgb_bottom_main", "#0D47A1"}}).value());
        load(QStringLiteral("TermsPage.qml"));
        auto* text = find(QStringLiteral("termsPageText"));
        QTRY_VERIFY(text->property("text").toString().contains(QStringLiteral("شروط الاستخدام والقواعد")));
        QCOMPARE(find<QObject>(QStringLiteral("termsPageViewModel"))->property("bottomColor").value<QColor>(),
            QColor(0x0D, 0x47, 0xA1));
        grab(QStringLiteral("about_terms_") + lang, {"termsPageLogo"});

        // Another state of the holder shows nothing; a failed fetch shows nothing and says why.
        m_roomBloc->showFavouriteToggle();
        // Checked without waiting: the holder's state reaches the text within the same call.
        QVERIFY(text->property("text").toString().isEmpty());
        script(*m_backend, QStringLiteral("terms"), 503);
        // Asks again through the same source the open page uses, so the page sees the failure
        // without being reloaded.
        m_terms->getTerms();
        QTRY_COMPARE(m_terms->status(), TermsSource::Status::Failed);
        QVERIFY(text->property("text").toString().isEmpty());
        QVERIFY(m_console.contains(QStringLiteral("error get Terms : error in request")));
    }

    void termsPageWithoutLookIsBlack()
    {
        // No look is left from the test before, because endRun() resets AppLook; the page has to
        // do without a record.
        startRun();
        load(QStringLiteral("TermsPage.qml"));
        QCOMPARE(find<QObject>(QStringLiteral("termsPageViewModel"))->property("topColor").value<QColor>(),
            QColor(Qt::black));
    }
};

QTEST_MAIN(TestWelcomeViews)
#include "tst_welcome_views.moc"
