#pragma once
// What the program's audio output played, read back from the engine's capture sinks, and what the
// test backend's SFU received of a producer: the listener tests hear a voice where its sound ends.

#include "engine.h"
#include "test_backend.h"
#include "tone_analysis.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtTest/QTest>

namespace played_audio {

// 48 kHz mono, 16 bit.
constexpr qsizetype kBytesPerMs = 48 * 2;

// What the output played: skipMs dropped, then at least ms (less when it stopped playing for 30 s).
inline QByteArray take(int skipMs, int ms)
{
    QByteArray pcm;
    (void)QTest::qWaitFor([&] {
        pcm += webrtc::Engine::instance().takePlayedAudio();
        return pcm.size() >= skipMs * kBytesPerMs;
    }, 30000);
    pcm.clear();
    (void)QTest::qWaitFor([&] {
        pcm += webrtc::Engine::instance().takePlayedAudio();
        return pcm.size() >= ms * kBytesPerMs;
    }, 30000);
    return pcm;
}

// The RTP packets the SFU received of that producer so far.
inline double producerPackets(TestBackend& backend, const QString& producerId)
{
    const QJsonArray stats = backend.control("GET", QStringLiteral("/__test/sfu/stats/producer/") + producerId).toArray();
    for (const QJsonValue& st : stats) {
        if (st[QStringLiteral("type")].toString() == QLatin1String("inbound-rtp"))
            return st[QStringLiteral("packetCount")].toDouble();
    }
    return 0;
}

// The loudest 100 ms of the tone: one slip of the voice anywhere shows.
inline double loudestTone(const QByteArray& pcm, double hz)
{
    const QList<double> a = blockMeasures(pcm, [hz](const QByteArray& b) { return toneAmplitude(b, hz); });
    return a.isEmpty() ? 0 : a.last();
}

// The median amplitude over 100 ms blocks: a block spoilt by a late packet does not decide.
inline double medianTone(const QByteArray& pcm, double hz)
{
    const QList<double> a = blockMeasures(pcm, [hz](const QByteArray& b) { return toneAmplitude(b, hz); });
    return a.isEmpty() ? 0 : a.at(a.size() / 2);
}

} // namespace played_audio
