// The music upload's progress records and the map text of the picture upload, without a network.

#include "features/chat/data/remote/map_text.h"
#include "features/chat/data/remote/music_upload_diagnostics.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using Record = MusicUploadDiagnostics::Record;

// Each upload case builds a fresh diagnostics object through make(), feeds it byte counts by hand
// and then checks what the callback appended to m_records, or what record() returns. Since nothing
// is sent, the cases that depend on elapsed time let it pass with QTest::qWait. The mapText pair
// stands apart and compares only parsed JSON with its text form.
class TestMusicUploadDiagnostics : public QObject {
    Q_OBJECT

    QList<Record> m_records;

    std::unique_ptr<MusicUploadDiagnostics> make(int waitMs = 15000, ChatFetcher::SnapshotProvider snapshot = {})
    {
        // Qt Test runs all slots and data rows on one instance of this class, so records of an
        // earlier case would otherwise leak into the next one.
        m_records.clear();
        return std::make_unique<MusicUploadDiagnostics>(
            QVariantMap{{QStringLiteral("source"), QStringLiteral("picker")}}, std::move(snapshot),
            QStringLiteral("music-abc"), QVariantMap{{QStringLiteral("fileName"), QStringLiteral("a.mp3")}},
            QStringLiteral("http://127.0.0.1:1/chat/upload-music"), waitMs,
            [this](const Record& r) { m_records.append(r); });
    }

    // Keeps the order of m_records, one entry per record, so an index found in this list is also
    // valid in m_records.
    QStringList stages() const
    {
        QStringList s;
        for (const auto& r : m_records)
            s.append(r.stage);
        return s;
    }

private slots:
    void bucketsOfAStepwiseUpload()
    {
        auto d = make();
        for (qint64 sent = 100; sent <= 1000; sent += 100)
            d->progress(sent, 1000);
        d->progress(1000, 1000); // a repeated last report adds nothing
        QList<int> buckets;
        QList<int> rounded;
        for (const auto& r : m_records) {
            if (r.stage == QLatin1String("upload-progress")) {
                buckets.append(r.data.value(QStringLiteral("progressBucket")).toInt());
                rounded.append(r.data.value(QStringLiteral("progressPercentRounded")).toInt());
            }
        }
        // With steps of 10 percent, 25 is first passed at 300 bytes and 75 at 800, which gives 30
        // and 80; 50 and 100 are hit exactly. The reports in between add no record.
        QCOMPARE(buckets, (QList<int>{25, 50, 75, 100}));
        QCOMPARE(rounded, (QList<int>{30, 50, 80, 100}));
        QCOMPARE(stages().count(QStringLiteral("bytes-sent-waiting-for-server-response")), 1);
        // The count check above leaves the test on failure, so indexOf cannot yield -1 here.
        const Record& waiting = m_records.at(stages().indexOf(QStringLiteral("bytes-sent-waiting-for-server-response")));
        QVERIFY(waiting.flushNow);
        QCOMPARE(waiting.data.value(QStringLiteral("sentBytes")).toLongLong(), 1000);
        QCOMPARE(waiting.data.value(QStringLiteral("progressPercent")).toDouble(), 100.0);
    }

    void unknownTotalIsReportedOnceUntilABucketIntervenes()
    {
        auto d = make();
        d->progress(100, -1);
        d->progress(200, -1);
        // A total of 0 counts as unknown, just like -1, and is swallowed as a repeat.
        d->progress(0, 0);
        QCOMPARE(stages(), QStringList{QStringLiteral("upload-progress-total-unknown")});
        QCOMPARE(m_records.first().data.value(QStringLiteral("totalBytesKnown")), QVariant(false));
        QCOMPARE(m_records.first().data.value(QStringLiteral("sentBytes")).toLongLong(), 100);

        // 300 of 1000 is 30 percent, so bucket 25 is recorded, and that lets the next unknown
        // total be reported again.
        d->progress(300, 1000); // bucket 25
        d->progress(400, -1);
        QCOMPARE(stages(), (QStringList{QStringLiteral("upload-progress-total-unknown"), QStringLiteral("upload-progress"),
                                        QStringLiteral("upload-progress-total-unknown")}));
        QVERIFY(!m_records.last().data.contains(QStringLiteral("progressPercent")));
    }

    void overshootIsKeptAt100()
    {
        auto d = make();
        // The raw share would be 150 percent. The very first record already holds bucket 100, so a
        // jump does not emit the skipped buckets before it.
        d->progress(1500, 1000);
        QCOMPARE(m_records.first().data.value(QStringLiteral("progressBucket")).toInt(), 100);
        QCOMPARE(m_records.first().data.value(QStringLiteral("progressPercent")).toDouble(), 100.0);
    }

    void silenceAfterTheLastByteIsReportedOnce_data()
    {
        QTest::addColumn<bool>("answerFirst");
        QTest::newRow("server silent") << false;
        QTest::newRow("answered in time") << true;
    }

    void silenceAfterTheLastByteIsReportedOnce()
    {
        QFETCH(bool, answerFirst);
        // A wait of 40 ms instead of the default 15000 keeps the test short.
        auto d = make(40);
        d->progress(10, 10);
        if (answerFirst)
            d->answered();
        // qWait keeps the event loop running, so a pending timeout can fire; 150 ms leaves ample
        // room beyond the 40.
        QTest::qWait(150);
        const bool warned = stages().contains(QStringLiteral("server-response-still-pending-after-100-percent"));
        QCOMPARE(warned, !answerFirst);
        if (warned) {
            QCOMPARE(m_records.last().level, MusicUploadDiagnostics::Level::Warn);
            QCOMPARE(m_records.last().data.value(QStringLiteral("waitAfterProgressCompleteMs")).toInt(), 40);
        }
    }

    void recordCarriesTheSharedKeys()
    {
        int calls = 0;
        // Only the first call returns content, so the first record() below must also be the first
        // use of the provider, and the second one sees an empty map.
        auto d = make(15000, [&calls] {
            ++calls;
            return calls == 1 ? QVariantMap{{QStringLiteral("queue"), 2}} : QVariantMap{};
        });
        // The key "source" is also in the base map from make() with the value "picker"; the map
        // passed here must override it.
        const QVariantMap first = d->record({{QStringLiteral("source"), QStringLiteral("own wins")}});
        QCOMPARE(first.value(QStringLiteral("source")).toString(), QStringLiteral("own wins"));
        QCOMPARE(first.value(QStringLiteral("snapshot")).toMap().value(QStringLiteral("queue")).toInt(), 2);
        QCOMPARE(first.value(QStringLiteral("uploadId")).toString(), QStringLiteral("music-abc"));
        QCOMPARE(first.value(QStringLiteral("file")).toMap().value(QStringLiteral("fileName")).toString(), QStringLiteral("a.mp3"));
        QCOMPARE(first.value(QStringLiteral("endpoint")).toString(), QStringLiteral("http://127.0.0.1:1/chat/upload-music"));
        QVERIFY(first.contains(QStringLiteral("elapsedMs")));
        QVERIFY(!first.contains(QStringLiteral("sentBytes")));
        // An empty snapshot is left out.
        QVERIFY(!d->record().contains(QStringLiteral("snapshot")));

        // After the answer the elapsed time is frozen, so two readings 30 ms apart must be equal.
        d->answered();
        const qint64 stopped = d->record().value(QStringLiteral("elapsedMs")).toLongLong();
        QTest::qWait(30);
        QCOMPARE(d->record().value(QStringLiteral("elapsedMs")).toLongLong(), stopped);
    }

    void mapText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("scalars") << QByteArray(R"({"a": "x y", "b": null, "c": true, "d": false, "e": 5, "f": 1.5})")
                                 << QStringLiteral("{a: x y, b: null, c: true, d: false, e: 5, f: 1.5}");
        QTest::newRow("nested") << QByteArray(R"({"member": {"bio": "مرحبا", "likes": 0}, "tags": ["a", 2, null]})")
                                << QStringLiteral("{member: {bio: مرحبا, likes: 0}, tags: [a, 2, null]}");
        QTest::newRow("empty") << QByteArray("{}") << QStringLiteral("{}");
        // The value exceeds 32 bits, and default double formatting with six digits would turn it
        // into exponent form.
        QTest::newRow("large whole number") << QByteArray(R"({"t": 1715000000123})") << QStringLiteral("{t: 1715000000123}");
    }

    void mapText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        // The leading :: is required, because inside the class the slot of the same name hides the
        // free function.
        QCOMPARE(::mapText(QJsonDocument::fromJson(json).object()), text);
    }
};

QTEST_MAIN(TestMusicUploadDiagnostics)
#include "tst_music_upload_diagnostics.moc"
