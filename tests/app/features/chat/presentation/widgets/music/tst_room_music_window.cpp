// The shared music in the room window, in the test backend's room: the window's member (B) sees
// the bar appear when another member (A) shares music, and follows A's pause; when the window's
// member shares, its owner bar appears and its pause reaches the backend for the public room.
// Screens in English and Arabic go to <build>/screens/.

#include "joined_room.h"
#include "tone_wav.h"

#include "core/localization/localization.h"
#include "core/widgets/fonts.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/widgets/music/mpv_music_audio_player.h"
#include "features/chat/presentation/widgets/music/music_floating_model.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/room_music_host.h"
#include "features/root/root_providers.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

// Runs two clients against one test backend: the member whose room window is on screen and a
// second one that has only a socket. init puts the shared objects in place (providers,
// localization, room context, music cubit, player factory) before a test calls load, which creates
// the page; cleanup takes the page down before them. Music started by one client reaches the other
// through the backend, so checks on the far side poll with a timeout. What the backend kept of the
// shared events is read through its control address. The plugin imports link the static QML
// modules into the test program.
Q_IMPORT_QML_PLUGIN(Morvex_RoomPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMusicPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// The folder lies beside the data directory: with MORVEX_DATA_DIR set to /b/data the result is
// /b/screens. mkpath also succeeds when the folder exists, so each picture can ask for the path
// again.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// The other member: a bare socket in the same room with its own music holder.
struct OtherMember {
    // Declared first because members are initialized in order of declaration: services takes repo,
    // and cubit takes both.
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::shared_ptr<ServiceManager> services = std::make_shared<ServiceManager>(repo);
    std::shared_ptr<DesktopMusicLinkCubit> cubit = std::make_shared<DesktopMusicLinkCubit>(repo, services);
    // Stays empty until the "started" event brings the backend's id for this member; enter uses
    // that change as its sign of success.
    QString id;

    // Joins room-1 as "A" and returns true once the backend has assigned an id, or false after 20
    // seconds without one.
    bool enter()
    {
        const SocketQuery query{{QStringLiteral("name"), QStringLiteral("A")},
                                {QStringLiteral("roomId"), QStringLiteral("room-1")},
                                {QStringLiteral("roomName"), QStringLiteral("room")},
                                {QStringLiteral("device"), QStringLiteral("dev-A")},
                                {QStringLiteral("rp"), QString()},
                                {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                {QStringLiteral("os"), QStringLiteral("linux")}};
        repo->connect(false, query, {});
        // The handler writes into this object through the captured this, so the member has to stay
        // at its address while its socket can deliver events. Missing objects along the path read
        // as an empty string, which leaves the wait below running.
        repo->onEvent(cubit.get(), QStringLiteral("started"), [this](const QJsonValue& p) {
            id = p.toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString();
        }, false);
        return QTest::qWaitFor([this] { return !id.isEmpty(); }, 20000);
    }
};

} // namespace

class TstRoomMusicWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;
    std::unique_ptr<JoinedRoom> m_room;
    // Shared with the DesktopMusicLinkCubit instance slot, so two references exist until cleanup
    // clears that slot and then this one.
    std::shared_ptr<DesktopMusicLinkCubit> m_cubit;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // A raw owning pointer. setParentItem gives the page a visual parent only, not a QObject
    // owner, so cleanup deletes it by hand.
    QQuickItem* m_page = nullptr;

    // Creates the room page in a fresh engine and window. It comes after init and after any change
    // of language, so that the page is built with the room context, music cubit and texts already
    // set.
    void load()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1002, 644);
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml")));
        // A component from a qrc address is loaded synchronously, so it is ready or in error here
        // without a wait, and errorString names the QML fault.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(m_page, qPrintable(component.errorString()));
        // Without a place under the content item the page would not be drawn in the window or
        // receive its mouse events.
        m_page->setParentItem(m_window->contentItem());
        m_window->show();
    }

    // Looks the item up by object name at each call and gives null when the page has none. The bar
    // exists from the start and is hidden while no music is shared.
    QQuickItem* bar() const { return m_page->findChild<QQuickItem*>(QStringLiteral("roomMusicPlayer")); }
    // Null has two causes: no bar, or a bar whose model property holds no model, as after the
    // music is closed. Polling conditions therefore test model() before they use it.
    MusicFloatingModel* model() const
    {
        QQuickItem* player = bar();
        return player ? player->property("model").value<MusicFloatingModel*>() : nullptr;
    }

    // Fetches the kept events anew at each call and filters them by name in the backend's order,
    // so a caller can poll the size and take last() for the latest entry of that order.
    QJsonArray sharedEvents(const QString& name) const
    {
        QJsonArray out;
        const QJsonObject kept = m_backend->control("GET", QStringLiteral("/__test/share/music")).toObject();
        for (const QJsonValue& e : kept.value(QStringLiteral("events")).toArray())
            if (e.toObject().value(QStringLiteral("event")).toString() == name)
                out.append(e);
        return out;
    }

    void grab(const QString& name)
    {
        // Gives the scene 300 ms to settle, so that the picture does not catch a half-finished
        // change.
        QTest::qWait(300);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    // One backend serves the whole class; init resets it before each test and data row instead of
    // starting another.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        Fonts::install();
    }

    void init()
    {
        m_backend->control("POST", "/__test/reset");
        JoinedRoom::resetStores();
        JoinedRoom::pointAt(*m_backend);
        RootProviders& providers = RootProviders::instance();
        // The old cubits go before three new ones are registered, so a row does not begin with
        // room state left by the row before.
        providers.clear();
        providers.fresh<IsLeftCubit>(QStringLiteral("IsLeftCubit"));
        providers.fresh<RoomReqCubit>(QStringLiteral("RoomReqCubit"));
        providers.fresh<RoomTitleCubit>(QStringLiteral("RoomTitleCubit"));
        m_dir = std::make_unique<QTemporaryDir>();
        // The settings file lives in the temporary directory, which keeps the tester's own
        // preferences out of the run. Localization gets a plain pointer to it, so m_prefs has to
        // outlive m_loc.
        m_prefs = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        // English is fixed here so that the system's language has no influence; the owner test
        // initializes again with its own row's language.
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
        RoomContext::setCurrent(m_room->bloc.get());
        // The window's holder listens on the window member's own socket.
        m_cubit = std::make_shared<DesktopMusicLinkCubit>(m_room->repo, std::make_shared<ServiceManager>(m_room->repo));
        DesktopMusicLinkCubit::setInstance(m_cubit);
        // playerFactory returns a reference, so this assignment replaces the factory itself. The
        // player is a real mpv one with the "null" audio output, which plays without a sound
        // device, and it is in place before load creates the page.
        RoomMusicHost::playerFactory() = [] {
            return std::make_unique<MpvMusicAudioPlayer>(QStringLiteral("null"), SystemSettings::instance().restBase());
        };
    }

    void cleanup()
    {
        // The page goes first, while the window that shows it and the engine that runs its QML
        // still exist. Deleting null does nothing, so a test that ended before load needs no
        // special case.
        delete m_page;
        m_page = nullptr;
        m_window.reset();
        m_engine.reset();
        RoomContext::setCurrent(nullptr);
        if (m_room)
            m_room->leave();
        m_room.reset();
        // Clears the shared slot before the test's own reference, so no later page can pick up a
        // cubit tied to the room that has just been left.
        DesktopMusicLinkCubit::setInstance(nullptr);
        m_cubit.reset();
        RootProviders::instance().clear();
        Localization::setCurrent(nullptr);
        m_loc.reset();
        m_prefs.reset();
        m_dir.reset();
    }

    // The link names a file that the test does not upload, so the checks follow the shared record
    // (visible, owner, paused, closed) and not playback.
    void othersMusicShowsTheMembersBarAndFollowsPause()
    {
        OtherMember a;
        QVERIFY(a.enter());
        load();
        QVERIFY(bar());
        QVERIFY(!bar()->isVisible());

        a.services->shareMusic(QJsonObject{{QStringLiteral("link"), QStringLiteral("uploads/music/none.wav")},
                                           {QStringLiteral("playbackMode"), QStringLiteral("single")}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), 10000);
        QVERIFY(model());
        QVERIFY(!model()->owner());
        QVERIFY(!model()->sharedPaused());
        QVERIFY(!m_page->findChild<QQuickItem*>(QStringLiteral("musicOwnerBar"))->isVisible());
        grab(QStringLiteral("room_music_member_en"));

        a.cubit->pauseMusic(1000, false);
        // The pause travels from A's cubit through the backend to the window, hence the long wait.
        QTRY_VERIFY_WITH_TIMEOUT(model() && model()->sharedPaused(), 10000);

        a.cubit->closeMusic(false);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->isVisible(), 10000);
        // Closing hides the bar and also takes its model away, while the bar item itself stays in
        // the page.
        QVERIFY(!model());
    }

    // The code serves twice: as the locale name given to QLocale and as the ending of the
    // picture's file name.
    void ownMusicShowsTheOwnerBarAndItsPauseReachesTheRoom_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }

    void ownMusicShowsTheOwnerBarAndItsPauseReachesTheRoom()
    {
        QFETCH(QString, language);
        // Replaces init's English before load, so the page is created in the row's language.
        QVERIFY(m_loc->initialize(QLocale(language)).isSuccess());
        OtherMember a;
        QVERIFY(a.enter());
        load();

        // What the share menu sends once the file is uploaded.
        const QString file = m_dir->filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeTone(file, 30, 440));
        auto fetcher = std::make_shared<ChatFetcherImpl>();
        auto upload = fetcher->uploadMusic({}, {}, file, MainUserSession::instance().user->token);
        // uploadMusic answers with a future. The polling keeps the event loop running until it is
        // finished, and only then is result() read, which would otherwise block.
        QTRY_VERIFY_WITH_TIMEOUT(upload.isFinished(), 20000);
        QVERIFY(upload.result().isSuccess());
        m_room->bloc->serviceManager().shareMusic(
            QJsonObject{{QStringLiteral("link"), upload.result().value()},
                        {QStringLiteral("playbackMode"), QStringLiteral("single")}}, false);
        // All three have to hold at once: the bar can be there before the model knows that the
        // music belongs to the window's own member.
        QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible() && model() && model()->owner(), 10000);
        // A's record names the window's member as the sharer, which proves that the share went
        // through the backend and did not stay local.
        QTRY_COMPARE_WITH_TIMEOUT(a.cubit->widgetMusicState().userId, std::optional<QString>(m_room->ownId), 10000);
        QTRY_VERIFY(m_page->findChild<QQuickItem*>(QStringLiteral("musicOwnerBar"))->isVisible());
        grab(QStringLiteral("room_music_owner_") + language);

        // The bar's play/pause once the file plays: the pause goes to the public room and comes
        // back to the other member as a paused record.
        QTRY_VERIFY_WITH_TIMEOUT(model()->playing(), 15000);
        // Counted before the click so that only a new event ends the wait: with 0 kept pauses the
        // condition needs at least 1, with 2 it needs 3.
        const int before = sharedEvents(QStringLiteral("music-paused")).size();
        QQuickItem* button = m_page->findChild<QQuickItem*>(QStringLiteral("musicPlayPause"));
        QVERIFY(button);
        // mouseClick expects window coordinates, so the middle of the button is mapped from the
        // button's own coordinates to the scene first.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(sharedEvents(QStringLiteral("music-paused")).size() > before, 10000);
        const QJsonObject sent = sharedEvents(QStringLiteral("music-paused")).last().toObject();
        // The default of true makes a missing flag fail the comparison; only an explicit false
        // passes as the public room.
        QCOMPARE(sent.value(QStringLiteral("isMeeting")).toBool(true), false);
        QCOMPARE(sent.value(QStringLiteral("payload")).toObject().value(QStringLiteral("link")).toObject()
                     .value(QStringLiteral("paused")).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(a.cubit->widgetMusicState().isPaused(), 10000);
        QVERIFY(!model()->playing());
    }
};

// Creates the application object that windows and QML need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstRoomMusicWindow)
#include "tst_room_music_window.moc"
