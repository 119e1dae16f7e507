#include "features/games/billiards/billiards_room_link.h"

#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/root/root_providers.h"

#include <QtQuick/QQuickWindow>

BilliardsRoomLink::BilliardsRoomLink(QQuickItem* parent) : QQuickItem(parent) {}

BilliardsRoomLink::~BilliardsRoomLink()
{
    // The room window is going: no later show floats in it, and a newer room window that already
    // took over keeps its own; the window this one covered is the place again. A meeting takes
    // only its own button: the room's share the window with the room's page underneath. A room
    // window takes a button floating in it with it.
    if (BilliardsOverlayManager::roomContext() != this)
        return;
    const QQuickItem* icon = BilliardsOverlayManager::shown();
    if (m_meeting)
        BilliardsOverlayManager::removeMeetingButton();
    else if (icon && (!m_previousContext || icon->window() == window()))
        BilliardsOverlayManager::remove();
    BilliardsOverlayManager::setRoomContext(m_previousContext);
}

void BilliardsRoomLink::setMeeting(bool meeting)
{
    m_meetingSet = true;
    if (meeting == m_meeting)
        return;
    m_meeting = meeting;
    emit meetingChanged();
}

void BilliardsRoomLink::setGameOnEntry(bool running)
{
    m_gameOnEntrySet = true;
    if (running == m_gameOnEntry)
        return;
    m_gameOnEntry = running;
    emit gameOnEntryChanged();
}

void BilliardsRoomLink::setCubit(std::shared_ptr<BilliardsCubit> cubit)
{
    disconnect(m_cubitEnded);
    m_cubit = std::move(cubit);
    if (m_cubit)
        m_cubitEnded = connect(m_cubit.get(), &BilliardsCubit::minimizedGameEnded, this,
                               [](bool isMeeting) { BilliardsOverlayManager::matchEnded(isMeeting); });
}

void BilliardsRoomLink::openOnlineGame(bool isMeeting)
{
    NavigationService::instance().push(QStringLiteral("/billiards"), {{QStringLiteral("isMeeting"), isMeeting},
                                                                       {QStringLiteral("openOnline"), true},
                                                                       {QStringLiteral("difficulty"),
                                                                        QStringLiteral("medium")}});
}

void BilliardsRoomLink::componentComplete()
{
    QQuickItem::componentComplete();
    if (BilliardsOverlayManager::roomContext() != this)
        m_previousContext = BilliardsOverlayManager::roomContext();
    BilliardsOverlayManager::setRoomContext(this);
    if (!m_cubit)
        setCubit(RootProviders::instance().get<BilliardsCubit>());
    // The room this window shows.
    ChatBloc* chat = RoomContext::current();
    if (!m_gameOnEntrySet && chat && chat->publicEnterModel())
        m_gameOnEntry = chat->publicEnterModel()->billiards;
    if (!m_meetingSet && chat)
        m_meeting = chat->variant().isMeeting();
    watchFirstFrame();
}

void BilliardsRoomLink::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && isComponentComplete())
        watchFirstFrame();
}

void BilliardsRoomLink::watchFirstFrame()
{
    disconnect(m_frame);
    QQuickWindow* shown = window();
    if (m_firstFrameSeen || !shown)
        return;
    m_frame = connect(shown, &QQuickWindow::frameSwapped, this, &BilliardsRoomLink::firstFrame, Qt::QueuedConnection);
}

void BilliardsRoomLink::firstFrame()
{
    disconnect(m_frame);
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    // A button already shown (a minimised game, a fresh match) keeps its own action.
    if (m_gameOnEntry)
        BilliardsOverlayManager::show(this, [meeting = m_meeting] { openOnlineGame(meeting); }, false,
                                      BilliardsButtonOwner{m_meeting, false});
}
