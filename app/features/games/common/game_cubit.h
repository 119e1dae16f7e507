#pragma once
// What the games' state holders share: the chat socket owner they hear and the ServiceManager
// they send through, subscriptions that are attached again after every connect of their socket
// (so a game still hears its events after a reconnection or a meeting), states published only
// when they differ, and the start of an intent.

#include "features/chat/data/socket/real_chat_repo.h"

#include "cubit.h"

#include <memory>
#include <utility>

class ServiceManager;

template <typename State>
class GameCubit : public Cubit<State> {
protected:
    GameCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services, QObject* parent)
        : Cubit<State>(State{}, parent), m_repo(std::move(repo)), m_services(std::move(services))
    {
    }

    // Hears event on the room socket, or on the meeting socket when onMeetingSocket is set.
    void listen(const QString& event, bool onMeetingSocket, ChatEventHandler handler)
    {
        m_repo->subscribe(this, event, std::move(handler), onMeetingSocket);
    }

    // Publishes only a state that differs from the current one.
    void publish(State next)
    {
        if (next == this->state())
            return;
        this->emitState(std::move(next));
    }

    // The current state as an intent on that socket leaves it: an action in progress, the
    // messages of earlier answers gone.
    State actionStarted(bool isMeeting) const
    {
        State next = this->state();
        next.isActionInProgress = true;
        next.lastIsMeeting = isMeeting;
        next.errorMessage.reset();
        next.infoMessage.reset();
        return next;
    }

    std::shared_ptr<RealChatRepo> m_repo;
    std::shared_ptr<ServiceManager> m_services;
};
