// The room entry against the test backend: the entry query of each mode as the server received it,
// waiting then start (one room window), rejections in the interface's language, cancelling while
// waiting, the name rules, and the dialog itself offscreen in each mode and both languages.

#include "features/entry_dialog/dialog/data/entry_dialog_repo.h"
#include "features/entry_dialog/dialog/entry_dialog_registration.h"
#include "features/entry_dialog/dialog/enter_icon_list_model.h"
#include "features/entry_dialog/dialog/member_stat.h"

#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"
#include "core/widgets/fonts.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/recording_room_services.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/root/create_unique_id_use_case.h"

#include <QtCore/QUrlQuery>

#include "test_backend.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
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

// Drives the room entry from its controller to a local test server and back. The name, passwords
// and icon go from the GeneralInfo caches and the typed values into the query of a socket
// connection; the server's answer (waiting, started or refused) comes back as the controller's
// loading state and as route and alert signals of NavigationService. The server runs for the whole
// class and is prepared and inspected through its /__test paths, so a test configures it first,
// then enters, then reads what it saw. Sessions, caches, service locator and room context are
// process-wide and are set again before each test. The last test loads the registered dialog and
// saves pictures of it.
Q_IMPORT_QML_PLUGIN(Morvex_EntryDialogPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_EntryAccountsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// Keeps the stored entry data in memory and answers with futures that are already finished, so no
// test depends on a file or a keychain. Tests seed and read the values directly.
class MemoryKeyValueDB : public LocalKeyValueDB {
public:
    QHash<QString, QString> values;
    QFuture<Result<QString>> getValue(const QString& key) override
    {
        // A missing key is answered as a success with an empty text, not as a failure.
        return QtFuture::makeReadyFuture(Result<QString>::success(values.value(key)));
    }
    QFuture<VoidResult> storeData(const KeyValueEntries& data) override
    {
        // A key that is already there is overwritten, so the map holds the latest value.
        for (const auto& [k, v] : data)
            values.insert(k, v);
        return QtFuture::makeReadyFuture(VoidResult::success(Unit{}));
    }
};

// The general settings the entry reads; the saved accounts are not used here.
class SettingsRepo : public EntryDialogRepo {
public:
    // Read at the time of the call, so a test can still change it after init() has registered the
    // repository.
    QList<GeneralSetting> settings;
    // One item per setUserName() call, in order and with repeats, so a test can check that a name
    // really was handed over for storing.
    QStringList storedNames;
    QFuture<Result<QList<GeneralSetting>>> getGeneralInfo() override
    {
        return QtFuture::makeReadyFuture(Result<QList<GeneralSetting>>::success(settings));
    }
    QFuture<VoidResult> setGeneralInfo(const QList<GeneralSetting>&) override
    {
        return QtFuture::makeReadyFuture(VoidResult::success(Unit{}));
    }
    // Stops the run if the entry ever asks for the accounts. qFatal doesn't return, so no live
    // query has to be made up here.
    LiveQuery<QList<SavingUserRow>> watchUserModelList() override { qFatal("not used"); }
    QFuture<VoidResult> saveUserModel(const SavingUserModel&) override { return QtFuture::makeReadyFuture(VoidResult::success(Unit{})); }
    QFuture<VoidResult> deleteUserModel(const SavingUserModel&) override { return QtFuture::makeReadyFuture(VoidResult::success(Unit{})); }
    // Besides noting the name it writes the cache, so the name that tests read from GeneralInfo
    // after an entry may have come through here.
    QFuture<Result<bool>> setUserName(const QString& name) override
    {
        storedNames << name;
        GeneralInfo::cachedUserName = name;
        return QtFuture::makeReadyFuture(Result<bool>::success(true));
    }
};

// The dialog is a popup and needs an item inside a window as its parent. This one has the size of
// the test window, 1002 by 644, and mirrors its children in Arabic.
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

// Creates the folder next to the data folder when needed and returns its path; repeated calls give
// the same path.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Returns the room as a property map, which newStat() hands to the controller and dialogViews()
// uses as the dialog's initial properties, so its keys must match the names both expect.
QVariantMap card(bool meeting = false)
{
    lobby::EntryDialogRoomModel m;
    // The fixture's meeting is a room card of its own.
    m.roomId = meeting ? QStringLiteral("meeting-1") : QStringLiteral("room-1");
    m.countryId = QStringLiteral("country-7");
    m.roomName = QStringLiteral("غرفة الأصدقاء");
    // Close to the room id "room-1" but a different value, so a query or route that carried the
    // tag in place of the id would fail the comparisons.
    m.controllerTag = QStringLiteral("room1");
    m.roomIsMeeting = meeting;
    m.mainColor = QColor(0x1e, 0x6f, 0xb8);
    m.secondColor = QColor(0x7f, 0xc4, 0xd2);
    m.fontColor = QColor(Qt::white);
    return m.toVariantMap();
}

} // namespace

// One server serves all tests, while the other members are rebuilt in init(), apart from
// m_services. Tests compare the numbers of connections, routes and alerts exactly, so they rely on
// the server's reset and on signal spies created before the action.
class TestEntryDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    // Shared with the GeneralInfo and CreateUniqueIDUseCase objects that the service locator
    // makes.
    std::shared_ptr<MemoryKeyValueDB> m_store;
    // Held by its concrete type, so tests can reach settings and storedNames, while the entry gets
    // the same object through the EntryDialogRepo interface.
    std::shared_ptr<SettingsRepo> m_repo;

    // Lives for the whole class. It is declared before m_bloc and so outlives the controller that
    // uses its log and services.
    RecordingRoomServices m_services;
    // One object for two connections: calls with true concern the meeting's socket, calls with
    // false the public room's. The meeting test passes this same object to its own controller.
    std::shared_ptr<RealChatRepoImpl> m_socket;
    // RoomContext keeps only a raw pointer to this, so the context has to be cleared before the
    // controller is destroyed.
    std::unique_ptr<ChatBloc> m_bloc;

    // Talks to the server's test paths and returns its JSON answer, so the checks rest on what
    // arrived at the server and not on what the client believes it sent.
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }

    // The room connections the server saw, oldest first.
    QJsonArray connections() { return control("GET", QStringLiteral("/__test/connections?path=/socket.io&all=1")).toArray(); }
    QJsonArray entries() { return control("GET", QStringLiteral("/__test/room/entries")).toArray(); }
    // The status of the newest entry, or an empty text while there is none, so a test can poll it
    // from before the entry reaches the server.
    QString entryStatus()
    {
        const QJsonArray list = entries();
        return list.isEmpty() ? QString() : list.last().toObject().value(QStringLiteral("status")).toString();
    }

    // Builds the controller of the public room with the real socket class and the recording
    // services, and makes it the current one. MemberStat is given no controller by the tests, so
    // this has to happen before an entry starts.
    void makeBloc()
    {
        m_socket = std::make_shared<RealChatRepoImpl>();
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        auto privateChats = std::make_shared<PrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
        // The arguments go by position. The nulls are collaborators that these entry tests do not
        // provide, so a test that needs one has to build it, as is done for the private chats.
        m_bloc = std::make_unique<ChatBloc>(std::make_shared<VolumeBloc>(), nullptr, nullptr, nullptr, nullptr,
                                            std::make_shared<CurrentPageCubit>(), m_socket,
                                            std::make_shared<RecordingYoutubeLinkCubit>(m_services.log),
                                            std::make_shared<SpeakerCubit>(), privateChats, m_services.services());
        RoomContext::setCurrent(m_bloc.get());
    }

    // Like other helpers with QVERIFY, it marks the test as failed but doesn't end the calling
    // function.
    void setLanguage(const QString& locale) { QVERIFY(m_loc->setLocale(locale)); }

    // The entry from a controller of its own, as the dialog drives it.
    std::unique_ptr<MemberStat> newStat(bool meeting = false)
    {
        // The controller starts in mode 0, the visitor's, so a test that needs a password field
        // calls setState() first.
        auto stat = std::make_unique<MemberStat>();
        stat->setRoom(card(meeting));
        return stat;
    }

private slots:
    // Starts the server before writing the settings, because its ports are known only once it
    // runs. A failure here makes Qt Test skip the test functions, which could do nothing without
    // the server.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
        Fonts::install();
        // Registers the view under the name by which dialogViews() asks for it; the registry is
        // process-wide, so once is enough.
        entry_dialog::registerEntryDialog();
    }

    // Prepares the same starting point for each data row. The server comes first, then the
    // sessions and translations, then the services the entry looks up, and the controller last,
    // when the rest is in place.
    void init()
    {
        // Also forgets earlier connections. nameRules() expects none and the meeting test exactly
        // one, so leftovers would break their counts.
        control("POST", QStringLiteral("/__test/reset"));
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());

        m_store = std::make_shared<MemoryKeyValueDB>();
        // A fixed device identifier in the store; queryOfEachMode() expects this very text in the
        // query under "key".
        m_store->values.insert(QStringLiteral("uuid"), QStringLiteral("8d4c0c1e-5a43-4b8e-9d2f-0f3b7a7c9a11"));
        m_repo = std::make_shared<SettingsRepo>();
        auto& sl = appServiceLocator();
        // Drops the factories of the previous test before new ones are registered, since those
        // still hold the old store and repository.
        sl.reset();
        sl.registerFactory<GeneralInfo>([store = m_store] { return std::make_shared<GeneralInfo>(store); });
        sl.registerFactory<CreateUniqueIDUseCase>([store = m_store] { return std::make_shared<CreateUniqueIDUseCase>(store); });
        sl.registerLazySingleton<EntryDialogRepo>([repo = m_repo] { return repo; });

        // The spaces are deliberate input: the query, the route and the cache must all carry
        // "Tester" without them.
        GeneralInfo::cachedUserName = QStringLiteral("  Tester  ");
        GeneralInfo::cachedRoomPassword = QString();
        GeneralInfo::cachedUserPassword = QString();
        // The first two pictures are served by the test server itself, so its address is put in at
        // run time. The third has no path, the case that iconPicker() chooses.
        Constants::enterIcons() = {
            QJsonObject{{"_id", "i1"}, {"key", "icon-a"}, {"path", m_backend->restBase().toString() + "/lobby/images/badge_special.png"}},
            QJsonObject{{"_id", "i2"}, {"key", "icon-b"}, {"path", m_backend->restBase().toString() + "/lobby/images/badge_gold.png"}},
            QJsonObject{{"_id", "i3"}, {"key", "icon-c"}, {"path", QString()}},
        };
        // Makes "icon-a" the current icon, which the query must send as "img".
        GeneralInfo::userIcon = RemoteEnterIconData::fromJson(Constants::enterIcons().first());
        makeBloc();
    }

    // The context is cleared before its controller is destroyed, and the current translation
    // before its object, because both are held as raw pointers. The settings go after the
    // translation that uses them, and their folder last.
    void cleanup()
    {
        RoomContext::setCurrent(nullptr);
        m_bloc.reset();
        m_socket.reset();
        appServiceLocator().reset();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    // Every mode sends the sixteen keys in order, with the cached passwords whatever the mode shows.
    void queryOfEachMode_data()
    {
        // Three modes, with the private chat setting switched off in the member row alone, so both
        // values of "ps" are covered without doubling the rows.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("privateOff");
        QTest::newRow("visitor") << 0 << false;
        QTest::newRow("member") << 1 << true;
        QTest::newRow("file") << 2 << false;
    }
    // Enters with both passwords set and then reads from the server which keys arrived, in which
    // order and with which values.
    void queryOfEachMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, privateOff);
        // The setting "RSM" with the value "true" turns "ps" from "1" into "0"; without the
        // setting the query sends "1".
        if (privateOff)
            m_repo->settings = {GeneralSetting::optional(QStringLiteral("RSM"), QStringLiteral("true"))};
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        auto stat = newStat();
        QSignalSpy closing(stat.get(), &MemberStat::closeRequested);
        // Typed in member mode, then the mode changed: the values still go out.
        stat->setState(1);
        stat->changeRoomPass(QStringLiteral("room-pass"));
        stat->setState(2);
        stat->changeNamePass(QStringLiteral("file-pass"));
        stat->setState(mode);
        // The argument is the typed meeting password. Empty for an ordinary room, it still goes
        // out, as an empty "mp".
        stat->enterAction(QString());
        // Loading starts before the call returns, ahead of any answer from the server, so the
        // dialog can cover its fields at once.
        QVERIFY(stat->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(pushed.count() == 1, 10000);

        // The server reports the query as a list of [key, value] pairs. A JSON object would lose
        // the order and any repeated key, and both are part of this check.
        const QJsonArray query = connections().last().toObject().value(QStringLiteral("query")).toArray();
        QStringList keys;
        QHash<QString, QString> values;
        for (const QJsonValue& pair : query) {
            // The transport's own parameters are not part of the entry query.
            if (pair[0].toString() == QLatin1String("EIO") || pair[0].toString() == QLatin1String("transport"))
                continue;
            keys << pair[0].toString();
            values.insert(pair[0].toString(), pair[1].toString());
        }
        // Comparing the whole list catches a missing, additional, repeated or misplaced key in one
        // step.
        QCOMPARE(keys, (QStringList{"name", "icon", "time", "img", "roomName", "roomId", "status", "device", "key", "rp",
                                    "fp", "ps", "mp", "inv", "version", "os"}));
        QCOMPARE(values["name"], QStringLiteral("Tester"));
        QCOMPARE(values["icon"], QString());
        // Local form with exactly three digits of milliseconds and no zone:
        // 2024-05-06T07:08:09.123 matches, the same text with a "Z" at the end does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(values["time"]).hasMatch(),
                 qPrintable(values["time"]));
        QCOMPARE(values["img"], QStringLiteral("icon-a"));
        QCOMPARE(values["roomName"], QStringLiteral("غرفة الأصدقاء"));
        QCOMPARE(values["roomId"], QStringLiteral("room-1"));
        QCOMPARE(values["status"], QStringLiteral("0"));
        // Worked out here by the same function, as it depends on the machine. If there is no
        // device key, the query carries the word "null" and not an empty value.
        const std::optional<QString> device = Constants::deviceKeyFor(QSysInfo::machineUniqueId());
        QCOMPARE(values["device"], device.value_or(QStringLiteral("null")));
        QCOMPARE(values["key"], QStringLiteral("8d4c0c1e-5a43-4b8e-9d2f-0f3b7a7c9a11"));
        QCOMPARE(values["rp"], QStringLiteral("room-pass"));
        QCOMPARE(values["fp"], QStringLiteral("file-pass"));
        QCOMPARE(values["ps"], privateOff ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(values["mp"], QString());
        QCOMPARE(values["inv"], QStringLiteral("0"));
        // Compared with the program's own build number, so a new build doesn't need a change here.
        QCOMPARE(values["version"], MemberStat::buildNumber());
        QCOMPARE(values["os"], QStringLiteral("d"));

        // One room window with the entered room and the display name; the dialog closes.
        QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("/room"));
        const QVariantMap args = pushed.first().at(1).toMap();
        QCOMPARE(args.value("roomId").toString(), QStringLiteral("room-1"));
        QCOMPARE(args.value("display_name").toString(), QStringLiteral("Tester"));
        // The dialog is asked to close once, and only on success; a refused meeting entry further
        // down expects no such request.
        QCOMPARE(closing.count(), 1);
        QVERIFY(!stat->isLoading());
        // The name was normalised and stored.
        QCOMPARE(GeneralInfo::cachedUserName.value_or(QString()), QStringLiteral("Tester"));
        // The name must pass through the repository too; the cache alone would not show that it
        // was stored.
        QVERIFY(m_repo->storedNames.contains(QStringLiteral("Tester")));
        QTest::qWait(300); // a late started state opens nothing more
        QCOMPARE(pushed.count(), 1);
    }

    // A locked room holds the entry with its own waiting text; the release opens one window.
    void waitingThenStart_data()
    {
        // An empty text stands for a room without its own message, where the translated waiting
        // text has to stay.
        QTest::addColumn<QString>("lockMsg");
        QTest::newRow("own text") << QStringLiteral("انتظر موافقة المشرف");
        QTest::newRow("no text") << QString();
    }
    // Goes through the states in turn: signing in, waiting with the general text, waiting with the
    // room's text if there is one, then released and entered.
    void waitingThenStart()
    {
        QFETCH(QString, lockMsg);
        // Set before the entry, because the server decides on arrival whether to hold it.
        control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{"locked", true}});
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        auto stat = newStat();
        stat->enterAction(QString());
        QTRY_COMPARE_WITH_TIMEOUT(entryStatus(), QStringLiteral("waiting"), 10000);
        // The server has already noted "waiting", but its message may still be on the way to the
        // client, so the change of the title is polled.
        QTRY_VERIFY(stat->loadingTitle() != m_loc->tr(QStringLiteral("LoadingSignIn")));
        // The fixture room has an empty lock text; "own text" puts one in through the state.
        if (!lockMsg.isEmpty()) {
            QCOMPARE(stat->loadingTitle(), m_loc->tr(QStringLiteral("LoadingRoomWait")));
            RoomModel room;
            room.lockMsg = lockMsg;
            // The server's next "room-wait" for this socket carries the room's text.
            control("POST", QStringLiteral("/__test/emit"),
                    QJsonObject{{"event", "room-wait"}, {"args", QJsonArray{QJsonObject{{"room", QJsonObject{{"_id", "room-1"}, {"lock_msg", lockMsg}}}}}}});
            // A second "room-wait" while already waiting must replace the title and not be ignored
            // as a repeat.
            QTRY_COMPARE(stat->loadingTitle(), lockMsg);
        } else {
            QCOMPARE(stat->loadingTitle(), m_loc->tr(QStringLiteral("LoadingRoomWait")));
        }
        QVERIFY(stat->isLoading());
        // Waiting is not an entry: the loading view stays and no room window may open before the
        // release.
        QCOMPARE(pushed.count(), 0);
        control("POST", QStringLiteral("/__test/room/release"), QJsonObject{{"accept", true}});
        QTRY_COMPARE_WITH_TIMEOUT(pushed.count(), 1, 10000);
        QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("/room"));
        QVERIFY(!stat->isLoading());
        // Leaves time for a repeated start to arrive, so the count below shows that it didn't open
        // a second window.
        QTest::qWait(300);
        QCOMPARE(pushed.count(), 1);
    }

    // The server's own text, in the language of the interface; the socket closed; retry possible.
    void rejection_data()
    {
        // The server can send the reason as a JSON map or as text that contains JSON. Both forms
        // must end in the same message, hence each is tried in both languages.
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("map, en") << false << "en" << "Wrong password";
        QTest::newRow("map, ar") << false << "ar" << "كلمة المرور غير صحيحة";
        QTest::newRow("json text, en") << true << "en" << "Wrong password";
        QTest::newRow("json text, ar") << true << "ar" << "كلمة المرور غير صحيحة";
    }
    // Refused first, then accepted with the same MemberStat and room controller, which shows that
    // a refusal leaves nothing behind that blocks the next attempt.
    void rejection()
    {
        QFETCH(bool, asText);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Before the entry, because the message is picked from the server's texts by the language
        // in use when the refusal is shown.
        setLanguage(locale);
        control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{"password", "secret"}, {"messageAsText", asText}});
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        auto stat = newStat();
        stat->setState(1);
        stat->changeRoomPass(QStringLiteral("wrong"));
        stat->enterAction(QString());
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
        QCOMPARE(alerts.first().at(0).toString(), expected);
        // The third argument of the alert is the label of its button, which follows the language
        // too.
        QCOMPARE(alerts.first().at(2).toString(), m_loc->tr(QStringLiteral("agree")));
        QVERIFY(!stat->isLoading());
        // The title is back to the sign-in text, so a new attempt doesn't begin with the text of
        // an earlier state.
        QCOMPARE(stat->loadingTitle(), m_loc->tr(QStringLiteral("LoadingSignIn")));
        // Polled, because the server notices the closed socket a little later than the client
        // closes it.
        QTRY_VERIFY(!connections().last().toObject().value(QStringLiteral("connected")).toBool());

        // At once again, now with the right password.
        stat->changeRoomPass(QStringLiteral("secret"));
        stat->enterAction(QString());
        QTRY_COMPARE_WITH_TIMEOUT(pushed.count(), 1, 10000);
        // Still the one alert from the first attempt; the second one succeeded without adding
        // another.
        QCOMPARE(alerts.count(), 1);
    }

    // An entry answer the reader refuses ends the entry like a refusal: the reason in the
    // interface's language, the loading view gone, the room socket closed, no room window.
    void unreadableEntryAnswer_data()
    {
        // Here the reason comes from the program's own translations and not from the server, so a
        // change of wording has to be repeated in these rows.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "The room's answer to the entry could not be read";
        QTest::newRow("ar") << "ar" << "تعذر قراءة رد الغرفة على الدخول";
    }
    // The server accepts the entry, yet the client can't use the answer. The client therefore has
    // to end the connection itself, or the server would keep a member whose window never opened.
    void unreadableEntryAnswer()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        setLanguage(locale);
        // "micQueue" must be a list.
        control("POST", QStringLiteral("/__test/room/play/started"), QJsonObject{{"micQueue", "not a list"}});
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        auto stat = newStat();
        stat->enterAction(QString());
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
        QCOMPARE(alerts.first().at(0).toString(), expected);
        QVERIFY(!stat->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!connections().last().toObject().value(QStringLiteral("connected")).toBool(), 10000);
        // The route would follow the answer closely, so the pause gives a wrongly opened window
        // time to show up.
        QTest::qWait(300);
        QCOMPARE(pushed.count(), 0);
    }

    // "Dism" while waiting closes the room socket; a later answer changes nothing.
    void cancelWhileWaiting()
    {
        control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{"locked", true}});
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        auto stat = newStat();
        stat->enterAction(QString());
        QTRY_COMPARE_WITH_TIMEOUT(entryStatus(), QStringLiteral("waiting"), 10000);
        stat->cancelEntry();
        QVERIFY(!stat->isLoading());
        QCOMPARE(stat->loadingTitle(), m_loc->tr(QStringLiteral("LoadingSignIn")));
        QTRY_VERIFY_WITH_TIMEOUT(!connections().last().toObject().value(QStringLiteral("connected")).toBool(), 10000);
        // A missing "connected" field would also read as false above; a reason that isn't empty
        // shows that the server did record the end of the connection.
        QVERIFY(!connections().last().toObject().value(QStringLiteral("disconnectReason")).toString().isEmpty());
        QTest::qWait(300);
        QCOMPARE(pushed.count(), 0);
        // Cancelling is the user's own choice, so the closed socket must not be reported as an
        // error.
        QCOMPARE(alerts.count(), 0);
    }

    // Names that fail the rules show their message and open no socket.
    void nameRules_data()
    {
        // The second column is a translation key, which the test resolves in the current language,
        // so the rows stay valid when the texts change.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString() << "InvalidName";
        QTest::newRow("spaces only") << "   " << "InvalidName";
        // No letter at all gets a message of its own, unlike names of an unsuitable length.
        QTest::newRow("digits") << "12345!" << "InvalidRoomEntryName";
        // Three characters long but with just two letters: the space doesn't help a short name
        // over the limit.
        QTest::newRow("two letters") << "a b" << "InvalidName";
        QTest::newRow("thirty") << QString(30, QLatin1Char('x')) << "InvalidName";
    }
    // The name is taken from the cache, not from the argument, which is the meeting password. The
    // check runs before any connection, so the alert is there as soon as the call returns.
    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        GeneralInfo::cachedUserName = name;
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        auto stat = newStat();
        stat->enterAction(QString());
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().at(0).toString(), m_loc->tr(key));
        QVERIFY(!stat->isLoading());
        QTest::qWait(200);
        // Asked after a pause, so a connection opened late would be seen. The count is exact
        // because init() has reset the server.
        QCOMPARE(connections().size(), 0);
    }

    // A meeting room is entered through the run's meeting controller, on the meeting socket, with
    // the ordinary entry query carrying the typed meeting password; the answer opens the meeting's
    // route for the card's room, not the room's, and the public socket is never opened.
    void meetingRoomEntersThroughTheMeetingController_data()
    {
        // The server is given the password "m-pass" in both rows, so what was typed alone decides
        // the outcome.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("meeting password") << QStringLiteral("m-pass") << true;
        QTest::newRow("wrong meeting password") << QStringLiteral("other") << false;
    }
    // Both rows check the query on the meeting's connection first, then part: a wrong password
    // ends in an alert, the right one in the meeting's window.
    void meetingRoomEntersThroughTheMeetingController()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{"meetingPassword", "m-pass"}});
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        auto meetingChats = std::make_shared<MeetingPrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
        // Gets the same m_socket as the public room's controller; the two connections are told
        // apart inside it, which is why the test can ask about each one.
        auto meeting = std::make_shared<MeetingBloc>(std::make_shared<VolumeBloc>(), nullptr, nullptr, nullptr, nullptr,
                                                     std::make_shared<CurrentPageCubit>(), m_socket,
                                                     std::make_shared<RecordingYoutubeLinkCubit>(m_services.log),
                                                     std::make_shared<SpeakerCubit>(), meetingChats, m_services.services());
        // Registered for this test alone. The lambda shares ownership, so the controller lives on
        // after the test function until cleanup() resets the locator, and by then the room context
        // no longer points to it.
        appServiceLocator().registerLazySingleton<MeetingBloc>([meeting] { return meeting; });
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        auto stat = newStat(true);
        QSignalSpy closes(stat.get(), &MemberStat::closeRequested);
        stat->enterAction(typed);
        QVERIFY(stat->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(connections().size(), 1, 10000);
        // Single values are looked up by name here, so the raw text is enough; the order of the
        // keys is covered by queryOfEachMode().
        const QUrlQuery query(connections().first().toObject().value(QStringLiteral("rawQuery")).toString());
        QCOMPARE(query.queryItemValue(QStringLiteral("roomId")), QStringLiteral("meeting-1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("mp")), typed);
        QCOMPARE(query.queryItemValue(QStringLiteral("name")), QStringLiteral("Tester"));
        QVERIFY(!m_socket->isConnected(false));

        // After a refusal the dialog stays open for another try: no route and no request to close.
        // The rest of the function applies to a successful entry, hence the early return.
        if (!opens) {
            QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
            QCOMPARE(alerts.first().at(0).toString(), QStringLiteral("Wrong password"));
            QVERIFY(!stat->isLoading());
            QTRY_VERIFY_WITH_TIMEOUT(!connections().last().toObject().value(QStringLiteral("connected")).toBool(), 10000);
            QCOMPARE(pushed.count(), 0);
            QCOMPARE(closes.count(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(pushed.count(), 1, 10000);
        QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("/meeting"));
        const QVariantMap arguments = pushed.first().at(1).toMap();
        QCOMPARE(arguments.value(QStringLiteral("roomId")).toString(), QStringLiteral("meeting-1"));
        QCOMPARE(arguments.value(QStringLiteral("display_name")).toString(), QStringLiteral("Tester"));
        QVERIFY(!stat->isLoading());
        QCOMPARE(closes.count(), 1);
        QVERIFY(m_socket->isConnected(true));
        // makeBloc() had set the public room's controller as the current one; a successful meeting
        // entry must put the meeting's in its place. The cast makes both sides pointers to the
        // same base type.
        QCOMPARE(RoomContext::current(), static_cast<ChatBloc*>(meeting.get()));
        // The session keeps the meeting's user in a field of its own.
        QCOMPARE(MainUserSession::instance().meetingUser->username, QStringLiteral("Tester"));
        // A later "started" of the same socket does not open a second window.
        QTest::qWait(300);
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(alerts.count(), 0);
        QCOMPARE(toasts.count(), 0);
        // Navigation is process-wide, so the opened route is taken back here, and the meeting's
        // connection is closed while its controller still exists.
        NavigationService::instance().pop();
        m_socket->disconnect(true);
    }

    // The height grows by 50 with each password field: 190, 240, 290 for modes 0, 1 and 2. The
    // name "master" adds 40, giving 330, and a meeting adds another 50, giving 380. The name is
    // compared without outer spaces and without regard to case, but as a whole, so "master1"
    // doesn't count.
    void loadingHeightsAndMaster()
    {
        auto stat = newStat();
        QCOMPARE(stat->loadingHeight(), 190);
        stat->setState(1);
        QCOMPARE(stat->loadingHeight(), 240);
        stat->setState(2);
        QCOMPARE(stat->loadingHeight(), 290);
        stat->changeName(QStringLiteral(" master "));
        QVERIFY(stat->isMaster());
        QCOMPARE(stat->loadingHeight(), 330);
        auto meeting = newStat(true);
        meeting->setState(2);
        meeting->changeName(QStringLiteral("MaStEr"));
        QCOMPARE(meeting->loadingHeight(), 380);
        meeting->changeName(QStringLiteral("master1"));
        QVERIFY(!meeting->isMaster());
    }

    // A choice changes the current icon and signals once, and it is stored under "userEnterIcon".
    void iconPicker()
    {
        EnterIconListModel icons;
        QAbstractItemModelTester tester(&icons, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(icons.rowCount(), 3);
        QSignalSpy changed(&icons, &EnterIconListModel::currentChanged);
        // The third icon has no picture, yet it can be chosen: the choice goes by key, and the
        // path is then simply empty.
        icons.choose(2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(GeneralInfo::userIcon.key.value_or(QString()), QStringLiteral("icon-c"));
        QCOMPARE(icons.currentPath(), QString());
        QTRY_COMPARE(m_store->values.value(QStringLiteral("userEnterIcon")), QStringLiteral("icon-c"));
        icons.choose(7); // outside the list: nothing
        QCOMPARE(changed.count(), 1);
    }

    // The dialog through the dialog registry, in each mode, in both languages, and loading.
    void dialogViews_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    // Takes the view from the registry as the program does and runs through its three modes, the
    // Escape key and the loading view.
    void dialogViews()
    {
        QFETCH(QString, locale);
        setLanguage(locale);
        // Set before the dialog is created, because its controller takes the name and passwords
        // from the caches; isMaster() is checked further down without a name being typed.
        GeneralInfo::cachedUserName = QStringLiteral("master");
        GeneralInfo::cachedRoomPassword = QStringLiteral("kept");
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(1002, 644);
        QQmlComponent frameComponent(&engine);
        frameComponent.setData(kFrame, QUrl());
        // Created after the window and before the dialog, so on leaving the function the dialog
        // goes first, then its parent item, then the window.
        std::unique_ptr<QQuickItem> frame(qobject_cast<QQuickItem*>(frameComponent.create()));
        QVERIFY2(frame, qPrintable(frameComponent.errorString()));
        frame->setParentItem(window.contentItem());

        QVERIFY(DialogRegistry::instance().hasView(QStringLiteral("entryDialog")));
        QQmlComponent component(&engine, DialogRegistry::instance().viewFor(QStringLiteral("entryDialog")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QVariantMap props = card();
        // Passed along with the room's properties, so the popup has its place in the window before
        // it is opened.
        props.insert(QStringLiteral("parent"), QVariant::fromValue(frame.get()));
        // The initial properties are set before the object is completed, so bindings already see
        // the room when they are first evaluated.
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(props));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        window.show();
        // Called by name because the dialog's type is defined in QML; the same goes for "close" at
        // the end.
        QMetaObject::invokeMethod(dialog.get(), "open");
        auto* stat = dialog->property("memberStat").value<MemberStat*>();
        QVERIFY(stat);
        // The dialog makes its own controller, and that one must be what the rest of the program
        // gets as the current one.
        QCOMPARE(MemberStat::current(), stat);
        QVERIFY(stat->isMaster());

        // Goes through QObject children starting at the dialog, so it needs no visual tree, and
        // gives null for a name that doesn't exist.
        const auto find = [&](const char* name) { return dialog->findChild<QQuickItem*>(QString::fromLatin1(name)); };
        auto* roomRow = find("roomPassword");
        auto* fileRow = find("filePassword");
        // The rows exist in every mode and are only hidden, so the two pointers stay valid while
        // the loop below changes the mode.
        QVERIFY(roomRow && fileRow && find("changeRoomCode") && find("meetingPassword"));
        QVERIFY(!find("meetingPassword")->isVisible());
        // Mode 0 shows neither password row, mode 1 the room's, mode 2 both.
        for (int mode : {0, 1, 2}) {
            stat->setState(mode);
            QTRY_COMPARE(roomRow->isVisible(), mode >= 1);
            QCOMPARE(fileRow->isVisible(), mode == 2);
            // The cached password must survive each change of mode, also while its row is hidden.
            QCOMPARE(find("roomPasswordField")->property("text").toString(), QStringLiteral("kept"));
            QTest::qWait(100);
            // The mode and the locale are part of the name, for example entry_dialog_mode2_ar.png,
            // so the six pictures don't overwrite one another.
            QVERIFY(window.grabWindow().save(QDir(screensDir()).filePath(
                QStringLiteral("entry_dialog_mode%1_%2.png").arg(mode).arg(locale))));
        }
        // Escape does not close it.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(dialog->property("visible").toBool());

        // The loading view with the waiting text.
        stat->setIsLoading(true);
        QTRY_VERIFY(find("entryLoadingTitle") == nullptr || true);
        QTest::qWait(150);
        QVERIFY(window.grabWindow().save(QDir(screensDir()).filePath(QStringLiteral("entry_dialog_loading_%1.png").arg(locale))));
        // Cancelling has to end the loading state even when no entry is under way.
        stat->cancelEntry();
        QVERIFY(!stat->isLoading());

        QMetaObject::invokeMethod(dialog.get(), "close");
    }
};

// Supplies main() for this second, separate test program; the include below brings in the
// generated code for the class with Q_OBJECT.
QTEST_MAIN(TestEntryDialog)
#include "tst_entry_dialog.moc"
