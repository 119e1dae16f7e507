// The room media client's state machine on a scripted server and a clock the test moves: joins
// and their retries, stale callbacks, the microphone's fences against speaker-list changes, the
// presence reports, the camera's shared rejoin, and what the server's messages do.

#include "fake_room_media.h"

#include "engine.h"

#include "features/media_devices/media_devices_bloc.h"
#include "features/room/room_media_client.h"

#include <QtTest/QSignalSpy>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>
#include <QtTest/QtTest>

using namespace Qt::StringLiterals;

namespace {

// The speaker lists are compared with this user id, while the media server knows the same user by
// the peer id "Layla" set in Rig; the two differ on purpose in every test that becomes a speaker.
const QString kMe = QStringLiteral("user-1");

// Gives the id as display name too, so a peer added this way is found under the same text
// whichever of the two a lookup uses.
QJsonObject newPeerNote(const QString& id)
{
    const QJsonObject peer{{"peerId", id}, {"displayName", id}, {"device", QJsonObject{}}};
    return QJsonObject{{"method", "newPeer"}, {"data", QJsonObject{{"peer", peer}}}};
}

// One client with its whole surroundings, built anew by each test that needs one. The client gets
// pointers to members and callbacks that capture this, so a Rig has to stay where it was built and
// its members have to outlive the client.
struct Rig {
    // Moves only when a test advances it, so retries, reports and time-outs fire at exact
    // milliseconds. Futures and queued calls still run on the real event loop, which is why checks
    // after an advance often wait with QTRY macros.
    FakeClock clock;
    // Shared between the rig and the client, so a test can change the scripted answers while the
    // client runs and read the recorded sockets after it has closed them.
    std::shared_ptr<FakePorts> ports = std::make_shared<FakePorts>();
    PeersBloc peers;
    ProducersBloc producers;
    std::unique_ptr<MediaDevicesBloc> devices;
    // Each microphone presence report in the order it came, so the tests check repeats as well as
    // the last value.
    QList<bool> presence;
    QList<QPair<QString, double>> levels;
    // Microphone diagnostic records: "level message" and their data.
    QList<QPair<QString, QVariantMap>> diagnostics;
    // Read through a callback at the moment the client asks; a test sets it before it calls
    // disableSpeaker or enableSpeaker, so that flag and call agree.
    bool speakerMuted = false;
    // Last, so it goes first: its disposal still reports to the lists above.
    std::unique_ptr<RoomMediaClient> client;

    // withMicrophone false: the machine has an output only.
    explicit Rig(bool withMicrophone = true)
    {
        MediaDevicesBloc::DeviceSource source;
        // Answers with an already finished future, so loading the devices depends on no real
        // hardware and ends after a few turns of the event loop.
        source.enumerate = [withMicrophone] {
            QList<webrtc::MediaDeviceInfo> list{
                {QStringLiteral("out-1"), QStringLiteral("g"), QStringLiteral("audiooutput"), QStringLiteral("Out")}};
            if (withMicrophone)
                list.prepend({QStringLiteral("mic-1"), QStringLiteral("g"), QStringLiteral("audioinput"), QStringLiteral("Mic")});
            return QtFuture::makeReadyFuture(list);
        };
        devices = std::make_unique<MediaDevicesBloc>(source);
        devices->add(MediaDeviceLoadDevices{});
        // Waits for the output, not the microphone, because the output is in the list in both
        // variants of the rig; waiting for an input would time out when withMicrophone is false.
        QTRY_VERIFY(devices->state().selectedAudioOutput.has_value());

        RoomMediaClient::Deps deps;
        deps.displayName = QStringLiteral("Layla");
        // Same text as the display name, so the "own peer" row of speakingLevels can address this
        // client itself as "Layla".
        deps.peerId = QStringLiteral("Layla");
        deps.roomId = QStringLiteral("room-9");
        deps.peers = &peers;
        deps.producers = &producers;
        deps.devices = devices.get();
        deps.ports = ports;
        deps.clock = &clock;
        deps.speakerMuted = [this] { return speakerMuted; };
        deps.volumeChange = [this](const QString& name, double level) { levels.append({name, level}); };
        // Level and message become one key such as "event [mic] producer-stats", which the
        // statistics tests search for as a whole.
        deps.diagnosticsTap = [this](const QString& level, const QString& message, const QVariantMap& data) {
            diagnostics.append({level + QLatin1Char(' ') + message, data});
        };
        client = std::make_unique<RoomMediaClient>(deps);
        client->setOwnUserId(kMe);
        client->setMicPresenceCallback([this](bool active) { presence.append(active); });
    }

    int count(const std::shared_ptr<SignallingRecord>& s, const QString& method) const
    {
        return int(std::count_if(s->requests.cbegin(), s->requests.cend(), [&](const auto& r) { return r.first == method; }));
    }
    QStringList notified(const QString& method) const
    {
        // Goes over all sockets, so notices sent before and after a rejoin end up in one list. A
        // notice carries either a producerId or a consumerId; the absent one reads as an empty
        // string, so joining both yields the id that is there.
        QStringList ids;
        for (const auto& s : ports->sockets)
            for (const auto& n : s->notifications)
                if (n.first == method)
                    ids << n.second.value(QLatin1String("producerId")).toString() + n.second.value(QLatin1String("consumerId")).toString();
        return ids;
    }
    // The server's "newConsumer" for an audio consumer of that peer; true once it was accepted.
    bool consumeAudio(const QString& consumerId, const QString& peerId)
    {
        // 1 accepted, -1 rejected; shared because the answer may come after a time-out here.
        auto answer = std::make_shared<int>(0);
        // The request goes to the first socket, so this helper fits tests whose client has not
        // rejoined yet.
        ports->sockets.first()->onRequest(QJsonObject{{"method", "newConsumer"}, {"id", 2},
                                              {"data", QJsonObject{{"consumerId", consumerId}, {"producerId", "p9"}, {"peerId", peerId},
                                                           {"kind", "audio"}, {"rtpParameters", QJsonObject{}}, {"appData", QJsonObject{}}}}},
            [answer](const QJsonValue&) { *answer = 1; }, [answer](int, const QString&) { *answer = -1; });
        // Either answer ends the wait, so a rejection returns false at once; only a client that
        // does not answer costs the full five seconds.
        return QTest::qWaitFor([answer] { return *answer != 0; }, 5000) && *answer == 1;
    }
    // The statistics records so far, as "level message stage".
    QStringList statsTraces() const
    {
        // The filter "-stats" catches the successful records as well as "producer-stats-failed"
        // and "producer-stats-skipped-closed". A record with stage "after-1s" becomes, for
        // example, "event [mic] producer-stats after-1s".
        QStringList out;
        for (const auto& [line, data] : diagnostics)
            if (line.contains(QLatin1String("-stats")))
                out << line + QLatin1Char(' ') + data.value(QStringLiteral("stage")).toString();
        return out;
    }
    // A whole join: socket open, capabilities, both transports and the join answer.
    bool joined()
    {
        // Both conditions are needed: isJoinInProgress also turns false after a join that failed,
        // and only the readiness tells that this one succeeded.
        client->join();
        return QTest::qWaitFor([this] { return client->isMediasoupReadyForSend() && !client->isJoinInProgress(); }, 5000);
    }
};

} // namespace

// QtTest runs initTestCase first and then the slots one by one, calling a slot once for each row
// of the slot with the same name and "_data". No state is kept between tests in this class, so
// each one can run alone.
class TestRoomMediaClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void requestBeforeTheClientListensIsABadRequest();
    void speakerJoinDuringListenerJoinRunsOnce();
    void timeoutsRetryAt900And1800ThenStop();
    void closeCancelsAPendingRetry();
    void refusedCapabilitiesAreNotRetried();
    void staleSocketCallbacksDoNothing();
    void joinAnswerReplacesThePeers();
    void micPublishesAndReportsPresence();
    void micStartFailureTellsWhy_data();
    void micStartFailureTellsWhy();
    void speakerChangeDuringCaptureAbortsWithoutProduce();
    void speakerChangeAfterProduceClosesTheProducer();
    void noProducerWithinTenSecondsDisposesTheStream();
    void unmuteWithoutProducerStartsTheMic();
    void muteAndUnmutePauseTheProducer();
    void twoCameraStartsShareOneRejoin();
    void pausedCameraSendsBlackUntilResumed();
    void statsTracesFollowTheProducerAndConsumer_data();
    void statsTracesFollowTheProducerAndConsumer();
    void statsKeepTracedReportsAndValues();
    void droppedChannelRejoinsWithBackoff();
    void aChannelThatNeverComesBackIsGivenUp();
    void unknownServerRequestIsRejected();
    void speakingLevels_data();
    void speakingLevels();
    void pauseStateOfAConsumer_data();
    void pauseStateOfAConsumer();
};

void TestRoomMediaClient::initTestCase()
{
    // Device loading asks the engine what it can code.
    QString error;
    // Has to succeed before the first Rig is built, because its constructor loads devices. QtTest
    // runs none of the test functions when initTestCase fails.
    QVERIFY2(webrtc::Engine::initialize(&error), qPrintable(error));
}

void TestRoomMediaClient::speakerJoinDuringListenerJoinRunsOnce()
{
    // A listener join must not swallow a speaker request that comes while it runs, and repeated
    // requests must not pile up. The socket is kept from opening so that the first join is still
    // in progress when the other three calls come.
    Rig rig;
    rig.ports->openAtOnce = false;
    rig.client->join(false);
    rig.client->join(true);  // queued
    rig.client->join(true);  // already queued: nothing more
    rig.client->join(false); // nothing
    // Queueing opens no socket of its own: the queued request waits for the running join to end.
    QCOMPARE(rig.ports->sockets.size(), 1);
    QVERIFY(rig.client->isJoinInProgress());

    // The listener join ends (here with a refusal); the queued speaker request then runs once.
    rig.ports->answer = [](const QString&, const QJsonObject&) { return FakeAnswer::of(QJsonObject{}); };
    rig.ports->sockets.first()->onOpen();
    QTRY_COMPARE(rig.ports->sockets.size(), 2);
    // Ten seconds would be long enough for a retry of 900 ms or 1800 ms, or for a second queued
    // request, to open a third socket.
    rig.clock.advance(10000);
    QCOMPARE(rig.ports->sockets.size(), 2);
}

void TestRoomMediaClient::timeoutsRetryAt900And1800ThenStop()
{
    // Only a time-out is answered here, so each attempt ends in the failure that the client does
    // retry: three attempts in all, the first and two more.
    Rig rig;
    rig.ports->answer = [](const QString&, const QJsonObject&) { return FakeAnswer::timedOut(); };
    QSignalSpy finished(rig.client.get(), &RoomMediaClient::joinFinished);
    rig.client->join(true);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!rig.client->isJoinInProgress());
    // 899 ms after the failure nothing may have happened yet, and the one further millisecond
    // makes the 900 at which the second socket opens.
    rig.clock.advance(899);
    QCOMPARE(rig.ports->sockets.size(), 1);
    rig.clock.advance(1);
    QTRY_COMPARE(rig.ports->sockets.size(), 2);
    // The second wait starts when the second attempt ends, so its end is awaited before the clock
    // moves; advancing earlier would pass time before the 1800 ms timer exists.
    QTRY_COMPARE(finished.count(), 2);
    rig.clock.advance(1799);
    QCOMPARE(rig.ports->sockets.size(), 2);
    rig.clock.advance(1);
    QTRY_COMPARE(rig.ports->sockets.size(), 3);
    QTRY_COMPARE(finished.count(), 3);
    // After the third failure no timer is left: a whole minute brings no fourth socket.
    rig.clock.advance(60000);
    QCOMPARE(rig.ports->sockets.size(), 3);
    QVERIFY(!rig.client->isJoinInProgress());
}

void TestRoomMediaClient::closeCancelsAPendingRetry()
{
    Rig rig;
    rig.ports->answer = [](const QString&, const QJsonObject&) { return FakeAnswer::timedOut(); };
    QSignalSpy finished(rig.client.get(), &RoomMediaClient::joinFinished);
    rig.client->join();
    // The join has to have failed first, so that close meets a retry that is waiting and not a
    // join that is still running.
    QTRY_COMPARE(finished.count(), 1);
    rig.client->close();
    // Well past the 900 ms of the first retry, so a timer that survived the close would have
    // opened a second socket.
    rig.clock.advance(5000);
    QCOMPARE(rig.ports->sockets.size(), 1);
    QVERIFY(rig.ports->sockets.first()->closed);
}

void TestRoomMediaClient::refusedCapabilitiesAreNotRetried()
{
    Rig rig;
    // An empty object is an answer that arrived but holds no usable capabilities. Asking again
    // would bring the same, so unlike a time-out it ends the join for good.
    rig.ports->answer = [](const QString&, const QJsonObject&) { return FakeAnswer::of(QJsonObject{}); };
    QSignalSpy finished(rig.client.get(), &RoomMediaClient::joinFinished);
    rig.client->join();
    QTRY_COMPARE(finished.count(), 1);
    // The second argument of joinFinished carries the text of the failure, which tells this end
    // apart from a time-out.
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Invalid router RTP capabilities"));
    rig.clock.advance(5000);
    QCOMPARE(rig.ports->sockets.size(), 1);
}

void TestRoomMediaClient::staleSocketCallbacksDoNothing()
{
    Rig rig;
    rig.ports->openAtOnce = false;
    rig.client->join();
    // The copied pointer keeps the record and its callbacks usable after close, so the test can
    // play a network event that arrives late.
    const auto stale = rig.ports->sockets.first();
    rig.client->close();
    QVERIFY(!rig.client->isJoinInProgress());
    // Each of these would have an effect on a live socket: opening starts the capability request,
    // a drop or failure plans a rejoin, and the note adds a peer. The checks below look for each
    // of these traces.
    stale->onOpen();
    stale->onDisconnected();
    stale->onFail();
    stale->onNotification(newPeerNote("x"));
    bool rejected = false;
    // A request needs an answer even when it comes too late, so the closed client rejects it
    // instead of dropping it in silence. QFAIL inside the lambda leaves only the lambda but still
    // marks the test as failed.
    stale->onRequest(QJsonObject{{"method", "newConsumer"}}, [](const QJsonValue&) { QFAIL("accepted"); },
        [&](int, const QString&) { rejected = true; });
    QVERIFY(rejected);
    // Thirty seconds give a rejoin or retry that was wrongly planned time to show itself as a
    // second socket.
    rig.clock.advance(30000);
    QVERIFY(stale->requests.isEmpty());
    QVERIFY(!rig.client->isRejoinPending());
    QCOMPARE(rig.ports->sockets.size(), 1);
    QVERIFY(rig.peers.state().peers.empty());
}

void TestRoomMediaClient::joinAnswerReplacesThePeers()
{
    Rig rig;
    // A peer left over from before the join; the join answer names only Omar, so "ghost" must be
    // gone afterwards and not merged with him.
    rig.peers.dispatch(PeerAdd{QJsonObject{{"id", "ghost"}, {"displayName", "Ghost"}, {"device", QJsonObject{}}}});
    rig.ports->joinPeers = QJsonArray{QJsonObject{{"peerId", "Omar"}, {"displayName", "Omar"}, {"device", QJsonObject{}}}};
    QVERIFY(rig.joined());
    QTRY_COMPARE(rig.peers.state().ids(), QStringList{QStringLiteral("Omar")});
    const auto socket = rig.ports->sockets.first();
    // The join is the last request because it needs what the earlier ones produced: the
    // capabilities and both transports.
    const QJsonObject join = socket->requests.last().second;
    QCOMPARE(socket->requests.last().first, QStringLiteral("join"));
    QCOMPARE(join.value("displayName").toString(), QStringLiteral("Layla"));
    QVERIFY(join.value("rtpCapabilities").toObject().contains("codecs"));
    // One transport for sending and one for receiving; even this listener join makes both.
    QCOMPARE(rig.count(socket, "createWebRtcTransport"), 2);
}

void TestRoomMediaClient::micStartFailureTellsWhy_data()
{
    using Failure = RoomClientRepository::MicStartFailure;
    // An empty captureError means that the capture works. The failure column is the reason the
    // client has to report once the start is over.
    QTest::addColumn<bool>("withMicrophone");
    QTest::addColumn<QString>("captureError");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<Failure>("failure");
    QTest::newRow("starts") << true << "" << false << Failure::None;
    // No capture error is set here: the reason comes from the device list, which holds an output
    // only.
    QTest::newRow("no microphone on the machine") << false << "" << false << Failure::NoInputDevice;
    // This row and the next both list a microphone, and only the text of the capture error parts
    // them: a device that was not found counts as missing, another error as a device that is busy.
    QTest::newRow("microphone unplugged") << true << "Requested device not found" << false << Failure::NoInputDevice;
    QTest::newRow("microphone will not open") << true << "Could not start the capture device" << false << Failure::DeviceBusy;
    QTest::newRow("media server unreachable") << true << "" << true << Failure::ServerUnreachable;
}

void TestRoomMediaClient::micStartFailureTellsWhy()
{
    using Failure = RoomClientRepository::MicStartFailure;
    QFETCH(bool, withMicrophone);
    QFETCH(QString, captureError);
    QFETCH(bool, serverDown);
    QFETCH(Failure, failure);
    Rig rig(withMicrophone);
    rig.ports->captureError = captureError;
    // The user has to be on the speaker list before the microphone is asked for, since a start is
    // tied to the list as it stands.
    rig.client->syncSpeakerQueue({kMe});
    if (serverDown) {
        // No join came before, so ensureSpeakerMediaState has to open the socket itself; failing
        // that socket is what makes the server unreachable.
        rig.ports->openAtOnce = false;
        rig.client->ensureSpeakerMediaState(true, true);
        QTRY_COMPARE(rig.ports->sockets.size(), 1);
        rig.ports->sockets.first()->onFail();
    } else {
        QVERIFY(rig.joined());
        rig.client->ensureSpeakerMediaState(true, true);
    }
    // The two ends need different waits. A client that has not failed yet also reports None, so
    // waiting for that value would pass before the start had finished; the successful row
    // therefore waits for the producer.
    if (failure == Failure::None)
        QTRY_VERIFY(rig.client->hasActiveMicProducer());
    else
        QTRY_COMPARE(rig.client->micStartFailure(), failure);
    // Checked for all rows: a failed start must not stay pending, or it would block the next one.
    QVERIFY(!rig.client->hasPendingMicStart());
    QCOMPARE(rig.client->hasActiveMicProducer(), failure == Failure::None);
    QCOMPARE(rig.client->micStartFailure(), failure);
}

void TestRoomMediaClient::micPublishesAndReportsPresence()
{
    // The life of a published microphone from start to the loss of the speaker place, with the
    // reports it sends meanwhile: one at once when the producer is there, then one every ten
    // seconds.
    Rig rig;
    QVERIFY(rig.joined());
    rig.client->syncSpeakerQueue({kMe});
    rig.client->ensureSpeakerMediaState(true, true);
    QTRY_VERIFY(rig.client->hasActiveMicProducer());
    QCOMPARE(rig.ports->sendTransport->produced.size(), 1);
    const auto& options = rig.ports->sendTransport->produced.first();
    QCOMPARE(options.appData.value("source").toString(), QStringLiteral("mic"));
    // Bits per second, as the Opus option of the media library takes them; 16000 keeps speech
    // small on the wire.
    QCOMPARE(options.codecOptions->opusMaxAverageBitrate, 16000);
    QCOMPARE(rig.presence, QList<bool>{true});
    // The first report came with the producer, so the next is due at 10000 ms: none at 9999, one
    // at the millisecond after.
    rig.clock.advance(9999);
    QCOMPARE(rig.presence.size(), 1);
    rig.clock.advance(1);
    QCOMPARE(rig.presence, (QList<bool>{true, true}));

    // A second enable restarts the reports without capturing again.
    rig.client->enableMic();
    // One capture in total shows that the running producer was kept; only the reports begin anew,
    // with a third true sent immediately.
    QCOMPARE(rig.ports->captures, 1);
    QCOMPARE(rig.presence, (QList<bool>{true, true, true}));

    // Leaving the speaker list closes it once and reports false once.
    rig.client->syncSpeakerQueue({QStringLiteral("other")});
    // Checked without waiting: the microphone has to be closed by the time syncSpeakerQueue
    // returns.
    QVERIFY(!rig.client->hasActiveMicProducer());
    QCOMPARE(rig.notified("closeProducer"), QStringList{QStringLiteral("producer-1")});
    QCOMPARE(rig.presence, (QList<bool>{true, true, true, false}));
    // With a timer still running, thirty seconds would add three more reports to the four.
    rig.clock.advance(30000);
    QCOMPARE(rig.presence.size(), 4);
    QCOMPARE(rig.ports->lastStream->tracks().size(), 0); // disposed
}

void TestRoomMediaClient::speakerChangeDuringCaptureAbortsWithoutProduce()
{
    Rig rig;
    QVERIFY(rig.joined());
    // Keeps the capture unanswered, so the speaker list can change at the point where the client
    // has neither a stream nor a producer.
    rig.ports->holdCapture = true;
    rig.client->syncSpeakerQueue({kMe});
    rig.client->enableMic();
    QTRY_COMPARE(int(rig.ports->heldCaptures.size()), 1);
    rig.client->syncSpeakerQueue({});
    rig.ports->releaseCaptures();
    // A disposed stream has no tracks, which is how these tests see that the microphone was
    // released. The stream arrives only after the user left the list, so the client has to drop it
    // itself.
    QTRY_COMPARE(rig.ports->lastStream->tracks().size(), 0);
    QCOMPARE(rig.ports->sendTransport->produced.size(), 0);
    QVERIFY(!rig.client->hasActiveMicProducer());
    // The start is over: a new one may run.
    rig.ports->holdCapture = false;
    rig.client->syncSpeakerQueue({kMe});
    rig.client->enableMic();
    QTRY_VERIFY(rig.client->hasActiveMicProducer());
}

void TestRoomMediaClient::speakerChangeAfterProduceClosesTheProducer()
{
    Rig rig;
    QVERIFY(rig.joined());
    // The transport records the call but holds back its result, so a start can be caught between
    // asking for a producer and getting one.
    rig.ports->sendTransport->holdProduce = true;
    rig.client->syncSpeakerQueue({kMe});
    rig.client->enableMic();
    QTRY_COMPARE(rig.ports->sendTransport->produced.size(), 1);
    QVERIFY(rig.client->hasPendingMicStart());
    // Still a speaker, but the list moved on while the produce ran.
    rig.client->syncSpeakerQueue({QStringLiteral("other"), kMe});
    rig.ports->sendTransport->releaseProduces();
    // The user is on the new list too, yet the start belonged to the old one. The fence goes by
    // the change of the list, not by membership, so the late producer is closed and the server
    // told.
    QTRY_COMPARE(rig.notified("closeProducer"), QStringList{QStringLiteral("producer-1")});
    QTRY_VERIFY(!rig.client->hasPendingMicStart());
    QVERIFY(!rig.client->hasActiveMicProducer());
    // The producer was never taken as active, so neither a true nor a matching false may have been
    // reported.
    QVERIFY(rig.presence.isEmpty());
}

void TestRoomMediaClient::noProducerWithinTenSecondsDisposesTheStream()
{
    Rig rig;
    QVERIFY(rig.joined());
    // The capture succeeds and only the producer stays out, so there is an open microphone that
    // has to be released when the wait ends.
    rig.ports->sendTransport->holdProduce = true;
    rig.client->syncSpeakerQueue({kMe});
    rig.client->enableMic();
    QTRY_COMPARE(rig.ports->sendTransport->produced.size(), 1);
    // One millisecond before the limit the start is still pending and the stream still holds its
    // microphone track; at 10000 ms both are gone.
    rig.clock.advance(9999);
    QVERIFY(rig.client->hasPendingMicStart());
    QCOMPARE(rig.ports->lastStream->tracks().size(), 1);
    rig.clock.advance(1);
    QTRY_VERIFY(!rig.client->hasPendingMicStart());
    QCOMPARE(rig.ports->lastStream->tracks().size(), 0);
    // A producer that arrives after the wait is not taken: it is closed and the server told.
    rig.ports->sendTransport->releaseProduces();
    QTRY_COMPARE(rig.notified("closeProducer"), QStringList{QStringLiteral("producer-1")});
    QVERIFY(!rig.client->hasActiveMicProducer());
}

void TestRoomMediaClient::unmuteWithoutProducerStartsTheMic()
{
    Rig rig;
    QVERIFY(rig.joined());
    rig.client->syncSpeakerQueue({kMe});
    // With nothing to resume, unmuting acts as a start. The empty list of "resumeProducer" notices
    // shows that a new producer was made and no resume was sent for one that did not exist.
    rig.client->unmuteMic();
    QTRY_VERIFY(rig.client->hasActiveMicProducer());
    QVERIFY(rig.notified("resumeProducer").isEmpty());
}

void TestRoomMediaClient::muteAndUnmutePauseTheProducer()
{
    Rig rig;
    QVERIFY(rig.joined());
    rig.client->muteMic(); // no producer: nothing sent
    QVERIFY(rig.notified("pauseProducer").isEmpty());
    rig.client->syncSpeakerQueue({kMe});
    rig.client->enableMic();
    QTRY_VERIFY(rig.client->hasActiveMicProducer());
    rig.client->muteMic();
    QVERIFY(rig.client->isMicPaused());
    rig.client->unmuteMic();
    QVERIFY(!rig.client->isMicPaused());
    // Exactly one notice each: the mute before the producer existed left none behind that would be
    // sent later.
    QCOMPARE(rig.notified("pauseProducer"), QStringList{QStringLiteral("producer-1")});
    QCOMPARE(rig.notified("resumeProducer"), QStringList{QStringLiteral("producer-1")});
    // The producers holder has to follow the resume as well, since it keeps a paused state of its
    // own beside that of the client.
    QVERIFY(!rig.producers.state().mic->paused);
}

void TestRoomMediaClient::twoCameraStartsShareOneRejoin()
{
    Rig rig;
    // With the socket shut neither camera can be produced, so both calls wait for the same join,
    // and the single socket shows that they share it.
    rig.ports->openAtOnce = false;
    QFuture<QString> first = rig.client->enableCamera(QStringLiteral("cam-2"));
    QFuture<QString> second = rig.client->enableCamera();
    QCOMPARE(rig.ports->sockets.size(), 1);
    // The limit is 20000 ms: at 19999 both futures are still open, and one millisecond later both
    // end.
    rig.clock.advance(19999);
    QVERIFY(!first.isFinished() && !second.isFinished());
    rig.clock.advance(1);
    QTRY_VERIFY(first.isFinished() && second.isFinished());
    // An empty id means that no producer came. The wait gives up without an exception, so callers
    // have to check the result.
    QCOMPARE(first.result(), QString());
    QCOMPARE(second.result(), QString());
    // Giving up on the camera does not end the join: the same socket stays in use, and the third
    // call below waits on it too.
    QCOMPARE(rig.ports->sockets.size(), 1);

    // With the join answered, the camera is produced 300 ms after it, with the chosen device.
    QFuture<QString> third = rig.client->enableCamera();
    QCOMPARE(rig.ports->sockets.size(), 1);
    rig.ports->sockets.first()->onOpen();
    QTRY_VERIFY(rig.client->isMediasoupReadyForSend());
    QVERIFY(!third.isFinished());
    // The delay counts from the readiness after the join, so the wait for readiness comes before
    // the clock moves; 299 ms bring no picture, 300 ms do.
    rig.clock.advance(299);
    QVERIFY(!rig.client->localRenderer());
    rig.clock.advance(1);
    QTRY_VERIFY(third.isFinished());
    QCOMPARE(third.result(), QStringLiteral("producer-1"));
    QVERIFY(rig.client->isCameraBroadcasting());
    QVERIFY(rig.client->localRenderer());
    const auto& options = rig.ports->sendTransport->produced.first();
    // Compared in lower case, because the case of a mime type carries no meaning and may differ
    // between engines.
    QCOMPARE(options.codec->value("mimeType").toString().toLower(), QStringLiteral("video/vp8"));
    QCOMPARE(options.codecOptions->videoGoogleStartBitrate, 1000);

    // The channel drops while the camera runs: after the rejoin the camera is produced again
    // and announced with its new id.
    QSignalSpy reproduced(rig.client.get(), &RoomClientRepository::cameraReproduced);
    rig.ports->sockets.last()->onDisconnected();
    // The rejoin comes at some time between the base delay and a quarter more. Times 5/4 plus 1
    // lies beyond the latest moment: a base of 1000 ms, for example, would give 1251 ms.
    rig.clock.advance(RoomReconnectRetry::baseDelayMs(1) * 5 / 4 + 1);
    QTRY_COMPARE(rig.ports->sockets.size(), 2);
    rig.ports->sockets.last()->onOpen();
    QTRY_VERIFY(rig.client->isMediasoupReadyForSend());
    rig.clock.advance(300);
    QTRY_COMPARE(reproduced.count(), 1);
    QCOMPARE(reproduced.first().first().toString(), QStringLiteral("producer-1"));
    QCOMPARE(rig.ports->sendTransport->produced.size(), 1); // the new session's first producer
    QVERIFY(rig.client->isCameraBroadcasting());

    rig.client->disableCamera();
    QVERIFY(!rig.client->isCameraBroadcasting());
    QVERIFY(!rig.client->localRenderer());
    // The list covers both sockets, so the single entry also shows that the drop itself sent no
    // "closeProducer"; only disableCamera did.
    QCOMPARE(rig.notified("closeProducer"), QStringList{QStringLiteral("producer-1")});
}

void TestRoomMediaClient::pausedCameraSendsBlackUntilResumed()
{
    Rig rig;
    QVERIFY(rig.joined());
    // Reads the stream captured last at each call, so after a rejoin it returns the new track,
    // while the copy in first still points to the old one.
    auto videoTrack = [&rig] { return rig.ports->lastStream->videoTracks().first(); };

    QFuture<QString> started = rig.client->enableCamera();
    // The clock need not move here, because the join was answered before; the 300 ms wait applies
    // to a camera that had to wait for a join.
    QTRY_VERIFY(started.isFinished());
    QCOMPARE(started.result(), QStringLiteral("producer-1"));
    const auto first = videoTrack();
    QVERIFY(first->enabled());

    // The pause turns the track off but keeps the producer: the wire only hears "camera-pause".
    rig.client->setCameraPaused(true);
    QVERIFY(rig.client->isCameraPaused());
    QVERIFY(!first->enabled());
    QVERIFY(rig.client->isCameraBroadcasting());
    // A closed producer would take the picture away from the viewers, and a paused one would stop
    // sending; with the track merely off the producer goes on, sending black.
    QVERIFY(rig.notified("closeProducer").isEmpty());
    QVERIFY(rig.notified("pauseProducer").isEmpty());
    // A switch keeps the same track, still off.
    rig.client->switchCamera();
    QVERIFY(!first->enabled());
    rig.client->setCameraPaused(false);
    QVERIFY(first->enabled());

    // Paused when the channel drops: the camera captured again after the rejoin is off too.
    rig.client->setCameraPaused(true);
    // The pause belongs to the client and not to the track, so it has to be applied again to the
    // track that the rejoin captures.
    rig.ports->sockets.last()->onDisconnected();
    rig.clock.advance(RoomReconnectRetry::baseDelayMs(1) * 5 / 4 + 1);
    QTRY_COMPARE(rig.ports->sockets.size(), 2);
    rig.ports->sockets.last()->onOpen();
    QTRY_VERIFY(rig.client->isMediasoupReadyForSend());
    rig.clock.advance(RoomMediaClient::kCameraRestartDelayMs);
    QTRY_VERIFY(rig.client->isCameraBroadcasting());
    // Makes sure that the next check looks at a newly captured track and not at the old one, which
    // was off already.
    QVERIFY(videoTrack() != first);
    QVERIFY(!videoTrack()->enabled());
    rig.client->setCameraPaused(false);
    QVERIFY(videoTrack()->enabled());

    // Stopping ends the pause: the next camera starts on.
    rig.client->setCameraPaused(true);
    // Without this reset the next camera would start black although nobody had paused it.
    rig.client->disableCamera();
    QVERIFY(!rig.client->isCameraPaused());
    QFuture<QString> again = rig.client->enableCamera();
    QTRY_VERIFY(again.isFinished());
    QVERIFY(!again.result().isEmpty());
    QVERIFY(videoTrack()->enabled());
}

// Steps at seconds after the producer and consumer were made: "close-mic@2" the speaker list
// drops the user, "fail" every statistics request fails, "dispose@4" the client goes, "quiet" no
// diagnostics window is open when they are made.
void TestRoomMediaClient::statsTracesFollowTheProducerAndConsumer_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("expected");
    // Builds the expected lines in the order they are recorded, producer before consumer at each
    // second. Seconds 1 and 3 with "event" and "stats" give "event [mic] producer-stats after-1s",
    // the consumer's line for 1 s, then the same pair for 3 s.
    auto both = [](const QString& level, const QString& what, const QList<int>& seconds) {
        QStringList out;
        for (int s : seconds)
            for (const char* kind : {"producer", "consumer"})
                out << QStringLiteral("%1 [mic] %2-%3 after-%4s").arg(level, QLatin1String(kind), what).arg(s);
        return out;
    };
    QTest::newRow("all four stages") << QString() << both(u"event"_s, u"stats"_s, {1, 3, 8, 15});
    QTest::newRow("statistics fail") << u"fail"_s << both(u"error"_s, u"stats-failed"_s, {1, 3, 8, 15});
    QTest::newRow("no window open") << u"quiet"_s << QStringList{};
    // The stages at 8 and 15 seconds were already planned when the client goes, and must leave no
    // record.
    QTest::newRow("disposed after 4 s") << u"dispose@4"_s << both(u"event"_s, u"stats"_s, {1, 3});
    // Only the first stage finds the producer open. The later three record a warning for the
    // producer instead of figures, while the consumer, which does not depend on the microphone,
    // goes on reporting.
    QStringList closed = both(u"event"_s, u"stats"_s, {1});
    for (int s : {3, 8, 15})
        closed << QStringLiteral("warn [mic] producer-stats-skipped-closed after-%1s").arg(s)
               << QStringLiteral("event [mic] consumer-stats after-%1s").arg(s);
    QTest::newRow("microphone closed after 2 s") << u"close-mic@2"_s << closed;
}

void TestRoomMediaClient::statsTracesFollowTheProducerAndConsumer()
{
    QFETCH(QString, step);
    QFETCH(QStringList, expected);
    Rig rig;
    rig.ports->statsReports = QJsonArray{QJsonObject{{"id", "o1"}, {"type", "outbound-rtp"}, {"timestamp", 5}, {"bytesSent", 900}}};
    if (step == QLatin1String("fail"))
        rig.ports->statsError = QStringLiteral("engine gone");
    QVERIFY(rig.joined());
    if (step == QLatin1String("quiet")) {
        // The join opened no window; a listener's consumer is not traced.
        rig.ports->sockets.first()->onNotification(newPeerNote("Omar"));
        QTRY_VERIFY(rig.peers.state().contains("Omar"));
    } else {
        // Starting the microphone is what opens the diagnostics window here, so it comes before
        // the consumer; in the other order the consumer would not be traced.
        rig.client->syncSpeakerQueue({kMe});
        rig.client->enableMic();
        QTRY_VERIFY(rig.client->hasActiveMicProducer());
        rig.ports->sockets.first()->onNotification(newPeerNote("Omar"));
        QTRY_VERIFY(rig.peers.state().contains("Omar"));
    }
    QVERIFY(rig.consumeAudio(u"c1"_s, u"Omar"_s));

    // The clock has stood still since the producer and the consumer were made, so both count from
    // the same zero and neither may report before 1000 ms.
    rig.clock.advance(999);
    QCOMPARE(rig.statsTraces(), QStringList{});
    // "dispose@4" gives the part after the sign, 4, and so 4000 ms. Steps without the sign give
    // -1, which the loop does not reach.
    const int at = step.contains(QLatin1Char('@')) ? step.section(QLatin1Char('@'), 1).toInt() * 1000 : -1;
    for (int ms = 1000; ms <= 20000; ms += 1000) {
        // 999 ms have passed already, so the first round adds only 1 to reach 1000 and each
        // further round a full second. The loop runs to 20 seconds, past the last stage at 15.
        rig.clock.advance(ms == 1000 ? 1 : 1000);
        // Statistics are answered through the event loop; letting it run in each round keeps the
        // records of one stage ahead of the next and of the step taken below.
        QCoreApplication::processEvents();
        if (ms == at && step.startsWith(QLatin1String("close-mic"))) {
            rig.client->syncSpeakerQueue({});
            QTRY_VERIFY(!rig.client->hasActiveMicProducer());
        }
        if (ms == at && step.startsWith(QLatin1String("dispose")))
            rig.client->dispose();
    }
    QTRY_COMPARE(rig.statsTraces(), expected);
    // Only rows that recorded figures have data to look into. The same condition makes sure that
    // the searches below find an entry, so their results may be read without a check.
    if (expected.contains(u"event [mic] producer-stats after-1s"_s)) {
        const QVariantMap first = std::find_if(rig.diagnostics.cbegin(), rig.diagnostics.cend(), [](const auto& d) {
            return d.first == u"event [mic] producer-stats"_s;
        })->second;
        QCOMPARE(first.value("producerId").toString(), QStringLiteral("producer-1"));
        QCOMPARE(first.value("source").toString(), QStringLiteral("mic"));
        QCOMPARE(first.value("kind").toString(), QStringLiteral("audio"));
        QCOMPARE(first.value("reports").toList().size(), 1);
        QCOMPARE(first.value("reports").toList().first().toMap().value("bytesSent").toInt(), 900);
        const QVariantMap consumer = std::find_if(rig.diagnostics.cbegin(), rig.diagnostics.cend(), [](const auto& d) {
            return d.first == u"event [mic] consumer-stats"_s;
        })->second;
        QCOMPARE(consumer.value("consumerId").toString(), QStringLiteral("c1"));
        QCOMPARE(consumer.value("remotePeerId").toString(), QStringLiteral("Omar"));
    }
}

void TestRoomMediaClient::statsKeepTracedReportsAndValues()
{
    QJsonArray reports;
    // A type that is not traced: it has to be left out, which makes the inbound report below the
    // first one kept.
    reports.append(QJsonObject{{"id", "x"}, {"type", "peer-connection"}, {"timestamp", 1}});
    // "googRtt" is kept and "ssrc" is not, although both are plain numbers: the fields are chosen
    // by name.
    reports.append(QJsonObject{{"id", "in"}, {"type", "inbound-rtp"}, {"timestamp", 2}, {"packetsLost", 3},
        {"jitter", 0.5}, {"ssrc", 77}, {"googRtt", 12}});
    for (int i = 0; i < 20; ++i)
        reports.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)}, {"type", "codec"}, {"timestamp", 3}});
    const QVariantList kept = RoomMediaClient::statsData(reports);
    // At most 16 reports are kept. One inbound and 20 codec reports qualify, so after the inbound
    // one there is room for 15 codecs, c0 to c14, which is why c14 is the last.
    QCOMPARE(kept.size(), 16);
    const QVariantMap in = kept.first().toMap();
    // The keys come back sorted, since QVariantMap orders them, and so the expected list is
    // alphabetical and not in the order of the report.
    QCOMPARE(QStringList(in.keys()),
        (QStringList{"googRtt", "id", "jitter", "packetsLost", "timestamp", "type"}));
    QCOMPARE(in.value("packetsLost").toInt(), 3);
    QCOMPARE(kept.last().toMap().value("id").toString(), QStringLiteral("c14"));
    // A report without a timestamp still names one (none).
    const QVariantMap bare = RoomMediaClient::statsData(QJsonArray{QJsonObject{{"type", "transport"}}}).first().toMap();
    QVERIFY(bare.contains("timestamp") && bare.value("timestamp").isNull());
}

void TestRoomMediaClient::droppedChannelRejoinsWithBackoff()
{
    Rig rig;
    QVERIFY(rig.joined());
    rig.client->syncSpeakerQueue({kMe});
    rig.client->enableMic();
    QTRY_VERIFY(rig.client->hasActiveMicProducer());
    // Drops the reports of the first session, so that the false below can only come from the lost
    // channel.
    rig.presence.clear();
    rig.ports->sockets.first()->onDisconnected();
    QVERIFY(rig.client->isRejoinPending());
    QCOMPARE(rig.presence, QList<bool>{false});
    QVERIFY(!rig.client->isMediasoupReadyForSend()); // readiness follows the channel
    // The delay is the base plus up to a quarter. This stops one millisecond short of the earliest
    // moment; the next step of a quarter plus 1 reaches base plus quarter, the latest one.
    rig.clock.advance(RoomReconnectRetry::baseDelayMs(1) - 1);
    QCOMPARE(rig.ports->sockets.size(), 1);
    rig.clock.advance(RoomReconnectRetry::baseDelayMs(1) / 4 + 1);
    QTRY_COMPARE(rig.ports->sockets.size(), 2);
    // The rejoin comes back as a speaker and publishes again.
    QTRY_VERIFY(rig.client->hasActiveMicProducer());
    QVERIFY(!rig.client->isRejoinPending());
    // A rejoin that succeeded sets the count back, so the next drop starts again at the first
    // delay and with all its attempts.
    QCOMPARE(rig.client->reconnectRetry().attempt(), 0);

    // A close cancels a pending rejoin.
    rig.ports->sockets.last()->onDisconnected();
    rig.client->close();
    // A minute is far beyond the first delay, so a rejoin that outlived the close would have
    // opened a third socket.
    rig.clock.advance(60000);
    QCOMPARE(rig.ports->sockets.size(), 2);
}

// Each rejoin's channel fails too: after the last attempt the client says it gave up, once.
void TestRoomMediaClient::aChannelThatNeverComesBackIsGivenUp()
{
    Rig rig;
    QVERIFY(rig.joined());
    QSignalSpy givenUp(rig.client.get(), &RoomClientRepository::mediaRoomGivenUp);
    // Set only after the first join, which needed its socket to open; from here on each new socket
    // waits until the test fails it.
    rig.ports->openAtOnce = false;
    rig.ports->sockets.first()->onDisconnected();
    for (int attempt = 1; attempt <= RoomReconnectRetry::kMaxAttempts; ++attempt) {
        const int sockets = int(rig.ports->sockets.size());
        // The delay depends on the attempt, so each round moves the clock past the latest moment
        // of its own attempt and expects exactly one new socket.
        rig.clock.advance(RoomReconnectRetry::baseDelayMs(attempt) * 5 / 4 + 1);
        QTRY_COMPARE(int(rig.ports->sockets.size()), sockets + 1);
        // Giving up may be announced only when the last attempt has failed, not when it starts.
        QCOMPARE(givenUp.count(), 0);
        rig.ports->sockets.last()->onFail();
    }
    QCOMPARE(givenUp.count(), 1);
    rig.clock.advance(60000);
    // The first socket and one for each attempt: nothing is tried after the client gave up, and
    // the signal is not sent again.
    QCOMPARE(int(rig.ports->sockets.size()), RoomReconnectRetry::kMaxAttempts + 1);
    QCOMPARE(givenUp.count(), 1);
}

void TestRoomMediaClient::unknownServerRequestIsRejected()
{
    Rig rig;
    QVERIFY(rig.joined());
    int code = 0;
    QString reason;
    rig.ports->sockets.first()->onRequest(QJsonObject{{"method", "bogus"}, {"id", 1}},
        [](const QJsonValue&) { QFAIL("accepted"); }, [&](int c, const QString& r) { code = c; reason = r; });
    // Answered with 500 and the name of the method, unlike the 400 that a request gets before
    // anything listens.
    QCOMPARE(code, 500);
    QVERIFY(reason.contains("bogus"));

    // A consumer for a known peer is accepted and reaches the peers holder.
    rig.ports->sockets.first()->onNotification(newPeerNote("Omar"));
    QTRY_VERIFY(rig.peers.state().contains("Omar"));
    QVERIFY(rig.consumeAudio(u"c1"_s, u"Omar"_s));
    QTRY_VERIFY(rig.peers.state().find("Omar")->audio.has_value());
    rig.client->disableSpeaker();
    // Turning the speaker off also tells the server to stop sending the voice, and does not just
    // silence it here.
    QCOMPARE(rig.notified("pauseConsumer"), QStringList{QStringLiteral("c1")});
    rig.client->disableSpeaker(); // already paused: nothing more
    QCOMPARE(rig.notified("pauseConsumer").size(), 1);
    rig.client->disableConsumer(QStringLiteral("nobody")); // an unknown name only warns
    QCOMPARE(rig.notified("pauseConsumer").size(), 1);
}

void TestRoomMediaClient::speakingLevels_data()
{
    // Volumes run from -100 to 0 and levels from 0 to 3, so level = (volume + 100) * 0.03: -20
    // gives 80 * 0.03 = 2.4, and "-40" as text 1.8. By that rule -97 would give 0.09, but so small
    // a level is reported as 0.
    QTest::addColumn<QJsonValue>("volume");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("level");
    QTest::newRow("-100") << QJsonValue(-100) << "Omar" << "Omar" << 0.0;
    QTest::newRow("-20") << QJsonValue(-20) << "Omar" << "Omar" << 2.4;
    QTest::newRow("0") << QJsonValue(0) << "Omar" << "Omar" << 3.0;
    QTest::newRow("-97 under threshold") << QJsonValue(-97) << "Omar" << "Omar" << 0.0;
    QTest::newRow("text") << QJsonValue("-40") << "Omar" << "Omar" << 1.8;
    QTest::newRow("garbage") << QJsonValue("loud") << "Omar" << "Omar" << 0.0;
    // A peer that is not in the list still gets its level, under its trimmed id in place of a
    // display name.
    QTest::newRow("unknown peer") << QJsonValue(0) << " stranger " << "stranger" << 3.0;
    QTest::newRow("own peer") << QJsonValue(0) << "Layla" << "Layla" << 3.0;
}

void TestRoomMediaClient::speakingLevels()
{
    QFETCH(QJsonValue, volume);
    QFETCH(QString, peer);
    QFETCH(QString, name);
    QFETCH(double, level);
    Rig rig;
    // The spaces around the display name are there to be trimmed: the levels have to be reported
    // under "Omar".
    rig.ports->joinPeers = QJsonArray{QJsonObject{{"peerId", "Omar"}, {"displayName", " Omar "}, {"device", QJsonObject{}}}};
    QVERIFY(rig.joined());
    QTRY_VERIFY(rig.peers.state().contains("Omar"));
    const auto socket = rig.ports->sockets.first();
    const QJsonObject entry{{"peerId", peer}, {"volume", volume}};
    const QJsonObject data{{"peerVolumes", QJsonArray{entry}}};
    socket->onNotification(QJsonObject{{"method", "speakingPeers"}, {"data", data}});
    QCOMPARE(rig.levels.size(), 1);
    QCOMPARE(rig.levels.first().first, name);
    // The level is computed in floating point, so 2.4 or 1.8 need not come out as exactly the same
    // number.
    QVERIFY(qAbs(rig.levels.first().second - level) < 1e-9);
    socket->onNotification(QJsonObject{{"method", "activeSpeaker"}, {"data", QJsonObject{{"peerId", peer}, {"volume", -5}}}});
    QCOMPARE(rig.levels.size(), 2);
    // By the formula a volume of -5 would be 2.85. The message "activeSpeaker" reports 0 all the
    // same, so its volume is not used as a level.
    QCOMPARE(rig.levels.last(), qMakePair(name, 0.0));
}

// A request of the media server that comes before anything in the client listens for requests is
// refused as a bad request (400), as the signalling channel itself refuses it.
void TestRoomMediaClient::requestBeforeTheClientListensIsABadRequest()
{
    // Runs the real signalling channel against a local WebSocket server, because the refusal comes
    // from the channel itself and the scripted sockets would not show it.
    QWebSocketServer server(QStringLiteral("media"), QWebSocketServer::NonSecureMode);
    // No port is named, so the system picks a free one, and the address for the client is built
    // from serverPort afterwards.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QJsonObject answer;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket* peer = server.nextPendingConnection();
        connect(peer, &QWebSocket::textMessageReceived, this,
            [&answer](const QString& text) { answer = QJsonDocument::fromJson(text.toUtf8()).object(); });
        // Sent as soon as the connection stands. The test sets no request handler on the channel,
        // so the request is certain to find none.
        peer->sendTextMessage(QStringLiteral(R"({"request":true,"id":7,"method":"newConsumer","data":{}})"));
    });
    EngineRoomMediaPorts ports({QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())), {}});
    const std::unique_ptr<MediaSignalling> signalling
        = ports.openSignalling(QStringLiteral("peer-1"), QStringLiteral("room-1"), [] { return false; });
    signalling->connectToServer();
    QTRY_VERIFY(!answer.isEmpty());
    // The answer has to repeat the id of the request, as that is how the server matches the two.
    QCOMPARE(answer.value(QStringLiteral("id")).toInt(), 7);
    QCOMPARE(answer.value(QStringLiteral("ok")), QJsonValue(false));
    QCOMPARE(answer.value(QStringLiteral("errorCode")).toInt(), 400);
    QCOMPARE(answer.value(QStringLiteral("errorReason")).toString(), QStringLiteral("Request handler not ready"));
    signalling->close();
}

// Supplies main with the application object and event loop that the waits above need. The moc
// output is included here because the class with Q_OBJECT lives in this source file; the two slots
// defined below it are already declared in the class.
QTEST_MAIN(TestRoomMediaClient)
#include "tst_room_media_client.moc"

void TestRoomMediaClient::pauseStateOfAConsumer_data()
{
    // Steps over one member's audio: "consume" (his voice arrives), "mute"/"unmute" (the room's
    // speaker switch), "ignore"/"unignore", "producerPause"/"producerResume" (the server's notices),
    // "media" (the first media on his track, as the engine reports it).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("plays");     // the client lets the track play
    QTest::addColumn<bool>("heard");     // ... and the producer sends
    QTest::addColumn<QString>("lastSent");
    // An empty lastSent means that the client told the server nothing about this consumer.
    QTest::newRow("playing") << u"consume"_s << true << true << QString();
    QTest::newRow("muted") << u"consume mute"_s << false << false << u"pauseConsumer"_s;
    QTest::newRow("muted, producer paused and resumed, unmuted")
        << u"consume mute producerPause producerResume unmute"_s << true << true << u"resumeConsumer"_s;
    // The server's resume lifts only the producer's own pause; the mute made here has to hold, so
    // the track stays off.
    QTest::newRow("producer resumed while muted")
        << u"consume producerPause mute producerResume"_s << false << false << u"pauseConsumer"_s;
    // The pause is the server's own news, so nothing is sent back. The track may still play but
    // carries no sound, which is the one case where the two flags differ.
    QTest::newRow("producer paused only") << u"consume producerPause"_s << true << false << QString();
    // The resume is sent although the producer is paused: the client's wish and the producer's
    // state are kept apart, and the voice is heard again as soon as the producer resumes.
    QTest::newRow("unmuted while the producer is paused")
        << u"consume mute producerPause unmute"_s << true << false << u"resumeConsumer"_s;
    // A voice silenced before it came is paused at the server once its media arrives, not before.
    QTest::newRow("voice starting while muted, before its media") << u"mute consume"_s << false << false << QString();
    QTest::newRow("voice starting while muted") << u"mute consume media"_s << false << false << u"pauseConsumer"_s;
    // The resume is sent even though no pause went out before, because the unmute came ahead of
    // the first media.
    QTest::newRow("voice starting while muted, then unmuted")
        << u"mute consume unmute"_s << true << true << u"resumeConsumer"_s;
    QTest::newRow("voice of an ignored member") << u"ignore consume media"_s << false << false << u"pauseConsumer"_s;
    QTest::newRow("voice of an ignored member, then ignore removed")
        << u"ignore consume unignore"_s << true << true << u"resumeConsumer"_s;
    QTest::newRow("ignore removed before his voice") << u"ignore unignore consume"_s << true << true << QString();
    // Two reasons silence this voice, the ignore and the mute. Lifting one leaves the other in
    // force, so no "resumeConsumer" follows; the next row shows the same the other way round.
    QTest::newRow("unmute keeps an ignored member silent")
        << u"consume ignore mute unmute"_s << false << false << u"pauseConsumer"_s;
    QTest::newRow("removing an ignore keeps the mute")
        << u"consume mute ignore unignore"_s << false << false << u"pauseConsumer"_s;
    // Suspending the playback works like a mute for voices that arrive during it: the track starts
    // off, and the server is told once media comes.
    QTest::newRow("voice arriving while a meeting plays over the room")
        << u"suspend consume media"_s << false << false << u"pauseConsumer"_s;
    QTest::newRow("voice arriving after the meeting") << u"suspend resumePlayback consume"_s << true << true << QString();
}

void TestRoomMediaClient::pauseStateOfAConsumer()
{
    QFETCH(QString, steps);
    QFETCH(bool, plays);
    QFETCH(bool, heard);
    QFETCH(QString, lastSent);
    const QString member = u"Sami"_s, id = u"c1"_s;
    Rig rig;
    QVERIFY(rig.joined());
    const auto notice = [&](const char* method) {
        rig.ports->sockets.first()->onNotification(
            QJsonObject{{"method", method}, {"data", QJsonObject{{"consumerId", id}}}});
    };
    // The steps run strictly from left to right, since most rows differ only in whether the
    // silence came before or after the voice.
    for (const QString& step : steps.split(u' ')) {
        if (step == u"consume") {
            // The peer is announced first, because a consumer is attached to a peer already in the
            // list. Steps such as "ignore" may come earlier still, so the client has to remember
            // them by name.
            rig.ports->sockets.first()->onNotification(newPeerNote(member));
            QTRY_VERIFY(rig.peers.state().contains(member));
            QVERIFY(rig.consumeAudio(id, member));
        } else if (step == u"media") {
            const Peer* peer = rig.peers.state().find(member);
            QVERIFY(peer && peer->audio && peer->audio->stream);
            // No real media flows in the test, so the signal that the engine sends when a track
            // begins to receive is raised by hand.
            Q_EMIT peer->audio->stream->audioTracks().first()->mutedChanged(false);
        } else if (step == u"mute") {
            // The flag comes first, so the client already reads the new value if it asks during
            // the call; the unmute below keeps the same order.
            rig.speakerMuted = true;
            rig.client->disableSpeaker();
        } else if (step == u"unmute") {
            rig.speakerMuted = false;
            rig.client->enableSpeaker();
        } else if (step == u"ignore") {
            rig.client->disableConsumer(member);
        } else if (step == u"unignore") {
            rig.client->enableConsumer(member);
        } else if (step == u"suspend") {
            rig.client->suspendRemotePlayback();
        } else if (step == u"resumePlayback") {
            rig.client->resumeRemotePlayback();
        } else if (step == u"producerPause") {
            notice("consumerPaused");
        } else if (step == u"producerResume") {
            notice("consumerResumed");
        } else {
            // A misspelt step fails the row instead of being passed over and leaving a result that
            // means nothing.
            QFAIL(qPrintable(step));
        }
        // Lets queued changes reach the peers holder and the client before the next step builds on
        // them.
        QCoreApplication::processEvents();
    }
    const Peer* peer = rig.peers.state().find(member);
    QVERIFY(peer && peer->audio && peer->audio->stream);
    QCOMPARE(peer->audio->stream->audioTracks().first()->enabled(), plays);
    QCOMPARE(rig.client->isConsumerHeard(id), heard);
    // Keeps the last notice that names this consumer, so "consume mute unmute" would end with
    // "resumeConsumer". When none was sent the text stays empty and matches the rows that expect
    // nothing.
    QString sent;
    for (const auto& n : rig.ports->sockets.first()->notifications)
        if (n.second.value(QLatin1String("consumerId")).toString() == id)
            sent = n.first;
    QCOMPARE(sent, lastSent);
}
