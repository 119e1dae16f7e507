#pragma once
// Test doubles of the shared-music tests: a socket owner that keeps subscriptions and sent events,
// a clock whose one-shot timers run only when the test moves time on, and an audio player that
// finishes loads when told.

#include "features/chat/data/socket/real_chat_repo.h"
#include "features/chat/presentation/widgets/music/music_audio_player.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

class FakeChatRepo : public RealChatRepo {
public:
    struct Sent {
        QString event;
        bool isMeeting = false;
        QJsonValue payload;
    };
    QList<Sent> sent;
    std::map<std::pair<QString, bool>, ChatEventHandler> handlers;

    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override {}
    void onEvent(const QObject*, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        handlers.emplace(std::make_pair(event, isMeeting), std::move(handler));
    }
    void subscribe(const QObject* owner, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        onEvent(owner, event, std::move(handler), isMeeting);
    }
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        sent.append({event, isMeeting, payload.value_or(QJsonValue())});
    }
    void disconnect(bool) override {}
    void reconnect() override {}
    bool isConnected(bool) const override { return true; }

    // Delivers a server event; false when nobody subscribed to it.
    bool deliver(const QString& event, bool isMeeting, const QJsonValue& payload)
    {
        auto it = handlers.find({event, isMeeting});
        if (it == handlers.end())
            return false;
        it->second(payload);
        return true;
    }
};

class FakeClock {
public:
    qint64 nowMs = 1'700'000'000'000;

    void after(int ms, std::function<void()> fn) { m_timers.push_back({nowMs + ms, m_seq++, std::move(fn)}); }
    std::function<void(int, std::function<void()>)> scheduler()
    {
        return [this](int ms, std::function<void()> fn) { after(ms, std::move(fn)); };
    }
    // Runs every timer due within ms, in time order, the ones they start included.
    void advance(qint64 ms)
    {
        const qint64 end = nowMs + ms;
        for (;;) {
            auto it = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (it == m_timers.end() || it->due > end)
                break;
            Timer t = std::move(*it);
            m_timers.erase(it);
            nowMs = t.due;
            t.fn();
        }
        nowMs = end;
    }
    int pending() const { return int(m_timers.size()); }

private:
    struct Timer {
        qint64 due;
        int seq;
        std::function<void()> fn;
    };
    std::vector<Timer> m_timers;
    int m_seq = 0;
};

class FakeMusicPlayer : public MusicAudioPlayer {
public:
    struct Load {
        QString url;
        std::function<void(const std::optional<QString>&)> done;
    };
    QList<Load> loads;
    QList<qint64> seeks;
    QList<QString> calls; // "play", "pause", "stop", "loop:1"/"loop:0"
    std::optional<qint64> duration;
    qint64 position = 0;
    bool isPlaying = false;
    double vol = 1;
    ProcessingState state = ProcessingState::idle;

    void load(const QString& url, std::function<void(const std::optional<QString>&)> done) override
    {
        loads.append({url, std::move(done)});
    }
    // Completes the oldest unfinished load.
    void finishLoad(std::optional<QString> error = std::nullopt, std::optional<qint64> newDuration = std::nullopt)
    {
        Load l = loads.takeFirst();
        duration = newDuration ? newDuration : duration;
        state = ProcessingState::ready;
        l.done(error);
    }
    void setLoopOne(bool loop) override { calls.append(loop ? QStringLiteral("loop:1") : QStringLiteral("loop:0")); }
    void seek(qint64 ms) override
    {
        seeks.append(ms);
        position = ms;
    }
    std::optional<QString> play() override
    {
        calls.append(QStringLiteral("play"));
        setPlaying(true, state);
        return std::nullopt;
    }
    void pause() override
    {
        calls.append(QStringLiteral("pause"));
        setPlaying(false, state);
    }
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        setPlaying(false, ProcessingState::idle);
    }
    void setVolume(double v) override { vol = v; }
    qint64 positionMs() const override { return position; }
    std::optional<qint64> durationMs() const override { return duration; }
    bool playing() const override { return isPlaying; }
    ProcessingState processingState() const override { return state; }
    double volume() const override { return vol; }

    void setPlaying(bool p, ProcessingState s)
    {
        isPlaying = p;
        state = s;
        if (onState)
            onState(p, s);
    }
    void complete() { setPlaying(false, ProcessingState::completed); }
};
