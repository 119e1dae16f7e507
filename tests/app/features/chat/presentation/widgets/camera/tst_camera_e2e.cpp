// A camera watched end to end: one media client of the program shares its camera (the engine's
// colour-bar test pattern) through the test backend's SFU; a member whose room has its own media
// client asks to watch, is accepted, and the floating viewer (the real view, offscreen) shows the
// bars. Paused, the picture turns black at the viewer; resumed, the bars come back. The grabbed
// frames go to <build>/screens.

#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/camera/camera_viewer_controller.h"
#include "features/room/room_media_client.h"
#include "media_stream.h"
#include "media_stream_track.h"

#include "camera_test_window.h"
#include "media_e2e.h"
#include "quick_probe.h"

#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

Q_IMPORT_QML_PLUGIN(Morvex_RoomCameraPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString kMediaRoom = u"room-1"_s;
const QString kBroadcaster = u"Ann"_s;
const QString kViewer = u"Bea"_s;

// The bars of the pattern a row crosses: each pixel sorted into the colour whose channels are
// clearly high or low; pixels in between (edges, grey, compression noise) count as none.
QSet<QString> barsAcross(const QImage& image, int y)
{
    QSet<QString> seen;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        auto high = [](int v) { return v > 150; };
        auto low = [](int v) { return v < 90; };
        const bool r = high(c.red()), g = high(c.green()), b = high(c.blue());
        const bool nr = low(c.red()), ng = low(c.green()), nb = low(c.blue());
        if (r && g && nb)
            seen << u"yellow"_s;
        else if (nr && g && b)
            seen << u"cyan"_s;
        else if (nr && g && nb)
            seen << u"green"_s;
        else if (r && ng && b)
            seen << u"magenta"_s;
        else if (r && ng && nb)
            seen << u"red"_s;
        else if (nr && ng && b)
            seen << u"blue"_s;
    }
    return seen;
}

// The brightest channel of a row.
int brightest(const QImage& image, int y)
{
    int most = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        most = std::max({most, c.red(), c.green(), c.blue()});
    }
    return most;
}

} // namespace

class TstCameraE2e : public QObject {
    Q_OBJECT

    MediaE2e m_env;
    TestBackend* m_backend = nullptr;
    std::unique_ptr<JoinedRoom> m_room;
    std::shared_ptr<DesktopCameraBroadcastManager> m_manager;
    std::shared_ptr<MediaDevicesBloc> m_devices;
    std::unique_ptr<EngineRoomMediaFactory> m_factory;
    std::shared_ptr<RoomClientRepository> m_broadcaster;
    std::shared_ptr<RoomClientRepository> m_watcher;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    bool show(const QByteArray& qml, int width, int height)
    {
        m_window = showQml(*m_engine, qml, width, height);
        return m_window != nullptr;
    }

    // What the viewer's square shows now.
    QImage square()
    {
        QQuickItem* item = quick_probe::shown(m_window->contentItem(), u"cameraViewerSquare"_s);
        if (!item)
            return {};
        const QRectF inScene = item->mapRectToScene(item->boundingRect());
        return m_window->grabWindow().copy(inScene.toAlignedRect()).convertToFormat(QImage::Format_RGB32);
    }

public:
    // The picture is letterboxed in the square: its middle row crosses the bars.
    bool showsBars(QImage* shot = nullptr)
    {
        const QImage image = square();
        if (shot)
            *shot = image;
        return !image.isNull() && barsAcross(image, image.height() / 2).size() >= 5;
    }
    bool showsBlack()
    {
        const QImage image = square();
        return !image.isNull() && brightest(image, image.height() / 2) < 60;
    }

private slots:
    void initTestCase()
    {
        QString error;
        webrtc::MediaSettings settings = MediaE2e::testMedia();
        settings.testVideoPattern = u"smpte"_s;
        QVERIFY2(m_env.start(settings, &error), qPrintable(error));
        m_backend = m_env.backend.get();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_manager = std::make_shared<DesktopCameraBroadcastManager>(DesktopCameraBroadcastManager::Hooks{});
        DesktopCameraBroadcastManager::setInstance(m_manager);
        m_devices = std::make_shared<MediaDevicesBloc>();
        m_devices->add(MediaDeviceLoadDevices{});
        m_factory = std::make_unique<EngineRoomMediaFactory>(MediaE2e::factoryFor(*m_backend, m_devices));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_engine.reset();
        DesktopCameraBroadcastManager::setInstance(nullptr);
        m_manager.reset();
        Localization::setCurrent(nullptr);
    }

    void cleanup()
    {
        m_window.reset();
        m_manager->unregister();
        for (const auto& client : {m_broadcaster, m_watcher})
            if (client)
                client->dispose();
        if (m_room)
            m_room->leave();
        m_room.reset();
        m_broadcaster.reset();
        m_watcher.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kBroadcaster).isEmpty(), 20000);
    }

    void acceptedViewerSeesTheBarsAndThePause()
    {
        QVERIFY(m_backend->control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        CameraRoomState::of(false).clear();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        m_room->cameras = m_manager;
        QVERIFY(m_room->enter(JoinedRoom::fastTimings(), kViewer));

        // The watching member's room has its own media client, bound to the camera manager.
        m_watcher = m_factory->create(kMediaRoom, kViewer);
        m_room->bloc->setRoomClientRepository(m_watcher);
        m_manager->ensureRegistered(false, m_watcher, m_room->bloc->serviceManager());
        m_watcher->join();

        // The broadcaster's client produces the camera.
        m_broadcaster = m_factory->create(kMediaRoom, kBroadcaster);
        m_broadcaster->join();
        auto* sender = static_cast<RoomMediaClient*>(m_broadcaster.get());
        QTRY_VERIFY_WITH_TIMEOUT(sender->isMediasoupReadyForSend(), 30000);
        QFuture<QString> started = m_broadcaster->enableCamera();
        QTRY_VERIFY_WITH_TIMEOUT(started.isFinished(), 30000);
        const QString producerId = started.result();
        QVERIFY(!producerId.isEmpty());

        QVERIFY(show("import QtQuick\nimport Morvex.RoomCamera\nItem { CameraViewerLayer { anchors.fill: parent } }",
                     360, 360));
        m_manager->requestToViewCamera(u"u-a"_s, kBroadcaster);
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(m_window->contentItem(), u"cameraViewer"_s), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_room->received(u"camera-view-request"_s).size(), 1, 10000);
        // The broadcaster accepts.
        m_room->serverEmits(u"camera-view-response"_s,
            QJsonObject{{"accepted", true}, {"broadcasterId", "u-a"}, {"broadcasterName", kBroadcaster},
                {"producerId", producerId}});

        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(m_window->contentItem(), u"cameraViewerPicture"_s), 30000);
        QImage bars;
        QTRY_VERIFY_WITH_TIMEOUT(showsBars(&bars), 30000);
        QVERIFY(bars.save(QDir(quick_probe::screensDir()).filePath(u"camera-e2e-bars.png"_s)));
        // The picture moves on: the viewer keeps receiving frames.
        const Peer* peer = CameraViewerController::findPeer(m_watcher->peersBloc()->state(), u"u-a"_s, kBroadcaster);
        QVERIFY(peer && peer->video && peer->video->stream);
        const auto track = peer->video->stream->videoTracks().first();
        const quint64 frames = track->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > frames + 10, 20000);

        // Paused, the producer stays and the viewer sees black; resumed, the bars come back.
        m_broadcaster->setCameraPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(showsBlack(), 20000);
        // Black pictures still arrive: the stream goes on, the view did not just lose it.
        QVERIFY(quick_probe::shown(m_window->contentItem(), u"cameraViewerPicture"_s));
        const quint64 pausedFrames = track->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > pausedFrames + 10, 20000);
        const QImage received = track->lastFrame();
        QVERIFY(!received.isNull() && brightest(received, received.height() / 2) < 60);
        QVERIFY(m_window->grabWindow().save(QDir(quick_probe::screensDir()).filePath(u"camera-e2e-paused.png"_s)));
        const QJsonArray producers = m_backend->sfuPeer(kMediaRoom, kBroadcaster).value("producers"_L1).toArray();
        QCOMPARE(producers.size(), 1);
        QCOMPARE(producers.first().toObject().value("id"_L1).toString(), producerId);
        m_broadcaster->setCameraPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(showsBars(), 20000);
    }
};

QTEST_MAIN(TstCameraE2e)
#include "tst_camera_e2e.moc"
