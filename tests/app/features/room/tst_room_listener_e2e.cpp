// The listener's side of a room end to end on the program's own wiring, read back from the
// playback chain itself (capture sinks): the run's service container, a member entering the test
// backend's room through the entry dialog's controller, the media client that entry makes, and the
// room window the program opens for it. Another member is granted the microphone and talks through
// the SFU. The window's sound button and a user row's Ignore hold for voices that start later, the
// producer's own pause does not undo the listener's mute, and a live own microphone among several
// speakers plays the others at 0.32.

#include "media_e2e.h"
#include "media_peer.h"
#include "room_member.h"
#include "room_window_fixture.h"
#include "tone_analysis.h"

#include "core/constants/system_settings.h"
#include "core/database/app_database_builder.h"
#include "core/di/init_dependencies.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/general_info/protected_store.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/entry_dialog/dialog/member_stat.h"
#include "features/room/room_media_client.h"
#include "features/root/my_app.h"
#include "media_stream.h"
#include "secure_store.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr double kToneHz = 440;
constexpr double kOwnToneHz = 660;
const QString kMediaRoom = QStringLiteral("room-1");
const QString kListener = QStringLiteral("listener");
const QString kTalker = QStringLiteral("Talker");
constexpr qsizetype kBytesPerMs = 48 * 2;

// The loudest 100 ms of the tone: one slip of the voice anywhere shows.
double loudestTone(const QByteArray& pcm, double hz)
{
    const QList<double> a = blockMeasures(pcm, [hz](const QByteArray& b) { return toneAmplitude(b, hz); });
    return a.isEmpty() ? 0 : a.last();
}

// The median amplitude over 100 ms blocks: a block spoilt by a late packet does not decide.
double medianTone(const QByteArray& pcm, double hz)
{
    const QList<double> a = blockMeasures(pcm, [hz](const QByteArray& b) { return toneAmplitude(b, hz); });
    return a.isEmpty() ? 0 : a.at(a.size() / 2);
}

} // namespace

class TestRoomListenerE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        webrtc::MediaSettings settings = MediaE2e::testMedia(kToneHz);
        settings.sinks = webrtc::MediaSettings::Sinks::Capture;
        QVERIFY2(m_env.start(settings, &error), qPrintable(error));
        f.backend = std::move(m_env.backend);
        m_backend = f.backend.get();
        Fonts::install();
        // The run's stores in a folder of this test.
        QVERIFY(m_store.isValid());
        SecureStoreOptions options;
        options.filePath = m_store.filePath(QStringLiteral("settings.store"));
        options.useKeychain = false;
        ProtectedStore::setInstance(std::make_shared<SecureStore>(options));
        AppDatabaseFactory::setDatabasesFolder(m_store.filePath(QStringLiteral("db")));
        qputenv("MORVEX_MEDIA_CA_FILE", m_backend->mediaCaFile().toUtf8());
    }

    void cleanupTestCase()
    {
        AppDatabaseFactory::setDatabasesFolder({});
        ProtectedStore::setInstance(nullptr);
    }

    // The program's wiring: the run's container, the room controller the root hands out, the
    // entry dialog's enter, and the page the program's router gives the route the entry pushes.
    void init()
    {
        webrtc::MediaSettings settings = webrtc::Engine::instance().settings();
        settings.testToneHz = kToneHz;
        webrtc::Engine::instance().setSettings(settings);
        f.prepare();
        QVERIFY(!QTest::currentTestFailed());
        SystemSettings system = SystemSettings::instance();
        system.setMediaPort(m_backend->mediaPort());
        SystemSettings::setInstance(system);
        auto done = initDependencies(qEnvironmentVariable("MORVEX_DATA_DIR"));
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 15000);
        QVERIFY2(done.result().isSuccess(), qPrintable(done.result().isFailure() ? done.result().error() : QString()));
        Localization::setCurrent(f.loc.get());
        RootProviders::instance().fromContainer<ChatBloc>(QStringLiteral("ChatBloc"));
        m_bloc = RootProviders::instance().get<ChatBloc>();
        QVERIFY(m_bloc);
        RoomContext::setCurrent(m_bloc.get());

        m_pushed = connect(&NavigationService::instance(), &NavigationService::routePushed, this,
                           [this](const QString& route, const QVariantMap& arguments) { openPage(route, arguments); });
        GeneralInfo::cachedUserName = kListener;
        GeneralInfo::cachedRoomPassword = QString();
        GeneralInfo::cachedUserPassword = QString();
        m_stat = std::make_unique<MemberStat>();
        m_stat->setRoom(QVariantMap{{QStringLiteral("roomId"), kMediaRoom}, {QStringLiteral("roomName"), QStringLiteral("room")}});
        m_stat->enterAction(QString());
        QTRY_VERIFY_WITH_TIMEOUT(f.view(), 20000);
        QVERIFY(dynamic_cast<RoomMediaClient*>(client()));
        QTRY_VERIFY_WITH_TIMEOUT(appServiceLocator().get<MediaDevicesBloc>()->state().selectedAudioInput.has_value(), 10000);

        m_talker = std::make_unique<RoomMember>();
        QVERIFY(m_talker->enterAs(kTalker));
        m_talkerMedia = std::make_unique<MediaPeer>(*m_backend, kMediaRoom, kTalker);
        QString error;
        QVERIFY2(m_talkerMedia->join(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kListener).value(QStringLiteral("joined")).toBool(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quick_probe::shown(f.root(), QStringLiteral("userRow_") + m_talker->id), 20000);
    }

    void cleanup()
    {
        disconnect(m_pushed);
        if (m_bloc && m_bloc->roomClientRepository)
            m_bloc->roomClientRepository->dispose();
        m_stat.reset();
        m_talkerProducer.reset();
        m_talkerStream.reset();
        m_talkerMedia.reset();
        m_talker.reset();
        f.tearDown();
        if (m_bloc) {
            m_bloc->socketDisconnect();
            m_bloc->leaveRoom();
        }
        m_bloc.reset();
        NavigationService::instance().resetTo(QString());
        releaseDependencies();
        DesktopYoutubeLinkCubit::setInstance(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kListener).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kTalker).isEmpty(), 20000);
    }

    // Muted with the window's sound button before the member is granted the microphone: nothing
    // of his voice is played, from its first packet on; unmuted with it, he is heard.
    void voiceStartingWhileMutedIsNotPlayed()
    {
        pressSoundButton(true);

        const QString producer = talk();
        QVERIFY(!producer.isEmpty());
        expectSilentWhileSent(producer);

        pressSoundButton(false);
        expectHeard();
    }

    // An ignored member who was silent is not heard when granted the microphone; after "Remove
    // Ignore" from his row while nobody speaks, he is heard at his next turn.
    void ignoredMemberIsHeardAgainAtHisNextTurn()
    {
        chooseIgnore(true);

        const QString first = talk();
        QVERIFY(!first.isEmpty());
        expectSilentWhileSent(first);

        // His turn ends; the ignore is removed while nobody speaks.
        endTurn();
        chooseIgnore(false);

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
        pressSoundButton(true);
        // What was still on its way to the output before the pause is not the question.
        (void)played(300, 0);

        mic(QJsonObject{{QStringLiteral("mutedSpeakers"), QJsonArray{}}});
        QTRY_VERIFY_WITH_TIMEOUT(!talkerAudioMarkedPaused(), 15000);
        expectSilentWhileSent(producer);

        pressSoundButton(false);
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
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_talker->id, MainUserSession::instance().user->id}}});
        QTRY_VERIFY_WITH_TIMEOUT(client()->hasActiveMicProducer(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(listenerClient()->effectiveRemotePlaybackVolume(), 0.32, 10000);
        const double shared = medianTone(played(400, 1500), kToneHz);
        QVERIFY2(shared > 0.2 * alone && shared < 0.45 * alone,
            qPrintable(QStringLiteral("%1 of %2").arg(shared).arg(alone)));
    }

private:
    // The media client the entry made for the room.
    RoomClientRepository* client() const { return m_bloc ? m_bloc->roomClientRepository.get() : nullptr; }
    RoomMediaClient* listenerClient() const { return static_cast<RoomMediaClient*>(client()); }

    // The page the program's router gives the pushed route, bound to the room the entry entered.
    void openPage(const QString& route, const QVariantMap& arguments)
    {
        const std::optional<MyApp::RoutePage> page = MyApp::pageForRoute(route);
        QVERIFY2(page && !f.page, qPrintable(route));
        QVariantMap properties = page->properties;
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
            properties.insert(it.key(), it.value());
        f.engine = std::make_unique<QQmlEngine>();
        f.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        f.window = std::make_unique<QQuickWindow>();
        f.window->resize(1100, 760);
        QQmlComponent component(f.engine.get(), page->view);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        f.page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
        QVERIFY2(f.page, qPrintable(component.errorString()));
        f.page->setParentItem(f.window->contentItem());
        f.window->show();
    }

    // One press of the sound button in the window's control bar; the button then offers the
    // other choice.
    void pressSoundButton(bool mutes)
    {
        QQuickItem* bar = quick_probe::shown(f.root(), QStringLiteral("controlBar"));
        QVERIFY(bar);
        QQuickItem* button = quick_probe::shown(bar, QStringLiteral("speakerBtn"));
        QVERIFY(button);
        QVERIFY(quick_probe::tap(button));
        QTRY_COMPARE(appServiceLocator().get<SpeakerCubit>()->isMuted(), mutes);
        QCOMPARE(quick_probe::shown(button, QStringLiteral("speakerBtnLabel"))->property("text").toString(),
                 mutes ? QStringLiteral("unMute") : QStringLiteral("Mute"));
    }

    // The talker's row opened with its tap and its Ignore (or Remove Ignore) entry pressed once.
    void chooseIgnore(bool ignores)
    {
        QQuickItem* row = quick_probe::shown(f.root(), QStringLiteral("userRow_") + m_talker->id);
        QVERIFY(row);
        quick_probe::scrollIntoView(row);
        QVERIFY(quick_probe::tap(row));
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = quick_probe::shown(f.root(), QStringLiteral("menuEntry_3"))));
        const int sent = int(m_backend->control("GET", QStringLiteral("/__test/received?event=ignore-user")).toArray().size());
        QVERIFY(quick_probe::tap(entry));
        QTRY_COMPARE(int(m_backend->control("GET", QStringLiteral("/__test/received?event=ignore-user")).toArray().size()), sent + 1);
        const QList<RemoteUser>& ignored = RoomSession::instance().ignoredUsers;
        QCOMPARE(std::any_of(ignored.cbegin(), ignored.cend(), [&](const RemoteUser& u) { return u.id == m_talker->id; }), ignores);
        QTRY_VERIFY(!quick_probe::shown(f.root(), QStringLiteral("menuEntry_3")));
    }

    // The listener's peers holder marks the talker's audio paused (the producer's notices).
    bool talkerAudioMarkedPaused() const
    {
        const Peer* peer = client()->peersBloc()->state().find(kTalker);
        return peer && peer->audio && peer->audio->paused;
    }

    // The talker is granted the microphone and produces his tone; the producer's id once the
    // listener's client holds a consumer for it.
    QString talk()
    {
        Q_UNUSED(webrtc::Engine::instance().takePlayedAudio());
        mic(QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_talker->id}}});
        if (!QTest::qWaitFor([&] { return m_bloc->speakerQueue.contains(m_talker->id); }, 10000))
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
            const Peer* peer = client()->peersBloc()->state().find(kTalker);
            return peer && peer->audio;
        }, 30000);
        return consumed ? id : QString();
    }

    void endTurn()
    {
        m_backend->control("POST", QStringLiteral("/__test/room/mic/end"), QJsonObject{{QStringLiteral("userId"), m_talker->id}});
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kMediaRoom, kTalker).value(QStringLiteral("producers")).toArray().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!client()->peersBloc()->state().find(kTalker)->audio, 15000);
        m_talkerProducer.reset();
        if (m_talkerStream)
            m_talkerStream->dispose();
        m_talkerStream.reset();
    }

    // What the output played: `skipMs` dropped, then at least `ms`.
    QByteArray played(int skipMs, int ms)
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

    double producerPackets(const QString& producerId)
    {
        const QJsonArray stats = m_backend->control("GET", QStringLiteral("/__test/sfu/stats/producer/") + producerId).toArray();
        for (const QJsonValue& st : stats)
            if (st.toObject().value(QStringLiteral("type")).toString() == QLatin1String("inbound-rtp"))
                return st.toObject().value(QStringLiteral("packetCount")).toDouble();
        return 0;
    }

    // The talker's voice reaches the SFU for two more seconds (100 packets), and nothing of it
    // is played meanwhile.
    void expectSilentWhileSent(const QString& producerId)
    {
        const double from = producerPackets(producerId);
        QTRY_VERIFY_WITH_TIMEOUT(producerPackets(producerId) >= from + 100, 20000);
        const QByteArray pcm = webrtc::Engine::instance().takePlayedAudio();
        const double loudest = loudestTone(pcm, kToneHz);
        QVERIFY2(loudest < 0.01, qPrintable(QStringLiteral("%1 over %2 ms").arg(loudest).arg(pcm.size() / kBytesPerMs)));
    }

    // The output plays the talker's tone, and not noise of the same loudness.
    void expectHeard()
    {
        const QByteArray pcm = played(500, 1500);
        QVERIFY2(pcm.size() >= 1500 * kBytesPerMs, qPrintable(QString::number(pcm.size())));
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
    RoomWindowFixture f;
    TestBackend* m_backend = nullptr;
    QTemporaryDir m_store;
    std::shared_ptr<ChatBloc> m_bloc;
    std::unique_ptr<MemberStat> m_stat;
    QMetaObject::Connection m_pushed;
    std::unique_ptr<RoomMember> m_talker;
    std::unique_ptr<MediaPeer> m_talkerMedia;
    std::shared_ptr<webrtc::MediaStream> m_talkerStream;
    std::shared_ptr<mediasoup::Producer> m_talkerProducer;
};

QTEST_MAIN(TestRoomListenerE2e)
#include "tst_room_listener_e2e.moc"
