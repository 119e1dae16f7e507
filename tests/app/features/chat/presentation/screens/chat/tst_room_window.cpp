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
#include "features/chat/presentation/controllers/vote_dialogs.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/dialog_registry.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"
#include "features/root/root_providers.h"
#include "features/welcome/app_look.h"
#include "core/functions/display_text.h"

#include <QtCore/QFile>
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

// The room's real vote dialog; the rest of the room's neighbours recorded.
class VoteDialogsUi : public RecordingRoomUi {
public:
    using RecordingRoomUi::RecordingRoomUi;
    void voteDialog(const QString& voteId, const QString& question, const QString& createdBy, const QColor& background1,
                    const QColor& background2, const QColor& font, std::function<void(const QString&)> onChoice) override
    {
        showVoteDialog(voteId, question, createdBy, background1, background2, font, std::move(onChoice));
    }
};

// The item's rectangle in the window.
QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether the rectangle lies wholly inside the window (half a pixel of rounding allowed).
bool insideWindow(const QRectF& r, const QQuickWindow* window)
{
    return r.left() >= -0.5 && r.top() >= -0.5 && r.right() <= window->width() + 0.5 && r.bottom() <= window->height() + 0.5;
}

QString describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

double contrast(const QVariant& a, const QVariant& b)
{
    return readable_colors::contrastRatio(a.value<QColor>(), b.value<QColor>());
}

} // namespace

class TstRoomWindow : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    QStringList m_alerts;
    QList<QVariantMap> m_dialogs;
    QList<QPointer<QObject>> m_popups;

    // The vote dialog opens over the room window as the shell's dialog host opens it.
    void openOverWindow(const QString& name, const QVariantMap& args)
    {
        if (name != VoteDialogController::kDialogName || !f.window)
            return;
        QQmlComponent component(f.engine.get(), DialogRegistry::instance().viewFor(name));
        QVariantMap properties = args;
        properties.insert(QStringLiteral("parent"), QVariant::fromValue(f.root()));
        QObject* popup = component.createWithInitialProperties(properties);
        QVERIFY2(popup, qPrintable(component.errorString()));
        popup->setParent(f.root());
        connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
        m_popups << popup;
        QMetaObject::invokeMethod(popup, "open");
    }
    QObject* lastPopup() const { return m_popups.isEmpty() ? nullptr : m_popups.last().data(); }
    QQuickItem* inPopup(const QString& name) const
    {
        QObject* popup = lastPopup();
        return popup ? findItem(qvariant_cast<QQuickItem*>(popup->property("contentItem")), name) : nullptr;
    }

    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(item);
        const QPointF centre(item->width() / 2, item->height() / 2);
        QTest::mouseClick(f.window.get(), button, {}, item->mapToScene(centre).toPoint());
    }

    QQuickItem* messagesList() const
    {
        QQuickItem* pane = item(QStringLiteral("messagesSlot"))->property("item").value<QQuickItem*>();
        return pane ? findItem(pane, QStringLiteral("messagesList")) : nullptr;
    }

    // The shown bubble whose own text holds the words (not a quoted copy).
    QQuickItem* bubbleSaying(const QString& words) const
    {
        QList<QQuickItem*> bubbles;
        quick_probe::collect(messagesList(), QStringLiteral("messageBubble"), bubbles);
        for (QQuickItem* bubble : std::as_const(bubbles)) {
            const QVariantMap row = bubble->property("row").toMap();
            if (bubble->isVisible() && !row.value("itsReplay").toBool()
                && (row.value("plainText").toString() + row.value("html").toString()).contains(words))
                return bubble;
        }
        return nullptr;
    }

    // Another member's public messages, the last one saying "newest".
    void fillPublicList(int count)
    {
        bloc().serviceManager();
        const QString mainChat = RoomSession::instance().roomModel->mainChat;
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("m-fill-%1").arg(i);
            f.room->serverEmits(mainChat, QJsonObject{{"_id", key}, {"key", key}, {"type", "msg"},
                                                      {"msg", i + 1 == count ? QStringLiteral("newest") : QStringLiteral("line %1").arg(i)},
                                                      {"style", "15|000|0|0|0|0"},
                                                      {"user", QJsonObject{{"_id", "u-x"}, {"username", "Guest"}, {"type", 0}}}});
        }
        QTRY_VERIFY(bubbleSaying(QStringLiteral("newest")));
    }

    // The newest row lies whole inside the list.
    bool newestRowWhole() const
    {
        QQuickItem* list = messagesList();
        QQuickItem* newest = bubbleSaying(QStringLiteral("newest"));
        if (!list || !newest || !list->isVisible())
            return false;
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF row = sceneRect(newest);
        return row.height() > 0 && row.top() >= shown.top() - 0.5 && row.bottom() <= shown.bottom() + 0.5;
    }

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
                    openOverWindow(name, args);
                });
        connect(&NavigationService::instance(), &NavigationService::dialogsClosed, this, [this] {
            for (const auto& popup : std::as_const(m_popups)) {
                if (popup)
                    QMetaObject::invokeMethod(popup, "close");
            }
        });
    }

    void init()
    {
        f.prepare();
        f.room = std::make_unique<JoinedRoom>(*f.backend);
        f.room->services.ui = std::make_shared<VoteDialogsUi>(f.room->services.log);
        QVERIFY(f.room->enter());
        RoomContext::setCurrent(f.room->bloc.get());
        m_alerts.clear();
        m_dialogs.clear();
    }

    void cleanup()
    {
        f.tearDown();
        for (const auto& popup : std::as_const(m_popups))
            delete popup.data();
        m_popups.clear();
    }

    void opensWithPanesAndRegisters()
    {
        load();
        // The room at rest draws its buttons, bars and fields with the project's own widgets and
        // makes its menus and dialogs when they first open: neither a control style nor the
        // unstyled controls' QML module is loaded (several MiB) for them. This runs first, before
        // any dialog of this program has opened.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.contains("qtquickcontrols2basicstyleplugin"));
        QVERIFY(!mapped.contains("libQt6QuickControls2Impl"));
        QVERIFY(!mapped.contains("libqtquicktemplates2plugin"));
        QVERIFY(!item<QObject>(QStringLiteral("roomMenu")));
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
        // Whatever the second agreement queued has run by now.
        QVERIFY(JoinedRoom::drained(bloc()));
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
        QVERIFY(JoinedRoom::drained(bloc()));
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

    // The pages that open from a control load their types when they first open, not with the
    // room, which keeps a room at rest several MiB smaller; each still opens in its slot.
    void pagesLoadWhenFirstOpened()
    {
        load();
        // A type the engine already holds is ready at once, even when asked for in the background.
        const auto held = [this](const char* file) {
            QQmlComponent probe(f.engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/") + QLatin1String(file)),
                                QQmlComponent::Asynchronous);
            return probe.isReady();
        };
        QVERIFY(held("RoomUsers/UsersPane.qml"));
        for (const char* file : {"Setting/SettingPage.qml", "RoomAdmin/RoomSettingPage.qml", "RoomAdmin/AccountEditorPage.qml",
                                 "Profile/UserProfile.qml", "ProfileEditor/ChangeUserProfile.qml",
                                 "Moments/GlobalMomentsScreen.qml"})
            QVERIFY2(!held(file), file);

        // Opened from the own status menu, closed with its back control and opened again, the page
        // comes with the room's colours each time.
        for (int round = 0; round < 2; ++round) {
            click(item(QStringLiteral("statusChooserArea")));
            QTRY_VERIFY(item(QStringLiteral("tool_settings")) && item(QStringLiteral("tool_settings"))->isVisible());
            click(item(QStringLiteral("tool_settings")));
            QQuickItem* page = nullptr;
            QTRY_VERIFY((page = item(QStringLiteral("settingsPage"))->property("item").value<QQuickItem*>()) != nullptr);
            QCOMPARE(page->property("mainColor").value<QColor>(), view()->background1());
            QCOMPARE(page->property("secondColor").value<QColor>(), view()->background2());
            QTRY_VERIFY(page->findChild<QQuickItem*>(QStringLiteral("backButton"))->isVisible());
            click(page->findChild<QQuickItem*>(QStringLiteral("backButton")));
            QTRY_VERIFY(!item(QStringLiteral("settingsPage"))->property("item").value<QObject*>());
        }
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
        QQuickItem* background = item(QStringLiteral("themeBackground"));
        QCOMPARE(background->isVisible(), themeId != 19);
        // The background's picture is as large as the message area: only a shown pattern holds one.
        QCOMPARE(bool(background->flags() & QQuickItem::ItemHasContents), themeId != 19);
        grab(QStringLiteral("room_%1_%2").arg(themeId == 19 ? QStringLiteral("plain") : QStringLiteral("decorated"), locale));
        if (themeId != 19) {
            QTRY_VERIFY(background->property("paintCount").toInt() > 0);
            const int painted = background->property("paintCount").toInt();
            // Hidden under a private tab it lets its picture go, and paints it again once shown.
            click(item(QStringLiteral("tab_u-3001")));
            QTRY_COMPARE(view()->tabs()->currentIndex(), 2);
            QVERIFY(!background->isVisible());
            QVERIFY(!(background->flags() & QQuickItem::ItemHasContents));
            click(item(QStringLiteral("tab_all")));
            QTRY_COMPARE(view()->tabs()->currentIndex(), 0);
            QVERIFY(background->flags() & QQuickItem::ItemHasContents);
            QTRY_COMPARE(background->property("paintCount").toInt(), painted + 1);
        }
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


    // A supervisor's 2,000-character question: the dialog stays inside the window, the question
    // scrolls (the wheel moves it) and one press on an answer sends it.
    void longVoteIsAnswered_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("locale");
        QTest::newRow("yes, en") << "yes" << "en";
        QTest::newRow("no, ar") << "no" << "ar";
        QTest::newRow("not interested, en") << "not_interested" << "en";
    }
    void longVoteIsAnswered()
    {
        QFETCH(QString, choice);
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        load();
        QString question;
        while (question.size() < 2000)
            question += QStringLiteral("Should the room keep its quiet hours every evening? ");
        question.truncate(2000);
        f.room->serverEmits(QStringLiteral("vote:started"),
                            QJsonObject{{"id", "v-long"}, {"question", question}, {"createdBy", "Supervisor"}});
        QTRY_VERIFY(lastPopup() && lastPopup()->property("opened").toBool());
        QQuickItem* box = inPopup(QStringLiteral("voteQuestion"));
        QVERIFY(box);
        QTRY_VERIFY(box->height() > 0);
        // The whole dialog and its three answers are inside the window.
        const QRectF dialog(lastPopup()->property("x").toReal(), lastPopup()->property("y").toReal(),
                            lastPopup()->property("width").toReal(), lastPopup()->property("height").toReal());
        QVERIFY2(insideWindow(dialog, f.window.get()), qPrintable(describe(dialog)));
        for (const char* option : {"voteOption_yes", "voteOption_no", "voteOption_not_interested"}) {
            QQuickItem* button = inPopup(QString::fromLatin1(option));
            QVERIFY2(button && button->isVisible(), option);
            QVERIFY2(insideWindow(sceneRect(button), f.window.get()), qPrintable(describe(sceneRect(button))));
        }
        // The question is longer than its box; the wheel scrolls it.
        QVERIFY(box->property("contentHeight").toReal() > box->height());
        const QPointF over = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
        QWheelEvent wheel(over, over, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.window.get(), &wheel);
        QTRY_VERIFY(box->property("contentY").toReal() > 0);
        grab(QStringLiteral("room_vote_long_") + locale);

        click(inPopup(QStringLiteral("voteOption_") + choice));
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("vote:submit")), 1);
        QCOMPARE(f.room->received(QStringLiteral("vote:submit")).at(0).toObject().value("args").toArray().at(0).toObject()
                     .value("choice").toString(),
                 choice);
    }

    // Colour fields of the room's look that cannot be read, or that put text on its own colour:
    // the vote dialog's text keeps a readable contrast on its ground and in the question's box.
    void voteTextStaysReadable_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("font");
        // The server's pair is drawn as it came: only a pair that reads is kept, and a dialog that
        // always put its own colours in would fail here.
        QTest::addColumn<bool>("kept");
        QTest::newRow("both unreadable") << "not a colour" << "#zzzzzz" << false;
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("same colour") << "#1E88E5" << "30|136|229" << false;
        QTest::newRow("pale on white") << "#FFFFFF" << "#EEEEEE" << false;
        QTest::newRow("dark on dark") << "10|10|40" << "#000022" << false;
        QTest::newRow("channels out of range") << "300|300|300" << "999|999|999" << false;
        QTest::newRow("readable kept") << "255|248|225" << "62|39|35" << true;
        // Not the look's notation: read as black, and then replaced by an ink that reads.
        QTest::newRow("readable pair in another notation") << "#FFF8E1" << "#3E2723" << false;
    }
    void voteTextStaysReadable()
    {
        QFETCH(QString, background);
        QFETCH(QString, font);
        QFETCH(bool, kept);
        RoomModel room = *RoomSession::instance().roomModel;
        room.insideStyle.background2 = background;
        room.insideStyle.fontColor = font;
        room.insideStyle.themeId = 19;
        bloc().add(RoomModelUpdate{room});
        QTRY_COMPARE(RoomSession::instance().roomModel->insideStyle.fontColor, font);
        load();
        f.room->serverEmits(QStringLiteral("vote:started"), QJsonObject{{"id", "v-c"}, {"question", "Tea or coffee?"}, {"createdBy", "Sami"}});
        QTRY_VERIFY(lastPopup() && lastPopup()->property("opened").toBool());
        QQuickItem* text = inPopup(QStringLiteral("voteQuestionText"));
        QVERIFY(text);
        const QVariant ink = text->property("color");
        const QVariant ground = lastPopup()->property("background").value<QQuickItem*>()->property("color");
        const QVariant boxGround = text->parentItem()->property("color");
        QVERIFY2(contrast(ink, ground) >= 4.5, qPrintable(QString::number(contrast(ink, ground))));
        QVERIFY2(contrast(ink, boxGround) >= 4.5, qPrintable(QString::number(contrast(ink, boxGround))));
        if (kept) {
            QCOMPARE(ink.value<QColor>(), QColor(62, 39, 35));
            QCOMPARE(ground.value<QColor>(), QColor(255, 248, 225));
        }
    }

    // The menu of the newest public message, opened by a right click near the list's foot, lies
    // wholly inside the window with all its entries.
    void messageMenuAtTheFootOpensWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void messageMenuAtTheFootOpensWhole()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        load();
        fillPublicList(20);
        QTRY_VERIFY(newestRowWhole());
        QQuickItem* newest = bubbleSaying(QStringLiteral("newest"));
        QQuickItem* text = findItem(newest, QStringLiteral("messageText"));
        QVERIFY(text);
        // Near the list's foot: the newest message's text.
        const QRectF list = sceneRect(messagesList());
        QVERIFY(sceneRect(text).bottom() > list.bottom() - 60);
        click(text, Qt::RightButton);
        QObject* menu = item(QStringLiteral("messagesSlot"))->property("item").value<QObject*>()->findChild<QObject*>(
            QStringLiteral("bubbleMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // The menu is placed once its entries are made: read it only when all four stand in it
        // and two frames have been drawn (just opened, it is an empty box of a few pixels).
        const QStringList values{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3")};
        const auto entry = [this](const QString& value) { return item(QStringLiteral("menuEntry_") + value); };
        QTRY_VERIFY(std::all_of(values.cbegin(), values.cend(), [&](const QString& v) {
            QQuickItem* e = entry(v);
            return e && e->isVisible() && e->height() > 0;
        }));
        QVERIFY(quick_probe::nextFrame(f.window.get()));
        QVERIFY(quick_probe::nextFrame(f.window.get()));
        auto* ground = menu->property("background").value<QQuickItem*>();
        QVERIFY(ground);
        QVERIFY2(ground->height() > 4 * entry(values.first())->height() - 1, qPrintable(describe(sceneRect(ground))));
        QVERIFY2(insideWindow(sceneRect(ground), f.window.get()), qPrintable(describe(sceneRect(ground))));
        // Copy, reply, clear and the sender's name, each whole inside the window.
        for (const QString& value : values)
            QVERIFY2(insideWindow(sceneRect(entry(value)), f.window.get()), qPrintable(value + describe(sceneRect(entry(value)))));
        grab(QStringLiteral("room_message_menu_foot_") + locale);
    }

    // The supervisor entry of a sender's menu opens the supervisor menu in the same pop-up, where
    // the sender's menu stood.
    void supervisorMenuOpensWhereTheSenderMenuWas()
    {
        load();
        fillPublicList(3);
        QQuickItem* name = findItem(bubbleSaying(QStringLiteral("newest")), QStringLiteral("senderName"));
        QVERIFY(name);
        click(name, Qt::RightButton);
        QObject* pane = item(QStringLiteral("messagesSlot"))->property("item").value<QObject*>();
        QObject* menu = nullptr;
        QTRY_VERIFY((menu = pane->findChild<QObject*>(QStringLiteral("bubbleMenu"))) && menu->property("opened").toBool());
        QQuickItem* supervise = nullptr;
        QTRY_VERIFY((supervise = item(QStringLiteral("menuEntry_4"))) && supervise->isVisible() && supervise->height() > 0);
        QVERIFY(!item(QStringLiteral("menuEntry_1")));
        const QPointF at(menu->property("x").toReal(), menu->property("y").toReal());
        click(supervise);
        QQuickItem* info = nullptr;
        QTRY_VERIFY((info = item(QStringLiteral("menuEntry_1"))) && info->isVisible() && menu->property("opened").toBool());
        QCOMPARE(QPointF(menu->property("x").toReal(), menu->property("y").toReal()), at);
    }

    // The list's scroll bar as the user holds it: dragging the handle from the foot to the top takes
    // the list to its first rows, and let go there the list stays (it no longer keeps to its end);
    // a press on the bar's foot takes it back to its newest row.
    void scrollBarMovesTheList()
    {
        load();
        fillPublicList(40);
        QTRY_VERIFY(newestRowWhole());
        QQuickItem* list = messagesList();
        QQuickItem* bar = findItem(list, QStringLiteral("messagesScrollBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->height() > 100);
        const QPoint foot = bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 4)).toPoint();
        const QPoint top = bar->mapToScene(QPointF(bar->width() / 2, 2)).toPoint();
        QTest::mousePress(f.window.get(), Qt::LeftButton, {}, foot);
        QTest::mouseMove(f.window.get(), (foot + top) / 2);
        QTest::mouseMove(f.window.get(), top);
        QTest::mouseRelease(f.window.get(), Qt::LeftButton, {}, top);
        QTRY_VERIFY(list->property("atYBeginning").toBool());
        QVERIFY(!newestRowWhole());
        // Rows laid out while the list went up change its height; it stays among its first rows
        // and is not pulled back to its end.
        QTest::qWait(300);
        QVERIFY2(bar->property("position").toReal() < 0.1, qPrintable(bar->property("position").toString()));
        QVERIFY(!list->property("atYEnd").toBool());
        QVERIFY(!newestRowWhole());

        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, foot);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QTRY_VERIFY(newestRowWhole());
    }

    // Back on the room tab after a private one, the public list shows its newest row whole, unless
    // the user had scrolled it up.
    void publicListAtItsEndAfterATabRoundTrip_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("at the end") << false;
        QTest::newRow("scrolled up") << true;
    }
    void publicListAtItsEndAfterATabRoundTrip()
    {
        QFETCH(bool, scrolledUp);
        load();
        fillPublicList(25);
        QTRY_VERIFY(newestRowWhole());
        QQuickItem* list = messagesList();
        if (scrolledUp) {
            // The wheel turns just as the list's height changes, which asks for a scroll to the
            // end within a frame: the wheel's move is not taken back.
            const qreal heightBefore = list->height();
            f.page->setHeight(f.page->height() - 20);
            QVERIFY(list->height() != heightBefore);
            const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QWheelEvent wheel(over, over, QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(f.window.get(), &wheel);
            QVERIFY(list->property("moving").toBool());
            QTRY_VERIFY(!list->property("moving").toBool());
            QTest::qWait(100);
            QVERIFY(!newestRowWhole());
            QVERIFY(!list->property("atYEnd").toBool());
        }
        const qreal scrolledTo = list->property("contentY").toReal();
        click(item(QStringLiteral("tab_u-3001")));
        QTRY_COMPARE(view()->tabs()->currentIndex(), 2);
        QTRY_VERIFY(!list->isVisible());
        click(item(QStringLiteral("tab_all")));
        QTRY_COMPARE(view()->tabs()->currentIndex(), 0);
        QTRY_VERIFY(list->isVisible());
        if (scrolledUp) {
            QVERIFY(JoinedRoom::drained(bloc()));
            QCOMPARE(list->property("contentY").toReal(), scrolledTo);
            QVERIFY(!newestRowWhole());
        } else {
            QTRY_VERIFY(newestRowWhole());
            QTRY_VERIFY(list->property("atYEnd").toBool());
        }
    }

    // The user's own reply, sent through the composer: once the server's echo has replaced the
    // sent row, the row shows its quote right above it, or, when the echo carries none, no quote
    // and no empty band.
    void ownReplyHasNoEmptyBand_data()
    {
        QTest::addColumn<bool>("echoQuotes");
        QTest::newRow("echo with the quote") << true;
        QTest::newRow("echo without the quote") << false;
    }
    void ownReplyHasNoEmptyBand()
    {
        QFETCH(bool, echoQuotes);
        load();
        QVERIFY(f.backend->control("POST", "/__test/room/messages/config", QJsonObject{{"echo", false}}).isObject());
        fillPublicList(1);
        click(findItem(bubbleSaying(QStringLiteral("newest")), QStringLiteral("messageText")), Qt::RightButton);
        QTRY_VERIFY(item(QStringLiteral("menuEntry_4")) && item(QStringLiteral("menuEntry_4"))->isVisible());
        // The menu's entries are placed with its first frame: tapped once they stand still.
        QVERIFY(quick_probe::tap(item(QStringLiteral("menuEntry_4"))));
        QTRY_VERIFY(view()->hasReply());

        QQuickItem* field = item(QStringLiteral("composerField"));
        QVERIFY(field);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : QStringLiteral("my answer")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f.window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f.window.get(), &release);
        }
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("my answer"));
        click(item(QStringLiteral("composerSend")));
        // The sent row shows its quote at once.
        QTRY_VERIFY(bubbleSaying(QStringLiteral("my answer")));
        QTRY_VERIFY(findItem(bubbleSaying(QStringLiteral("my answer")), QStringLiteral("quotedSlot"))->height() > 0);

        // The server's echo replaces the row: as stored, or without its quote.
        QJsonArray stored;
        QTRY_COMPARE((stored = f.backend->control("GET", "/__test/room/messages").toObject().value("stored").toArray()).size(), 1);
        QJsonObject echo = stored.at(0).toObject();
        QVERIFY(echo.contains("replay"));
        if (echoQuotes) {
            f.backend->control("POST", "/__test/room/messages/release");
        } else {
            echo.remove("replay");
            f.room->serverEmits(RoomSession::instance().roomModel->mainChat, echo);
        }
        const QString key = echo.value("key").toString();
        QTRY_VERIFY(std::any_of(bloc().listRoomMsg.cbegin(), bloc().listRoomMsg.cend(),
                                [&](const HomeModel& row) { return row.id == key; }));
        QQuickItem* reply = nullptr;
        QTRY_VERIFY((reply = bubbleSaying(QStringLiteral("my answer"))) && reply->property("row").toMap().value("hasReply").toBool() == echoQuotes);
        QQuickItem* quote = findItem(reply, QStringLiteral("quotedSlot"));
        QQuickItem* strip = findItem(reply, QStringLiteral("plainBubble"));
        QVERIFY(quote && strip);
        if (echoQuotes) {
            QQuickItem* quoted = quote->childItems().isEmpty() ? nullptr : quote->childItems().first();
            QTRY_VERIFY(quoted && quoted->height() > 0);
            QVERIFY(quoted->property("row").toMap().value("plainText").toString().contains(QStringLiteral("newest")));
            QTRY_COMPARE(quote->height(), quoted->height());
            QTRY_COMPARE(reply->height(), quote->height() + strip->height());
        } else {
            QTRY_COMPARE(quote->height(), 0.0);
            QTRY_COMPARE(reply->height(), strip->height());
        }
    }


    // The settings side page on the room's look: the header's title and tags, the buttons filled
    // with the main colour and the style toggle that is on keep a readable contrast (4.5:1) on
    // their grounds, whatever the look's two colours are.
    void settingsTextsStayReadable_data()
    {
        QTest::addColumn<QString>("background1");
        QTest::addColumn<QString>("background2");
        QTest::addColumn<QString>("locale");
        QTest::newRow("pale blue, en") << "#BBDEFB" << "#E3F2FD" << "en";
        QTest::newRow("pale blue, ar") << "#BBDEFB" << "#E3F2FD" << "ar";
        QTest::newRow("white") << "#FFFFFF" << "#FFFFFF" << "en";
        QTest::newRow("yellow") << "255|235|59" << "#FFF9C4" << "en";
        QTest::newRow("mid grey") << "#808080" << "#9E9E9E" << "en";
        QTest::newRow("dark navy") << "#0D1B2A" << "#1B263B" << "en";
        QTest::newRow("unreadable") << "nothing" << "#12" << "ar";
    }
    void settingsTextsStayReadable()
    {
        QFETCH(QString, background1);
        QFETCH(QString, background2);
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        RoomModel room = *RoomSession::instance().roomModel;
        room.insideStyle.background1 = background1;
        room.insideStyle.background2 = background2;
        room.insideStyle.themeId = 19;
        bloc().add(RoomModelUpdate{room});
        QTRY_COMPARE(RoomSession::instance().roomModel->insideStyle.background1, background1);
        load();
        bloc().add(SwitchShowSetting{});
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = item(QStringLiteral("settingsPage"))->property("item").value<QQuickItem*>()) != nullptr);
        QTRY_VERIFY(findItem(page, QStringLiteral("supportButton")));
        auto named = [page](const QString& name) { return findItem(page, name); };
        auto check = [](const QString& what, const QVariant& ink, const QList<QColor>& grounds) {
            for (const QColor& ground : grounds) {
                const double ratio = readable_colors::contrastRatio(ink.value<QColor>(), ground);
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1").arg(
                                           what, ink.value<QColor>().name(), ground.name(), QString::number(ratio, 'f', 2))));
            }
        };

        // The header's gradient and the tags' veil over it.
        QQuickItem* header = named(QStringLiteral("settingHeader"));
        QVERIFY(header);
        QList<QColor> headerGrounds;
        for (QObject* o : header->findChildren<QObject*>()) {
            if (QByteArray(o->metaObject()->className()).contains("GradientStop"))
                headerGrounds << o->property("color").value<QColor>();
        }
        QCOMPARE(headerGrounds.size(), 2);
        check(QStringLiteral("title"), named(QStringLiteral("pageTitle"))->property("color"), headerGrounds);
        for (const char* tag : {"Fnt", "PrivateMsg", "Language"}) {
            QQuickItem* text = named(QStringLiteral("headerTag_") + QLatin1String(tag));
            QVERIFY2(text, tag);
            const QColor veil = text->parentItem()->property("color").value<QColor>();
            QList<QColor> grounds;
            for (const QColor& g : std::as_const(headerGrounds))
                grounds << readable_colors::composite(veil, g);
            check(QLatin1String(tag), text->property("color"), grounds);
        }
        // One press turns bold on: its toggle is filled with the main colour.
        QQuickItem* bold = named(QStringLiteral("boldToggle"));
        QVERIFY(bold);
        // The stored style may already be bold from an earlier case: each press flips it.
        if (bold->property("on").toBool()) {
            click(bold);
            QTRY_VERIFY(!bold->property("on").toBool());
        }
        click(bold);
        QTRY_VERIFY(bold->property("on").toBool());
        check(QStringLiteral("bold"), findItem(bold, QStringLiteral("toggleLabel"))->property("color"),
              {bold->property("accent").value<QColor>()});
        for (const char* button : {"presetColorsButton", "customColorButton", "saveButton", "viewTermsButton", "supportButton",
                                   "manageBlockedButton", "pickAudioButton"}) {
            QQuickItem* b = named(QString::fromLatin1(button));
            QVERIFY2(b, button);
            check(QLatin1String(button), findItem(b, QStringLiteral("pageButtonLabel"))->property("color"),
                  {b->property("fill").value<QColor>()});
        }
        check(QStringLiteral("sound file"), named(QStringLiteral("micFileName"))->property("color"),
              {QColor(Qt::white), QColor(0xf6, 0xf7, 0xf9)});
        if (background1 == QLatin1String("#BBDEFB"))
            grab(QStringLiteral("room_settings_side_page_") + locale);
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
