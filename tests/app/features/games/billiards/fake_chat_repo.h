#pragma once
// A socket owner for the billiards holder's tests: it keeps the subscriptions and the sent events,
// and delivers events by hand.

#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QList>

#include <optional>

namespace billiards_test {

// A socket owner that keeps the subscriptions and the sent events, and delivers events by hand.
class FakeChatRepo : public RealChatRepo {
public:
    struct Subscription {
        const QObject* owner;
        QString event;
        ChatEventHandler handler;
        bool isMeeting;
        bool persistent;
    };
    struct Sent {
        QString event;
        bool isMeeting;
        std::optional<QJsonValue> payload;
    };
    QList<Subscription> subscriptions;
    QList<Sent> sent;

    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override {}
    void onEvent(const QObject* owner, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        subscriptions.append({owner, event, std::move(handler), isMeeting, false});
    }
    void subscribe(const QObject* owner, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        subscriptions.append({owner, event, std::move(handler), isMeeting, true});
    }
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        sent.append({event, isMeeting, payload});
    }
    void disconnect(bool) override {}
    void reconnect() override {}
    bool isConnected(bool) const override { return true; }

    // Delivers to every handler of the name on that socket; returns how many heard it.
    int deliver(const QString& event, bool isMeeting, const QJsonValue& payload)
    {
        int heard = 0;
        for (const auto& s : subscriptions) {
            if (s.event == event && s.isMeeting == isMeeting) {
                s.handler(payload);
                ++heard;
            }
        }
        return heard;
    }
};

} // namespace billiards_test
