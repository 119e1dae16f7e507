// A voice lasts: against the test backend's SFU at its default settings, which takes a transport
// that stops renewing its ICE consent for gone after 30 s, a granted speaker's tone still reaches a
// listening client of the program well after that, over the transports it was first heard on.

#include "media_e2e.h"
#include "media_peer.h"
#include "room_member.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr double kToneHz = 440;
const QString kRoom = QStringLiteral("room-1");
const QString kSpeaker = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");
// Beyond the SFU's 30 s consent time-out, counted from the first sound, which comes after the
// transports connected; the last check then listens to the seconds after it.
constexpr int kHeldMs = 35000;

} // namespace

class TestRoomVoiceLastsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(MediaE2e::testMedia(kToneHz), &error), qPrintable(error));
    }

    void aVoiceIsStillHeardAfterHalfAMinute()
    {
        TestBackend& backend = *m_env.backend;
        RoomMember member;
        QVERIFY(member.enterAs(kSpeaker));
        backend.control("POST", QStringLiteral("/__test/room/mic"), QJsonObject{{QStringLiteral("speakers"), QJsonArray{member.id}}});
        MediaPeer speaker(backend, kRoom, kSpeaker);
        QString error;
        QVERIFY2(speaker.join(&error), qPrintable(error));
        const auto stream = speaker.capture(true, false, &error);
        QVERIFY2(stream, qPrintable(error));
        QVERIFY2(speaker.produce(micProducerOptions(stream), &error), qPrintable(error));

        const auto listener = MediaE2e::factoryFor(backend).create(kRoom, kListener);
        listener->join();
        HeardAudio first;
        QTRY_VERIFY_WITH_TIMEOUT((first = heardFrom(*listener, kSpeaker)).track, 30000);
        QElapsedTimer heardFor;
        heardFor.start();
        QVERIFY2(hearsTone(first.track, kToneHz, &error), qPrintable(error));

        QTest::qWait(int(std::max<qint64>(0, kHeldMs - heardFor.elapsed())));
        QVERIFY(heardFor.elapsed() >= kHeldMs);
        // Still the first consumer, so no rejoin stands in for a transport that went quiet.
        QCOMPARE(heardFrom(*listener, kSpeaker).consumerId, first.consumerId);
        QVERIFY2(hearsTone(first.track, kToneHz, &error), qPrintable(error));
        // At the SFU no transport of either peer went away; the two that carry the voice (the
        // speaker's sending, the listener's receiving) are up.
        int up = 0;
        for (const QString& peer : {kSpeaker, kListener}) {
            for (const QJsonValue& t : backend.sfuPeer(kRoom, peer).value(QStringLiteral("transports")).toArray()) {
                const QString ice = t[QStringLiteral("iceState")].toString();
                QVERIFY2(ice != QLatin1String("disconnected") && ice != QLatin1String("closed"),
                    qPrintable(peer + QStringLiteral(": ") + ice));
                up += ice == QLatin1String("connected") || ice == QLatin1String("completed");
            }
        }
        QCOMPARE(up, 2);
        listener->dispose();
    }

private:
    MediaE2e m_env;
};

QTEST_MAIN(TestRoomVoiceLastsE2e)
#include "tst_room_voice_lasts_e2e.moc"
