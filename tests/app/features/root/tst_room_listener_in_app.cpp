// The listener's side of a room in the whole program, heard where its sound ends (capture sinks):
// the room is entered through the lobby, another member is granted the microphone and talks
// through the test backend's SFU, and the user acts through the room window alone. The bar's sound
// button silences voices that start later and gives them back; a supervisor's pause and resume of
// the talker leave the user's own silence in place; the user row's Ignore silences the member at
// his next turn, and its Remove Ignore lets him be heard again. What the button and the row menu
// reach is the media client the entry made, not one of the test's.

#include "app_driver.h"
#include "media_peer.h"
#include "played_audio.h"
#include "room_member.h"

#include "media_stream.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <memory>

using namespace app_driver;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

constexpr double kToneHz = 440;
const QString kMediaRoom = QStringLiteral("room-1");
const QString kTalker = QStringLiteral("Talker");

} // namespace

class TstRoomListenerInApp : public QObject {
    Q_OBJECT

    Driver d;
    std::unique_ptr<RoomMember> m_talker;
    std::unique_ptr<MediaPeer> m_talkerMedia;
    std::shared_ptr<webrtc::MediaStream> m_talkerStream;
    std::shared_ptr<mediasoup::Producer> m_talkerProducer;
    QString m_listenerPeer;

    void tapShown(const QString& name) { d.tapShown(name); }

    QJsonValue mic(const QJsonObject& body) { return d.backend->control("POST", q("/__test/room/mic"), body); }

    // The program's own peer in the SFU's room: the one that is not the talker.
    QString programPeer()
    {
        for (const QJsonValue& room : d.backend->sfuState().value(q("rooms")).toArray()) {
            if (room[q("id")].toString() != kMediaRoom)
                continue;
            for (const QJsonValue& peer : room[q("peers")].toArray()) {
                if (peer[q("id")].toString() != kTalker && peer[q("joined")].toBool())
                    return peer[q("id")].toString();
            }
        }
        return {};
    }

    // The program's consumer of that producer at the SFU, or an empty object.
    QJsonObject consumerOf(const QString& producerId)
    {
        for (const QJsonValue& c : d.backend->sfuPeer(kMediaRoom, m_listenerPeer).value(q("consumers")).toArray()) {
            if (c[q("producerId")].toString() == producerId)
                return c.toObject();
        }
        return {};
    }

    double producerPackets(const QString& producerId) { return played_audio::producerPackets(*d.backend, producerId); }

    // The talker is granted the microphone and produces his tone; the producer's id once the
    // program consumes it at the SFU.
    QString talk()
    {
        (void)webrtc::Engine::instance().takePlayedAudio();
        mic(QJsonObject{{q("speakers"), QJsonArray{m_talker->id}}});
        QString error;
        m_talkerStream = m_talkerMedia->capture(true, false, &error);
        if (!m_talkerStream) {
            qWarning() << error;
            return {};
        }
        mediasoup::ProducerOptions options;
        options.track = m_talkerStream->audioTracks().value(0);
        options.stream = m_talkerStream;
        options.appData = QJsonObject{{q("source"), q("mic")}};
        m_talkerProducer = m_talkerMedia->produce(options, &error);
        if (!m_talkerProducer) {
            qWarning() << error;
            return {};
        }
        const QString id = m_talkerProducer->id();
        return QTest::qWaitFor([&] { return !consumerOf(id).isEmpty(); }, 30000) ? id : QString();
    }

    void endTurn()
    {
        d.backend->control("POST", q("/__test/room/mic/end"), QJsonObject{{q("userId"), m_talker->id}});
        QTRY_VERIFY_WITH_TIMEOUT(d.backend->sfuPeer(kMediaRoom, kTalker).value(q("producers")).toArray().isEmpty(), kStepMs);
        const QString gone = m_talkerProducer ? m_talkerProducer->id() : QString();
        QTRY_VERIFY_WITH_TIMEOUT(consumerOf(gone).isEmpty(), kStepMs);
        m_talkerProducer.reset();
        if (m_talkerStream)
            m_talkerStream->dispose();
        m_talkerStream.reset();
    }

    // The talker's voice reaches the SFU for two more seconds (100 packets), and nothing of it is
    // played meanwhile.
    void expectSilentWhileSent(const QString& producerId)
    {
        (void)webrtc::Engine::instance().takePlayedAudio();
        const double from = producerPackets(producerId);
        QTRY_VERIFY_WITH_TIMEOUT(producerPackets(producerId) >= from + 100, 20000);
        // A silenced voice may leave the output with nothing to play at all.
        const QByteArray pcm = webrtc::Engine::instance().takePlayedAudio();
        const double loudest = played_audio::loudestTone(pcm, kToneHz);
        QVERIFY2(loudest < 0.01, qPrintable(QStringLiteral("%1 over %2 ms").arg(loudest).arg(pcm.size() / played_audio::kBytesPerMs)));
    }

    // The output plays the talker's tone, not noise of the same loudness.
    static void expectHeard()
    {
        const QByteArray pcm = played_audio::take(500, 1500);
        QVERIFY2(pcm.size() >= 1500 * played_audio::kBytesPerMs, qPrintable(QString::number(pcm.size())));
        const double amplitude = played_audio::medianTone(pcm, kToneHz);
        QVERIFY2(amplitude > 0.05, qPrintable(QString::number(amplitude)));
        const double share = medianToneShare(pcm, kToneHz);
        QVERIFY2(share > 0.5, qPrintable(QString::number(share)));
    }

    // The window's sound button, one press.
    void pressSoundButton()
    {
        tapShown(q("speakerBtn"));
    }

    // The talker's row in the window's user list, its menu's ignore entry (Ignore or Remove Ignore).
    void chooseIgnore()
    {
        d.chooseRowEntry(m_talker->id, q("3"));
    }

private slots:
    void initTestCase()
    {
        // The program plays into capture sinks and the talker's microphone is the test tone.
        qputenv("MORVEX_MEDIA_SOURCES", "test");
        qputenv("MORVEX_MEDIA_SINKS", "capture");
        qputenv("MORVEX_MEDIA_TEST_TONE_HZ", QByteArray::number(kToneHz));
        d.setUp(TestBackend::withMedia());
        QVERIFY(!QTest::currentTestFailed());
        qputenv("MORVEX_MEDIA_PORT", QByteArray::number(d.backend->mediaPort()));
        qputenv("MORVEX_MEDIA_CA_FILE", d.backend->mediaCaFile().toUtf8());
        d.freshRun();
    }

    void cleanupTestCase()
    {
        m_talkerProducer.reset();
        if (m_talkerStream)
            m_talkerStream->dispose();
        m_talkerStream.reset();
        m_talkerMedia.reset();
        m_talker.reset();
        if (d.window)
            d.stop();
        setConsoleSink({});
    }

    // One start of the program, as a user meets the room: each step goes on from the last.
    void theWindowsControlsHoldForLaterVoices()
    {
        qInfo("step: the room entered through the lobby, the program joined to the room's media");
        STEP(d.enterFirstRoom(q("Sami")));
        QTRY_VERIFY_WITH_TIMEOUT(!(m_listenerPeer = programPeer()).isEmpty(), 30000);

        qInfo("step: another member in the room and in its media, shown in the user list");
        m_talker = std::make_unique<RoomMember>();
        QVERIFY(m_talker->enterAs(kTalker));
        m_talkerMedia = std::make_unique<MediaPeer>(*d.backend, kMediaRoom, kTalker);
        QString error;
        QVERIFY2(m_talkerMedia->join(&error), qPrintable(error));
        // The backend does not announce entries: the room is told of him as the service tells it.
        QJsonObject record;
        for (const QJsonValue& e : d.backend->control("GET", q("/__test/room/entries")).toArray()) {
            if (e[q("user")][q("_id")].toString() == m_talker->id)
                record = e[q("user")].toObject();
        }
        QVERIFY(!record.isEmpty());
        d.backend->control("POST", q("/__test/room/play/presence"), QJsonObject{{q("type"), q("new-user")}, {q("user"), record}});
        QTRY_VERIFY_WITH_TIMEOUT(d.listed(m_talker->id), kStepMs);

        qInfo("step: the sound button pressed before he talks: nothing of his voice is played");
        STEP(pressSoundButton());
        QString producer = talk();
        QVERIFY(!producer.isEmpty());
        STEP(expectSilentWhileSent(producer));

        qInfo("step: pressed again: he is heard");
        STEP(pressSoundButton());
        STEP(expectHeard());

        qInfo("step: a supervisor pauses him and the user silences the room: the resume keeps the silence");
        mic(QJsonObject{{q("mutedSpeakers"), QJsonArray{m_talker->id}}});
        QTRY_VERIFY_WITH_TIMEOUT(consumerOf(producer).value(q("producerPaused")).toBool(), kStepMs);
        STEP(pressSoundButton());
        // What was still on its way to the output before the pause is not the question.
        (void)played_audio::take(300, 0);
        mic(QJsonObject{{q("mutedSpeakers"), QJsonArray{}}});
        QTRY_VERIFY_WITH_TIMEOUT(!consumerOf(producer).value(q("producerPaused")).toBool(), kStepMs);
        STEP(expectSilentWhileSent(producer));
        STEP(pressSoundButton());
        STEP(expectHeard());

        qInfo("step: his turn ends; Ignore on his row: at his next turn he is not heard");
        STEP(endTurn());
        STEP(chooseIgnore());
        producer = talk();
        QVERIFY(!producer.isEmpty());
        STEP(expectSilentWhileSent(producer));

        qInfo("step: his turn ends; Remove Ignore on his row: at his next turn he is heard");
        STEP(endTurn());
        STEP(chooseIgnore());
        const QString again = talk();
        QVERIFY(!again.isEmpty());
        QVERIFY(again != producer);
        STEP(expectHeard());
    }
};

QTEST_MAIN(TstRoomListenerInApp)
#include "tst_room_listener_in_app.moc"
