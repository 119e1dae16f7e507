// The mediasoup client against the test backend's real SFU over loopback: two participants in
// one room, media from the engine's test sources, and the SFU's own view read back through its
// control endpoint.

#include "media_peer.h"

#include "data_producer.h"
#include "engine.h"
#include "media_stream.h"
#include "media_stream_track.h"
#include "peer_connection.h"
#include "sdp.h"
#include "sdp_utils.h"
#include "tone_analysis.h"
#include "video_renderer.h"

#include <QtTest/QtTest>

using namespace mediasoup;

// Checks a mediasoup client by comparing up to three accounts of the same call: the client's own
// objects, the request frames the backend recorded, and the SFU's peer state and statistics. Every
// test starts with joinBoth, which names the room, empties the frame log and replaces both peers;
// Alice then produces and Bob receives. Results that arrive asynchronously are polled with the
// QTRY macros, which keep the event loop running, while plain checks read what must already hold.
// One backend serves the whole run, and cleanup removes the peers after each test so that the next
// one finds no leftovers.
class TestMediasoupLoopback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opusThroughTheSfuAsAnnounced();
    void consumersComeAndGoOnOneReceiveTransport();
    void pauseResumeAndCloseReachTheSfu();
    void aClosedProducersSectionServesTheNext();
    void dataChannelOnTheNegotiatedStream();
    void severalDataChannelsShareOneAssociation();
    void vp8ThroughTheSfu();

private:
    // Two joined participants in a room named after the running test.
    bool joinBoth();
    // Reads m_room at the time of the call, so the answer is meaningful from joinBoth until the
    // next test renames the room; cleanup still relies on the old name.
    QJsonObject sfuPeer(const QString& peerId) { return m_backend->sfuPeer(m_room, peerId); }
    // The request frames a peer sent for a method, in order.
    QList<QJsonObject> sentRequests(const QString& peerId, const QString& method);
    // One figure of the SFU's own statistics of a producer or consumer (0 when absent).
    double sfuStat(const QString& kind, const QString& id, const QString& type, const QString& name);

    // Declared before the peers, which are constructed from it: members are destroyed in reverse
    // order, so any remaining peer goes before the backend does.
    std::unique_ptr<TestBackend> m_backend;
    QString m_room;
    // Both peers are null outside a test: joinBoth creates them and cleanup resets them.
    std::unique_ptr<MediaPeer> m_alice;
    std::unique_ptr<MediaPeer> m_bob;
};

namespace {

// The same constant sets the source and later selects the frequency to measure, so the two cannot
// drift apart.
constexpr double kToneHz = 440;   // the engine's test microphone, as set up in initTestCase

// Returns -1 when no section has that mid, and 0 when the section's first encoding carries no
// ssrc. The result is 64 bits wide because an SSRC is an unsigned 32-bit number: 3000000000, for
// example, does not fit a signed int.
qint64 firstSsrcOf(const QString& sdp, const QString& mid)
{
    const SdpSession session = SdpSession::parse(sdp);
    const qsizetype index = session.indexOfMid(mid);
    return index < 0
        ? -1
        : sdputils::getRtpEncodings(session.media.at(index)).at(0).toObject().value(QStringLiteral("ssrc")).toInteger();
}

} // namespace

// Runs once before the tests. If a check here fails, Qt Test runs none of the test functions, so
// they can rely on the engine and the backend being there.
void TestMediasoupLoopback::initTestCase()
{
    QString error;
    QVERIFY2(webrtc::Engine::initialize(&error), qPrintable(error));
    webrtc::MediaSettings settings;
    settings.sources = webrtc::MediaSettings::Sources::Test;
    settings.sinks = webrtc::MediaSettings::Sinks::Fake;
    settings.testVideoPattern = QStringLiteral("ball");
    settings.testToneHz = kToneHz;
    // The settings go in after initialize and before any peer exists, so every capture in the
    // tests is made under them.
    webrtc::Engine::instance().setSettings(settings);
    m_backend = std::make_unique<TestBackend>(TestBackend::withMedia());
    QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
}

// Qt Test calls this after each test function, also after one that failed, so the peers may be
// null or only partly joined here. Resetting a null pointer does nothing.
void TestMediasoupLoopback::cleanup()
{
    // The peers have to go before the wait below, since it is their leaving that empties the room;
    // polling first would just run into the timeout.
    m_alice.reset();
    m_bob.reset();
    // The SFU drops the room once its last peer is gone.
    QTRY_VERIFY_WITH_TIMEOUT(m_backend->sfuPeer(m_room, QStringLiteral("alice")).isEmpty(), 10000);
}

bool TestMediasoupLoopback::joinBoth()
{
    // The running slot's name, for example "vp8ThroughTheSfu", gives each test a room of its own,
    // and a problem on the SFU side can be matched to its test.
    m_room = QString::fromLatin1(QTest::currentTestFunction());
    // Frames are kept per peer name across rooms; each test reads only its own.
    m_backend->control("DELETE", QStringLiteral("/__test/sfu/frames"));
    // The log is cleared before the peers are created, so the frames of their own joining are kept
    // and the exact request counts in the tests start from zero.
    m_alice = std::make_unique<MediaPeer>(*m_backend, m_room, QStringLiteral("alice"));
    m_bob = std::make_unique<MediaPeer>(*m_backend, m_room, QStringLiteral("bob"));
    QString error;
    // Alice joins first, and the short circuit keeps Bob from trying if she fails, so the message
    // belongs to the join that failed first.
    if (!m_alice->join(&error) || !m_bob->join(&error)) {
        qWarning("join failed: %s", qPrintable(error));
        return false;
    }
    return true;
}

// Each recorded frame holds the sent message as a string in "text", so it is parsed a second time.
// Text that is not a JSON object becomes an empty object, fails the filter and is skipped. The
// result holds just the "data" part of each match, not the envelope.
QList<QJsonObject> TestMediasoupLoopback::sentRequests(const QString& peerId, const QString& method)
{
    QList<QJsonObject> out;
    const QJsonArray frames
        = m_backend->control("GET", QStringLiteral("/__test/sfu/frames?peerId=") + peerId).toArray();
    for (const QJsonValue& f : frames) {
        const QJsonObject frame
            = QJsonDocument::fromJson(f.toObject().value(QStringLiteral("text")).toString().toUtf8()).object();
        // Both conditions are needed: the "request" flag sets requests apart from other frames of
        // the same peer, and the method name picks the wanted kind.
        if (frame.value(QStringLiteral("request")).toBool()
            && frame.value(QStringLiteral("method")).toString() == method)
            out << frame.value(QStringLiteral("data")).toObject();
    }
    return out;
}

// The first entry of the wanted type decides. A missing entry, a missing figure and a real zero
// all come back as 0, which suits the "greater than" polls: they simply go on waiting until the
// SFU has something to report.
double TestMediasoupLoopback::sfuStat(const QString& kind, const QString& id, const QString& type, const QString& name)
{
    const QJsonArray stats
        = m_backend->control("GET", QStringLiteral("/__test/sfu/stats/%1/%2").arg(kind, id)).toArray();
    for (const QJsonValue& v : stats)
        if (v.toObject().value(QStringLiteral("type")).toString() == type)
            return v.toObject().value(name).toDouble();
    return 0;
}

// Follows one microphone from the announced parameters through the SFU to the decoded sound. The
// order matters: the description checks need the finished negotiation, the bitrate needs traffic,
// and the tone needs an unmuted track.
void TestMediasoupLoopback::opusThroughTheSfuAsAnnounced()
{
    QVERIFY(joinBoth());
    QString error;
    const auto stream = m_alice->capture(true, false, &error);
    QVERIFY2(stream, qPrintable(error));
    ProducerOptions options;
    // value(0) yields a null track for an empty list where at(0) would assert.
    options.track = stream->audioTracks().value(0);
    options.stream = stream;
    options.codecOptions = speechCodecOptions();
    options.appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("mic")}};
    const auto producer = m_alice->produce(options, &error);
    QVERIFY2(producer, qPrintable(error));
    QCOMPARE(producer->source(), QStringLiteral("mic"));
    // Polled because produce can return before the transport has finished connecting.
    QTRY_COMPARE_WITH_TIMEOUT(m_alice->sendTransport()->connectionState(), QStringLiteral("connected"), 20000);

    // What the SFU was told matches what the engine sends.
    const QList<QJsonObject> produced = sentRequests(QStringLiteral("alice"), QStringLiteral("produce"));
    // Besides ruling out a repeated request, this guards first() below, which must not be called
    // on an empty list; a failed QCOMPARE leaves the test function.
    QCOMPARE(produced.size(), 1);
    const QJsonObject rtp = produced.first().value(QStringLiteral("rtpParameters")).toObject();
    const QString mid = rtp.value(QStringLiteral("mid")).toString();
    QVERIFY(!mid.isEmpty());
    const QString localSdp = m_alice->sendTransport()->peerConnection()->localDescription().sdp;
    // An SSRC that differs from the one in the local description would leave the SFU expecting a
    // stream that the engine does not send.
    QCOMPARE(
        rtp.value(QStringLiteral("encodings")).toArray().at(0).toObject().value(QStringLiteral("ssrc")).toInteger(),
        firstSsrcOf(localSdp, mid));
    const QJsonObject opus = rtp.value(QStringLiteral("codecs")).toArray().at(0).toObject();
    QCOMPARE(opus.value(QStringLiteral("mimeType")).toString().toLower(), QStringLiteral("audio/opus"));
    const QJsonObject fmtp = opus.value(QStringLiteral("parameters")).toObject();
    // Zero is the expected value here, so the default is -1: a missing "stereo" must not pass for
    // an explicit 0. The parameters below expect non-zero values, for which the usual default of 0
    // already fails.
    QCOMPARE(fmtp.value(QStringLiteral("stereo")).toInt(-1), 0);
    QCOMPARE(fmtp.value(QStringLiteral("useinbandfec")).toInt(), 1);
    QCOMPARE(fmtp.value(QStringLiteral("usedtx")).toInt(), 1);
    QCOMPARE(fmtp.value(QStringLiteral("maxplaybackrate")).toInt(), 48000);
    QCOMPARE(fmtp.value(QStringLiteral("maxaveragebitrate")).toInt(), 16000);
    QVERIFY(!rtp.value(QStringLiteral("rtcp")).toObject().value(QStringLiteral("cname")).toString().isEmpty());
    const SdpSession local = SdpSession::parse(localSdp);
    // Extension ids are numbers negotiated per section, so the announced id must be the one the
    // local section maps to the same URI. A URI that is announced but absent locally looks up as
    // -1 and fails the comparison.
    const QHash<QString, int> localIds = sdputils::extmapIdsOf(local.media.at(local.indexOfMid(mid)));
    const QJsonArray announced = rtp.value(QStringLiteral("headerExtensions")).toArray();
    for (const QJsonValue& v : announced) {
        const QJsonObject ext = v.toObject();
        QCOMPARE(
            ext.value(QStringLiteral("id")).toInt(), localIds.value(ext.value(QStringLiteral("uri")).toString(), -1));
    }
    // And the engine was asked, through our answer, for the speech settings.
    const QString remoteSdp = m_alice->sendTransport()->peerConnection()->remoteDescription().sdp;
    // In SDP the fmtp line states what the receiving side wants, so an Opus encoder takes its
    // bitrate limit from the remote description. The announced parameters alone would not show
    // that the limit reached the engine. The payload type announced to the SFU selects the
    // matching fmtp line.
    const SdpSession answer = SdpSession::parse(remoteSdp);
    const QJsonObject answered
        = sdputils::fmtpOf(answer.media.at(answer.indexOfMid(mid)), opus.value(QStringLiteral("payloadType")).toInt());
    QCOMPARE(answered.value(QStringLiteral("maxaveragebitrate")).toInt(), 16000);

    // Bob consumes it through the SFU ...
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 1, 20000);
    const auto consumer = m_bob->consumers.first();
    QCOMPARE(consumer->kind(), QStringLiteral("audio"));
    QCOMPARE(consumer->producerId(), producer->id());
    QCOMPARE(consumer->track()->kind(), QStringLiteral("audio"));
    QCOMPARE(sfuPeer(QStringLiteral("bob"))
                 .value(QStringLiteral("consumers"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("producerId"))
                 .toString(),
        producer->id());
    // ... and the SFU forwards what Alice sends at the rate her encoder was asked for.
    QTRY_VERIFY_WITH_TIMEOUT(sfuStat(QStringLiteral("consumer"), consumer->id(), QStringLiteral("outbound-rtp"),
                                 QStringLiteral("packetCount"))
            > 50,
        20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->recvTransport()->connectionState(), QStringLiteral("connected"), 20000);
    // Read once, after more than 50 packets have gone out to Bob, so the figure rests on real
    // traffic. The bounds are loose on purpose around the 16000 asked for: 4000 rules out near
    // silence, and 24000 rules out an encoder that ignored the limit.
    const double bitrate
        = sfuStat(QStringLiteral("producer"), producer->id(), QStringLiteral("inbound-rtp"), QStringLiteral("bitrate"));
    QVERIFY2(bitrate > 4000 && bitrate < 24000, qPrintable(QString::number(bitrate)));

    // Bob hears Alice's tone: his track unmutes, its level rises, and the decoded sound is the
    // frequency she sent rather than noise of the same loudness.
    const auto heard = consumer->track();
    QTRY_VERIFY_WITH_TIMEOUT(!heard->muted(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(heard->audioLevel() > 0.1, 20000);
    QByteArray pcm;
    connect(heard.get(), &webrtc::MediaStreamTrack::audioSamples, this,
        [&pcm](const QByteArray& chunk) { pcm += chunk; });
    heard->setAudioSampleTapEnabled(true);
    // 96000 bytes, which is one second of 16-bit mono at 48 kHz: 48000 samples of two bytes each.
    QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000 * 2, 20000);   // a second
    // 1000 Hz serves as the counter-check because it is no multiple of 440, whose nearest
    // harmonics are 880 and 1320. Broadband noise would fail the first bound, and a measure that
    // is high everywhere would fail the second.
    const double atTone = medianToneShare(pcm, kToneHz);
    const double elsewhere = medianToneShare(pcm, 1000);
    QVERIFY2(atTone > 0.5, qPrintable(QString::number(atTone)));
    QVERIFY2(elsewhere < 0.05, qPrintable(QString::number(elsewhere)));

    // The audio level rides along with the tone, and the SFU names Alice as the one speaking.
    QVERIFY(std::any_of(announced.cbegin(), announced.cend(), [](const QJsonValue& v) {
        return v.toObject().value(QStringLiteral("uri")).toString()
            == QStringLiteral("urn:ietf:params:rtp-hdrext:ssrc-audio-level");
    }));
    // The whole list is searched because other notifications arrive as well, and activeSpeaker may
    // come before or after them.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_bob->notifications.cbegin(), m_bob->notifications.cend(),
                                 [](const QJsonObject& n) {
                                     return n.value(QStringLiteral("method")).toString() == QStringLiteral("activeSpeaker")
                                         && n.value(QStringLiteral("data")).toObject().value(QStringLiteral("peerId"))
                                             == QStringLiteral("alice");
                                 }),
        20000);
}

// Two producers come up, the second one goes and a third follows. The two directions behave
// differently: Alice's sender section is used again, while Bob's receive side keeps the rejected
// section and adds a new one.
void TestMediasoupLoopback::consumersComeAndGoOnOneReceiveTransport()
{
    QVERIFY(joinBoth());
    QString error;
    // Both lists outlive the loop on purpose: the second stream's track is produced again later,
    // and the closed producer is still asked for its localId.
    QList<std::shared_ptr<Producer>> producers;
    QList<std::shared_ptr<webrtc::MediaStream>> streams;
    for (int i = 0; i < 2; ++i) {
        const auto stream = m_alice->capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));
        streams << stream;
        ProducerOptions options;
        options.track = stream->audioTracks().value(0);
        options.codecOptions = speechCodecOptions();
        const auto producer = m_alice->produce(options, &error);
        QVERIFY2(producer, qPrintable(error));
        producers << producer;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 2, 20000);
    for (const auto& consumer : std::as_const(m_bob->consumers))
        QTRY_VERIFY_WITH_TIMEOUT(sfuStat(QStringLiteral("consumer"), consumer->id(), QStringLiteral("outbound-rtp"),
                                     QStringLiteral("packetCount"))
                > 0,
            20000);
    // One section per consumer, both in the description of the same transport.
    QCOMPARE(m_bob->recvTransport()->remoteSdp().session().media.size(), 2);

    // Alice stops her second source: Bob's consumer goes and its m-section is rejected.
    const QString closedId = producers.at(1)->id();
    // Closing acts on the client's producer; the SFU learns of it from the separate request that
    // follows. The id is saved first because it also serves to find Bob's matching consumer.
    producers.at(1)->close();
    QVERIFY2(m_alice->request(QStringLiteral("closeProducer"), {{QStringLiteral("producerId"), closedId}}, &error),
        qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(m_bob->notifications.cbegin(), m_bob->notifications.cend(),
            [](const QJsonObject& n) { return n.value(QStringLiteral("method")) == QStringLiteral("consumerClosed"); }),
        20000);
    std::shared_ptr<Consumer> gone;
    // Matched by producer id, so the test does not depend on the order in which the two consumers
    // arrived.
    for (const auto& c : std::as_const(m_bob->consumers))
        if (c->producerId() == closedId)
            gone = c;
    QVERIFY(gone);
    // Saved before the close, because the mid is needed at the end to find the rejected section.
    const QString goneMid = gone->localId();
    gone->close();
    // Without this removal the list would still hold two entries, and the wait for size 2 further
    // down would pass at once, before the new consumer exists.
    m_bob->consumers.removeOne(gone);

    // A new source of Alice's reuses her idle sender and reaches Bob on a section of its own.
    ProducerOptions again;
    // The track can be produced again because closing a producer does not end the caller's track.
    again.track = streams.at(1)->audioTracks().value(0);
    const auto third = m_alice->produce(again, &error);
    QVERIFY2(third, qPrintable(error));
    QCOMPARE(third->localId(), producers.at(1)->localId());
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 2, 20000);
    const auto newest = m_bob->consumers.last();
    QCOMPARE(newest->producerId(), third->id());
    QTRY_VERIFY_WITH_TIMEOUT(
        sfuStat(QStringLiteral("consumer"), newest->id(), QStringLiteral("outbound-rtp"), QStringLiteral("packetCount"))
            > 0,
        20000);

    const SdpSession offer = m_bob->recvTransport()->remoteSdp().session();
    // Two original sections plus the new one. SDP sections are not deleted once negotiated, so the
    // closed one keeps its place with port 0, which marks it as rejected.
    QCOMPARE(offer.media.size(), 3);
    QCOMPARE(offer.media.at(offer.indexOfMid(goneMid)).port, 0);
    // A rejected section must also leave the BUNDLE group. Splitting at spaces compares whole
    // mids, so looking for "1" does not match a "10" in the group.
    QVERIFY(!offer.attribute(u"group")->split(u' ').contains(goneMid));

    // One DTLS connection per transport, however many producers and consumers came.
    QCOMPARE(sentRequests(QStringLiteral("alice"), QStringLiteral("connectWebRtcTransport")).size(), 1);
    QCOMPARE(sentRequests(QStringLiteral("bob"), QStringLiteral("connectWebRtcTransport")).size(), 1);
    QCOMPARE(m_alice->connectEvents, 1);
    // Three were produced and one was closed, which leaves the first and the third.
    QCOMPARE(sfuPeer(QStringLiteral("alice")).value(QStringLiteral("producers")).toArray().size(), 2);
}

// Each step is made twice, once on the local object and once as a request to the SFU, and is then
// checked on both sides.
void TestMediasoupLoopback::pauseResumeAndCloseReachTheSfu()
{
    QVERIFY(joinBoth());
    QString error;
    const auto stream = m_alice->capture(true, false, &error);
    QVERIFY2(stream, qPrintable(error));
    ProducerOptions options;
    options.track = stream->audioTracks().value(0);
    const auto producer = m_alice->produce(options, &error);
    QVERIFY2(producer, qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 1, 20000);
    const auto consumer = m_bob->consumers.first();
    // Looks at the first producer, which is enough while Alice has one. An empty list reads as not
    // paused, so a true result also proves that the producer exists.
    auto producerPaused = [this] {
        return sfuPeer(QStringLiteral("alice"))
            .value(QStringLiteral("producers"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("paused"))
            .toBool();
    };
    // Counts over the whole test without resetting, so comparing with exactly 1 also catches a
    // notification that had already come twice.
    auto bobHeard = [this](const QString& method) {
        return std::count_if(m_bob->notifications.cbegin(), m_bob->notifications.cend(),
            [&method](const QJsonObject& n) { return n.value(QStringLiteral("method")).toString() == method; });
    };

    producer->pause();
    QVERIFY(producer->paused());
    QVERIFY(!options.track->enabled());
    QVERIFY(
        m_alice->request(QStringLiteral("pauseProducer"), {{QStringLiteral("producerId"), producer->id()}}, &error));
    QTRY_VERIFY_WITH_TIMEOUT(producerPaused(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(bobHeard(QStringLiteral("consumerPaused")), 1, 10000);

    producer->resume();
    QVERIFY(options.track->enabled());
    QVERIFY(
        m_alice->request(QStringLiteral("resumeProducer"), {{QStringLiteral("producerId"), producer->id()}}, &error));
    QTRY_VERIFY_WITH_TIMEOUT(!producerPaused(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(bobHeard(QStringLiteral("consumerResumed")), 1, 10000);

    consumer->pause();
    QVERIFY(!consumer->track()->enabled());
    QVERIFY(m_bob->request(QStringLiteral("pauseConsumer"), {{QStringLiteral("consumerId"), consumer->id()}}, &error));
    QTRY_VERIFY_WITH_TIMEOUT(sfuPeer(QStringLiteral("bob"))
                                 .value(QStringLiteral("consumers"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("paused"))
                                 .toBool(),
        10000);

    producer->close();
    QVERIFY(producer->closed());
    QVERIFY(
        m_alice->request(QStringLiteral("closeProducer"), {{QStringLiteral("producerId"), producer->id()}}, &error));
    QTRY_VERIFY_WITH_TIMEOUT(
        sfuPeer(QStringLiteral("alice")).value(QStringLiteral("producers")).toArray().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(bobHeard(QStringLiteral("consumerClosed")), 1, 10000);
    // The track was the caller's: closing the producer leaves it running.
    QCOMPARE(options.track->readyState(), QStringLiteral("live"));

    // Closing a transport closes what runs on it and says so.
    QSignalSpy transportClosed(consumer.get(), &Consumer::transportClosed);
    m_bob->recvTransport()->close();
    QCOMPARE(transportClosed.size(), 1);
    QVERIFY(consumer->closed());
}

// Closes a producer and makes another of the same kind, then checks that the mid and the number of
// sections stay the same while the producer id changes.
void TestMediasoupLoopback::aClosedProducersSectionServesTheNext()
{
    QVERIFY(joinBoth());
    QString error;
    // Returns null when either the capture or the produce fails; the shared error string then says
    // why. Each call captures anew, so the second producer has a track of its own.
    auto produceMicrophone = [&]() -> std::shared_ptr<Producer> {
        const auto stream = m_alice->capture(true, false, &error);
        if (!stream)
            return nullptr;
        ProducerOptions options;
        options.track = stream->audioTracks().value(0);
        options.stream = stream;
        options.codecOptions = speechCodecOptions();
        return m_alice->produce(options, &error);
    };
    auto sfuList = [this](const QString& peerId, const QString& what) {
        return sfuPeer(peerId).value(what).toArray();
    };
    const auto first = produceMicrophone();
    QVERIFY2(first, qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 1, 20000);
    const QString firstMid = first->localId();
    // The baseline for the comparison after the second produce: a section added instead of reused
    // would make the count grow.
    const int sections = SdpSession::parse(m_alice->sendTransport()->peerConnection()->localDescription().sdp).media.size();

    first->close();
    QVERIFY(m_alice->request(QStringLiteral("closeProducer"), {{QStringLiteral("producerId"), first->id()}}, &error));
    // Both SFU lists have to be empty before the next produce, so that index 0 in the later checks
    // can be nothing but the new entry.
    QTRY_VERIFY_WITH_TIMEOUT(sfuList(QStringLiteral("alice"), QStringLiteral("producers")).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sfuList(QStringLiteral("bob"), QStringLiteral("consumers")).isEmpty(), 10000);

    // The next producer of that kind goes out on the same m-section, and the SFU takes it as new.
    const auto second = produceMicrophone();
    QVERIFY2(second, qPrintable(error));
    QVERIFY(second->id() != first->id());
    QCOMPARE(second->localId(), firstMid);
    const QString sdp = m_alice->sendTransport()->peerConnection()->localDescription().sdp;
    QCOMPARE(SdpSession::parse(sdp).media.size(), sections);
    const QList<QJsonObject> produced = sentRequests(QStringLiteral("alice"), QStringLiteral("produce"));
    QCOMPARE(produced.size(), 2);
    QCOMPARE(produced.last().value(QStringLiteral("rtpParameters")).toObject().value(QStringLiteral("mid")).toString(),
             firstMid);

    const QJsonArray producers = sfuList(QStringLiteral("alice"), QStringLiteral("producers"));
    QCOMPARE(producers.size(), 1);
    QCOMPARE(producers.at(0).toObject().value(QStringLiteral("id")).toString(), second->id());
    // Defaults to true, so a missing "paused" field fails instead of passing for a running
    // producer.
    QCOMPARE(producers.at(0).toObject().value(QStringLiteral("paused")).toBool(true), false);
    // The client's list still holds the consumer of the closed producer, as nothing here removes
    // it. Size 2 therefore means that the new one has arrived and that last() returns it, while
    // the SFU's own list below has just one.
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 2, 20000);
    const auto consumer = m_bob->consumers.last();
    QCOMPARE(consumer->producerId(), second->id());
    QTRY_COMPARE_WITH_TIMEOUT(sfuList(QStringLiteral("bob"), QStringLiteral("consumers")).size(), 1, 10000);
    QCOMPARE(sfuList(QStringLiteral("bob"), QStringLiteral("consumers")).at(0).toObject().value(QStringLiteral("producerId")).toString(),
             second->id());
    // Media of the new producer reaches the SFU and Bob.
    QTRY_VERIFY_WITH_TIMEOUT(sfuStat(QStringLiteral("producer"), second->id(), QStringLiteral("inbound-rtp"),
                                     QStringLiteral("packetCount")) > 50, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(consumer->track()->audioLevel() > 0.1, 20000);
}

void TestMediasoupLoopback::dataChannelOnTheNegotiatedStream()
{
    QVERIFY(joinBoth());
    QString error;
    DataProducerOptions options;
    options.label = QStringLiteral("chat");
    options.protocol = QStringLiteral("morvex");
    // There are two ways to fail: no result within 30 seconds, explained in error, or a result
    // that carries its own error. The check below reports whichever applies.
    auto result = waitFor(m_alice->sendTransport()->produceData(options), 30000, &error);
    QVERIFY2(result && result->ok(), qPrintable(result ? result->error : error));
    const auto producer = *result->value;
    // The default of -1 differs from the 0 used for the SFU's value below, so an id missing on
    // both sides does not compare as equal.
    const int streamId = producer->sctpStreamParameters().value(QStringLiteral("streamId")).toInt(-1);
    QCOMPARE(sfuPeer(QStringLiteral("alice"))
                 .value(QStringLiteral("dataProducers"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("streamId"))
                 .toInt(),
        streamId);
    QTRY_COMPARE_WITH_TIMEOUT(producer->readyState(), QStringLiteral("open"), 20000);

    QTRY_COMPARE_WITH_TIMEOUT(m_bob->dataConsumers.size(), 1, 20000);
    const auto consumer = m_bob->dataConsumers.first();
    QCOMPARE(consumer->label(), QStringLiteral("chat"));
    QCOMPARE(consumer->protocol(), QStringLiteral("morvex"));
    QCOMPARE(consumer->dataProducerId(), producer->id());
    // Bob's channel runs on the stream the SFU chose for him.
    const QJsonObject bobsSide
        = sfuPeer(QStringLiteral("bob")).value(QStringLiteral("dataConsumers")).toArray().at(0).toObject();
    QCOMPARE(consumer->streamId(), bobsSide.value(QStringLiteral("streamId")).toInt(-1));
    QTRY_COMPARE_WITH_TIMEOUT(consumer->readyState(), QStringLiteral("open"), 20000);

    // The spy is attached before the send, otherwise a quick message could arrive unrecorded.
    QSignalSpy received(consumer.get(), &DataConsumer::message);
    QVERIFY(producer->send(QStringLiteral("hello from alice")));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QCOMPARE(received.first().at(0).toByteArray(), QByteArray("hello from alice"));
    QCOMPARE(received.first().at(1).toBool(), false);
}

void TestMediasoupLoopback::severalDataChannelsShareOneAssociation()
{
    QVERIFY(joinBoth());
    QString error;
    // Unordered channels get no retransmissions at all, ordered ones keep the reliable default.
    // That makes "status" the one channel that may lose a message.
    auto produceData = [this](const QString& label, bool ordered) {
        DataProducerOptions options;
        options.label = label;
        options.ordered = ordered;
        if (!ordered)
            options.maxRetransmits = 0;
        return m_alice->sendTransport()->produceData(options);
    };
    // One channel opens the association; the others come after it is up, two of them at once.
    QList<QFuture<webrtc::Result<std::shared_ptr<DataProducer>>>> pending{produceData(QStringLiteral("chat"), true)};
    QList<std::shared_ptr<DataProducer>> producers;
    for (int i = 0; i < 3; ++i) {
        const auto result = waitFor(pending.at(i), 30000, &error);
        QVERIFY2(result && result->ok(), qPrintable(result ? result->error : error));
        producers << *result->value;
        if (i == 0) {
            // The remaining two are started only once this channel is open, and neither waits for
            // the other, so their requests overlap.
            QTRY_COMPARE_WITH_TIMEOUT(producers.first()->readyState(), QStringLiteral("open"), 20000);
            pending << produceData(QStringLiteral("files"), true) << produceData(QStringLiteral("status"), false);
        }
    }
    // A set drops duplicates: two channels given the same stream id would leave fewer than three
    // entries.
    QSet<int> streams;
    for (const auto& producer : std::as_const(producers)) {
        streams << producer->sctpStreamParameters().value(QStringLiteral("streamId")).toInt(-1);
        QTRY_COMPARE_WITH_TIMEOUT(producer->readyState(), QStringLiteral("open"), 20000);
    }
    QCOMPARE(streams.size(), 3);
    // The SFU holds each on the stream the client announced.
    const QJsonArray sfuProducers = sfuPeer(QStringLiteral("alice")).value(QStringLiteral("dataProducers")).toArray();
    QCOMPARE(sfuProducers.size(), 3);
    for (const QJsonValue& v : sfuProducers)
        QVERIFY(streams.contains(v.toObject().value(QStringLiteral("streamId")).toInt(-1)));

    // Each message arrives at Bob on the consumer of its own channel, and only there.
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->dataConsumers.size(), 3, 20000);
    // Spies are QObjects and cannot be copied, so the hash holds them through shared pointers. All
    // of them are in place before the first send.
    QHash<QString, std::shared_ptr<QSignalSpy>> received;
    for (const auto& consumer : std::as_const(m_bob->dataConsumers)) {
        QTRY_COMPARE_WITH_TIMEOUT(consumer->readyState(), QStringLiteral("open"), 20000);
        received.insert(consumer->label(), std::make_shared<QSignalSpy>(consumer.get(), &DataConsumer::message));
    }
    // A repeated label would overwrite its spy, and this comparison would then fail. It also makes
    // sure that the lookups by label below do not return a null pointer.
    QCOMPARE(QSet<QString>(received.keyBegin(), received.keyEnd()),
             (QSet<QString>{QStringLiteral("chat"), QStringLiteral("files"), QStringLiteral("status")}));
    for (const auto& producer : std::as_const(producers))
        QVERIFY(producer->send(QStringLiteral("on ") + producer->label()));
    // The "status" channel never retransmits, so a datagram lost on a busy machine loses its
    // message for good: that channel is sent to again until one copy arrives.
    const auto unreliable = std::find_if(producers.cbegin(), producers.cend(),
                                         [](const auto& p) { return p->label() == QStringLiteral("status"); });
    QVERIFY(unreliable != producers.cend());
    // At most 40 rounds of 250 ms, about ten seconds. The list is checked again after each wait
    // because the message may have come in meanwhile, which avoids a needless copy.
    for (int attempt = 0; attempt < 40 && received.value(QStringLiteral("status"))->isEmpty(); ++attempt) {
        QTest::qWait(250);
        if (received.value(QStringLiteral("status"))->isEmpty())
            QVERIFY((*unreliable)->send(QStringLiteral("on status")));
    }
    for (auto it = received.cbegin(); it != received.cend(); ++it) {
        QTRY_VERIFY_WITH_TIMEOUT(!it.value()->isEmpty(), 10000);
        // Checks every message rather than a count, since "status" may deliver several copies. The
        // expected text follows from the label, "on files" for "files", so a message on the wrong
        // channel shows up.
        for (const QList<QVariant>& message : std::as_const(*it.value()))
            QCOMPARE(message.at(0).toByteArray(), QByteArray("on ") + it.key().toUtf8());
    }
    // The reliable channels carried their one message once.
    QCOMPARE(received.value(QStringLiteral("chat"))->size(), 1);
    QCOMPARE(received.value(QStringLiteral("files"))->size(), 1);
}

// Follows a camera track from the announced codecs and encodings to packets on both sides of the
// SFU, and finally to pictures in a renderer.
void TestMediasoupLoopback::vp8ThroughTheSfu()
{
    QVERIFY(joinBoth());
    QString error;
    QVERIFY(m_alice->device().canProduce(QStringLiteral("video")));
    const auto stream = m_alice->capture(false, true, &error);
    QVERIFY2(stream, qPrintable(error));
    ProducerOptions options;
    options.track = stream->videoTracks().value(0);
    options.stream = stream;
    CodecOptions video;
    // Expected back below as x-google-start-bitrate in the parameters announced to the SFU.
    video.videoGoogleStartBitrate = 1000;
    options.codecOptions = video;
    options.appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("camera")}};
    const auto producer = m_alice->produce(options, &error);
    QVERIFY2(producer, qPrintable(error));

    // value(0) gives an empty object if no request was recorded, so the comparisons fail with a
    // message instead of an assertion.
    const QJsonObject rtp = sentRequests(QStringLiteral("alice"), QStringLiteral("produce"))
                                .value(0)
                                .value(QStringLiteral("rtpParameters"))
                                .toObject();
    const QJsonArray codecs = rtp.value(QStringLiteral("codecs")).toArray();
    QCOMPARE(codecs.at(0).toObject().value(QStringLiteral("mimeType")).toString(), QStringLiteral("video/VP8"));
    QCOMPARE(codecs.at(0)
                 .toObject()
                 .value(QStringLiteral("parameters"))
                 .toObject()
                 .value(QStringLiteral("x-google-start-bitrate"))
                 .toInt(),
        1000);
    QCOMPARE(codecs.at(1).toObject().value(QStringLiteral("mimeType")).toString(), QStringLiteral("video/rtx"));
    const QJsonObject encoding = rtp.value(QStringLiteral("encodings")).toArray().at(0).toObject();
    // Retransmissions travel as an RTP stream of their own and need a separate SSRC. A missing one
    // reads as 0 and fails here; the next check makes sure that it is not simply the media SSRC
    // again.
    QVERIFY(encoding.value(QStringLiteral("rtx")).toObject().value(QStringLiteral("ssrc")).toInteger() > 0);
    QVERIFY(encoding.value(QStringLiteral("rtx")).toObject().value(QStringLiteral("ssrc")).toInteger()
        != encoding.value(QStringLiteral("ssrc")).toInteger());

    QTRY_COMPARE_WITH_TIMEOUT(m_bob->consumers.size(), 1, 20000);
    const auto consumer = m_bob->consumers.first();
    QCOMPARE(consumer->kind(), QStringLiteral("video"));
    // Arrival at the SFU is checked before forwarding to Bob, so a timeout shows which leg carried
    // no media.
    QTRY_VERIFY_WITH_TIMEOUT(sfuStat(QStringLiteral("producer"), producer->id(), QStringLiteral("inbound-rtp"),
                                 QStringLiteral("packetCount"))
            > 30,
        20000);
    QTRY_VERIFY_WITH_TIMEOUT(sfuStat(QStringLiteral("consumer"), consumer->id(), QStringLiteral("outbound-rtp"),
                                 QStringLiteral("packetCount"))
            > 30,
        20000);

    // Bob's renderer shows the decoded pictures, at the size Alice captures.
    auto seen = std::make_shared<webrtc::MediaStream>();
    // The renderer takes a stream rather than a track, so the received track is wrapped in one
    // made for this purpose.
    seen->addTrack(consumer->track());
    webrtc::VideoRenderer renderer;
    renderer.initialize();
    renderer.setSrcObject(seen);
    // Requiring several frames shows that decoding goes on after the first picture, and it ensures
    // that currentFrame has something to compare.
    QTRY_VERIFY_WITH_TIMEOUT(renderer.framesReceived() > 5, 20000);
    QVERIFY(!consumer->track()->muted());
    const QJsonObject captured = options.track->settings();
    QCOMPARE(renderer.currentFrame().size(),
        QSize(captured.value(QStringLiteral("width")).toInt(), captured.value(QStringLiteral("height")).toInt()));
}

// Supplies main with an application object, which the timers and queued signals in the tests need.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestMediasoupLoopback)
#include "tst_mediasoup_loopback.moc"
