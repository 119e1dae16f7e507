/*
 * Forwards each state change of the shared cubit as titleChanged and reads the text straight from
 * the cubit, so there is no copy that could go stale.
 */
#include "features/root/room_title.h"

#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/root/root_providers.h"

#include <QtQml/QJSEngine>

RoomTitle::RoomTitle(std::shared_ptr<RoomTitleCubit> holder, QObject* parent)
    : QObject(parent), m_holder(std::move(holder))
{
    if (m_holder)
        connect(m_holder.get(), &BlocBase::stateChanged, this, &RoomTitle::titleChanged);
}

RoomTitle::~RoomTitle() = default;

RoomTitle* RoomTitle::create(QQmlEngine*, QJSEngine*)
{
    auto* title = new RoomTitle(RootProviders::instance().get<RoomTitleCubit>());
    // The QML engine deletes this wrapper; the cubit is shared and lives on while others hold it.
    QJSEngine::setObjectOwnership(title, QJSEngine::JavaScriptOwnership);
    return title;
}

QString RoomTitle::title() const { return m_holder ? m_holder->state() : QString(); }
