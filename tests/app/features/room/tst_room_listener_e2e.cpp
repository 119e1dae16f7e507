// The listener's side of a room end to end, read back from the playback chain itself (capture
// sinks): a member enters the test backend's chat room with the program's media client and its
// speaker switch; another member is granted the microphone and talks through the SFU. The room's
// sound switch and the ignore list hold for voices that start later, the producer's own pause does
// not undo the listener's, and a live own microphone among several speakers plays the others at
// 0.32.

#include "media_e2e.h"
#include "media_peer.h"
#include "played_audio.h"
#include "room_member.h"

#include "features/chat/presentation/controllers/room_actions.h"
#include "features/chat/presentation/controllers/speaker_btn_controller.h"
#include "features/room/room_media_client.h"
#include "audio_output.h"
#include "engine.h"
#include "media_stream.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

#include <memory>

namespace {

constexpr double kToneHz = 440;
constexpr double kOwnToneHz = 660;
const QString kMediaRoom = QStringLiteral("room-1");
const QString kListener = QStringLiteral("listener");
const QString kTalker = QStringLiteral("Talker");

using played_audio::loudestTone;
using played_audio::medianTone;

} // namespace

class TestRoomListenerE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        webrtc::MediaSettings settings = MediaE2e::testMedia();
        settings.sinks = webrtc::MediaSettings::Sinks::Capture;
        settings.testToneHz = kToneHz;
        QVERIFY2(m_env.start(settings, &error), qPrintable(error));
        m_backend = m_env.backend.get();
        m_devices = std::make_shared<MediaDevicesBloc>();
        m_devices->add(MediaDeviceLoadDevices{});
        QTRY_VERIFY_WITH_TIMEOUT(m_devices->state().selectedAudioInput.has_value(), 10000);
    }

    void init()
    {
        webrtc::MediaSettings settings = webrtc::Engine::instance().settings();
        settings.testToneHz = kToneHz;
        webrtc::Engine::instance().setSettings(settings);
        QVERIFY(m_backend->control("POST", QStringLiteral("/__test/reset")).isObject());
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter(JoinedRoom::fastTimings(), kListener));

        // The entry's way: the program's client for the room, handed to the controller and to the
        // room's speaker switch, joining as a listener at once.
        m_client = MediaE2e::factoryFor(*m_backend, m_devices).create(kMediaRoom, kListener);
        m_room->bloc->setRoomClientRepository(m_client);
        m_button = std::make_unique<SpeakerBtnController>(
            false, m_room->speaker, std::make_shared<ServiceManager>(m_room->repo));
        m_button->setRoomClient(m_client.get());
        m_button->setMediaDevices(m_devices.get());
        m_client->join();

        m_talker = std::make_unique<RoomMember>();
        QVERIFY(m_talker->enterAs(kTalker));
        m_talkerMedia = std::make_unique<MediaPeer>(*m_backend, kMediaRoom, kTalker);
        QString error;
        QVERIFY2(m_talkerMedia->join(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kListener).value(QStringLiteral("joined")).toBool(), 20000);
    }

    void cleanup()
    {
        m_button.reset();
        if (m_client)
            m_client->dispose();
        m_client.reset();
        m_talkerMedia.reset();
        m_talker.reset();
        if (m_room)
            m_room->leave();
        m_room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kListener).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kTalker).isEmpty(), 20000);
    }

    // The listener's receive side is connected at the join, before anyone speaks: the first
    // voice does not wait for its handshakes.
    void receiveSideIsConnectedBeforeAnyoneSpeaks()
    {
        const auto receiveDtls = [&] {
            const QJsonObject peer = m_backend->sfuPeer(kMediaRoom, kListener);
            for (const QJsonValue& t : peer.value(QStringLiteral("transports")).toArray())
                if (t.toObject().value(QStringLiteral("direction")) == QStringLiteral("consumer"))
                    return t.toObject().value(QStringLiteral("dtlsState")).toString();
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(receiveDtls(), QStringLiteral("connected"), 15000);
        QVERIFY(m_backend->sfuPeer(kMediaRoom, kListener).value(QStringLiteral("consumers")).toArray().isEmpty());
    }

    // Muted before the member is granted the microphone: nothing of his voice is played, from
    // its first packet on; unmuted, he is heard.
    void voiceStartingWhileMutedIsNotPlayed()
    {
        m_button->press();
        QVERIFY(m_room->speaker->isMuted());

        const QString producer = talk();
        QVERIFY(!producer.isEmpty());
        expectSilentWhileSent(producer);

        m_button->press();
        QVERIFY(!m_room->speaker->isMuted());
        expectHeard();

        // His turn ends, and his voice leaves the playback mix with it.
        QCOMPARE(webrtc::Engine::instance().audioOutput()->inputCount(), 1);
        endTurn();
    }

    // An ignored member who was silent is not heard when granted the microphone; after "Remove
    // Ignore" while nobody speaks, he is heard at his next turn.
    void ignoredMemberIsHeardAgainAtHisNextTurn()
    {
        RemoteUser talker;
        talker.id = m_talker->id;
        talker.username = kTalker;
        QVERIFY(ignoreUser(m_client.get(), talker, m_room->bloc->serviceManager(), {}, m_room->bloc->variant()));

        const QString first = talk();
        QVERIFY(!first.isEmpty());
        expectSilentWhileSent(first);

        // His turn ends; the ignore is removed while nobody speaks.
        endTurn();
        QVERIFY(!ignoreUser(m_client.get(), talker, m_room->bloc->serviceManager(), {}, m_room->bloc->variant()));

        const QString second = talk();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        expectHeard();
    }

    // The producer's pause and resume by a supervisor do not undo the listener's own mute, nor
    // does the mute keep a resumed producer silent once unmuted.
    void producerResumeWhileMutedKeepsTheMute()
    {
        const QString producer = talk();
        QVERIFY(!producer.isEmpty());
        expectHeard();

        mic(QJsonObject{{QStringLiteral("mutedSpeakers"), QJsonArray{m_talker->id}}});
        QTRY_VERIFY_WITH_TIMEOUT(talkerAudioMarkedPaused(), 15000);
        m_button->press();
        QVERIFY(m_room->speaker->isMuted());
        // What was still on its way to the output before the pause is not the question.
        (void)played(300, 0);

        mic(QJsonObject{{QStringLiteral("mutedSpeakers"), QJsonArray{}}});
        QTRY_VERIFY_WITH_TIMEOUT(!talkerAudioMarkedPaused(), 15000);
        expectSilentWhileSent(producer);

        m_button->press();
        expectHeard();
    }

    // With the own microphone live among two speakers, the others play at 0.32 of their level.
    void ownLiveMicPlaysOthersAtTheSharedGain()
    {
        const QString producer = talk();
        QVERIFY(!producer.isEmpty());
        const double alone = medianTone(played(400, 1500), kToneHz);
        QVERIFY2(alone > 0.05, qPrintable(QString::number(alone)));

        // The listener speaks too (another tone, so his own voice, which the talker plays back in
        // this same process, is told apart).
        webrtc::MediaSettings settings = webrtc::Engine::instance().settings();
        settings.testToneHz = kOwnToneHz;
        webrtc::Engine::instance().setSettings(settings);
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_talker->id, m_room->ownId}}});
        QTRY_VERIFY_WITH_TIMEOUT(m_client->hasActiveMicProducer(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(listenerClient()->effectiveRemotePlaybackVolume(), 0.32, 10000);
        const double shared = medianTone(played(400, 1500), kToneHz);
        QVERIFY2(shared > 0.2 * alone && shared < 0.45 * alone,
            qPrintable(QStringLiteral("%1 of %2").arg(shared).arg(alone)));
    }

private:
    RoomMediaClient* listenerClient() const { return static_cast<RoomMediaClient*>(m_client.get()); }

    // The listener's peers holder marks the talker's audio paused (the producer's notices).
    bool talkerAudioMarkedPaused() const
    {
        const Peer* peer = m_client->peersBloc()->state().find(kTalker);
        return peer && peer->audio && peer->audio->paused;
    }

    // The talker is granted the microphone and produces his tone; the producer's id once the
    // listener's client holds a consumer for it.
    QString talk()
    {
        Q_UNUSED(webrtc::Engine::instance().takePlayedAudio());
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_talker->id}}});
        if (!QTest::qWaitFor([&] { return m_room->bloc->speakerQueue.contains(m_talker->id); }, 10000))
            return {};
        QString error;
        m_talkerStream = m_talkerMedia->capture(true, false, &error);
        if (!m_talkerStream)
            return {};
        mediasoup::ProducerOptions options;
        options.track = m_talkerStream->audioTracks().value(0);
        options.stream = m_talkerStream;
        options.appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("mic")}};
        m_talkerProducer = m_talkerMedia->produce(options, &error);
        if (!m_talkerProducer)
            return {};
        const QString id = m_talkerProducer->id();
        const bool consumed = QTest::qWaitFor([&] {
            const Peer* peer = m_client->peersBloc()->state().find(kTalker);
            return peer && peer->audio;
        }, 30000);
        return consumed ? id : QString();
    }

    void endTurn()
    {
        m_backend->control("POST", QStringLiteral("/__test/room/mic/end"), QJsonObject{{QStringLiteral("userId"), m_talker->id}});
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kTalker).value(QStringLiteral("producers")).toArray().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_client->peersBloc()->state().find(kTalker)->audio, 15000);
        // His ended voice leaves the playback mix with his turn, not when the room is left.
        QTRY_COMPARE_WITH_TIMEOUT(webrtc::Engine::instance().audioOutput()->inputCount(), 0, 5000);
        m_talkerProducer.reset();
        if (m_talkerStream)
            m_talkerStream->dispose();
        m_talkerStream.reset();
    }

    static QByteArray played(int skipMs, int ms) { return played_audio::take(skipMs, ms); }

    double producerPackets(const QString& producerId) { return played_audio::producerPackets(*m_backend, producerId); }

    // The talker's voice reaches the SFU for two more seconds (100 packets), and nothing of it
    // is played meanwhile.
    void expectSilentWhileSent(const QString& producerId)
    {
        const double from = producerPackets(producerId);
        QTRY_VERIFY_WITH_TIMEOUT(producerPackets(producerId) >= from + 100, 20000);
        const QByteArray pcm = webrtc::Engine::instance().takePlayedAudio();
        const double loudest = loudestTone(pcm, kToneHz);
        QVERIFY2(loudest < 0.01, qPrintable(QStringLiteral("%1 over %2 ms").arg(loudest).arg(pcm.size() / played_audio::kBytesPerMs)));
    }

    // The output plays the talker's tone, and not noise of the same loudness.
    void expectHeard()
    {
        const QByteArray pcm = played(500, 1500);
        QVERIFY2(pcm.size() >= 1500 * played_audio::kBytesPerMs, qPrintable(QString::number(pcm.size())));
        const double amplitude = medianTone(pcm, kToneHz);
        QVERIFY2(amplitude > 0.05, qPrintable(QString::number(amplitude)));
        const double share = medianToneShare(pcm, kToneHz);
        QVERIFY2(share > 0.5, qPrintable(QString::number(share)));
    }

    QJsonValue mic(const QJsonObject& body)
    {
        return m_backend->control("POST", QStringLiteral("/__test/room/mic"), body);
    }

    MediaE2e m_env;
    TestBackend* m_backend = nullptr;
    std::shared_ptr<MediaDevicesBloc> m_devices;
    std::unique_ptr<JoinedRoom> m_room;
    std::shared_ptr<RoomClientRepository> m_client;
    std::unique_ptr<SpeakerBtnController> m_button;
    std::unique_ptr<RoomMember> m_talker;
    std::unique_ptr<MediaPeer> m_talkerMedia;
    std::shared_ptr<webrtc::MediaStream> m_talkerStream;
    std::shared_ptr<mediasoup::Producer> m_talkerProducer;
};

QTEST_MAIN(TestRoomListenerE2e)
#include "tst_room_listener_e2e.moc"
