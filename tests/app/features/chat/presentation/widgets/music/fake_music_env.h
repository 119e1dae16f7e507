/*
 * Stands in for the socket and the sound output with in-memory recorders, so a test plays both the
 * server and the audio engine. Outgoing socket events collect in a list, and incoming ones go
 * through the handler kept at subscription. Player commands are logged, and a song load stays
 * pending until the test finishes it. The doubles work synchronously, so effects on them can be
 * checked right after a call. Subscribe before delivering an event, and request a load before
 * finishing it.
 */
#pragma once
// Test doubles of the shared-music tests: a socket owner that keeps subscriptions and sent events,
// and an audio player that finishes loads when told.

#include "features/chat/data/socket/real_chat_repo.h"
#include "features/chat/presentation/widgets/music/music_audio_player.h"
#include "fake_clock.h"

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
    // Keyed by event and isMeeting together, so a room and a meeting can listen to the same event
    // name separately.
    std::map<std::pair<QString, bool>, ChatEventHandler> handlers;

    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override {}
    void onEvent(const QObject*, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        // emplace keeps the first handler of a key; a second subscription with the same event and
        // isMeeting changes nothing.
        handlers.emplace(std::make_pair(event, isMeeting), std::move(handler));
    }
    void subscribe(const QObject* owner, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        onEvent(owner, event, std::move(handler), isMeeting);
    }
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        // A missing payload is recorded as a JSON null, so tests can read the field without an
        // optional.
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
        // Needs a pending load. The entry leaves the list before its callback runs, so a callback
        // that starts another load just appends to it.
        Load l = loads.takeFirst();
        duration = newDuration ? newDuration : duration;
        // Set before done runs, so the callback already sees the new duration and the ready state,
        // even when an error is passed.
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
        // The fields change first, so a listener that asks the player back gets the new values.
        if (onState)
            onState(p, s);
    }
    // The song's natural end. It adds nothing to calls, which keeps it apart from a stop().
    void complete() { setPlaying(false, ProcessingState::completed); }
};
