/*
 * Exposes the player controller and the shared record to QML and hands taps back to the
 * controller. The getters compute their answer on each read, so one changed signal, passed on from
 * both sources, is enough to refresh the bindings. Until attach supplies a controller and a
 * holder, the getters answer false and taps do nothing.
 */
#include "features/chat/presentation/widgets/music/music_floating_model.h"

#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"

MusicFloatingModel::MusicFloatingModel(QObject* parent)
    : QObject(parent)
{
}

MusicFloatingModel::~MusicFloatingModel() = default;

void MusicFloatingModel::attach(std::unique_ptr<MusicFloatingController> controller,
                                std::shared_ptr<DesktopMusicLinkCubit> cubit)
{
    // The holder is shared and can outlive this attachment, so its old connection is cut by hand.
    // The old controller needs no such step: the assignment below destroys it, and its connections
    // end with it.
    if (m_cubit)
        disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_controller = std::move(controller);
    m_cubit = std::move(cubit);
    if (m_controller) {
        connect(m_controller.get(), &MusicFloatingController::playingChanged, this, &MusicFloatingModel::changed);
        connect(m_controller.get(), &MusicFloatingController::shownChanged, this, &MusicFloatingModel::changed);
    }
    if (m_cubit)
        connect(m_cubit.get(), &DesktopMusicLinkCubit::stateChanged, this, &MusicFloatingModel::changed);
    emit changed();
}

bool MusicFloatingModel::owner() const
{
    return m_controller && m_controller->hasControl();
}

bool MusicFloatingModel::playing() const
{
    return m_controller && m_controller->isPlayingFlag();
}

bool MusicFloatingModel::sharedPaused() const
{
    return m_cubit && m_cubit->widgetMusicState().isPaused();
}

void MusicFloatingModel::setMainColor(const QColor& color)
{
    if (color == m_mainColor)
        return;
    m_mainColor = color;
    emit changed();
}

void MusicFloatingModel::close()
{
    if (m_controller)
        m_controller->closeTapped();
}

void MusicFloatingModel::playPause()
{
    if (m_controller)
        m_controller->playPauseTapped();
}

void MusicFloatingModel::search()
{
    // Search is dropped here when the user has no control; the other two taps are passed on
    // without that check.
    if (m_controller && m_controller->hasControl())
        m_controller->searchTapped();
}
