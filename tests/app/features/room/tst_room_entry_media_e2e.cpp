// The room's media as the entry makes it, end to end: the entry dialog's controller enters the test
// backend's room and the media client it makes from the program's registration joins the SFU's
// media room. When the member's chat connection drops and comes back, the room is heard again:
// a listener hears the speaker's tone anew, and a speaker whose turn the server kept is heard
// again (or, if his microphone cannot come back, gives the turn back and is told why).

#include "media_e2e.h"
#include "media_peer.h"
#include "root_test_support.h"

#include "core/constants/system_settings.h"
#include "core/di/room_media_registration.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/entry_dialog/dialog/member_stat.h"
#include "features/room/room_media_client.h"
#include "features/root/create_unique_id_use_case.h"
#include "room_member.h"
#include "socket_io_client.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

constexpr double kToneHz = 440;
const QString kRoom = QStringLiteral("room-1");
const QString kMember = QStringLiteral("Tester");
const QString kOther = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");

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

    void aListenerHearsAgainAfterHisChatDrops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("connection cut") << QStringLiteral("/__test/drop");
        QTest::newRow("server disconnect") << QStringLiteral("/__test/disconnect");
    }
    void aListenerHearsAgainAfterHisChatDrops()
    {
        QFETCH(QString, how);
        // Another member of the room speaks with his turn granted.
        m_other = std::make_unique<RoomMember>();
        QVERIFY(m_other->enterAs(kOther));
        m_backend->control("POST", QStringLiteral("/__test/room/mic"),
            QJsonObject{{QStringLiteral("speakers"), QJsonArray{m_other->id}}});
        m_peer = std::make_unique<MediaPeer>(*m_backend, kRoom, kOther);
        QString error;
        QVERIFY2(m_peer->join(&error), qPrintable(error));
        const auto stream = m_peer->capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));
        QVERIFY2(m_peer->produce(micProducerOptions(stream), &error), qPrintable(error));

        enter();
        QVERIFY(!QTest::currentTestFailed());
        HeardAudio first;
        QTRY_VERIFY_WITH_TIMEOUT((first = heardFrom(*client(), kOther)).track, 30000);
        QVERIFY2(hearsTone(first.track, kToneHz, &error), qPrintable(error));

        const std::shared_ptr<RoomClientRepository> media = m_bloc->roomClientRepository;
        dropChat(how);
        QVERIFY(!QTest::currentTestFailed());
        // The same client, not given up, hears the speaker through a consumer of its new session.
        QCOMPARE(m_bloc->roomClientRepository, media);
        QVERIFY(!media->isClosed());
        // The chat's return may start a further rejoin; the sound is taken from the consumer the SFU
        // keeps for the session that stays.
        QTRY_VERIFY_WITH_TIMEOUT(!media->isJoinInProgress() && media->isMediasoupReadyForReceive(), 30000);
        HeardAudio again;
        QTRY_VERIFY_WITH_TIMEOUT(
            (again = heardFrom(*client(), kOther)).track && again.consumerId != first.consumerId
                && sfuConsumers(kMember) == QStringList{again.consumerId},
            30000);
        QVERIFY2(hearsTone(again.track, kToneHz, &error), qPrintable(error));
    }

    // The server keeps a returning member's turn: his microphone comes back with the chat.
    void aSpeakerIsHeardAgainAfterHisChatDrops()
    {
        m_backend->control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{QStringLiteral("returningKeepsId"), true}});
        m_peer = std::make_unique<MediaPeer>(*m_backend, kRoom, kListener);
        QString error;
        QVERIFY2(m_peer->join(&error), qPrintable(error));
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);

        // The room's one place is free.
        m_backend->control("POST", QStringLiteral("/__test/room/mic"),
            QJsonObject{{QStringLiteral("speakers"), QJsonArray{}}, {QStringLiteral("micQueue"), QJsonArray{}}});
        enter();
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(kRoom, kMember).value(QStringLiteral("joined")).toBool(), 20000);
        m_bloc->requestMic();
        const QString ownId = MainUserSession::instance().user->id;
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->speakerQueue.contains(ownId), 10000);
        QString firstProducer;
        QTRY_VERIFY_WITH_TIMEOUT(!(firstProducer = audioProducer()).isEmpty(), 30000);
        expectHeard(firstProducer);
        QVERIFY(!QTest::currentTestFailed());

        dropChat(QStringLiteral("/__test/drop"));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(MainUserSession::instance().user->id, ownId);
        // Heard again through a new producer, or the turn given back with a reason.
        QString again;
        QTRY_VERIFY_WITH_TIMEOUT(
            ((again = audioProducer()), !again.isEmpty() && again != firstProducer) || released(), 40000);
        if (released()) {
            QTRY_VERIFY(!toasts.isEmpty());
            QCOMPARE(toasts.last().at(0).toString(), Localization::current()->translate(QStringLiteral("MicTurnGivenBackUnheard")));
            return;
        }
        expectHeard(again);
        QVERIFY(m_bloc->speakerQueue.contains(ownId));
        QVERIFY(!released());
    }

private:
    RoomClientRepository* client() const { return m_bloc ? m_bloc->roomClientRepository.get() : nullptr; }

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
