#pragma once
// A socket owner for the games' tests: it keeps the subscriptions and the sent events, and
// delivers events by hand.

#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

namespace billiards_test {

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
        // The payload as an object; empty for a bare event.
        QJsonObject object() const { return payload ? payload->toObject() : QJsonObject{}; }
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
    // Delivers on the room socket.
    int deliver(const QString& event, const QJsonValue& payload) { return deliver(event, false, payload); }

    // The names of the sent events, in order.
    QStringList events() const
    {
        QStringList names;
        for (const Sent& s : sent)
            names << s.event;
        return names;
    }
};

} // namespace billiards_test
