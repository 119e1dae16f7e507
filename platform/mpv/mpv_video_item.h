#pragma once
// A Qt Quick item that shows the pictures of its own libmpv player, drawn by libmpv's software
// renderer into an image that the item shows as a texture, so it works with every scene-graph backend,
// offscreen included. The picture covers the item (cropped, centred); new frames are taken at a
// bounded rate. The item plays what it is given through MpvPlayer's safe openers: a local file,
// or an http(s) address.

#include "mpv_player.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>

#include <atomic>
#include <memory>

struct MpvRenderApi;

class MpvVideoItem : public QQuickItem {
    Q_OBJECT
    // A file: URL plays the local file; http(s) streams; anything else is refused (failed).
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // 0-100.
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool looping READ looping WRITE setLooping NOTIFY loopingChanged)
    // Plays once the file is open while true; stops when it turns false.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY failedChanged)
    Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY frameDrawn)
public:
    // The fastest a new picture is taken; more frames from libmpv in between are skipped.
    static constexpr int kMinFrameIntervalMs = 33;
    // The largest picture rendered; a bigger item scales it up.
    static constexpr int kMaxRenderWidth = 1280;
    static constexpr int kMaxRenderHeight = 720;

    explicit MpvVideoItem(QQuickItem* parent = nullptr);
    ~MpvVideoItem() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    int volume() const { return m_volume; }
    void setVolume(int volume);
    bool looping() const { return m_looping; }
    void setLooping(bool looping);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }
    int framesDrawn() const { return m_framesDrawn; }
    bool isPlaying() const { return m_player && m_player->isPlaying() && !m_player->isPaused(); }
    // The last picture taken from libmpv (for tests and diagnostics).
    QImage lastFrame() const { return m_frame; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

public:

    // Options for the player it makes (audio output); set before the first source.
    static MpvPlayer::Options& playerOptions();

signals:
    void sourceChanged();
    void volumeChanged();
    void loopingChanged();
    void activeChanged();
    void failedChanged();
    void frameDrawn();

private:
    bool ensurePlayer();
    void open();
    void fail(const QString& error);
    void renderFrame();
    static void onUpdate(void* context);

    QUrl m_source;
    int m_volume = 100;
    bool m_looping = false;
    bool m_active = false;
    bool m_failed = false;
    QString m_error;
    int m_framesDrawn = 0;
    QImage m_frame;
    QElapsedTimer m_sinceFrame;
    bool m_renderScheduled = false;
    bool m_frameChanged = false;
    bool m_framePending = false;
    std::atomic<bool> m_updateQueued{false};
    std::unique_ptr<MpvPlayer> m_player;
    std::unique_ptr<MpvRenderApi> m_render;
};
