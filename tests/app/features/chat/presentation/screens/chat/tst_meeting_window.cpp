// The room window bound to a meeting controller, open beside the public room's window: what each
// window shows and sends follows the controller it is bound to. The meeting's requests carry the
// meeting's reference and go out on the meeting socket, its leave gives the public room back
// and leaves only the meeting socket. Screens of the meeting window, in both languages, go to
// <build>/screens/.

#include "meeting_window_fixture.h"

#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/widgets/composer/user_counter_model.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

#include <QtCore/QScopeGuard>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>

using meeting_fixture::kMeetingId;
using meeting_fixture::kWaitingId;

class TstMeetingWindow : public QObject, MeetingWindowFixture {
    Q_OBJECT

    QList<QVariantMap> m_dialogs;

private slots:
    void initTestCase()
    {
        f.startBackend();
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString&, const QVariantMap& args) { m_dialogs << args; });
    }

    // The public room's window is open when the meeting starts; the meeting window opens over it.
    void init() { open(); }

    void cleanup() { close(); }

    // Each window reads its own controller: the meeting's members, user, record and look; the
    // meeting's private chats are asked for under the meeting's reference.
    void eachWindowFollowsItsController()
    {
        RoomView* meeting = meetingView();
        RoomView* room = f.view();
        QVERIFY(meeting->isMeeting());
        QVERIFY(!room->isMeeting());
        QVERIFY(!meeting->settingsPanels());
        QVERIFY(room->settingsPanels());
        QVERIFY(!meeting->voiceNotes());

        // The meeting became the current stay; the public room is kept underneath.
        QVERIFY(RoomSession::instance().meetingUiActive);
        QCOMPARE(RoomSession::instance().roomModel->id, kMeetingId);
        QCOMPARE(MainUserSession::instance().user->id, QStringLiteral("u-meeting-self"));
        QCOMPARE(meeting->userCount(), 2);
        QCOMPARE(room->userCount(), int(RoomSession::instance().joinedUsers.size()));
        QVERIFY(room->userCount() != 2);
        QCOMPARE(meetingBloc().roomWindow, static_cast<DisposeRoom*>(meeting));
        QCOMPARE(f.room->bloc->roomWindow, static_cast<DisposeRoom*>(room));

        const auto asked = [this] {
            QStringList ids;
            for (const QJsonValue& e : restReceived(QStringLiteral("private-chat-all")))
                ids << e[QStringLiteral("params")][QStringLiteral("roomId")].toString();
            return ids;
        };
        QTRY_COMPARE(asked().count(kMeetingId), 1);
        QCOMPARE(asked().count(QStringLiteral("room-1")), 1);

        // The room tab's title, unpadded in the meeting, in both languages.
        const auto label = [](RoomView* v) { return v->tabs()->data(v->tabs()->index(0), RoomTabsModel::LabelRole).toString(); };
        QCOMPARE(label(meeting), QStringLiteral("Main"));
        QCOMPARE(label(room), QStringLiteral("  Main  "));
        f.loc->setLocale(QStringLiteral("ar"));
        QCOMPARE(label(meeting), QStringLiteral("الجميع"));
        QCOMPARE(label(room), QStringLiteral("  الجميع  "));

        // The meeting's header goes back instead of choosing a status; the room's is unchanged.
        QVERIFY(meetingItem(QStringLiteral("meetingBack"))->isVisible());
        QVERIFY(!meetingItem(QStringLiteral("statusChooserSlot"))->property("active").toBool());
        QVERIFY(!f.item(QStringLiteral("meetingBack"))->isVisible());
        QVERIFY(f.item(QStringLiteral("statusChooserSlot"))->property("active").toBool());
        // The title block starts with the meeting's word in the meeting only; the meeting's rows
        // open their menu at the pointer.
        QTRY_VERIFY(meetingItem(QStringLiteral("controlMeetingLine")));
        QTRY_VERIFY(meetingItem(QStringLiteral("controlMeetingLine"))->isVisible());
        QCOMPARE(meetingItem(QStringLiteral("controlMeetingLine"))->property("text").toString(), QStringLiteral("غرفة الاجتماع"));
        QTRY_VERIFY(f.item(QStringLiteral("controlMeetingLine")));
        QVERIFY(!f.item(QStringLiteral("controlMeetingLine"))->isVisible());
        auto* meetingUsers = m_meetingPage->findChild<UsersPaneController*>();
        auto* roomUsers = f.page->findChild<UsersPaneController*>();
        QVERIFY(meetingUsers && roomUsers);
        QVERIFY(meetingUsers->menusAtPointer() && meetingUsers->doubleClickOpensChat());
        QVERIFY(!roomUsers->menusAtPointer() && !roomUsers->doubleClickOpensChat());
        // Each header counts its own members.
        auto* meetingCounter = m_meetingPage->findChild<UserCounterModel*>();
        auto* roomCounter = f.page->findChild<UserCounterModel*>();
        QVERIFY(meetingCounter && roomCounter);
        QCOMPARE(meetingCounter->count(), 2);
        QCOMPARE(roomCounter->count(), room->userCount());
        // The settings panels do not exist in the meeting even when the flag is set.
        meetingBloc().showSetting = true;
        meetingBloc().showRoomSetting = true;
        meetingBloc().add(EmojiVisibilitySwitcher{false});
        QTRY_VERIFY(meetingItem(QStringLiteral("leftColumn"))->isVisible());
        QVERIFY(!meetingItem(QStringLiteral("settingsPage"))->property("active").toBool());
        QVERIFY(!meetingItem(QStringLiteral("roomSettingPanel"))->property("active").toBool());
    }

    // The meeting's waiting entries are answered on the meeting socket, and its room menu's
    // command names the meeting by its reference.
    void requestsGoToTheMeeting()
    {
        RoomView* meeting = meetingView();
        const QString meetingSocket = socketIdFor(kMeetingId);
        const QString roomSocket = socketIdFor(QStringLiteral("room-1"));
        QVERIFY(!roomSocket.isEmpty());
        QVERIFY(meetingSocket != roomSocket);

        QTRY_VERIFY(meetingItem(QStringLiteral("entryRequestButton"))->isVisible());
        meeting->requests()->accept(kWaitingId);
        QTRY_COMPARE(receivedOn(QStringLiteral("accept-waiting"), meetingSocket), 1);
        QCOMPARE(receivedOn(QStringLiteral("accept-waiting"), roomSocket), 0);
        const QJsonArray accepted = received(QStringLiteral("accept-waiting"));
        QCOMPARE(accepted.last()[QStringLiteral("args")][0].toObject(), QJsonObject({{QStringLiteral("user"), kWaitingId}}));

        QStringList favouriteAsked;
        meeting->menu()->favouriteLookup = [&favouriteAsked](const QString& id, std::function<void(std::optional<bool>)> done) {
            favouriteAsked << id;
            done(false);
        };
        meeting->menu()->refresh();
        QCOMPARE(favouriteAsked, QStringList{kMeetingId});
        QVERIFY(meeting->menu()->ids().contains(1));
        meeting->menu()->choose(1);
        QTRY_COMPARE(restReceived(QStringLiteral("room-cmd")).size(), 1);
        const QJsonObject params = restReceived(QStringLiteral("room-cmd")).at(0)[QStringLiteral("params")].toObject();
        QCOMPARE(params.value(QStringLiteral("roomId")).toString(), kMeetingId);
        QCOMPARE(params.value(QStringLiteral("type")).toString(), QStringLiteral("clear-all"));

        // The menu's report is about the meeting, named and identified as the meeting.
        f.backend->control("DELETE", "/__test/report");
        m_dialogs.clear();
        meeting->menu()->choose(9);
        QCOMPARE(m_dialogs.size(), 1);
        auto* report = qobject_cast<ReportFormController*>(m_dialogs.at(0).value(QStringLiteral("dialog")).value<QObject*>());
        QVERIFY(report);
        QCOMPARE(report->title(), QStringLiteral("إبلاغ عن اجتماع الأصدقاء"));
        report->setReason(QStringLiteral("noise"));
        report->send();
        QJsonArray reports;
        QTRY_COMPARE((reports = f.backend->control("GET", "/__test/report").toObject().value("received").toArray()).size(), 1);
        QCOMPARE(reports.at(0)[QStringLiteral("fields")][QStringLiteral("room_id")].toString(), kMeetingId);
    }

    // The meeting window greets the meeting user once, at the top of the public list, under a key
    // of that user: later updates of the user (a microphone-queue update re-announces it) add no
    // second one; a clear of the text removes it and the next update brings it back.
    void ownWelcomeNotice()
    {
        const QString key = QStringLiteral("meeting_self_welcome_") + meeting_fixture::kMeetingSelfId;
        ChatBloc& bloc = meetingBloc();
        const auto welcomes = [&bloc, &key] {
            return int(std::count_if(bloc.listRoomMsg.cbegin(), bloc.listRoomMsg.cend(),
                                     [&](const HomeModel& r) { return r.key == key; }));
        };
        // What the meeting window's public list shows: its greeting rows.
        const auto shownGreetings = [this] {
            QList<QQuickItem*> panes;
            quick_probe::collect(m_meetingWindow->contentItem(), QStringLiteral("messagesPane"), panes);
            for (QQuickItem* pane : panes) {
                auto* model = pane->property("model").value<RoomMessagesModel*>();
                if (!model || !model->chatKey().isEmpty())
                    continue;
                QStringList greetings;
                for (int i = 0; i < model->rowCount(); ++i) {
                    const QVariantMap row = model->data(model->index(i), RoomMessagesModel::RowRole).toMap();
                    if (row.value("type") == QLatin1String("myUser"))
                        greetings << QString::number(i) + QLatin1Char(':') + row.value("mainText").toString();
                }
                return greetings;
            }
            return QStringList{QStringLiteral("no public list")};
        };
        const QString name = MainUserSession::instance().meetingUser->username;
        const QStringList once{QStringLiteral("0:") + name};

        QTRY_COMPARE(welcomes(), 1);
        QCOMPARE(bloc.listRoomMsg.first().key.value_or(QString()), key);
        QTRY_COMPARE(shownGreetings(), once);

        // Each microphone-queue update announces the user again: still one greeting.
        for (int i = 0; i < 3; ++i)
            bloc.add(UpdateMicQueue{QJsonObject{{QStringLiteral("mic-queue"), QJsonArray{}}}});
        QTRY_COMPARE(receivedOn(QStringLiteral("change-user"), socketIdFor(kMeetingId)), 3);
        QTRY_VERIFY(JoinedRoom::drained(bloc));
        QCOMPARE(welcomes(), 1);
        QTRY_COMPARE(shownGreetings(), once);

        // The text is cleared for everyone: the greeting goes, and comes back with the next update.
        bloc.clearText();
        QCOMPARE(welcomes(), 0);
        QTRY_COMPARE(shownGreetings(), QStringList{});
        bloc.add(UpdateMicQueue{QJsonObject{{QStringLiteral("mic-queue"), QJsonArray{}}}});
        QTRY_COMPARE(welcomes(), 1);
        QTRY_COMPARE(shownGreetings(), once);

        // The public room's window greets as before and keeps no meeting greeting.
        QVERIFY(std::none_of(f.room->bloc->listRoomMsg.cbegin(), f.room->bloc->listRoomMsg.cend(),
                             [](const HomeModel& r) { return r.key.value_or(QString()).startsWith("meeting_self_welcome_"); }));
    }

    // A supervisor clears the meeting's text from the room menu: the user is told what the server
    // answered. A refusal shows the server's message, or a generic one in the user's language; the
    // confirmation comes only when the text was cleared.
    void clearTextAnswers_data()
    {
        QTest::addColumn<int>("status"); // -1: nothing listens on the port
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("toast"); // empty: the translated confirmation
        QTest::addColumn<bool>("success");
        QTest::newRow("200") << 200 << QJsonObject{{"ok", true}} << "en" << QString() << true;
        QTest::newRow("200 ar") << 200 << QJsonObject{{"ok", true}} << "ar" << QString() << true;
        QTest::newRow("400 with message")
            << 400 << QJsonObject{{"msg_ar", "<b>لا تملك الصلاحية</b>"}, {"msg", "no right"}} << "en"
            << QStringLiteral("<b>لا تملك الصلاحية</b>") << false;
        QTest::newRow("500") << 500 << QJsonObject{{"msg_ar", "x"}} << "en" << QStringLiteral("An error occurred") << false;
        QTest::newRow("500 ar") << 500 << QJsonObject{} << "ar" << QStringLiteral("حدث خطأ") << false;
        QTest::newRow("connection refused") << -1 << QJsonObject{} << "en" << QStringLiteral("Connection error") << false;
        QTest::newRow("connection refused ar") << -1 << QJsonObject{} << "ar" << QStringLiteral("حدث خطأ في الاتصال") << false;
    }

    void clearTextAnswers()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QString, locale);
        QFETCH(QString, toast);
        QFETCH(bool, success);
        f.loc->setLocale(locale);
        const QString expected = toast.isEmpty() ? f.loc->translate(QStringLiteral("TextClearedForAll")) : toast;
        const SystemSettings before = SystemSettings::instance();
        const auto restore = qScopeGuard([before] { SystemSettings::setInstance(before); });
        if (status < 0) {
            // A port that was free a moment ago: the connection is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            SystemSettings refused = before;
            refused.setRestPort(probe.serverPort());
            probe.close();
            SystemSettings::setInstance(refused);
        } else {
            QVERIFY(!f.backend->control("POST", "/__test/chat/answer",
                                        QJsonObject{{"operation", "room-cmd"}, {"status", status}, {"body", body}})
                         .isUndefined());
        }
        QList<std::size_t> outcomes;
        connect(&meetingBloc(), &BlocBase::stateChanged, this, [this, &outcomes] {
            const ChatState& s = meetingBloc().state();
            if (std::holds_alternative<AdminCommandSuccess>(s) || std::holds_alternative<AdminCommandFailure>(s))
                outcomes << s.index();
        });
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);

        meetingView()->menu()->favouriteLookup = [](const QString&, std::function<void(std::optional<bool>)> done) {
            done(false);
        };
        QQuickItem* button = meetingItem(QStringLiteral("menuButton"));
        QVERIFY(button);
        QTest::mouseClick(m_meetingWindow.get(), Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
        QObject* menu = m_meetingPage->findChild<QObject*>(QStringLiteral("roomMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QQuickItem* clear = nullptr;
        QTRY_VERIFY((clear = meetingItem(QStringLiteral("menuItem_1"))) && clear->isVisible());
        // The entries are laid out one below the other before one is clicked.
        QTRY_VERIFY(clear->parentItem() && clear->parentItem()->height() > 2 * clear->height());
        QTest::mouseClick(m_meetingWindow.get(), Qt::LeftButton, {},
                          clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());

        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 15000);
        QCOMPARE(outcomes.first(), success ? ChatState(AdminCommandSuccess{}).index() : ChatState(AdminCommandFailure{}).index());
        QTest::qWait(100);
        QStringList shown;
        for (const QList<QVariant>& t : std::as_const(toasts))
            shown << t.first().toString();
        QCOMPARE(shown, QStringList{expected});
        if (status >= 0) {
            const QJsonArray sent = restReceived(QStringLiteral("room-cmd"));
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.at(0)[QStringLiteral("params")][QStringLiteral("roomId")].toString(), kMeetingId);
            QCOMPARE(sent.at(0)[QStringLiteral("params")][QStringLiteral("type")].toString(), QStringLiteral("clear-all"));
        }
    }

    // The back control and the reconnect overlay both give the meeting up: the microphone goes
    // off, the public user and room are current again at once, and only the meeting socket is left.
    void leavingGivesThePublicRoomBack_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("back") << false;
        QTest::newRow("reconnect overlay") << true;
    }

    void leavingGivesThePublicRoomBack()
    {
        QFETCH(bool, overlay);
        RoomView* meeting = meetingView();
        const QString meetingSocket = socketIdFor(kMeetingId);
        const QString roomSocket = socketIdFor(QStringLiteral("room-1"));
        const int micOffBefore = m_meeting->media->count(QStringLiteral("disableMic"));
        if (overlay)
            meeting->dismissDisconnected();
        else
            meeting->backAction();
        QVERIFY(meeting->leaving());
        QCOMPARE(m_meeting->media->count(QStringLiteral("disableMic")), micOffBefore + 1);
        QVERIFY(!RoomSession::instance().meetingUiActive);
        QVERIFY(!RoomSession::instance().isMeeting());
        QCOMPARE(RoomSession::instance().roomModel->id, QStringLiteral("room-1"));
        QCOMPARE(MainUserSession::instance().user->id, m_publicUserId);

        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(QStringLiteral("explicit-leave-room"), meetingSocket), 1, 10000);
        QCOMPARE(receivedOn(QStringLiteral("explicit-leave-room"), roomSocket), 0);
        QCOMPARE(socketIdFor(QStringLiteral("room-1")), roomSocket);
        QCOMPARE(f.room->bloc->connectionState, QStringLiteral("CONNECTED"));
        QTRY_VERIFY(m_meeting->media->isClosed());
        // A second leave does nothing more.
        meeting->backAction();
        QTest::qWait(600);
        QCOMPARE(receivedOn(QStringLiteral("explicit-leave-room"), meetingSocket), 1);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    void screens()
    {
        QFETCH(QString, locale);
        f.loc->setLocale(locale);
        grabMeeting(locale);
        meetingView()->requests()->toggle();
        grabMeeting(locale + QStringLiteral("_waiting"));
        meetingView()->requests()->toggle();
        QVERIFY(quick_probe::tap(meetingItem(QStringLiteral("menuButton"))));
        QObject* menu = m_meetingPage->findChild<QObject*>(QStringLiteral("roomMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        grabMeeting(locale + QStringLiteral("_menu"));
    }
};

QTEST_MAIN(TstMeetingWindow)
#include "tst_meeting_window.moc"
