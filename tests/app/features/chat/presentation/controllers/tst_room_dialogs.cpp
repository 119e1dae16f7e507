// The room's dialogs and small shared pieces: the rules of the stop, lock, game-number, colour,
// report, ignore and link actions as tables, and every dialog loaded offscreen through a dialog
// host like the shell's, clicked, read in both languages and grabbed to PNG.

#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/controllers/game_number_dialog_controller.h"
#include "features/chat/presentation/controllers/load_sound.h"
#include "features/chat/presentation/controllers/lock_room_dialog_controller.h"
#include "features/chat/presentation/controllers/message_dialog_controller.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/room_actions.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/shared_media_guard.h"
#include "features/chat/presentation/controllers/stop_dialog_controller.h"
#include "features/chat/presentation/controllers/leave_confirm_dialog.h"
#include "features/chat/presentation/controllers/warning_dialog_controller.h"

#include "core/constants/system_settings.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/widgets/dialog_registry.h"
#include "core/widgets/fonts.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo.h"
#include "features/room/recording_room_client_repository.h"

#include "dialog_host_fixture.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Most tests follow one path: seed the session singletons, call the function that opens a dialog,
// take the popup from the dialog host, click its items by name, then read what the test's
// callbacks captured. Rule tables skip the popup and call a controller or a plain function
// directly, watching NavigationService through a signal spy for alerts and further dialogs. The
// navigation service, the sessions, the current locale and the system settings are process-wide,
// so initTestCase must install the locale, settings and host first, and init resets sessions,
// locale and window size before each row. Popups are held in QPointer because closing may delete
// them.
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ServicesPlugin)

namespace {

// Records what the façade sends on the chat sockets.
class RecordingChatRepo : public RealChatRepo {
public:
    // One record per emitEvent call, kept in call order, so a test can check the event name, the
    // socket chosen and the payload together.
    struct Emitted {
        QString event;
        bool isMeeting = false;
        QJsonValue payload;
    };
    QList<Emitted> emitted;

    // The overrides for connecting and listening do nothing: no socket is opened and every handler
    // passed in is dropped, so no server event can reach a test through this repo.
    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override {}
    void onEvent(const QObject*, const QString&, ChatEventHandler, bool) override {}
    void subscribe(const QObject*, const QString&, ChatEventHandler, bool) override {}
    // An absent payload is stored as a JSON null, so the record does not tell "no payload" from an
    // explicit null. Calling toObject() on it gives an empty object, which makes a payload
    // comparison fail instead of crashing.
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        emitted.append({event, isMeeting, payload.value_or(QJsonValue())});
    }
    void disconnect(bool) override {}
    void reconnect() override {}
    // Answers true for both sockets, so code that asks about the connection before sending still
    // goes on to emitEvent and gets recorded.
    bool isConnected(bool) const override { return true; }
};

// Serves one PNG at /pic.png; anything else is 404.
class PictureServer : public QObject {
public:
    // The body for a successful answer. It is read when a request is answered, not when listening
    // starts, and initTestCase fills it before any dialog can ask for a picture.
    QByteArray png;

    // Binds to the loopback address without naming a port, so the system picks a free one and
    // parallel runs do not collide. The result is false when binding fails, and port() means
    // something only after a true result.
    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The loop empties the queue of waiting connections; nextPendingConnection returns
            // null once none is left, which ends it.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A request may arrive in several pieces, so bytes gather per socket until the
                    // blank line that ends the HTTP headers. Answering on the first readyRead
                    // could judge a half-received request line.
                    m_buffers[socket] += socket->readAll();
                    if (!m_buffers[socket].contains("\r\n\r\n"))
                        return;
                    // take() also removes the socket's buffer, so a later socket allocated at the
                    // same address starts empty. The space after the path is part of the match:
                    // "/pic.png?x=1" or "/pic.png2" gets the 404.
                    const bool found = m_buffers.take(socket).startsWith("GET /pic.png ");
                    const QByteArray body = found ? png : QByteArray();
                    // Content-Length comes from the real body, 0 for the 404, so the client knows
                    // where the answer ends without waiting for the connection to close.
                    socket->write(QByteArray("HTTP/1.1 ") + (found ? "200 OK" : "404 Not Found") +
                                  "\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // disconnectFromHost sends the bytes still waiting before it closes, so the
                    // answer just written is not cut off.
                    socket->disconnectFromHost();
                });
                // The server is the parent of its sockets and would keep each one until its own
                // end. Deleting a socket when it disconnects frees it early, and deleteLater waits
                // until its signal handlers have returned.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    // Request bytes received so far, keyed by socket; an entry leaves the map when its headers are
    // complete.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Draws a scene scaled to the requested size and returns it encoded as PNG. For 900 by 500 the sun
// is centred at (675, 125) with radius 62 and the ground starts at y = 333, all by integer
// division. The distinct areas make wrong scaling or cropping visible in the grabs.
QByteArray landscapePng(int width, int height)
{
    // A new QImage has undefined pixels. The gradient fill below covers the whole rectangle first,
    // so none of them reach the PNG.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor("#4FC3F7"));
    sky.setColorAt(1, QColor("#E1F5FE"));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor("#FFB300"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(width * 3 / 4, height / 4), height / 8, height / 8);
    painter.setBrush(QColor("#43A047"));
    painter.drawRect(0, height * 2 / 3, width, height / 3);
    // The painter is ended before the image is encoded, so that nothing is still drawing on the
    // image when it is read.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which must therefore outlive it; both are locals and
    // the buffer is destroyed first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Types ASCII text into the window's focused item.
void typeText(QQuickWindow& window, const QString& text)
{
    // Key events go to the window, which passes them to the item with focus, so callers click the
    // field first. toLatin1 gives 0 for a character outside Latin-1, which is why Arabic text is
    // never typed this way.
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

// Sets just the id and the name. Rights, rank and file keep the defaults of RemoteUser, so a test
// sets every flag its rule depends on.
RemoteUser member(const QString& id, const QString& name)
{
    RemoteUser user;
    user.id = id;
    user.username = name;
    return user;
}

// Makes the acting user of the public room, with fixed id "own-1" and token "tok-own" that later
// checks look for. Rank and spy flag decide the stop rules; the optional file type decides the
// right to close the room.
void setOwnUser(qint64 strong, bool spy, std::optional<qint64> fileType = std::nullopt)
{
    RemoteUser own = member(QStringLiteral("own-1"), QStringLiteral("Supervisor"));
    own.token = QStringLiteral("tok-own");
    own.strong = strong;
    own.isSpy = spy;
    // Without a type the user has no member file at all, which is a case of its own in the lock
    // tests. A call such as setOwnUser(15, false, 20) gives rank 15 and a file of type 20; the two
    // numbers are independent.
    if (fileType) {
        FileModel file;
        file.id = QStringLiteral("file-own");
        file.type = *fileType;
        own.member = file;
    }
    MainUserSession::instance().update(own);
}

// Replaces the whole room model, not single fields, so nothing from an earlier room remains. The
// defaults describe an open room without a lock reason.
void setRoom(qint64 lockStatus = 0, const QString& lockMsg = {})
{
    RoomModel room;
    room.id = QStringLiteral("room-1");
    room.name = QStringLiteral("Sahara");
    room.lockStatus = lockStatus;
    room.lockMsg = lockMsg;
    RoomSession::instance().roomModel = room;
}

// Gathers toast texts for as long as the object lives. The connected lambda holds this object's
// address, so an instance must stay where it was created: a copy would not receive any toast, and
// destroying the copy would cut the original's connection.
struct Toasts {
    QStringList texts;
    QMetaObject::Connection connection;
    Toasts()
    {
        connection = QObject::connect(&NavigationService::instance(), &NavigationService::toastRequested,
                                      [this](const QString& text, int, const QString&) { texts.append(text); });
    }
    // The lambda was connected without a receiver object, so Qt cannot drop the connection by
    // itself. Left in place, the next toast would write into a destroyed list.
    ~Toasts() { QObject::disconnect(connection); }
};

} // namespace

// Qt Test runs the private slots in order and feeds a slot from the table slot that has its name
// plus "_data". init and cleanup run around each table row, not just once per slot. The helper
// setLocale stays outside the slots section, or it would be run as a test.
class TestRoomDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Backs the localization with a settings file in the temporary folder. It is declared before
    // m_localization, which receives its raw pointer, so it is destroyed after it.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<DialogHostFixture> m_host;
    PictureServer m_pictures;

    // QVERIFY returns from this helper only. A locale that cannot be set marks the test as failed,
    // but the caller's next lines still run.
    void setLocale(const QString& locale) { QVERIFY(m_localization->setLocale(locale)); }

private slots:
    void initTestCase()
    {
        // The menu's ludo tile is tested as it will be once the ludo screen exists.
        AttachmentMenuController::ludoAvailable = true;
        // Redirects the standard paths to test locations, and does so before other code asks for
        // one, so a run does not touch the user's own settings or data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        Fonts::install();
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        // The data folder comes from the environment; loadSoundReusesOnePrivateFile looks for the
        // original sound files under the same variable.
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale("en"));
        // A raw pointer is published here. cleanupTestCase takes it back before m_localization is
        // destroyed along with the test object.
        Localization::setCurrent(m_localization.get());
        m_pictures.png = landscapePng(900, 500);
        // Listening must come before the settings below, because the port is chosen at this point
        // and setRestPort needs it.
        QVERIFY(m_pictures.listen());
        SystemSettings settings;
        // Host and port together make the REST base address point at the picture server. A
        // relative picture such as "pic.png" is then fetched from this process, with no outside
        // network.
        QVERIFY(settings.setBackendHost(QStringLiteral("http://127.0.0.1")));
        settings.setRestPort(m_pictures.port());
        SystemSettings::setInstance(settings);
        // Created last, when fonts, locale and settings are in place for the QML that it loads.
        m_host = std::make_unique<DialogHostFixture>();
    }

    // The host goes first, while the localization its views may still read is current. After that
    // the global pointer is cleared, since the object behind it dies with the test class.
    void cleanupTestCase()
    {
        m_host.reset();
        Localization::setCurrent(nullptr);
    }

    // Runs before each row and undoes what a test may have left in the singletons: users, room,
    // ignore lists, an Arabic locale or a resized window. Tests may therefore start from "no own
    // user", English and 900 by 640 without saying so.
    void init()
    {
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        setLocale("en");
        m_host->resize(900, 640);
    }

    // Runs after a failed row too. A failing QCOMPARE returns from the test at once, so dialogs it
    // had opened would otherwise still be on screen when the next row asks for the newest popup.
    void cleanup() { m_host->closeAll(); }

    // --- shared-media guard ---

    void sharedMediaGuard_data()
    {
        QTest::addColumn<QString>("youtube");
        QTest::addColumn<QString>("youtubeBy");
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("musicBy");
        QTest::addColumn<QString>("spotify");
        QTest::addColumn<QString>("spotifyBy");
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("conflict");
        // The kinds travel through the table as plain ints, so no metatype is needed for the enum;
        // the test casts them back when calling the guard.
        const int yt = int(SharedMediaType::youtube), mu = int(SharedMediaType::music), sp = int(SharedMediaType::spotify);
        // A null QString stands for "no value"; "" and "  " for blank links.
        QTest::newRow("nothing shared") << QString() << QString() << QString() << QString() << QString() << QString() << yt << false;
        // A sharer alone does not count as shared media. Here "u-2" is named for both video and
        // music, yet the links are empty or just spaces, so the request passes.
        QTest::newRow("blank links never block") << "" << "u-2" << "  " << "u-2" << QString() << QString() << mu << false;
        QTest::newRow("music over another's video") << "https://v/1" << "u-2" << QString() << QString() << QString() << QString() << mu << true;
        // Within one kind the sharer decides: my own video may be replaced by a new one, while the
        // same request over a video of "u-2" in the next row is a conflict.
        QTest::newRow("video over own video") << "https://v/1" << "me" << QString() << QString() << QString() << QString() << yt << false;
        QTest::newRow("video over another's video") << "https://v/1" << "u-2" << QString() << QString() << QString() << QString() << yt << true;
        // Across kinds the sharer makes no difference. Even my own music blocks a video, because
        // the two would play at once.
        QTest::newRow("video over own music") << QString() << QString() << "https://m/1" << "me" << QString() << QString() << yt << true;
        QTest::newRow("track over own track") << QString() << QString() << QString() << QString() << "spotify:1" << "me" << sp << false;
        QTest::newRow("track over own video") << "https://v/1" << "me" << QString() << QString() << QString() << QString() << sp << true;
        // With a link but no sharer, the comparison with "me" cannot succeed, so the video is
        // treated as someone else's and blocks.
        QTest::newRow("missing sharer is not me") << "https://v/1" << QString() << QString() << QString() << QString() << QString() << yt << true;
    }
    void sharedMediaGuard()
    {
        QFETCH(QString, youtube);
        QFETCH(QString, youtubeBy);
        QFETCH(QString, music);
        QFETCH(QString, musicBy);
        QFETCH(QString, spotify);
        QFETCH(QString, spotifyBy);
        QFETCH(int, requested);
        QFETCH(bool, conflict);
        // The test is isNull, not isEmpty: QString() becomes nullopt, while "" reaches the guard
        // as a link that is present but blank.
        auto opt = [](const QString& s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
        // Each pair is a link and its sharer, in the order video, music, track. "me" is the id of
        // the asking user that the sharers are compared with.
        QCOMPARE(hasSharedMediaConflict({opt(youtube), opt(youtubeBy)}, {opt(music), opt(musicBy)},
                                        {opt(spotify), opt(spotifyBy)}, QStringLiteral("me"),
                                        SharedMediaType(requested)),
                 conflict);
    }

    // The text is asked for again after the locale changes, so this also shows that it is looked
    // up at each call and not kept from the first one.
    void sharedMediaConflictMessageFollowsTheLocale()
    {
        QCOMPARE(sharedMediaConflictMessage(), QStringLiteral("Two media contents cannot be played at the same time"));
        setLocale("ar");
        QCOMPARE(sharedMediaConflictMessage(), QStringLiteral("لا يمكن تشغيل محتويان في نفس الوقت"));
    }

    // --- stop dialog ---

    void stopDialogInitialFlags_data()
    {
        QTest::addColumn<bool>("canUseMic");
        QTest::addColumn<bool>("serverCanUseMic");
        QTest::addColumn<bool>("stopped");
        // The speaking box is ticked unless both flags allow the microphone: true and true give
        // false, while the other three pairs give true.
        QTest::newRow("allowed, server allows") << true << true << false;
        QTest::newRow("allowed, server stopped") << true << false << true;
        QTest::newRow("not allowed, server allows") << false << true << true;
        QTest::newRow("not allowed, server stopped") << false << false << true;
    }
    void stopDialogInitialFlags()
    {
        QFETCH(bool, canUseMic);
        QFETCH(bool, serverCanUseMic);
        QFETCH(bool, stopped);
        RemoteUser target = member("u-9", "Omar");
        target.canUseMic = canUseMic;
        target.serverCanUseMic = serverCanUseMic;
        // The empty second argument is the send callback; these rows read the initial state and
        // never send.
        StopDialogController dialog(target, {});
        QCOMPARE(dialog.stopped().at(StopDialogController::Speaking), stopped);
    }

    // A click on a box, by the rank and spy flag of the acting user and the member's server stop.
    void stopDialogToggle_data()
    {
        QTest::addColumn<qint64>("ownStrong");
        QTest::addColumn<bool>("spy");
        QTest::addColumn<qint64>("stopStrong");
        QTest::addColumn<bool>("serverAllows");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("alert");
        // Rank 10 is below the 20 that set the stop, so the click has no effect and gives no
        // message either.
        QTest::newRow("outranked: nothing, no alert") << qint64(10) << false << qint64(20) << true << false << false;
        // Equal rank is enough: 20 against 20 changes the box, so the comparison is "at least",
        // not "greater than".
        QTest::newRow("equal rank, server allows") << qint64(20) << false << qint64(20) << true << true << false;
        // Rank alone does not lift a stop set by the server. 30 beats 20, but the server flag is
        // false, so the box stays as it was and an alert explains why.
        QTest::newRow("server stopped: alert") << qint64(30) << false << qint64(20) << false << false << true;
        // The spy flag overrides both obstacles at once, a rank of 0 against 20 and the server's
        // stop, and no alert appears.
        QTest::newRow("spy passes a server stop") << qint64(0) << true << qint64(20) << false << true << false;
    }
    void stopDialogToggle()
    {
        QFETCH(qint64, ownStrong);
        QFETCH(bool, spy);
        QFETCH(qint64, stopStrong);
        QFETCH(bool, serverAllows);
        QFETCH(bool, changes);
        QFETCH(bool, alert);
        setOwnUser(ownStrong, spy);
        RemoteUser target = member("u-9", "Omar");
        target.canUseCamera = true;
        target.serverCanUseCamera = serverAllows;
        target.stopStrongUseCamera = stopStrong;
        // Connected before the toggle so that the request is not missed. The signal is emitted
        // during the call, which is why the count can be read right after it, without waiting.
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        StopDialogController dialog(target, {});
        // The initial state differs by row: the camera counts as stopped already where the server
        // forbids it. Asking for the opposite of it makes every row request a real change.
        const bool before = dialog.stopped().at(StopDialogController::Camera);
        dialog.toggle(StopDialogController::Camera, !before);
        QCOMPARE(dialog.changed(), changes);
        QCOMPARE(dialog.stopped().at(StopDialogController::Camera), changes ? !before : before);
        QCOMPARE(dialogs.size(), alert ? 1 : 0);
        if (alert) {
            QCOMPARE(dialogs.at(0).at(0).toString(), CustomAlert::kDialogName);
            // The alert object travels inside the dialog's argument map as a plain QObject
            // pointer. The cast gives null if the entry is missing or of another type, so it is
            // verified before its text is read.
            auto* shown = qobject_cast<CustomAlert*>(dialogs.at(0).at(1).toMap().value("alert").value<QObject*>());
            QVERIFY(shown);
            QCOMPARE(shown->message(), StopDialogController::kServerStopText);
        }
        // A box can look disabled and still react. With rank 30 against 20 and a server stop,
        // (true and false) or false gives false, so it is greyed, yet the click above did raise
        // the alert.
        QCOMPARE(dialog.looksEnabled().at(StopDialogController::Camera),
                 (ownStrong >= stopStrong && serverAllows) || spy);
    }

    // The member may chat by the room's flag but not by the server's, so the box starts ticked and
    // unticking it meets the server stop. Spy and controller are made anew for each locale, so the
    // count of one belongs to that locale alone.
    void stopDialogPublicChatAlertIsTranslated()
    {
        setOwnUser(50, false);
        RemoteUser target = member("u-9", "Omar");
        target.canPublicChat = true;
        target.serverCanPublicChat = false;
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            setLocale(locale);
            QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
            StopDialogController dialog(target, {});
            dialog.toggle(StopDialogController::PublicChat, false);
            QCOMPARE(dialogs.size(), 1);
            auto* shown = qobject_cast<CustomAlert*>(dialogs.at(0).at(1).toMap().value("alert").value<QObject*>());
            QCOMPARE(shown->message(), locale == "ar" ? QStringLiteral("هذا المستخدم موقوف من السيرفر")
                                                      : QStringLiteral("User Banned From Server"));
            // The alert's button keeps its Arabic label in both locales; just the message follows
            // the interface language.
            QCOMPARE(shown->buttonText(), QStringLiteral("موافق"));
        }
    }

    // The room's and the meeting's forms side by side: size, corners, columns, the actions' colours
    // and the server-stop alert's colours; the meeting acts as its own user.
    void stopDialogForms_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("room") << false;
        QTest::newRow("meeting") << true;
    }
    void stopDialogForms()
    {
        QFETCH(bool, meeting);
        const RoomVariant& variant = meeting ? RoomVariant::meeting() : RoomVariant::publicRoom();
        // Rank 50 goes to the user who should act and 0 to the other one. If the dialog consulted
        // the wrong user, 0 would be below the stop rank of 20, the toggle would do nothing and
        // the expected alert would not appear.
        setOwnUser(meeting ? 0 : 50, false);
        RemoteUser meetingUser = member(QStringLiteral("own-m"), QStringLiteral("Supervisor"));
        meetingUser.strong = meeting ? 50 : 0;
        // The meeting has its own acting user beside the main one. It is set for the room form as
        // well, with rank 0, so that form has a wrong user it could pick.
        MainUserSession::instance().meetingUser = std::make_shared<RemoteUser>(meetingUser);
        RemoteUser target = member("u-9", "Omar");
        target.canUseMic = true;
        target.serverCanUseMic = false; // held by the server: the alert
        target.stopStrongUseMic = 20;
        const QColor background(QStringLiteral("#3949AB"));
        const QColor font(QStringLiteral("#FFEB3B"));

        StopDialogController* dialog = stopDialog(target, {}, variant, {background, font});
        // The newest popup of the host is the dialog just opened. QPointer turns null if the popup
        // is deleted on closing, hence the later checks of the form "gone or not open".
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(popup->property("width").toReal(), meeting ? 500.0 : 380.0);
        QQuickItem* send = DialogHostFixture::item(popup, "stopDialogSend");
        QQuickItem* decline = DialogHostFixture::item(popup, "stopDialogDecline");
        // The colours passed to stopDialog matter in the meeting alone. The room form is given the
        // same pair and must still show its fixed blue and white.
        QCOMPARE(send->property("fillColor").value<QColor>(), meeting ? background : QColor(QStringLiteral("#1E88E5")));
        QCOMPARE(send->property("labelColor").value<QColor>(), meeting ? font : QColor(Qt::white));
        QCOMPARE(decline->property("labelColor").value<QColor>(), meeting ? font : QColor(QStringLiteral("#1E88E5")));
        QCOMPARE(DialogHostFixture::item(popup, "stopDialogActions")->property("color").value<QColor>(),
                 meeting ? QColor(QStringLiteral("#EEEEEE")) : QColor(Qt::transparent));
        // Two columns in the meeting: private messages beside public messages; one column in the room.
        QQuickItem* publicBox = DialogHostFixture::item(popup, "stopBox0");
        QQuickItem* privateBox = DialogHostFixture::item(popup, "stopBox2");
        // Positions are meaningful only after the layout has run. Until then both boxes could
        // report the same place, and the meeting's comparison would pass for no reason.
        QTRY_VERIFY(publicBox->height() > 0);
        const QPointF a = publicBox->mapToScene(QPointF());
        const QPointF b = privateBox->mapToScene(QPointF());
        if (meeting)
            QCOMPARE(a.y(), b.y());
        else
            QVERIFY(b.y() > a.y());
        m_host->grab(meeting ? QStringLiteral("stop_dialog_meeting") : QStringLiteral("stop_dialog_room"));

        // The spy starts after the dialog itself has been requested, so a count of one means the
        // alert.
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        dialog->toggle(StopDialogController::Speaking, false);
        QCOMPARE(dialogs.size(), 1);
        auto* shown = qobject_cast<CustomAlert*>(dialogs.at(0).at(1).toMap().value("alert").value<QObject*>());
        QVERIFY(shown);
        QCOMPARE(shown->message(), StopDialogController::kServerStopText);
        QCOMPARE(shown->buttonColor(), meeting ? background : QColor(Qt::black));
        QCOMPARE(shown->buttonTextColor(), meeting ? font : QColor(Qt::white));
        // The host's newest name must be the alert's before last() is read, or the pointer could
        // still be the stop dialog.
        QTRY_COMPARE(m_host->names.last(), CustomAlert::kDialogName);
        QPointer<QObject> alert = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(alert));
        // The alert lies over the stop dialog, so it is dismissed and seen closed before "decline"
        // underneath is clicked.
        m_host->click(DialogHostFixture::item(alert, "customAlertButton"));
        QTRY_VERIFY(!alert || !DialogHostFixture::isOpen(alert));
        m_host->click(decline);
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        MainUserSession::instance().meetingUser.reset();
    }

    // The view: boxes as the member's state says, "Send" inert until a change, then one command.
    void stopDialogView()
    {
        // Rank 100 lies below the 300 that stopped the camera, so one dialog shows both a box that
        // can be changed and one that cannot.
        setOwnUser(100, false);
        setRoom();
        RemoteUser target = member("u-9", "Omar Khalid");
        target.canPublicChat = true;
        target.serverCanPublicChat = true;
        target.canPrivateChat = true;
        target.serverCanPrivateChat = true;
        target.canUseMic = false;
        target.serverCanUseMic = true;
        target.canUseCamera = true;
        target.serverCanUseCamera = false;
        target.stopStrongUseCamera = 300; // outranks the acting user: greyed out
        QList<AdminCommands> sent;
        QStringList console;
        // The sink writes into a local list, so the previous sink is kept here and put back once
        // the command has been sent; a line printed after this function returned would otherwise
        // go to a dead list.
        const ConsoleSink old = setConsoleSink([&](const QString& line) { console.append(line); });
        StopDialogController* dialog = stopDialog(target, [&](const AdminCommands& c) { sent.append(c); });
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(DialogHostFixture::item(popup, "stopDialogTitle")->property("text").toString(), QStringLiteral("Omar Khalid"));
        // The order is public messages, speaking, private messages, camera. Speaking is ticked
        // because the room's own flag is false, the camera because the server's is; the other two
        // have both flags true.
        const QList<bool> expected{false, true, false, true};
        for (int i = 0; i < 4; ++i) {
            QQuickItem* box = DialogHostFixture::item(popup, QStringLiteral("stopBox%1").arg(i));
            QVERIFY(box);
            QCOMPARE(box->property("checked").toBool(), expected.at(i));
            QCOMPARE(box->property("text").toString(), StopDialogController::labels().at(i));
        }
        // 0.4 is the look of a box the acting user cannot change, here because of rank 100 against
        // 300.
        QCOMPARE(DialogHostFixture::item(popup, "stopBox3")->opacity(), 0.4);
        QQuickItem* send = DialogHostFixture::item(popup, "stopDialogSend");
        QCOMPARE(send->property("label").toString(), QStringLiteral("Send"));
        QCOMPARE(DialogHostFixture::item(popup, "stopDialogDecline")->property("label").toString(), QStringLiteral("decline"));
        // Half opacity marks "Send" as inert while nothing has changed. The click that follows
        // must neither call the callback nor close the dialog.
        QCOMPARE(send->opacity(), 0.5);
        m_host->click(send);
        QVERIFY(sent.isEmpty());
        QVERIFY(DialogHostFixture::isOpen(popup));

        m_host->click(DialogHostFixture::item(popup, "stopBox3")); // outranked: nothing
        QCOMPARE(dialog->changed(), false);
        // This one change makes the dialog sendable. The view then has to follow the controller:
        // the box is ticked and "Send" gets full opacity.
        m_host->click(DialogHostFixture::item(popup, "stopBox0"));
        QVERIFY(DialogHostFixture::item(popup, "stopBox0")->property("checked").toBool());
        QCOMPARE(send->opacity(), 1.0);
        m_host->grab(QStringLiteral("stop_dialog_en"));
        m_host->click(send);
        setConsoleSink(old);
        QCOMPARE(sent.size(), 1);
        const AdminCommands& c = sent.first();
        QCOMPARE(c.type, QStringLiteral("stop"));
        QCOMPARE(c.roomId, QStringLiteral("room-1"));
        QCOMPARE(c.token, QStringLiteral("tok-own"));
        QCOMPARE(c.userId, QStringLiteral("u-9"));
        QCOMPARE(c.msg, QString());
        // The command carries stops, not permissions: true means stopped. Public chat is true from
        // the click, private chat stays false, and the microphone and camera keep the ticks they
        // opened with, so all four states are sent and not just the changed one.
        QCOMPARE(c.publicChat, true);
        QCOMPARE(c.privateChat, std::optional<bool>(false));
        QCOMPARE(c.mic, std::optional<bool>(true));
        QCOMPARE(c.camera, std::optional<bool>(true));
        QCOMPARE(c.isJoker, false);
        // contains() compares whole lines, so the printed text must match exactly, including the
        // missing space before "mic".
        QVERIFY(console.contains(QStringLiteral("private_chat: false, public_chat: true,mic: true, camera: true")));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));

        setLocale("ar");
        // The second opening is for the Arabic labels and for closing by "decline". Its callback
        // is empty, as nothing is sent.
        stopDialog(target, {});
        popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(DialogHostFixture::item(popup, "stopDialogSend")->property("label").toString(), QStringLiteral("ارسال"));
        QCOMPARE(DialogHostFixture::item(popup, "stopDialogDecline")->property("label").toString(), QStringLiteral("الغاء"));
        m_host->grab(QStringLiteral("stop_dialog_ar"));
        m_host->click(DialogHostFixture::item(popup, "stopDialogDecline"));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
    }

    // --- lock dialog ---

    void lockDialogClosedChoice_data()
    {
        QTest::addColumn<bool>("hasOwnUser");
        QTest::addColumn<qint64>("fileType"); // -1: no member file
        QTest::addColumn<bool>("spy");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no own user") << false << qint64(-1) << false << false;
        QTest::newRow("no member file") << true << qint64(-1) << false << false;
        // Type 15 is not enough to close the room while 100 is. lockDialogView adds that 20 is
        // refused too.
        QTest::newRow("admin file") << true << qint64(15) << false << false;
        QTest::newRow("owner file") << true << qint64(100) << false << true;
        // The spy flag replaces the owner's file, so the choice is allowed although there is no
        // member file at all.
        QTest::newRow("spy without file") << true << qint64(-1) << true << true;
    }
    void lockDialogClosedChoice()
    {
        QFETCH(bool, hasOwnUser);
        QFETCH(qint64, fileType);
        QFETCH(bool, spy);
        QFETCH(bool, allowed);
        // -1 becomes "no member file". In the first row no user is set, and the session stays as
        // init reset it.
        if (hasOwnUser)
            setOwnUser(15, spy, fileType < 0 ? std::nullopt : std::optional<qint64>(fileType));
        // Starting from status 2, "members only", keeps the outcomes apart: a refused choice
        // leaves 2, an allowed one gives 1, and neither can be mistaken for the default 0.
        setRoom(2, QStringLiteral("members only today"));
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        LockRoomDialogController dialog({});
        QCOMPARE(dialog.lockStatus(), 2);
        QCOMPARE(dialog.reason(), QStringLiteral("members only today"));
        dialog.choose(LockRoomDialogController::kClosed);
        QCOMPARE(dialog.lockStatus(), allowed ? 1 : 2);
        QCOMPARE(dialogs.size(), allowed ? 0 : 1);
        if (!allowed) {
            auto* shown = qobject_cast<CustomAlert*>(dialogs.at(0).at(1).toMap().value("alert").value<QObject*>());
            QCOMPARE(shown->message(), LockRoomDialogController::kOwnerOnlyText);
        }
        // Opening needs no owner's right. This runs after refused choices as well, and the status
        // still becomes 0.
        dialog.choose(LockRoomDialogController::kOpen);
        QCOMPARE(dialog.lockStatus(), 0);
    }

    void lockDialogView()
    {
        // A member file of type 20 lets this user work the dialog but not close the room, so the
        // view can show the refusal first and a successful save afterwards.
        setOwnUser(15, false, 20);
        setRoom(0, QString());
        QList<std::tuple<QString, QJsonObject, QString>> saved;
        // The callback records the request and gives no answer. The save therefore stays pending,
        // and the waiting dialog can be examined below.
        closeRoomDialog([&](const QString& roomId, const QJsonObject& info, const QString& token) {
            saved.append({roomId, info, token});
        });
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QVERIFY(DialogHostFixture::item(popup, "lockChoiceOpen")->property("checked").toBool());
        // Order: open, members only, the reason, closed.
        const qreal yOpen = DialogHostFixture::item(popup, "lockChoiceOpen")->mapToScene({0, 0}).y();
        const qreal yMembers = DialogHostFixture::item(popup, "lockChoiceMembers")->mapToScene({0, 0}).y();
        const qreal yReason = DialogHostFixture::item(popup, "lockReasonField")->mapToScene({0, 0}).y();
        const qreal yClosed = DialogHostFixture::item(popup, "lockChoiceClosed")->mapToScene({0, 0}).y();
        QVERIFY(yOpen < yMembers && yMembers < yReason && yReason < yClosed);

        m_host->click(DialogHostFixture::item(popup, "lockChoiceClosed"));
        // The refusal arrives as a second dialog on top, so the test waits for its name before
        // taking it as the newest popup.
        QTRY_COMPARE(m_host->names.last(), CustomAlert::kDialogName);
        QPointer<QObject> alert = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(alert));
        m_host->grab(QStringLiteral("lock_dialog_owner_only_alert"));
        m_host->click(DialogHostFixture::item(alert, "customAlertButton"));
        QTRY_VERIFY(!alert || !DialogHostFixture::isOpen(alert));
        // The choice buttons show the controller's status and not the last click: after the
        // refusal "closed" is unchecked again and "open" is still chosen.
        QVERIFY(!DialogHostFixture::item(popup, "lockChoiceClosed")->property("checked").toBool());
        QVERIFY(DialogHostFixture::item(popup, "lockChoiceOpen")->property("checked").toBool());

        m_host->click(DialogHostFixture::item(popup, "lockChoiceMembers"));
        QVERIFY(DialogHostFixture::item(popup, "lockChoiceMembers")->property("checked").toBool());
        QQuickItem* field = DialogHostFixture::item(popup, "lockReasonField");
        // The click gives the field the focus; without it the typed keys would go elsewhere.
        m_host->click(field);
        typeText(m_host->window, QStringLiteral("maintenance"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("maintenance"));
        m_host->grab(QStringLiteral("lock_dialog"));
        m_host->click(DialogHostFixture::item(popup, "lockRoomSave"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(std::get<0>(saved.first()), QStringLiteral("room-1"));
        // The status is sent as the string "2", not as a number. JSON values of different types
        // are unequal, so a change of type would fail here.
        QCOMPARE(std::get<1>(saved.first()),
                 (QJsonObject{{"lock_status", "2"}, {"lock_msg", "maintenance"}}));
        QCOMPARE(std::get<2>(saved.first()), QStringLiteral("tok-own"));
        // Saving does not close the lock dialog. A waiting dialog opens above it, and both stay
        // until the answer comes.
        QTRY_COMPARE(m_host->names.last(), LoadingDialogController::kDialogName);
        QPointer<QObject> loading = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(loading));
        // The waiting view ignores taps; the room controller's answer closes both.
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(DialogHostFixture::isOpen(loading));
        m_host->grab(QStringLiteral("lock_dialog_saving"));
        // Takes the place of the room's answer. One static call has to close the waiting dialog
        // and the lock dialog beneath it, with no pointer to either.
        LockRoomDialogController::closeOpenDialog();
        QTRY_VERIFY(!loading || !DialogHostFixture::isOpen(loading));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
    }

    void caretRule_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("after");
        // The rule moves the caret in a single case, when it stands exactly one place before the
        // end: 4 of 5 becomes 5.
        QTest::newRow("one before the end moves to the end") << 4 << 5 << 5;
        QTest::newRow("at the end stays") << 5 << 5 << 5;
        QTest::newRow("in the middle stays") << 2 << 5 << 2;
        // With length 0 "one before the end" would be -1, which the caret at 0 does not match, so
        // it stays at 0.
        QTest::newRow("empty text") << 0 << 0 << 0;
    }
    void caretRule()
    {
        QFETCH(int, caret);
        QFETCH(int, length);
        QFETCH(int, after);
        QCOMPARE(RoomDialogController::caretAfterTap(caret, length), after);
    }

    // --- ignoring and links ---

    // Each room toggles its own list, as its own user, on its own socket: a member ignored in the
    // public room is ignored anew in the meeting, and the public room's list stays as it was.
    void ignoreTwiceRestoresTheList_data()
    {
        QTest::addColumn<bool>("isMeeting");
        QTest::addColumn<bool>("withClient");
        QTest::newRow("public room") << false << true;
        QTest::newRow("meeting") << true << true;
        QTest::newRow("no media client") << false << false;
    }
    void ignoreTwiceRestoresTheList()
    {
        QFETCH(bool, isMeeting);
        QFETCH(bool, withClient);
        // Public and meeting identities are both present, "own-1" and "own-meeting", so the
        // payload check below can tell which one was used.
        setOwnUser(10, false);
        RemoteUser meetingSelf = member("own-meeting", "Supervisor");
        MainUserSession::instance().meetingUser = std::make_shared<RemoteUser>(meetingSelf);
        const RoomVariant& room = isMeeting ? RoomVariant::meeting() : RoomVariant::publicRoom();
        const RemoteUser sara = member("u-1", "Sara");
        const RemoteUser omar = member("u-2", "Omar");
        // The other room ignores Omar already.
        const QList<RemoteUser> other = {omar};
        // The list under test starts with Sara and the other one with Omar, the member about to be
        // toggled. A lookup in the wrong list would find Omar there and remove him instead of
        // adding him.
        RoomSession::instance().ignoredUsers = isMeeting ? other : QList<RemoteUser>{sara};
        RoomSession::instance().meetingIgnoredUsers = isMeeting ? QList<RemoteUser>{sara} : other;
        // A reference into the session, not a copy, so the comparisons after each call see the
        // live list.
        QList<RemoteUser>& list = room.ignoredUsers(RoomSession::instance());
        auto repo = std::make_shared<RecordingChatRepo>();
        ServiceManager manager(repo);
        RecordingRoomClientRepository client;
        QList<QList<RemoteUser>> updates;
        Toasts toasts;
        auto update = [&](const QList<RemoteUser>& l) { updates.append(l); };

        // The return value is the new state: true when the member is now ignored, false when the
        // second call has taken him off the list again.
        QVERIFY(ignoreUser(withClient ? &client : nullptr, omar, manager, update, room));
        QCOMPARE(list, (QList<RemoteUser>{sara, omar}));
        QVERIFY(!ignoreUser(withClient ? &client : nullptr, omar, manager, update, room));
        QCOMPARE(list, (QList<RemoteUser>{sara}));
        QCOMPARE(isMeeting ? RoomSession::instance().ignoredUsers : RoomSession::instance().meetingIgnoredUsers, other);
        // The callback receives the full list after each change, first with Omar and then without
        // him, not just the member concerned.
        QCOMPARE(updates, (QList<QList<RemoteUser>>{{sara, omar}, {sara}}));
        QCOMPARE(repo->emitted.size(), 2);
        // Both directions send the same event with the same payload. Nothing in it says "on" or
        // "off", so the two messages are told apart by their order alone.
        for (const auto& e : repo->emitted) {
            QCOMPARE(e.event, QStringLiteral("ignore-user"));
            QCOMPARE(e.isMeeting, isMeeting);
            QCOMPARE(e.payload.toObject(), (QJsonObject{{"userId", "u-2"}, {"myId", isMeeting ? "own-meeting" : "own-1"}}));
        }
        QCOMPARE(toasts.texts, (QStringList{"Ignore Mode Enabled", "Ignore Mode Disabled"}));
        // Ignoring switches the member's media off and the second call switches it on again.
        // Without a client both counts stay 0, while the list, the socket messages and the toasts
        // are handled as usual.
        QCOMPARE(client.count("disableConsumer"), withClient ? 1 : 0);
        QCOMPARE(client.count("enableConsumer"), withClient ? 1 : 0);
        // The media client is addressed by the member's name, "Omar", whereas the socket payload
        // uses the id "u-2".
        if (withClient)
            QCOMPARE(client.lastArgs("disableConsumer"), (QVariantList{"Omar"}));
    }

    void ignoreRemovesEveryEntryOfTheMember()
    {
        MainUserSession::resetForTests(); // no own user: "myId" is empty, nothing breaks
        const RemoteUser omar = member("u-2", "Omar");
        // Omar is listed twice around Sara. A single call removes both entries, leaving a size of
        // 1, so a duplicate cannot keep him ignored.
        RoomSession::instance().ignoredUsers = {omar, member("u-1", "Sara"), omar};
        auto repo = std::make_shared<RecordingChatRepo>();
        ServiceManager manager(repo);
        // Both the media client and the update callback are left out here, and the call has to
        // cope with a null pointer and an empty function.
        QVERIFY(!ignoreUser(nullptr, omar, manager, {}, RoomVariant::publicRoom()));
        QCOMPARE(RoomSession::instance().ignoredUsers.size(), 1);
        QCOMPARE(repo->emitted.first().payload.toObject().value("myId").toString(), QString());
    }

    // --- warning ---

    void warningDialogView()
    {
        QStringList received;
        // The callback is handed the dialog and reads the typed text from it. Sending does not
        // close the dialog, so the caller keeps a pointer to do that; QPointer notices if it has
        // been deleted meanwhile.
        QPointer<WarningDialogController> dialog =
            warningDialog([&](WarningDialogController& d) { received.append(d.text()); }, QColor("#263238"),
                          QColor("#6A1B9A"));
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(DialogHostFixture::item(popup, "warningDialogTitle")->property("text").toString(), QStringLiteral("ارسال تحذير"));
        QQuickItem* text = DialogHostFixture::item(popup, "warningDialogText");
        QCOMPARE(text->property("placeholderText").toString(), QStringLiteral("اكتب رسالة"));
        m_host->click(text);
        typeText(m_host->window, QStringLiteral("Please keep the chat polite"));
        m_host->grab(QStringLiteral("warning_dialog"));
        m_host->click(DialogHostFixture::item(popup, "warningDialogSend"));
        QCOMPARE(received, (QStringList{"Please keep the chat polite"}));
        // The caller closes it.
        QVERIFY(DialogHostFixture::isOpen(popup));
        QVERIFY(dialog);
        dialog->close();
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
    }

    // --- leaving ---

    // The leave question: its title strip with the server's logo, and "agree" and "decline" in
    // the interface's language; only "agree" leaves.
    void leaveConfirmDialogView_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("agree");
        QTest::addColumn<QString>("decline");
        QTest::newRow("en") << "en" << "agree" << "decline";
        QTest::newRow("ar") << "ar" << "موافق" << "الغاء";
    }
    void leaveConfirmDialogView()
    {
        QFETCH(QString, locale);
        QFETCH(QString, agree);
        QFETCH(QString, decline);
        setLocale(locale);
        // The dialog's width is passed as a share of the window, 1002 * 0.3 = 300.6, so the window
        // is set to the matching size first.
        m_host->resize(1002, 680);
        int left = 0;
        const QString question = QStringLiteral("هل تريد مغادرة الغرفة ؟");
        leaveConfirmDialog(question, QColor("#1565C0"), QColor("#0D47A1"), QColor("white"), 1002 * 0.3, [&left] { ++left; });
        QPointer<QObject> popup = m_host->lastNamed(LeaveConfirmDialogController::kDialogName);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(DialogHostFixture::item(popup, "leaveConfirmQuestion")->property("text").toString(), question);
        QVERIFY(DialogHostFixture::item(popup, "leaveConfirmTitleStrip")->isVisible());
        // The end of the address alone is compared, because it begins with a base whose port
        // changes from run to run. The picture need not load for this check.
        QVERIFY(DialogHostFixture::item(popup, "leaveConfirmLogo")->property("source").toUrl().toString().endsWith(
            QStringLiteral("/global/image?name=logo")));
        QCOMPARE(DialogHostFixture::item(popup, "leaveConfirmAgree")->property("text").toString(), agree);
        QCOMPARE(DialogHostFixture::item(popup, "leaveConfirmDecline")->property("text").toString(), decline);
        m_host->grab(QStringLiteral("leave_confirm_") + locale);
        m_host->click(DialogHostFixture::item(popup, "leaveConfirmDecline"));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // Closing by "decline" must not run the callback. The counter is read after the popup has
        // gone, so a late call would have had time to show.
        QCOMPARE(left, 0);

        leaveConfirmDialog(question, QColor("#1565C0"), QColor("#0D47A1"), QColor("white"), 1002 * 0.3, [&left] { ++left; });
        popup = m_host->lastNamed(LeaveConfirmDialogController::kDialogName);
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        m_host->click(DialogHostFixture::item(popup, "leaveConfirmAgree"));
        // "Agree" runs the callback during the click, before the popup is known to be closed; that
        // is why the count is compared without waiting.
        QCOMPARE(left, 1);
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
    }

    // --- report ---

    void reportDialogData_data()
    {
        QTest::addColumn<QString>("userName");   // null: not given
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("memberId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("type");
        // With no name or user id given, the title falls back to the display name "Omar Khalid"
        // and the report has type 1, told apart by the member id.
        QTest::newRow("file account") << QString() << QString() << "file-7" << "إبلاغ عن Omar Khalid" << 1;
        // A given name wins over the display name in the title, and with a user id the report has
        // type 2.
        QTest::newRow("member with a name") << "Omar" << "u-2" << QString() << "إبلاغ عن Omar" << 2;
    }
    void reportDialogData()
    {
        QFETCH(QString, userName);
        QFETCH(QString, userId);
        QFETCH(QString, memberId);
        QFETCH(QString, title);
        QFETCH(int, type);
        setOwnUser(10, false);
        auto opt = [](const QString& s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
        QVariantMap data;
        QString shownTitle;
        QString token;
        Toasts toasts;
        // The last argument replaces the real form: it stores what the form would receive and
        // answers true at once. The test can then check how the report is put together without any
        // view.
        QFuture<bool> done = reportDialog(QStringLiteral("room-1"), QStringLiteral("Omar Khalid"), QStringLiteral("tok-own"),
                                          opt(memberId), opt(userName), opt(userId),
                                          [&](const QVariantMap& d, const QString& t, const QString& title) {
                                              data = d;
                                              token = t;
                                              shownTitle = title;
                                              return QtFuture::makeReadyFuture(true);
                                          });
        QTRY_VERIFY(done.isFinished());
        QVERIFY(done.result());
        QCOMPARE(shownTitle, title);
        QCOMPARE(token, QStringLiteral("tok-own"));
        QCOMPARE(data.value("room_id").toString(), QStringLiteral("room-1"));
        QCOMPARE(data.value("type").toInt(), type);
        // toString() gives an empty text for both a null and an empty variant, so the null check
        // is separate: a user id that was not given must stay null in the report.
        QCOMPARE(data.value("user_id").isNull(), userId.isNull());
        QCOMPARE(data.value("user_id").toString(), userId);
        QCOMPARE(data.value("member_id").toString(), memberId);
        // The report names the reported member, never the reporter.
        QVERIFY(!data.values().contains(QVariant(QStringLiteral("own-1"))));
        // A true answer leads to exactly one toast, in Arabic although the locale is English here.
        QCOMPARE(toasts.texts, (QStringList{"تم إرسال البلاغ بنجاح"}));
    }

    void reportFormView()
    {
        setOwnUser(10, false);
        struct Sent {
            QVariantMap fields;
            int files = 0;
            QString token;
        };
        QList<Sent> sent;
        // Holds the answer to the latest send. The test keeps it and decides when and how the
        // server "replies", so the state while sending can be checked in between.
        std::shared_ptr<QPromise<VoidResult>> answer;
        // Each send gets a new promise, since a finished one cannot take another result. It is
        // started before its future is handed out, as QPromise expects before results are added.
        auto sender = [&](const QVariantMap& fields, const QList<PickedFile>& files, const QString& token) {
            sent.append({fields, int(files.size()), token});
            answer = std::make_shared<QPromise<VoidResult>>();
            answer->start();
            return answer->future();
        };
        const QVariantMap data{{"room_id", "room-1"}, {"user_id", "u-2"}, {"member_id", QVariant()}, {"type", 2}};
        // The future stays open for the life of the form. It ends with true after a successful
        // send and with false after cancelling; a refused send leaves it open.
        QFuture<bool> result = showReportDialog(data, QStringLiteral("tok-own"), QStringLiteral("إبلاغ عن Omar"), sender);
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        // The controller is reached through the popup's "dialog" property. Pictures are handed to
        // it directly below, so no file chooser has to open.
        auto* form = qobject_cast<ReportFormController*>(popup->property("dialog").value<QObject*>());
        QVERIFY(form);
        QCOMPARE(DialogHostFixture::item(popup, "reportFormTitle")->property("text").toString(), QStringLiteral("إبلاغ عن Omar"));
        QQuickItem* send = DialogHostFixture::item(popup, "reportFormSend");
        // An empty form cannot be sent.
        QVERIFY(!send->property("enabled").toBool());
        // A tap outside does not close it.
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(DialogHostFixture::isOpen(popup));

        QTemporaryDir pictures;
        QFile picture(pictures.filePath("shot.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(landscapePng(40, 30));
        picture.close();
        // A pick with a file that cannot be read adds nothing and says why.
        form->addPictures({QUrl::fromLocalFile(picture.fileName()), QUrl::fromLocalFile(pictures.filePath("missing.png"))});
        QCOMPARE(form->pictureNames(), QStringList());
        // An unreadable file is reported with the same text as one that is too large, the 5
        // megabyte limit.
        QCOMPARE(DialogHostFixture::item(popup, "reportFormError")->property("text").toString(),
                 QStringLiteral("الحد الأقصى للصورة 5 ميجابايت"));
        // The readable picture is accepted when picked alone, and the successful pick also clears
        // the earlier error.
        form->addPictures({QUrl::fromLocalFile(picture.fileName())});
        QCOMPARE(form->pictureNames(), (QStringList{"shot.png"}));
        QCOMPARE(DialogHostFixture::item(popup, "reportFormError")->property("text").toString(), QString());
        m_host->click(DialogHostFixture::item(popup, "reportFormReason"));
        // The spaces around the reason are deliberate: the message sent further down must be "spam
        // links", without them.
        typeText(m_host->window, QStringLiteral("  spam links  "));
        QTRY_VERIFY(send->property("enabled").toBool());
        m_host->grab(QStringLiteral("report_form"));
        m_host->click(send);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().fields.value("message").toString(), QStringLiteral("spam links"));
        QCOMPARE(sent.first().fields.value("user_id").toString(), QStringLiteral("u-2"));
        QCOMPARE(sent.first().files, 1);
        QCOMPARE(sent.first().token, QStringLiteral("tok-own"));
        QVERIFY(!send->property("enabled").toBool()); // while sending

        // A refusal is shown and the form stays open.
        answer->addResult(VoidResult::failure(QStringLiteral("تعذر إرسال البلاغ، حاول مجدداً")));
        answer->finish();
        QTRY_COMPARE(DialogHostFixture::item(popup, "reportFormError")->property("text").toString(),
                     QStringLiteral("تعذر إرسال البلاغ، حاول مجدداً"));
        QVERIFY(DialogHostFixture::isOpen(popup));
        // The caller hears nothing of a refusal, as the form handles it by itself and lets the
        // user try again.
        QVERIFY(!result.isFinished());
        m_host->grab(QStringLiteral("report_form_failed"));

        // The second attempt needs no retyping. It calls the sender again, which replaces the
        // promise in answer, so the success below belongs to this send.
        m_host->click(send);
        QCOMPARE(sent.size(), 2);
        answer->addResult(VoidResult::success({}));
        answer->finish();
        QTRY_VERIFY(result.isFinished());
        QVERIFY(result.result());
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));

        // Cancelling answers false.
        QFuture<bool> cancelled = showReportDialog(data, QStringLiteral("tok-own"), QStringLiteral("إبلاغ عن Omar"), sender);
        popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        m_host->click(DialogHostFixture::item(popup, "reportFormCancel"));
        QTRY_VERIFY(cancelled.isFinished());
        QVERIFY(!cancelled.result());
    }

    // --- game number and colours ---

    void gameNumberSendsAsTyped_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("isMeeting");
        QTest::addColumn<QString>("colorText");
        // The colour is sent as decimal red, green and blue joined by bars, so pure red is
        // "255|0|0".
        QTest::newRow("pure red") << "7" << QColor(255, 0, 0) << false << "255|0|0";
        QTest::newRow("empty number is sent too") << "" << QColor(Qt::black) << false << "0|0|0";
        // The number is free text: "12a" passes without a check for digits. This row also has to
        // reach the meeting's socket.
        QTest::newRow("meeting socket, letters as typed") << "12a" << QColor(10, 20, 30) << true << "10|20|30";
    }
    void gameNumberSendsAsTyped()
    {
        QFETCH(QString, number);
        QFETCH(QColor, color);
        QFETCH(bool, isMeeting);
        QFETCH(QString, colorText);
        // The dialog is not told which room it serves; it takes that from the session when
        // sending, and the flag must come back as the second argument of the sender.
        RoomSession::instance().setIsMeetingFlagOnly(isMeeting);
        auto holder = std::make_shared<GameColorHolder>();
        holder->setColor(color);
        QList<std::pair<QJsonObject, bool>> sent;
        // The host bundles what the dialogs need from the room: the shared game colour, a getter
        // for the font colour, a call after a colour change, and the sender.
        RoomDialogHost host{holder, [] { return QColor(Qt::white); }, [] {},
                            [&](const QJsonObject& p, bool m) { sent.append({p, m}); }};
        Toasts toasts;
        GameNumberDialogController dialog(host, QStringLiteral("3"), QStringLiteral("u-2"));
        // Replaces the "3" the dialog was created with, so the payload shows whether the current
        // text is sent or the initial one.
        dialog.setNumber(number);
        dialog.send();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().first,
                 (QJsonObject{{"user_id", "u-2"}, {"game_number", number}, {"game_number_color", colorText}}));
        QCOMPARE(sent.first().second, isMeeting);
        QCOMPARE(toasts.texts, (QStringList{GameNumberDialogController::kSentToast}));
    }

    void colorGridOpensThePicker_data()
    {
        QTest::addColumn<int>("swatch"); // -1: "المزيد من الالوان"
        QTest::newRow("first preset") << 0;
        // The index is worked out from the preset list, so the row still tests the last swatch
        // when colours are added.
        QTest::newRow("last preset") << int(GeneralInfo::msgColor.size() - 1);
        QTest::newRow("more colours") << -1;
    }
    void colorGridOpensThePicker()
    {
        QFETCH(int, swatch);
        const QColor font("#123456");
        // The sender is left empty, since choosing a colour does not send anything.
        RoomDialogHost host{std::make_shared<GameColorHolder>(), [font] { return font; }, [] {}, {}};
        QCOMPARE(ColorGridController::colors().size(), 28);
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        ColorGridController grid(host);
        // A preset opens the picker at that colour, while "more" opens it at the current font
        // colour, #123456 here. Either way one dialog is requested.
        swatch < 0 ? grid.more() : grid.pick(swatch);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().at(0).toString(), ColorPickerController::kDialogName);
        auto* picker = qobject_cast<ColorPickerController*>(dialogs.first().at(1).toMap().value("dialog").value<QObject*>());
        QVERIFY(picker);
        QCOMPARE(picker->color(), swatch < 0 ? font : GeneralInfo::msgColor.at(swatch));
    }

    // The whole path in views: number, colour row → grid → picker → "موافق" → the swatch follows.
    void gameNumberColourPathViews()
    {
        auto holder = std::make_shared<GameColorHolder>();
        int roomUpdates = 0;
        QList<QJsonObject> sent;
        RoomDialogHost host{holder, [] { return QColor("#0D47A1"); }, [&] { ++roomUpdates; },
                            [&](const QJsonObject& p, bool) { sent.append(p); }};
        // The first pass covers labels and cancelling: "42" is typed in each language and then
        // declined, and the sent list must still be empty after the loop.
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            setLocale(locale);
            setGameNumber(host, QString(), QStringLiteral("u-2"));
            QPointer<QObject> popup = m_host->last();
            QTRY_VERIFY(DialogHostFixture::isOpen(popup));
            QCOMPARE(DialogHostFixture::item(popup, "gameNumberTitle")->property("text").toString(),
                     locale == "ar" ? QStringLiteral("تعيين رقم اللعبة") : QStringLiteral("Assign game number"));
            QCOMPARE(DialogHostFixture::item(popup, "gameNumberSend")->property("label").toString(),
                     locale == "ar" ? QStringLiteral("ارسال") : QStringLiteral("Send"));
            m_host->click(DialogHostFixture::item(popup, "gameNumberField"));
            typeText(m_host->window, QStringLiteral("42"));
            m_host->grab(QStringLiteral("game_number_dialog_%1").arg(locale));
            m_host->click(DialogHostFixture::item(popup, "gameNumberDecline"));
            QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        }
        QVERIFY(sent.isEmpty());

        setGameNumber(host, QStringLiteral("5"), QStringLiteral("u-2"));
        QPointer<QObject> numberPopup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(numberPopup));
        QCOMPARE(DialogHostFixture::item(numberPopup, "gameNumberField")->property("text").toString(), QStringLiteral("5"));
        // A holder that no colour has been put into shows black.
        QCOMPARE(DialogHostFixture::item(numberPopup, "gameColorSwatch")->property("color").value<QColor>(), QColor(Qt::black));
        m_host->click(DialogHostFixture::item(numberPopup, "gameColorArea"));
        QPointer<QObject> grid = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(grid));
        // There are 28 swatches counted from 0, so the last one is 27.
        QVERIFY(DialogHostFixture::item(grid, "colorSwatch27"));
        m_host->grab(QStringLiteral("game_color_grid"));
        m_host->click(DialogHostFixture::item(grid, "colorSwatch3"));
        // The picker replaces the grid. Waiting for the grid to go first means that the host's
        // newest popup is the picker and not the grid itself.
        QTRY_VERIFY(!grid || !DialogHostFixture::isOpen(grid));
        QPointer<QObject> picker = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(picker));
        QCOMPARE(DialogHostFixture::item(picker, "colorPreview")->property("color").value<QColor>(), GeneralInfo::msgColor.at(3));
        // A press on the palette's left edge at mid height: red at half saturation.
        QQuickItem* palette = DialogHostFixture::item(picker, "colorPaletteArea");
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {},
                          palette->mapToScene(QPointF(0, palette->height() / 2)).toPoint());
        auto* pickerController = qobject_cast<ColorPickerController*>(picker->property("dialog").value<QObject*>());
        QCOMPARE(pickerController->color().hsvHue(), 0);
        // The press is rounded to a whole pixel, so half the palette's height gives a saturation
        // close to 0.5 but not always equal to it; the hue at x = 0 is exact.
        QVERIFY(qAbs(pickerController->saturation() - 0.5) < 0.02);
        m_host->grab(QStringLiteral("game_color_picker"));
        // The colour is read before accepting, because the picker and its controller may be gone
        // once it has closed.
        const QColor picked = pickerController->color();
        m_host->click(DialogHostFixture::item(picker, "colorPickerAccept"));
        QTRY_VERIFY(!picker || !DialogHostFixture::isOpen(picker));
        // Accepting writes to the shared holder and tells the room once. The number dialog, open
        // all the time, shows the new colour because it reads the same holder, and the payload
        // carries it as text.
        QCOMPARE(holder->color(), picked);
        QCOMPARE(roomUpdates, 1);
        QCOMPARE(DialogHostFixture::item(numberPopup, "gameColorSwatch")->property("color").value<QColor>(), picked);
        m_host->click(DialogHostFixture::item(numberPopup, "gameNumberSend"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("game_number").toString(), QStringLiteral("5"));
        QCOMPARE(sent.first().value("game_number_color").toString(), gameColorText(picked));
    }

    // --- attachment menu ---

    void attachmentMenuView()
    {
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            setLocale(locale);
            QStringList calls;
            // The last callback serves two tiles and gets true for audio, false for video.
            showAlert(false, [&] { calls.append("music"); }, [&] { calls.append("upload"); },
                      [&](bool audio) { calls.append(audio ? "audio" : "youtube"); });
            QPointer<QObject> popup = m_host->last();
            QTRY_VERIFY(DialogHostFixture::isOpen(popup));
            QCOMPARE(DialogHostFixture::item(popup, "tileMusicPlayer")->property("label").toString(),
                     locale == "ar" ? QStringLiteral("مشغل الموسيقي") : QStringLiteral("Music"));
            QVERIFY(DialogHostFixture::item(popup, "tileLudo")->isVisible());
            m_host->grab(QStringLiteral("attachment_menu_%1").arg(locale));
            m_host->click(DialogHostFixture::item(popup, "tileUploadImage"));
            m_host->click(DialogHostFixture::item(popup, "tileYoutube"));
            m_host->click(DialogHostFixture::item(popup, "tileAudio"));
            // These three tiles act during the click and leave the menu open, so they can be
            // pressed one after another. The music tile, next, closes the menu first.
            QCOMPARE(calls, (QStringList{"upload", "youtube", "audio"}));
            QVERIFY(DialogHostFixture::isOpen(popup));
            m_host->click(DialogHostFixture::item(popup, "tileMusicPlayer"));
            QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
            QCOMPARE(calls.size(), 3); // the player opens after the menu has gone
            QTRY_COMPARE(calls.size(), 4);
            QCOMPARE(calls.last(), QStringLiteral("music"));
        }
    }

    void attachmentMenuGames_data()
    {
        QTest::addColumn<bool>("isMeeting");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("public room") << false << false;
        QTest::newRow("meeting") << true << false;
        QTest::newRow("private chat") << false << true;
    }
    void attachmentMenuGames()
    {
        QFETCH(bool, isMeeting);
        QFETCH(bool, isPrivate);
        // The spy is connected before the menu opens, so the menu itself is the first request that
        // it counts.
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QSignalSpy routes(&NavigationService::instance(), &NavigationService::routePushed);
        showAlert(isMeeting, {}, {}, {}, isPrivate);
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QCOMPARE(DialogHostFixture::item(popup, "tileLudo")->isVisible(), !isPrivate);
        // Given nothing to do, the music and video tiles are not offered.
        for (const char* tile : {"tileYoutube", "tileAudio", "tileMusicPlayer"})
            QVERIFY2(!DialogHostFixture::item(popup, tile)->isVisible(), tile);
        if (!isPrivate) {
            m_host->click(DialogHostFixture::item(popup, "tileLudo"));
            QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
            // Two requests: the menu and then the ludo dialog. Ludo is asked for after the menu
            // has closed, hence the wait.
            QTRY_COMPARE(dialogs.size(), 2);
            QCOMPARE(dialogs.last().at(0).toString(), AttachmentMenuController::kLudoDialog);
            QCOMPARE(dialogs.last().at(1).toMap().value("isMeeting").toBool(), isMeeting);
            QCOMPARE(dialogs.last().at(1).toMap().value("heightFactor").toDouble(), 0.7);
            // Choosing a game closed the menu, so it is opened again for the next tile. In a
            // private chat there was no ludo tile to press and the first menu is still open.
            showAlert(isMeeting, {}, {}, {}, isPrivate);
            popup = m_host->last();
            QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        }
        m_host->click(DialogHostFixture::item(popup, "tileBilliards"));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // Billiards is a route, not a dialog, so it shows up in the other spy. It is offered in
        // all three rows, the private chat included.
        QTRY_COMPARE(routes.size(), 1);
        QCOMPARE(routes.first().at(0).toString(), AttachmentMenuController::kBilliardsRoute);
        const QVariantMap args = routes.first().at(1).toMap();
        QCOMPARE(args.value("isMeeting").toBool(), isMeeting);
        QCOMPARE(args.value("openOnline").toBool(), false);
        QCOMPARE(args.value("difficulty").toString(), QStringLiteral("medium"));
        // Takes the pushed route off the shared navigation service, so that the next row does not
        // start on top of it.
        NavigationService::instance().pop();
    }

    // --- message dialogs ---

    void popupWidths_data()
    {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("picture");
        // A width of 0 means that the window is not known yet; the dialog then gets its full 700
        // and does not collapse.
        QTest::newRow("unknown window") << qreal(0) << 700 << 620;
        // The picture leaves 36 of the dialog's width free: 600 - 36 = 564.
        QTest::newRow("600 wide spans the window") << qreal(600) << 600 << 564;
        // At 720 the dialog is wider than its usual 700, and the picture is held by its own limit:
        // 720 - 36 = 684, cut to 620.
        QTest::newRow("720 still spans") << qreal(720) << 720 << 620;
        QTest::newRow("wide window") << qreal(1280) << 700 << 620;
        QTest::newRow("narrow") << qreal(300) << 300 << 264;
    }
    void popupWidths()
    {
        QFETCH(qreal, window);
        QFETCH(int, dialog);
        QFETCH(int, picture);
        QCOMPARE(MessageShapeDialogController::dialogWidth(window), dialog);
        // The picture's limit depends on the dialog's width, not on the window's, so the expected
        // dialog value is fed in here.
        QCOMPARE(MessageShapeDialogController::pictureMaxWidth(dialog), picture);
    }

    void popupPictureAddress_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("shown");
        // "%1" marks the place of the port, which is known only while running and is filled in by
        // the test.
        QTest::newRow("relative path under the REST base") << "uploads/a.png" << "http://127.0.0.1:%1/uploads/a.png";
        QTest::newRow("https address") << "https://cdn.example.org/a.png" << "https://cdn.example.org/a.png";
        // A picture address from a message may lead to the web and nowhere else. A local file or
        // inline data gives an empty source, so nothing is loaded and no local path is opened.
        QTest::newRow("local file refused") << "file:///etc/passwd" << "";
        QTest::newRow("inline data refused") << "data:image/png;base64,AAAA" << "";
        QTest::newRow("blank") << "   " << "";
    }
    void popupPictureAddress()
    {
        QFETCH(QString, image);
        QFETCH(QString, shown);
        if (shown.contains("%1"))
            shown = shown.arg(m_pictures.port());
        // Building the dialog does not show it. This one is never shown, so the test owns it and
        // deletes it.
        std::unique_ptr<MessageShapeDialogController> dialog(
            messageShapeDialog("t", "m", Qt::blue, Qt::white, Qt::white, image));
        QCOMPARE(dialog->imageSource().toString(), shown);
    }

    void messageDialogView()
    {
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            setLocale(locale);
            MessageDialogController* dialog =
                messageDialog(QStringLiteral("Supervisor Lina"), QStringLiteral("الرجاء الالتزام بقوانين الغرفة - room rules apply"),
                              QColor("#FFF3E0"), QColor("#FFB74D"), QColor("#3E2723"));
            // The title's prefix is Arabic in both locales; the agree button below is what changes
            // with the language.
            QCOMPARE(dialog->title(), QStringLiteral("رسالة عامة من Supervisor Lina"));
            dialog->show();
            QPointer<QObject> popup = m_host->last();
            QTRY_VERIFY(DialogHostFixture::isOpen(popup));
            // The text gets a right-to-left mark in front and two spaces on either side. The mark
            // sets the direction of the line, so mixed Arabic and English keep their order.
            QCOMPARE(DialogHostFixture::item(popup, "messageDialogText")->property("text").toString(),
                     QStringLiteral("\u200F  الرجاء الالتزام بقوانين الغرفة - room rules apply  "));
            QCOMPARE(DialogHostFixture::item(popup, "messageDialogAgree")->property("label").toString(),
                     locale == "ar" ? QStringLiteral("موافق") : QStringLiteral("agree"));
            QCOMPARE(popup->property("width").toInt(), 500);
            m_host->grab(QStringLiteral("message_dialog_%1").arg(locale));
            m_host->click(DialogHostFixture::item(popup, "messageDialogAgree"));
            QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        }
    }

    void messageShapeDialogView_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withPicture");
        QTest::newRow("wide, text and picture") << 1000 << "عرض خاص لأعضاء الغرفة هذا الأسبوع" << true;
        // Three spaces count as no text: the text item must be hidden and the picture moves to the
        // top.
        QTest::newRow("600 wide, picture only") << 600 << "   " << true;
        QTest::newRow("text only") << 900 << "Welcome to the weekend contest" << false;
    }
    void messageShapeDialogView()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, text);
        QFETCH(bool, withPicture);
        // Resized before the dialog opens, because its width is expected to match the window: at
        // 600 it spans all of it.
        m_host->resize(windowWidth, 700);
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            setLocale(locale);
            messageShapeDialog(QStringLiteral("إعلان الإدارة"), text, QColor("#2E7D32"), Qt::white, Qt::white,
                               withPicture ? std::optional<QString>(QStringLiteral("pic.png")) : std::nullopt)
                ->show();
            QPointer<QObject> popup = m_host->last();
            QTRY_VERIFY(DialogHostFixture::isOpen(popup));
            QCOMPARE(popup->property("width").toInt(), MessageShapeDialogController::dialogWidth(windowWidth));
            QQuickItem* textItem = DialogHostFixture::item(popup, "messageShapeText");
            QQuickItem* picture = DialogHostFixture::item(popup, "messageShapePicture");
            QCOMPARE(textItem->isVisible(), !text.trimmed().isEmpty());
            QCOMPARE(picture->isVisible(), withPicture);
            if (withPicture) {
                // The picture item is a frame, and the image itself lies inside it. It comes over
                // HTTP from the local server, so its status has to be waited for.
                QQuickItem* image = findItem(picture, "broadcastImagePicture");
                QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
                QTRY_VERIFY(picture->width() > 0);
                // The half pixel allows for fractional sizes after scaling. In the 600 wide window
                // the limit is 564.
                QVERIFY(picture->width() <= MessageShapeDialogController::pictureMaxWidth(popup->property("width").toInt()) + 0.5);
                QVERIFY(picture->height() <= 420.5);
                // Without text the picture opens the body.
                const qreal bodyTop = DialogHostFixture::item(popup, "messageShapeBody")->mapToScene({0, 0}).y();
                const qreal pictureTop = picture->mapToScene({0, 0}).y();
                // With text, the picture starts below it after a gap of 18. Without text both tops
                // are equal, so the hidden item and its gap take no space.
                QCOMPARE(pictureTop - bodyTop, textItem->isVisible() ? textItem->height() + 18 : 0.0);
            }
            QCOMPARE(DialogHostFixture::item(popup, "messageShapeAgree")->property("label").toString(),
                     locale == "ar" ? QStringLiteral("موافق") : QStringLiteral("agree"));
            // Width, content and locale make the file name unique for each grab, for example
            // "message_shape_600_picture_en".
            m_host->grab(QStringLiteral("message_shape_%1_%2_%3")
                             .arg(windowWidth)
                             .arg(withPicture ? (text.trimmed().isEmpty() ? "picture" : "both") : "text", locale));
            m_host->click(DialogHostFixture::item(popup, "messageShapeAgree"));
            QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        }
    }

    void brokenPopupPictureShowsTheSign()
    {
        // The local server answers 404 for this name, so the load really fails and the sign for a
        // broken picture has to appear in its place.
        messageShapeDialog(QStringLiteral("إعلان"), QStringLiteral("نص"), Qt::darkGreen, Qt::white, Qt::white,
                           QStringLiteral("missing.png"))
            ->show();
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QQuickItem* picture = DialogHostFixture::item(popup, "messageShapePicture");
        QTRY_VERIFY(findItem(picture, "broadcastImageBroken")->isVisible());
        m_host->grab(QStringLiteral("message_shape_broken_picture"));
    }

    // --- picture preview ---

    void previewImageBeforeSend()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("picked.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(landscapePng(800, 450));
        file.close();
        QStringList calls;
        // The close test and the manual close both need the preview after show() has returned, and
        // it may delete itself when closed, so a guarded pointer is used.
        QPointer<PreviewImageBeforeSend> preview;
        preview = PreviewImageBeforeSend::show(file.fileName(), [&] { calls.append("close"); },
                                               [&] { calls.append("send"); });
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        QTRY_COMPARE(DialogHostFixture::item(popup, "previewPicture")->property("status").toInt(), 1);
        // The width is 60 percent of the 900 set by init, 540. The height may be at most 70
        // percent of 640, 448, with half a pixel of tolerance.
        QCOMPARE(popup->property("width").toReal(), 900 * 0.6);
        QVERIFY(popup->property("height").toReal() <= 640 * 0.7 + 0.5);
        // A tap outside must not dismiss the preview, so the choice between sending and closing
        // stays with its two buttons.
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(DialogHostFixture::isOpen(popup));
        m_host->grab(QStringLiteral("preview_image_before_send"));
        m_host->click(DialogHostFixture::item(popup, "previewSendArea"));
        QCOMPARE(calls, (QStringList{"send"}));
        QVERIFY(DialogHostFixture::isOpen(popup)); // the send box closes it
        preview->close();
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));

        calls.clear();
        // Captured by reference while still empty, because the popup exists only after show()
        // returns. It is set below, before the click that makes the callback read it.
        QPointer<QObject> shown;
        bool closedBeforeRun = false;
        preview = PreviewImageBeforeSend::show(file.fileName(), [&] {
            calls.append("close");
            // The order is recorded inside the callback, as after the click both steps are done
            // and it could no longer be seen which came first.
            closedBeforeRun = !DialogHostFixture::isOpen(shown);
        }, [&] { calls.append("send"); });
        shown = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(shown));
        m_host->click(DialogHostFixture::item(shown, "previewCloseArea"));
        QCOMPARE(calls, (QStringList{"close"}));
        // The preview was closed before the close operation ran (it picks another picture).
        QVERIFY(closedBeforeRun);
    }

    // --- sound files ---

    // Sounds land in one private folder of the run, once each, whatever the number of loads.
    void loadSoundReusesOnePrivateFile()
    {
        // result() waits for the copy to finish, so the loads run one after another and the second
        // one finds the first one's file.
        const QString a = loadSound(QStringLiteral("add.wav")).result().value();
        const QString b = loadSound(QStringLiteral("add.wav")).result().value();
        const QString other = loadSound(QStringLiteral("leave.wav")).result().value();
        QCOMPARE(a, b);
        QVERIFY(a.endsWith(QStringLiteral("/add.wav")));
        const QFileInfo file(a);
        const QFileInfo folder(file.absolutePath());
        QCOMPARE(QFileInfo(other).absolutePath(), folder.absoluteFilePath());
        // The sounds must sit in a folder of their own, not directly in the shared temporary
        // folder, and the permission check below demands that group and others have no access to
        // it.
        QVERIFY(folder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        // The filter matches any name containing "add.wav", so a leftover such as a renamed or
        // partial copy would be counted as well.
        QCOMPARE(QDir(folder.absoluteFilePath()).entryList(QDir::Files).filter(QStringLiteral("add.wav")).size(), 1);
        QFile asset(QDir(qEnvironmentVariable("MORVEX_DATA_DIR")).filePath("assets/sounds/add.wav"));
        QVERIFY(asset.open(QIODevice::ReadOnly));
        QFile copy(a);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The whole content is compared with the original, so a short or empty copy under the
        // right name would fail.
        QCOMPARE(copy.readAll(), asset.readAll());
    }

    void loadSoundFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing asset") << "nothing.wav";
        // This path leads to a sound that exists, so the failure comes from the folder part in the
        // name and not from a missing file.
        QTest::newRow("folder part") << "../sounds/add.wav";
        QTest::newRow("empty") << "";
    }
    void loadSoundFailures()
    {
        QFETCH(QString, name);
        // A failure comes back as a finished result with a text to show, so callers check the
        // result instead of waiting or catching.
        const Result<QString> result = loadSound(name).result();
        QVERIFY(result.isFailure());
        QVERIFY(!result.error().isEmpty());
    }
};

// Creates the application object that windows and QML need, then runs the slots. The class with
// Q_OBJECT is declared in this source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestRoomDialogs)
#include "tst_room_dialogs.moc"
