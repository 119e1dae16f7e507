// The member card's menu, the users pane's supervisor menu and the bubble's supervisor menu, run
// side by side for the public room and for the meeting beside it: which entries each offers, which
// can be chosen, and what the backend receives for a choice (the command's room id and token, the
// socket an event came on). The meeting's controller runs on its own socket in the backend's
// meeting while the public room stays entered. Screens go to <build>/screens/.

#include "joined_room.h"
#include "quick_probe.h"
#include "users_pane_test_support.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "features/chat/domain/use_cases/get_user_info_use_case.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/game_number_dialog_controller.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/stop_dialog_controller.h"
#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/messages/message_actions.h"
#include "features/chat/presentation/widgets/users/user_menus.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

#include "core/di/service_locator.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Runs each menu once for the public room and once for the meeting, with the same steps and the
// differences kept in the data rows. enter joins the room and, when asked, the meeting, and sets
// m_meeting, from which the small helpers choose the bloc, socket, user and room id. Menu contents
// come from rowMenu, UsersPaneController and MessageActions; their effects are read from what the
// backend received by REST and on each socket, and from toasts and dialogs collected off
// NavigationService. init starts each row with a new room and empty lists, and cleanup leaves it.
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace users_pane;
using namespace users_test;

namespace {

// The one place where the flag becomes a RoomVariant, which then supplies the features, the own
// user and the member list.
const RoomVariant& variantFor(bool meeting) { return meeting ? RoomVariant::meeting() : RoomVariant::publicRoom(); }

// Reduces menu entries held as variant maps to their values, in menu order and without separators.
// With enabledOnly the greyed entries drop out too, so the two results together show what is
// offered and what can be chosen.
QStringList valuesOf(const QVariantList& entries, bool enabledOnly = false)
{
    QStringList out;
    for (const QVariant& v : entries) {
        const QVariantMap e = v.toMap();
        if (!e.value("separator").toBool() && (!enabledOnly || e.value("enabled").toBool()))
            out << e.value("value").toString();
    }
    return out;
}

// The member the commands act on. The ids differ on purpose: the report test expects u-target as
// the user and f-target as the member.
const char* kTarget = R"({"_id": "u-target", "username": "Rami", "type": 0, "strong": 0, "status": 9, "token": "tok-target",
    "member": {"_id": "f-target"}})";

// Labels for the two kinds of toast, not colours to draw with; the toast handler in initTestCase
// sorts backgrounds into them.
const QString kGreen = QStringLiteral("green");
const QString kGrey = QStringLiteral("grey");

} // namespace

class TestMemberMenusByVariant : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    // Given to the meeting's bloc in enter; it stays null in the public room's rows.
    std::shared_ptr<RecordingRoomClientRepository> m_meetingMedia;
    // Set by enter and read by the helpers below, so these are meaningful only after enter has
    // returned.
    bool m_meeting = false;
    QList<QPair<QString, QString>> m_toasts;  // text, background
    // One map per requested dialog: its arguments, with the dialog's name added under "name".
    QList<QVariantMap> m_dialogs;

    // The cast gives both sides of the choice the same type, ChatBloc&. It dereferences the room,
    // so it needs an entered one.
    ChatBloc& bloc() { return m_meeting ? static_cast<ChatBloc&>(*m_room->meeting) : *m_room->bloc; }
    QString ownSocket() const { return m_meeting ? m_room->meetingSocketId : m_room->socketId; }
    // The socket on which nothing may arrive. Checking it beside ownSocket shows that an event was
    // not sent to both rooms.
    QString otherSocket() const { return m_meeting ? m_room->socketId : m_room->meetingSocketId; }
    QString roomIdSent() const { return m_meeting ? QStringLiteral("meeting-1") : QStringLiteral("room-1"); }

    // Enters the public room, and for the meeting also the meeting beside it, leaving the stores as
    // the meeting window holds them: both user slots hold the meeting user, the current room record
    // is the meeting's.
    bool enter(bool meeting)
    {
        m_meeting = meeting;
        // Set before entering, as the room is built up during enter.
        m_room->withAdminCommands = true;
        if (!m_room->enter())
            return false;
        // The meeting comes on top of the public room, which stays entered, so both sockets are
        // live and a message on the wrong one can be noticed.
        if (meeting) {
            if (!m_room->enterMeeting())
                return false;
            m_meetingMedia = std::make_shared<RecordingRoomClientRepository>();
            m_room->meeting->setRoomClientRepository(m_meetingMedia);
            RoomSession& session = RoomSession::instance();
            MainUserSession& users = MainUserSession::instance();
            session.meetingUiActive = true;
            session.setIsMeeting(true);
            // A fresh copy is passed because the source belongs to the same session object that is
            // being updated.
            users.update(RemoteUser(*users.meetingUser));
            // The current room record becomes the meeting's. The check on meetingRef stops the row
            // here if that record is missing or belongs to something else, before any command
            // could name the wrong room.
            session.roomModel = session.meetingRoomModel();
            if (!session.roomModel || session.roomModel->meetingRef != QLatin1String("meeting-1"))
                return false;
        }
        RoomContext::setCurrent(&bloc());
        // Appended last, which micGiveAndRenew relies on when it takes the list's last member as
        // the target.
        variantFor(meeting).joinedUsers(RoomSession::instance()).append(user(obj(kTarget)));
        return true;
    }

    // The signed-in user of the room or meeting gets these fields.
    void makeActor(const QJsonObject& fields)
    {
        // The user is turned into JSON, the given keys replace or extend it, and the result is
        // parsed again. Fields not named, such as the id and the token, keep their values.
        const auto own = variantFor(m_meeting).ownUser(MainUserSession::instance());
        QJsonObject json = own->toJson();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            json.insert(it.key(), it.value());
        MainUserSession::instance().update(RemoteUser::fromJson(json));
    }
    QString actorToken() const { return variantFor(m_meeting).ownUser(MainUserSession::instance())->token; }

    // Asks the backend for the REST requests it kept for one operation. An absent list reads as an
    // empty array, so callers can compare the size directly.
    QJsonArray restRequests(const QString& operation)
    {
        return m_backend->control("GET", "/__test/chat/received?operation=" + operation).toObject().value("received").toArray();
    }
    // Counts the arrivals of an event on one socket only, unlike receivedCount, which is not given
    // a socket.
    int receivedOn(const QString& event, const QString& socketId)
    {
        int n = 0;
        for (const QJsonValue& e : m_room->received(event))
            n += e["socketId"].toString() == socketId ? 1 : 0;
        return n;
    }
    void putInSpeakerQueue(const QStringList& ids)
    {
        QJsonArray list;
        for (const QString& id : ids)
            list << id;
        // The bloc handles the event later, not inside add, so the next line waits until the queue
        // equals the given ids before a menu is built from it.
        bloc().add(UpdateSpeakerQueue{QJsonObject{{"speaker-queue", list}}});
        QTRY_COMPARE(bloc().speakerQueue, ids);
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        Fonts::install();
        // Connected once for the class. The lists fill during a row and are emptied by init.
        connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                [this](const QString& text, int, const QString& background) {
                    // Green confirmations against the grey bars.
                    const QColor c(background);
                    // Green has to exceed red by more than 40: a background of red 76 and green
                    // 175 passes, since 175 is above 116, while an even grey of 128 fails against
                    // 168. A text that is no colour reads as black and counts as grey.
                    m_toasts << qMakePair(text, c.green() > c.red() + 40 ? kGreen : kGrey);
                });
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    // The arguments arrive as const, so a copy takes the extra name.
                    QVariantMap d = args;
                    d.insert("name", name);
                    m_dialogs << d;
                });
        // Only the recipe is registered here; the use case is built at its first lookup and then
        // kept by the locator across the rows.
        appServiceLocator().registerLazySingleton<GetUserInfoUseCase>([] {
            return std::make_shared<GetUserInfoUseCase>(std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr));
        });
    }

    void init()
    {
        m_backend->control("POST", "/__test/reset");
        // Takes back a prepared answer, such as the failing user information of bubbleUserInfo, so
        // that it cannot meet the next row's request.
        m_backend->control("DELETE", "/__test/chat/answer");
        JoinedRoom::resetStores();
        JoinedRoom::pointAt(*m_backend);
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<QSettings>(m_dir->filePath("prefs.ini"), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        // Localization and its settings are in place before the room is created, since toasts and
        // labels take their language from it.
        Localization::setCurrent(m_loc.get());
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        m_toasts.clear();
        m_dialogs.clear();
    }

    void cleanup()
    {
        // The context is cleared while the bloc it points to still exists; the room is left and
        // destroyed only after that.
        RoomContext::setCurrent(nullptr);
        if (m_room)
            m_room->leave();
        m_room.reset();
        m_meetingMedia.reset();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    // ---- what the menus offer -------------------------------------------------------------------

    void cardMenu_data()
    {
        // Viewer and target are plain JSON users. A row for one's own card gives both the id "me",
        // and the others give the target "t".
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QJsonObject>("viewer");
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<QString>("lists");       // "speaking", "cam", "paused" joined by ","
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("enabled");

        const QJsonObject staff = obj(R"({"_id": "me", "type": 15})");
        const QJsonObject other = obj(R"({"_id": "t", "status": 9, "member": {"_id": "f-1"}})");
        const QJsonObject own = obj(R"({"_id": "me", "member": {"_id": "f-0"}})");
        // The two lists differ by "11" alone, the moments entry that the meeting does not have.
        // They are compared as ordered lists, so the order of the entries counts as well.
        const QStringList otherPublic{"5", "10", "11", "2", "3", "4", "6"};
        const QStringList otherMeeting{"5", "10", "2", "3", "4", "6"};
        QTest::newRow("room: another member's card") << false << staff << other << "" << otherPublic << otherPublic;
        QTest::newRow("meeting: no moments") << true << staff << other << "" << otherMeeting << otherMeeting;
        // On the viewer's own card "5", "3" and "6" fall away and the speaker's entries "19" and
        // "99" come in.
        QTest::newRow("room: own card while speaking") << false << staff << own << "speaking"
                                                       << QStringList{"10", "11", "2", "19", "4", "99"}
                                                       << QStringList{"10", "11", "2", "19", "4", "99"};
        QTest::newRow("meeting: own card, no speaker sound or vote")
            << true << staff << own << "speaking" << QStringList{"10", "2", "4"} << QStringList{"10", "2", "4"};
        // A stopped public chat greys the room's card entries; the meeting's card greys nothing.
        const QJsonObject stopped = obj(R"({"_id": "me", "type": 15, "can_public_chat": false})");
        QTest::newRow("room: chat stopped") << false << stopped << other << "cam"
                                            << QStringList{"5", "10", "11", "2", "3", "78", "6"} << QStringList{"11", "78"};
        QTest::newRow("meeting: chat stopped, camera after the report")
            << true << stopped << other << "cam" << QStringList{"5", "10", "2", "3", "6", "78"}
            << QStringList{"5", "10", "2", "3", "6", "78"};
        const QJsonObject joker = obj(R"({"_id": "me", "type": 0, "is_joker": true})");
        // For a joker the entry "77" stands between "3" and "6", in the room and in the meeting
        // alike.
        QTest::newRow("room: joker on a team member") << false << joker << other << ""
                                                      << QStringList{"5", "10", "11", "2", "3", "77", "6"}
                                                      << QStringList{"5", "10", "11", "2", "3", "77", "6"};
        QTest::newRow("meeting: joker on a team member") << true << joker << other << ""
                                                         << QStringList{"5", "10", "2", "3", "77", "6"}
                                                         << QStringList{"5", "10", "2", "3", "77", "6"};
        // A camera that is only in the paused list and not in the broadcasting one adds no "78",
        // so the menu equals the plain one.
        QTest::newRow("meeting: camera off its lists") << true << staff << other << "paused" << otherMeeting << otherMeeting;
    }

    void cardMenu()
    {
        QFETCH(bool, meeting);
        QFETCH(QJsonObject, viewer);
        QFETCH(QJsonObject, target);
        QFETCH(QString, lists);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, enabled);
        // The input is filled by hand, so this test enters no room and the menu depends only on
        // the fields set here.
        RowMenuInput in;
        in.viewer = user(viewer);
        in.user = user(target);
        in.card = true;
        // The variant enters the menu through this field alone; the rest of the input is the same
        // for room and meeting.
        in.features = variantFor(meeting).features;
        // The words are looked for inside the text, so a row can name several of them. Speaking
        // means two things here: the viewer's id is in the queue and the own microphone is
        // producing.
        if (lists.contains("speaking")) {
            in.speakerQueue = {"me"};
            in.ownMicProducing = true;
        }
        if (lists.contains("cam"))
            in.broadcastingCameras = {"t"};
        if (lists.contains("paused"))
            in.pausedCameras = {"t"};
        // The translation returns its key unchanged, which keeps the result free of a language;
        // only the values are compared.
        const QList<MenuEntry> menu = rowMenu(in, [](const QString& k) { return k; });
        QCOMPARE(users_pane::values(menu), shown);
        QCOMPARE(users_pane::values(menu, true), enabled);
        // A separator never opens or closes the menu.
        QVERIFY(!menu.first().separator());
        QVERIFY(!menu.last().separator());
    }

    // A paused camera is named as paused in the room; the meeting's card offers it for viewing.
    void cameraLabel_data()
    {
        // The labels begin and end with a space, and the comparison includes these spaces.
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("label");
        QTest::newRow("room en") << false << false << " Camera Paused Temporarily ";
        QTest::newRow("room ar") << false << true << " الكاميرا موقوفه مؤقتا ";
        QTest::newRow("meeting en") << true << false << " View Camera ";
        QTest::newRow("meeting ar") << true << true << " مشاهدة الكاميرا ";
    }

    void cameraLabel()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, arabic);
        QFETCH(QString, label);
        RowMenuInput in;
        in.viewer = user({{"_id", "me"}});
        in.user = user(obj(R"({"_id": "t", "member": {"_id": "f-1"}})"));
        in.card = true;
        // The flag alone switches the language: the translation below returns its key, and still
        // the Arabic rows expect Arabic text.
        in.arabic = arabic;
        // The camera is in both lists, broadcasting and paused, because that is the state in which
        // the room and the meeting name it differently.
        in.broadcastingCameras = {"t"};
        in.pausedCameras = {"t"};
        in.features = variantFor(meeting).features;
        const QList<MenuEntry> menu = rowMenu(in, [](const QString& k) { return k; });
        // Looked up by value instead of position, since the camera entry stands before the report
        // in the room and after it in the meeting.
        const auto camera = std::find_if(menu.cbegin(), menu.cend(), [](const MenuEntry& e) { return e.value == "78"; });
        QVERIFY(camera != menu.cend());
        QCOMPARE(camera->label, label);
    }

    // The invitation belongs to the public room; in the meeting both supervisor menus leave it out,
    // and the bubble's meeting menu greys nothing.
    void supervisorMenus_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QJsonObject>("actor");
        QTest::addColumn<QStringList>("pane");
        QTest::addColumn<QStringList>("bubbleEnabled");
        // The two actors differ only in server_can_public_chat, so any difference between their
        // rows comes from that flag.
        const QJsonObject master = obj(R"({"type": 100, "strong": 10, "server_can_public_chat": true})");
        const QJsonObject silenced = obj(R"({"type": 100, "strong": 10, "server_can_public_chat": false})");
        QTest::newRow("room: main master may invite") << false << master << QStringList{"1", "88", "5", "12"}
                                                      << QStringList{"1", "88", "5", "12"};
        QTest::newRow("meeting: no invitation") << true << master << QStringList{"1", "88", "5"} << QStringList{"1", "88", "5"};
        // The pane still offers its four entries, while in the bubble none can be chosen: the same
        // silence acts on one menu only.
        QTest::newRow("room: silenced by the server, bubble greyed")
            << false << silenced << QStringList{"1", "88", "5", "12"} << QStringList{};
        QTest::newRow("meeting: silenced by the server, bubble still usable")
            << true << silenced << QStringList{"1", "88", "5"} << QStringList{"1", "88", "5"};
    }

    void supervisorMenus()
    {
        QFETCH(bool, meeting);
        QFETCH(QJsonObject, actor);
        QFETCH(QStringList, pane);
        QFETCH(QStringList, bubbleEnabled);
        QVERIFY(enter(meeting));
        makeActor(actor);
        // A target that outranks the actor: only the warning and joker entries besides information.
        for (RemoteUser& u : variantFor(meeting).joinedUsers(RoomSession::instance()))
            if (u.id == "u-target")
                u.strong = 900;
        // The pane's menu and the bubble's menu are opened for the same target in the same room,
        // and both have to list the same values.
        UsersPaneController controller(&bloc(), nullptr);
        controller.openSupervisorMenu("u-target");
        QCOMPARE(valuesOf(controller.adminEntries()), pane);
        MessageActions actions;
        actions.setChatBloc(&bloc());
        const QVariantMap row = bubbleRow(user(obj(R"({"_id": "u-target", "username": "Rami", "strong": 900})")));
        QCOMPARE(valuesOf(actions.supervisorMenu(row)), pane);
        QCOMPARE(valuesOf(actions.supervisorMenu(row), true), bubbleEnabled);
        // A greyed or missing entry runs nothing; the invitation is never sent from the meeting.
        actions.chooseSupervisor("12", row);
        actions.chooseSupervisor("2", row);  // not offered: the target outranks the actor
        // The pane is tried with the invitation too, so a room row can produce two invitations,
        // one from each menu.
        controller.chooseAdminEntry("12");
        // An event sent after them on the room socket arrives after any invitation they sent.
        m_room->bloc->serviceManager().muteSpeaker(false);
        // Events on one socket keep their order, so once this marker has arrived, any invitation
        // sent before it has arrived too and can be counted without a guess at the time.
        QTRY_COMPARE(receivedOn("mute-speaker", m_room->socketId), 1);
        // In the meeting the count is 0. In the room the silenced actor gets 1, from the pane
        // only, and the main master gets 2, as the bubble's entry is usable for him as well.
        const int expected = meeting ? 0 : (bubbleEnabled.isEmpty() ? 1 : 2);  // the pane's entry is never greyed
        QCOMPARE(m_room->receivedCount("invite-meeting"), expected);
        // REST requests are not ordered with the socket's marker, so a short fixed wait gives a
        // wrongly sent command time to show before the zero is checked.
        QTest::qWait(200);
        QCOMPARE(restRequests("room-cmd").size(), 0);
    }

    // ---- what the choices send ------------------------------------------------------------------

    void commands_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("menu");         // "pane", "bubble" or "card"
        // The values chosen one after the other: the first may only open a submenu, and the next
        // one then chooses in it.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("operation");    // REST operation, or "socket:<event>"
        QTest::addColumn<QJsonObject>("body");     // expected subset of what was sent
        // The same twelve choices for the room and for the meeting, 24 rows in all, with equal
        // expected bodies; the room id, token and socket are worked out in the test.
        for (const bool meeting : {false, true}) {
            const char* where = meeting ? "meeting" : "room";
            QTest::addRow("%s: pane kick", where) << meeting << "pane" << QStringList{"2"} << "room-cmd"
                                                  << obj(R"({"type": "kick", "user_id": "u-target"})");
            QTest::addRow("%s: bubble kick", where) << meeting << "bubble" << QStringList{"2"} << "room-cmd"
                                                    << obj(R"({"type": "kick", "user_id": "u-target"})");
            // The first "3" opens the ban choices and the second picks the permanent one. A null
            // in the expected body means that the field must not be sent at all.
            QTest::addRow("%s: pane permanent ban", where) << meeting << "pane" << QStringList{"3", "3"} << "room-cmd"
                                                           << obj(R"({"type": "ban", "duration_hours": null})");
            // The "2" after "3" is the 24-hour ban, and this time duration_hours has to be in the
            // body.
            QTest::addRow("%s: bubble ban 24 hours", where) << meeting << "bubble" << QStringList{"3", "2"} << "room-cmd"
                                                            << obj(R"({"type": "ban", "duration_hours": 24})");
            QTest::addRow("%s: bubble clear", where)
                << meeting << "bubble" << QStringList{"10"} << "room-cmd" << obj(R"({"type": "clear-all"})");
            QTest::addRow("%s: bubble joker is set off", where) << meeting << "bubble" << QStringList{"88"} << "room-cmd"
                                                                << obj(R"({"type": "set-joker", "user_id": "u-target"})");
            QTest::addRow("%s: pane stop", where) << meeting << "pane" << QStringList{"4"} << "room-cmd"
                                                  << obj(R"({"type": "stop", "user_id": "u-target"})");
            QTest::addRow("%s: bubble stop", where) << meeting << "bubble" << QStringList{"4"} << "room-cmd"
                                                    << obj(R"({"type": "stop", "user_id": "u-target"})");
            // "100" opens the microphone submenu, and "7" then acts on the member in the speaker
            // queue.
            QTest::addRow("%s: take the speaker's mic", where) << meeting << "pane" << QStringList{"100", "7"}
                                                               << "socket:disable-mic" << obj(R"({"userId": "u-target"})");
            QTest::addRow("%s: take the mic from all", where) << meeting << "pane" << QStringList{"100", "8"}
                                                              << "socket:disable-mic-for-all" << QJsonObject();
            // "self" at the start turns the acting user into the target and a joker; the ending
            // still says which menu is used.
            QTest::addRow("%s: own joker removed by the card's menu", where)
                << meeting << "self pane" << QStringList{"88"} << "socket:remove-joker" << QJsonObject();
            QTest::addRow("%s: own joker removed from the bubble", where)
                << meeting << "self bubble" << QStringList{"88"} << "socket:remove-joker" << QJsonObject();
        }
    }

    // Commands name the room or the meeting and carry the acting user's token of it; socket events
    // go on that room's own socket and never on the other.
    void commands()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, menu);
        QFETCH(QStringList, path);
        QFETCH(QString, operation);
        QFETCH(QJsonObject, body);
        QVERIFY(enter(meeting));
        // With strong 1000 the actor stands above the target's 0. is_joker is true only in the
        // "self" rows, where the joker to be removed is the actor.
        makeActor({{"type", 1}, {"strong", 1000}, {"permissions", "11111111111111111"}, {"server_can_public_chat", true},
                   {"is_joker", menu.startsWith("self")}});
        putInSpeakerQueue({"u-target"});
        // Copied after makeActor, so that the id and token compared below are those of the changed
        // user.
        const RemoteUser own = *variantFor(meeting).ownUser(MainUserSession::instance());
        const QString targetId = menu.startsWith("self") ? own.id : QStringLiteral("u-target");
        if (menu.endsWith("pane")) {
            UsersPaneController pane(&bloc(), nullptr);
            pane.openSupervisorMenu(targetId);
            for (const QString& value : path)
                pane.chooseAdminEntry(value);
            // The last choice closes the menu, which leaves its name empty; a step that merely
            // opened a submenu would leave a name here.
            QCOMPARE(pane.adminMenu(), QString());
        } else {
            MessageActions actions;
            actions.setChatBloc(&bloc());
            const auto& members = variantFor(meeting).joinedUsers(RoomSession::instance());
            // The bubble row is built from the member as he stands in the joined list. In the
            // "self" rows this also requires that the acting user is in that list.
            const auto sender = std::find_if(members.cbegin(), members.cend(), [&](const RemoteUser& u) { return u.id == targetId; });
            QVERIFY(sender != members.cend());
            actions.chooseSupervisor(path.first(), bubbleRow(*sender));
            // The bubble has a call of its own for the duration of a ban, while the pane takes
            // both steps through chooseAdminEntry.
            if (path.size() > 1)
                actions.chooseBan(path.at(1), bubbleRow(*sender));
        }
        // The stop entry sends nothing by itself. It asks for a dialog, and the command leaves
        // only when that dialog is sent.
        if (path == QStringList{"4"}) {
            // The stop dialog opened for the target; stopping his public chat sends the command.
            QCOMPARE(m_dialogs.size(), 1);
            // The dialog's controller travels as a QObject pointer inside the arguments; another
            // type there would give null and fail the next line.
            auto* stop = qobject_cast<StopDialogController*>(m_dialogs.first().value("dialog").value<QObject*>());
            QVERIFY(stop);
            stop->toggle(StopDialogController::PublicChat, false);
            stop->send();
        }
        if (operation.startsWith("socket:")) {
            // The prefix "socket:" has 7 characters, so "socket:disable-mic" gives the event
            // "disable-mic".
            const QString event = operation.mid(7);
            QTRY_COMPARE(receivedOn(event, ownSocket()), 1);
            // Looked at after the event has arrived on the right socket, so a copy on the other
            // one would belong to the same choice.
            QCOMPARE(receivedOn(event, otherSocket()), 0);
            const QJsonArray args = m_room->received(event).at(0).toObject().value("args").toArray();
            // The own id is known only after entering, so the data row leaves the body empty and
            // the expected value is put together here. The key is "userID" for this event and
            // "userId" for the microphone ones.
            const QJsonObject expected = event == "remove-joker" ? QJsonObject{{"userID", own.id}} : body;
            for (auto it = expected.begin(); it != expected.end(); ++it)
                QCOMPARE(args.at(0).toObject().value(it.key()), it.value());
            if (event == "remove-joker") {
                // Removing oneself as joker is never an administrator command.
                QCOMPARE(restRequests("room-cmd").size(), 0);
                // The toast is checked for the pane only. Its text is the same in both places, but
                // its background is green in the meeting and grey in the room.
                if (menu == "self pane")
                    QVERIFY(m_toasts.contains(qMakePair(QString("joker removed successfully"), meeting ? kGreen : kGrey)));
            }
            return;
        }
        // Exactly one request: a choice that sent its command twice would fail here.
        QTRY_COMPARE(restRequests(operation).size(), 1);
        const QJsonObject request = restRequests(operation).at(0).toObject();
        const QJsonObject params = request.value("params").toObject();
        QCOMPARE(params.value("roomId").toString(), roomIdSent());
        QCOMPARE(request.value("headers").toObject().value("token").toString(), own.token);
        // Without this the token comparison above would also hold for two empty texts.
        QVERIFY(!own.token.isEmpty());
        const QJsonObject sent = request.value("body").toObject();
        // Each expected key is checked in one of three ways. For {"type": "ban", "duration_hours":
        // null} the type is compared with the request's parameters, and duration_hours must be
        // absent from the body; other values must be equal in the body.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() == "type")
                QCOMPARE(params.value("type"), it.value());
            else if (it.value().isNull())
                QVERIFY2(!sent.contains(it.key()), qPrintable(QJsonDocument(sent).toJson()));
            else
                QCOMPARE(sent.value(it.key()), it.value());
        }
        // A missing is_joker and an explicit false both count as off.
        if (body.value("type") == "set-joker")
            QVERIFY(!sent.value("is_joker").toBool());
    }

    // The microphone submenu's "6" gives the microphone in the room; the meeting shows it inert.
    // The renewal's confirmation is green in the meeting.
    void micGiveAndRenew_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("room") << false;
        QTest::newRow("meeting") << true;
    }

    void micGiveAndRenew()
    {
        QFETCH(bool, meeting);
        QVERIFY(enter(meeting));
        makeActor({{"type", 1}, {"strong", 1000}, {"permissions", "11111111111111111"}});
        // Changed as a copy and stored back. The meeting keeps a record of its own, so the same
        // model goes there as well; otherwise the two would disagree about the microphone
        // settings.
        RoomModel room = *RoomSession::instance().roomModel;
        room.mic = obj(R"({"mic_setting": [true, true, true]})");
        RoomSession::instance().roomModel = room;
        if (meeting)
            RoomSession::instance().setMeetingRoomModel(room);
        UsersPaneController pane(&bloc(), nullptr);

        // Takes the member that enter appended last; the id is checked so that a changed order in
        // the list would show here.
        RemoteUser& target = variantFor(meeting).joinedUsers(RoomSession::instance()).last();
        QCOMPARE(target.id, QString("u-target"));
        bloc().add(UpdateMicQueue{QJsonObject{{"mic-queue", QJsonArray{"u-target"}}}});
        // The submenu's content depends on the queue, and the bloc takes the event in later, so
        // the wait comes before the menu is opened.
        QTRY_COMPARE(bloc().micQueue, QStringList{"u-target"});
        pane.openSupervisorMenu("u-target");
        pane.chooseAdminEntry("100");
        // A member who waits for the microphone gets these four entries. "6" is listed in the
        // meeting too, although choosing it there sends nothing.
        QCOMPARE(valuesOf(pane.adminEntries()), (QStringList{"6", "21", "8", "9"}));
        pane.chooseAdminEntry("6");
        // The next command on the same socket shows whether "6" sent anything before it.
        pane.openSupervisorMenu("u-target");
        pane.chooseAdminEntry("100");
        pane.chooseAdminEntry("21");
        // The removal uses the same socket as "6" would, so when it has arrived, an earlier "6"
        // has arrived too and its count is final.
        QTRY_COMPARE(receivedOn("remove-from-mic-queue", ownSocket()), 1);
        QCOMPARE(m_room->receivedCount("enable-mic-for-user"), meeting ? 0 : 1);
        if (!meeting)
            QCOMPARE(receivedOn("enable-mic-for-user", m_room->socketId), 1);

        // The member is now a speaker, which brings the renewal "13" into the submenu.
        putInSpeakerQueue({"u-target"});
        pane.openSupervisorMenu("u-target");
        pane.chooseAdminEntry("100");
        QVERIFY(valuesOf(pane.adminEntries()).contains("13"));
        // Emptied so that only a toast raised by the renewal can satisfy the check at the end.
        m_toasts.clear();
        pane.chooseAdminEntry("13");
        QTRY_COMPARE(receivedOn("renew-mic-time", ownSocket()), 1);
        QCOMPARE(receivedOn("renew-mic-time", otherSocket()), 0);
        QTRY_VERIFY(m_toasts.contains(qMakePair(QString("time renewed successfully"), meeting ? kGreen : kGrey)));
    }

    // The card's own choices: the camera request goes through the manager bound to the room or
    // meeting, the game number dialog is the room's only, and the report names the meeting.
    void cardChoices_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("room") << false;
        QTest::newRow("meeting") << true;
    }

    void cardChoices()
    {
        QFETCH(bool, meeting);
        QVERIFY(enter(meeting));
        // The joker flag brings in the game entry "77", and the two chat permissions keep the
        // room's card entries from being greyed.
        makeActor({{"is_joker", true}, {"server_can_public_chat", true}, {"can_public_chat", true}});
        // Built without hooks and installed as the shared instance, so the request made from the
        // card goes through this manager and can be examined.
        auto manager = std::make_shared<DesktopCameraBroadcastManager>(DesktopCameraBroadcastManager::Hooks{});
        DesktopCameraBroadcastManager::setInstance(manager);
        CameraRoomState& cams = CameraRoomState::of(meeting);
        // The camera lists and the shared manager outlive this test. The guard also runs when a
        // failed check returns early, so the next row finds them empty.
        auto restore = qScopeGuard([&] {
            cams.setBroadcastingCameras({});
            manager->unregister();
            manager->clearRoomState(meeting);
            DesktopCameraBroadcastManager::setInstance(nullptr);
        });
        UsersPaneController pane(&bloc(), nullptr);
        // The starting point: with no camera broadcasting, the entry is not there.
        QVERIFY(!users_pane::values(pane.rowMenuEntries("u-target")).contains("78"));
        // The other room's camera list does not offer the entry.
        CameraRoomState::of(!meeting).setBroadcastingCameras({"u-target"});
        // Room and meeting keep separate camera lists, so a broadcast in the other one must not
        // bring the entry in here.
        QVERIFY(!users_pane::values(pane.rowMenuEntries("u-target")).contains("78"));
        CameraRoomState::of(!meeting).setBroadcastingCameras({});
        cams.setBroadcastingCameras({"u-target"});
        QVERIFY(users_pane::values(pane.rowMenuEntries("u-target")).contains("78"));

        m_toasts.clear();
        pane.chooseRowEntry("u-target", "78");
        QTRY_COMPARE(receivedOn("camera-view-request", ownSocket()), 1);
        QCOMPARE(receivedOn("camera-view-request", otherSocket()), 0);
        QVERIFY(manager->isRegistered());
        // Choosing the entry has registered the manager, and for the same room or meeting as the
        // menu.
        QCOMPARE(manager->registeredIsMeeting(), meeting);
        // Only the room confirms the request with a toast. In the meeting the same comparison
        // requires that it is missing.
        QCOMPARE(m_toasts.contains(qMakePair(QString("Request Sent"), kGrey)), !meeting);

        m_dialogs.clear();
        pane.chooseRowEntry("u-target", "77");
        // The meeting lists "77" for a joker but opens no dialog for it.
        QCOMPARE(m_dialogs.size(), meeting ? 0 : 1);
        if (!meeting)
            QCOMPARE(m_dialogs.first().value("name").toString(), GameNumberDialogController::kDialogName);

        m_dialogs.clear();
        // Older reports are removed first, so the single one awaited below is this row's.
        m_backend->control("DELETE", "/__test/report");
        pane.chooseRowEntry("u-target", "6");
        QCOMPARE(m_dialogs.size(), 1);
        auto* report = qobject_cast<ReportFormController*>(m_dialogs.first().value("dialog").value<QObject*>());
        QVERIFY(report);
        report->setReason("spam");
        report->send();
        QJsonArray received;
        // The assignment inside the polled condition keeps the last fetched list, and the checks
        // after it read the very report that ended the wait.
        QTRY_COMPARE((received = m_backend->control("GET", "/__test/report").toObject().value("received").toArray()).size(), 1);
        const QJsonObject fields = received.at(0).toObject().value("fields").toObject();
        QCOMPARE(fields.value("room_id").toString(), meeting ? QString("meeting-1") : QString("room-1"));
        QCOMPARE(fields.value("user_id").toString(), QString("u-target"));
        QCOMPARE(fields.value("member_id").toString(), QString("f-target"));
        QCOMPARE(received.at(0).toObject().value("token").toString(), actorToken());
    }

    // The bubble's user information: the room shows the dialog at once, waiting and failing in
    // it; the meeting opens it only with an answer, and a failure shows nothing.
    void bubbleUserInfo_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<int>("status");
        // The first flag is read right after the choice and the second once the answer is in. In
        // the room's rows the second is false because the dialog does not open a second time.
        QTest::addColumn<bool>("openedAtOnce");
        QTest::addColumn<bool>("openedAtEnd");
        QTest::addColumn<QString>("state");
        QTest::newRow("room, answered") << false << 200 << true << false << "done";
        QTest::newRow("room, failed") << false << 500 << true << false << "failed";
        QTest::newRow("meeting, answered") << true << 200 << false << true << "done";
        QTest::newRow("meeting, failed") << true << 500 << false << false << "failed";
    }

    void bubbleUserInfo()
    {
        QFETCH(bool, meeting);
        QFETCH(int, status);
        QFETCH(bool, openedAtOnce);
        QFETCH(bool, openedAtEnd);
        QFETCH(QString, state);
        QVERIFY(enter(meeting));
        makeActor({{"type", 15}});
        // The answer is held back by 400 ms. That leaves a gap in which the room's dialog must
        // already be requested and the meeting's must not.
        QJsonObject answer{{"operation", "user-info"}, {"status", status}, {"delayMs", 400}};
        if (status == 200)
            answer.insert("body", obj(R"({"data": {"name": "Rami", "ip": "10.0.0.9", "country": "JO", "stayTime": 61000, "device": "pc"}})"));
        else
            answer.insert("body", obj(R"({"message": "down"})"));
        m_backend->control("POST", "/__test/chat/answer", answer);
        MessageActions actions;
        actions.setChatBloc(&bloc());
        // The spy is there before the choice, because the room asks for the dialog within that
        // very call.
        QSignalSpy opened(&actions, &MessageActions::userInfoRequested);
        actions.chooseSupervisor("1", bubbleRow(user(obj(kTarget))));
        // Compared without waiting, so the event loop has had no chance to bring the answer.
        QCOMPARE(opened.size(), openedAtOnce ? 1 : 0);
        QTRY_COMPARE(actions.userInfoState(), state);
        // Both flags together allow at most one opening: 1 in the room in either case, 1 in the
        // meeting with an answer and 0 when it fails.
        QCOMPARE(opened.size(), (openedAtOnce || openedAtEnd) ? 1 : 0);
        // The stay of 61000 ms is 61 seconds and is shown as 00:01:01. The label is Arabic
        // although init has chosen English.
        if (state == "done")
            QCOMPARE(actions.userInfoLines().value(3), QString("المدة: 00:01:01"));
        // The request is kept for failed answers too, so these checks hold in all four rows. The
        // room id has to be in the parameters and in the headers.
        const QJsonObject request = restRequests("user-info").at(0).toObject();
        QCOMPARE(request.value("params").toObject().value("roomId").toString(), roomIdSent());
        QCOMPARE(request.value("params").toObject().value("userKey").toString(), QString("u-target"));
        QCOMPARE(request.value("headers").toObject().value("room_id").toString(), roomIdSent());
        QCOMPARE(request.value("headers").toObject().value("token").toString(), actorToken());
    }

    // ---- on screen ------------------------------------------------------------------------------

    void screens_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("locale");
        // Two places times two languages give four rows, whose names say which pictures they make.
        for (const bool meeting : {false, true})
            for (const char* locale : {"en", "ar"})
                QTest::addRow("%s %s", meeting ? "meeting" : "room", locale) << meeting << QString(locale);
    }

    void screens()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, locale);
        // Chosen before the pane is shown, so that its texts and direction are right from the
        // first frame.
        QVERIFY(m_loc->setLocale(locale));
        QVERIFY(enter(meeting));
        makeActor({{"type", 1}, {"strong", 1000}, {"permissions", "11111111111111111"}, {"server_can_public_chat", true}});
        // A reference to the session's own list, so the member appended next is what the pane
        // shows; members.last() is used again for the bubble's menu.
        QList<RemoteUser>& members = variantFor(meeting).joinedUsers(RoomSession::instance());
        members.append(user(obj(R"({"_id": "u-card", "username": "Maya", "type": 20, "status": 1, "member": {"_id": "f-9",
            "name_color": "120|30|90", "bg_color": "255|236|179", "bio": "Music and coffee", "likes": 7, "like_level": 2,
            "settings": {"can_status": true, "can_image_border": true}}})")));
        // The member speaks and has a camera that is both broadcasting and paused, so the pictures
        // include the entries that depend on these states.
        putInSpeakerQueue({"u-card"});
        CameraRoomState::of(meeting).setBroadcastingCameras({"u-card"});
        CameraRoomState::of(meeting).setPausedCameras({"u-card"});
        // The camera state is kept per room and not per test, so both lists are emptied however
        // the test ends.
        auto restore = qScopeGuard([&] {
            CameraRoomState::of(meeting).setBroadcastingCameras({});
            CameraRoomState::of(meeting).setPausedCameras({});
        });

        ShownPane shown;
        QVERIFY2(shown.show(QSize(440, 700)), qPrintable(shown.error));
        QQuickWindow& window = shown.window;
        std::unique_ptr<QQuickItem>& pane = shown.pane;
        UsersPaneController* controller = shown.controller();
        QQuickItem* card = nullptr;
        // The row is created by the view some time after the pane is shown, so it is looked up by
        // object name until it is visible.
        QTRY_VERIFY((card = quick_probe::shown(pane.get(), "userRow_u-card")) != nullptr);
        const QString prefix = quick_probe::screensDir() + (meeting ? "/meeting_" : "/room_");

        // The meeting's card darkens under the pointer; the room's does not.
        const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mouseMove(&window, centre);
        QList<QQuickItem*> shades;
        quick_probe::collect(card, "hoverShade", shades);
        // One card has exactly one shade; with more of them the opacity below could belong to
        // another item.
        QCOMPARE(shades.size(), 1);
        QQuickItem* shade = shades.first();
        QTRY_COMPARE(shade->opacity(), meeting ? 0.1 : 0.0);

        // The card's menu opens on the meeting's secondary click, on the room's primary click.
        QTest::mouseClick(&window, meeting ? Qt::RightButton : Qt::LeftButton, {}, centre);
        // The menu is reached as a plain object and read by property name, which needs no C++ type
        // for the QML popup.
        auto* rowMenu = pane->property("rowMenu").value<QObject*>();
        QTRY_VERIFY(rowMenu->property("visible").toBool());
        // Gives the menu time to finish opening, since visible is already true before it has its
        // final look.
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(prefix + "card_menu_" + locale + ".png"));
        // Closed and seen to be closed before the supervisor menu opens, so the two do not overlap
        // in the next picture.
        QMetaObject::invokeMethod(rowMenu, "close");
        QTRY_VERIFY(!rowMenu->property("visible").toBool());

        controller->openSupervisorMenu("u-card");
        auto* adminMenu = pane->property("adminMenu").value<QObject*>();
        QTRY_VERIFY(adminMenu->property("visible").toBool());
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(prefix + "supervisor_menu_" + locale + ".png"));
        // This menu follows the controller's state, so it is dismissed there and not on the popup
        // itself.
        controller->dismissAdminMenu();
        QTRY_VERIFY(!adminMenu->property("visible").toBool());
        // Takes the pane out of the window, which the bubble's menu uses next for its picture.
        pane.reset();

        // The bubble's supervisor menu in the controller's colours.
        MessageActions actions;
        actions.setChatBloc(&bloc());
        QQmlComponent bubbleMenu(&shown.engine, QUrl("qrc:/qt/qml/Morvex/RoomMessages/BubbleMenu.qml"));
        QVERIFY2(bubbleMenu.isReady(), qPrintable(bubbleMenu.errorString()));
        // A popup needs a parent item in a window before it can open, so the parent is given at
        // creation with the colours and entries. The pointer owns the menu.
        std::unique_ptr<QObject> menu(bubbleMenu.createWithInitialProperties(
            {{"entries", actions.supervisorMenu(bubbleRow(members.last()))},
             {"surface", bloc().background2Color},
             {"borderColor", bloc().background1Color},
             {"textColor", bloc().fontColor},
             {"rightToLeft", locale == "ar"},
             {"parent", QVariant::fromValue(shown.root.get())},
             {"x", 0},
             {"y", 100}}));
        QVERIFY2(menu, qPrintable(bubbleMenu.errorString()));
        QMetaObject::invokeMethod(menu.get(), "open");
        QTRY_VERIFY(menu->property("visible").toBool());
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(prefix + "bubble_supervisor_menu_" + locale + ".png"));
        // Destroyed while the engine that created it and the root item it is parented to still
        // exist.
        menu.reset();
    }
};

// The pane and the popups need a GUI application, which this macro creates before it runs the
// tests.
QTEST_MAIN(TestMemberMenusByVariant)
#include "tst_member_menus_by_variant.moc"
