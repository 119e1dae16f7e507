// A room is heard end to end: a member enters the test backend's chat room, asks for the
// microphone through the room controller, and the backend's SFU lets only the granted speaker be
// heard. A listener in the same media room hears the speaker's tone; the supervisor's mute pauses
// the producer and the listener's consumer; the end of the speaking time closes the producer.

#include "media_e2e.h"
#include "media_peer.h"
#include "tone_analysis.h"

#include "media_stream.h"
#include "media_stream_track.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

#include <memory>

using namespace mediasoup;

namespace {

constexpr double kToneHz = 440;

// The media room the client joins is named like the room it entered.
const QString kMediaRoom = QStringLiteral("room-1");
const QString kSpeaker = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");

} // namespace

class TestRoomVoiceE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(MediaE2e::testMedia(kToneHz), &error), qPrintable(error));
        m_backend = m_env.backend.get();
    }

    void init()
    {
        QVERIFY(m_backend->control("POST", QStringLiteral("/__test/reset")).isObject());
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter(JoinedRoom::fastTimings(), kSpeaker));
        m_speaker = std::make_unique<MediaPeer>(*m_backend, kMediaRoom, kSpeaker);
        m_listener = std::make_unique<MediaPeer>(*m_backend, kMediaRoom, kListener);
        QString error;
        QVERIFY2(m_speaker->join(&error) && m_listener->join(&error), qPrintable(error));
    }

    void cleanup()
    {
        m_speaker.reset();
        m_listener.reset();
        if (m_room)
            m_room->leave();
        m_room.reset();
        // The SFU drops the room once its last peer is gone.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kSpeaker).isEmpty(), 10000);
    }

    void onlyTheGrantedSpeakerIsHeard()
    {
        QString error;
        const auto stream = m_speaker->capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));

        // Before the queue grants the turn, the SFU refuses the microphone.
        QVERIFY(!m_speaker->produce(micProducerOptions(stream), &error));
        QVERIFY2(error.contains(QLatin1String("not a speaker")), qPrintable(error));
        QVERIFY(producers(kSpeaker).isEmpty());

        // The member asks for the microphone; the room's one place is free, so it is granted at once.
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{}}, {QStringLiteral("micQueue"), QJsonArray{}}});
        QTRY_VERIFY_WITH_TIMEOUT(m_room->bloc->speakerQueue.isEmpty(), 10000);
        m_room->bloc->requestMic();
        QTRY_VERIFY_WITH_TIMEOUT(speakers().contains(m_room->ownId), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_room->bloc->speakerQueue.contains(m_room->ownId), 10000);
        // The controller hands the queue on to its media client.
        QTRY_VERIFY_WITH_TIMEOUT(m_room->media->speakerQueue().contains(m_room->ownId), 10000);

        const auto producer = m_speaker->produce(micProducerOptions(stream), &error);
        QVERIFY2(producer, qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->consumers.size(), 1, 20000);
        const auto consumer = m_listener->consumers.first();
        QCOMPARE(consumer->producerId(), producer->id());

        // The listener hears the speaker's tone, not noise of the same loudness.
        const auto heard = consumer->track();
        QTRY_VERIFY_WITH_TIMEOUT(!heard->muted(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(heard->audioLevel() > 0.1, 20000);
        QByteArray pcm;
        connect(heard.get(), &webrtc::MediaStreamTrack::audioSamples, this,
            [&pcm](const QByteArray& chunk) { pcm += chunk; });
        heard->setAudioSampleTapEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000 * 2, 20000);
        const double atTone = medianToneShare(pcm, kToneHz);
        const double elsewhere = medianToneShare(pcm, 1000);
        QVERIFY2(atTone > 0.5, qPrintable(QString::number(atTone)));
        QVERIFY2(elsewhere < 0.05, qPrintable(QString::number(elsewhere)));

        // A supervisor mutes the speaker: the room hears of it, and the SFU pauses the producer
        // and so the listener's consumer; the speaker cannot resume it alone.
        mic(QJsonObject{{QStringLiteral("mutedSpeakers"), QJsonArray{m_room->ownId}}});
        QTRY_VERIFY_WITH_TIMEOUT(producerPaused(kSpeaker), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(consumerProducerPaused(), 10000);
        QVERIFY(!m_speaker->request(QStringLiteral("resumeProducer"),
            QJsonObject{{QStringLiteral("producerId"), producer->id()}}, &error));
        QVERIFY(producerPaused(kSpeaker));

        // Unmuted, the speaker is heard again.
        mic(QJsonObject{{QStringLiteral("mutedSpeakers"), QJsonArray{}}});
        QTRY_VERIFY_WITH_TIMEOUT(!producerPaused(kSpeaker), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!consumerProducerPaused(), 10000);

        // The speaking time ends: the controller hears it and the SFU closes the producer, so the
        // listener's consumer goes too.
        QCOMPARE(m_backend
                     ->control("POST", QStringLiteral("/__test/room/mic/end"),
                         QJsonObject{{QStringLiteral("userId"), m_room->ownId}})
                     .toObject()
                     .value(QStringLiteral("speakers"))
                     .toArray(),
            QJsonArray{});
        QTRY_VERIFY_WITH_TIMEOUT(!m_room->bloc->speakerQueue.contains(m_room->ownId), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(producers(kSpeaker).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kListener)
                                     .value(QStringLiteral("consumers"))
                                     .toArray()
                                     .isEmpty(),
            10000);
        // And a new produce is refused again.
        QVERIFY(!m_speaker->produce(micProducerOptions(stream), &error));
    }

    // A member who is not the one granted is refused, while the granted one's turn stands.
    void anotherMembersTurnDoesNotGrantTheMic()
    {
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{QStringLiteral("someone-else")}}});
        QString error;
        const auto stream = m_speaker->capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));
        QVERIFY(!m_speaker->produce(micProducerOptions(stream), &error));
        QVERIFY2(error.contains(QLatin1String("not a speaker")), qPrintable(error));
        // Video is not the queue's: a camera is produced whoever speaks.
    }

    // The program's media client listens; when the backend drops its media channel it joins
    // again by itself and the speaker reaches it once more.
    void aDroppedListenerHearsTheSpeakerAgain()
    {
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_room->ownId}}});
        QString error;
        const auto stream = m_speaker->capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));
        const auto producer = m_speaker->produce(micProducerOptions(stream), &error);
        QVERIFY2(producer, qPrintable(error));

        const QString hearer = QStringLiteral("hearer");
        auto client = MediaE2e::factoryFor(*m_backend).create(kMediaRoom, hearer);
        client->join(false, 0);
        const QString first = heardConsumer(hearer, producer->id(), {});
        QVERIFY(!first.isEmpty());

        QVERIFY(m_backend->dropMediaPeer(hearer));
        const QString again = heardConsumer(hearer, producer->id(), first);
        QVERIFY(!again.isEmpty());
        client->dispose();
    }

private:
    // The id of an unpaused consumer of that producer at the peer, other than `except`, once the
    // SFU has forwarded packets through it; empty until then.
    QString heardConsumer(const QString& peer, const QString& producerId, const QString& except)
    {
        QString found;
        const bool heard = QTest::qWaitFor([&] {
            const QJsonArray list = m_backend->sfuPeer(kMediaRoom, peer).value(QStringLiteral("consumers")).toArray();
            for (const QJsonValue& v : list) {
                const QJsonObject c = v.toObject();
                const QString id = c.value(QStringLiteral("id")).toString();
                if (id == except || c.value(QStringLiteral("producerId")).toString() != producerId
                    || c.value(QStringLiteral("paused")).toBool())
                    continue;
                const QJsonArray stats
                    = m_backend->control("GET", QStringLiteral("/__test/sfu/stats/consumer/") + id).toArray();
                for (const QJsonValue& st : stats)
                    if (st.toObject().value(QStringLiteral("type")).toString() == QLatin1String("outbound-rtp")
                        && st.toObject().value(QStringLiteral("packetCount")).toDouble() > 20)
                        found = id;
            }
            return !found.isEmpty();
        }, 30000);
        return heard ? found : QString();
    }

    QJsonValue mic(const QJsonObject& body)
    {
        return m_backend->control("POST", QStringLiteral("/__test/room/mic"), body);
    }
    QJsonArray speakers()
    {
        return m_backend->control("GET", QStringLiteral("/__test/room/mic")).toObject().value(QStringLiteral("speakers")).toArray();
    }
    QJsonArray producers(const QString& peer)
    {
        return m_backend->sfuPeer(kMediaRoom, peer).value(QStringLiteral("producers")).toArray();
    }
    bool producerPaused(const QString& peer)
    {
        const QJsonArray list = producers(peer);
        return list.size() == 1 && list.first().toObject().value(QStringLiteral("paused")).toBool();
    }
    bool consumerProducerPaused()
    {
        const QJsonArray list = m_backend->sfuPeer(kMediaRoom, kListener).value(QStringLiteral("consumers")).toArray();
        return list.size() == 1 && list.first().toObject().value(QStringLiteral("producerPaused")).toBool();
    }

    MediaE2e m_env;
    TestBackend* m_backend = nullptr;
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<MediaPeer> m_speaker;
    std::unique_ptr<MediaPeer> m_listener;
};

QTEST_MAIN(TestRoomVoiceE2e)
#include "tst_room_voice_e2e.moc"
