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
    // The room window is going: its button goes with it, and no later show floats in it. A newer
    // room window that already took over keeps its own.
    if (BilliardsOverlayManager::roomContext() != this)
        return;
    BilliardsOverlayManager::remove();
    BilliardsOverlayManager::setRoomContext(nullptr);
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
                               [] { BilliardsOverlayManager::remove(); });
}

void BilliardsRoomLink::openPublicOnlineGame()
{
    NavigationService::instance().push(QStringLiteral("/billiards"), {{QStringLiteral("isMeeting"), false},
                                                                       {QStringLiteral("openOnline"), true},
                                                                       {QStringLiteral("difficulty"),
                                                                        QStringLiteral("medium")}});
}

void BilliardsRoomLink::componentComplete()
{
    QQuickItem::componentComplete();
    BilliardsOverlayManager::setRoomContext(this);
    if (!m_cubit)
        setCubit(RootProviders::instance().get<BilliardsCubit>());
    if (!m_gameOnEntrySet) {
        // The room this window shows.
        if (ChatBloc* chat = RoomContext::current(); chat && chat->publicEnterModel())
            m_gameOnEntry = chat->publicEnterModel()->billiards;
    }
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
        BilliardsOverlayManager::show(this, &BilliardsRoomLink::openPublicOnlineGame);
}
