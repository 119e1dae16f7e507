// The program's own media clients end to end: a member enters the test backend's chat room, his
// room controller drives the media client the entry would make (test tone as the microphone), the
// room's queue grants the microphone and the client publishes by itself. A second client of the
// program, a listener, decodes the tone. When the backend drops one side's media channel, that
// side rejoins on its own and the listener decodes the tone again.

#include "media_e2e.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

#include <memory>

namespace {

constexpr double kToneHz = 440;
const QString kMediaRoom = QStringLiteral("room-1");
const QString kSpeaker = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");

} // namespace

class TestRoomOwnVoiceE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(MediaE2e::testMedia(kToneHz), &error), qPrintable(error));
        m_backend = m_env.backend.get();

        // The app-wide devices holder, as the program has it: the test source is the microphone.
        m_devices = std::make_shared<MediaDevicesBloc>();
        m_devices->add(MediaDeviceLoadDevices{});
        QTRY_VERIFY_WITH_TIMEOUT(m_devices->state().selectedAudioInput.has_value(), 10000);
    }

    void init()
    {
        QVERIFY(m_backend->control("POST", QStringLiteral("/__test/reset")).isObject());
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter(JoinedRoom::fastTimings(), kSpeaker));
    }

    void cleanup()
    {
        for (const auto& client : {m_speaker, m_listener})
            if (client)
                client->dispose();
        if (m_room)
            m_room->leave();
        m_room.reset();
        m_speaker.reset();
        m_listener.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kSpeaker).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kListener).isEmpty(), 20000);
    }

    void grantedOwnClientIsHeardAgainAfterADrop_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("cut");
        QTest::newRow("listener's channel closed") << kListener << false;
        QTest::newRow("listener's connection cut") << kListener << true;
        QTest::newRow("speaker's channel closed") << kSpeaker << false;
        QTest::newRow("speaker's connection cut") << kSpeaker << true;
    }

    void grantedOwnClientIsHeardAgainAfterADrop()
    {
        QFETCH(QString, dropped);
        QFETCH(bool, cut);

        // The entry's way: a client per room from the program's factory, handed to the room
        // controller, joining as a listener at once.
        EngineRoomMediaFactory factory = MediaE2e::factoryFor(*m_backend, m_devices);
        m_speaker = factory.create(kMediaRoom, kSpeaker);
        m_room->bloc->setRoomClientRepository(m_speaker);
        m_speaker->join();
        m_listener = factory.create(kMediaRoom, kListener);
        m_listener->join();

        // Nothing is produced before the queue grants the turn.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kSpeaker).value(QStringLiteral("joined")).toBool(), 20000);
        QVERIFY(audioProducers().isEmpty());

        // The member asks for the microphone; the room's one place is free, so it is granted and
        // the controller has its client publish.
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{}}, {QStringLiteral("micQueue"), QJsonArray{}}});
        m_room->bloc->requestMic();
        QTRY_VERIFY_WITH_TIMEOUT(m_room->bloc->speakerQueue.contains(m_room->ownId), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(audioProducers().size(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_speaker->hasActiveMicProducer(), 10000);

        const HeardAudio first = waitHeard({});
        QVERIFY(first.track);
        expectTone(first.track);

        QVERIFY(m_backend->dropMediaPeer(dropped, cut));
        // A new consumer at the listener: after its own rejoin, or for the speaker's new producer.
        const HeardAudio again = waitHeard(first.consumerId);
        QVERIFY(again.track);
        expectTone(again.track);
        QCOMPARE(audioProducers().size(), 1);
    }

    // The demo room's scripted speaker (a backend started as scripts/run starts it) is heard by a
    // client of the program as beeps of 440 Hz.
    void scriptedSpeakerBeepsInTheDemoRoom()
    {
        qputenv("MORVEX_SCRIPTED_SPEAKER_ROOM", kMediaRoom.toUtf8());
        TestBackend demo(TestBackend::withMedia());
        qunsetenv("MORVEX_SCRIPTED_SPEAKER_ROOM");
        QVERIFY2(demo.isRunning(), qPrintable(demo.errorString()));
        const auto client = MediaE2e::factoryFor(demo, m_devices).create(kMediaRoom, kListener);
        client->join();
        HeardAudio heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard = heardFrom(*client, QStringLiteral("scripted-speaker"))).track, 60000);

        QByteArray pcm;
        connect(heard.track.get(), &webrtc::MediaStreamTrack::audioSamples, this,
            [&pcm](const QByteArray& chunk, int rate, int channels) {
                if (rate == 48000 && channels == 1)
                    pcm += chunk;
            });
        heard.track->setAudioSampleTapEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000, 30000);
        pcm.clear();
        QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000 * 2 * 3, 30000);
        heard.track->setAudioSampleTapEnabled(false);
        // 50 ms blocks: some carry the tone, some are quiet between the beeps, none another tone.
        constexpr qsizetype block = 2400 * 2;
        int toneBlocks = 0, quietBlocks = 0, blocks = 0;
        double elsewhere = 0;
        for (qsizetype at = 0; at + block <= pcm.size(); at += block, ++blocks) {
            const QByteArray part = pcm.mid(at, block);
            const auto* s = reinterpret_cast<const qint16*>(part.constData());
            double energy = 0;
            for (qsizetype i = 0; i < block / 2; ++i)
                energy += double(s[i]) * s[i];
            if (std::sqrt(energy / double(block / 2)) < 100)
                ++quietBlocks;
            else if (toneShare(part, kToneHz) > 0.5)
                ++toneBlocks;
            elsewhere = std::max(elsewhere, toneShare(part, 1000));
        }
        QVERIFY2(toneBlocks >= blocks / 4, qPrintable(QStringLiteral("%1 of %2").arg(toneBlocks).arg(blocks)));
        QVERIFY2(quietBlocks >= blocks / 5, qPrintable(QStringLiteral("%1 of %2").arg(quietBlocks).arg(blocks)));
        QVERIFY2(elsewhere < 0.2, qPrintable(QString::number(elsewhere)));
        client->dispose();
    }

private:
    // The listener's audio from the speaker through a consumer other than `except`.
    HeardAudio waitHeard(const QString& except)
    {
        HeardAudio heard;
        const bool found = QTest::qWaitFor([&] {
            heard = m_listener ? heardFrom(*m_listener, kSpeaker) : HeardAudio{};
            return heard.track && heard.consumerId != except;
        }, 60000);
        return found ? heard : HeardAudio{};
    }

    // The decoded sound is the speaker's tone, not noise of the same loudness.
    void expectTone(const std::shared_ptr<webrtc::MediaStreamTrack>& track)
    {
        QString why;
        QVERIFY2(hearsTone(track, kToneHz, &why), qPrintable(why));
    }

    QJsonArray audioProducers()
    {
        QJsonArray audio;
        for (const QJsonValue& p : m_backend->sfuPeer(kMediaRoom, kSpeaker).value(QStringLiteral("producers")).toArray())
            if (p.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("audio"))
                audio.append(p);
        return audio;
    }

    QJsonValue mic(const QJsonObject& body)
    {
        return m_backend->control("POST", QStringLiteral("/__test/room/mic"), body);
    }

    MediaE2e m_env;
    TestBackend* m_backend = nullptr;
    std::shared_ptr<MediaDevicesBloc> m_devices;
    std::unique_ptr<JoinedRoom> m_room;
    std::shared_ptr<RoomClientRepository> m_speaker;
    std::shared_ptr<RoomClientRepository> m_listener;
};

QTEST_MAIN(TestRoomOwnVoiceE2e)
#include "tst_room_own_voice_e2e.moc"
