// The saved accounts over a real database file with protected passwords: listing, saving (one
// account per name), picking into the entry data and the protected store, deleting; the views of
// the name row, the save button and the list, offscreen in both languages.

#include "features/entry_dialog/accounts/entry_dialog_save_state.h"
#include "features/entry_dialog/accounts/saved_accounts_repo.h"
#include "features/entry_dialog/accounts/saving_user_list_model.h"

#include "core/constants/constants.h"
#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/value_protector.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "core/general_info/protected_store.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"

#include "data_protector.h"
#include "secure_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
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

// Tests the repository of saved accounts, the state behind the save button, the list model and
// their QML views against a database in a temporary folder. The setup step publishes the database
// settings, the protected store, the repository, the translations and the offered icons through
// process-wide objects, and the teardown step withdraws them, so each test starts from the same
// state. Tests write through the repository or the button, then read back through a one-shot
// query, the caches or the protected store. Results that arrive later are waited for with the
// event loop running. The view test builds a piece of the dialog from inline QML, sends it key and
// mouse events and saves pictures. MORVEX_DATA_DIR must point to the folder with the translations
// and icon pictures.
Q_IMPORT_QML_PLUGIN(Morvex_EntryAccountsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// Keeps this thread's event loop running while it waits, so a future whose result is delivered
// through that loop can still finish; a blocking wait could hang on it.
template <typename T>
T await(QFuture<T> future)
{
    // After 10 seconds qFatal aborts the whole run, because there is no T to hand back to the
    // caller.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        qFatal("a future did not finish in time");
    return future.result();
}

// Joins DataProtector to the interface the database expects, with a random key per object. A value
// protected by one object can't be read by another, so a test has to write and read with the same
// one; init() makes one for each test.
class KeyProtector : public ValueProtector {
public:
    KeyProtector()
    {
        QByteArray key(32, Qt::Uninitialized);
        // fillRange counts elements, not bytes: 8 values of 4 bytes fill the 32 bytes exactly. The
        // buffer starts uninitialised, so a smaller count would leave part of the key unset, and a
        // larger one would write past its end.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
        m_protector = std::make_unique<DataProtector>(key);
    }
    std::optional<QByteArray> protect(const QByteArray& plain) override { return m_protector->protect(plain); }
    std::optional<QByteArray> unprotect(const QByteArray& value) override { return m_protector->unprotect(value); }

private:
    std::unique_ptr<DataProtector> m_protector;
};

// Fails every write, to show the failure texts.
class BrokenProtector : public ValueProtector {
public:
    // An empty optional means that protecting failed, which differs from a present but empty
    // QByteArray.
    std::optional<QByteArray> protect(const QByteArray&) override { return std::nullopt; }
    std::optional<QByteArray> unprotect(const QByteArray&) override { return std::nullopt; }
};

// The pictures go beside the data folder, not into it: with MORVEX_DATA_DIR at /b/data the result
// is /b/screens. mkpath also succeeds when the folder exists, so calling this for each picture is
// fine.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Maps icon keys to picture files. A key that isn't here gives an empty file name, so iconPath()
// would then end at the folder.
const QMap<QString, QString> kIconFiles{{"i1", "star1.png"}, {"i2", "clock.png"}, {"i3", "group.png"}};

// Gives the file as a URL in text form, the same text listPickAndDelete() expects from the model's
// IconPathRole.
QString iconPath(const QString& key)
{
    return QUrl::fromLocalFile(qEnvironmentVariable("MORVEX_DATA_DIR") + "/assets/images/icons/" + kIconFiles.value(key)).toString();
}

// The id and the key differ on purpose of the checks: key "i1" has the id "id-i1", so code that
// took one for the other would fail the comparisons with "i1".
QJsonObject icon(const QString& key)
{
    return QJsonObject{{"_id", "id-" + key}, {"key", key}, {"path", iconPath(key)}};
}

// Items by name through the visual tree: delegates and popups have no QObject parent there.
QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    // Depth first, with the starting item included; the first match in child order wins. Null
    // means not found, and callers poll on that while a popup is still being built.
    if (from->objectName() == name)
        return from;
    // Follows childItems(), the visual children, so the result doesn't depend on who owns an item.
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// The entry dialog's part that these views live in: the name row with its password fields and
// the save button, mirrored in Arabic as the window is.
const QByteArray kDialog = R"(
import QtQuick
import QtQuick.Controls.Basic
import Morvex.EntryAccounts
import Morvex.Localization
Rectangle {
    width: 700
    height: 500
    color: "#F5F5F5"
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
    property alias row: row
    Column {
        x: 150; y: 40; width: 400; spacing: 6
        UserName {
            id: row
            width: parent.width
            initialText: "Ruv"
            roomPasswordField: roomPassword
            filePasswordField: filePassword
        }
        TextField { id: roomPassword; objectName: "roomPasswordField"; width: parent.width; echoMode: TextInput.Password; text: "rp-typed" }
        TextField { id: filePassword; objectName: "filePasswordField"; width: parent.width; echoMode: TextInput.Password; text: "up-typed" }
        EntryDialogSaveBtn {
            nameField: row.nameField
            roomPasswordField: roomPassword
            filePasswordField: filePassword
        }
    }
}
)";

} // namespace

// Qt Test finds the private slots by name: initTestCase() runs once, init() and cleanup() around
// each test function and each of its data rows, and a slot ending in _data supplies the rows of
// its namesake. The members below are rebuilt in init(), so no test may rely on what another one
// stored.
class TestSavedAccounts : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<SecureStore> m_store;
    // Shared with the repository, which is built on it, so resetting this pointer alone doesn't
    // close the database.
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<SavedAccountsRepo> m_repo;
    // Localization gets this as a raw pointer, so the settings must outlive m_loc; the order of
    // declaration keeps that true on destruction as well.
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;

    // The name isn't set by these tests; it has to match the file the database builder creates in
    // the folder given in init(), or opening it in saveReplaceAndProtectAtRest() fails.
    QString dbPath() const { return m_dir->filePath(QStringLiteral("gg6.db")); }
    // Reads the stored value back through a new LocalSecureKeyValueDBImpl, so it checks what was
    // written and not the GeneralInfo caches. The result must be a success, since value() is taken
    // directly.
    QString stored(const QString& key) { return await(LocalSecureKeyValueDBImpl().getValue(key)).value(); }

    // Turns the live query into a single read: it subscribes, waits for the first delivery and
    // returns that list. The subscription ends with the function.
    QList<SavingUserModel> listOnce()
    {
        QObject context;
        // Declared before the subscription and so destroyed after it, because the callback writes
        // here by reference.
        std::optional<Result<QList<SavingUserModel>>> got;
        auto sub = m_repo->watchUserModelList(&context, [&](const Result<QList<SavingUserModel>>& r) { got = r; });
        if (!QTest::qWaitFor([&] { return got.has_value(); }, 10000))
            qFatal("no list");
        return got->value();
    }

    // A failed QVERIFY leaves just this helper: the test is marked as failed, but its caller runs
    // on.
    void useLocale(const QString& locale) { QVERIFY(m_loc->setLocale(locale)); }

private slots:
    // Fonts belong to the whole process, so once before the first test is enough.
    void initTestCase() { Fonts::install(); }

    // The order matters: the folder comes first because the store, the database and the settings
    // put their files in it, and the database comes before the repository built on it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SecureStoreOptions o;
        o.filePath = m_dir->filePath(QStringLiteral("settings.store"));
        o.useKeychain = false;
        m_store = std::make_shared<SecureStore>(o);
        ProtectedStore::setInstance(m_store);
        // The folder and the protector are process-wide settings of the factory and have to be set
        // before build() below uses them.
        AppDatabaseFactory::setDatabasesFolder(m_dir->path());
        AppDatabaseFactory::setValueProtector(std::make_shared<KeyProtector>());
        const auto opened = await(AppDatabaseFactory::databaseBuilder().build());
        // error() is asked for only after a failure; on success the message is an empty text.
        QVERIFY2(opened.isSuccess(), qPrintable(opened.isSuccess() ? QString() : opened.error()));
        m_db = opened.value();
        m_repo = std::make_shared<SavedAccountsRepo>(m_db);
        // The lambda holds its own shared pointer, so the repository, and the database with it,
        // stays alive until the locator is reset, even after m_repo is released.
        appServiceLocator().registerFactory<SavedAccountsRepo>([repo = m_repo] { return repo; });
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        // The first icon, "i1", is the one shown for unknown keys, while the user's current icon
        // is "i2". The two differ so that tests can tell the fallback from the current choice.
        Constants::enterIcons() = {icon("i1"), icon("i2"), icon("i3")};
        GeneralInfo::userIcon = RemoteEnterIconData::fromJson(icon("i2"));
        // These caches are static and would otherwise carry an account picked in an earlier test
        // into this one.
        GeneralInfo::cachedUserName.reset();
        GeneralInfo::cachedRoomPassword.reset();
        GeneralInfo::cachedUserPassword.reset();
    }

    // Takes things apart from the users down to what they use: the locator lets go of the
    // repository first, the current translation is cleared before its object is destroyed, and the
    // folder goes last, after the objects that keep files in it. Members a test has already reset
    // are fine here, since resetting an empty pointer does nothing.
    void cleanup()
    {
        appServiceLocator().reset();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_repo.reset();
        m_db.reset();
        AppDatabaseFactory::setValueProtector(nullptr);
        AppDatabaseFactory::setDatabasesFolder(QString());
        ProtectedStore::setInstance(nullptr);
        m_store.reset();
        m_dir.reset();
    }

    // Two saves under "Ruv" and one under an Arabic name must leave two accounts, not three: the
    // name identifies the account, and a later save replaces the passwords.
    void saveReplaceAndProtectAtRest()
    {
        EntryDialogSaveState button(m_repo);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);

        // An empty name stores nothing and says nothing.
        button.save(QString(), "x", "y");
        QVERIFY(!button.isSaving());
        QCOMPARE(toasts.size(), 0);

        button.save("Ruv", "room-secret-1", "file-secret-1");
        // The flag has to be set before save() returns, with no event loop in between; that is
        // what makes it possible to refuse the second tap on the next line.
        QVERIFY(button.isSaving());
        button.save("Other", "a", "b"); // a second tap while saving does nothing
        QTRY_VERIFY(!button.isSaving());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("Information Saved"));
        button.save("Ruv", "room-secret-2", "file-secret-2");
        QTRY_VERIFY(!button.isSaving());
        button.save(QStringLiteral("علي"), "", "");
        QTRY_VERIFY(!button.isSaving());

        const QList<SavingUserModel> users = listOnce();
        QCOMPARE(users.size(), 2);
        // The replaced account keeps its first place and holds the second pair of passwords. Its
        // icon "i2" comes from GeneralInfo::userIcon, as save() takes no icon.
        QCOMPARE(users.at(0), (SavingUserModel{"Ruv", "i2", "room-secret-2", "file-secret-2"}));
        // Empty passwords are a valid account and come back as empty texts, not as a failure.
        QCOMPARE(users.at(1), (SavingUserModel{QStringLiteral("علي"), "i2", "", ""}));

        // The passwords cannot be read in the file itself.
        m_db.reset();
        m_repo.reset();
        appServiceLocator().reset();
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Finding the readable name proves that the bytes read do hold the account, which gives
        // the two absence checks below their meaning.
        QVERIFY(bytes.contains("Ruv"));
        // The common start of both passwords is searched, so this covers "room-secret-1", which
        // was replaced, as well as "room-secret-2".
        QVERIFY(!bytes.contains("room-secret"));
        QVERIFY(!bytes.contains("file-secret"));
    }

    // The texts are written out here and not looked up, so a change of wording in the translations
    // needs the same change in these rows.
    void saveFailureText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("ar") << "ar" << QStringLiteral("تعذر حفظ البيانات، حاول مرة أخرى");
        QTest::newRow("en") << "en" << QStringLiteral("Could not save the account. Please try again.");
    }
    void saveFailureText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        useLocale(locale);
        // The protector is replaced for this one builder. The factory keeps the working one, so
        // m_repo can still read the same database at the end.
        const auto opened = await(AppDatabaseFactory::databaseBuilder().withValueProtector(std::make_shared<BrokenProtector>()).build());
        QVERIFY(opened.isSuccess());
        EntryDialogSaveState button(std::make_shared<SavedAccountsRepo>(opened.value()));
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        button.save("Ruv", "pw", "pw");
        QTRY_VERIFY(!button.isSaving());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), text);
        // The third argument of the toast is its colour as text; name() brings the constant to the
        // same "#rrggbb" form.
        QCOMPARE(toasts.first().at(2).toString(), QColor(Constants::kToastGrey).name());
        // A refused password must stop the whole write: no account may remain that has a name but
        // no passwords.
        QVERIFY(listOnce().isEmpty());
    }

    // Follows three accounts through the model: loading, picking the middle one, then deleting the
    // first.
    void listPickAndDelete()
    {
        QVERIFY(await(m_repo->saveUserModel({"first", "i3", "rp1", "up1"})).isSuccess());
        // "gone-key" isn't among the offered icons. The repository accepts it as it is; the model
        // replaces it when the account is shown and picked.
        QVERIFY(await(m_repo->saveUserModel({"second", "gone-key", "rp2", "up2"})).isSuccess());
        QVERIFY(await(m_repo->saveUserModel({"third", "i1", "rp3", "up3"})).isSuccess());

        SavingUserListModel list(m_repo);
        // Attached before start(), so it also watches the rows being inserted and reports
        // inconsistent model signals as test failures.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!list.loaded());
        list.start();
        QTRY_COMPARE(list.rowCount(), 3);
        QVERIFY(list.loadErrorText().isEmpty());
        const auto cell = [&](int row, int role) { return list.data(list.index(row), role); };
        QCOMPARE(cell(0, SavingUserListModel::NameRole).toString(), QStringLiteral("first"));
        QCOMPARE(cell(0, SavingUserListModel::IconPathRole).toString(), iconPath("i3"));
        // An icon key no longer offered shows the first icon.
        QCOMPARE(cell(1, SavingUserListModel::IconKeyRole).toString(), QStringLiteral("i1"));

        // Picking sets the cache at once and the protected store soon after.
        QSignalSpy close(&list, &SavingUserListModel::closeRequested);
        list.pick(1);
        QCOMPARE(close.size(), 1);
        // The caches are compared without waiting, because the fields read them as soon as the
        // dialog part closes the list; the stored values further down are polled.
        QCOMPARE(GeneralInfo::cachedUserName.value_or(""), QStringLiteral("second"));
        QCOMPARE(GeneralInfo::cachedRoomPassword.value_or(""), QStringLiteral("rp2"));
        QCOMPARE(GeneralInfo::cachedUserPassword.value_or(""), QStringLiteral("up2"));
        // The pick takes the icon that was shown, "i1", and not the stored "gone-key", so an icon
        // that is no longer offered doesn't get back into the entry data.
        QCOMPARE(GeneralInfo::userIcon.key.value_or(""), QStringLiteral("i1"));
        QTRY_COMPARE(stored("userName"), QStringLiteral("second"));
        QTRY_COMPARE(stored("roomPassword"), QStringLiteral("rp2"));
        QTRY_COMPARE(stored("userPassword"), QStringLiteral("up2"));
        QTRY_COMPARE(stored("userEnterIcon"), QStringLiteral("i1"));

        // Deleting drops the row at once; a second tap meanwhile does nothing.
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        list.remove(0);
        // Right after the call the row is still there, marked as being deleted; it leaves the
        // model later, which is why the row count below is polled.
        QVERIFY(cell(0, SavingUserListModel::DeletingRole).toBool());
        list.remove(0);
        QTRY_COMPARE(list.rowCount(), 2);
        QCOMPARE(cell(0, SavingUserListModel::NameRole).toString(), QStringLiteral("second"));
        QCOMPARE(cell(1, SavingUserListModel::NameRole).toString(), QStringLiteral("third"));
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("Deleted Successfully"));
        // Row 0 is now "second". The mark belongs to the account and not to the row number, so it
        // must not pass to the account that moved up.
        QVERIFY(!cell(0, SavingUserListModel::DeletingRole).toBool());
        QCOMPARE(listOnce().size(), 2);
    }

    // Without a repository start() ends at once, so nothing is polled here. loaded() is true
    // although loading failed: it says that the attempt is over, and the error text tells the two
    // outcomes apart.
    void loadErrorText()
    {
        useLocale("ar");
        SavingUserListModel list{std::shared_ptr<SavedAccountsRepo>()};
        list.start();
        QVERIFY(list.loaded());
        QCOMPARE(list.loadErrorText(), QStringLiteral("تعذر تحميل الحسابات المحفوظة"));
        QCOMPARE(list.rowCount(), 0);
    }

    // With no icons there is no first one to fall back on: iconFor() gives nothing, the path is
    // empty, and a pick sets the account's data but leaves the current icon alone. The next init()
    // restores the list.
    void noIconsOffered()
    {
        Constants::enterIcons().clear();
        QVERIFY(!SavingUserListModel::iconFor("i1").has_value());
        QVERIFY(await(m_repo->saveUserModel({"solo", "i1", "a", "b"})).isSuccess());
        SavingUserListModel list(m_repo);
        list.start();
        QTRY_COMPARE(list.rowCount(), 1);
        QVERIFY(list.data(list.index(0), SavingUserListModel::IconPathRole).toString().isEmpty());
        list.pick(0);
        QCOMPARE(GeneralInfo::userIcon.key.value_or(""), QStringLiteral("i2")); // unchanged
    }

    void views_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    // One pass through the views as a user goes: edit the name, save it as an account, open the
    // list and pick another account. The steps build on each other, so their order has to stay.
    void views()
    {
        QFETCH(QString, locale);
        useLocale(locale);
        QVERIFY(await(m_repo->saveUserModel({"Layla", "i1", "lrp", "lup"})).isSuccess());
        QVERIFY(await(m_repo->saveUserModel({QStringLiteral("أحمد"), "i3", "arp", "aup"})).isSuccess());

        QQmlEngine engine;
        // The Morvex modules linked in by the plugin lines at the top are looked up under this
        // resource path.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(700, 500);
        QQmlComponent component(&engine);
        component.setData(kDialog, QUrl());
        // Declared after the engine, the window and the component, so it is destroyed before them.
        // setParentItem() below sets the visual parent only and doesn't take over ownership.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Searches from the window's content item and not from root, because the list's popup
        // isn't placed under root.
        const auto find = [&](const char* name) { return findItem(window.contentItem(), QString::fromLatin1(name)); };

        QQuickItem* nameField = find("userNameField");
        QVERIFY(nameField);
        QCOMPARE(nameField->property("text").toString(), QStringLiteral("Ruv"));

        // Typing a hidden character and an emoji: cleaned, with the message under the row.
        nameField->forceActiveFocus();
        // Moves the cursor behind "Ruv", so the typed characters are appended.
        QTest::keyClick(&window, Qt::Key_End);
        // The events are built by hand because the zero-width joiner U+200D has no key of its own;
        // the character travels as the event's text. Of the two characters only "a" may stay,
        // giving "Ruva".
        for (const QChar c : QStringLiteral("a\u200D")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window, &press);
        }
        QCOMPARE(nameField->property("text").toString(), QStringLiteral("Ruva"));
        QQuickItem* message = find("invalidNameMessage");
        // The emoji lies outside the 16-bit range and takes two QChar units, so it can't be sent
        // by the loop above; it is set as part of the text, which must be put right before the
        // next line reads it.
        nameField->setProperty("text", QStringLiteral("Ruva") + QString::fromUcs4(U"\U0001F600"));
        QCOMPARE(nameField->property("text").toString(), QStringLiteral("Ruva"));
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->property("text").toString(), m_loc->translate("InvalidRoomEntryName"));
        QTRY_COMPARE(stored("userName"), QStringLiteral("Ruva"));
        grab(window, "entry_name_row_message_" + locale);

        // Save the fields as an account.
        QQuickItem* save = find("entryDialogSaveBtn");
        // The centre of the button is mapped to the scene, so the click also lands on it in the
        // mirrored Arabic layout.
        QTest::mouseClick(&window, Qt::LeftButton, {}, save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        // Two accounts were stored at the start and "Ruva" is the third. The query is run again on
        // each try until the save has gone through.
        QTRY_COMPARE(listOnce().size(), 3);

        // Open the list, pick "Layla": the fields follow the cache.
        QQuickItem* arrow = find("saveUserButton");
        QTest::mouseClick(&window, Qt::LeftButton, {}, arrow->mapToScene(QPointF(arrow->width() / 2, arrow->height() / 2)).toPoint());
        QQuickItem* row = nullptr;
        // The assignment sits inside the polled condition because the row doesn't exist until the
        // popup has built it; row then keeps the item found by the last try.
        QTRY_VERIFY((row = find("savingUserRow_Layla")) != nullptr);
        QTRY_VERIFY(find("savingUserRow_Ruva") != nullptr);
        QTest::qWait(200);
        grab(window, "saved_accounts_list_" + locale);
        // Searches inside Layla's row: the name "pickAccount" doesn't tell the accounts apart, so
        // a search from the window would stop at the first match.
        QQuickItem* pick = findItem(row, "pickAccount");
        QTest::mouseClick(&window, Qt::LeftButton, {}, pick->mapToScene(QPointF(pick->width() / 2, pick->height() / 2)).toPoint());
        QTRY_COMPARE(nameField->property("text").toString(), QStringLiteral("Layla"));
        // The fields and the icon follow the pick one after another, not in one step.
        QTRY_COMPARE(find("roomPasswordField")->property("text").toString(), QStringLiteral("lrp"));
        QTRY_COMPARE(find("filePasswordField")->property("text").toString(), QStringLiteral("lup"));
        QTRY_COMPARE(GeneralInfo::userIcon.key.value_or(""), QStringLiteral("i1"));
    }

private:
    // Pictures of the same name are overwritten, so names carry the locale. As in useLocale(), a
    // failed check here ends the helper and not the calling test.
    static void grab(QQuickWindow& window, const QString& name)
    {
        const QImage shot = window.grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(screensDir() + "/" + name + ".png"));
    }
};

// Supplies main() with the application object and runs the slots. The moc output is included below
// because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestSavedAccounts)
#include "tst_saved_accounts.moc"
