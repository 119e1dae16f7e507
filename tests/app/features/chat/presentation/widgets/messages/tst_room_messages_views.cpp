// The messages pane against a real room controller in the test backend's room: the row model
// under the model tester (the own message shows at once and stays one row when the server's copy
// arrives), the pane with bubbles, notices and replies in the plain and decorated themes and in
// both languages (screens saved to <build>/screens/), links and the bubble menus.

#include "joined_room.h"
#include "quick_probe.h"

#include "core/localization/localization.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/widgets/messages/message_actions.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"
#include "features/welcome/app_look.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocument>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

const QByteArray kFrame = R"(
import QtQuick
import Morvex.Localization
import Morvex.RoomMessages
Rectangle {
    width: 760
    height: 900
    color: "white"
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
    RoomHeader { objectName: "header"; width: parent.width }
    MessagesPane { objectName: "pane"; y: 30; width: parent.width; height: parent.height - 30 }
}
)";

QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

RemoteUser member(const QString& id, const QString& name, qint64 memberType, const QString& gameNumber = {})
{
    RemoteUser u;
    u.id = id;
    u.username = name;
    u.type = 20;
    FileModel file;
    file.id = QStringLiteral("m-") + id;
    file.type = memberType;
    u.member = file;
    if (!gameNumber.isEmpty()) {
        u.gameNumber = gameNumber;
        u.gameNumberColor = QStringLiteral("200|40|40");
    }
    return u;
}

HomeModel message(const QString& key, const RemoteUser& user, const QString& text, const QString& style,
                  std::shared_ptr<const MsgModel> replay = {}, bool own = false, bool picture = false)
{
    MsgModel msg(QStringLiteral("chat-main-1"), text, style, QStringLiteral("2026-01-01 21:05:00"),
                 picture ? QStringLiteral("img") : QStringLiteral("msg"));
    msg.key = key;
    msg.id = key;
    msg.user = user;
    msg.replay = replay;
    MsgControllerOptions o;
    o.itsMe = own;
    o.itsImg = picture;
    o.msgKey = key;
    o.replayMsg = replay;
    return HomeModel{key, key, std::nullopt, {}, msgControllerRecord(user.img, msg, user.username, user, o)};
}

HomeModel picture(const QString& key, const RemoteUser& user, const QString& path)
{
    return message(key, user, path, QStringLiteral("15|100|0|0|160|0"), {}, false, true);
}

HomeModel notice(const QString& type, const QString& text, const QString& name)
{
    return HomeModel{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView(text, name, type, std::nullopt, QTime(21, 7))};
}

} // namespace

// Takes the addresses the system would be asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class tst_RoomMessagesViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_frame;

    ChatBloc& bloc() { return *m_room->bloc; }
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }

    void setTheme(qint64 themeId)
    {
        QVERIFY(RoomSession::instance().roomModel.has_value());
        RoomModel& room = *RoomSession::instance().roomModel;
        room.insideStyle.themeId = themeId;
        room.welcome.text = QStringLiteral("أهلاً بكم في غرفة الأصدقاء — Welcome, friends!");
        room.welcome.direction = QStringLiteral("center");
        room.welcome.color = QStringLiteral("255|255|255");
        bloc().getColor();
    }

    void publish(const QList<HomeModel>& rows)
    {
        bloc().listRoomMsg.append(rows);
        bloc().roomMsgsController->add(bloc().listRoomMsg);
        // The list models take pushes in at the end of the turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    QQuickItem* load()
    {
        m_frame.reset();
        m_window.reset();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(760, 900);
        QQmlComponent frame(m_engine.get());
        frame.setData(kFrame, QUrl());
        m_frame.reset(qobject_cast<QQuickItem*>(frame.create()));
        if (!m_frame)
            qWarning("%s", qPrintable(frame.errorString()));
        if (!m_frame)
            return nullptr;
        m_frame->setParentItem(m_window->contentItem());
        m_window->show();
        return m_frame->findChild<QQuickItem*>(QStringLiteral("pane"));
    }

    void grab(const QString& name)
    {
        QTest::qWait(500);
        const QImage shot = m_window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(screensDir() + QStringLiteral("/room_messages_") + name + QStringLiteral(".png")));
    }

    // Shown items of that name in the visual tree (list delegates are not QObject children).
    QList<QQuickItem*> visibleItems(const QString& name)
    {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == name && item->height() > 0)
                out << item;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return out;
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
        Fonts::install();
    }

    void init()
    {
        QVERIFY(control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        AppLook::reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
        RoomContext::setCurrent(m_room->bloc.get());
    }

    void cleanup()
    {
        m_frame.reset();
        m_window.reset();
        m_engine.reset();
        RoomContext::setCurrent(nullptr);
        m_room->leave();
        m_room.reset();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    // Every member row holds a flashing name that is shown only for a flagged member: a hidden
    // one must not keep the window drawing frames (all of the window, under GL) in an idle room.
    void flashingNameDrawsOnlyWhenShown_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown") << true;
    }

    void flashingNameDrawsOnlyWhenShown()
    {
        QFETCH(bool, shown);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(200, 40);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Morvex.RoomMessages\n"
                          "Item { StateText { objectName: \"flashing\"; text: \"<b>Sam</b> <img src=x>\" } }",
                          QUrl());
        m_frame.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(m_frame, qPrintable(component.errorString()));
        auto* name = m_frame->findChild<QQuickItem*>(QStringLiteral("flashing"));
        QVERIFY(name);
        name->setVisible(shown);
        m_frame->setParentItem(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(200); // the first frames after showing
        int frames = 0;
        connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [&frames] { ++frames; });
        QTest::qWait(1000);
        if (shown)
            QVERIFY(frames > 0);
        else
            QVERIFY2(frames <= 1, qPrintable(QString::number(frames)));
    }

    // A busy room: rows of different heights keep coming, and the list keeps to its end. Once a
    // batch is drawn the window rests until the next one; nothing keeps moving out of sight (the
    // first row's place, estimated from the rows' mean height, moves with every batch).
    void listRestsBetweenBatches()
    {
        QQuickItem* pane = load();
        QVERIFY(pane);
        const RemoteUser omar = member("u-2", "Omar", 10);
        int next = 0;
        const auto batch = [&](int rows, int lines) {
            QList<HomeModel> out;
            for (int i = 0; i < rows; ++i, ++next) {
                QStringList text;
                for (int l = 0; l < lines; ++l)
                    text << QStringLiteral("line %1 of message %2").arg(l).arg(next);
                out << (next % 5 == 4 ? notice("new-user", "", "Sam")
                                      : message(QStringLiteral("k%1").arg(next), omar, text.join(QLatin1Char('\n')),
                                                "15|000|0|0|0|0"));
            }
            // As the room's controller hands on arrivals: appended rows, not a new list.
            const qsizetype first = bloc().listRoomMsg.size();
            bloc().listRoomMsg.append(out);
            bloc().roomMsgsController->add(bloc().listRoomMsg, RowListChange::appended(first));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        };
        batch(5000, 1);
        auto* list = pane->findChild<QQuickItem*>(QStringLiteral("messagesList"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), int(bloc().listRoomMsg.size()));
        QTRY_VERIFY(list->property("atYEnd").toBool());
        // Then batches of twenty, some rows taller.
        for (int second = 0; second < 3; ++second) {
            batch(20, 1 + second * 2);
            QTRY_COMPARE(list->property("count").toInt(), int(bloc().listRoomMsg.size()));
            QTest::qWait(300);
        }
        QTest::qWait(300);
        int frames = 0;
        connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [&frames] { ++frames; });
        QTest::qWait(700);
        QCOMPARE(frames, 0);
        // The newest row is whole at the bottom.
        QQuickItem* newest = nullptr;
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (row->isVisible() && (!newest || row->y() > newest->y()))
                newest = row;
        }
        QVERIFY(newest);
        const double viewBottom = list->property("contentY").toDouble() + list->height();
        QVERIFY2(newest->y() + newest->height() <= viewBottom + 1,
                 qPrintable(QStringLiteral("%1 below the bottom").arg(newest->y() + newest->height() - viewBottom)));
    }

    // The own message is a row before the next frame; the server's copy replaces it in place (same row, no
    // second row, no reset), and another member's message is appended.
    void ownMessageStaysSingle()
    {
        RoomMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChatBloc(m_room->bloc.get());
        model.start();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const int before = model.rowCount();

        control("POST", "/__test/room/messages/config", QJsonObject{{"echo", false}});
        bloc().msgController.text = QStringLiteral("hello room");
        bloc().sendMsgBtn(0);
        // Taken in at the end of the turn, before anything is drawn.
        QTRY_COMPARE(model.rowCount(), before + 1);
        const QPersistentModelIndex own(model.index(before));
        const QString ownKey = own.data(RoomMessagesModel::RowKeyRole).toString();
        QCOMPARE(own.data(RoomMessagesModel::KindRole).toString(), QStringLiteral("MsgController"));
        QVERIFY(own.data(RoomMessagesModel::RowRole).toMap().value("plainText").toString().contains("hello room"));

        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        control("POST", "/__test/room/messages/release", QJsonObject{});
        QTRY_COMPARE(bloc().listRoomMsg.last().id.value_or(QString()), QStringLiteral("msg-1"));
        QCOMPARE(model.rowCount(), before + 1);
        QVERIFY(own.isValid());
        QCOMPARE(own.row(), before);
        QCOMPARE(own.data(RoomMessagesModel::RowKeyRole).toString(), ownKey);
        QCOMPARE(resets.count(), 0);

        control("POST", "/__test/room/message",
                QJsonObject{{"payload", QJsonObject{{"type", "msg"}, {"msg", "hi"}, {"style", "15|000|0|0|0|1"}, {"key", "m-x"},
                                                    {"_id", "m-x"}, {"chat", "chat-main-1"}, {"clientId", "local_x"},
                                                    {"user", QJsonObject{{"_id", "u-admin"}, {"username", "Lina"}}}}}});
        QTRY_COMPARE(model.rowCount(), before + 2);
        QCOMPARE(own.row(), before);
    }

    // A muted sender gets the mark as soon as the room's muted list changes.
    void mutedMarkFollowsTheRoom()
    {
        RoomMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChatBloc(m_room->bloc.get());
        model.start();
        publish({message("k1", member("u-9", "Omar", 10), "hello", "15|000|0|0|0|0")});
        const QModelIndex row = model.index(model.rowCount() - 1);
        QVERIFY(!row.data(RoomMessagesModel::RowRole).toMap().value("muted").toBool());
        bloc().add(UpdateMutedList{QJsonObject{{"muted-list", QJsonArray{"u-9"}}}});
        QTRY_VERIFY(model.index(model.rowCount() - 1).data(RoomMessagesModel::RowRole).toMap().value("muted").toBool());
    }

    // Messages handled in one turn: meanwhile the list model holds no share of the room's list
    // (the room's next append would copy every row), and at the turn's end it takes them all in,
    // in order, as one insertion.
    void burstOfOneTurnLeavesTheRoomListUnshared()
    {
        RoomMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChatBloc(m_room->bloc.get());
        model.start();
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        const int before = model.rowCount();
        QCOMPARE(bloc().listRoomMsg.size(), before);
        for (int i = 0; i < 3; ++i) {
            const QString key = QStringLiteral("burst-%1").arg(i);
            bloc().mainChatCallBackHandler(QJsonObject{{"type", "msg"}, {"msg", QStringLiteral("burst %1").arg(i)},
                                                       {"style", "15|000|0|0|0|0"}, {"key", key}, {"_id", key},
                                                       {"chat", "chat-main-1"},
                                                       {"user", QJsonObject{{"_id", "u-admin"}, {"username", "Lina"}}}});
            QVERIFY(bloc().listRoomMsg.isDetached());
        }
        QCOMPARE(model.rowCount(), before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(model.rowCount(), before + 3);
        QCOMPARE(inserts.count(), 1);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(model.index(before + i).data(RoomMessagesModel::RowKeyRole).toString(),
                     message_rows::identity(bloc().listRoomMsg.at(before + i)));
            QVERIFY(model.index(before + i).data(RoomMessagesModel::RowRole).toMap().value("plainText").toString()
                        .contains(QStringLiteral("burst %1").arg(i)));
        }
    }

    // A private chat's rows: only its own messages and notices; the server's copy replaces the
    // optimistic row in place; a pending voice note leaves when any new message arrives.
    void privateChatRows()
    {
        const auto& own = MainUserSession::instance().user;
        RemoteUser partner = member("u-7", "Nour", 10);
        PrivateChatModel chat;
        chat.key = QStringLiteral("pc-1");
        chat.user1Ref = *own;
        chat.user2Ref = partner;

        RoomMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChatBloc(m_room->bloc.get());
        model.setChatKey(QStringLiteral("pc-1"));
        // The chat is listed only after the start, so that no request for its stored messages
        // is left running when the test ends.
        model.start();
        PrivateChatSession::instance().chats = {chat};
        QCOMPARE(model.partnerName(), QStringLiteral("Nour"));
        QVERIFY(!model.loaded());

        auto privateRow = [&](const QString& chatKey, const QString& id, const QString& text, const QString& clientId) {
            MsgModel msg(chatKey, text, QStringLiteral("15|000|0|0|0|1"), QStringLiteral("10:00"), QStringLiteral("msg"));
            if (!id.isEmpty())
                msg.id = id;
            msg.clientId = clientId;
            msg.user = partner;
            return PrivateChatBloc::privateMessageRow(chatKey, false, msg, partner);
        };
        HomeModel voice{QStringLiteral("temp_voice_1"), QStringLiteral("pc-1"), std::nullopt,
                        getInAndGetOutView(QString(), QString(), QStringLiteral("voice"))};
        bloc().privateChatBloc()->pendingMsgs = {voice};
        bloc().privateChatBloc()->add(UpdatePrivateChat{});
        QTRY_COMPARE(model.rowCount(), 1);

        bloc().add(GotNewMessage{privateRow("pc-1", QString(), "hello", "c-1")});
        // The voice placeholder left (here and in the controller's list), the message came.
        QTRY_COMPARE(model.index(0).data(RoomMessagesModel::KindRole).toString(), QStringLiteral("MsgController"));
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(bloc().privateChatBloc()->pendingMsgs.isEmpty());
        const QPersistentModelIndex first(model.index(0));
        QCOMPARE(first.data(RoomMessagesModel::KindRole).toString(), QStringLiteral("MsgController"));

        bloc().add(GotNewMessage{privateRow("pc-2", "x-1", "elsewhere", "c-9")});
        bloc().add(GotNewMessage{privateRow("pc-1", "m-1", "hello (server)", "c-1")});
        QTRY_VERIFY(first.data(RoomMessagesModel::RowRole).toMap().value("plainText").toString().contains("hello (server)"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(first.row(), 0);

        HomeModel leave{std::nullopt, QStringLiteral("pc-1"), std::nullopt, getInAndGetOutView(QString(), "Nour", "dis-user")};
        HomeModel otherLeave{std::nullopt, QStringLiteral("pc-2"), std::nullopt, getInAndGetOutView(QString(), "Zed", "dis-user")};
        bloc().add(ChatUserInOut{otherLeave});
        bloc().add(ChatUserInOut{leave});
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1).data(RoomMessagesModel::RowRole).toMap().value("mainText").toString(), QStringLiteral("Nour"));
    }

    // A picture, an empty picture and a broadcast's picture are built in their rows, in the plain
    // and the decorated look alike; a text row and other notices build none.
    void mediaRowsBuildTheirParts_data()
    {
        QTest::addColumn<qint64>("theme");
        QTest::newRow("plain") << qint64(19);
        QTest::newRow("decorated") << qint64(5);
    }
    void mediaRowsBuildTheirParts()
    {
        QFETCH(qint64, theme);
        setTheme(theme);
        bloc().initChatMsgList(QSizeF(760, 900));
        const RemoteUser omar = member("u-2", "Omar", 10);
        publish({notice("new-user", "", "Sam"), message("k1", omar, "Hello", "15|100|0|0|160|0"),
                 picture("k2", omar, QStringLiteral("uploads/photo.png")), picture("k3", omar, QString()),
                 HomeModel{std::nullopt, std::nullopt, std::nullopt,
                           getInAndGetOutView("Read the rules", "Admin", "broadcast-msg", QStringLiteral("uploads/rules.png"),
                                              QTime(21, 7))}});
        QVERIFY(load());
        QTRY_COMPARE(visibleItems(QStringLiteral("messageBubble")).size(), 3);

        QList<QQuickItem*> pictures;
        QList<QQuickItem*> emptyLines;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("messageImage"))
                pictures << item;
            if (item->isVisible() && item->property("text").toString() == QLatin1String("msg is empty"))
                emptyLines << item;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        QTRY_VERIFY((pictures.clear(), emptyLines.clear(), walk(m_window->contentItem()), pictures.size() == 1));
        QCOMPARE(emptyLines.size(), 1);
        // Until the picture is there, its box holds the place in the row.
        QQuickItem* box = pictures.first()->parentItem();
        QVERIFY(box->isVisible());
        QVERIFY(box->width() >= 160);
        QVERIFY(box->height() > 0);

        QTRY_COMPARE(visibleItems(QStringLiteral("broadcastSlot")).size(), 1);
        QQuickItem* slot = visibleItems(QStringLiteral("broadcastSlot")).first();
        // While it loads, or if it cannot, a box of the allowed width holds its place.
        QTRY_VERIFY(slot->width() > 100 && slot->height() > 100);
        QQuickItem* row = slot;
        while (row && row->objectName() != QLatin1String("noticeRow"))
            row = row->parentItem();
        QVERIFY(row);
        QVERIFY(row->height() > slot->height());
        QCOMPARE(row->property("broadcast").toBool(), true);
    }

    void screens_data()
    {
        QTest::addColumn<qint64>("theme");
        QTest::addColumn<QString>("language");
        QTest::newRow("plain_en") << qint64(19) << "en";
        QTest::newRow("plain_ar") << qint64(19) << "ar";
        QTest::newRow("decorated_en") << qint64(5) << "en";
        QTest::newRow("decorated_ar") << qint64(5) << "ar";
    }
    void screens()
    {
        QFETCH(qint64, theme);
        QFETCH(QString, language);
        QVERIFY(m_loc->setLocale(language));
        setTheme(theme);
        AppLook::setAppInfo(RemoteAppInfoData::tryFromJson(QJsonObject{{"welcome_text", "مرحباً بك"}}).value());
        bloc().initChatMsgList(QSizeF(760, 900));

        const RemoteUser omar = member("u-2", "Omar", 10, "7");
        const RemoteUser lina = member("u-3", "لينا", 200);
        RemoteUser visitor;
        visitor.id = "u-4";
        visitor.username = "Sam";
        const auto quoted = std::make_shared<MsgModel>(QStringLiteral("chat-main-1"), QStringLiteral("Has anyone seen the match?"),
                                                       QStringLiteral("15|000|0|0|160|0"), QStringLiteral("21:01"), QStringLiteral("msg"));
        std::const_pointer_cast<MsgModel>(quoted)->user = omar;
        publish({notice("new-user", "", "Sam"),
                 message("k1", omar, "Has anyone seen the match?", "15|100|0|0|160|0"),
                 message("k2", lina, "نعم، كانت مباراة رائعة 3-1 with a great goal by Salah في الدقيقة 90", "15|000|150|0|90|1", quoted),
                 message("k3", visitor, "Details: https://example.com/match and mail me@example.com", "15|010|0|120|0|0"),
                 notice("public-msg", "الإدارة\nيرجى الالتزام بقوانين الغرفة", ""),
                 notice("gift-msg", "Omar sent a gift to لينا", ""),
                 notice("warring-msg", "You have been warned", ""),
                 notice("ludo-room-created", "", "Omar"),
                 notice("dis-user", "", "Sam")});

        QQuickItem* pane = load();
        QVERIFY(pane);
        QTRY_VERIFY(visibleItems(QStringLiteral("messageBubble")).size() >= 3);
        QTRY_VERIFY(!visibleItems(QStringLiteral("mainChatTitle")).isEmpty());
        if (theme == 19) {
            QVERIFY(!visibleItems(QStringLiteral("plainBubble")).isEmpty());
            QVERIFY(visibleItems(QStringLiteral("decoratedBubble")).isEmpty());
            QVERIFY(visibleItems(QStringLiteral("replyPreviewBanner")).isEmpty());
            QVERIFY(!visibleItems(QStringLiteral("legacyNotice")).isEmpty());
            // The quoted copy is a bubble of its own: four bubbles for three messages.
            QTRY_COMPARE(visibleItems(QStringLiteral("messageBubble")).size(), 4);
        } else {
            QVERIFY(!visibleItems(QStringLiteral("decoratedBubble")).isEmpty());
            QTRY_COMPARE(visibleItems(QStringLiteral("replyPreviewBanner")).size(), 1);
            QVERIFY(visibleItems(QStringLiteral("legacyNotice")).isEmpty());
            auto* title = visibleItems(QStringLiteral("replyTitle")).value(0);
            QVERIFY(title);
            QCOMPARE(title->property("text").toString(), QStringLiteral("Omar"));
        }
        // The welcome card is themed in every theme.
        QVERIFY(!visibleItems(QStringLiteral("themedNotice")).isEmpty());
        // Names are drawn in the message colour.
        bool foundRedName = false;
        for (QQuickItem* name : visibleItems(QStringLiteral("senderName")))
            foundRedName |= name->property("text").toString() == QStringLiteral("لينا")
                && name->property("color").value<QColor>() == QColor(150, 0, 90);
        QVERIFY(foundRedName);
        grab(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("_top"));
        QMetaObject::invokeMethod(pane, "scrollToEnd");
        grab(QString::fromLatin1(QTest::currentDataTag()));
    }

    // The point of a drawn message text where a tap lands on that link; none when the text holds
    // no such link.
    std::optional<QPointF> linkPoint(QQuickItem* text, const QString& url)
    {
        for (qreal y = 1; y < text->height(); y += 2) {
            for (qreal x = 1; x < text->width(); x += 2) {
                QString at;
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (!at.isEmpty() && QUrl(at) == QUrl(url))
                    return text->mapToScene(QPointF(x + 1, y));
            }
        }
        return std::nullopt;
    }

    // The drawn text of the bubble that shows that text.
    QQuickItem* messageTextShowing(const QString& text)
    {
        for (QQuickItem* item : visibleItems(QStringLiteral("messageText"))) {
            QString shown = item->property("text").toString();
            if (item->property("textFormat").toInt() == Qt::RichText) {
                QTextDocument doc;
                doc.setHtml(shown);
                shown = doc.toPlainText();
            }
            if (shown.contains(text))
                return item;
        }
        return nullptr;
    }

    // A tap on a link in a drawn bubble asks the system to open its web or mail address; a text
    // that is no such address opens nothing. The system's opener is the program's own
    // (QDesktopServices); the test takes what reaches it.
    void tappedLinkInABubble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");    // what is tapped
        QTest::addColumn<QString>("opened");  // the address the system gets; empty: nothing
        QTest::newRow("web address") << "go to https://example.org/p" << "https://example.org/p" << "https://example.org/p";
        QTest::newRow("mail address") << "write to me@example.com" << "me@example.com" << "mailto:me@example.com";
        QTest::newRow("script") << "javascript:alert(1)" << "javascript:alert(1)" << "";
        QTest::newRow("local file") << "file:///etc/passwd" << "file:///etc/passwd" << "";
        QTest::newRow("other scheme") << "httpx://evil.example/x" << "httpx://evil.example/x" << "";
    }
    void tappedLinkInABubble()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, opened);
        UrlCatcher catcher;
        const QStringList schemes{"http", "https", "mailto", "javascript", "file", "httpx"};
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        const auto unset = qScopeGuard([&] {
            for (const QString& scheme : schemes)
                QDesktopServices::unsetUrlHandler(scheme);
        });
        QQuickItem* pane = load();
        QVERIFY(pane);
        // A second message with a plain web address: once its tap has arrived, a tap before it
        // that opened anything would have arrived too.
        publish({message("k1", member("u-2", "Omar", 10), text, "15|000|0|0|0|0"),
                 message("k2", member("u-3", "Sara", 10), "after example.net", "15|000|0|0|0|0")});
        QQuickItem* tapped = nullptr;
        QQuickItem* after = nullptr;
        QTRY_VERIFY((tapped = messageTextShowing(text)) && (after = messageTextShowing("after example.net")));
        QVERIFY(quick_probe::nextFrame(m_window.get()));

        if (opened.isEmpty()) {
            QVERIFY(!linkPoint(tapped, word));
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                              tapped->mapToScene(QPointF(tapped->width() / 2, tapped->height() / 2)).toPoint());
        } else {
            const std::optional<QPointF> at = linkPoint(tapped, opened);
            QVERIFY2(at, qPrintable(tapped->property("text").toString()));
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at->toPoint());
        }
        const std::optional<QPointF> sentinel = linkPoint(after, "https://example.net");
        QVERIFY(sentinel);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, sentinel->toPoint());

        QTRY_VERIFY(!catcher.urls.isEmpty() && catcher.urls.last() == QUrl("https://example.net"));
        QList<QUrl> expected;
        if (!opened.isEmpty())
            expected << QUrl(opened);
        expected << QUrl("https://example.net");
        QCOMPARE(catcher.urls, expected);
    }

    // Links open through the system only for web and mail addresses; the name entry of the
    // content menu appends the sender's name to the composer; a tap on a join notice copies its
    // line only for a member who may chat.
    void linksMenusAndTaps()
    {
        QQuickItem* pane = load();
        QVERIFY(pane);
        auto* actions = pane->property("actions").value<MessageActions*>();
        QVERIFY(actions);
        QList<QUrl> opened;
        actions->urlOpener = [&](const QUrl& url) { opened << url; return true; };
        QVERIFY(actions->openLink("https://example.com/a"));
        QVERIFY(actions->openLink("me@example.com"));
        QVERIFY(!actions->openLink("file:///etc/passwd"));
        // A bare address opens over https.
        QVERIFY(actions->openLink("example.com/a"));
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.at(1).scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened.at(2), QUrl(QStringLiteral("https://example.com/a")));

        publish({message("k1", member("u-2", "Omar", 10), "hello", "15|000|0|0|0|0"), notice("new-user", "", "Sam")});
        auto* model = pane->property("model").value<RoomMessagesModel*>();
        QTRY_VERIFY(model && model->rowCount() >= 2);
        const QVariantMap msgRow = model->index(model->rowCount() - 2).data(RoomMessagesModel::RowRole).toMap();
        const QVariantMap joinRow = model->index(model->rowCount() - 1).data(RoomMessagesModel::RowRole).toMap();
        bloc().msgController.text = QStringLiteral("hi");
        actions->chooseContent("3", msgRow);
        QCOMPARE(bloc().msgController.text, QStringLiteral("hi Omar "));

        MainUserSession::instance().user->canPublicChat = false;
        QVERIFY(!actions->tapNotice(joinRow));
        MainUserSession::instance().user->canPublicChat = true;
        MainUserSession::instance().user->serverCanPublicChat = true;
        QVERIFY(actions->tapNotice(joinRow));
        QCOMPARE(bloc().msgController.text, QStringLiteral("hi Omar  انضم للغرفة Sam"));

        // The reply entry sets the public reply target with the bubble's sender.
        actions->chooseContent("4", msgRow);
        QVERIFY(bloc().replayMsg.has_value());
        QCOMPARE(bloc().replayMsg->user->username, QStringLiteral("Omar"));

        // The row as the drawn bubble holds it, after its way through QML, still leads the menus
        // to the bubble's message and sender.
        bloc().replayMsg.reset();
        QVariantMap drawn;
        QTRY_VERIFY([&] {
            for (QQuickItem* bubble : visibleItems(QStringLiteral("messageBubble"))) {
                QVariant held = bubble->property("row");
                if (held.canConvert<QJSValue>())
                    held = held.value<QJSValue>().toVariant();
                if (held.toMap().value("name").toString() == QStringLiteral("Omar"))
                    drawn = held.toMap();
            }
            return !drawn.isEmpty();
        }());
        actions->chooseContent("4", drawn);
        QVERIFY(bloc().replayMsg.has_value());
        QCOMPARE(bloc().replayMsg->user->username, QStringLiteral("Omar"));
        QCOMPARE(bloc().replayMsg->msg, QStringLiteral("hello"));
    }
};

QTEST_MAIN(tst_RoomMessagesViews)
#include "tst_room_messages_views.moc"
