// The room window offscreen in the test backend's room: it opens with its panes and registers
// with the room controller, private tabs open, blink and close, the overlays follow the
// connection state, entry requests are answered on the room socket, the leave runs once and the
// window's release unregisters it. Screens of a plain and a decorated room, in both languages,
// go to <build>/screens/.

#include "room_window_fixture.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "core/di/service_locator.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/domain/use_cases/get_emojis_use_case.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"
#include "features/root/root_providers.h"
#include "features/welcome/app_look.h"
#include "core/functions/display_text.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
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

namespace {

// The longest the UI thread may stay busy with one event of a hostile text. The faults this
// guards against held it for seconds or for good. Debug and sanitizer builds run our own code
// several times slower than a release build (sanitizer builds, sharing the cores with the other
// tests, up to twenty times), so they get wider bounds that still catch them. An optimised build
// beside other busy tests was seen at 110 ms for an event it takes well under 100 ms for alone.
#if defined(MORVEX_SANITIZED)
constexpr qint64 kStallBudgetMs = 8000;
#elif defined(NDEBUG)
constexpr qint64 kStallBudgetMs = 500;
#else
constexpr qint64 kStallBudgetMs = 2000;
#endif

// The longest gap between the turns of the event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(2);
        connect(&m_tick, &QTimer::timeout, this, [this] { note(); });
        m_clock.start();
        m_tick.start();
    }
    qint64 worst()
    {
        note();
        return m_worst;
    }

private:
    void note()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

const QString kMegabyteOfLetters = QString(1 << 20, QLatin1Char('a')) + QLatin1Char('.');

QString megabyteOfWords()
{
    QString out;
    out.reserve(1 << 20);
    while (out.size() < (1 << 20))
        out += QStringLiteral("word http://x.y/z :abcd1234. ");
    return out;
}

// Delegates are items without a QObject parent: search the visual tree.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class TstRoomWindow : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    QStringList m_alerts;
    QList<QVariantMap> m_dialogs;

    RoomView* view() const { return f.view(); }
    template <typename T = QQuickItem>
    T* item(const QString& name) const { return f.item<T>(name); }
    ChatBloc& bloc() { return *f.room->bloc; }

    void load()
    {
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        waitForPrivateChats();
    }

    // The window loads the private chats when it opens: the backend's two stored chats get tabs.
    void waitForPrivateChats() { QTRY_COMPARE(view()->tabs()->rowCount(), 3); }

    void grab(const QString& name) { f.grab(name); }

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::alertRequested, this,
                [this](const QString&, const QString& text) { m_alerts << text; });
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    QVariantMap d = args;
                    d.insert(QStringLiteral("name"), name);
                    m_dialogs << d;
                });
    }

    void init()
    {
        f.prepare();
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        m_alerts.clear();
        m_dialogs.clear();
    }

    void cleanup() { f.tearDown(); }

    void opensWithPanesAndRegisters()
    {
        load();
        RoomView* room = view();
        QVERIFY(room->hasBloc());
        QCOMPARE(bloc().roomWindow, static_cast<DisposeRoom*>(room));
        QCOMPARE(RootProviders::instance().get<RoomTitleCubit>()->state(), RoomSession::instance().roomModel->name);
        for (const char* slot : {"usersSlot", "messagesSlot", "composerSlot", "controlBarSlot", "userCounterSlot"})
            QTRY_VERIFY2(item(QString::fromLatin1(slot))->property("item").value<QObject*>(), slot);
        QCOMPARE(room->tabs()->data(room->tabs()->index(0), RoomTabsModel::LabelRole).toString(), QStringLiteral("  Main  "));
        // The room window takes its own size, whatever the lobby's was.
        QTRY_COMPARE(f.window->size(), QSize(1002, 680));
        // The fixture room has an advertising text and the default theme.
        QVERIFY(item(QStringLiteral("adBar"))->isVisible());
        QVERIFY(!item(QStringLiteral("themeBackground"))->isVisible());
        QVERIFY(!item(QStringLiteral("disconnectOverlay"))->isVisible());
        // The media client learns the own id.
        QCOMPARE(f.room->media->ownUserId(), f.room->ownId);

        f.loc->setLocale(QStringLiteral("ar"));
        QCOMPARE(room->tabs()->data(room->tabs()->index(0), RoomTabsModel::LabelRole).toString(), QStringLiteral("  الجميع  "));

        // The release unregisters the window and clears the title.
        f.unload();
        QCOMPARE(bloc().roomWindow, nullptr);
        QCOMPARE(RootProviders::instance().get<RoomTitleCubit>()->state(), QString());
    }

    // The backend's stored chats get their tabs from the window's load (the one with unread
    // messages blinking); a message in one of them marks it and plays the private sound.
    void privateTabs()
    {
        f.load();
        RoomView* room = view();
        QAbstractItemModelTester tester(room->tabs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString ahmad = QStringLiteral("u-1001");
        const QString omar = QStringLiteral("u-3001");
        QTRY_COMPARE(room->tabs()->rowCount(), 3);
        QTRY_VERIFY(item(QStringLiteral("tab_") + omar));
        QCOMPARE(room->tabs()->valueAt(1), ahmad);
        QCOMPARE(room->tabs()->data(room->tabs()->index(1), RoomTabsModel::LabelRole).toString(), QStringLiteral("أحمد"));
        QCOMPARE(room->tabs()->data(room->tabs()->index(2), RoomTabsModel::LabelRole).toString(), QStringLiteral("Omar"));
        QVERIFY(room->tabs()->isUnread(ahmad));
        QVERIFY(!room->tabs()->isUnread(omar));
        QVERIFY(room->tabs()->blinking());
        auto& chats = PrivateChatSession::instance().chats;

        // A message for a chat whose tab is not shown marks it and plays the private sound.
        f.room->forgetCalls();
        const QJsonObject partner{{"_id", omar}, {"username", "Omar"}, {"type", 15}};
        const QJsonObject chat{{"_id", "pc-2"}, {"key", "chat-key-2"}, {"newMsgs", 0}, {"user1Ref", partner},
                               {"user2Ref", QJsonObject{{"_id", f.room->ownId}, {"username", "Tester"}}}};
        const QJsonObject msg{{"_id", "pm-1"}, {"chatRef", "pc-2"}, {"userRef", omar},
                              {"body", QJsonObject{{"msg", "hello from Omar"}, {"key", "k-pm-1"}, {"style", "15|000|0|0|0|1"},
                                                   {"type", "text"}, {"user", partner}}}};
        f.room->serverEmits(QStringLiteral("new-private-msg"), QJsonObject{{"chat", chat}, {"msg", msg}});
        QTRY_VERIFY(room->tabs()->isUnread(omar));
        QTRY_COMPARE(f.room->soundsPlayed().size(), 1);
        QCOMPARE(room->tabs()->rowCount(), 3);

        // Clicking a tab shows it: the page follows and its blink stops.
        QQuickItem* tab = item(QStringLiteral("tab_") + omar);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, tab->mapToScene(QPointF(5, tab->height() / 2)).toPoint());
        QTRY_COMPARE(room->tabs()->currentIndex(), 2);
        QCOMPARE(f.room->page->currentIndex, 2);
        QVERIFY(!room->tabs()->isUnread(omar));
        QCOMPARE(PrivateChatSession::instance().chat->key, QStringLiteral("chat-key-2"));

        // Closing the shown tab asks the server to delete only that chat and shows the room tab.
        QVERIFY(room->tabs()->close(2));
        QCOMPARE(room->tabs()->currentIndex(), 0);
        QCOMPARE(f.room->page->currentIndex, 0);
        QVERIFY(!PrivateChatSession::instance().chat);
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.first().key, QStringLiteral("chat-key-1"));
        QVERIFY(!room->tabs()->close(0));
    }

    void overlayFollowsConnectionState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("shown");
        for (const char* s : {"HOLD", "DISCONNECTED", "RECONNECTING", "ERROR_CONNECTION"})
            QTest::newRow(s) << QString::fromLatin1(s) << true;
        QTest::newRow("CONNECTED") << QStringLiteral("CONNECTED") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void overlayFollowsConnectionState()
    {
        QFETCH(QString, state);
        QFETCH(bool, shown);
        load();
        // The room's own "CONNECTED" from the entry must land first, or it could overwrite the
        // state set below on a busy machine.
        QTRY_COMPARE(view()->connectionState(), QStringLiteral("CONNECTED"));
        bloc().add(ConnectionStateUpdate{state});
        QTRY_COMPARE(view()->connectionState(), state);
        QTRY_COMPARE(item(QStringLiteral("disconnectOverlay"))->isVisible(), shown);
        if (shown)
            grab(QStringLiteral("room_disconnected"));
    }

    void dismissingTheOverlayLeaves()
    {
        load();
        bloc().add(ConnectionStateUpdate{QStringLiteral("RECONNECTING")});
        QTRY_VERIFY(item(QStringLiteral("disconnectOverlay"))->isVisible());
        QVERIFY(quick_probe::tap(item(QStringLiteral("dismissButton"))));
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        QVERIFY(f.room->media->callNames().contains(QStringLiteral("dispose")));
        QVERIFY(!RoomSession::instance().roomModel);
    }

    void leaveRunsOnce()
    {
        load();
        RoomView* room = view();
        room->requestLeave();
        QVERIFY(f.room->services.ui->lastLeaveAgree);
        // The confirmation agrees twice; the room is left once.
        f.room->services.ui->lastLeaveAgree();
        f.room->services.ui->lastLeaveAgree();
        room->backAction();
        QVERIFY(room->leaving());
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        QTRY_VERIFY(f.room->media->callNames().contains(QStringLiteral("dispose")));
        QCOMPARE(f.room->media->callNames().count(QStringLiteral("close")), 1);
        QTest::qWait(300);
        QCOMPARE(f.room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        QVERIFY(!MainUserSession::instance().user);
    }

    void forcedExitClosesMedia()
    {
        load();
        f.room->services.cameras->registered = true;
        view()->disposeRoom();
        QVERIFY(f.room->media->callNames().contains(QStringLiteral("close")));
        QVERIFY(f.room->services.log->calls.contains(QStringLiteral("unregisterCameraManager")));
        QVERIFY(f.room->services.log->calls.contains(QStringLiteral("clearRoomState false")));
    }

    void entryRequests()
    {
        auto me = MainUserSession::instance().user;
        me->type = 100;
        RoomSession::instance().roomModel->lockStatus = 1;
        RemoteUser waiting;
        waiting.id = QStringLiteral("w1");
        waiting.username = QStringLiteral("Waiting One");
        waiting.type = 0;
        waiting.location = QStringLiteral("Cairo");
        bloc().waitingUsers = {waiting};
        load();
        EntryRequestModel* requests = view()->requests();
        QAbstractItemModelTester tester(requests, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(requests->buttonVisible());
        QVERIFY(item(QStringLiteral("entryRequestButton"))->isVisible());
        QCOMPARE(requests->buttonIcon(), QStringLiteral("assets/images/icons/closeRoom2.png"));
        QVERIFY(!requests->open());
        requests->toggle();
        QVERIFY(requests->open());
        QTRY_COMPARE(item(QStringLiteral("entryRequestList"))->height(), 644.0 / 5);
        grab(QStringLiteral("room_entry_requests_en"));

        requests->accept(QStringLiteral("w1"));
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("accept-waiting")), 1);
        QCOMPARE(f.room->received(QStringLiteral("accept-waiting"))
                     .at(0)
                     .toObject()
                     .value("args")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("user")
                     .toString(),
                 QStringLiteral("w1"));
        QVERIFY(bloc().waitingUsers.isEmpty());
        // The last one answered: the list closes.
        QVERIFY(!requests->open());
        QCOMPARE(requests->buttonIcon(), QStringLiteral("assets/images/icons/closeRoom.png"));
        // Opening it with nobody waiting shows the label.
        requests->toggle();
        QTRY_VERIFY(item(QStringLiteral("noEntryRequest"))->isVisible());
    }

    void roomMenu()
    {
        load();
        // The favourite lookup of the local database is answered here: not a favourite.
        view()->menu()->favouriteLookup = [](const QString&, std::function<void(std::optional<bool>)> done) { done(false); };
        QQuickItem* button = item(QStringLiteral("menuButton"));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(item<QObject>(QStringLiteral("roomMenu"))->property("opened").toBool());
        QTRY_VERIFY(item(QStringLiteral("menuItem_6")));
        grab(QStringLiteral("room_menu_en"));
        // Exit asks for confirmation; nothing is left before the user agrees.
        view()->menu()->choose(6);
        QVERIFY(f.room->services.log->calls.last().startsWith(QStringLiteral("leaveConfirmDialog")));
        QTest::qWait(200);
        QCOMPARE(f.room->receivedCount(QStringLiteral("explicit-leave-room")), 0);
        // Stop the text: the badge and the entry's label follow.
        view()->menu()->choose(4);
        QTRY_VERIFY(view()->textStopped());
        view()->menu()->refresh();
        const int row = int(view()->menu()->ids().indexOf(4));
        QCOMPARE(view()->menu()->data(view()->menu()->index(row), RoomMenuModel::TitleRole).toString(),
                 f.loc->translate(QStringLiteral("EnableChat")));
        QTRY_VERIFY(item(QStringLiteral("textStoppedBadge"))->isVisible());

        // The menu offers no other user: its report is about the room, never about the reporter.
        f.backend->control("DELETE", "/__test/report");
        view()->menu()->choose(9);
        QCOMPARE(m_dialogs.size(), 1);
        auto* report = qobject_cast<ReportFormController*>(m_dialogs.at(0).value(QStringLiteral("dialog")).value<QObject*>());
        QVERIFY(report);
        QCOMPARE(report->title(), QStringLiteral("إبلاغ عن ") + RoomSession::instance().roomModel->name);
        report->setReason(QStringLiteral("noise"));
        report->send();
        QJsonArray received;
        QTRY_COMPARE((received = f.backend->control("GET", "/__test/report").toObject().value("received").toArray()).size(), 1);
        const QJsonObject fields = received.at(0).toObject().value("fields").toObject();
        QCOMPARE(fields.value("room_id").toString(), RoomSession::instance().roomModel->id);
        QCOMPARE(fields.value("type").toString(), QStringLiteral("1"));
        QVERIFY(!fields.contains("user_id"));
        QVERIFY(!fields.contains("member_id"));
    }

    // The settings page opens in the left panel in place of the column, closes on its own
    // dismiss, and its flag goes with the room: opened later from the lobby it closes its route.
    void settingsPanelInTheRoom()
    {
        load();
        QVERIFY(!view()->settingsShown());
        bloc().add(SwitchShowSetting{});
        QTRY_VERIFY(view()->settingsShown());
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = item(QStringLiteral("settingsPage"))->property("item").value<QQuickItem*>()) != nullptr);
        QCOMPARE(page->objectName(), QStringLiteral("settingPage"));
        QTRY_VERIFY(!item(QStringLiteral("leftColumn"))->isVisible());

        QSignalSpy popped(&NavigationService::instance(), &NavigationService::routePopped);
        QVERIFY(QMetaObject::invokeMethod(page->property("model").value<QObject*>(), "close"));
        QTRY_VERIFY(!view()->settingsShown());
        QTRY_VERIFY(item(QStringLiteral("leftColumn"))->isVisible());
        QVERIFY(!item(QStringLiteral("settingsPage"))->property("item").value<QObject*>());
        QCOMPARE(popped.size(), 0);

        bloc().add(SwitchShowSetting{});
        QTRY_VERIFY(view()->settingsShown());
        bloc().leaveRoom();
        QVERIFY(!bloc().showSetting);

        // The lobby opened the settings route over its home page.
        NavigationService::instance().resetTo(QStringLiteral("/main"));
        NavigationService::instance().push(QStringLiteral("/setting"));
        QQmlComponent lobby(f.engine.get());
        lobby.setData("import QtQuick\nimport Morvex.Setting\nSettingPage {}", QUrl());
        std::unique_ptr<QObject> lobbyPage(lobby.create());
        QVERIFY2(lobbyPage, qPrintable(lobby.errorString()));
        QVERIFY(QMetaObject::invokeMethod(lobbyPage->property("model").value<QObject*>(), "close"));
        QCOMPARE(popped.size(), 1);
        QCOMPARE(NavigationService::instance().currentRoute(), QStringLiteral("/main"));
        QVERIFY(!bloc().showSetting);
    }

    // A master whose role has an outer name frame, a flagged member whose name flashes, a custom
    // emoji in a message and, last, the settings page open in the room.
    void framesEmojiAndSettings_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void framesEmojiAndSettings()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        AppLook::setAppInfo(RemoteAppInfoData::tryFromJson(QJsonObject{
            {"mastermain_enable_outer_name_frame", "1"}, {"mastermain_frame_color", "255|193|7"},
            {"root_enable_outer_name_frame", "1"}, {"root_frame_color", "#E53935"}}).value());
        auto& locator = appServiceLocator();
        locator.registerLazySingleton<EmojiCubit>(
            [] { return std::make_shared<EmojiCubit>(GetEmojisUseCase(std::make_shared<ChatFetcherImpl>())); });
        EmojiCubit* emoji = locator.get<EmojiCubit>().get();
        emoji->fetchEmojisFromBE();
        QTRY_VERIFY(!emoji->emojiPages.isEmpty());

        auto& users = RoomSession::instance().joinedUsers;
        users.append(RemoteUser::fromJson(QJsonObject{{"_id", "u-framed"}, {"username", "Master Omar"}, {"type", 100},
                                                      {"user_color", "33|33|33"}}));
        users.append(RemoteUser::fromJson(QJsonObject{
            {"_id", "u-flash"}, {"username", "نور Flash"}, {"type", 300},
            {"member", QJsonObject{{"_id", "f-flash"}, {"type", 300}, {"is_flash", true}, {"name_color", "21|101|192"},
                                   {"settings", QJsonObject{{"can_flash", true}}}}}}));
        f.room->serverEmits(RoomSession::instance().roomModel->mainChat,
                            QJsonObject{{"_id", "m-emoji"}, {"key", "m-emoji"}, {"type", "msg"},
                                        {"msg", "Welcome :smile. أهلاً"}, {"style", "15|0|0|0|0|0|0"},
                                        {"user", QJsonObject{{"_id", "u-framed"}, {"username", "Master Omar"}, {"type", 100}}}});
        load();
        bloc().add(JoinedUsersListUpdate{users});

        QQuickItem* framed = nullptr;
        QTRY_VERIFY((framed = item(QStringLiteral("userRow_u-framed"))) != nullptr);
        QQuickItem* name = findItem(framed, QStringLiteral("userName"));
        QVERIFY(name && name->isVisible());
        QVERIFY(name->property("framed").toBool());
        QCOMPARE(name->property("frameColor").value<QColor>(), QColor(255, 193, 7));
        QQuickItem* flashing = nullptr;
        QTRY_VERIFY((flashing = item(QStringLiteral("userRow_u-flash"))) != nullptr);
        QQuickItem* flashName = findItem(flashing, QStringLiteral("userNameFlashing"));
        QVERIFY(flashName && flashName->isVisible());
        QCOMPARE(flashName->property("frameColor").value<QColor>(), QColor(0xE5, 0x39, 0x35));

        // The message shows the catalogue's picture, not the fallback.
        auto* model = item(QStringLiteral("messagesSlot"))->property("item").value<QObject*>()->property("model").value<QAbstractItemModel*>();
        QVERIFY(model);
        QString html;
        QTRY_VERIFY([&] {
            for (int i = 0; i < model->rowCount(); ++i) {
                const QString text = QJsonDocument(QJsonObject::fromVariantMap(model->index(i, 0).data(RoomMessagesModel::RowRole).toMap())).toJson();
                if (text.contains("Welcome")) {
                    html = text;
                    return true;
                }
            }
            return false;
        }());
        QVERIFY2(!html.contains("emoji/1/1.png"), qPrintable(html));
        // The catalogue's picture of that code, through the emoji provider.
        const QString picture = QStringLiteral("image://morvexemoji/")
            + QString::fromLatin1(QByteArray("smile").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QVERIFY2(html.contains(picture), qPrintable(html));
        grab(QStringLiteral("room_frames_emoji_") + locale);

        bloc().add(SwitchShowSetting{});
        QTRY_VERIFY(item(QStringLiteral("settingsPage"))->property("item").value<QObject*>());
        grab(QStringLiteral("room_settings_") + locale);
        locator.reset();
        AppLook::reset();
    }

    void screens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("themeId");
        QTest::newRow("plain en") << "en" << 19;
        QTest::newRow("plain ar") << "ar" << 19;
        QTest::newRow("decorated en") << "en" << 5;
        QTest::newRow("decorated ar") << "ar" << 5;
    }
    void screens()
    {
        QFETCH(QString, locale);
        QFETCH(int, themeId);
        f.loc->setLocale(locale);
        RoomModel room = *RoomSession::instance().roomModel;
        room.insideStyle.themeId = themeId;
        bloc().add(RoomModelUpdate{room});
        QTRY_COMPARE(RoomSession::instance().roomModel->insideStyle.themeId, std::optional<qint64>(themeId));
        bloc().serviceManager(); // the room is entered; messages come from the server
        f.room->serverEmits(RoomSession::instance().roomModel->mainChat,
                            QJsonObject{{"_id", "m1"}, {"key", "m1"}, {"type", "msg"}, {"msg", "Hello everybody / مرحبا"},
                                        {"style", "15|0|0|0|0|0|0"},
                                        {"user", QJsonObject{{"_id", "u-x"}, {"username", "Guest"}, {"type", 0}}}});
        load();
        // The backend's two stored chats have their tabs.
        QTRY_COMPARE(view()->tabs()->rowCount(), 3);
        QTRY_COMPARE(view()->themeId(), themeId);
        QCOMPARE(item(QStringLiteral("themeBackground"))->isVisible(), themeId != 19);
        grab(QStringLiteral("room_%1_%2").arg(themeId == 19 ? QStringLiteral("plain") : QStringLiteral("decorated"), locale));
    }

    // One field at a time a megabyte long, as a hostile server or member would send it: each is
    // bounded before it is drawn, and no event holds the UI thread long enough to freeze the room.
    void hostileTextsStayBoundedAndQuick_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("language");
        for (const char* field : {"info-change username", "room-update name", "room-update ad_text", "public-msg from",
                                  "public-msg text", "alert-msg", "admin-changes", "message text", "message words",
                                  "message sender", "broadcast title", "broadcast body"}) {
            QTest::addRow("%s, en", field) << QString::fromLatin1(field) << "en";
        }
        QTest::addRow("message text, ar") << "message text" << "ar";
        QTest::addRow("info-change username, ar") << "info-change username" << "ar";
    }
    void hostileTextsStayBoundedAndQuick()
    {
        QFETCH(QString, field);
        QFETCH(QString, language);
        f.loc->setLocale(language);
        load();
        QString member;
        for (const RemoteUser& u : RoomSession::instance().joinedUsers) {
            if (u.id != f.room->ownId)
                member = u.id;
        }
        QVERIFY(!member.isEmpty());
        const QString roomId = RoomSession::instance().roomModel->id;
        const QString mainChat = RoomSession::instance().roomModel->mainChat;
        auto roomNotice = [&](const QString& type, const QJsonObject& data, QJsonObject notice = {}) {
            notice.insert("type", type);
            notice.insert("data", data);
            f.room->serverEmits(roomId, notice);
        };
        const int before = int(bloc().listRoomMsg.size());
        auto rowAdded = [this, before] { return bloc().listRoomMsg.size() > before; };
        const QString& big = kMegabyteOfLetters;
        QSignalSpy frames(f.window.get(), &QQuickWindow::frameSwapped);
        StallMeter meter;

        // Each row sends one long field and waits until the controller has applied it.
        std::function<bool()> applied = rowAdded;
        if (field == "info-change username") {
            roomNotice("info-change", {{"_id", member}, {"username", big}});
            applied = [member] {
                for (const RemoteUser& u : RoomSession::instance().joinedUsers) {
                    if (u.id == member)
                        return u.username.startsWith(QLatin1String("aaa"));
                }
                return false;
            };
        } else if (field.startsWith("room-update")) {
            const bool name = field.endsWith("name");
            QJsonObject room = RoomSession::instance().roomModel->toJson();
            room.insert(name ? "name" : "ad_text", big);
            roomNotice("room-update", room);
            applied = [name] {
                const auto& r = RoomSession::instance().roomModel;
                return r && (name ? r->name : r->adText).startsWith(QLatin1String("aaa"));
            };
        } else if (field.startsWith("public-msg")) {
            const bool from = field.endsWith("from");
            roomNotice("public-msg", {{"from", from ? big : QStringLiteral("Lina")}, {"text", from ? QStringLiteral("hi") : big}});
        } else if (field == "alert-msg") {
            f.room->serverEmits("alert-msg", QJsonObject{{"msg_ar", big}, {"msg_en", big}});
            roomNotice("alert-msg", {{"from", big}, {"text", big}});
            applied = [this] { return !m_dialogs.isEmpty() && f.room->services.log->count(QStringLiteral("messageDialog")) == 1; };
        } else if (field == "admin-changes") {
            roomNotice("admin-changes", {{"ar", big}, {"en", big}}, {{"target", roomId}});
        } else if (field.startsWith("message")) {
            const QString text = field == "message text" ? big : field == "message words" ? megabyteOfWords() : QStringLiteral("hi");
            f.room->serverEmits(mainChat, QJsonObject{{"type", "msg"}, {"msg", text}, {"style", "15|000|0|0|0|1"},
                                                      {"key", "k-long"}, {"_id", "k-long"}, {"chat", mainChat},
                                                      {"user", QJsonObject{{"_id", member},
                                                                           {"username", field == "message sender" ? big : QStringLiteral("Lina")}}}});
        } else {
            const bool title = field.endsWith("title");
            f.room->serverEmits("broadcast-msg", QJsonObject{{"data", QJsonObject{{"type", "popup-msg"},
                                                                                  {"title", title ? big : QStringLiteral("News")},
                                                                                  {"body", title ? QStringLiteral("b") : big}}}});
        }
        QTRY_VERIFY_WITH_TIMEOUT(applied(), 20000);
        // The change is drawn: a frame asked for after it.
        const int drawn = int(frames.count());
        f.window->update();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > drawn, 20000);
        QVERIFY2(meter.worst() <= kStallBudgetMs, qPrintable(QStringLiteral("the UI thread was held %1 ms").arg(meter.worst())));

        // What reaches the views is bounded; the message record keeps its text.
        for (const RemoteUser& u : RoomSession::instance().joinedUsers)
            QVERIFY(u.username.size() <= display_text::kLineMax);
        QVERIFY(RoomSession::instance().roomModel->name.size() <= display_text::kLineMax);
        QVERIFY(RoomSession::instance().roomModel->adText.size() <= display_text::kBodyMax);
        for (const HomeModel& row : bloc().listRoomMsg) {
            QVERIFY(rowView(row).value("name").toString().size() <= display_text::kLineMax);
            QVERIFY(row.view.value("text").toString().size() <= display_text::kBodyMax);
            QVERIFY(rowView(row).value("msg").toMap().value("msg").toString().size() <= display_text::kBodyMax);
        }
        for (const QVariantMap& dialog : std::as_const(m_dialogs)) {
            if (const QObject* alert = dialog.value("alert").value<QObject*>())
                QVERIFY(alert->property("message").toString().size() <= display_text::kBodyMax);
        }
        for (const QString& line : f.room->services.log->calls) {
            if (line.startsWith(QLatin1String("message")))   // the message dialogs: "name|text"
                QVERIFY(line.size() <= display_text::kLineMax + display_text::kBodyMax + 32);
        }
        if (field == "message text") {
            QCOMPARE(bloc().publicChatMessages.last().msg, big);
            grab(QStringLiteral("room_long_message_") + language);
        } else if (field == "info-change username") {
            grab(QStringLiteral("room_long_name_") + language);
        }
    }

    // The room's welcome text as the entry answer carries it, a megabyte long, reaches the list's
    // first card bounded like the room's name and advertising text, and the window opens at once.
    void longWelcomeTextReachesTheFirstRowBounded()
    {
        f.tearDown();
        f.prepare();
        QVERIFY(!f.backend
                     ->control("POST", QStringLiteral("/__test/room/fixture"),
                               QJsonObject{{"room", QJsonObject{{"welcome", QJsonObject{{"text", kMegabyteOfLetters},
                                                                                         {"img", ""},
                                                                                         {"color", "0|0|0"},
                                                                                         {"direction", "center"}}}}}})
                     .isUndefined());
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        StallMeter meter;
        load();
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = item(QStringLiteral("mainChatTitleText"))));
        const QString shown = title->property("text").toString();
        QVERIFY2(shown.size() <= display_text::kBodyMax, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.startsWith(QLatin1String("aaaa")));
        QVERIFY2(meter.worst() <= kStallBudgetMs, qPrintable(QStringLiteral("the UI thread was held %1 ms").arg(meter.worst())));
    }

    // The account editor beside the settings hub: the accounts page asks for it, the room's flag
    // shows it, saving sends the new account for this room, and the editor closes without the
    // room window or the hub going away.
    void accountEditorFromTheHub()
    {
        auto me = MainUserSession::instance().user;
        QVERIFY(me);
        me->token = QStringLiteral("tok-window-owner");
        me->type = 100;
        me->strong = 1000;
        me->permissions = QString(17, QLatin1Char('1'));
        const QString roomId = RoomSession::instance().roomModel->id;
        const QJsonObject account{{"_id", me->id}, {"username", "Owner"}, {"token", me->token}, {"type", 100},
                                  {"strong", 1000}, {"permissions", me->permissions}, {"is_locked", false}};
        QVERIFY(!f.backend->control("POST", "/__test/room_admin/rooms", QJsonObject{{"roomId", roomId}, {"accounts", QJsonArray{account}}})
                     .isUndefined());
        load();
        QPointer<QQuickItem> window = f.page;
        view()->switchRoomSetting();
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(f.root(), "hubIcon6"), 10000);
        QVERIFY(!item("accountEditorPage"));
        auto* icon = quick_probe::shown(f.root(), "hubIcon6");
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, icon->mapToScene({15, 15}).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(f.root(), "accountManagerPage"), 5000);

        QVERIFY(QMetaObject::invokeMethod(quick_probe::shown(f.root(), "accountManagerPage"), "editorRequested",
                                          Q_ARG(QVariant, QVariant(QVariantMap{}))));
        QTRY_VERIFY_WITH_TIMEOUT(bloc().showAddAccount, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(f.root(), "accountEditorPage"), 5000);
        QQuickItem* editor = quick_probe::shown(f.root(), "accountEditorPage");
        QObject* controller = editor->property("controller").value<QObject*>();
        QVERIFY(controller);
        QVERIFY(controller->setProperty("username", QStringLiteral("Rami")));
        QVERIFY(controller->setProperty("password", QStringLiteral("p-1")));
        grab(QStringLiteral("room_account_editor"));
        auto* save = quick_probe::shown(f.root(), "editorSave");
        QVERIFY(save);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, save->mapToScene({save->width() / 2, save->height() / 2}).toPoint());

        QJsonArray added;
        QTRY_VERIFY_WITH_TIMEOUT((added = f.backend->control("GET", "/__test/room_admin/received?operation=accounts-add")
                                              .toObject().value("received").toArray()).size() == 1, 10000);
        const QJsonObject entry = added.first().toObject();
        QCOMPARE(entry.value("params").toObject().value("roomId").toString(), roomId);
        QCOMPARE(entry.value("body").toObject().value("username").toString(), QStringLiteral("Rami"));
        QCOMPARE(entry.value("body").toObject().value("password").toString(), QStringLiteral("p-1"));
        QTRY_VERIFY_WITH_TIMEOUT(!bloc().showAddAccount, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!item("accountEditorPage"), 5000);
        // Only the editor went: the window and the hub stay.
        QVERIFY(window);
        QVERIFY(bloc().showRoomSetting);
        QVERIFY(quick_probe::shown(f.root(), "accountManagerPage"));
    }
};

QTEST_MAIN(TstRoomWindow)
#include "tst_room_window.moc"
