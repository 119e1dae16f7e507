// A camera watched end to end: one media client of the program shares its camera (the engine's
// colour-bar test pattern) through the test backend's SFU; a member whose room has its own media
// client asks to watch, is accepted, and the floating viewer (the real view, offscreen) shows the
// bars. Paused, the picture turns black at the viewer; resumed, the bars come back. The grabbed
// frames go to <build>/screens. The SFU gives a camera only to viewers its owner admitted: a
// member who was not admitted gets no video, and a removed viewer loses it.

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

// The video consumers a media peer holds for that producer.
int videoConsumers(TestBackend& backend, const QString& peer, const QString& producerId)
{
    int count = 0;
    for (const QJsonValue& c : backend.sfuPeer(kMediaRoom, peer).value("consumers"_L1).toArray())
        count += c["kind"_L1].toString() == "video"_L1 && c["producerId"_L1].toString() == producerId;
    return count;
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
    std::shared_ptr<RoomClientRepository> m_bystander;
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

    // A fresh backend and room entered as the member, whose joined media client is bound to the
    // camera manager.
    bool enterWithMedia(const QString& member, std::shared_ptr<RoomClientRepository>& client)
    {
        if (!m_backend->control("POST", "/__test/reset").isObject())
            return false;
        JoinedRoom::resetStores();
        CameraRoomState::of(false).clear();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        m_room->cameras = m_manager;
        if (!m_room->enter(JoinedRoom::fastTimings(), member))
            return false;
        client = m_factory->create(kMediaRoom, member);
        m_room->bloc->setRoomClientRepository(client);
        m_manager->ensureRegistered(false, client, m_room->bloc->serviceManager());
        client->join();
        return true;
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
        for (const auto& client : {m_broadcaster, m_watcher, m_bystander})
            if (client)
                client->dispose();
        if (m_room)
            m_room->leave();
        m_room.reset();
        m_broadcaster.reset();
        m_watcher.reset();
        m_bystander.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kBroadcaster).isEmpty(), 20000);
    }

    void acceptedViewerSeesTheBarsAndThePause()
    {
        // The watching member's room has its own media client, bound to the camera manager.
        QVERIFY(enterWithMedia(kViewer, m_watcher));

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
        // The broadcaster has no chat socket here: the SFU hears of the admission from the control.
        QVERIFY(m_backend->control("POST", u"/__test/camera/viewers"_s,
            QJsonObject{{"roomId", kMediaRoom}, {"broadcaster", QJsonArray{"u-a", kBroadcaster}}, {"viewer", kViewer}})
                    .isObject());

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

        // The viewer closes: its withdrawal on the chat socket ends the admission at the SFU.
        QCOMPARE(videoConsumers(*m_backend, kViewer, producerId), 1);
        m_manager->stopConsumingCamera(kBroadcaster, u"u-a"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_room->received(u"camera-view-request"_s).size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(videoConsumers(*m_backend, kViewer, producerId), 0, 20000);
    }

    // The broadcaster is the member here: its real answers on the chat socket decide who gets
    // the video. "u-b" asked and is allowed; "u-c" is allowed without having asked, which admits
    // nobody; removing "u-b" afterwards closes its video consumer.
    void onlyAdmittedViewersGetTheCamera()
    {
        QVERIFY(enterWithMedia(kBroadcaster, m_broadcaster));
        m_watcher = m_factory->create(kMediaRoom, u"u-b"_s);
        m_watcher->join();
        m_bystander = m_factory->create(kMediaRoom, u"u-c"_s);
        m_bystander->join();
        auto* sender = static_cast<RoomMediaClient*>(m_broadcaster.get());
        QTRY_VERIFY_WITH_TIMEOUT(sender->isMediasoupReadyForSend(), 30000);
        for (const QString& peer : {u"u-b"_s, u"u-c"_s})
            QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, peer).value("joined"_L1).toBool(), 30000);
        QFuture<QString> started = m_broadcaster->enableCamera();
        QTRY_VERIFY_WITH_TIMEOUT(started.isFinished(), 30000);
        const QString producerId = started.result();
        QVERIFY(!producerId.isEmpty());

        // "u-b"'s request reaches the server from its own socket (not in this process).
        QVERIFY(m_backend->control("POST", u"/__test/camera/requests"_s,
            QJsonObject{{"roomId", kMediaRoom}, {"broadcaster", kBroadcaster}, {"viewer", "u-b"}}).isObject());
        m_manager->addPendingViewRequest(u"u-b"_s, u"Bea"_s);
        m_manager->handleViewResponse(u"u-c"_s, true);
        m_manager->handleViewResponse(u"u-b"_s, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_room->received(u"camera-view-response"_s).size(), 2, 10000);
        const QJsonArray answers = m_room->received(u"camera-view-response"_s);
        QCOMPARE(answers.at(1)["args"_L1][0].toObject(), (QJsonObject{{"requesterId", "u-b"}, {"accepted", true}}));

        QTRY_COMPARE_WITH_TIMEOUT(videoConsumers(*m_backend, u"u-b"_s, producerId), 1, 20000);
        QCOMPARE(videoConsumers(*m_backend, u"u-c"_s, producerId), 0);

        // Removed by the broadcaster: the SFU closes the viewer's video.
        m_manager->removeViewer(u"u-b"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_room->received(u"camera-view-response"_s).size(), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(videoConsumers(*m_backend, u"u-b"_s, producerId), 0, 20000);
        QCOMPARE(videoConsumers(*m_backend, u"u-c"_s, producerId), 0);
        QCOMPARE(m_backend->sfuPeer(kMediaRoom, kBroadcaster).value("producers"_L1).toArray().size(), 1);
    }
};

QTEST_MAIN(TstCameraE2e)
#include "tst_camera_e2e.moc"
