// The settings controller and page: values that survive a restart, the microphone sound's length
// check, its upload and deletion against the test backend (token required), failures shown, and
// the page offscreen in its modes and both languages (screens saved to <build>/screens/).

#include "features/setting/audio_length_probe.h"
#include "features/setting/general_setting_store.h"
#include "features/setting/general_tile_model.h"
#include "features/setting/blocked_users_model.h"
#include "features/setting/setting_controller.h"
#include "features/setting/setting_page_model.h"

#include "core/constants/system_settings.h"
#include "core/database/app_database_builder.h"
#include "core/general_info/general_info.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "core/general_info/protected_store.h"
#include "core/constants/build_number.h"
#include "core/constants/constants.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/user_moderation_service.h"
#include "core/widgets/fonts.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"

#include "secure_store.h"
#include "test_backend.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Drives the controller and page model through stores in a temporary folder, a local HTTP test
// backend and the compiled QML page. Before each test init() resets the backend, makes a new
// folder and calls restart(), which points the secure store and database at it; newController()
// then builds a controller and waits until it has loaded. Tests act on the controller or page
// model and check the outcome in RoomSession, the stores, the backend's record of requests, and
// the toasts and routes of NavigationService. Much of this state is process-wide, so cleanup()
// clears it again.
Q_IMPORT_QML_PLUGIN(Morvex_SettingPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// Waits by running the event loop, so replies and continuations that need this thread can still
// arrive; calling result() straight away would block them. A timeout ends the whole run through
// qFatal, because there is no T to return.
template <typename T>
T await(QFuture<T> future, int timeoutMs = 15000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        qFatal("a future did not finish in time");
    return future.result();
}

// Reads error() only from a failed result, because a QVERIFY2 message may be built even when its
// check passes.
template <typename T>
QString errorOf(const Result<T>& r)
{
    return r.isFailure() ? r.error() : QString();
}

// A QFuture<void> has no result to hand back, so it needs its own version of await().
void awaitVoid(QFuture<void> future, int timeoutMs = 15000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        qFatal("a future did not finish in time");
}

// A silent 8 kHz mono 16-bit WAV of the given length.
void writeWav(const QString& path, int milliseconds)
{
    // The LL suffix makes the product 64-bit; in a 32-bit int it would overflow above about 268
    // seconds. For 15900 ms this gives 127200 samples and so 254400 data bytes.
    const quint32 samples = quint32(8000LL * milliseconds / 1000);
    const quint32 dataBytes = samples * 2;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QDataStream s(&f);
    // RIFF fields are little-endian, while QDataStream writes big-endian by default.
    s.setByteOrder(QDataStream::LittleEndian);
    // The tags are written to the file directly, since streaming a C string through QDataStream
    // would put a length in front of it. Both writers share one file position, so the order of the
    // calls is the layout of the file.
    f.write("RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 4 bytes for "WAVE", 24 for the format
    // chunk and 8 for the data header make 36. One second of sound gives 36 + 16000 = 16036.
    s << quint32(36 + dataBytes);
    f.write("WAVEfmt ");
    // Format chunk: 16 bytes of body, PCM, one channel, 8000 samples a second, 16000 bytes a
    // second (8000 * 2), 2 bytes per frame, 16 bits per sample. The last four must agree with the
    // sample arithmetic above.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    f.write("data");
    s << dataBytes;
    f.write(QByteArray(int(dataBytes), '\0'));
}

// Searches the visual tree (delegates of a Repeater are not QObject children of the page).
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    // The search is depth first and includes the root itself, so with duplicate names the first
    // match in child order is returned.
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    // Null is a normal answer here: the page test relies on it to show that some tiles are absent.
    return nullptr;
}

// Gives the "screens" folder beside the one named by MORVEX_DATA_DIR. mkpath also succeeds when
// the folder exists, so every data row can call this.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// A store whose writes fail, as a full or read-only disk would.
class FailingStore : public GeneralSettingStore {
public:
    // Loading succeeds with no rows, so newController() can finish its wait and only the later
    // save fails.
    QFuture<Result<QList<GeneralSetting>>> getGeneralInfo() override
    {
        return QtFuture::makeReadyFuture(Result<QList<GeneralSetting>>::success({}));
    }
    QFuture<VoidResult> setGeneralInfo(const QList<GeneralSetting>&) override
    {
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("disk full")));
    }
};

// Parent item for the page, with the same size as the test window. Its mirroring follows the
// current language and is inherited by the children, so the Arabic rows are laid out right to
// left.
const QByteArray kFrame = R"(
import QtQuick
import Morvex.Localization
Item {
    width: 1002
    height: 680
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
}
)";

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test and each data row. A
// slot ending in _data supplies the rows for the test of the same name.
class TestSetting : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    QTemporaryDir m_home; // the user's preference folder for this run
    // Holds the secure store, the databases, prefs.ini and moderation.ini of one test. init()
    // replaces it but restart() does not, which is how stored values outlive a simulated restart.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Localization is given this as a raw pointer, so it must outlive m_loc; cleanup() resets them
    // in that order.
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    std::unique_ptr<UserModerationService> m_moderation;
    // Counts the calls of soundPreferenceChanged from every controller made by newController() in
    // the current test.
    int m_soundNotices = 0;

    // A new run of the program over the same folders: new store and database objects.
    void restart()
    {
        // The path is the same on each call within a test, so the new store reopens what the
        // earlier one wrote.
        SecureStoreOptions o;
        o.filePath = m_dir->filePath(QStringLiteral("settings.store"));
        o.useKeychain = false;
        ProtectedStore::setInstance(std::make_shared<SecureStore>(o));
        AppDatabaseFactory::setDatabasesFolder(m_dir->path());
        // Drops the values mirrored in memory, so a check after a restart can only see what was
        // loaded again from disk.
        RoomSession::resetForTests();
        SettingController::unregister();
    }

    // Without a store argument the controller keeps its settings in the database, where
    // DatabaseGeneralSettingStore reads the same rows. Pass a store to replace only that part.
    std::shared_ptr<SettingController> newController(std::shared_ptr<GeneralSettingStore> store = {})
    {
        SettingController::Dependencies deps;
        deps.store = store;
        deps.soundPreferenceChanged = [this] { ++m_soundNotices; };
        deps.pickDelayMs = 0;
        auto c = std::make_shared<SettingController>(deps);
        // Loading goes on after onInit() returns. A test that ran ahead would see values not yet
        // loaded, hence the wait below before the controller is handed out.
        c->onInit();
        // Both loads finished: the mic path is read last by the settings load.
        if (!QTest::qWaitFor([&] { return c->micPath().has_value() && c->textColor() == GeneralInfo::textColor; }, 10000))
            qFatal("the settings did not load");
        return c;
    }

    // Fills both sessions that a page save takes its user, token and room from. Call it after
    // init() or restart(), since restart() resets the room session. The token must match the one
    // set on the backend for requests to be accepted.
    void enterRoom(const QString& token = QStringLiteral("tok-1"))
    {
        RemoteUser me;
        me.id = QStringLiteral("user-7");
        me.token = token;
        MainUserSession::instance().update(me);
        RoomModel room;
        // The slash is deliberate: an id that is not encoded would split into two segments of the
        // request path.
        room.id = QStringLiteral("room/42");
        RoomSession::instance().roomModel = room;
    }

    // Asks the backend anew on each call, so a test sees the requests recorded so far; the reset
    // in init() starts the list empty.
    QJsonArray received() { return m_backend->control("GET", "/__test/settings").toObject().value("received").toArray(); }

private slots:
    void initTestCase()
    {
        // The backend has to be running before its port is copied into SystemSettings below.
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(m_backend->restPort());
        SystemSettings::setInstance(settings);
        qputenv("MORVEX_AUDIO_OUTPUT", "null");
        // setPath affects only QSettings objects created later, so it must run before any test
        // builds one. Both formats are redirected because code may use either.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        Fonts::install();
    }

    void init()
    {
        m_backend->control("POST", "/__test/reset");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        // Starting from an Arabic system locale makes Arabic the language of each test, which the
        // Arabic subtitle in safetySection() depends on.
        QVERIFY(m_loc->initialize(QLocale(QLocale::Arabic)).isSuccess());
        Localization::setCurrent(m_loc.get());
        m_moderation = std::make_unique<UserModerationService>(m_dir->filePath(QStringLiteral("moderation.ini")));
        MainUserSession::resetForTests();
        m_soundNotices = 0;
        restart();
    }

    void cleanup()
    {
        SettingController::unregister();
        MainUserSession::resetForTests();
        RoomSession::resetForTests();
        // The global pointer is cleared before m_loc is destroyed, so nothing can reach a dead
        // Localization. The folder goes last, since the objects above work on files inside it.
        Localization::setCurrent(nullptr);
        m_moderation.reset();
        m_loc.reset();
        m_prefs.reset();
        ProtectedStore::setInstance(nullptr);
        AppDatabaseFactory::setDatabasesFolder(QString());
        m_dir.reset();
    }

    void defaultsWithEmptyTable()
    {
        auto c = newController();
        QCOMPARE(c->settings(), SettingController::defaultSettings());
        QVERIFY(!c->privateMessagesRefused());
        // 2 is the choice for Arabic, the language set up in init(); selectLanguage(1) in the page
        // test selects English.
        QCOMPARE(c->languageChoice(), 2);
        QCOMPARE(*c->micPath(), QString());
        // The room session starts with "false" for these two; the controller's defaults win.
        QCOMPARE(RoomSession::instance().generalSettingValue("TPWPC"), std::optional<QString>("true"));
        QCOMPARE(RoomSession::instance().generalSettingValue("DMWPC"), std::optional<QString>("true"));
        // Only a lower bound is checked, because how often loading sends the notice is not part of
        // the contract tested here.
        QVERIFY(m_soundNotices >= 1);
    }

    void settingsSurviveARestart()
    {
        {
            // The inner scope releases the test's reference to the first controller before
            // restart(), so the second one has to load from disk.
            auto c = newController();
            // This switch is stored as the setting "RSM", which is checked under that key after
            // the restart.
            c->setPrivateMessagesRefused(true);
            c->applyGeneralSetting("KSN", true);
            c->applyGeneralSetting("FES", false);
            c->setFontSize(18);
            c->setBold(false);
            c->setItalic(true);
            c->setUnderline(true);
            // The alpha of 100 is dropped on the way to storage, so the colour comes back as an
            // opaque (10, 20, 30).
            c->setTextColor(QColor(10, 20, 30, 100)); // transparency is not kept
            QVERIFY(await(c->save()).isSuccess());
            // Saving twice updates the rows in place.
            c->applyGeneralSetting("KSN", false);
            QVERIFY(await(c->save()).isSuccess());
        }
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue("fontSize")).value(), QStringLiteral("18.0"));
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue("fontSizeDefaultMigratedTo15")).value(), QStringLiteral("true"));

        restart();
        auto db = await(AppDatabaseFactory::databaseBuilder().build()).value();
        // Reads the table before a controller exists that could fill in defaults. Two saves of 11
        // settings must leave 11 rows; 22 would mean that the second save inserted instead of
        // updating.
        QCOMPARE(await(DatabaseGeneralSettingStore().getGeneralInfo()).value().size(), 11);

        auto c = newController();
        QVERIFY(c->privateMessagesRefused());
        QCOMPARE(c->settingValue("RSM"), std::optional<QString>("true"));
        // "false" comes from the second save, so the later value has replaced the "true" of the
        // first.
        QCOMPARE(c->settingValue("KSN"), std::optional<QString>("false"));
        QCOMPARE(c->settingValue("FES"), std::optional<QString>("false"));
        QCOMPARE(c->fontSize(), 18.0);
        QVERIFY(!c->bold());
        QVERIFY(c->italic());
        QVERIFY(c->underline());
        QCOMPARE(c->textColor(), QColor(10, 20, 30));
        // restart() reset the room session, so this value can only have come from the load.
        QCOMPARE(RoomSession::instance().generalSettingValue("FES"), std::optional<QString>("false"));
    }

    void unknownRowsAreIgnored()
    {
        DatabaseGeneralSettingStore store;
        // The rows must be written before the controller is made, because it reads them while
        // loading.
        QVERIFY(await(store.setGeneralInfo({GeneralSetting::optional("XYZ", "true"),
                                            GeneralSetting::optional("RRN", "true")})).isSuccess());
        auto c = newController();
        // Two rows go in and 11 settings come out: the unknown key adds nothing and the missing
        // keys are filled from the defaults.
        QCOMPARE(c->settings().size(), 11);
        QVERIFY(!c->settingValue("XYZ"));
        QCOMPARE(c->settingValue("RRN"), std::optional<QString>("true"));
        QCOMPARE(c->settingValue("TPWPC"), std::optional<QString>("true")); // missing key keeps its default
    }

    void applyGeneralSettingMirrorsAtOnce()
    {
        auto c = newController();
        // Loading has already sent notices, so only the difference from here on counts.
        const int before = m_soundNotices;
        c->applyGeneralSetting("RSN", true);
        QCOMPARE(RoomSession::instance().generalSettingValue("RSN"), std::optional<QString>("true"));
        QCOMPARE(m_soundNotices, before + 1);
        c->applyGeneralSetting("ION", true); // not a sound-effect switch
        QCOMPARE(m_soundNotices, before + 1);
        // Page-only edits wait for save.
        c->setSettingValue("PSS", true);
        QCOMPARE(RoomSession::instance().generalSettingValue("PSS"), std::optional<QString>("false"));
    }

    void pickedSoundLength_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("accepted");
        // The limit lies between this row and the next: 15.9 s passes and 16.0 s does not. Keep
        // both rows when changing the limit, since they pin it to within a tenth of a second.
        QTest::newRow("15.9 s") << "wav" << 15900 << true;
        QTest::newRow("16.0 s") << "wav" << 16000 << false;
        QTest::newRow("2 s") << "wav" << 2000 << true;
        // The length is unused for this row, because only the "wav" kind calls writeWav().
        QTest::newRow("not audio") << "text" << 0 << false;
    }

    void pickedSoundLength()
    {
        QFETCH(QString, kind);
        QFETCH(int, ms);
        QFETCH(bool, accepted);
        const QString path = m_dir->filePath(kind == "wav" ? QStringLiteral("sound.wav") : QStringLiteral("notes.txt"));
        if (kind == "wav") {
            writeWav(path, ms);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a sound\n");
        }
        auto c = newController();
        // A spy records only what is emitted after it is made, so both must exist before
        // pickAudio() is called.
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QSignalSpy picker(c.get(), &SettingController::filePickerRequested);
        c->pickAudio();
        QTRY_COMPARE(picker.size(), 1);
        // Stands in for the file dialog's answer. The length check is asynchronous, so the path
        // and toasts can be compared only once this future has finished.
        awaitVoid(c->audioPicked({QUrl::fromLocalFile(path)}));
        if (accepted) {
            QCOMPARE(*c->micPath(), path);
            QCOMPARE(toasts.size(), 0);
        } else {
            // A refused file leaves the earlier choice in place. Text that is not audio takes the
            // same way out as a sound that is too long, including the same toast.
            QCOMPARE(*c->micPath(), QString());
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts.at(0).at(0).toString(), SettingController::kTooLongToast);
        }
    }

    void uploadAndDeleteAgainstBackend()
    {
        // The space in the name checks that file names survive the upload unchanged, as the slash
        // in "room/42" does for the room id.
        const QString path = m_dir->filePath(QStringLiteral("my voice.wav"));
        writeWav(path, 1000);
        m_backend->control("POST", "/__test/settings/token", QJsonObject{{"token", "tok-good"}});
        auto c = newController();

        const Result<QString> up = await(c->uploadUserAudio(path, "user-7", "room/42", "tok-good"));
        QVERIFY2(up.isSuccess(), qPrintable(errorOf(up)));
        QVERIFY(up.value().contains("uploads/mic/room/42/user-7/my voice.wav"));
        QJsonObject entry = received().last().toObject();
        QCOMPARE(entry.value("roomId").toString(), QStringLiteral("room/42")); // one segment, encoded
        QCOMPARE(entry.value("fields").toObject().value("userId").toString(), QStringLiteral("user-7"));
        // A 44-byte header plus one second of data: 8000 samples * 2 bytes = 16000.
        QCOMPARE(entry.value("files").toArray().at(0).toObject().value("size").toInt(), 44 + 16000);

        // Wrong or missing token: refused, and the failure reaches the caller.
        QVERIFY(await(c->uploadUserAudio(path, "user-7", "room/42", "tok-bad")).isFailure());
        QVERIFY(await(c->deleteUserAudio("user-7", "room/42", QString())).isFailure());

        const Result<QString> del = await(c->deleteUserAudio("user-7", "room/42", "tok-good"));
        QVERIFY2(del.isSuccess(), qPrintable(errorOf(del)));
        QCOMPARE(del.value(), QStringLiteral("audio deleted"));

        // 201 gives "", and a delete answer without a text "message" is a failure.
        m_backend->control("POST", "/__test/settings/answer", QJsonObject{{"operation", "upload"}, {"status", 201}, {"body", QJsonObject{{"ok", true}}}});
        const Result<QString> created = await(c->uploadUserAudio(path, "user-7", "room/42", "tok-good"));
        QVERIFY2(created.isSuccess(), qPrintable(errorOf(created)));
        QCOMPARE(created.value(), QString());
        m_backend->control("POST", "/__test/settings/answer", QJsonObject{{"operation", "delete"}, {"status", 200}, {"body", QJsonObject{{"ok", true}}}});
        QVERIFY(await(c->deleteUserAudio("user-7", "room/42", "tok-good")).isFailure());
        // The token is a good one, so that a refusal by the backend cannot be taken for the
        // missing file.
        QVERIFY(await(c->uploadUserAudio(m_dir->filePath("missing.wav"), "user-7", "room/42", "tok-good")).isFailure());
    }

    void pageSaveInRoomUploadsThenDeletes()
    {
        const QString path = m_dir->filePath(QStringLiteral("entry.wav"));
        writeWav(path, 3000);
        m_backend->control("POST", "/__test/settings/token", QJsonObject{{"token", "tok-1"}});
        enterRoom("tok-1");
        auto c = newController();
        SettingController::registerInstance(c);
        SettingPageModel page(c, m_moderation.get());
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        // A successful save pops the page, so there has to be a route below "/setting". The pop
        // spy is made after this setup and counts only what the saves do.
        NavigationService::instance().resetTo("/main");
        NavigationService::instance().push("/setting");
        QSignalSpy popped(&NavigationService::instance(), &NavigationService::routePopped);

        // Nothing changed about the sound: no request.
        QVERIFY(await(page.saveSettings()).isSuccess());
        QCOMPARE(received().size(), 0);
        QCOMPARE(toasts.last().at(0).toString(), SettingPageModel::kUpdatedToast);
        QCOMPARE(popped.size(), 1);

        // Picking only changes the choice held by the controller; the upload waits for the save,
        // which then also stores the path under "mic_audio".
        awaitVoid(c->audioPicked({QUrl::fromLocalFile(path)}));
        QCOMPARE(page.micFileName(), QStringLiteral("entry.wav"));
        QVERIFY(await(page.saveSettings()).isSuccess());
        QCOMPARE(received().size(), 1);
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue("mic_audio")).value(), path);
        // The same choice saved again sends nothing.
        QVERIFY(await(page.saveSettings()).isSuccess());
        QCOMPARE(received().size(), 1);

        // Like picking, this changes the name shown at once, and the backend's count goes from 1
        // to 2 once the save has run.
        page.deleteAudio();
        QCOMPARE(page.micFileName(), QStringLiteral("app default"));
        QVERIFY(await(page.saveSettings()).isSuccess());
        QCOMPARE(received().size(), 2);
        QCOMPARE(received().last().toObject().value("operation").toString(), QStringLiteral("delete"));
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue("mic_audio")).value(), QString());
    }

    void pageSaveFailuresAreShown()
    {
        const QString path = m_dir->filePath(QStringLiteral("entry.wav"));
        writeWav(path, 3000);
        enterRoom("tok-1");
        // The backend accepts only "another" while the room session holds "tok-1", so the upload
        // is answered with 401.
        m_backend->control("POST", "/__test/settings/token", QJsonObject{{"token", "another"}});
        auto c = newController();
        SettingPageModel page(c, m_moderation.get());
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        NavigationService::instance().resetTo("/main");
        NavigationService::instance().push("/setting");
        QSignalSpy popped(&NavigationService::instance(), &NavigationService::routePopped);
        awaitVoid(c->audioPicked({QUrl::fromLocalFile(path)}));

        const VoidResult r = await(page.saveSettings());
        QVERIFY(r.isFailure());
        // The flag has to drop on failure too, and the page stays open with the error as its only
        // toast.
        QVERIFY(!page.uploading());
        QCOMPARE(popped.size(), 0);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), r.error());
        QVERIFY(toasts.at(0).at(0).toString().contains("401"));
        // The path is stored only after a successful upload. Had it been kept here, the next save
        // would find nothing changed and never send the sound.
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue("mic_audio")).value(), QString()); // not stored

        // A failing settings write: no "updated", nothing sent.
        auto broken = newController(std::make_shared<FailingStore>());
        SettingPageModel page2(broken, m_moderation.get());
        // The spy still holds the toast of the first failure, while the pop count is left running
        // and must stay 0 over both.
        toasts.clear();
        QVERIFY(await(page2.saveSettings()).isFailure());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("disk full"));
        QCOMPARE(popped.size(), 0);
    }

    void outsideARoomNothingIsSent()
    {
        const QString path = m_dir->filePath(QStringLiteral("entry.wav"));
        writeWav(path, 3000);
        auto c = newController();
        SettingPageModel page(c, m_moderation.get());
        awaitVoid(c->audioPicked({QUrl::fromLocalFile(path)}));
        // Without a call to enterRoom() the save still succeeds, but the picked sound is neither
        // sent nor stored as "mic_audio".
        QVERIFY(await(page.saveSettings()).isSuccess());
        QCOMPARE(received().size(), 0);
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue("mic_audio")).value(), QString());
    }

    void safetySection()
    {
        auto c = newController();
        SettingPageModel page(c, m_moderation.get());
        // The testers check the models' consistency on each change signal, so they must stay alive
        // while rows are added and removed below.
        QAbstractItemModelTester tester(page.blockedUsers(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester tiles(page.generalTiles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(page.blockedSubtitle(), QStringLiteral("إجمالي المحظورين: 0 / Manage accounts you blocked"));
        // Not every one of the 11 settings has a tile; RSM and PSS, for instance, are absent, as
        // the page test confirms.
        QCOMPARE(page.generalTiles()->rowCount(), 8);

        QSignalSpy changed(&page, &SettingPageModel::blockedChanged);
        m_moderation->blockUser("u1", "سارة");
        m_moderation->blockUser("u2", QString());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(page.blockedCount(), 2);
        // The count follows the moderation service directly, whereas the list is refreshed here
        // before its rows are read. Unblocking through the page below needs no such call.
        page.refreshBlockedUsers();
        QCOMPARE(page.blockedUsers()->rowCount(), 2);
        const QModelIndex second = page.blockedUsers()->index(1);
        // A user blocked without a name is titled by id.
        QCOMPARE(second.data(BlockedUsersModel::TitleRole).toString(), QStringLiteral("User #u2"));
        QCOMPARE(second.data(BlockedUsersModel::SubtitleRole).toString(), QStringLiteral("ID: u2"));
        page.unblock("u1");
        page.unblock("u2");
        QCOMPARE(page.blockedUsers()->rowCount(), 0);
        QCOMPARE(page.blockedCount(), 0);

        // Links reach the system only for http, https and mailto.
        QList<QUrl> opened;
        // The opener is static and outlives the page, and this one captures a local list by
        // reference. It therefore has to be cleared before the test returns.
        SettingPageModel::setLinkOpener([&](const QUrl& u) { opened << u; return true; });
        QVERIFY(!SettingPageModel::openLink(QUrl("file:///etc/passwd")));
        QVERIFY(!SettingPageModel::openLink(QUrl("javascript:alert(1)")));
        QVERIFY(SettingPageModel::openLink(QUrl("mailto:a@b.c")));
        // Only the digits are kept for the link: " +966 50-000 " becomes 96650000.
        qputenv("MORVEX_SUPPORT_PHONE", " +966 50-000 ");
        page.contactSupport();
        qunsetenv("MORVEX_SUPPORT_PHONE");
        // One mailto link and one support link; the file and javascript URLs never got as far as
        // the opener.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last().scheme(), QStringLiteral("https"));
        QVERIFY(opened.last().toString().contains("96650000"));
        SettingPageModel::setLinkOpener({});

        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        page.openTerms();
        QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/agreement"));
        QCOMPARE(pushed.at(0).at(1).toMap().value("viewOnly").toBool(), true);
    }

    void pageOffscreen_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("windowId");
        QTest::newRow("ar pushed") << "ar" << QString();
        QTest::newRow("en pushed") << "en" << QString();
        // A row with a window id shows the page in a window of its own, where there is no route to
        // go back to and the back button is hidden.
        QTest::newRow("ar secondary") << "ar" << "w-1";
    }

    void pageOffscreen()
    {
        QFETCH(QString, locale);
        QFETCH(QString, windowId);
        QVERIFY(m_loc->setLocale(locale));
        // The page uses the run's moderation service.
        UserModerationService::instance().blockUser("u9", "Ali");
        // The service is shared by the whole run. The guard also runs when a check returns early,
        // so the next row starts without this user and its subtitle again counts 1.
        auto unblock = qScopeGuard([] { UserModerationService::instance().unblockUser("u9"); });
        // The page gets no controller among its initial properties, so one must be registered
        // before the page is created.
        SettingController::registerInstance(newController());

        // Declaration order matters: locals are destroyed in reverse, so the page goes first, then
        // the frame, the window and at last the engine they depend on.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(1002, 680);
        QQmlComponent frame(&engine);
        frame.setData(kFrame, QUrl());
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(frame.create()));
        QVERIFY(root);
        // This sets only the visual parent; the unique_ptr still owns the frame.
        root->setParentItem(window.contentItem());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Setting/SettingPage.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Initial properties are set before creation completes, so the page has its parent and
        // window id from the start instead of changing mode afterwards.
        std::unique_ptr<QQuickItem> pageItem(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"parent", QVariant::fromValue<QObject*>(root.get())},
             {"mainColor", QColor(20, 60, 110)},
             {"secondColor", QColor(13, 59, 102)},
             {"windowId", windowId}})));
        QVERIFY2(pageItem, qPrintable(component.errorString()));
        pageItem->setSize(root->size());
        window.show();
        // The grabs below need a window that is really shown and rendering.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* back = pageItem->findChild<QQuickItem*>("backButton");
        QVERIFY(back);
        QCOMPARE(back->isVisible(), windowId.isEmpty());
        QVERIFY(pageItem->findChild<QQuickItem*>("closeButton")->isVisible());
        QCOMPARE(pageItem->findChild<QQuickItem*>("pageTitle")->property("text").toString(),
                 locale == "ar" ? QStringLiteral("الاعدادات") : QStringLiteral("Settings"));
        QCOMPARE(pageItem->findChild<QQuickItem*>("micFileName")->property("text").toString(), QStringLiteral("app default"));
        QCOMPARE(pageItem->findChild<QQuickItem*>("fontSizeText")->property("text").toString(), QStringLiteral("14 px"));
        QVERIFY(pageItem->findChild<QQuickItem*>("blockedSubtitle")->property("text").toString().contains(": 1 /"));
        // Tiles are Repeater delegates, so findItem() walks the visual tree where findChild()
        // would miss them.
        QVERIFY(findItem(pageItem.get(), "generalTile_FES"));
        QVERIFY(findItem(pageItem.get(), "generalTile_RRN"));
        QVERIFY(!findItem(pageItem.get(), "generalTile_RSM"));
        QVERIFY(!findItem(pageItem.get(), "generalTile_PSS"));
        // The build shown is the one the room entry sends as "version".
        QCOMPARE(findItem(pageItem.get(), "buildText")->property("text").toString(), QStringLiteral("Build ") + appBuildNumber());

        // Makes the row name fit for a file name: "ar pushed" gives setting_ar_pushed_top.png.
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
        QTest::qWait(200);
        QVERIFY(window.grabWindow().save(screensDir() + "/setting_" + tag + "_top.png"));
        auto* scroll = pageItem->findChild<QQuickItem*>("settingScroll");
        // The furthest scroll position is the content height less the visible height: 1700 in a
        // view of 600 gives 1100, and the middle picture is then taken at 495.
        const double maxY = scroll->property("contentHeight").toDouble() - scroll->height();
        scroll->setProperty("contentY", maxY * 0.45);
        QTest::qWait(100);
        QVERIFY(window.grabWindow().save(screensDir() + "/setting_" + tag + "_middle.png"));
        scroll->setProperty("contentY", maxY);
        QTest::qWait(100);
        QVERIFY(window.grabWindow().save(screensDir() + "/setting_" + tag + "_bottom.png"));

        // Switching the language from the page works at once and stays.
        auto* english = pageItem->findChild<QQuickItem*>("englishCard");
        QVERIFY(english);
        SettingPageModel* model = pageItem->property("model").value<SettingPageModel*>();
        // In the Arabic rows this is a real switch while the page is open, so the card's selected
        // state must follow without the page being rebuilt.
        model->selectLanguage(1);
        QCOMPARE(m_loc->locale(), QStringLiteral("en"));
        QVERIFY(english->property("selected").toBool());
    }
};

// Generates main() with the application object the tests need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
