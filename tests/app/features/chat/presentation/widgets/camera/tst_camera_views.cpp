// The camera views in a room that the test backend runs: the pinned strip of the own camera with
// its request banners, the floating viewers with their states and self-closing, and the camera
// choice. Every view is grabbed in English and Arabic into <build>/screens.

#include "core/localization/localization.h"
#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/camera/camera_selection.h"
#include "features/chat/presentation/widgets/camera/camera_viewer_controller.h"
#include "features/chat/presentation/widgets/camera/pinned_camera_preview_model.h"
#include "features/peers/peers_bloc.h"

#include "camera_test_window.h"
#include "joined_room.h"
#include "quick_probe.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// A QML module linked statically is found only if its plugin is referenced from code. Without
// these three lines the "import Morvex.RoomCamera" in the QML snippets below could fail at run
// time.
Q_IMPORT_QML_PLUGIN(Morvex_RoomCameraPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace Qt::StringLiterals;

// Each test plays three sides: m_manager and mouse clicks act for the local member, serverEmits()
// brings what other members send, and addPeer()/addVideo() stand for arriving media. Results are
// read from the visible QML items, from CameraRoomState and from the events the backend received.
// The backend, engine and manager last for the whole run; the room, client and window belong to
// one test. Effects that cross the socket or the QML bindings need the QTRY macros, which keep the
// event loop running while they wait.
class TstCameraViews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_localization, which gets its raw pointer: members are destroyed in reverse
    // order, so the settings outlive their user.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<JoinedRoom> m_room;
    std::shared_ptr<DesktopCameraBroadcastManager> m_manager;
    // Takes the place of a real media client. Its peers bloc is filled by the tests and its calls
    // are counted. init() makes a new one, so neither carries over between tests.
    std::shared_ptr<RecordingRoomClientRepository> m_client;
    std::unique_ptr<QQmlEngine> m_engine;
    // Null until show() succeeds. shown(), all(), click() and grab() dereference it, so a test
    // must call show() first.
    std::unique_ptr<QQuickWindow> m_window;

    // The same flag value that init() passes to ensureRegistered(), so tests read and change the
    // state of the room the manager is bound to.
    CameraRoomState& chat() { return CameraRoomState::of(false); }
    QQuickItem* shown(const QString& name) { return quick_probe::shown(m_window->contentItem(), name); }
    // Hidden items stay in the item tree, so they are filtered out here; otherwise the counts of
    // banners or frames would include them. Calling first() or last() on an empty result is
    // invalid, so tests wait for a size before they pick an item.
    QList<QQuickItem*> all(const QString& name)
    {
        QList<QQuickItem*> out;
        quick_probe::collect(m_window->contentItem(), name, out);
        out.erase(std::remove_if(out.begin(), out.end(), [](QQuickItem* i) { return !i->isVisible(); }), out.end());
        return out;
    }

    bool show(const QByteArray& qml, int width, int height)
    {
        // Replacing the window destroys the previous one, so item pointers taken from it must not
        // be used after another show().
        m_window = showQml(*m_engine, qml, width, height);
        return m_window != nullptr;
    }

    void click(QQuickItem* target)
    {
        // By default a failing QVERIFY returns from this helper only. The null target is not
        // dereferenced and the failure is recorded, but the calling test carries on with its next
        // line. The same holds for grab() and grabBoth().
        QVERIFY(target);
        // mouseClick() wants window coordinates, so the item's centre is mapped to the scene: a
        // 40x20 item at (100, 50) is clicked at (120, 60).
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
    }

    void grab(const QString& name)
    {
        // Runs the event loop briefly so that bindings and layout changed just before, such as a
        // new locale, can settle before the picture is taken.
        QTest::qWait(100);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(quick_probe::screensDir()).filePath(name + u".png"_s)));
    }

    // Grabs the view in English and then in Arabic, and leaves English on.
    void grabBoth(const QString& name)
    {
        QVERIFY(m_localization->setLocale(u"en"_s));
        grab(name + u"-en"_s);
        QVERIFY(m_localization->setLocale(u"ar"_s));
        grab(name + u"-ar"_s);
        // Later checks compare English texts such as "Connecting...", so staying in Arabic would
        // make them fail.
        QVERIFY(m_localization->setLocale(u"en"_s));
    }

    // The first argument of every such event from this room's own socket, in the order of the
    // backend's log, so last() is the newest. An entry whose args are [{"accepted": true}] comes
    // out as {"accepted": true}.
    QJsonArray sent(const QString& event)
    {
        QJsonArray out;
        for (const QJsonValue& entry : m_room->received(event)) {
            const QJsonObject e = entry.toObject();
            if (e.value("socketId"_L1).toString() == m_room->socketId)
                out.append(e.value("args"_L1).toArray().first());
        }
        return out;
    }

    // A missing item gives an empty string, so a QTRY comparison keeps polling until the item
    // appears instead of crashing.
    QString text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

    PeersBloc& peers() { return *m_client->peersBloc(); }
    void addPeer(const QString& id, const QString& displayName)
    {
        peers().add(PeerAdd{QJsonObject{{"id", id}, {"displayName", displayName}, {"device", QJsonObject{}}}});
    }
    // Only the id and the kind are set and no track is attached: these tests need the viewer to
    // notice a video consumer, not to decode frames.
    void addVideo(const QString& peerId, const QString& consumerId)
    {
        PeerConsumer consumer;
        consumer.id = consumerId;
        consumer.kind = u"video"_s;
        peers().add(PeerAddConsumer{consumer, peerId});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings file lives in the temporary directory, so switching locales does not touch
        // the preferences of whoever runs the tests.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale(u"en"_s));
        Localization::setCurrent(m_localization.get());
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        // One manager for the run, as in the program; each test binds it to its room.
        DesktopCameraBroadcastManager::Hooks hooks;
        // The answer is an already finished future with one made-up camera, so starting a
        // broadcast does not depend on the machine's devices.
        hooks.enumerateCameras = [] { return QtFuture::makeReadyFuture(QList<CameraDeviceInfo>{{u"cam-1"_s, u"Cam"_s}}); };
        m_manager = std::make_shared<DesktopCameraBroadcastManager>(hooks);
        DesktopCameraBroadcastManager::setInstance(m_manager);
    }

    void cleanupTestCase()
    {
        // The window goes before the engine that its QML items came from. The global manager and
        // localization pointers are then cleared, because the objects behind them die with this
        // run and would leave the pointers dangling.
        m_window.reset();
        m_engine.reset();
        DesktopCameraBroadcastManager::setInstance(nullptr);
        m_manager.reset();
        Localization::setCurrent(nullptr);
    }

    void init()
    {
        // The order matters: backend, stores and camera states are emptied before the room is
        // built, the manager is set on the room before enter(), and registration comes last
        // because it takes the service manager of the entered room.
        QVERIFY(m_backend->control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        CameraRoomState::of(false).clear();
        CameraRoomState::of(true).clear();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        m_room->cameras = m_manager;
        QVERIFY(m_room->enter());
        m_client = std::make_shared<RecordingRoomClientRepository>();
        m_manager->ensureRegistered(false, m_client, m_room->bloc->serviceManager());
        // Drops what entering the room has sent, so that the event counts in the tests start from
        // zero.
        m_backend->control("DELETE", "/__test/received");
    }

    void cleanup()
    {
        // The views go first, while the manager and room they show still exist. The manager is
        // then unbound before the room is left and destroyed.
        m_window.reset();
        m_manager->unregister();
        m_room->leave();
        m_room.reset();
        m_client.reset();
    }

    // ---- pinned preview ------------------------------------------------------------------------

    void pinnedPreview()
    {
        // Only "u-b" has an entry here; "u-c" and "u-d" ask without being listed among the joined
        // users.
        RoomSession::instance().joinedUsers = {RemoteUser::fromJson(QJsonObject{
            {"_id", "u-b"}, {"username", "Bea"}, {"user_color", "255|0|0"}})};
        QVERIFY(show("import QtQuick\nimport Morvex.RoomCamera\nItem { PinnedCameraPreview { width: parent.width;"
                     " themeColor: \"#6A1B9A\" } }",
                     640, 330));
        QQuickItem* preview = quick_probe::shown(m_window->contentItem(), u"pinnedCameraStrip"_s);
        QVERIFY2(!preview, "no strip while the own camera is off");

        m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"pinnedCameraStrip"_s), 5000);
        // No picture yet: the spinner, and the controls already work.
        QVERIFY(shown(u"pinnedCameraSpinner"_s));
        // The name is derived from the id: "u-b" loses its first two characters and is upper-cased
        // to "B".
        for (const char* id : {"u-b", "u-c", "u-d"})
            m_room->serverEmits(u"camera-view-request"_s, QJsonObject{{"requesterId", id}, {"requesterName", QString::fromLatin1(id).mid(2).toUpper()}});
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraRequestBanner"_s).size(), 3, 5000);
        // Answered through the manager rather than the banner: the banner must also go when the
        // decision is made elsewhere.
        m_manager->handleViewResponse(u"u-d"_s, true);
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraRequestBanner"_s).size(), 2, 5000);
        grabBoth(u"camera-pinned-preview"_s);

        // Allow answers; Ignore answers nobody.
        click(all(u"cameraRequestAllow"_s).first());
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraRequestBanner"_s).size(), 1, 5000);
        click(shown(u"cameraRequestIgnore"_s));
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraRequestBanner"_s).size(), 0, 5000);
        // The two answers are "u-d" through the manager and "u-b" through Allow, the first banner
        // because its request came first. "u-c" was ignored and adds none, yet it must leave the
        // pending list too.
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-response"_s).size(), 2, 5000);
        QCOMPARE(sent(u"camera-view-response"_s).last().toObject(),
                 (QJsonObject{{"requesterId", "u-b"}, {"accepted", true}}));
        QVERIFY(chat().pendingRequests().isEmpty());
        QCOMPARE(chat().acceptedViewers().size(), 2);

        // Pause swaps the button's picture and covers the picture; resume reverses both.
        QQuickItem* pause = shown(u"pinnedCameraPause"_s);
        QVERIFY(pause->property("source").toString().endsWith("Camera_pause.png"_L1));
        click(pause);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"pinnedCameraPaused"_s), 5000);
        QVERIFY(pause->property("source").toString().endsWith("Camera_continued.png"_L1));
        grabBoth(u"camera-pinned-preview-paused"_s);
        click(pause);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"pinnedCameraPaused"_s), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-resume"_s).size(), 1, 5000);
        // No waiting is needed: the pause was sent before the resume on the same socket, and the
        // resume has already arrived.
        QCOMPARE(sent(u"camera-pause"_s).size(), 1);
        click(shown(u"pinnedCameraSwitch"_s));
        QCOMPARE(m_client->count(u"switchCamera"_s), 1);

        // A viewer's close control removes it and answers no.
        click(all(u"pinnedViewerRemove"_s).first());
        // Two viewers were accepted, so one remains. The removal is sent as a third response, this
        // time with accepted set to false.
        QTRY_COMPARE_WITH_TIMEOUT(chat().acceptedViewers().size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-response"_s).size(), 3, 5000);
        QCOMPARE(sent(u"camera-view-response"_s).last().toObject().value("accepted"_L1), QJsonValue(false));

        m_manager->stopBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"pinnedCameraStrip"_s), 5000);
    }

    // The height is held between 100 and 200. Dragging by -30 at the minimum is dropped, not
    // remembered, so the following +70 gives 170 and not 140; +500 then stops at 200.
    void stripHeightIsHeld()
    {
        PinnedCameraPreviewModel model;
        QCOMPARE(model.stripHeight(), 100.0);
        model.dragBy(-30);
        QCOMPARE(model.stripHeight(), 100.0);
        model.dragBy(70);
        QCOMPARE(model.stripHeight(), 170.0);
        model.dragBy(500);
        QCOMPARE(model.stripHeight(), 200.0);
    }

    void userColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<QColor>("color");
        const QColor fallback = QColor::fromRgbF(0, 0, 0, 0.87f);
        QTest::newRow("red") << u"255|0|0"_s << true << QColor(255, 0, 0);
        // Each part keeps its low 8 bits: 256 becomes 0, 257 becomes 1 and 10 stays. The fourth
        // part is ignored, even though it is not a number.
        QTest::newRow("low 8 bits") << u"256|257|10|x"_s << true << QColor(0, 1, 10);
        QTest::newRow("two parts") << u"255|0"_s << true << fallback;
        // One part that is not a whole number discards the entire colour, not just that channel.
        QTest::newRow("not whole") << u"255|0.5|0"_s << true << fallback;
        QTest::newRow("empty") << QString() << true << fallback;
        QTest::newRow("no user") << u"255|0|0"_s << false << fallback;
    }

    void userColor()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasUser);
        QFETCH(QColor, color);
        // An absent user is passed as nullopt, which is a different input from a user whose colour
        // text is empty; both give the fallback.
        QCOMPARE(PinnedCameraPreviewModel::userColor(hasUser ? std::optional(text) : std::nullopt), color);
    }

    // ---- floating viewers ----------------------------------------------------------------------

    void viewerStates()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomCamera\nItem { CameraViewerLayer { anchors.fill: parent } }",
                     520, 420));
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        m_manager->requestToViewCamera(u"u-c"_s, u"Cem"_s);
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraViewer"_s).size(), 2, 5000);
        // Frames are told apart by the order in which they were requested, Ann first. Both
        // pointers are kept for the whole test, so later steps can look inside one particular
        // frame.
        QQuickItem* ann = all(u"cameraViewer"_s).first();
        QQuickItem* cem = all(u"cameraViewer"_s).last();
        cem->setX(260);
        QCOMPARE(text(quick_probe::shown(ann, u"cameraViewerText"_s)), u"Requesting..."_s);
        grabBoth(u"camera-viewer-requesting"_s);

        m_room->serverEmits(u"camera-view-response"_s,
                            QJsonObject{{"accepted", true}, {"broadcasterId", "u-a"}, {"broadcasterName", "Ann"}, {"producerId", "p1"}});
        QTRY_COMPARE_WITH_TIMEOUT(text(quick_probe::shown(ann, u"cameraViewerText"_s)), u"Connecting..."_s, 5000);
        // The broadcaster's picture arrives, found by its display name with blanks around it.
        addPeer(u"peer-9"_s, u"  Ann "_s);
        // The peer id "peer-9" differs from the broadcaster id "u-a", so only the name can link
        // this video to Ann's frame.
        addVideo(u"peer-9"_s, u"v1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(ann, u"cameraViewerPicture"_s), 5000);
        // Paused cameras are listed by user id, while request statuses and open viewers are keyed
        // by display name.
        chat().setPausedCameras({u"u-a"_s});
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(ann, u"cameraViewerPaused"_s), 5000);
        // This refusal carries no broadcaster id, so Cem's frame has to be found by name. It
        // closes 2 s after being refused, and the grabs below must be done within that time.
        m_room->serverEmits(u"camera-view-response"_s, QJsonObject{{"accepted", false}, {"broadcasterName", "Cem"}});
        QTRY_COMPARE_WITH_TIMEOUT(text(quick_probe::shown(cem, u"cameraViewerText"_s)), u"Rejected"_s, 5000);
        grabBoth(u"camera-viewer-paused-and-rejected"_s);
        chat().setPausedCameras({});
        QTRY_VERIFY_WITH_TIMEOUT(!quick_probe::shown(ann, u"cameraViewerPaused"_s), 5000);
        // The refused frame goes by itself and withdraws the request.
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->viewers()->keys(), QStringList{u"Ann"_s}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-request"_s).last().toObject(),
                                  (QJsonObject{{"targetUserId", "u-c"}, {"cancel", true}}), 5000);

        // Size toggle through the menu: 150 -> 200 -> 150.
        QCOMPARE(ann->width(), 150.0);
        for (qreal expected : {200.0, 150.0}) {
            click(quick_probe::shown(ann, u"cameraViewerMenuButton"_s));
            QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(ann, u"cameraViewerSizeItem"_s), 5000);
            // The frame is 44 taller than wide: 194 at width 150 in the first pass, 244 at width
            // 200 in the second.
            QCOMPARE(ann->height(), ann->width() + 44);
            click(quick_probe::shown(ann, u"cameraViewerSizeItem"_s));
            QTRY_COMPARE_WITH_TIMEOUT(ann->width(), expected, 5000);
        }
    }

    // The frame closes itself 2 s after a refusal and 3 s after the picture went away, not before.
    void selfClosing_data()
    {
        QTest::addColumn<bool>("rejected");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("refused: 2 s") << true << 2000;
        QTest::newRow("camera left: 3 s") << false << 3000;
    }

    // Both rows end with an empty viewer list and a cancel sent to the broadcaster; they differ in
    // what starts the countdown and in its length.
    void selfClosing()
    {
        QFETCH(bool, rejected);
        QFETCH(int, afterMs);
        QVERIFY(show("import QtQuick\nimport Morvex.RoomCamera\nItem { CameraViewerLayer { anchors.fill: parent } }",
                     400, 400));
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraViewer"_s).size(), 1, 5000);
        QElapsedTimer clock;
        if (rejected) {
            // Started before the trigger, here and in the other branch, so the measured time
            // cannot come out shorter than the frame's own delay.
            clock.start();
            chat().setRequestStatus(u"Ann"_s, u"rejected"_s);
        } else {
            chat().clearRequestStatus(u"Ann"_s);
            addPeer(u"u-a"_s, u"Ann"_s);
            addVideo(u"u-a"_s, u"v1"_s);
            // The picture must really have been shown before its consumer is removed. A frame that
            // never had one stays in its waiting phase and does not close, as
            // pictureThatNeverCameKeepsItsSpinner() checks.
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"cameraViewerPicture"_s), 5000);
            clock.start();
            peers().add(PeerRemoveConsumer{u"v1"_s});
            QTRY_COMPARE_WITH_TIMEOUT(text(shown(u"cameraViewerText"_s)), u"Camera Left"_s, 5000);
            grabBoth(u"camera-viewer-left"_s);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->viewers()->count(), 0, afterMs + 3000);
        // The lower bound proves the frame did not close early. It leaves 100 ms for timer
        // inaccuracy: 1900 ms is enough for the refusal and 2900 ms for the camera that left.
        QVERIFY2(clock.elapsed() >= afterMs - 100, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-request"_s).size(), 2, 5000);
        QCOMPARE(sent(u"camera-view-request"_s).last().toObject(), (QJsonObject{{"targetUserId", "u-a"}, {"cancel", true}}));
    }

    void closedFrameDoesNotCloseAgain()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomCamera\nItem { CameraViewerLayer { anchors.fill: parent } }",
                     400, 400));
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraViewer"_s).size(), 1, 5000);
        chat().setRequestStatus(u"Ann"_s, u"rejected"_s);
        QTRY_COMPARE_WITH_TIMEOUT(text(shown(u"cameraViewerText"_s)), u"Rejected"_s, 5000);
        click(shown(u"cameraViewerClose"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->viewers()->count(), 0, 5000);
        // A new frame for the same broadcaster opens before the old one's close was due.
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraViewer"_s).size(), 1, 5000);
        // Longer than the 2 s delay that began with the refusal. If the closed frame's countdown
        // were still alive, it would fire in this time and take the new frame with it.
        QTest::qWait(2600);
        QCOMPARE(m_manager->viewers()->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-request"_s).size(), 3, 5000);
        // The wait above ends as soon as three events are there; this pause gives a wrong fourth
        // one time to arrive.
        QTest::qWait(200);
        QCOMPARE(sent(u"camera-view-request"_s).size(), 3); // request, cancel, request
    }

    void pictureThatNeverCameKeepsItsSpinner()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomCamera\nItem { CameraViewerLayer { anchors.fill: parent } }",
                     400, 400));
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        QTRY_COMPARE_WITH_TIMEOUT(all(u"cameraViewer"_s).size(), 1, 5000);
        chat().clearRequestStatus(u"Ann"_s);
        auto* controller = all(u"cameraViewer"_s).first()->property("controller").value<CameraViewerController*>();
        QVERIFY(controller);
        QCOMPARE(controller->phase(), CameraViewerController::Phase::Waiting);
        // Outlasts the 3 s delay used when a camera leaves, so a countdown started by mistake
        // would show.
        QTest::qWait(3300);
        // Checked before the controller is used again: if the frame had closed, the test returns
        // here and does not touch a pointer that may be gone.
        QCOMPARE(m_manager->viewers()->count(), 1);
        QCOMPARE(controller->phase(), CameraViewerController::Phase::Waiting);
    }

    // ---- camera choice -------------------------------------------------------------------------

    void selectionDialog_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<int>("tap"); // row index, -1: cancel
        QTest::newRow("two cameras, the second chosen") << 2 << 1;
        QTest::newRow("empty list, cancelled") << 0 << -1;
    }

    void selectionDialog()
    {
        QFETCH(int, cameras);
        QFETCH(int, tap);
        QList<CameraDeviceInfo> list;
        // The first label is Arabic and the others are long, so the grabbed picture shows both
        // right-to-left text and a name that strains the row's width.
        for (int i = 0; i < cameras; ++i)
            list.append({u"dev-%1"_s.arg(i), i == 0 ? u"كاميرا 1"_s : u"USB Camera HD with a rather long name %1"_s.arg(i)});
        auto* selection = new CameraSelection(list);
        // The future is taken before the dialog gets the selection, so the test can follow the
        // outcome without using the selection object again.
        QFuture<std::optional<CameraDeviceInfo>> result = selection->result();
        QVERIFY(show("import QtQuick\nItem {}", 480, 420));
        QQmlComponent component(m_engine.get(), QUrl(u"qrc:/qt/qml/Morvex/RoomCamera/CameraSelectionDialog.qml"_s));
        // The dialog is created from C++ and not inside a scene, so it needs the window's content
        // item as parent to have somewhere to appear. Both properties are set during creation,
        // before its bindings first run.
        QObject* dialog = component.createWithInitialProperties(
            {{u"selection"_s, QVariant::fromValue<QObject*>(selection)}, {u"parent"_s, QVariant::fromValue<QObject*>(m_window->contentItem())}});
        QVERIFY2(dialog, qPrintable(component.errorString()));
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"cameraSelectionTitle"_s), 5000);
        // The expected text is Arabic although the locale is English at this point, so one grab
        // per row is enough.
        QCOMPARE(text(shown(u"cameraSelectionCount"_s)), u"تم العثور على %1 كاميرا متصلة بالجهاز"_s.arg(cameras));
        QCOMPARE(all(u"cameraLabel"_s).size(), cameras);
        grab(u"camera-selection-%1"_s.arg(cameras));
        click(tap >= 0 ? all(u"cameraRow%1"_s.arg(tap)).first() : shown(u"cameraSelectionCancel"_s));
        QTRY_VERIFY_WITH_TIMEOUT(result.isFinished(), 5000);
        // Cancelling also finishes the future, but with an empty optional; a chosen row delivers
        // its device, "dev-1" for row 1.
        QCOMPARE(result.result().has_value(), tap >= 0);
        if (tap >= 0)
            QCOMPARE(result.result()->deviceId, u"dev-%1"_s.arg(tap));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"cameraSelectionTitle"_s), 5000);
        // An object created through QQmlComponent belongs to the caller. It is deleted while the
        // window that holds its parent item is still alive.
        delete dialog;
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TstCameraViews)
#include "tst_camera_views.moc"
