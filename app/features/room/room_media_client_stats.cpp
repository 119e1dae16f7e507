// The room media client's statistics traces: while the microphone diagnostics window is open, a
// new microphone producer and every new audio consumer have their engine statistics recorded a
// few times over their first seconds.

#include "features/room/room_media_client.h"

#include "consumer.h"
#include "media_stream_track.h"
#include "producer.h"

#include <QtCore/QJsonObject>

namespace {

const QSet<QString>& tracedTypes()
{
    static const QSet<QString> types{QStringLiteral("outbound-rtp"), QStringLiteral("remote-inbound-rtp"),
        QStringLiteral("inbound-rtp"), QStringLiteral("remote-outbound-rtp"), QStringLiteral("media-source"),
        QStringLiteral("track"), QStringLiteral("candidate-pair"), QStringLiteral("transport"), QStringLiteral("codec")};
    return types;
}

const QStringList& tracedKeys()
{
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("timestamp"),
        QStringLiteral("kind"), QStringLiteral("mediaType"), QStringLiteral("bytesSent"), QStringLiteral("packetsSent"),
        QStringLiteral("bytesReceived"), QStringLiteral("packetsReceived"), QStringLiteral("packetsLost"),
        QStringLiteral("jitter"), QStringLiteral("roundTripTime"), QStringLiteral("currentRoundTripTime"),
        QStringLiteral("availableOutgoingBitrate"), QStringLiteral("availableIncomingBitrate"),
        QStringLiteral("audioLevel"), QStringLiteral("totalAudioEnergy"), QStringLiteral("totalSamplesDuration"),
        QStringLiteral("concealedSamples"), QStringLiteral("concealmentEvents"), QStringLiteral("silentConcealedSamples"),
        QStringLiteral("nackCount"), QStringLiteral("pliCount"), QStringLiteral("firCount"),
        QStringLiteral("framesEncoded"), QStringLiteral("framesDecoded"), QStringLiteral("qualityLimitationReason"),
        QStringLiteral("googActiveConnection"), QStringLiteral("googRtt"), QStringLiteral("googWritable"),
        QStringLiteral("googReadable")};
    return keys;
}

QString stageOf(int seconds) { return QStringLiteral("after-%1s").arg(seconds); }

QVariant trackData(const std::shared_ptr<webrtc::MediaStreamTrack>& track)
{
    if (!track)
        return {};
    QVariantMap m{{QStringLiteral("id"), track->id()}, {QStringLiteral("kind"), track->kind()},
        {QStringLiteral("label"), track->label()}, {QStringLiteral("enabled"), track->enabled()},
        {QStringLiteral("muted"), track->muted()}};
    m.insert(QStringLiteral("settings"), track->settings().toVariantMap());
    return m;
}

} // namespace

QVariantList RoomMediaClient::statsData(const QJsonArray& reports)
{
    QVariantList out;
    for (const QJsonValue& value : reports) {
        const QJsonObject report = value.toObject();
        if (!tracedTypes().contains(report.value(QLatin1String("type")).toString()))
            continue;
        QVariantMap kept{{QStringLiteral("id"), report.value(QLatin1String("id")).toVariant()},
            {QStringLiteral("type"), report.value(QLatin1String("type")).toVariant()},
            {QStringLiteral("timestamp"), report.value(QLatin1String("timestamp")).toVariant()}};
        for (const QString& key : tracedKeys()) {
            if (report.contains(key))
                kept.insert(key, report.value(key).toVariant());
        }
        out.append(kept);
        if (out.size() == 16)
            break;
    }
    return out;
}

void RoomMediaClient::scheduleMicProducerStats(const LocalProducer& producer)
{
    if (!micDiagnosticsOpen())
        return;
    for (int seconds : kStatsTraceSeconds)
        after(seconds * 1000, [this, producer, seconds] { logProducerStats(producer, stageOf(seconds)); });
}

void RoomMediaClient::scheduleAudioConsumerStats(const PeerConsumer& consumer, const QString& remotePeerId)
{
    if (!micDiagnosticsOpen())
        return;
    for (int seconds : kStatsTraceSeconds)
        after(seconds * 1000,
            [this, consumer, remotePeerId, seconds] { logConsumerStats(consumer, remotePeerId, stageOf(seconds)); });
}

void RoomMediaClient::logProducerStats(const LocalProducer& producer, const QString& stage)
{
    if (m_closed || !micDiagnosticsOpen())
        return;
    const QVariantMap about{{QStringLiteral("stage"), stage}, {QStringLiteral("producerId"), producer.id},
        {QStringLiteral("source"), producer.source}};
    // A producer of an earlier session (a rejoin made a new one) counts as closed too.
    const std::optional<LocalProducer> current = micProducer();
    if (!current || current->id != producer.id || (producer.producer && producer.producer->closed())) {
        micWarn(QStringLiteral("producer-stats-skipped-closed"), about);
        return;
    }
    const int generation = m_joinGeneration;
    m_deps.ports->producerStats(producer).then(this, [this, producer, about, generation](const webrtc::Result<QJsonArray>& stats) {
        if (!isCurrent(generation))
            return;
        if (!stats.ok()) {
            micError(QStringLiteral("producer-stats-failed"), stats.error, about);
            return;
        }
        QVariantMap data = about;
        data.insert(QStringLiteral("kind"), producer.kind);
        data.insert(QStringLiteral("paused"), isMicPaused());
        data.insert(QStringLiteral("track"), trackData(producer.producer ? producer.producer->track() : nullptr));
        data.insert(QStringLiteral("reports"), statsData(*stats.value));
        micEvent(QStringLiteral("producer-stats"), data);
    });
}

void RoomMediaClient::logConsumerStats(const PeerConsumer& consumer, const QString& remotePeerId, const QString& stage)
{
    if (m_closed || !micDiagnosticsOpen())
        return;
    const QString producerId = consumer.consumer ? consumer.consumer->producerId() : QString();
    const QVariantMap about{{QStringLiteral("stage"), stage}, {QStringLiteral("consumerId"), consumer.id},
        {QStringLiteral("producerId"), producerId}, {QStringLiteral("remotePeerId"), remotePeerId}};
    const Peer* peer = m_peers ? m_peers->state().find(remotePeerId) : nullptr;
    const bool held = peer && peer->audio && peer->audio->id == consumer.id;
    if (!held || (consumer.consumer && consumer.consumer->closed())) {
        micWarn(QStringLiteral("consumer-stats-skipped-closed"), about);
        return;
    }
    const bool paused = peer->audio->paused;
    const int generation = m_joinGeneration;
    m_deps.ports->consumerStats(consumer).then(this,
        [this, consumer, about, paused, generation](const webrtc::Result<QJsonArray>& stats) {
            if (!isCurrent(generation))
                return;
            if (!stats.ok()) {
                micError(QStringLiteral("consumer-stats-failed"), stats.error, about);
                return;
            }
            QVariantMap data = about;
            data.insert(QStringLiteral("kind"), consumer.kind);
            data.insert(QStringLiteral("paused"), paused);
            data.insert(QStringLiteral("track"), trackData(consumer.consumer ? consumer.consumer->track() : nullptr));
            data.insert(QStringLiteral("reports"), statsData(*stats.value));
            micEvent(QStringLiteral("consumer-stats"), data);
        });
}
