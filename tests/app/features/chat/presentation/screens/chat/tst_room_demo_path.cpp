// The room demo path offscreen against the test backend, driven through the real views as a user
// would, in English and Arabic: a visitor enters with a name, the window shows users, speakers and
// messages; a public message shows at once and stays single after the server's copy; a private
// chat opens from a user's row menu, shows under its own tab and the composer sends there; members
// joining and leaving give notices; the leave sends one "explicit-leave-room". Each step is grabbed
// to <build>/screens/demo_<locale>_<step>.png.

#include "room_window_fixture.h"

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

namespace {

using quick_probe::collect;
using quick_probe::rowsMentioning;
using quick_probe::shown;

// Gathers every item with this name that collect finds, so a test can count instances; shown, by
// contrast, yields one item or null.
QList<QQuickItem*> all(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    collect(root, name, out);
    return out;
}

} // namespace

// One long scenario, run once per locale row. The steps build on each other: the member who
// appears in the users step is the partner of the private chat, and the text sent in public is
// counted again near the end. Steps therefore cannot be reordered or run alone.
class TstRoomDemoPath : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    // Texts of the alerts raised through NavigationService. The scenario ends by requiring the
    // list to be empty, so an alert at any step fails the run and is printed with the failure.
    QStringList m_alerts;

    QQuickItem* root() const { return f.root(); }
    RoomView* view() const { return f.view(); }

    // The step is part of the picture's name: locale "en" with step "1_room" gives
    // "demo_en_1_room". The leading digit keeps the pictures in scenario order.
    void grab(const QString& locale, const QString& step)
    {
        f.grab(QStringLiteral("demo_") + locale + QLatin1Char('_') + step, 250);
    }

    // Clicks the middle of the item, converted from item to scene coordinates: an item of 200 by
    // 40 is hit at its own (100, 20). A null item records a failure, but QVERIFY returns from this
    // helper only, so the caller goes on.
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, at);
    }

    // Types into the shown composer and presses its send control.
    void typeAndSend(const QString& text)
    {
        QQuickItem* field = shown(root(), QStringLiteral("composerField"));
        QVERIFY(field);
        click(field);
        // Key events sent to the window go to the item with active focus, so typing before the
        // field has it would lose characters.
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : text) {
            // The key code is 0 and the character travels as the event's text, so Arabic and Latin
            // letters are typed the same way without a key mapping. sendEvent delivers
            // synchronously, which is why the events can live on the stack.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f.window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f.window.get(), &release);
        }
        // The whole text must be in the field before the send control is pressed. Text left over
        // from an earlier message would fail here too, because the field is compared in full.
        QTRY_COMPARE(field->property("text").toString(), text);
        click(shown(root(), QStringLiteral("composerSend")));
    }

    // The model behind the message pane now on screen, or null when no pane is shown. Callers
    // compare the returned pointer to tell the public list from a private one.
    QAbstractItemModel* shownMessages() const
    {
        QQuickItem* pane = shown(root(), QStringLiteral("messagesPane"));
        return pane ? pane->property("model").value<QAbstractItemModel*>() : nullptr;
    }

    // Sets the backend's reply to one operation, with status 200 and the payload wrapped under
    // "json" in the body. It has to be called before the step that triggers the request.
    void answer(const QString& operation, const QJsonObject& json)
    {
        f.backend->control("POST", QStringLiteral("/__test/chat/answer"),
                           QJsonObject{{"operation", operation}, {"status", 200}, {"body", QJsonObject{{"json", json}}}});
    }

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::alertRequested, this,
                [this](const QString&, const QString& text) { m_alerts << text; });
    }

    // Qt Test runs this after each data row, also when a check ended the row early, so the next
    // locale starts from a fixture that was torn down.
    void cleanup() { f.tearDown(); }

    void demoPath_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("publicText");
        QTest::addColumn<QString>("privateText");
        // Both public texts mix Arabic and Latin letters, so each locale types both scripts. The
        // private text differs from the public one because rows are later told apart by their
        // text.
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
        f.prepare();
        // Drops replies left by the previous row, such as the one for "private-chat-create",
        // before this row sets its own.
        f.backend->control("DELETE", "/__test/chat/answer");
        QVERIFY(f.loc->setLocale(locale));
        // Set before entering, so the list of private chats comes back empty and the window starts
        // with the room tab alone.
        answer("private-chat-all", {{"ok", true}, {"chats", QJsonArray{}}});
        answer("private-chat-msgs", {{"ok", true}, {"msgs", QJsonArray{}}});
        f.enter(JoinedRoom::fastTimings(), name);
        // A failed check inside enter returns only from enter, so the failure has to be looked up
        // here to stop the scenario. The same holds after load.
        QVERIFY(!QTest::currentTestFailed());
        const QString me = f.room->ownId;
        QCOMPARE(MainUserSession::instance().user->username, name);

        // The room window.
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        f.window->requestActivate();
        // typeAndSend waits for active focus, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        RoomView* room = view();
        QVERIFY(room);
        // Lives until the end of the scenario and checks the tab model's signals and indexes while
        // the private tab is added and removed.
        QAbstractItemModelTester tabsTester(room->tabs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(std::holds_alternative<PrivateChatSuccess>(f.room->privateChats->state()));

        // Users, speakers and messages.
        f.backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "member"}});
        QTRY_VERIFY(shown(root(), QStringLiteral("usersList")));
        QAbstractItemModel* users = shown(root(), QStringLiteral("usersList"))->property("model").value<QAbstractItemModel*>();
        QVERIFY(users);
        // The visitor and the member just announced make two; further users would not fail the
        // check.
        QTRY_VERIFY(users->rowCount() >= 2);
        // The room names the speaker by id, "u-member", while the volume change below uses the
        // display name "Nour". One speaker row is expected from the two reports.
        f.backend->control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-member"}}});
        // The media client hears the speaker under its display name.
        f.room->volume->add(VolumeChange{QStringLiteral("Nour"), 0.5});
        QTRY_COMPARE(room->speakers()->rowCount(), 1);
        QTRY_VERIFY(shownMessages());
        // Kept for the whole scenario: later steps compare this pointer with the shown model to
        // prove that the public list is the same one, not a rebuilt copy.
        QAbstractItemModel* publicRows = shownMessages();
        QAbstractItemModelTester publicTester(publicRows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        grab(locale, QStringLiteral("1_room"));
        // The view's rows must match the bloc's public list one for one.
        QTRY_COMPARE(publicRows->rowCount(), int(f.room->bloc->listRoomMsg.size()));
        QVERIFY(publicRows->rowCount() > 0);
        QCOMPARE(room->tabs()->rowCount(), 1);
        QVERIFY(!shown(root(), QStringLiteral("privateChatView")));
        grab(locale, QStringLiteral("1_room"));

        // A public message shows at once and stays single after the server's copy.
        typeAndSend(publicText);
        // The short limit of 500 ms, instead of the usual timeout of QTRY_COMPARE, is what checks
        // that the message shows at once.
        QTRY_COMPARE_WITH_TIMEOUT(rowsMentioning(publicRows, publicText), 1, 500);
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("send-msg")), 1);
        // Waits for a message with a client id whose own id no longer starts with "temp_". Before
        // that, a single row would prove nothing about duplicates.
        QTRY_VERIFY(std::any_of(f.room->bloc->listRoomMsg.cbegin(), f.room->bloc->listRoomMsg.cend(),
                                [](const HomeModel& m) { return m.clientId.has_value()
                                                                && !m.id.value_or(QString()).startsWith("temp_"); }));
        // Leaves time for a late duplicate to appear; the count right after could pass too early.
        QTest::qWait(300);
        QCOMPARE(rowsMentioning(publicRows, publicText), 1);
        QVERIFY(shown(root(), QStringLiteral("composerField"))->property("text").toString().isEmpty());
        grab(locale, QStringLiteral("2_public_message"));

        // A private chat from the member's row menu.
        const QJsonObject meRef{{"_id", me}, {"username", name}, {"type", 0}, {"strong", 0}};
        const QJsonObject nour{{"_id", "u-member"}, {"username", "Nour"}, {"type", 0}, {"strong", 0}};
        // The chat has two identifiers: "chat-demo" is the key that the tab, the view and the
        // outgoing message carry, while "pc-demo" is what the server's message refers to in
        // chatRef.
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
        // The menu entry opens the chat and also brings its tab to the front: the count goes from
        // 1 to 2 and the current index becomes 1 without a click on the tab.
        QTRY_COMPARE(room->tabs()->rowCount(), 2);
        QTRY_COMPARE(room->tabs()->currentIndex(), 1);
        QCOMPARE(room->tabs()->data(room->tabs()->index(1), RoomTabsModel::ChatKeyRole).toString(), QStringLiteral("chat-demo"));
        QTRY_VERIFY(shown(root(), QStringLiteral("privateChatView")));
        QQuickItem* privateView = shown(root(), QStringLiteral("privateChatView"));
        QCOMPARE(privateView->property("chatKey").toString(), QStringLiteral("chat-demo"));
        QCOMPARE(shown(root(), QStringLiteral("privatePartnerName"))->property("text").toString(), QStringLiteral("Nour"));
        QAbstractItemModel* privateRows = shownMessages();
        // The private chat has a model of its own, so the row counts below can show that a message
        // reached one list and not the other.
        QVERIFY(privateRows && privateRows != publicRows);
        QCOMPARE(shown(root(), QStringLiteral("composerBar"))->property("page").toInt(), 1);

        // The composer sends to the chat that is shown.
        typeAndSend(privateText);
        QTRY_COMPARE_WITH_TIMEOUT(rowsMentioning(privateRows, privateText), 1, 500);
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("send-msg-private")), 1);
        // The client chose the style and the client id, so they are read from the message the
        // server received and repeated in the server's copy.
        const QJsonObject sent = f.room->received(QStringLiteral("send-msg-private")).first()["args"][0].toObject();
        QCOMPARE(sent["key"].toString(), QStringLiteral("chat-demo"));
        // Still the one public message from before: the private text went out only as
        // "send-msg-private".
        QCOMPARE(f.room->receivedCount(QStringLiteral("send-msg")), 1);
        QCOMPARE(rowsMentioning(publicRows, privateText), 0);
        // The server's copy replaces the optimistic row.
        const QJsonObject body{{"type", "msg"}, {"msg", privateText}, {"style", sent["style"].toString()},
                               {"clientId", sent["clientId"].toString()}, {"user", meRef}};
        f.room->serverEmits(QStringLiteral("new-private-msg"),
                            QJsonObject{{"chat", chat},
                                        {"msg", QJsonObject{{"_id", "pm-1"}, {"userRef", me}, {"chatRef", "pc-demo"}, {"body", body}}}});
        // The empty check comes first because first() must not be called on an empty list.
        QTRY_VERIFY(!PrivateChatSession::instance().messages.isEmpty()
                    && PrivateChatSession::instance().messages.first().id.value_or(QString()) == QLatin1String("pm-1"));
        QTest::qWait(200);
        QCOMPARE(rowsMentioning(privateRows, privateText), 1);
        grab(locale, QStringLiteral("4_private_chat"));

        // Back on the room tab, members joining and leaving give notices.
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {},
                          shown(root(), QStringLiteral("tab_all"))
                              ? shown(root(), QStringLiteral("tab_all"))->mapToScene(QPointF(10, 10)).toPoint()
                              : QPoint());
        // Selects the room tab directly if the click did not switch to it, so the presence steps
        // start from index 0 either way.
        if (room->tabs()->currentIndex() != 0)
            room->tabs()->select(0);
        QTRY_COMPARE(room->tabs()->currentIndex(), 0);
        QTRY_COMPARE(shownMessages(), publicRows);
        QCOMPARE(shown(root(), QStringLiteral("composerBar"))->property("page").toInt(), 0);
        // Notices are measured as growth, not as fixed totals: with 4 rows before, the join must
        // bring at least 5, and the leave must go beyond whatever the join reached.
        const int before = publicRows->rowCount();
        f.backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "visitor"}});
        QTRY_VERIFY(publicRows->rowCount() > before);
        const int afterJoin = publicRows->rowCount();
        f.backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "dis-user"}, {"user", "visitor"}});
        QTRY_VERIFY(publicRows->rowCount() > afterJoin);
        QCOMPARE(rowsMentioning(publicRows, publicText), 1);
        grab(locale, QStringLiteral("5_presence"));

        // Closing the private tab drops only that chat's view; the public list stays.
        QVERIFY(room->tabs()->close(1));
        // Counts items by name whether shown or not, so a private view that was merely hidden
        // would fail here.
        QTRY_COMPARE(all(root(), QStringLiteral("privateChatView")).size(), 0);
        QCOMPARE(shownMessages(), publicRows);

        // The leave runs once.
        room->requestLeave();
        // requestLeave only asks for confirmation. The agreement is kept as a callback, and
        // calling it stands for the user's yes.
        QVERIFY(f.room->services.ui->lastLeaveAgree);
        f.room->services.ui->lastLeaveAgree();
        QTRY_COMPARE(f.room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        // Gives a second leave message time to arrive before the count is checked again.
        QTest::qWait(300);
        QCOMPARE(f.room->receivedCount(QStringLiteral("explicit-leave-room")), 1);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstRoomDemoPath)
#include "tst_room_demo_path.moc"
