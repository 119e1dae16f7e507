// The room's users pane: rows built from the user records and the room's lists, the list model fed
// by a room controller in the test backend's room, the gating of the row menu and of both supervisor
// menus (this pane's and the message bubble's), what their entries send, the report forms, and the
// pane on screen in both languages.

#include "joined_room.h"
#include "users_pane_test_support.h"

#include "core/constants/user_color.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "features/chat/domain/use_cases/admin_commands_use_case.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/vote_dialogs.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/messages/message_actions.h"
#include "features/chat/presentation/widgets/users/user_info_dialog.h"
#include "features/chat/presentation/widgets/users/user_menus.h"
#include "features/chat/presentation/widgets/users/user_row_view.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

#include <QtCore/QDir>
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

// Checks the pane at three levels: pure builders for rows and menus get hand-made inputs,
// controllers run against a room joined in the test backend, and the real QML pane is drawn in a
// window. Tables hold inputs and expected values, and the slots that read them turn the results
// into strings or value lists to compare. Session, room, navigation and localization are
// singletons, so init() and cleanup() set and clear them around each test. Tests in a live room
// call enter() first, then adjust the viewer or the user list, then create the controller.
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace users_pane;
using namespace users_test;

namespace {

// Reads one named part of a built row as text, so that a single table can check colours, switches,
// sizes and icons. An unknown name gives "?", which matches no expected value in the table, so a
// misspelt column fails instead of passing.
QString rowField(const UserRowView& v, const QString& name)
{
    // The alpha byte comes first in this format, so opaque red reads "#ffff0000" and not
    // "#ff0000".
    if (name == "nameColor") return v.nameColor.name(QColor::HexArgb);
    if (name == "nameBold") return v.nameBold ? "true" : "false";
    if (name == "card") return v.card ? "true" : "false";
    if (name == "ignored") return v.ignored ? "true" : "false";
    if (name == "speaking") return v.speaking ? "true" : "false";
    if (name == "flag") return v.flagShown ? "true" : "false";
    if (name == "height") return QString::number(v.height);
    if (name == "veil") return v.veil ? "true" : "false";
    if (name == "device") return v.deviceIcon;
    if (name == "star") return v.starIcon;
    if (name == "status") return v.statusIcon;
    if (name == "muted") return v.mutedIcon;
    if (name == "typing") return v.typingIcon;
    if (name == "private") return v.privateIcon;
    if (name == "mic") return v.micIcon;
    if (name == "camera") return v.cameraIcon;
    // A bundled asset wins over the address, so a test that expects an asset also shows that the
    // user's own picture is not the one named.
    if (name == "picture") return v.pictureAsset.isEmpty() ? v.pictureUrl : v.pictureAsset;
    // Folds two switches into three answers: "none" when the bio is hidden, otherwise "scrolls" or
    // "line". The scrolling flag has no effect on a hidden bio.
    if (name == "bio") return v.bioShown ? (v.bioScrolls ? "scrolls" : "line") : "none";
    return "?";
}

// Context edits as "key=value" pairs joined by ";".
UserRowContext contextFrom(const QString& spec)
{
    // The default viewer is "u-me", so a row user with that id is the viewer's own row. The
    // "viewer" key replaces this record, and fields that no pair names keep the values they were
    // constructed with.
    UserRowContext ctx;
    ctx.viewer = user({{"_id", "u-me"}, {"username", "Me"}});
    ctx.statusItems = RoomAttrs::buildStatusItems();
    for (const QString& pair : spec.split(';', Qt::SkipEmptyParts)) {
        // Only the first "=" separates key from value, so a value may itself contain "=". A ";"
        // inside a value would split the pair, because that cut is made first.
        const QString k = pair.section('=', 0, 0);
        const QString v = pair.section('=', 1);
        // The list is made for each pair, even where the key takes a single value. Empty parts are
        // dropped, so "queue=" gives an empty queue and not one blank id.
        const QStringList list = v.split(',', Qt::SkipEmptyParts);
        if (k == "speakers") ctx.speakerQueue = list;
        else if (k == "queue") ctx.micQueue = list;
        else if (k == "mutedSpeakers") ctx.mutedSpeakers = list;
        else if (k == "muted") ctx.mutedList = list;
        else if (k == "ignored") ctx.ignoredIds = list;
        else if (k == "sfp") ctx.showFlags = v == "true";
        else if (k == "soundOff") ctx.soundOff = v == "true";
        else if (k == "level") ctx.levels.insert(v.section(':', 0, 0), v.section(':', 1).toDouble());
        else if (k == "producing") ctx.ownMicProducing = v == "true";
        else if (k == "micPaused") ctx.ownMicPaused = v == "true";
        else if (k == "cams") ctx.broadcastingCameras = list;
        else if (k == "paused") ctx.pausedCameras = list;
        else if (k == "viewer") ctx.viewer = user(obj(v.toUtf8().constData()));
        else if (k == "room") {
            // The value is "master files:full backgrounds". "1:0" allows cards without full
            // backgrounds, while "1" alone leaves full backgrounds on, as a missing second part
            // counts as 1. Without a "room" key no room is assigned to the context.
            RoomModel room;
            room.allowMasterFile = v.section(':', 0, 0).toInt();
            room.allowFullBg = v.section(':', 1).isEmpty() ? 1 : v.section(':', 1).toInt();
            ctx.room = room;
        }
    }
    return ctx;
}

// Screenshots go to a sibling of the data directory: with the variable at /x/data they land in
// /x/screens. The directory is made on demand, and an existing one is accepted.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Searches depth first through childItems(), the visual tree. Delegates made by a list and the
// contents of popups are not reliably QObject children of the pane, so findChild() could miss
// them. The root must not be null; the first match wins and nullptr means that no item has the
// name.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Keeps the model's order, so comparing two results checks the sorting as well as the membership.
QStringList rowIds(const QAbstractItemModel& model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids << model.index(i, 0).data(UsersListModel::UserIdRole).toString();
    return ids;
}

// A full member file, spliced as text into the user records of the table as the value of "member".
// It has its own background and is_full_bg set, which the height rows rely on: they vary the room
// and the queue, never the file.
const char* kMemberFile = R"({"_id": "f-1", "img": "uploads/m.png", "name_color": "10|20|30", "bg_color": "200|220|255",
    "background": "uploads/bg/sea.jpg", "is_full_bg": true, "bio": "hello", "likes": 12, "like_level": 3,
    "settings": {"can_status": true, "can_img": true}})";

} // namespace

// The backend lives for the whole run, while the room, preferences and localization are rebuilt
// for each test. Localization is given a plain pointer to the preferences and the room refers to
// the backend, so both must outlive their users; cleanup() takes them down in that order.
class TestUsersPane : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Exists from init() on, but its bloc is made by enter(), so helpers that go through the bloc
    // are valid only after enter() has returned true.
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    // Filled by the connections made once in initTestCase() and emptied in init(), so a test can
    // compare the whole list with what it caused itself.
    QStringList m_toasts;
    // Each map holds the arguments of one dialog request plus its name. Tests take the dialog's
    // controller out of the "dialog" argument and drive it directly, without showing a dialog.
    QList<QVariantMap> m_dialogs;

    // Enters the backend's room with a controller that also posts supervisor commands.
    bool enter()
    {
        // Returns false instead of asserting, because a failed QVERIFY in a helper would only
        // leave the helper; the callers wrap the call in QVERIFY and so stop the test itself.
        JoinedRoom& r = *m_room;
        r.repo = std::make_shared<RealChatRepoImpl>();
        r.volume = std::make_shared<VolumeBloc>();
        r.page = std::make_shared<CurrentPageCubit>();
        r.speaker = std::make_shared<SpeakerCubit>();
        r.youtube = std::make_shared<RecordingYoutubeLinkCubit>(r.services.log);
        // One repository serves both the private chats and the supervisor commands, so requests
        // from either end up in the same backend log that restRequests() reads.
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        r.privateChats = std::make_shared<PrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
        r.bloc = std::make_unique<ChatBloc>(r.volume, nullptr, nullptr, std::make_shared<AdminCommandsUseCase>(chatRepo),
                                            nullptr, r.page, r.repo, r.youtube, r.speaker, r.privateChats,
                                            r.services.services(), JoinedRoom::fastTimings());
        // The start callback and the connection state are reported separately, so the wait needs
        // both. Waiting for the callback alone could let a test act before the state says
        // "CONNECTED".
        bool started = false;
        r.bloc->serviceConnectRaw(JoinedRoom::entryQuery("Tester"), [&started](const QJsonValue&) { started = true; });
        if (!QTest::qWaitFor([&] { return started && r.bloc->connectionState == QLatin1String("CONNECTED"); }, 10000))
            return false;
        // A connection without a session user counts as a failed entry. The next step reads the
        // user's id, and makeViewer() later builds on the same record.
        if (!MainUserSession::instance().user)
            return false;
        r.ownId = MainUserSession::instance().user->id;
        // The recording client stands in for real media, so tests can set the microphone producer
        // and its paused state by hand and no audio device is needed.
        r.media = std::make_shared<RecordingRoomClientRepository>();
        r.bloc->setRoomClientRepository(r.media);
        // The context gets a raw pointer to a bloc owned by m_room. cleanup() must therefore clear
        // it before the room is destroyed.
        RoomContext::setCurrent(r.bloc.get());
        return true;
    }

    // Dereferences without a check, so it may be called only after enter() has succeeded.
    ChatBloc& bloc() { return *m_room->bloc; }
    // Each call asks the backend afresh for the requests logged under one operation. That makes it
    // usable inside QTRY_COMPARE, which evaluates the expression again until the count is right or
    // the time runs out.
    QJsonArray restRequests(const QString& operation)
    {
        return m_backend->control("GET", "/__test/chat/received?operation=" + operation)
            .toObject()
            .value("received")
            .toArray();
    }
    // The viewer becomes a supervisor with these rights.
    static void makeViewer(const QJsonObject& fields)
    {
        // The record goes through JSON, and only the named fields are overwritten. Calls therefore
        // add up within a test: setting type 15 and later only type 0 keeps the chat right given
        // in between. A session user must already exist.
        auto& me = MainUserSession::instance().user;
        QJsonObject json = me->toJson();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            json.insert(it.key(), it.value());
        MainUserSession::instance().update(RemoteUser::fromJson(json));
    }

private slots:
    void initTestCase()
    {
        // Started once for the run; init() brings its state back to the beginning before each
        // test.
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        Fonts::install();
        connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                [this](const QString& text) { m_toasts << text; });
        // Both connections last for the whole run and write into members, so the lists must be
        // emptied between tests or one test would count the messages of another.
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    QVariantMap d = args;
                    // The name is added to a copy of the arguments, and an argument that was
                    // itself called "name" would be replaced by it.
                    d.insert("name", name);
                    m_dialogs << d;
                });
    }

    void init()
    {
        // The backend is reset before the local stores are emptied and pointed at it, so no test
        // starts with members, requests or rights left by the one before.
        m_backend->control("POST", "/__test/reset");
        JoinedRoom::resetStores();
        JoinedRoom::pointAt(*m_backend);
        m_dir = std::make_unique<QTemporaryDir>();
        // Preferences go to a file in a fresh temporary directory. Language choices made by one
        // test do not reach the next one or the settings of the person running the tests.
        m_prefs = std::make_unique<QSettings>(m_dir->filePath("prefs.ini"), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        // English is the starting language, and expected texts such as the paused camera's toast
        // depend on it. The screenshot test changes it before it builds the pane.
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        // Emptied as the last step, so messages raised during the setup above are not counted
        // against the test.
        m_toasts.clear();
        m_dialogs.clear();
    }

    void cleanup()
    {
        // The context is cleared first, because it points at the bloc that the next steps destroy.
        RoomContext::setCurrent(nullptr);
        // init() creates the room after its language check, so the pointer can still be null here.
        if (m_room)
            m_room->leave();
        m_room.reset();
        // The global pointer is taken back before the object goes. Preferences then outlive the
        // localization that uses them, and the directory goes last because QSettings can still
        // write its file while it is destroyed.
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    // ---- one row --------------------------------------------------------------------------------

    void rowView_data()
    {
        // The order of the columns must match the order of the "<<" values. An empty context
        // string keeps contextFrom()'s defaults, and each row names the single field it checks.
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("own colour") << obj(R"({"user_color": "255|0|0"})") << "" << "nameColor" << "#ffff0000";
        // 300 & 255 is 44, which is hex 2c, and 256 & 255 is 0, so the result is "#ff2c0000".
        // Clamping to 255 would give "#ffff0000" instead.
        QTest::newRow("colour parts keep their low 8 bits") << obj(R"({"user_color": "300|0|256"})") << "" << "nameColor"
                                                            << "#ff2c0000";
        // The expected value is taken from the colour function itself, so this row checks that the
        // role's colour is used and not which colour it is.
        QTest::newRow("no colour: the role's") << obj(R"({"type": 10})") << "" << "nameColor"
                                               << getUserColor(qint64(10)).name(QColor::HexArgb);
        // A colour that is present but cannot be read gives black and does not fall back to the
        // role's colour. That fallback belongs to records without a colour.
        QTest::newRow("unreadable colour is black") << obj(R"({"user_color": "red"})") << "" << "nameColor" << "#ff000000";
        QTest::newRow("black name is not bold") << obj(R"({"user_color": "0|0|0"})") << "" << "nameBold" << "false";
        QTest::newRow("member file gives a card") << obj((QByteArray(R"({"member": )") + kMemberFile + "}").constData())
                                                  << "" << "card" << "true";
        // "room=0" turns master files off, so role 100 falls back to a plain row although its
        // member file is there. The next row changes nothing but the room's setting.
        QTest::newRow("role 100 plain where master files are off")
            << obj((QByteArray(R"({"type": 100, "member": )") + kMemberFile + "}").constData()) << "room=0" << "card" << "false";
        QTest::newRow("role 100 card where master files are on")
            << obj((QByteArray(R"({"type": 100, "member": )") + kMemberFile + "}").constData()) << "room=1" << "card" << "true";
        // The user's own type is 20, but the type inside the member file is 100. Either of them is
        // enough to apply the room's rule for role 100.
        QTest::newRow("member file of type 100 counts as role 100")
            << obj(R"({"type": 20, "member": {"_id": "f", "type": 100}})") << "room=0" << "card" << "false";
        QTest::newRow("ignored by id") << obj(R"({"_id": "u-1", "username": "Other"})") << "ignored=u-1" << "ignored" << "true";
        // The list of ignored users holds ids. A record with another id must not be caught just
        // because it carries the same name.
        QTest::newRow("same name other id not ignored") << obj(R"({"_id": "u-2"})") << "ignored=u-1" << "ignored" << "false";
        QTest::newRow("ignored picture") << obj(R"({})") << "ignored=u-1" << "picture" << "assets/images/icons/banned2.png";
        // Two keys meet here: the speaker list holds the id "u-1", while the level is stored under
        // the name "Nour". The row speaks only when both point at the same user and the level is
        // above zero.
        QTest::newRow("speaking at 0.1") << obj(R"({})") << "speakers=u-1;level=Nour:0.1" << "speaking" << "true";
        QTest::newRow("silent speaker") << obj(R"({})") << "speakers=u-1;level=Nour:0" << "speaking" << "false";
        QTest::newRow("room sound off") << obj(R"({})") << "speakers=u-1;level=Nour:0.5;soundOff=true" << "speaking" << "false";
        // A level alone is not enough. Somebody who has left the speaker list may still have a
        // last measured level.
        QTest::newRow("level outside the speaker list") << obj(R"({})") << "level=Nour:0.5" << "speaking" << "false";
        // The record's name has blanks around it and the level's key has none, so the lookup must
        // trim the name or the row would stay silent.
        QTest::newRow("level by trimmed name") << obj(R"({"username": " Nour "})") << "speakers=u-1;level=Nour:0.3"
                                               << "speaking" << "true";
        QTest::newRow("phone") << obj(R"({"os": "i"})") << "" << "device" << "assets/images/icons/iphone.png";
        // The same "os" value gives a phone icon on a plain row but the laptop icon on a card.
        QTest::newRow("card has no phone icon") << obj(R"({"os": "i", "member": {"_id": "f"}})") << "" << "device"
                                                << "assets/images/icons/laptop.png";
        // The star comes from position 4, counted from zero. "00001" reaches it, while the four
        // characters of the next row end before it and count as not having the right.
        QTest::newRow("star") << obj(R"({"permissions": "00001"})") << "" << "star" << "assets/images/icons/star1.png";
        QTest::newRow("short permissions: no star") << obj(R"({"permissions": "0000"})") << "" << "star" << "";
        QTest::newRow("spy: no star") << obj(R"({"permissions": "00001", "is_spy": true})") << "" << "star" << "";
        // The record must ask for its country to be shown, its flag path must not be blank and the
        // context must have flags switched on. The two rows after this one drop one condition
        // each.
        QTest::newRow("flag needs all three") << obj(R"({"showCountry": true, "flag": "flags/eg.png"})") << "sfp=true"
                                              << "flag" << "true";
        QTest::newRow("flag without setting") << obj(R"({"showCountry": true, "flag": "flags/eg.png"})") << "" << "flag"
                                              << "false";
        QTest::newRow("blank flag") << obj(R"({"showCountry": true, "flag": "  "})") << "sfp=true" << "flag" << "false";
        // The status is an index into the list of status items, so the expected icon is looked up
        // there. Index 0 shows nothing, and 12 lies outside the list and also shows nothing.
        QTest::newRow("status 1") << obj(R"({"status": 1})") << "" << "status" << RoomAttrs::buildStatusItems().at(1).icon;
        QTest::newRow("status 0: none") << obj(R"({"status": 0})") << "" << "status" << "";
        QTest::newRow("status outside the list") << obj(R"({"status": 12})") << "" << "status" << "";
        QTest::newRow("busy hidden from a plain viewer") << obj(R"({"status": 2})") << "" << "status" << "";
        // The joker icon takes the place of the status icon even where the status is set.
        QTest::newRow("joker replaces status") << obj(R"({"status": 3, "is_joker": true})") << "" << "status"
                                               << "assets/images/status/joker-min.png";
        QTest::newRow("muted user") << obj(R"({})") << "muted=u-1" << "muted" << "assets/images/microphone-mute.png";
        // The user is typing and his public chat is withdrawn at the same time; the withdrawn mark
        // wins, so the order of the checks matters.
        QTest::newRow("public chat withdrawn") << obj(R"({"server_can_public_chat": false, "is_typing": true})") << ""
                                               << "typing" << "assets/images/icons/typing_off.png";
        QTest::newRow("typing") << obj(R"({"is_typing": true})") << "" << "typing" << "assets/images/icons/typing.png";
        QTest::newRow("private withdrawn") << obj(R"({"can_private_chat": false})") << "" << "private"
                                           << "assets/images/icons/private.png";
        QTest::newRow("speaker") << obj(R"({})") << "speakers=u-1" << "mic" << "assets/images/miguel.png";
        QTest::newRow("muted speaker") << obj(R"({})") << "speakers=u-1;mutedSpeakers=u-1" << "mic"
                                       << "assets/images/stop_talking.png";
        // For the viewer's own row the speaker list is not enough: without a producer he is not
        // heard, so the queue mark is shown. Other rows trust the list, as the plain "speaker" row
        // shows.
        QTest::newRow("own row without producer") << obj(R"({"_id": "u-me"})") << "speakers=u-me;queue=u-me" << "mic"
                                                  << "assets/images/microphone-wait.png";
        QTest::newRow("own row with producer") << obj(R"({"_id": "u-me"})") << "speakers=u-me;producing=true" << "mic"
                                               << "assets/images/miguel.png";
        // A paused own producer is not heard: the row falls back to the later marks.
        QTest::newRow("own row paused, queued") << obj(R"({"_id": "u-me"})")
                                                << "speakers=u-me;queue=u-me;producing=true;micPaused=true" << "mic"
                                                << "assets/images/microphone-wait.png";
        // Once the own microphone counts as not heard, the muted speaker's mark is skipped too.
        // With no queue entry and no withdrawn right nothing is left to show.
        QTest::newRow("own row paused, muted speaker") << obj(R"({"_id": "u-me"})")
                                                       << "speakers=u-me;mutedSpeakers=u-me;producing=true;micPaused=true"
                                                       << "mic" << "";
        QTest::newRow("own row paused, no right") << obj(R"({"_id": "u-me", "can_use_mic": false})")
                                                  << "speakers=u-me;producing=true;micPaused=true" << "mic"
                                                  << "assets/images/icons/mic_off.png";
        // The producer and its paused state belong to the viewer, so they must not change another
        // speaker's icon.
        QTest::newRow("other speaker with own mic paused") << obj(R"({})") << "speakers=u-1;producing=true;micPaused=true"
                                                           << "mic" << "assets/images/miguel.png";
        QTest::newRow("mic withdrawn") << obj(R"({"server_can_use_mic": false})") << "" << "mic"
                                       << "assets/images/icons/mic_off.png";
        // The withdrawn right wins over a camera that is still in the broadcasting list.
        QTest::newRow("camera withdrawn") << obj(R"({"can_use_camera": false})") << "cams=u-1" << "camera"
                                          << "assets/images/icons/camera_off.png";
        QTest::newRow("camera paused") << obj(R"({})") << "cams=u-1;paused=u-1" << "camera"
                                       << "assets/images/icons/Camera_pause.png";
        QTest::newRow("camera") << obj(R"({})") << "cams=u-1" << "camera" << "assets/images/icons/camera.png";
        // The tall form needs a full background in the file, a room that allows it and a user who
        // is not in the queue. "1:1" satisfies the room's part, giving 300; the next two rows
        // break one condition each and give 71.
        QTest::newRow("tall card") << obj((QByteArray(R"({"member": )") + kMemberFile + "}").constData()) << "room=1:1"
                                   << "height" << "300";
        QTest::newRow("queued card is short") << obj((QByteArray(R"({"member": )") + kMemberFile + "}").constData())
                                              << "room=1:1;queue=u-1" << "height" << "71";
        QTest::newRow("no full backgrounds in the room")
            << obj((QByteArray(R"({"member": )") + kMemberFile + "}").constData()) << "room=1:0" << "height" << "71";
        // The veil appears where the full background is switched off by the room. With "1:1" in
        // the next row the same file is drawn without it.
        QTest::newRow("veil where full backgrounds are off")
            << obj(R"({"member": {"_id": "f", "is_full_bg": true, "is_shader_banner": true}})") << "room=1:0" << "veil" << "true";
        QTest::newRow("no veil over a full background")
            << obj(R"({"member": {"_id": "f", "is_full_bg": true, "is_shader_banner": true}})") << "room=1:1" << "veil" << "false";
        // Permission to animate does not imply permission to show: without can_status the bio
        // stays hidden, whatever the animation switches say.
        QTest::newRow("bio needs can_status")
            << obj(R"({"member": {"_id": "f", "bio": "hi", "is_animated_text": true, "settings": {"can_animated_text": true}}})")
            << "" << "bio" << "none";
        QTest::newRow("scrolling bio")
            << obj(R"({"member": {"_id": "f", "bio": "hi", "is_animated_text": true, "settings": {"can_animated_text": true, "can_status": true}}})")
            << "" << "bio" << "scrolls";
        // The switch holds the text "true" and not the boolean. Text is not converted, so the bio
        // stays hidden.
        QTest::newRow("switch that is not a boolean is off")
            << obj(R"({"member": {"_id": "f", "bio": "hi", "settings": {"can_status": "true"}}})") << "" << "bio" << "none";
    }

    void rowView()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, context);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // The whole row is built from the record and the context, but one field is compared. A
        // failure then points at one rule and not at an entire row.
        QCOMPARE(rowField(buildUserRow(user(fields), contextFrom(context)), field), expected);
    }

    void customBackground_data()
    {
        // The accepted paths are real pictures; the refused ones are blanks, placeholders and
        // default names that stand for "no background".
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        // The name is compared without regard to case and without its query: "DEFAULT.PNG?x=1"
        // still counts as the default picture.
        QTest::newRow("default with query") << "uploads/bg/DEFAULT.PNG?x=1" << false;
        QTest::newRow("backslash") << "uploads\\bg\\sea.jpg" << true;
        // The blanks around the word must be trimmed before it is compared, or it would pass as a
        // file name.
        QTest::newRow("undefined") << " undefined " << false;
        QTest::newRow("thumbnail asset") << "assets/images/thumbnail.jpg" << false;
        QTest::newRow("empty") << "  " << false;
        QTest::newRow("placeholder") << "x/placeholder.jpg" << false;
        QTest::newRow("real picture") << "uploads/bg/sea.jpg" << true;
    }

    void customBackground()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(hasCustomBackground(path), accepted);
    }

    // ---- menus ----------------------------------------------------------------------------------

    void supervisorMenuGating_data()
    {
        // Permissions are strings of 17 switches addressed by position from zero. The expected
        // values are listed in menu order, so a moved entry fails as well as a missing one.
        QTest::addColumn<QJsonObject>("actor");
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<QString>("room");  // "speakers=..;queue=..;meeting"
        QTest::addColumn<QStringList>("values");

        // The usual target: strength 100 and no permissions. The rows vary the actor against it,
        // and those that need a stronger or equal target bring their own record.
        const QJsonObject plain = obj(R"({"_id": "t", "strong": 100, "permissions": "00000000000000000"})");
        QTest::newRow("visitor actor: information only") << obj(R"({"_id": "a", "type": 0})") << plain << ""
                                                         << QStringList{"1"};
        QTest::newRow("strong admin") << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "11111100000000000"})")
                                      << plain << "" << QStringList{"1", "2", "3", "4", "5", "10"};
        // The target is a speaker and the actor is far stronger, yet no "100" appears because
        // position 10 of the permissions is 0. The next row sets just that position.
        QTest::newRow("no mic entry without permission 10")
            << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "00000000000000000"})") << plain
            << "speakers=t" << QStringList{"1"};
        QTest::newRow("mic manager on a speaker")
            << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "00000000001000000"})") << plain
            << "speakers=t" << QStringList{"1", "100"};
        // The permission is there, but the target is in neither list, so there is no microphone to
        // manage.
        QTest::newRow("mic manager on a listener")
            << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "00000000001000000"})") << plain << ""
            << QStringList{"1"};
        // Strength is 100 on both sides, so it decides nothing. The actor has position 4 set and
        // the target has not, which is enough to open the entries that otherwise need a stronger
        // actor.
        QTest::newRow("equal strength, master with 4 over target without")
            << obj(R"({"_id": "a", "type": 1, "strong": 100, "permissions": "11111100000000000"})") << plain << ""
            << QStringList{"1", "2", "88", "3", "4", "5", "10"};
        // Now both sides hold position 4, so the tie is not broken: "2", "3", "4" and "10"
        // disappear while "88" and "5" stay.
        QTest::newRow("equal strength, both hold 4")
            << obj(R"({"_id": "a", "type": 1, "strong": 100, "permissions": "11111100000000000"})")
            << obj(R"({"_id": "t", "strong": 100, "permissions": "00001000000000000"})") << ""
            << QStringList{"1", "88", "5"};
        // Strength 10 faces 900, so the entries based on strength are absent, but "5" and the
        // invitation "12" remain for role 100.
        QTest::newRow("main master warns a stronger target")
            << obj(R"({"_id": "a", "type": 100, "strong": 10, "permissions": "00000000000000000"})")
            << obj(R"({"_id": "t", "strong": 900})") << "" << QStringList{"1", "88", "5", "12"};
        // The actor and target share an id. Neither the strength nor the set permission gives an
        // entry against oneself.
        QTest::newRow("nobody warns himself")
            << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "00001000000000000"})")
            << obj(R"({"_id": "a", "type": 15, "strong": 500})") << "" << QStringList{"1"};
        // A higher type is no substitute: 200 loses "12" although it keeps "88" and "5".
        QTest::newRow("invitation needs role 100 exactly")
            << obj(R"({"_id": "a", "type": 200, "strong": 10})") << obj(R"({"_id": "t", "strong": 900})") << ""
            << QStringList{"1", "88", "5"};
        QTest::newRow("no invitation in a meeting")
            << obj(R"({"_id": "a", "type": 100, "strong": 10})") << obj(R"({"_id": "t", "strong": 900})") << "meeting"
            << QStringList{"1", "88", "5"};
        // Type 0 normally sees information alone. The joker flag adds "88" on his own row.
        QTest::newRow("joker on his own row")
            << obj(R"({"_id": "a", "type": 0, "is_joker": true})") << obj(R"({"_id": "a", "is_joker": true})") << ""
            << QStringList{"1", "88"};
        // The microphone submenu is the exception to the rule about one's own row: with the
        // permission and a place in the queue, "100" is offered even there.
        QTest::newRow("queued mic manager on his own row")
            << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "00000000001000000"})")
            << obj(R"({"_id": "a", "type": 15, "strong": 500})") << "queue=a" << QStringList{"1", "100"};
        // Position 5 is set and the actor is stronger, but with his public chat stopped nothing
        // beyond "1" is offered.
        QTest::newRow("clear needs the actor's public chat")
            << obj(R"({"_id": "a", "type": 15, "strong": 500, "permissions": "00000100000000000", "can_public_chat": false})")
            << plain << "" << QStringList{"1"};
    }

    // One table for both supervisor menus: the users pane's and the bubble's, which has the same
    // entries but no microphone submenu ("100").
    void supervisorMenuGating()
    {
        QFETCH(QJsonObject, actor);
        QFETCH(QJsonObject, target);
        QFETCH(QString, room);
        QFETCH(QStringList, values);
        SupervisorInput in;
        in.actor = user(actor);
        in.target = user(target);
        // Each part is recognised by its prefix, and mid(9) and mid(6) cut off "speakers=" and
        // "queue=". Parts that are not present leave the input's defaults.
        for (const QString& part : room.split(';', Qt::SkipEmptyParts)) {
            if (part.startsWith("speakers=")) in.speakerQueue = part.mid(9).split(',');
            if (part.startsWith("queue=")) in.micQueue = part.mid(6).split(',');
            if (part == "meeting") in.inMeeting = true;
        }
        // The label function returns its key unchanged, so the check needs no language and looks
        // at the values alone.
        const QList<MenuEntry> menu = supervisorMenu(in, [](const QString& k) { return k; });
        QCOMPARE(users_pane::values(menu), values);

        // The bubble's menu takes no actor or meeting flag as arguments. It reads them from the
        // session singletons, so these must be set to the same case before it is asked.
        MainUserSession::instance().update(in.actor);
        RoomSession::instance().setIsMeetingFlagOnly(in.inMeeting);
        MessageActions bubble;
        QStringList bubbleValues;
        // Separators are skipped so that the two menus can be compared entry by entry.
        for (const QVariant& e : bubble.supervisorMenu(bubbleRow(in.target)))
            if (!e.toMap().value("separator").toBool())
                bubbleValues << e.toMap().value("value").toString();
        // The expected list comes from the same table row, so a rule changed in one menu but not
        // in the other fails here.
        QStringList expected = values;
        expected.removeAll("100");
        QCOMPARE(bubbleValues, expected);
        // The flag lives in a singleton and would otherwise reach tests that expect an ordinary
        // room.
        RoomSession::instance().setIsMeetingFlagOnly(false);
    }

    void micSubmenu_data()
    {
        QTest::addColumn<QString>("actorId");
        QTest::addColumn<QStringList>("speakers");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QString>("mic");
        QTest::addColumn<QStringList>("values");
        // A waiting target gets "6" and "21". None of the settings gives "13" or "15" here, as
        // these belong to a target who is already speaking.
        QTest::newRow("waiting target") << "a" << QStringList{} << QStringList{"t"} << R"({"mic_setting": [true, true, true]})"
                                        << QStringList{"6", "21", "8", "9"};
        QTest::newRow("speaker seen by a speaker: no 13 or 14")
            << "a" << QStringList{"a", "t"} << QStringList{} << R"({"shared_mic_capacity": 5, "mic_setting": [true, true, true]})"
            << QStringList{"7", "15", "8", "9"};
        // The second switch alone is enough for "13" when the viewer himself is not speaking, and
        // "15" stays away.
        QTest::newRow("speaker seen by a listener") << "a" << QStringList{"t"} << QStringList{}
                                                    << R"({"mic_setting": [false, true, false]})" << QStringList{"7", "13", "8", "9"};
        // One speaker of two allowed leaves a place, so a speaking actor can offer "14" to the
        // waiting target. In the next row two speakers fill the capacity and the entry goes.
        QTest::newRow("shared speech") << "a" << QStringList{"a"} << QStringList{"t"} << R"({"shared_mic_capacity": 2})"
                                       << QStringList{"6", "14", "21", "8", "9"};
        QTest::newRow("shared speech full") << "a" << QStringList{"a", "b"} << QStringList{"t"} << R"({"shared_mic_capacity": 2})"
                                            << QStringList{"6", "21", "8", "9"};
        // The array has a single element. Positions beyond its end count as off and must not be
        // read as if they were there.
        QTest::newRow("short mic_setting hides 13 and 15") << "a" << QStringList{"t"} << QStringList{} << R"({"mic_setting": [true]})"
                                                           << QStringList{"7", "8", "9"};
        // The target is the actor, and even the entries "8" and "9", present in the rows above,
        // disappear.
        QTest::newRow("self sees nothing") << "t" << QStringList{"t"} << QStringList{} << "{}" << QStringList{};
    }

    void micSubmenu()
    {
        QFETCH(QString, actorId);
        QFETCH(QStringList, speakers);
        QFETCH(QStringList, queue);
        QFETCH(QString, mic);
        QFETCH(QStringList, values);
        SupervisorInput in;
        in.actor = user({{"_id", actorId}});
        in.target = user({{"_id", "t"}});
        in.speakerQueue = speakers;
        in.micQueue = queue;
        RoomModel room;
        // The room is a separate optional part of the input. The JSON text becomes its microphone
        // settings as they stand, including missing or short ones.
        room.mic = obj(mic.toUtf8().constData());
        in.room = room;
        QCOMPARE(users_pane::values(users_pane::micSubmenu(in)), values);
    }

    void rowMenuGating_data()
    {
        // An entry can be shown and yet be disabled, so there are two lists. A value in "shown"
        // but not in "enabled" is drawn without being available.
        QTest::addColumn<QJsonObject>("viewer");
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("cams");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("enabled");

        // Status 9 is what lets a joker act on this target; the row with status 7 shows the
        // opposite.
        const QJsonObject other = obj(R"({"_id": "t", "status": 9})");
        QTest::newRow("visitor on another user") << obj(R"({"_id": "me", "type": 0})") << other << false << ""
                                                 << QStringList{"5", "2", "3", "6"} << QStringList{"5", "2", "3", "6"};
        // One's own row drops the private chat, ignore and report entries, which make no sense
        // against oneself.
        QTest::newRow("own row of a visitor") << obj(R"({"_id": "me", "type": 0})") << obj(R"({"_id": "me"})") << false << ""
                                              << QStringList{"2"} << QStringList{"2"};
        QTest::newRow("own row of staff") << obj(R"({"_id": "me", "type": 15})") << obj(R"({"_id": "me"})") << false << ""
                                          << QStringList{"2", "4", "99"} << QStringList{"2", "4", "99"};
        // The spy flag brings the vote entry to a visitor. It stays enabled while his public chat
        // is stopped, whereas "2" is shown disabled and no supervisor entry appears.
        QTest::newRow("own row of a spy visitor: vote, no supervisor entry while chat is stopped")
            << obj(R"({"_id": "me", "type": 0, "is_spy": true, "can_public_chat": false})") << obj(R"({"_id": "me"})") << false
            << "" << QStringList{"2", "99"} << QStringList{"99"};
        // A stop by the server disables the whole menu, the joker's entry included, and removes
        // the supervisor entry of this staff viewer.
        QTest::newRow("public chat stopped by the server")
            << obj(R"({"_id": "me", "type": 15, "server_can_public_chat": false, "is_joker": true})") << other << false << ""
            << QStringList{"5", "2", "3", "77", "6"} << QStringList{};
        // A stop by a supervisor is milder: ignoring and reporting stay enabled. Comparing this
        // row with the one above shows why the two switches cannot be merged.
        QTest::newRow("public chat stopped by a supervisor")
            << obj(R"({"_id": "me", "type": 15, "can_public_chat": false})") << other << false << ""
            << QStringList{"5", "2", "3", "6"} << QStringList{"3", "6"};
        QTest::newRow("joker on a team member") << obj(R"({"_id": "me", "is_joker": true})") << other << false << ""
                                                << QStringList{"5", "2", "3", "77", "6"} << QStringList{"5", "2", "3", "77", "6"};
        QTest::newRow("joker on a non-team status") << obj(R"({"_id": "me", "is_joker": true})")
                                                    << obj(R"({"_id": "t", "status": 7})") << false << ""
                                                    << QStringList{"5", "2", "3", "6"} << QStringList{"5", "2", "3", "6"};
        QTest::newRow("broadcasting camera") << obj(R"({"_id": "me"})") << other << false << "t"
                                             << QStringList{"5", "2", "3", "78", "6"} << QStringList{"5", "2", "3", "78", "6"};
        // A card adds "10" and "11" between the private chat and the mention entry; the rest of
        // the menu is the same as for a plain row.
        QTest::newRow("card of another member") << obj(R"({"_id": "me", "type": 15})")
                                                << obj(R"({"_id": "t", "member": {"_id": "f-1"}})") << true << ""
                                                << QStringList{"5", "10", "11", "2", "3", "4", "6"}
                                                << QStringList{"5", "10", "11", "2", "3", "4", "6"};
        // The member record exists but its id is empty. The card keeps "10", while "11" needs an
        // id and is left out.
        QTest::newRow("card of a guest: no moments entry")
            << obj(R"({"_id": "me", "type": 0})") << obj(R"({"_id": "t", "member": {"_id": ""}})") << true << ""
            << QStringList{"5", "10", "2", "3", "6"} << QStringList{"5", "10", "2", "3", "6"};
        // On a card the stop is wider than on a plain row: "3" and "6" are shown but disabled too,
        // and just "11" and the camera stay enabled.
        QTest::newRow("card, chat stopped: supervisor entry gone")
            << obj(R"({"_id": "me", "type": 15, "can_public_chat": false})")
            << obj(R"({"_id": "t", "member": {"_id": "f-1"}})") << true << "t"
            << QStringList{"5", "10", "11", "2", "3", "78", "6"} << QStringList{"11", "78"};
        QTest::newRow("own card of staff") << obj(R"({"_id": "me", "type": 15})")
                                           << obj(R"({"_id": "me", "member": {"_id": "f-1"}})") << true << ""
                                           << QStringList{"10", "11", "2", "4", "99"}
                                           << QStringList{"10", "11", "2", "4", "99"};
        // The gift needs a member file on both sides, so this viewer has one as well. It does not
        // depend on the right to chat and stays enabled while that is stopped.
        QTest::newRow("card between two members offers a gift, also while chat is stopped")
            << obj(R"({"_id": "me", "type": 0, "can_public_chat": false, "member": {"_id": "f-0"}})")
            << obj(R"({"_id": "t", "member": {"_id": "f-1"}})") << true << ""
            << QStringList{"5", "10", "gift", "11", "2", "3", "6"} << QStringList{"gift", "11"};
        QTest::newRow("own card of a member: no gift to oneself")
            << obj(R"({"_id": "me", "type": 0, "member": {"_id": "f-0"}})") << obj(R"({"_id": "me", "member": {"_id": "f-0"}})")
            << true << "" << QStringList{"10", "11", "2"} << QStringList{"10", "11", "2"};
    }

    void rowMenuGating()
    {
        QFETCH(QJsonObject, viewer);
        QFETCH(QJsonObject, target);
        QFETCH(bool, card);
        QFETCH(QString, cams);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, enabled);
        RowMenuInput in;
        in.viewer = user(viewer);
        in.user = user(target);
        in.card = card;
        in.broadcastingCameras = cams.split(',', Qt::SkipEmptyParts);
        // The function is free of session state: viewer, target and camera lists all come from the
        // input, so these cases need no room.
        const QList<MenuEntry> menu = rowMenu(in, [](const QString& k) { return k; });
        QCOMPARE(users_pane::values(menu), shown);
        // The second argument narrows the list to enabled entries. Checking both lists catches an
        // entry that is disabled when it should be hidden, or the other way round.
        QCOMPARE(users_pane::values(menu, true), enabled);
    }

    void menuLabels()
    {
        RowMenuInput in;
        in.viewer = user({{"_id", "me"}, {"type", 15}});
        in.user = user({{"_id", "t"}, {"username", "Nour"}});
        // The camera is in both lists. The paused text must win, because a paused camera is still
        // a broadcasting one.
        in.pausedCameras = {"t"};
        in.broadcastingCameras = {"t"};
        in.arabic = true;
        // The angle brackets mark labels that went through the translator. The camera and report
        // texts have none: they are chosen by the Arabic flag, and the name is taken from the
        // record.
        const QList<MenuEntry> menu = rowMenu(in, [](const QString& k) { return "<" + k + ">"; });
        QStringList labels;
        for (const MenuEntry& e : menu)
            if (!e.separator())
                labels << e.label;
        // The blanks around the labels are part of the expected text, so trimming them in the menu
        // would fail here.
        QCOMPARE(labels, (QStringList{" <PrivateChat> ", "  Nour", " <Ignore> ", " <SupervisorOptions> ",
                                      " الكاميرا موقوفه مؤقتا ", " ابلاغ "}));
        QCOMPARE(users_pane::values(banSubmenu(false)), (QStringList{"1", "2", "3"}));
        QCOMPARE(banSubmenu(false).at(2).label, QString("Permanent device ban"));
    }

    // ---- the list model in the backend's room ---------------------------------------------------

    void rowsFollowTheRoom()
    {
        // Without a bloc the model must be empty and usable, as the pane can exist before a room
        // has been joined.
        UsersPaneController pane(nullptr, nullptr);
        QAbstractItemModelTester tester(pane.users(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(pane.users()->rowCount(), 0);
        QVERIFY(enter());
        // Created after enter(), so it begins with the members already in the room; the first
        // comparison below checks that initial fill.
        UsersPaneController live(&bloc(), nullptr);
        auto* model = live.users();
        QAbstractItemModelTester liveTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList expected;
        for (const RemoteUser& u : RoomSession::instance().joinedUsers)
            expected << u.id;
        // The later checks need several rows. A nearly empty room could pass an order check
        // without proving anything.
        QVERIFY(expected.size() >= 3);
        QCOMPARE(rowIds(*model), expected);

        // The spies start after the initial fill, so their counts belong to the changes below
        // alone.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        m_backend->control("POST", "/__test/room/play/presence",
                           QJsonObject{{"type", "new-user"},
                                       {"user", QJsonObject{{"_id", "u-new"}, {"username", "Karim"}, {"type", 20},
                                                            {"user_color", "0|128|0"}, {"order", 99}}}});
        QTRY_VERIFY(rowIds(*model).contains("u-new"));
        // Exactly one insertion shows that the newcomer was added to the existing rows and that
        // the list was not rebuilt around him.
        QCOMPARE(inserted.size(), 1);
        const QModelIndex row = model->index(rowIds(*model).indexOf("u-new"), 0);
        QCOMPARE(row.data(UsersListModel::NameColorRole).value<QColor>(), QColor(0, 128, 0));
        // The text carries two blanks before the name and one after it, as the row draws them.
        QCOMPARE(row.data(UsersListModel::NameTextRole).toString(), QString("  Karim "));

        m_backend->control("POST", "/__test/room/play/presence",
                           QJsonObject{{"type", "dis-user"}, {"user", QJsonObject{{"_id", "u-new"}, {"username", "Karim"}}}});
        QTRY_VERIFY(!rowIds(*model).contains("u-new"));
        QCOMPARE(removed.size(), 1);
        // After the member has left, the original order must be back, not merely the original
        // number of rows.
        QCOMPARE(rowIds(*model), expected);

        // A new speaker moves up and shows the speaking microphone; nothing resets the list.
        m_backend->control("POST", "/__test/room/mic", QJsonObject{{"speakers", QJsonArray{"u-admin"}}, {"micQueue", QJsonArray{}}});
        QTRY_COMPARE(rowIds(*model).first(), QString("u-admin"));
        QCOMPARE(model->index(0, 0).data(UsersListModel::MicIconRole).toUrl().fileName(), QString("miguel.png"));
        // A reset would make the view drop its delegates and its place in the list, so moves have
        // to be reported as moves.
        QCOMPARE(reset.size(), 0);
    }

    // ---- what the menus send --------------------------------------------------------------------

    void rowMenuActions()
    {
        QVERIFY(enter());
        // The right to chat is given explicitly, because entries that are disabled in the menu are
        // refused when they are chosen.
        makeViewer({{"server_can_public_chat", true}});
        UsersPaneController pane(&bloc(), nullptr);
        QVariantMap report;
        // The opener replaces the report dialog and keeps what it is handed. A missing member id
        // becomes "-" so that it differs from an empty one.
        pane.setReportOpener([&report](const QString& roomId, const QString&, const QString& token,
                                       const std::optional<QString>& memberId, const QString& name, const QString& userId) {
            report = {{"room", roomId}, {"token", token}, {"member", memberId.value_or("-")}, {"name", name}, {"user", userId}};
        });
        const QString me = m_room->ownId;
        const QString token = MainUserSession::instance().user->token;

        pane.chooseRowEntry("u-admin", "5");
        // The request travels asynchronously, so the test waits for it to arrive at the backend;
        // reading the count at once would usually give 0.
        QTRY_COMPARE(restRequests("private-chat-create").size(), 1);
        const QJsonObject created = restRequests("private-chat-create").at(0).toObject();
        QCOMPARE(created.value("body").toObject().value("to").toString(), QString("u-admin"));
        QCOMPARE(created.value("headers").toObject().value("room_id").toString(), QString("room-1"));

        pane.chooseRowEntry("u-admin", "3");
        QTRY_COMPARE(m_room->receivedCount("ignore-user"), 1);
        // The backend logs each event with its argument list, and the first argument is the object
        // that was sent.
        QCOMPARE(m_room->received("ignore-user").at(0).toObject().value("args").toArray().at(0).toObject().value("userId").toString(),
                 QString("u-admin"));
        // The mark on the row comes after the event, once the list of ignored users has changed,
        // so it is awaited separately.
        QTRY_VERIFY(pane.users()->index(pane.users()->indexOf("u-admin"), 0).data(UsersListModel::IgnoredRole).toBool());

        // A draft is already in the input. The mention must be added to its end, "hi " becoming
        // "hi " plus the name, and must not replace it.
        bloc().msgController.text = "hi ";
        pane.chooseRowEntry("u-master", "2");
        QCOMPARE(bloc().msgController.text, QString("hi سامي"));

        pane.chooseRowEntry("u-admin", "6");
        // The opener is called directly while the entry is chosen, so no waiting is needed here.
        QCOMPARE(report.value("user").toString(), QString("u-admin"));
        QCOMPARE(report.value("name").toString(), QString("Lina"));
        QCOMPARE(report.value("token").toString(), token);
        QVERIFY(report.value("user").toString() != me);

        // The own row's vote entry asks the question and sends it on the room socket.
        makeViewer({{"type", 15}, {"server_can_public_chat", true}});
        // Emptied so that the next count covers just the dialog of this entry.
        m_dialogs.clear();
        pane.chooseRowEntry(me, "99");
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().value("name").toString(), QString("voteCreate"));
        auto* question = qobject_cast<VoteCreateDialogController*>(m_dialogs.first().value("dialog").value<QObject*>());
        QVERIFY(question);
        // The blanks around the question are there to be trimmed: the object checked below must
        // hold "Pizza?" and nothing else.
        question->setQuestion("  Pizza?  ");
        question->send();
        QTRY_COMPARE(m_room->receivedCount("vote:create"), 1);
        QCOMPARE(m_room->received("vote:create").at(0).toObject().value("args").toArray().at(0).toObject(),
                 (QJsonObject{{"question", "Pizza?"}}));
        // Takes the staff role away again. The chat right set above stays, as fields that are not
        // named are kept.
        makeViewer({{"type", 0}});

        // Entries that are not in the user's menu do nothing.
        report.clear();
        // Reporting oneself is not offered on one's own row, so choosing its value directly must
        // be refused as well. The controller checks the menu again and does not trust the caller.
        pane.chooseRowEntry(me, "6");
        QVERIFY(report.isEmpty());
        makeViewer({{"server_can_public_chat", false}});
        pane.chooseRowEntry("u-master", "5");
        // That nothing was sent cannot be awaited, so the test gives a wrong request time to
        // arrive before it counts again.
        QTest::qWait(300);
        QCOMPARE(restRequests("private-chat-create").size(), 1);

        // A card's double tap is not gated by the chat rights, and does nothing on one's own card.
        pane.doubleTap(me);
        // One further request, addressed to this user, also proves that the double tap on the own
        // card before it sent none.
        pane.doubleTap("u-master");
        QTRY_COMPARE(restRequests("private-chat-create").size(), 2);
        QCOMPARE(restRequests("private-chat-create").at(1).toObject().value("body").toObject().value("to").toString(),
                 QString("u-master"));
    }

    // The own card's speaker entry follows the producer's paused state; both entries send the
    // toggle to the room socket.
    void ownSpeakerEntryFollowsThePausedProducer()
    {
        // The tested entries appear on a card, and the viewer's own record has no member file by
        // itself. The loop below therefore adds one before the pane is created.
        QVERIFY(enter());
        makeViewer({{"server_can_public_chat", true}, {"can_public_chat", true}});
        const QString me = m_room->ownId;
        for (RemoteUser& u : RoomSession::instance().joinedUsers)
            if (u.id == me)
                u = RemoteUser::fromJson([&] { QJsonObject j = u.toJson(); j.insert("member", obj(R"({"_id": "f-me"})")); return j; }());
        // Builds the menu anew at each call and keeps "19" and "20" alone, so each check sees the
        // producer's state of that moment.
        auto speakerEntries = [&](UsersPaneController& pane) {
            QStringList out;
            for (const QString& v : users_pane::values(pane.rowMenuEntries(me)))
                if (v == "19" || v == "20")
                    out << v;
            return out;
        };
        UsersPaneController pane(&bloc(), nullptr);
        // The queue is put straight into the bloc, without the backend, and then awaited because
        // the bloc handles events asynchronously.
        bloc().add(UpdateSpeakerQueue{QJsonObject{{"speaker-queue", QJsonArray{me}}}});
        QTRY_COMPARE(bloc().speakerQueue, QStringList{me});
        // The controller starts the microphone for a new speaker; without a producer there is no entry.
        m_room->media->setActiveMicProducer(false);
        QCOMPARE(speakerEntries(pane), QStringList{});

        m_room->media->setActiveMicProducer(true);
        QCOMPARE(speakerEntries(pane), QStringList{"19"});
        // Muting keeps the producer and marks it as paused, so the entry changes from "19" to "20"
        // and does not disappear as it does without a producer.
        m_room->media->muteMic();
        QVERIFY(m_room->media->isMicPaused());
        QCOMPARE(speakerEntries(pane), QStringList{"20"});
        pane.chooseRowEntry(me, "20");
        QTRY_COMPARE(m_room->receivedCount("mute-speaker"), 1);
        // The producer's state is set by hand on the recording client. The entry shown next
        // follows from that state and not from the event that was just sent.
        m_room->media->unmuteMic();
        QCOMPARE(speakerEntries(pane), QStringList{"19"});
        pane.chooseRowEntry(me, "19");
        QTRY_COMPARE(m_room->receivedCount("mute-speaker"), 2);
        // An entry that is not offered sends nothing.
        pane.chooseRowEntry(me, "20");
        // Time for a wrong third event to arrive; the producer is running, so "20" is not in the
        // menu at this point.
        QTest::qWait(200);
        QCOMPARE(m_room->receivedCount("mute-speaker"), 2);

        // Off the speaker list there is no entry, paused or not.
        bloc().add(UpdateSpeakerQueue{QJsonObject{{"speaker-queue", QJsonArray{}}}});
        // The producer is still active here, so the missing entry below is due to the speaker list
        // alone.
        QTRY_VERIFY(bloc().speakerQueue.isEmpty());
        QCOMPARE(speakerEntries(pane), QStringList{});
    }

    // The camera entry follows the camera manager's lists and asks through the manager, which
    // sends the request for the user it names and opens the pending viewer.
    void cameraEntryAsksThroughTheManager()
    {
        QVERIFY(enter());
        makeViewer({{"server_can_public_chat", true}, {"can_public_chat", true}});
        // The hooks are left empty: the test looks at what reaches the room socket and the
        // manager's own state, not at callbacks.
        auto manager = std::make_shared<DesktopCameraBroadcastManager>(DesktopCameraBroadcastManager::Hooks{});
        DesktopCameraBroadcastManager::setInstance(manager);
        CameraRoomState& cams = CameraRoomState::of(false);
        // QVERIFY and QCOMPARE leave the function on failure, so the clean-up runs from a scope
        // guard. The camera lists and the manager instance are global and would otherwise reach
        // the next test.
        auto restore = qScopeGuard([&] {
            cams.setBroadcastingCameras({});
            cams.setPausedCameras({});
            manager->unregister();
            manager->clearRoomState(false);
            DesktopCameraBroadcastManager::setInstance(nullptr);
        });
        UsersPaneController pane(&bloc(), nullptr);
        // Asks for the menu again each time, so the answer follows the camera lists without the
        // pane being rebuilt.
        auto offered = [&] { return users_pane::values(pane.rowMenuEntries("u-admin")).contains("78"); };
        QVERIFY(!offered());  // no camera on

        cams.setBroadcastingCameras({"u-admin"});
        QVERIFY(offered());
        QCOMPARE(pane.broadcastingCameras(), QStringList{"u-admin"});
        QTRY_COMPARE(pane.users()->index(pane.users()->indexOf("u-admin"), 0).data(UsersListModel::CameraIconRole).toUrl().fileName(),
                     QString("camera.png"));

        // A paused camera is offered but only tells that it is paused.
        cams.setPausedCameras({"u-admin"});
        pane.chooseRowEntry("u-admin", "78");
        // value() with a default is used because the list may be empty; indexing at -1 would break
        // off the run instead of failing the check.
        QCOMPARE(m_toasts.value(m_toasts.size() - 1), QString("Camera is currently paused"));
        QTest::qWait(200);
        QCOMPARE(m_room->receivedCount("camera-view-request"), 0);
        // The manager is tied to the room by the first real request. A refused choice must leave
        // it unregistered, or it would be set up without a viewer.
        QVERIFY(!manager->isRegistered());

        cams.setPausedCameras({});
        pane.chooseRowEntry("u-admin", "78");
        QTRY_COMPARE(m_room->receivedCount("camera-view-request"), 1);
        const QJsonObject sent = m_room->received("camera-view-request").at(0).toObject();
        QCOMPARE(sent.value("args").toArray().at(0).toObject(), (QJsonObject{{"targetUserId", "u-admin"}}));
        // The same choice that sent the request has also registered the manager, for the ordinary
        // room and not a meeting, with this room's media client and one pending viewer.
        QVERIFY(manager->isRegistered());
        QVERIFY(!manager->registeredIsMeeting());
        QCOMPARE(manager->roomClient(), m_room->media.get());
        QCOMPARE(manager->viewers()->count(), 1);
        // The request status is kept under the user name, while the request itself names the id.
        QCOMPARE(cams.requestStatuses().value("Lina").toString(), QString("pending"));

        // The camera goes off: the entry goes with it.
        cams.setBroadcastingCameras({});
        QVERIFY(!offered());
        // The entry has gone from the menu, so choosing its value now must send nothing and the
        // count stays at 1.
        pane.chooseRowEntry("u-admin", "78");
        QTest::qWait(200);
        QCOMPARE(m_room->receivedCount("camera-view-request"), 1);
    }

    void supervisorActions_data()
    {
        QTest::addColumn<bool>("bubble");          // the bubble's supervisor menu, else the users pane's
        QTest::addColumn<QStringList>("path");     // entries chosen in turn
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("operation");    // REST operation or "socket:<event>"
        QTest::addColumn<QJsonObject>("body");     // expected subset of what was sent

        // The same commands are run through both menus, so each row's name begins with the menu it
        // uses. The two microphone rows after the loop exist for the pane alone, as the bubble has
        // no such submenu.
        for (const bool bubble : {false, true}) {
            const char* menu = bubble ? "bubble" : "pane";
            QTest::addRow("%s: kick", menu) << bubble << QStringList{"2"} << "u-admin" << "room-cmd"
                                            << obj(R"({"type": "kick", "user_id": "u-admin"})");
            // Two steps: "3" opens the durations and "1" picks the first. The second value is read
            // within that submenu, where it means one hour and not the information entry of the
            // main menu.
            QTest::addRow("%s: ban 1 hour", menu) << bubble << QStringList{"3", "1"} << "u-admin" << "room-cmd"
                                                  << obj(R"({"type": "ban", "user_id": "u-admin", "duration_hours": 1})");
            QTest::addRow("%s: ban 24 hours", menu) << bubble << QStringList{"3", "2"} << "u-admin" << "room-cmd"
                                                    << obj(R"({"type": "ban", "user_id": "u-admin", "duration_hours": 24})");
            // A null in the expected body means that the field must be absent, not that it is sent
            // as null.
            QTest::addRow("%s: permanent ban has no duration", menu)
                << bubble << QStringList{"3", "3"} << "u-admin" << "room-cmd"
                << obj(R"({"type": "ban", "user_id": "u-admin", "duration_hours": null})");
            QTest::addRow("%s: clear all", menu) << bubble << QStringList{"10"} << "u-admin" << "room-cmd"
                                                 << obj(R"({"type": "clear-all"})");
            QTest::addRow("%s: set joker", menu) << bubble << QStringList{"88"} << "u-admin" << "room-cmd"
                                                 << obj(R"({"type": "set-joker", "user_id": "u-admin"})");
        }
        // An empty body stands for an event without data; the check accepts several ways of
        // sending nothing.
        QTest::newRow("pane: take the mic from everybody") << false << QStringList{"100", "8"} << "u-admin"
                                                           << "socket:disable-mic-for-all" << QJsonObject();
        QTest::newRow("pane: take the speaker's mic") << false << QStringList{"100", "7"} << "u-admin" << "socket:disable-mic"
                                                      << obj(R"({"userId": "u-admin"})");
    }

    void supervisorActions()
    {
        QFETCH(bool, bubble);
        QFETCH(QStringList, path);
        QFETCH(QString, target);
        QFETCH(QString, operation);
        QFETCH(QJsonObject, body);
        QVERIFY(enter());
        // Strength 1000 and 17 set permissions open the menus fully, so these cases test what is
        // sent and not what is offered.
        makeViewer({{"type", 1}, {"strong", 1000}, {"permissions", "11111111111111111"}, {"server_can_public_chat", true}});
        m_backend->control("POST", "/__test/room/mic", QJsonObject{{"speakers", QJsonArray{"u-admin"}}, {"micQueue", QJsonArray{}}});
        // The speaker entries depend on this queue, so a menu opened before the bloc has the new
        // speaker could lack "100".
        QTRY_VERIFY(bloc().speakerQueue.contains("u-admin"));
        if (bubble) {
            MessageActions actions;
            actions.setChatBloc(&bloc());
            const auto& users = RoomSession::instance().joinedUsers;
            // The bubble is given a message row built from the sender's record, so that record is
            // looked up among the members first.
            const auto sender = std::find_if(users.cbegin(), users.cend(), [&](const RemoteUser& u) { return u.id == target; });
            QVERIFY(sender != users.cend());
            const QVariantMap row = bubbleRow(*sender);
            // The spy must exist before the choice, because the signal can be sent while the
            // choice is being made.
            QSignalSpy banMenu(&actions, &MessageActions::banMenuRequested);
            actions.chooseSupervisor(path.first(), row);
            if (path.first() == "3") {
                // Block opens the ban durations for the same sender; the choice sends the ban.
                QCOMPARE(banMenu.size(), 1);
                // The row passed on must be the one that was chosen, as the second step takes its
                // target from it.
                QCOMPARE(banMenu.at(0).at(0).toMap(), row);
                QStringList durations;
                for (const QVariant& e : actions.banMenu())
                    durations << e.toMap().value("value").toString();
                QCOMPARE(durations, (QStringList{"1", "2", "3"}));
                actions.chooseBan(path.at(1), row);
            } else {
                // Commands without a second step must not ask for the durations.
                QCOMPARE(banMenu.size(), 0);
            }
        } else {
            UsersPaneController pane(&bloc(), nullptr);
            pane.openSupervisorMenu(target);
            QCOMPARE(pane.adminMenu(), QString("main"));
            // A separator changes nothing.
            pane.chooseAdminEntry(QString());
            // Separators have an empty value. Choosing one neither closes the menu nor moves to a
            // submenu.
            QCOMPARE(pane.adminMenu(), QString("main"));
            for (const QString& value : path)
                pane.chooseAdminEntry(value);
            // The last choice has to close the menu, also when it was made in a submenu.
            QCOMPARE(pane.adminMenu(), QString());
        }
        if (operation.startsWith("socket:")) {
            // mid(7) cuts off "socket:" and leaves the event's name.
            const QString event = operation.mid(7);
            QTRY_COMPARE(m_room->receivedCount(event), 1);
            const QJsonArray args = m_room->received(event).at(0).toObject().value("args").toArray();
            // No argument, a null or an empty object all count as sending no data.
            if (body.isEmpty())
                QVERIFY(args.isEmpty() || args.at(0).isNull() || args.at(0).toObject().isEmpty());
            for (auto it = body.begin(); it != body.end(); ++it)
                QCOMPARE(args.at(0).toObject().value(it.key()), it.value());
            return;
        }
        QTRY_COMPARE(restRequests(operation).size(), 1);
        const QJsonObject request = restRequests(operation).at(0).toObject();
        const QJsonObject sent = request.value("body").toObject();
        // Compares only the named fields, so the request may carry more than the table lists.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() == "type")  // the command's type is a segment of its address
                QCOMPARE(request.value("params").toObject().value("type"), it.value());
            else if (it.value().isNull())
                QVERIFY2(!sent.contains(it.key()), qPrintable(QJsonDocument(sent).toJson()));
            else
                QCOMPARE(sent.value(it.key()), it.value());
        }
    }

    // Every report form names the reported user (never the reporter) and his member file, when he
    // has one; what reaches the report endpoint is checked.
    void reportForms_data()
    {
        // The expected results follow from two facts alone: which form is used and whether the
        // user has a member file.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("hasFile");
        QTest::newRow("row of a plain user") << "row" << false;
        QTest::newRow("member card") << "row" << true;
        QTest::newRow("bubble, plain form") << "bubble plain" << false;
        QTest::newRow("bubble, plain form of a member drawn plainly") << "bubble plain" << true;
        QTest::newRow("bubble, member form") << "bubble member" << true;
    }

    void reportForms()
    {
        QFETCH(QString, form);
        QFETCH(bool, hasFile);
        QVERIFY(enter());
        makeViewer({{"server_can_public_chat", true}, {"can_public_chat", true}});
        // The report log is emptied separately through its own address, so the single entry
        // awaited below comes from this case.
        m_backend->control("DELETE", "/__test/report");
        const RemoteUser reported = user(hasFile ? obj(R"({"_id": "u-rep", "username": "Rami", "member": {"_id": "f-rep"}})")
                                                 : obj(R"({"_id": "u-rep", "username": "Rami"})"));
        // The reported user is placed straight into the session. He must be there before the pane
        // is created, because the controller finds him by his id.
        RoomSession::instance().joinedUsers.append(reported);
        m_dialogs.clear();
        if (form == "row") {
            UsersPaneController pane(&bloc(), nullptr);
            pane.chooseRowEntry("u-rep", "6");
        } else {
            MessageActions actions;
            actions.setChatBloc(&bloc());
            // The second argument selects how the bubble is drawn. A user with a member file can
            // also be drawn plainly, and the file must be reported in both cases.
            actions.chooseSender("6", bubbleRow(reported, form == "bubble member"));
        }
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.at(0).value("name").toString(), ReportFormController::kDialogName);
        auto* report = qobject_cast<ReportFormController*>(m_dialogs.at(0).value("dialog").value<QObject*>());
        QVERIFY(report);
        // This title is fixed Arabic text: English is the active language and does not change it.
        QCOMPARE(report->title(), QString("إبلاغ عن Rami"));
        report->setReason("spam");
        report->send();
        QJsonArray received;
        // The assignment sits inside the awaited expression, so after the wait the variable holds
        // the reply in which the count was right.
        QTRY_COMPARE((received = m_backend->control("GET", "/__test/report").toObject().value("received").toArray()).size(), 1);
        const QJsonObject entry = received.at(0).toObject();
        const QJsonObject fields = entry.value("fields").toObject();
        QCOMPARE(entry.value("token").toString(), MainUserSession::instance().user->token);
        QCOMPARE(fields.value("room_id").toString(), RoomSession::instance().roomModel->id);
        QCOMPARE(fields.value("user_id").toString(), QString("u-rep"));
        QCOMPARE(fields.value("type").toString(), QString("2"));
        // Empty fields are not sent: a user without a member file has no member id.
        QCOMPARE(fields.value("member_id").toString(), hasFile ? QString("f-rep") : QString());
        // A missing field also reads as an empty string, so the comparison above cannot tell the
        // two apart. This check shows that the field was really left out.
        QCOMPARE(fields.contains("member_id"), hasFile);
        QCOMPARE(fields.value("message").toString(), QString("spam"));
    }

    void jokerAlreadyPresent()
    {
        QVERIFY(enter());
        makeViewer({{"type", 1}, {"strong", 1000}, {"permissions", "11111111111111111"}, {"server_can_public_chat", true}});
        // Another member is already the joker before the menu is opened. One joker in the room is
        // enough to refuse the command, whoever is chosen.
        RoomSession::instance().joinedUsers[0].isJoker = true;
        // The last member serves as the target unless it is the viewer himself; then "u-admin" is
        // taken, so that the command is aimed at somebody else.
        const QString someone = RoomSession::instance().joinedUsers.last().id;
        UsersPaneController pane(&bloc(), nullptr);
        pane.openSupervisorMenu(someone == m_room->ownId ? "u-admin" : someone);
        pane.chooseAdminEntry("88");
        // Compares the whole list: there must be this one message and no other.
        QCOMPARE(m_toasts, QStringList{"الجوكر موجود بالفعل"});
        QTest::qWait(300);
        QCOMPARE(restRequests("room-cmd").size(), 0);
    }

    void userInformation()
    {
        // The stay is given in milliseconds: 3723000 is 3723 seconds, or 3600 + 120 + 3, which the
        // dialog writes as 01:02:03.
        UserInfoDialogController dialog(QtFuture::makeReadyFuture(Result<QJsonObject>::success(
            obj(R"({"data": {"name": "Lina", "ip": "10.0.0.1", "country": "JO", "stayTime": 3723000, "device": "laptop"}})"))));
        // The future is already complete, but its result may be handed over through the event
        // loop, so the end of loading is awaited.
        QTRY_VERIFY(!dialog.loading());
        QCOMPARE(dialog.lines(), (QStringList{"اسم المستخدم: Lina", "رقم الاي بي: 10.0.0.1", "الدولة: JO",
                                             "المدة: 01:02:03", "نوع الجهاز: laptop"}));
        // Without data the line is still there and counts from zero. Index 3 is the duration, the
        // fourth line of the full list above.
        QCOMPARE(UserInfoDialogController::linesFor(QJsonObject()).at(3), QString("المدة: 00:00:00"));
        UserInfoDialogController failed(QtFuture::makeReadyFuture(Result<QJsonObject>::failure("down")));
        QTRY_VERIFY(failed.failed());
        // A failed request must leave no partial lines next to the error text.
        QVERIFY(failed.lines().isEmpty());
        QCOMPARE(failed.error(), QString("Error in get user info: down"));
    }

    // ---- on screen ------------------------------------------------------------------------------

    // Rows moving above the first one (members taking the microphone move to the top) are drawn
    // once and then the window rests: nothing keeps chasing the first row down the list.
    void listRestsOnceRowsHaveMoved()
    {
        QVERIFY(enter());
        auto& users = RoomSession::instance().joinedUsers;
        QStringList last;
        // Twenty-four more rows overflow the 640 pixel window. The ids of rows 14 to 23 are
        // collected, ten in all, and the padding to two digits gives each id the same length.
        for (int i = 0; i < 24; ++i) {
            const QString id = QStringLiteral("u-fill-%1").arg(i, 2, 10, QLatin1Char('0'));
            users.append(user(QJsonObject{{"_id", id}, {"username", QStringLiteral("Member %1").arg(i)}}));
            if (i >= 14)
                last << id;
        }
        // Created after the members have been added, so the first layout already has the long
        // list.
        ShownPane shown;
        QVERIFY2(shown.show(QSize(420, 640)), qPrintable(shown.error));
        auto* list = shown.pane->findChild<QQuickItem*>("usersList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), int(users.size()));
        QTest::qWait(300);

        // Ten rows from the end of the list to its top: the first row goes ten rows down.
        m_backend->control("POST", "/__test/room/mic",
                           QJsonObject{{"speakers", QJsonArray::fromStringList(last)}, {"micQueue", QJsonArray{}}});
        // The new speakers keep the order in which they were sent, so "u-fill-14" leads the list
        // once the move has arrived.
        QTRY_COMPARE(rowIds(*shown.controller()->users()).first(), last.first());
        QTest::qWait(300);
        // Counting begins after the move has been given 300 ms to finish, so its own frames are
        // not held against the list.
        int frames = 0;
        // The signal comes once for each frame shown. An animation or a view that keeps correcting
        // its position would go on producing frames during the next 700 ms.
        connect(&shown.window, &QQuickWindow::frameSwapped, &shown.window, [&frames] { ++frames; });
        QTest::qWait(700);
        QCOMPARE(frames, 0);
    }

    // In a full list the last row's menu opens whole inside the pane (above the row), so its
    // entries can be reached: its "Ignore" sends the ignore for that member.
    void lastRowMenuOpensWhole()
    {
        QVERIFY(enter());
        makeViewer({{"server_can_public_chat", true}});
        auto& users = RoomSession::instance().joinedUsers;
        // Enough extra rows to need scrolling, so that the last row really stands at the lower
        // edge with no room for a menu below it.
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("u-fill-%1").arg(i, 2, 10, QLatin1Char('0'));
            users.append(user(QJsonObject{{"_id", id}, {"username", QStringLiteral("Member %1").arg(i)}}));
        }
        ShownPane shown;
        QVERIFY2(shown.show(QSize(420, 640)), qPrintable(shown.error));
        std::unique_ptr<QQuickItem>& pane = shown.pane;
        auto* list = pane->findChild<QQuickItem*>("usersList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), int(users.size()));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // The lowest row on screen.
        QQuickItem* last = nullptr;
        // The search runs again on each attempt and starts from null, since the view may still be
        // creating or recycling its delegates after the jump.
        QTRY_VERIFY([&] {
            last = nullptr;
            // A std::function, because the walk has to call itself for the children.
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->objectName().startsWith(QLatin1String("userRow_")) && item->isVisible()) {
                    const qreal bottom = item->mapToItem(pane.get(), QPointF(0, item->height())).y();
                    // A row cut off at the lower edge does not count; the half pixel allows for
                    // rounding. Among those that fit, the one with the lowest bottom edge is kept.
                    if (bottom <= pane->height() + 0.5
                        && (!last || bottom > last->mapToItem(pane.get(), QPointF(0, last->height())).y()))
                        last = item;
                }
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(pane.get());
            // The row must end within 60 pixels of the pane's lower edge, or the view has not
            // reached its end yet.
            return last && last->mapToItem(pane.get(), QPointF(0, last->height())).y() > pane->height() - 60;
        }());
        // mid(8) cuts off "userRow_" and leaves the user's id, which is compared with the sent
        // event at the end.
        const QString lastId = last->objectName().mid(8);
        const QPointF centre = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
        QTest::mouseClick(&shown.window, Qt::LeftButton, {}, centre.toPoint());
        auto* rowMenu = pane->property("rowMenu").value<QObject*>();
        QVERIFY(rowMenu);
        // "opened" becomes true when the opening has finished, so the position and height read
        // next are final.
        QTRY_VERIFY(rowMenu->property("opened").toBool());
        const qreal height = rowMenu->property("height").toReal();
        const qreal y = rowMenu->property("y").toReal();
        // Four entries of 48 pixels, 192 in all, are the least this menu needs for another user's
        // row.
        QVERIFY2(height >= 4 * 48, qPrintable(QString::number(height)));
        // A height equal to fullHeight means that the menu was moved to fit and not shortened into
        // a scrolling one.
        QCOMPARE(height, rowMenu->property("fullHeight").toReal());
        QVERIFY(y >= 0);
        QVERIFY(y + height <= pane->height() + 0.5);
        QTest::qWait(300);
        QVERIFY(shown.window.grabWindow().save(screensDir() + "/users_last_row_menu.png"));
        // The search starts at the window's content and not at the pane, because an open popup is
        // drawn outside the pane's own item tree.
        QQuickItem* ignore = findItem(shown.window.contentItem(), "menuEntry_3");
        QVERIFY(ignore && ignore->isVisible());
        const QPointF at = ignore->mapToScene(QPointF(ignore->width() / 2, ignore->height() / 2));
        QVERIFY(at.y() < pane->height());
        QTest::mouseClick(&shown.window, Qt::LeftButton, {}, at.toPoint());
        QTRY_COMPARE(m_room->receivedCount("ignore-user"), 1);
        // The id comes from the row that was clicked, so this also shows that the menu belongs to
        // that row and not to one that used the same delegate before.
        QCOMPARE(m_room->received("ignore-user").at(0).toObject().value("args").toArray().at(0).toObject().value("userId").toString(),
                 lastId);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }

    void screens()
    {
        QFETCH(QString, locale);
        // The language is set before the pane is built, so its texts and direction are right from
        // the first frame.
        QVERIFY(m_loc->setLocale(locale));
        QVERIFY(enter());
        makeViewer({{"type", 1}, {"strong", 1000}, {"permissions", "11111111111111111"}, {"server_can_public_chat", true}});
        auto& users = RoomSession::instance().joinedUsers;
        // A card with an empty flag path, a veil, a bio and a symbol in its name, to put the less
        // common parts of a row on the picture.
        users.append(user(obj(R"({"_id": "u-card", "username": "Maya ✨", "type": 20, "os": "a", "status": 1,
            "showCountry": true, "flag": "", "member": {"_id": "f-9", "name_color": "120|30|90", "bg_color": "255|236|179",
            "bio": "Music and coffee", "likes": 7, "like_level": 2, "is_shader_banner": true,
            "settings": {"can_status": true, "can_image_border": true}}})")));
        // A long name in two writing directions together with a withdrawn microphone and the
        // typing mark, which leaves little space for the text.
        users.append(user(obj(R"({"_id": "u-long", "username": "عبدالرحمن الطويل جدا جدا Abdulrahman", "type": 10,
            "status": 5, "can_use_mic": false, "is_typing": true})")));
        m_backend->control("POST", "/__test/room/mic", QJsonObject{{"speakers", QJsonArray{"u-admin"}}, {"micQueue", QJsonArray{"u-master"}}});
        // Waiting here makes the first picture show the speaker at the top and not the order
        // before the move.
        QTRY_VERIFY(bloc().speakerQueue.contains("u-admin"));

        ShownPane shown;
        QVERIFY2(shown.show(QSize(420, 640)), qPrintable(shown.error));
        QQuickWindow& window = shown.window;
        std::unique_ptr<QQuickItem>& pane = shown.pane;
        UsersPaneController* controller = shown.controller();
        auto* list = pane->findChild<QQuickItem*>("usersList");
        QVERIFY(list);
        // Delegates are recycled in this list, so a row must take everything it shows from its
        // data and keep nothing from the user it showed before.
        QCOMPARE(list->property("reuseItems").toBool(), true);
        QTRY_COMPARE(list->property("count").toInt(), int(users.size()));
        // Gives pictures and layout time to settle before the window is captured.
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(screensDir() + "/users_list_" + locale + ".png"));

        // A tap on the admin's row opens its menu.
        QQuickItem* row = nullptr;
        // The delegate is created by the view when it lays itself out, so it may take several
        // attempts until the item exists.
        QTRY_VERIFY((row = findItem(pane.get(), "userRow_u-admin")) != nullptr);
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        auto* rowMenu = pane->property("rowMenu").value<QObject*>();
        QTRY_VERIFY(rowMenu->property("visible").toBool());
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(screensDir() + "/users_row_menu_" + locale + ".png"));
        // The row menu is closed and awaited before the next one opens, so the two are not on the
        // same picture.
        QMetaObject::invokeMethod(rowMenu, "close");
        QTRY_VERIFY(!rowMenu->property("visible").toBool());

        // Opened through the controller and not by a tap; the popup must follow the controller's
        // state by itself.
        controller->openSupervisorMenu("u-admin");
        auto* adminMenu = pane->property("adminMenu").value<QObject*>();
        QTRY_VERIFY(adminMenu->property("visible").toBool());
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(screensDir() + "/users_supervisor_menu_" + locale + ".png"));
        // Selects the submenu and sends nothing: the controller's state goes from the main menu to
        // "mic". This works because "u-admin" is a speaker.
        controller->chooseAdminEntry("100");
        QTRY_COMPARE(controller->adminMenu(), QString("mic"));
        QTest::qWait(300);
        QVERIFY(window.grabWindow().save(screensDir() + "/users_mic_menu_" + locale + ".png"));
        controller->dismissAdminMenu();
        // Dismissing on the controller must also close the popup on screen.
        QTRY_VERIFY(!adminMenu->property("visible").toBool());
    }
};

// Supplies main() with an application object. The include after it brings in the generated code,
// which a class with Q_OBJECT declared in a source file needs.
QTEST_MAIN(TestUsersPane)
#include "tst_users_pane.moc"
