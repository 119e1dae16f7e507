#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/load_sound.h"
#include "features/chat/presentation/widgets/camera/camera_selection.h"

#include "features/peers/peers_bloc.h"

#include "video_renderer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtQml/QJSEngine>

#include <exception>

namespace {

const QString kTag = QStringLiteral("desktop-camera");
const QString kSoundFile = QStringLiteral("Camera_notification.mp3");

std::shared_ptr<DesktopCameraBroadcastManager>& instanceSlot()
{
    static std::shared_ptr<DesktopCameraBroadcastManager> slot;
    return slot;
}

// The playable copy of the request sound, made once per run.
QString& soundPathSlot()
{
    static QString path;
    return path;
}

QVariantMap cameraMap(const CameraDeviceInfo& camera)
{
    return {{QStringLiteral("deviceId"), camera.deviceId}, {QStringLiteral("label"), camera.label}};
}

} // namespace

DesktopCameraBroadcastManager::Hooks
DesktopCameraBroadcastManager::desktopHooks(std::function<std::unique_ptr<RoomSoundPlayer>()> makePlayer)
{
    Hooks hooks;
    hooks.enumerateCameras = [] { return ::enumerateCameras(); };
    hooks.chooseCamera = [](const QList<CameraDeviceInfo>& cameras) { return showCameraSelectionDialog(cameras); };
    hooks.showNoCameraAlert = [] { showNoCameraAlert(); };
    hooks.loadSound = [](const QString& fileName) { return ::loadSound(fileName); };
    hooks.makePlayer = std::move(makePlayer);
    return hooks;
}

DesktopCameraBroadcastManager::DesktopCameraBroadcastManager(Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
}

DesktopCameraBroadcastManager::~DesktopCameraBroadcastManager() = default;

std::shared_ptr<DesktopCameraBroadcastManager> DesktopCameraBroadcastManager::instance() { return instanceSlot(); }

void DesktopCameraBroadcastManager::setInstance(std::shared_ptr<DesktopCameraBroadcastManager> manager)
{
    instanceSlot() = std::move(manager);
}

DesktopCameraBroadcastManager* DesktopCameraBroadcastManager::create(QQmlEngine*, QJSEngine*)
{
    if (!instanceSlot())
        instanceSlot() = std::make_shared<DesktopCameraBroadcastManager>(desktopHooks({}));
    DesktopCameraBroadcastManager* manager = instanceSlot().get();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

// Registration.

void DesktopCameraBroadcastManager::ensureRegistered(bool isMeeting, std::shared_ptr<RoomClientRepository> client,
                                                     const ServiceManager& facade)
{
    if (!m_registered && m_hooks.makePlayer) {
        try {
            m_player = m_hooks.makePlayer();
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("Camera request sound is off: ") + QString::fromUtf8(e.what()));
        }
    }
    m_registered = true;
    bindRoomContext(isMeeting, std::move(client), facade);
}

void DesktopCameraBroadcastManager::bindRoomContext(bool isMeeting, std::shared_ptr<RoomClientRepository> client,
                                                    const ServiceManager& facade)
{
    m_isMeeting = isMeeting;
    if (m_client != client) {
        disconnect(m_clientLink);
        disconnect(m_rendererLink);
        m_client = std::move(client);
        if (m_client) {
            // A rejoin produces the camera again under a new id; the room must learn it.
            m_clientLink = connect(m_client.get(), &RoomClientRepository::cameraReproduced, this,
                                   [this](const QString& producerId) {
                                       if (!m_facade || producerId.isEmpty())
                                           return;
                                       ServiceManager(*m_facade).cameraStart(
                                           QJsonObject{{QStringLiteral("producerId"), producerId}}, m_isMeeting);
                                       logEvent(QStringLiteral("desktop-camera-server-start-emitted"),
                                                {{QStringLiteral("producerId"), producerId}});
                                   });
            m_rendererLink = connect(m_client.get(), &RoomClientRepository::localRendererChanged, this,
                                     &DesktopCameraBroadcastManager::changed);
        }
    }
    m_facade = facade;
    emit bindingChanged();
    emit changed();
}

bool DesktopCameraBroadcastManager::isBroadcasting() const { return m_client && m_client->isCameraBroadcasting(); }

webrtc::VideoRenderer* DesktopCameraBroadcastManager::localRenderer() const
{
    return m_client ? m_client->localRenderer() : nullptr;
}

QObject* DesktopCameraBroadcastManager::peersObject() const
{
    return m_client ? static_cast<QObject*>(m_client->peersBloc()) : nullptr;
}

// Diagnostics.

QVariantMap DesktopCameraBroadcastManager::diagnosticState(const QVariantMap& extra) const
{
    const CameraRoomState& state = bound();
    QVariantMap data{{QStringLiteral("isMeeting"), m_isMeeting},
                     {QStringLiteral("roomIsMeeting"), RoomSession::instance().isMeeting()},
                     {QStringLiteral("isBroadcasting"), isBroadcasting()},
                     {QStringLiteral("localBroadcasting"), state.localBroadcasting()},
                     {QStringLiteral("cameraPaused"), state.cameraPaused()},
                     {QStringLiteral("pendingRequests"), int(state.pendingRequests().size())},
                     {QStringLiteral("acceptedViewers"), int(state.acceptedViewers().size())},
                     {QStringLiteral("viewerOverlays"), m_viewers.count()},
                     {QStringLiteral("roomClientClosed"), m_client ? m_client->isClosed() : true},
                     {QStringLiteral("hasLocalRenderer"), m_client && m_client->localRenderer()}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

void DesktopCameraBroadcastManager::logEvent(const QString& name, const QVariantMap& extra) const
{
    ServerLog::desktopEvent(name, diagnosticState(extra), kTag);
}

void DesktopCameraBroadcastManager::logWarning(const QString& name, const QVariantMap& extra) const
{
    ServerLog::desktopWarn(name, diagnosticState(extra), kTag);
}

// Broadcaster side.

QFuture<void> DesktopCameraBroadcastManager::startBroadcasting()
{
    logEvent(QStringLiteral("desktop-camera-ui-start-requested"));
    if (isBroadcasting()) {
        logWarning(QStringLiteral("desktop-camera-ui-start-skipped-already-broadcasting"));
        return QtFuture::makeReadyFuture();
    }
    if (!m_client || !m_facade || !m_hooks.enumerateCameras) {
        logWarning(QStringLiteral("desktop-camera-ui-start-skipped-unbound"));
        return QtFuture::makeReadyFuture();
    }
    bound().setAcceptedViewers({});
    bound().setPendingRequests({});

    QPointer<DesktopCameraBroadcastManager> self(this);
    const std::shared_ptr<RoomClientRepository> client = m_client;
    return m_hooks.enumerateCameras()
        .then(this,
              [self, client](const QList<CameraDeviceInfo>& cameras) -> QFuture<void> {
                  // A window that re-bound the manager meanwhile owns the camera now.
                  if (!self || self->m_client != client)
                      return QtFuture::makeReadyFuture();
                  QVariantList listed;
                  for (const CameraDeviceInfo& c : cameras)
                      listed << cameraMap(c);
                  self->logEvent(QStringLiteral("desktop-camera-devices-enumerated"),
                                 {{QStringLiteral("count"), int(cameras.size())}, {QStringLiteral("cameras"), listed}});
                  if (cameras.isEmpty()) {
                      self->logWarning(QStringLiteral("desktop-camera-ui-no-devices"));
                      if (self->m_hooks.showNoCameraAlert)
                          self->m_hooks.showNoCameraAlert();
                      return QtFuture::makeReadyFuture();
                  }
                  if (cameras.size() == 1) {
                      self->logEvent(QStringLiteral("desktop-camera-device-auto-selected"), cameraMap(cameras.first()));
                      return self->enableWith(cameras.first());
                  }
                  if (!self->m_hooks.chooseCamera)
                      return QtFuture::makeReadyFuture();
                  return self->m_hooks.chooseCamera(cameras)
                      .then(self.data(),
                            [self, client](const std::optional<CameraDeviceInfo>& choice) -> QFuture<void> {
                                if (!self || self->m_client != client)
                                    return QtFuture::makeReadyFuture();
                                if (!choice) {
                                    self->logWarning(QStringLiteral("desktop-camera-device-selection-cancelled"));
                                    return QtFuture::makeReadyFuture();
                                }
                                self->logEvent(QStringLiteral("desktop-camera-device-selected"), cameraMap(*choice));
                                return self->enableWith(*choice);
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> DesktopCameraBroadcastManager::enableWith(const CameraDeviceInfo& camera)
{
    // The flag goes up before the media so that the camera views show at once.
    const bool meeting = m_isMeeting;
    CameraRoomState::of(meeting).setLocalBroadcasting(true);
    emit changed();
    QPointer<DesktopCameraBroadcastManager> self(this);
    const std::shared_ptr<RoomClientRepository> client = m_client;
    const ServiceManager facade = *m_facade;
    return client->enableCamera(camera.deviceId)
        .then(this, [self, client, facade, meeting, camera](const QString& producerId) {
            if (producerId.isEmpty()) {
                CameraRoomState::of(meeting).setLocalBroadcasting(false);
                client->disableCamera();
                if (self)
                    self->logWarning(QStringLiteral("desktop-camera-enable-returned-null"),
                                     {{QStringLiteral("selectedDeviceId"), camera.deviceId}});
            } else {
                ServiceManager(facade).cameraStart(QJsonObject{{QStringLiteral("producerId"), producerId}}, meeting);
                if (self)
                    self->logEvent(QStringLiteral("desktop-camera-server-start-emitted"),
                                   {{QStringLiteral("producerId"), producerId},
                                    {QStringLiteral("selectedDeviceId"), camera.deviceId}});
            }
            if (self)
                emit self->changed();
        })
        .onFailed(this, [self, meeting, client](const std::exception& e) {
            // A start that threw counts as a camera that did not start.
            CameraRoomState::of(meeting).setLocalBroadcasting(false);
            client->disableCamera();
            if (self) {
                self->logWarning(QStringLiteral("desktop-camera-enable-returned-null"),
                                 {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
                emit self->changed();
            }
        });
}

QFuture<void> DesktopCameraBroadcastManager::stopBroadcastingAsync()
{
    logEvent(QStringLiteral("desktop-camera-ui-stop-requested"));
    if (!isBroadcasting() || !m_facade) {
        logWarning(QStringLiteral("desktop-camera-ui-stop-skipped-not-broadcasting"));
        return QtFuture::makeReadyFuture();
    }
    QPointer<DesktopCameraBroadcastManager> self(this);
    const ServiceManager facade = *m_facade;
    const bool meeting = m_isMeeting;
    return m_client->disableCamera().then(this, [self, facade, meeting]() {
        ServiceManager(facade).cameraStop(meeting);
        CameraRoomState& state = CameraRoomState::of(meeting);
        state.setLocalBroadcasting(false);
        state.setCameraPaused(false);
        state.setAcceptedViewers({});
        state.setPendingRequests({});
        if (self) {
            emit self->changed();
            self->logEvent(QStringLiteral("desktop-camera-ui-stop-finished"));
        }
    });
}

void DesktopCameraBroadcastManager::pauseCamera()
{
    logEvent(QStringLiteral("desktop-camera-ui-pause-requested"));
    if (!isBroadcasting() || bound().cameraPaused() || !m_facade)
        return;
    m_facade->cameraPause(m_isMeeting);
    bound().setCameraPaused(true);
    // The viewers see black, not only the paused mark.
    if (m_client)
        m_client->setCameraPaused(true);
    emit changed();
}

void DesktopCameraBroadcastManager::resumeCamera()
{
    logEvent(QStringLiteral("desktop-camera-ui-resume-requested"));
    if (!isBroadcasting() || !bound().cameraPaused() || !m_facade)
        return;
    m_facade->cameraResume(m_isMeeting);
    bound().setCameraPaused(false);
    if (m_client)
        m_client->setCameraPaused(false);
    emit changed();
}

void DesktopCameraBroadcastManager::switchCamera()
{
    logEvent(QStringLiteral("desktop-camera-ui-switch-requested"));
    if (m_client)
        m_client->switchCamera();
}

void DesktopCameraBroadcastManager::showRequestDialog(const QString& requesterId, const QString& requesterName)
{
    CameraRoomState& state = bound();
    if (state.hasRequester(requesterId))
        return;
    QList<CameraViewRequest> pending = state.pendingRequests();
    pending.append({requesterId, requesterName});
    state.setPendingRequests(pending);
    playRequestSound();
}

void DesktopCameraBroadcastManager::playRequestSound()
{
    if (!m_player)
        return;
    auto play = [self = QPointer<DesktopCameraBroadcastManager>(this)](const QString& path) {
        if (!self || !self->m_player)
            return;
        try {
            self->m_player->play(path);
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("Camera request sound failed: ") + QString::fromUtf8(e.what()));
        }
    };
    if (!soundPathSlot().isEmpty()) {
        play(soundPathSlot());
        return;
    }
    if (!m_hooks.loadSound)
        return;
    m_hooks.loadSound(kSoundFile).then(this, [play](const Result<QString>& path) {
        if (path.isFailure()) {
            consolePrint(QStringLiteral("Camera request sound failed: ") + path.error());
            return;
        }
        soundPathSlot() = path.value();
        play(path.value());
    });
}

void DesktopCameraBroadcastManager::handleViewResponse(const QString& requesterId, bool accepted)
{
    CameraRoomState& state = bound();
    QList<CameraViewRequest> pending = state.pendingRequests();
    std::optional<CameraViewRequest> found;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending.at(i).requesterId == requesterId) {
            found = pending.takeAt(i);
            break;
        }
    }
    state.setPendingRequests(pending);
    if (accepted && found) {
        QList<CameraViewRequest> viewers = state.acceptedViewers();
        const bool already = std::any_of(viewers.cbegin(), viewers.cend(),
                                         [&](const CameraViewRequest& v) { return v.requesterId == requesterId; });
        if (!already) {
            viewers.append(*found);
            state.setAcceptedViewers(viewers);
        }
    }
    if (m_facade)
        m_facade->cameraViewResponse(QJsonObject{{QStringLiteral("requesterId"), requesterId},
                                                 {QStringLiteral("accepted"), accepted}},
                                     m_isMeeting);
}

void DesktopCameraBroadcastManager::removeViewer(const QString& requesterId)
{
    CameraRoomState& state = bound();
    QList<CameraViewRequest> viewers = state.acceptedViewers();
    viewers.removeIf([&](const CameraViewRequest& v) { return v.requesterId == requesterId; });
    state.setAcceptedViewers(viewers);
    if (m_facade)
        m_facade->cameraViewResponse(QJsonObject{{QStringLiteral("requesterId"), requesterId},
                                                 {QStringLiteral("accepted"), false}},
                                     m_isMeeting);
}

void DesktopCameraBroadcastManager::ignoreViewRequest(const QString& requesterId)
{
    QList<CameraViewRequest> pending = bound().pendingRequests();
    pending.removeIf([&](const CameraViewRequest& r) { return r.requesterId == requesterId; });
    bound().setPendingRequests(pending);
}

// Viewer side.

void DesktopCameraBroadcastManager::requestToViewCamera(const QString& targetUserId, const QString& targetUserName)
{
    const QVariantMap target{{QStringLiteral("targetUserId"), targetUserId},
                             {QStringLiteral("targetUserName"), targetUserName}};
    logEvent(QStringLiteral("desktop-camera-view-requested"), target);
    if (m_viewers.count() >= kMaxViewers) {
        logWarning(QStringLiteral("desktop-camera-view-skipped-max-viewers"), target);
        return;
    }
    bound().setRequestStatus(targetUserName, QStringLiteral("pending"));
    showViewerOverlay(targetUserId, targetUserName);
    if (m_facade)
        m_facade->cameraViewRequest(QJsonObject{{QStringLiteral("targetUserId"), targetUserId}}, m_isMeeting);
}

void DesktopCameraBroadcastManager::showViewerOverlay(const QString& targetUserId, const QString& targetUserName)
{
    const QString key = targetUserName.trimmed();
    if (m_viewers.contains(key))
        return;
    m_viewers.append({key, targetUserId, targetUserName, m_isMeeting});
}

void DesktopCameraBroadcastManager::startConsumingCamera(const QString& broadcasterId, const QString& broadcasterName)
{
    showViewerOverlay(broadcasterId, broadcasterName);
}

void DesktopCameraBroadcastManager::stopConsumingCamera(const QString& broadcasterName, const QString& targetUserId)
{
    hideViewerOverlay(broadcasterName);
    if (m_facade)
        m_facade->cameraViewRequest(QJsonObject{{QStringLiteral("targetUserId"), targetUserId},
                                                {QStringLiteral("cancel"), true}},
                                    m_isMeeting);
}

void DesktopCameraBroadcastManager::hideViewerOverlay(const QString& broadcasterName)
{
    if (!m_viewers.remove(broadcasterName))
        m_viewers.remove(broadcasterName.trimmed());
    bound().clearRequestStatus(broadcasterName);
}

// What the room controller calls.

void DesktopCameraBroadcastManager::setBroadcastingCameras(const QStringList& userIds, bool isMeeting)
{
    CameraRoomState::of(isMeeting).setBroadcastingCameras(userIds);
}

void DesktopCameraBroadcastManager::setPausedCameras(const QStringList& userIds, bool isMeeting)
{
    CameraRoomState::of(isMeeting).setPausedCameras(userIds);
}

void DesktopCameraBroadcastManager::removeViewerSilent(const QString& requesterId, bool isMeeting)
{
    CameraRoomState& state = CameraRoomState::of(isMeeting);
    auto same = [&](const CameraViewRequest& r) { return r.requesterId == requesterId; };
    QList<CameraViewRequest> viewers = state.acceptedViewers();
    viewers.removeIf(same);
    QList<CameraViewRequest> pending = state.pendingRequests();
    pending.removeIf(same);
    state.setAcceptedViewers(viewers);
    state.setPendingRequests(pending);
}

void DesktopCameraBroadcastManager::addPendingViewRequest(const QString& requesterId, const QString& requesterName)
{
    CameraRoomState& state = CameraRoomState::of(false);
    if (state.hasRequester(requesterId))
        return;
    QList<CameraViewRequest> pending = state.pendingRequests();
    pending.append({requesterId, requesterName});
    state.setPendingRequests(pending);
}

void DesktopCameraBroadcastManager::setCameraViewRequestStatus(const QString& broadcasterName, const QString& status,
                                                               bool isMeeting)
{
    CameraRoomState::of(isMeeting).setRequestStatus(broadcasterName, status);
}

void DesktopCameraBroadcastManager::clearCameraViewRequestStatus(const QString& broadcasterName, bool isMeeting)
{
    CameraRoomState::of(isMeeting).clearRequestStatus(broadcasterName);
}

void DesktopCameraBroadcastManager::clearRoomState(bool isMeeting)
{
    CameraRoomState::of(isMeeting).clear();
}

void DesktopCameraBroadcastManager::unregister()
{
    if (!m_registered)
        return;
    stopBroadcastingAsync();
    m_player.reset();
    m_viewers.clear();
    bound().setAcceptedViewers({});
    bound().setPendingRequests({});
    m_registered = false;
    disconnect(m_clientLink);
    disconnect(m_rendererLink);
    m_client.reset();
    m_facade.reset();
    emit bindingChanged();
    emit changed();
}
