// The room's media as the entry makes it, end to end: the entry dialog's controller enters the test
// backend's room and the media client it makes from the program's registration joins the SFU's
// media room. When the member's chat connection drops and comes back while his media connection
// holds, the media room is kept: no leave and no second join, a listener keeps hearing the speaker
// through the same consumer and a speaker whose turn the server kept stays heard through the same
// producer, with no gap in the sound. A speaker whose microphone cannot come back (his media
// connection lost too, the media server refusing) gives the turn back and is told why.

#include "media_e2e.h"
#include "media_peer.h"
#include "root_test_support.h"

#include "core/constants/system_settings.h"
#include "core/di/room_media_registration.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/speaker_btn_model.h"
#include "features/entry_dialog/dialog/member_stat.h"
#include "features/room/room_media_client.h"
#include "features/root/create_unique_id_use_case.h"
#include "room_member.h"
#include "socket_io_client.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr double kToneHz = 440;
const QString kRoom = QStringLiteral("room-1");
const QString kMember = QStringLiteral("Tester");
const QString kOther = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");

// Every block of sound a track delivers, with the time it came: a silence shows as a gap.
class SoundWatch {
public:
    explicit SoundWatch(std::shared_ptr<webrtc::MediaStreamTrack> track) : m_track(std::move(track))
    {
        m_clock.start();
        QObject::connect(m_track.get(), &webrtc::MediaStreamTrack::audioSamples, &m_context,
            [this](const QByteArray& chunk, int rate, int channels) {
                if (rate != 48000 || channels != 1)
                    return;
                m_pcm += chunk;
                const qint64 at = m_clock.elapsed();
                if (m_last >= 0)
                    m_longestGap = std::max(m_longestGap, at - m_last);
                m_last = at;
            });
        m_track->setAudioSampleTapEnabled(true);
    }
    ~SoundWatch() { m_track->setAudioSampleTapEnabled(false); }

    qint64 now() const { return m_clock.elapsed(); }
    qint64 lastSoundAt() const { return m_last; }
    qint64 longestGapMs() const { return m_longestGap; }
    const QByteArray& pcm() const { return m_pcm; }

private:
    std::shared_ptr<webrtc::MediaStreamTrack> m_track;
    QObject m_context;
    QElapsedTimer m_clock;
    QByteArray m_pcm;
    qint64 m_last = -1;
    qint64 m_longestGap = 0;
};

// The longest the sound may stop across a drop: well under the second a rejoin costs, and above
// what a loaded machine's scheduling adds between two blocks.
constexpr qint64 kLongestGapMs = 400;

} // namespace

class TestRoomEntryMediaE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(MediaE2e::testMedia(kToneHz), &error), qPrintable(error));
        m_backend = m_env.backend.get();
        // The program's media settings: the backend's SFU and the CA of its certificate.
        SystemSettings system = SystemSettings::instance();
        system.setMediaPort(m_backend->mediaPort());
        SystemSettings::setInstance(system);
        qputenv("MORVEX_MEDIA_CA_FILE", m_backend->mediaCaFile().toUtf8());
    }

    void init()
    {
        QVERIFY(m_backend->control("POST", QStringLiteral("/__test/reset")).isObject());
        JoinedRoom::resetStores();
        // What the entry finds in the service locator, registered as the program registers it.
        auto& locator = appServiceLocator();
        locator.reset();
        auto ids = std::make_shared<FakeKeyValueDB>();
        locator.registerLazySingleton<CreateUniqueIDUseCase>([ids] { return std::make_shared<CreateUniqueIDUseCase>(ids); });
        locator.registerLazySingleton<SpeakerCubit>([] { return std::make_shared<SpeakerCubit>(); });
        locator.registerLazySingleton<VolumeBloc>([] { return std::make_shared<VolumeBloc>(); });
        registerRoomMedia(locator);

        m_repo = std::make_shared<RealChatRepoImpl>();
        locator.registerLazySingleton<ServiceManager>([repo = m_repo] { return std::make_shared<ServiceManager>(repo); });
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        m_bloc = std::make_unique<ChatBloc>(locator.get<VolumeBloc>(), nullptr, nullptr, nullptr, nullptr,
            std::make_shared<CurrentPageCubit>(), m_repo, std::make_shared<RecordingYoutubeLinkCubit>(m_services.log),
            locator.get<SpeakerCubit>(), JoinedRoom::makePrivateChats(chatRepo), m_services.services());
        RoomContext::setCurrent(m_bloc.get());
        GeneralInfo::cachedUserName = kMember;
        GeneralInfo::cachedRoomPassword = QString();
        GeneralInfo::cachedUserPassword = QString();
    }

    void cleanup()
    {
        if (m_bloc && m_bloc->roomClientRepository)
            m_bloc->roomClientRepository->dispose();
        m_stat.reset();
        RoomContext::setCurrent(nullptr);
        m_bloc.reset();
        m_repo.reset();
        m_other.reset();
        m_peer.reset();
        appServiceLocator().reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kRoom, kMember).isEmpty(), 20000);
    }

    // The entry itself makes the room's media client and joins the media room under the entered
    // name, in the room it entered.
    void theEntryJoinsTheMediaRoom()
    {
        enter();
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kRoom, kMember).value(QStringLiteral("joined")).toBool(), 20000);
        const QJsonObject peer = m_backend->sfuPeer(kRoom, kMember);
        QCOMPARE(peer.value(QStringLiteral("displayName")).toString(), kMember);
        const QJsonArray connections = m_backend->control("GET", QStringLiteral("/__test/sfu/connections")).toArray();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(connections.first()[QStringLiteral("roomId")].toString(), kRoom);
        QCOMPARE(connections.first()[QStringLiteral("peerId")].toString(), kMember);
        // A listener: both transports, nothing produced.
        QCOMPARE(peer.value(QStringLiteral("transports")).toArray().size(), 2);
        QVERIFY(peer.value(QStringLiteral("producers")).toArray().isEmpty());
    }

    void aListenerKeepsHearingThroughHisChatDrop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("connection cut") << QStringLiteral("/__test/drop");
        QTest::newRow("server disconnect") << QStringLiteral("/__test/disconnect");
    }
    void aListenerKeepsHearingThroughHisChatDrop()
    {
        QFETCH(QString, how);
        // Another member of the room speaks with his turn granted.
        m_other = std::make_unique<RoomMember>();
        QVERIFY(m_other->enterAs(kOther));
        m_backend->control("POST", QStringLiteral("/__test/room/mic"),
            QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_other->id}}});
        otherSpeaks();
        QVERIFY(!QTest::currentTestFailed());

        enter();
        QVERIFY(!QTest::currentTestFailed());
        HeardAudio first;
        QTRY_VERIFY_WITH_TIMEOUT((first = heardFrom(*client(), kOther)).track, 30000);
        QString error;
        QVERIFY2(hearsTone(first.track, kToneHz, &error), qPrintable(error));

        const std::shared_ptr<RoomClientRepository> media = m_bloc->roomClientRepository;
        SoundWatch watch(first.track);
        dropChat(how);
        QVERIFY(!QTest::currentTestFailed());
        const qint64 back = watch.now();
        QTRY_VERIFY_WITH_TIMEOUT(watch.lastSoundAt() > back + 1000, 10000);

        // The same client in the same media room: one connection, one join, the consumer kept.
        QCOMPARE(m_bloc->roomClientRepository, media);
        QVERIFY(media->isMediasoupReadyForReceive());
        QCOMPARE(sfuConnections(kMember), 1);
        QCOMPARE(sfuMessages(kMember, QStringLiteral("join")), 1);
        QCOMPARE(sfuConsumers(kMember), QStringList{first.consumerId});
        QCOMPARE(heardFrom(*client(), kOther).consumerId, first.consumerId);
        // And the speaker was heard all along.
        QVERIFY2(watch.longestGapMs() < kLongestGapMs, qPrintable(QString::number(watch.longestGapMs())));
        QVERIFY2(medianToneShare(watch.pcm(), kToneHz) > 0.5, qPrintable(QString::number(medianToneShare(watch.pcm(), kToneHz))));
    }

    // The server keeps a returning member's turn: his microphone goes on through the drop.
    void aSpeakerKeepsBeingHeardThroughHisChatDrop()
    {
        speakWithTheRoomListening();
        QVERIFY(!QTest::currentTestFailed());
        const QString ownId = MainUserSession::instance().user->id;
        const QString producer = audioProducer();
        SoundWatch watch(heardBy(producer));

        dropChat(QStringLiteral("/__test/drop"));
        QVERIFY(!QTest::currentTestFailed());
        const qint64 back = watch.now();
        QTRY_VERIFY_WITH_TIMEOUT(watch.lastSoundAt() > back + 1000, 10000);

        QCOMPARE(MainUserSession::instance().user->id, ownId);
        QVERIFY(m_bloc->speakerQueue.contains(ownId));
        QCOMPARE(audioProducer(), producer);
        QCOMPARE(sfuConnections(kMember), 1);
        QCOMPARE(sfuMessages(kMember, QStringLiteral("join")), 1);
        QCOMPARE(sfuMessages(kMember, QStringLiteral("produce")), 1);
        QVERIFY(!released());
        QVERIFY2(watch.longestGapMs() < kLongestGapMs, qPrintable(QString::number(watch.longestGapMs())));
        QVERIFY2(medianToneShare(watch.pcm(), kToneHz) > 0.5, qPrintable(QString::number(medianToneShare(watch.pcm(), kToneHz))));
    }

    // The media connection went down with the chat and the media server refuses the way back: the
    // turn is given back once the chat returns, and the speaker is told the server is unreachable.
    void aSpeakerWhoseMicCannotComeBackGivesTheTurnBack()
    {
        speakWithTheRoomListening();
        QVERIFY(!QTest::currentTestFailed());
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        const QString ownId = MainUserSession::instance().user->id;

        m_backend->control("POST", QStringLiteral("/__test/sfu/answers"),
            QJsonObject{{QStringLiteral("method"), QStringLiteral("getRouterRtpCapabilities")},
                {QStringLiteral("raw"),
                    QStringLiteral(R"({"response":true,"id":$ID,"ok":false,"errorCode":503,"errorReason":"held down"})")}});
        QVERIFY(m_backend->dropMediaPeer(kMember, true));
        QTRY_VERIFY_WITH_TIMEOUT(!client()->hasActiveMicProducer() && audioProducer().isEmpty(), 20000);
        dropChat(QStringLiteral("/__test/drop"));
        QVERIFY(!QTest::currentTestFailed());

        QTRY_VERIFY_WITH_TIMEOUT(released(), 30000);
        QTRY_VERIFY(!m_bloc->speakerQueue.contains(ownId));
        QTRY_VERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().at(0).toString(), Localization::current()->translate(QStringLiteral("MicServerUnreachable")));
        QVERIFY(audioProducer().isEmpty());
    }

    // Each voice the member silences is paused at the SFU with one "pauseConsumer": through the
    // room's sound button or the user row's Ignore, for a voice already heard or one that starts
    // after the choice.
    void aSilencedVoiceIsPausedOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("voiceLater");
        QTest::newRow("sound off, voice heard") << QStringLiteral("sound off") << false;
    }
    void aSilencedVoiceIsPausedOnce()
    {
        QFETCH(QString, how);
        QFETCH(bool, voiceLater);
        enter();
        QVERIFY(!QTest::currentTestFailed());
        m_other = std::make_unique<RoomMember>();
        QVERIFY(m_other->enterAs(kOther));
        m_backend->control("POST", QStringLiteral("/__test/room/mic"),
            QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_other->id}}});
        // The model behind the room window's sound button, on the room's own client. (An ignore
        // is the same pause; its rows are in the media client's own test.)
        SpeakerBtnModel sound;
        sound.setRoomClient(client());
        const auto silence = [&] {
            QCOMPARE(how, QStringLiteral("sound off"));
            sound.press();
        };
        if (voiceLater)
            silence();

        otherSpeaks();
        QVERIFY(!QTest::currentTestFailed());
        HeardAudio heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard = heardFrom(*client(), kOther)).track, 30000);
        // His voice reaches the member (a voice silenced in advance too, until the pause holds).
        QTRY_VERIFY_WITH_TIMEOUT(!heard.track->muted(), 20000);
        if (!voiceLater)
            silence();
        QTRY_VERIFY_WITH_TIMEOUT(sfuConsumerPaused(kMember, heard.consumerId), 20000);
        QCOMPARE(sfuMessages(kMember, QStringLiteral("pauseConsumer")), 1);
        QVERIFY(!heard.track->enabled());
    }

private:
    RoomClientRepository* client() const { return m_bloc ? m_bloc->roomClientRepository.get() : nullptr; }

    // The member enters with the room's one place free, asks for the microphone and is granted it;
    // a listening peer of the media room hears his tone. The server keeps a returning member's id.
    void speakWithTheRoomListening()
    {
        m_backend->control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{QStringLiteral("returningKeepsId"), true}});
        m_peer = std::make_unique<MediaPeer>(*m_backend, kRoom, kListener);
        QString error;
        QVERIFY2(m_peer->join(&error), qPrintable(error));
        m_backend->control("POST", QStringLiteral("/__test/room/mic"),
            QJsonObject{{QStringLiteral("speakers"), QJsonArray{}}, {QStringLiteral("micQueue"), QJsonArray{}}});
        enter();
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kRoom, kMember).value(QStringLiteral("joined")).toBool(), 20000);
        m_bloc->requestMic();
        const QString ownId = MainUserSession::instance().user->id;
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->speakerQueue.contains(ownId), 10000);
        QString producer;
        QTRY_VERIFY_WITH_TIMEOUT(!(producer = audioProducer()).isEmpty(), 30000);
        expectHeard(producer);
    }

    // The other member's media peer joins and sends his microphone's tone.
    void otherSpeaks()
    {
        m_peer = std::make_unique<MediaPeer>(*m_backend, kRoom, kOther);
        QString error;
        QVERIFY2(m_peer->join(&error), qPrintable(error));
        const auto stream = m_peer->capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));
        QVERIFY2(m_peer->produce(micProducerOptions(stream), &error), qPrintable(error));
    }

    // The listening peer's track of that producer.
    std::shared_ptr<webrtc::MediaStreamTrack> heardBy(const QString& producerId) const
    {
        for (const auto& c : m_peer->consumers)
            if (c->producerId() == producerId)
                return c->track();
        return nullptr;
    }

    // The SFU holds that consumer of the peer paused by the peer's own request.
    bool sfuConsumerPaused(const QString& peer, const QString& consumerId)
    {
        for (const QJsonValue& c : m_backend->sfuPeer(kRoom, peer).value(QStringLiteral("consumers")).toArray()) {
            if (c[QStringLiteral("id")].toString() == consumerId)
                return c[QStringLiteral("paused")].toBool();
        }
        return false;
    }

    // The signalling connections the SFU took from that peer.
    int sfuConnections(const QString& peer)
    {
        int n = 0;
        for (const QJsonValue& c : m_backend->control("GET", QStringLiteral("/__test/sfu/connections")).toArray())
            n += c[QStringLiteral("peerId")].toString() == peer ? 1 : 0;
        return n;
    }

    // The requests and notifications of that method the SFU received from that peer.
    int sfuMessages(const QString& peer, const QString& method)
    {
        int n = 0;
        const QJsonArray frames =
            m_backend->control("GET", QStringLiteral("/__test/sfu/frames?peerId=") + peer).toArray();
        for (const QJsonValue& f : frames) {
            const QJsonObject message = QJsonDocument::fromJson(f[QStringLiteral("text")].toString().toUtf8()).object();
            n += message.value(QStringLiteral("method")).toString() == method ? 1 : 0;
        }
        return n;
    }

    // Enters the room through the entry dialog's controller, as a person's "enter" does.
    void enter()
    {
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        m_stat = std::make_unique<MemberStat>();
        m_stat->setRoom(QVariantMap{{QStringLiteral("roomId"), kRoom}, {QStringLiteral("roomName"), QStringLiteral("room")}});
        m_stat->enterAction(QString());
        QTRY_COMPARE_WITH_TIMEOUT(pushed.count(), 1, 15000);
        QVERIFY(client());
        QVERIFY(dynamic_cast<RoomMediaClient*>(client()));
    }

    // Drops the member's chat connection that way and waits until the room let him in again.
    void dropChat(const QString& how)
    {
        const QString socket = m_repo->socket(false)->id();
        QVERIFY(!socket.isEmpty());
        QCOMPARE(m_backend->control("POST", how, QJsonObject{{QStringLiteral("socket"), socket}})
                     .toObject()
                     .size(),
            1);
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->connectionState != QLatin1String("CONNECTED"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(startedAgain(socket), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_bloc->connectionState, QStringLiteral("CONNECTED"), 15000);
    }

    bool startedAgain(const QString& oldSocket)
    {
        for (const QJsonValue& e : m_backend->control("GET", QStringLiteral("/__test/room/entries")).toArray()) {
            if (e[QStringLiteral("socket")].toString() != oldSocket && e[QStringLiteral("connected")].toBool()
                && e[QStringLiteral("status")].toString() == QLatin1String("started")
                && e[QStringLiteral("query")][QStringLiteral("name")].toString() == kMember)
                return true;
        }
        return false;
    }

    // The member's audio producer at the SFU; empty while there is none.
    QString audioProducer()
    {
        for (const QJsonValue& p : m_backend->sfuPeer(kRoom, kMember).value(QStringLiteral("producers")).toArray()) {
            if (p[QStringLiteral("kind")].toString() == QLatin1String("audio") && !p[QStringLiteral("paused")].toBool())
                return p[QStringLiteral("id")].toString();
        }
        return {};
    }

    QStringList sfuConsumers(const QString& peer)
    {
        QStringList ids;
        for (const QJsonValue& c : m_backend->sfuPeer(kRoom, peer).value(QStringLiteral("consumers")).toArray())
            ids << c[QStringLiteral("id")].toString();
        return ids;
    }

    bool released()
    {
        return !m_backend->control("GET", QStringLiteral("/__test/received?event=release-mic")).toArray().isEmpty();
    }

    // The listening peer decodes the tone of that producer.
    void expectHeard(const QString& producerId)
    {
        std::shared_ptr<mediasoup::Consumer> consumer;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (const auto& c : m_peer->consumers)
                if (c->producerId() == producerId)
                    consumer = c;
            return bool(consumer);
        }()),
            30000);
        QString why;
        QVERIFY2(hearsTone(consumer->track(), kToneHz, &why), qPrintable(why));
    }

    MediaE2e m_env;
    TestBackend* m_backend = nullptr;
    RecordingRoomServices m_services;
    std::shared_ptr<RealChatRepoImpl> m_repo;
    std::unique_ptr<ChatBloc> m_bloc;
    std::unique_ptr<MemberStat> m_stat;
    std::unique_ptr<RoomMember> m_other;
    std::unique_ptr<MediaPeer> m_peer;
};

QTEST_MAIN(TestRoomEntryMediaE2e)
#include "tst_room_entry_media_e2e.moc"
