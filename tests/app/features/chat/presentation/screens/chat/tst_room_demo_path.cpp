// The room demo path offscreen against the test backend, driven through the real views as a user
// would, in English and Arabic: a visitor enters with a name, the window shows users, speakers and
// messages; a public message shows at once and stays single after the server's copy; a private
// chat opens from a user's row menu, shows under its own tab and the composer sends there; members
// joining and leaving give notices; the leave sends one "explicit-leave-room". Each step is grabbed
// to <build>/screens/demo_<locale>_<step>.png.

#include "joined_room.h"
#include "quick_probe.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/root/root_providers.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(Morvex_RoomPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

using quick_probe::collect;
using quick_probe::rowsMentioning;
using quick_probe::screensDir;
using quick_probe::shown;

QList<QQuickItem*> all(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    collect(root, name, out);
    return out;
}

} // namespace

class TstRoomDemoPath : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_page;
    QStringList m_alerts;

    QQuickItem* root() const { return m_window->contentItem(); }
    RoomView* view() const { return m_page ? m_page->findChild<RoomView*>() : nullptr; }

    void grab(const QString& locale, const QString& step)
    {
        QTest::qWait(250);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(screensDir() + QStringLiteral("/demo_") + locale + QLatin1Char('_') + step + QStringLiteral(".png")));
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at);
    }

    // Types into the shown composer and presses its send control.
    void typeAndSend(const QString& text)
    {
        QQuickItem* field = shown(root(), QStringLiteral("composerField"));
        QVERIFY(field);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(m_window.get(), &release);
        }
        QTRY_COMPARE(field->property("text").toString(), text);
        click(shown(root(), QStringLiteral("composerSend")));
    }

    QAbstractItemModel* shownMessages() const
    {
        QQuickItem* pane = shown(root(), QStringLiteral("messagesPane"));
        return pane ? pane->property("model").value<QAbstractItemModel*>() : nullptr;
    }

    void answer(const QString& operation, const QJsonObject& json)
    {
        m_backend->control("POST", QStringLiteral("/__test/chat/answer"),
                           QJsonObject{{"operation", operation}, {"status", 200}, {"body", QJsonObject{{"json", json}}}});
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        Fonts::install();
        connect(&NavigationService::instance(), &NavigationService::alertRequested, this,
                [this](const QString&, const QString& text) { m_alerts << text; });
    }

    void cleanup()
    {
        delete m_page;
        m_window.reset();
        m_engine.reset();
        RoomContext::setCurrent(nullptr);
        if (m_room)
            m_room->leave();
        m_room.reset();
        RootProviders::instance().clear();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    void demoPath_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("publicText");
        QTest::addColumn<QString>("privateText");
        QTest::newRow("en") << "en" << "Sami" << "Hello everyone مرحبا" << "Hi Nour, a private word";
        QTest::newRow("ar") << "ar" << "سامي" << "مرحبا بالجميع Hello" << "أهلا نور، كلمة خاصة";
    }

    void demoPath()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QFETCH(QString, publicText);
        QFETCH(QString, privateText);

        // A visitor enters under a name.
        m_backend->control("POST", "/__test/reset");
        m_backend->control("DELETE", "/__test/chat/answer");
        JoinedRoom::resetStores();
        JoinedRoom::pointAt(*m_backend);
        RootProviders& providers = RootProviders::instance();
        providers.clear();
        providers.fresh<IsLeftCubit>(QStringLiteral("IsLeftCubit"));
        providers.fresh<RoomReqCubit>(QStringLiteral("RoomReqCubit"));
        providers.fresh<RoomTitleCubit>(QStringLiteral("RoomTitleCubit"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        QVERIFY(m_loc->setLocale(locale));
        answer("private-chat-all", {{"ok", true}, {"chats", QJsonArray{}}});
        answer("private-chat-msgs", {{"ok", true}, {"msgs", QJsonArray{}}});
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter(JoinedRoom::fastTimings(), name));
        RoomContext::setCurrent(m_room->bloc.get());
        const QString me = m_room->ownId;
        QCOMPARE(MainUserSession::instance().user->username, name);

        // The room window.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1002, 644);
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(m_page, qPrintable(component.errorString()));
        m_page->setParentItem(m_window->contentItem());
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        RoomView* room = view();
        QVERIFY(room);
        QAbstractItemModelTester tabsTester(room->tabs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(std::holds_alternative<PrivateChatSuccess>(m_room->privateChats->state()));

        // Users, speakers and messages.
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "member"}});
        QTRY_VERIFY(shown(root(), QStringLiteral("usersList")));
        QAbstractItemModel* users = shown(root(), QStringLiteral("usersList"))->property("model").value<QAbstractItemModel*>();
        QVERIFY(users);
        QTRY_VERIFY(users->rowCount() >= 2);
        m_backend->control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-member"}}});
        // The media client hears the speaker under its display name.
        m_room->volume->add(VolumeChange{QStringLiteral("Nour"), 0.5});
        QTRY_COMPARE(room->speakers()->rowCount(), 1);
        QTRY_VERIFY(shownMessages());
        QAbstractItemModel* publicRows = shownMessages();
        QAbstractItemModelTester publicTester(publicRows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grab(locale, QStringLiteral("1_room"));
        QTRY_COMPARE(publicRows->rowCount(), int(m_room->bloc->listRoomMsg.size()));
        QVERIFY(publicRows->rowCount() > 0);
        QCOMPARE(room->tabs()->rowCount(), 1);
        QVERIFY(!shown(root(), QStringLiteral("privateChatView")));
        grab(locale, QStringLiteral("1_room"));

        // A public message shows at once and stays single after the server's copy.
        typeAndSend(publicText);
        QTRY_COMPARE_WITH_TIMEOUT(rowsMentioning(publicRows, publicText), 1, 500);
        QTRY_COMPARE(m_room->receivedCount(QStringLiteral("send-msg")), 1);
        QTRY_VERIFY(std::any_of(m_room->bloc->listRoomMsg.cbegin(), m_room->bloc->listRoomMsg.cend(),
                                [](const HomeModel& m) { return m.clientId.has_value()
                                                                && !m.id.value_or(QString()).startsWith("temp_"); }));
        QTest::qWait(300);
        QCOMPARE(rowsMentioning(publicRows, publicText), 1);
        QVERIFY(shown(root(), QStringLiteral("composerField"))->property("text").toString().isEmpty());
        grab(locale, QStringLiteral("2_public_message"));

        // A private chat from the member's row menu.
        const QJsonObject meRef{{"_id", me}, {"username", name}, {"type", 0}, {"strong", 0}};
        const QJsonObject nour{{"_id", "u-member"}, {"username", "Nour"}, {"type", 0}, {"strong", 0}};
        const QJsonObject chat{{"_id", "pc-demo"},  {"roomRef", "room-1"}, {"key", "chat-demo"}, {"newMsgs", 0},
                               {"isUser1Deleted", false}, {"isUser2Deleted", false},
                               {"user1Ref", meRef}, {"user2Ref", nour}, {"last", QJsonValue::Null}};
        answer("private-chat-create", {{"ok", true}, {"chat", chat}});
        QVERIFY(shown(root(), QStringLiteral("usersPane")));
        QTRY_VERIFY(shown(root(), QStringLiteral("userRow_u-member")));
        QQuickItem* memberRow = shown(root(), QStringLiteral("userRow_u-member"));
        click(memberRow);
        QTRY_VERIFY(shown(root(), QStringLiteral("menuEntry_5")));
        grab(locale, QStringLiteral("3_row_menu"));
        click(shown(root(), QStringLiteral("menuEntry_5")));
        QTRY_COMPARE(room->tabs()->rowCount(), 2);
        QTRY_COMPARE(room->tabs()->currentIndex(), 1);
        QCOMPARE(room->tabs()->data(room->tabs()->index(1), RoomTabsModel::ChatKeyRole).toString(), QStringLiteral("chat-demo"));
        QTRY_VERIFY(shown(root(), QStringLiteral("privateChatView")));
        QQuickItem* privateView = shown(root(), QStringLiteral("privateChatView"));
        QCOMPARE(privateView->property("chatKey").toString(), QStringLiteral("chat-demo"));
        QCOMPARE(shown(root(), QStringLiteral("privatePartnerName"))->property("text").toString(), QStringLiteral("Nour"));
        QAbstractItemModel* privateRows = shownMessages();
        QVERIFY(privateRows && privateRows != publicRows);
        QCOMPARE(shown(root(), QStringLiteral("composerBar"))->property("page").toInt(), 1);

        // The composer sends to the chat that is shown.
        typeAndSend(privateText);
        QTRY_COMPARE_WITH_TIMEOUT(rowsMentioning(privateRows, privateText), 1, 500);
        QTRY_COMPARE(m_room->receivedCount(QStringLiteral("send-msg-private")), 1);
        const QJsonObject sent = m_room->received(QStringLiteral("send-msg-private")).first()["args"][0].toObject();
        QCOMPARE(sent["key"].toString(), QStringLiteral("chat-demo"));
        QCOMPARE(m_room->receivedCount(QStringLiteral("send-msg")), 1);
        QCOMPARE(rowsMentioning(publicRows, privateText), 0);
        // The server's copy replaces the optimistic row.
        const QJsonObject body{{"type", "msg"}, {"msg", privateText}, {"style", sent["style"].toString()},
                               {"clientId", sent["clientId"].toString()}, {"user", meRef}};
        m_room->serverEmits(QStringLiteral("new-private-msg"),
                            QJsonObject{{"chat", chat},
                                        {"msg", QJsonObject{{"_id", "pm-1"}, {"userRef", me}, {"chatRef", "pc-demo"}, {"body", body}}}});
        QTRY_VERIFY(!PrivateChatSession::instance().messages.isEmpty()
                    && PrivateChatSession::instance().messages.first().id.value_or(QString()) == QLatin1String("pm-1"));
        QTest::qWait(200);
        QCOMPARE(rowsMentioning(privateRows, privateText), 1);
        grab(locale, QStringLiteral("4_private_chat"));

        // Back on the room tab, members joining and leaving give notices.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          shown(root(), QStringLiteral("tab_all"))
                              ? shown(root(), QStringLiteral("tab_all"))->mapToScene(QPointF(10, 10)).toPoint()
                              : QPoint());
        if (room->tabs()->currentIndex() != 0)
            room->tabs()->select(0);
        QTRY_COMPARE(room->tabs()->currentIndex(), 0);
        QTRY_COMPARE(shownMessages(), publicRows);
        QCOMPARE(shown(root(), QStringLiteral("composerBar"))->property("page").toInt(), 0);
        const int before = publicRows->rowCount();
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "visitor"}});
        QTRY_VERIFY(publicRows->rowCount() > before);
        const int afterJoin = publicRows->rowCount();
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "dis-user"}, {"user", "visitor"}});
        QTRY_VERIFY(publicRows->rowCount() > afterJoin);
        QCOMPARE(rowsMentioning(publicRows, publicText), 1);
        grab(locale, QStringLiteral("5_presence"));

        // Closing the private tab drops only that chat's view; the public list stays.
        QVERIFY(room->tabs()->close(1));
        QTRY_COMPARE(all(root(), QStringLiteral("privateChatView")).size(), 0);
        QCOMPARE(shownMessages(), publicRows);

        // The leave runs once.
        room->requestLeave();
        QVERIFY(m_room->services.ui->lastLeaveAgree);
        m_room->services.ui->lastLeaveAgree();
        QTRY_COMPARE(m_room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        QTest::qWait(300);
        QCOMPARE(m_room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstRoomDemoPath)
#include "tst_room_demo_path.moc"
