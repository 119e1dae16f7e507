/*
 * Keeps one player with one libmpv software renderer and turns its video into a scene-graph
 * texture. The player is made by the first non-empty source. From then on libmpv calls onUpdate on
 * its own thread, which posts renderFrame to the item's thread; that draws a QImage and asks for a
 * repaint, and updatePaintNode uploads the image. Errors from set-up, opening and playback meet in
 * fail(), which drops the picture. The render context hangs on the player's handle, so it is made
 * after the player and freed before it.
 */
#include "mpv_video_item.h"

#include "mpv_library.h"

#include <QtCore/QLibrary>
#include <QtCore/QTimer>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include <algorithm>

// The render API's entry points, resolved from the libmpv file already loaded; declared after the
// documented C API (mpv/render.h).
struct MpvRenderApi {
    // Mirrors libmpv's parameter struct, so field order and types are part of the binary
    // interface. Lists are passed as arrays ending with a ParamInvalid entry, which is where
    // libmpv stops reading.
    struct Param {
        int type;
        void* data;
    };
    enum : int { ParamInvalid = 0, ParamApiType = 1, ParamSwSize = 17, ParamSwFormat = 18, ParamSwStride = 19,
                 ParamSwPointer = 20 };
    static constexpr std::uint64_t kUpdateFrame = 1;

    int (*create)(void** context, mpv::Handle* handle, Param* params) = nullptr;
    void (*setUpdateCallback)(void* context, void (*callback)(void*), void* callbackContext) = nullptr;
    std::uint64_t (*update)(void* context) = nullptr;
    int (*render)(void* context, Param* params) = nullptr;
    void (*free)(void* context) = nullptr;
    void* context = nullptr;

    // Loading a file that is already loaded gives the same module, so these functions work on
    // handles the player made. QLibrary does not unload when it goes out of scope, which keeps the
    // pointers usable after the return.
    bool resolve(const QString& fileName)
    {
        QLibrary library(fileName);
        if (!library.load())
            return false;
        create = reinterpret_cast<decltype(create)>(library.resolve("mpv_render_context_create"));
        setUpdateCallback = reinterpret_cast<decltype(setUpdateCallback)>(
            library.resolve("mpv_render_context_set_update_callback"));
        update = reinterpret_cast<decltype(update)>(library.resolve("mpv_render_context_update"));
        render = reinterpret_cast<decltype(render)>(library.resolve("mpv_render_context_render"));
        free = reinterpret_cast<decltype(free)>(library.resolve("mpv_render_context_free"));
        return create && setUpdateCallback && update && render && free;
    }
};

MpvPlayer::Options& MpvVideoItem::playerOptions()
{
    static MpvPlayer::Options options;
    return options;
}

MpvVideoItem::MpvVideoItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

MpvVideoItem::~MpvVideoItem()
{
    // The render context goes before its player; freeing it waits for a running update callback.
    if (m_render && m_render->context) {
        m_render->setUpdateCallback(m_render->context, nullptr, nullptr);
        m_render->free(m_render->context);
    }
    m_render.reset();
    m_player.reset();
}

bool MpvVideoItem::ensurePlayer()
{
    // Only the first call builds anything. If that attempt failed, later calls answer false from
    // here without trying again.
    if (m_player)
        return m_player->isInitialized() && m_render && m_render->context;
    m_player = std::make_unique<MpvPlayer>();
    MpvPlayer::Options options = playerOptions();
    options.video = true;
    if (!m_player->initialize(options)) {
        fail(m_player->errorString());
        return false;
    }
    auto render = std::make_unique<MpvRenderApi>();
    if (!render->resolve(m_player->library()->fileName())) {
        fail(QStringLiteral("libmpv has no render API"));
        return false;
    }
    char apiType[] = "sw";
    MpvRenderApi::Param params[] = {{MpvRenderApi::ParamApiType, apiType}, {MpvRenderApi::ParamInvalid, nullptr}};
    const int rc = render->create(&render->context, m_player->handle(), params);
    if (rc < 0 || !render->context) {
        fail(QStringLiteral("libmpv could not start its renderer: ") + m_player->library()->describeError(rc));
        return false;
    }
    m_render = std::move(render);
    // Installed after m_render is set, because renderFrame, where the callback leads, returns
    // early without it.
    m_render->setUpdateCallback(m_render->context, &MpvVideoItem::onUpdate, this);
    // Fill the whole picture, cropping what does not fit.
    m_player->library()->setPropertyString(m_player->handle(), "panscan", "1.0");
    m_player->setVolume(m_volume);
    m_player->setLooping(m_looping);
    // open() loads files paused, so playback begins here. For an inactive item the file stays held
    // until setActive(true) resumes it.
    connect(m_player.get(), &MpvPlayer::fileLoaded, this, [this] {
        if (m_active)
            m_player->resume();
    });
    connect(m_player.get(), &MpvPlayer::ended, this, [this](MpvPlayer::EndReason reason, const QString& error) {
        if (reason == MpvPlayer::EndReason::Error)
            fail(error.isEmpty() ? QStringLiteral("the video could not be played") : error);
    });
    return true;
}

void MpvVideoItem::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    open();
}

void MpvVideoItem::open()
{
    if (m_source.isEmpty() || !ensurePlayer())
        return;
    // Opened held; it plays once open, and only while the item is active.
    const MpvPlayer::StartOptions start{0, true};
    const bool ok = m_source.isLocalFile() ? m_player->openLocalFile(m_source.toLocalFile(), start)
                                           : m_player->openRemote(m_source, start);
    if (!ok)
        fail(m_player->errorString());
}

void MpvVideoItem::setVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    if (volume == m_volume)
        return;
    m_volume = volume;
    if (m_player)
        m_player->setVolume(volume);
    emit volumeChanged();
}

void MpvVideoItem::setLooping(bool looping)
{
    if (looping == m_looping)
        return;
    m_looping = looping;
    if (m_player)
        m_player->setLooping(looping);
    emit loopingChanged();
}

void MpvVideoItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_player && m_player->isInitialized()) {
        if (active)
            m_player->resume();
        else
            m_player->stop();
    }
    emit activeChanged();
}

void MpvVideoItem::fail(const QString& error)
{
    if (m_player && m_player->isInitialized())
        m_player->stop();
    // Compared before the fields are overwritten, so the same error repeated clears the picture
    // again but is not signalled twice.
    const bool changed = !m_failed || m_error != error;
    m_failed = true;
    m_error = error;
    m_frame = QImage();
    m_frameChanged = true;
    update();
    if (changed)
        emit failedChanged();
}

void MpvVideoItem::onUpdate(void* context)
{
    // Runs on a libmpv thread: only post, once per batch.
    auto* self = static_cast<MpvVideoItem*>(context);
    // A previous value of true means a post is already waiting, and it covers this update too.
    if (self->m_updateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(self, [self] {
        // Cleared before rendering, so an update that arrives while renderFrame runs queues
        // another turn instead of being lost.
        self->m_updateQueued = false;
        self->renderFrame();
    }, Qt::QueuedConnection);
}

void MpvVideoItem::renderFrame()
{
    if (!m_render || !m_render->context)
        return;
    // The frame bit is remembered in m_framePending, because the picture may have to wait for the
    // interval and the next call need not report it again.
    if (m_render->update(m_render->context) & MpvRenderApi::kUpdateFrame)
        m_framePending = true;
    if (!m_framePending || m_failed)
        return;
    // At most one picture per interval: a later one is taken when the interval is over.
    if (m_sinceFrame.isValid() && m_sinceFrame.elapsed() < kMinFrameIntervalMs) {
        // With the last picture 10 ms old, the timer waits 33 - 10 = 23 ms. One timer serves
        // however many updates come in between.
        if (!m_renderScheduled) {
            m_renderScheduled = true;
            QTimer::singleShot(int(kMinFrameIntervalMs - m_sinceFrame.elapsed()), this, [this] {
                m_renderScheduled = false;
                renderFrame();
            });
        }
        return;
    }
    QSizeF target = size();
    if (target.isEmpty())
        target = QSizeF(kMaxRenderWidth, kMaxRenderHeight);
    // Each side is capped first, then the item's shape is fitted inside that box. A 1920x1080 item
    // gives 1280x720; a 1000x1000 item is capped to 1000x720 and becomes 720x720.
    target = target.scaled(QSizeF(std::min<qreal>(target.width(), kMaxRenderWidth),
                                  std::min<qreal>(target.height(), kMaxRenderHeight)),
                           Qt::KeepAspectRatio);
    // An opaque 32-bit picture whose unused byte Qt ignores; libmpv leaves that byte undefined.
    QImage image(std::max(1, int(target.width())), std::max(1, int(target.height())), QImage::Format_RGB32);
    int surface[2] = {image.width(), image.height()};
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Format_RGB32 is a native 32-bit word, 0xffRRGGBB, which lies in memory as blue, green, red,
    // unused on a little-endian machine and in reverse on a big-endian one.
    char format[] = "bgr0";
#else
    char format[] = "0rgb";
#endif
    size_t stride = size_t(image.bytesPerLine());
    MpvRenderApi::Param params[] = {{MpvRenderApi::ParamSwSize, surface},
                                    {MpvRenderApi::ParamSwFormat, format},
                                    {MpvRenderApi::ParamSwStride, &stride},
                                    {MpvRenderApi::ParamSwPointer, image.bits()},
                                    {MpvRenderApi::ParamInvalid, nullptr}};
    // On failure m_framePending stays set, so the next call tries again and the previous picture
    // remains.
    if (m_render->render(m_render->context, params) < 0)
        return;
    m_framePending = false;
    m_sinceFrame.start();
    m_frame = std::move(image);
    m_frameChanged = true;
    ++m_framesDrawn;
    update();
    emit frameDrawn();
}

// Qt calls this while the GUI thread is blocked for the sync, so m_frame and m_frameChanged need
// no lock.
QSGNode* MpvVideoItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (m_frame.isNull() || m_failed || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
        // A fresh node has no texture, so the current picture is uploaded even if an earlier node
        // already showed it.
        m_frameChanged = true;
    }
    if (m_frameChanged) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_frameChanged = false;
    }
    node->setRect(boundingRect());
    return node;
}
