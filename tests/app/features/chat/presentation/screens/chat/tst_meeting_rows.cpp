// The message rows, notices and composer of the meeting window, side by side with the public
// room's window: what the composer sends and on which socket, what the bubble menus offer and act
// on, what a tapped notice writes, and screens of both windows with several rows and notices in
// both languages (written to <build>/screens/). The meeting is entered beside the public room in
// every test; its window opens over the public room's for the meeting's rows, as the meeting
// flow opens it.

#include "message_row_probe.h"
#include "room_window_fixture.h"

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/widgets/composer/composer_model.h"
#include "features/chat/presentation/widgets/messages/message_actions.h"
#include "features/chat/presentation/widgets/messages/message_rows.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

RemoteUser otherMember()
{
    RemoteUser u;
    u.id = QStringLiteral("u-other");
    u.username = QStringLiteral("Lina");
    u.type = 15;
    return u;
}

using row_probe::values;

QString labelOf(const QVariantList& entries, const QString& value)
{
    for (const QVariant& e : entries) {
        if (e.toMap().value("value") == value)
            return e.toMap().value("label").toString();
    }
    return {};
}

} // namespace

class tst_MeetingRows : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    std::unique_ptr<QQuickWindow> m_meetingWindow;
    QPointer<QQuickItem> m_meetingPage;

    ChatBloc& controllerOf(bool meeting) { return meeting ? static_cast<ChatBloc&>(*f.room->meeting) : *f.room->bloc; }
    QQuickItem* pageOf(bool meeting) const { return meeting ? m_meetingPage.data() : f.page.data(); }
    QQuickWindow* windowOf(bool meeting) const { return meeting ? m_meetingWindow.get() : f.window.get(); }
    QString socketOf(bool meeting) const { return meeting ? f.room->meetingSocketId : f.room->socketId; }

    // The public chat's pieces of a window (inside its loaders, so found by their names).
    QList<QQuickItem*> itemsOf(bool meeting, const QString& name) const
    {
        QList<QQuickItem*> all;
        if (QQuickWindow* w = windowOf(meeting))
            quick_probe::collect(w->contentItem(), name, all);
        return all;
    }
    QQuickItem* publicPaneOf(bool meeting) const
    {
        for (QQuickItem* pane : itemsOf(meeting, QStringLiteral("messagesPane"))) {
            auto* model = pane->property("model").value<RoomMessagesModel*>();
            if (model && model->chatKey().isEmpty())
                return pane;
        }
        return nullptr;
    }
    RoomMessagesModel* messagesOf(bool meeting) const
    {
        QQuickItem* pane = publicPaneOf(meeting);
        return pane ? pane->property("model").value<RoomMessagesModel*>() : nullptr;
    }
    MessageActions* actionsOf(bool meeting) const
    {
        QQuickItem* pane = publicPaneOf(meeting);
        return pane ? pane->property("actions").value<MessageActions*>() : nullptr;
    }
    ComposerModel* composerOf(bool meeting) const
    {
        for (QQuickItem* bar : itemsOf(meeting, QStringLiteral("composerBar"))) {
            auto* model = bar->property("model").value<ComposerModel*>();
            if (model && model->page() == 0)
                return model;
        }
        return nullptr;
    }

    static QStringList shownTexts(const RoomMessagesModel& model) { return row_probe::texts(model); }

    // A bubble of another member, as the given room's list draws it.
    QVariantMap otherMembersRow(bool meeting, bool picture = false, bool itsMe = false)
    {
        MsgModel msg(controllerOf(meeting).roomRecord()->mainChat, picture ? q("pics/a.png") : q("hi"),
                     q("15|000|0|0|0|1"), q("10:00:00"), picture ? q("img") : q("msg"));
        msg.key = q("key-1");
        const RemoteUser user = otherMember();
        msg.user = user;
        MsgControllerOptions o;
        o.itsImg = picture;
        o.itsMe = itsMe;
        o.msgKey = q("key-1");
        MessageRowContext ctx;
        ctx.variant = &controllerOf(meeting).variant();
        return message_rows::build(HomeModel{q("key-1"), q("key-1"), std::nullopt, {},
                                             msgControllerRecord(user.img, msg, user.username, user, o)},
                                   ctx);
    }

    // The meeting's window opens over the public room's (for the meeting's rows only: while it is
    // open the stores' current slots are the meeting's).
    void openMeetingWindowIf(bool meeting)
    {
        if (!meeting)
            return;
        f.openWindowFor(*f.room->meeting, m_meetingWindow, m_meetingPage);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(messagesOf(true) && composerOf(true) && actionsOf(true));
        QVERIFY(messagesOf(true) != messagesOf(false));
    }

    static bool listHas(const ChatBloc& bloc, const QString& text)
    {
        return std::any_of(bloc.listRoomMsg.cbegin(), bloc.listRoomMsg.cend(),
                           [&](const HomeModel& r) { return r.message && r.message->msg.msg == text; });
    }

    int receivedOn(const QString& event, bool meeting) const
    {
        int n = 0;
        for (const QJsonValue& e : f.room->received(event))
            n += e[QStringLiteral("socketId")].toString() == socketOf(meeting) ? 1 : 0;
        return n;
    }

    QJsonArray restReceived(const QString& operation) const
    {
        return f.backend->control("GET", QStringLiteral("/__test/chat/received?operation=") + operation)
            .toObject()
            .value(QStringLiteral("received"))
            .toArray();
    }

private slots:
    void initTestCase() { f.startBackend(); }

    // The public room's window is open; the meeting is entered with its password and its window
    // opens beside it.
    void init()
    {
        f.prepare();
        f.backend->control("POST", "/__test/room/config", QJsonObject{{"meetingPassword", "m-pass"}});
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(f.room->enterMeeting(q("m-pass")));
        QTRY_VERIFY(messagesOf(false) && composerOf(false) && actionsOf(false));
    }

    void cleanup()
    {
        delete m_meetingPage;
        m_meetingWindow.reset();
        f.tearDown();
    }

    // Each window's composer sends on its own room's socket into its own main chat, and only its
    // own list shows the message.
    void composerSendsToItsRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("public room") << false;
        QTest::newRow("meeting") << true;
    }
    void composerSendsToItsRoom()
    {
        QFETCH(bool, meeting);
        // Each room's main chat as entered (the open meeting window makes the meeting's record
        // the current one for both controllers).
        const QString mainChat = controllerOf(meeting).roomRecord()->mainChat;
        QVERIFY(!mainChat.isEmpty());
        QVERIFY(mainChat != controllerOf(!meeting).roomRecord()->mainChat);
        openMeetingWindowIf(meeting);
        const QString text = meeting ? q("hello meeting") : q("hello room");

        ComposerModel* composer = composerOf(meeting);
        QVERIFY(composer->canWrite());
        composer->edit(QStringLiteral("  ") + text + QStringLiteral("\n \n"));
        QVERIFY(composer->keyPressed(Qt::Key_Return, Qt::NoModifier));
        QCOMPARE(composer->text(), QString());

        QJsonObject sent;
        const auto arrived = [&] {
            for (const QJsonValue& e : f.room->received(QStringLiteral("send-msg"))) {
                if (e[QStringLiteral("args")][0][QStringLiteral("msg")].toString() == text)
                    sent = e.toObject();
            }
            return !sent.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrived(), 10000);
        QCOMPARE(sent.value(QStringLiteral("socketId")).toString(), socketOf(meeting));
        QCOMPARE(sent.value(QStringLiteral("args"))[0][QStringLiteral("chat")].toString(), mainChat);
        QCOMPARE(receivedOn(QStringLiteral("send-msg"), !meeting), 0);
        QTRY_VERIFY(shownTexts(*messagesOf(meeting)).contains(text));
        QVERIFY(listHas(controllerOf(meeting), text));
        QVERIFY(!listHas(controllerOf(!meeting), text));
        if (meeting)
            QVERIFY(!shownTexts(*messagesOf(false)).contains(text));
        // Shift+Enter never sends.
        composer->edit(q("next"));
        QVERIFY(!composer->keyPressed(Qt::Key_Return, Qt::ShiftModifier));
        QCOMPARE(composer->text(), q("next"));
    }

    // The bubble menus of each window read that window's room: with the server's public-chat
    // right gone, the public room greys every entry and the meeting none; a visitor gets the
    // plain sender menu's supervisor entry in the public room only; the ignore entry follows the
    // room's own ignore list; the private chat is asked for under the room's request id and a
    // picture is deleted on the room's socket.
    void bubbleMenusFollowTheirRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QStringList>("senderEntries");
        QTest::addColumn<QString>("ignoreLabel");
        QTest::addColumn<QString>("requestRoomId");
        QTest::newRow("public room") << false << QStringList{"5", "-", "2", "-", "3", "4", "-", "6"} << q("Ignore") << q("room-1");
        QTest::newRow("meeting") << true << QStringList{"5", "-", "2", "-", "3", "-", "6"} << q("RemoveIgnore") << q("meeting-1");
    }
    void bubbleMenusFollowTheirRoom()
    {
        QFETCH(bool, meeting);
        openMeetingWindowIf(meeting);
        for (const bool m : {false, true}) {
            RemoteUser& own = *controllerOf(m).ownUser();
            own.serverCanPublicChat = false;
            own.type = 0;
            own.isSpy = false;
        }
        // Only the meeting ignores the other member.
        RoomSession::instance().meetingIgnoredUsers = {otherMember()};
        RoomSession::instance().ignoredUsers.clear();

        MessageActions& actions = *actionsOf(meeting);
        const QVariantMap row = otherMembersRow(meeting);
        const QVariantList content = actions.contentMenu(row);
        QCOMPARE(values(content), (QStringList{"1", "4", "2", "3"}));
        for (const QVariant& e : content)
            QCOMPARE(e.toMap().value("enabled").toBool(), meeting);
        const QVariantList sender = actions.senderMenu(row);
        QTEST(values(sender), "senderEntries");
        QTEST(labelOf(sender, q("3")), "ignoreLabel");

        actions.chooseSender(q("5"), row);
        QJsonArray created;
        QTRY_COMPARE_WITH_TIMEOUT((created = restReceived(q("private-chat-create"))).size(), 1, 10000);
        QFETCH(QString, requestRoomId);
        const QString request = QString::fromUtf8(QJsonDocument(created.at(0).toObject()).toJson(QJsonDocument::Compact));
        QVERIFY2(request.contains(requestRoomId), qPrintable(request));
        if (!meeting)
            QVERIFY2(!request.contains(q("meeting-1")), qPrintable(request));
        NavigationService::instance().closeDialogs();

        // The own picture's deletion goes on the bubble's room socket (from the public chat's tab
        // again: the new private chat may have been selected).
        if (CurrentPageCubit* pages = controllerOf(meeting).currentPageCubit())
            pages->setNewPage(0);
        const QVariantMap picture = otherMembersRow(meeting, true, true);
        QCOMPARE(values(actions.contentMenu(picture)), (QStringList{"5", "2", "3"}));
        actions.chooseContent(q("5"), picture);
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(QStringLiteral("delete-img"), meeting), 1, 10000);
        QCOMPARE(receivedOn(QStringLiteral("delete-img"), !meeting), 0);
        QCOMPARE(f.room->received(QStringLiteral("delete-img")).last()[QStringLiteral("args")][0].toObject(),
                 (QJsonObject{{"key", "key-1"}, {"type", "delete-img"}}));
    }

    // A tapped join notice writes into its own room's composer; in the public room only while the
    // own user may chat publicly, in the meeting also without that right.
    void noticeTapWritesIntoItsComposer_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("mayChat");
        QTest::addColumn<bool>("writes");
        QTest::newRow("public room, may chat") << false << true << true;
        QTest::newRow("public room, stopped") << false << false << false;
        QTest::newRow("meeting, may chat") << true << true << true;
        QTest::newRow("meeting, stopped") << true << false << true;
    }
    void noticeTapWritesIntoItsComposer()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, mayChat);
        QFETCH(bool, writes);
        openMeetingWindowIf(meeting);
        for (const bool m : {false, true})
            controllerOf(m).ownUser()->serverCanPublicChat = mayChat;
        controllerOf(meeting).msgController.setText(q("Hi"));
        controllerOf(!meeting).msgController.setText(QString());
        MessageRowContext ctx;
        ctx.variant = &controllerOf(meeting).variant();
        const QVariantMap notice = message_rows::build(
            HomeModel{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView(QString(), q("Sam"), q("new-user"))}, ctx);
        QCOMPARE(actionsOf(meeting)->tapNotice(notice), writes);
        QCOMPARE(controllerOf(meeting).msgController.text, writes ? q("Hi") + q(" انضم للغرفة ") + q("Sam") : q("Hi"));
        QCOMPARE(controllerOf(!meeting).msgController.text, QString());
    }

    // Both windows with messages of two members and notices of the kinds the rooms build,
    // in both languages.
    void screens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << q("en");
        QTest::newRow("ar") << q("ar");
    }
    void screens()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        for (const bool meeting : {false, true}) {
            openMeetingWindowIf(meeting);
            ChatBloc& bloc = controllerOf(meeting);
            const QString room = meeting ? q("meeting") : q("room");
            composerOf(meeting)->edit(q("Hello from the ") + room + q(" https://example.org"));
            composerOf(meeting)->send();
            const QJsonObject message{{"type", "msg"},
                                      {"msg", q("مرحبا بالجميع في ") + room},
                                      {"key", q("srv-") + room},
                                      {"style", "15|100|200|0|0|1"},
                                      {"chat", bloc.roomRecord()->mainChat},
                                      {"time", "2026-12-15 15:40:00.000"},
                                      {"user", otherMember().toJson()}};
            const auto emitTo = [&](const char* path, const QJsonObject& payload) {
                f.backend->control("POST", path, QJsonObject{{"payload", payload}, {"meeting", meeting}, {"socket", socketOf(meeting)}});
            };
            emitTo("/__test/room/message", message);
            QJsonObject joiner = otherMember().toJson();
            joiner.insert("_id", "u-joiner");
            joiner.insert("username", q("Sam"));
            emitTo("/__test/room/notice", QJsonObject{{"type", "new-user"}, {"data", joiner}});
            emitTo("/__test/room/notice", QJsonObject{{"type", "public-msg"}, {"data", QJsonObject{{"from", "Lina"}, {"text", q("إعلان للجميع")}}}});
            emitTo("/__test/room/notice", QJsonObject{{"type", "dis-user"}, {"data", joiner}});
            emitTo("/__test/room/notice",
                   QJsonObject{{"type", "admin-changes"},
                               {"target", bloc.roomRecord()->id},
                               {"data", QJsonObject{{"ar", q("تم تغيير إعدادات الغرفة")}, {"en", "The room settings changed"}}}});
            QTRY_VERIFY_WITH_TIMEOUT(shownTexts(*messagesOf(meeting)).contains(message.value("msg").toString()), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(shownTexts(*messagesOf(meeting)).join(QLatin1Char('|')).contains(q("warring-msg:")), 10000);
            f.grab((meeting ? q("meeting_rows_") : q("room_rows_")) + locale, 300, windowOf(meeting));
        }
    }
};

QTEST_MAIN(tst_MeetingRows)
#include "tst_meeting_rows.moc"
