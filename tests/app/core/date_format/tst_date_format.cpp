/*
 * Data-driven tests compare three free formatting functions with literal expected strings. Each
 * test slot runs once for each row of its matching _data slot, fetching the input and the expected
 * text by column name. The time zone set up before the first test is shared process state, and the
 * rows that convert to local time depend on it.
 */
#include "core/date_format/date_format.h"

#include <QtCore/QDateTime>
#include <QtTest/QTest>

#include <cmath>
#include <ctime>
#include <limits>

namespace {
qint64 utcMs(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch(); }
} // namespace

class TestDateFormat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local time three hours ahead of UTC, so that every conversion to local time shows.
        qputenv("TZ", "<+03>-3");
        // POSIX TZ offsets count westward, so -3 means three hours east of UTC. The C library
        // rereads TZ on tzset().
        tzset();
        // The epoch is 00:00 UTC, so hour 3 proves the zone took effect; a failure here skips all
        // the tests.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(0).toLocalTime().time().hour(), 3);
    }

    void timerFormat_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        // 21:07 UTC is 00:07 local on the 6th, so both the date and the half-day marker must come
        // from local time.
        QTest::newRow("after midnight, next day") << utcMs("2024-03-05T21:07:00Z") << QStringLiteral("2024-03-06  12:07 ص");
        QTest::newRow("afternoon") << utcMs("2024-03-05T10:30:00Z") << QStringLiteral("2024-03-05  1:30 م");
        QTest::newRow("noon") << utcMs("2024-03-05T09:00:00Z") << QStringLiteral("2024-03-05  12:00 م");
    }
    void timerFormat()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot hides the free function of the same name.
        QCOMPARE(::timerFormat(ms), expected);
    }

    void timeFormatter_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("h m s") << 3723000.0 << "01:02:03";
        QTest::newRow("zero") << 0.0 << "00:00:00";
        QTest::newRow("61 hours are not wrapped") << 219600000.0 << "61:00:00";
        QTest::newRow("many hours") << 360000000000.0 << "100000:00:00";
        // Rounding is to whole milliseconds, then seconds are truncated: 999.5 becomes 1000 ms and
        // shows 1 s, while 999.4 becomes 999 ms and shows 0 s.
        QTest::newRow("half rounds up") << 999.5 << "00:00:01";
        QTest::newRow("below half rounds down") << 999.4 << "00:00:00";
        QTest::newRow("minutes wrap") << 3600000.0 * 2 + 60000.0 * 59 + 59999.0 << "02:59:59";
        // -61 s splits into 0 h, -1 min and -1 s, each part with its own sign.
        QTest::newRow("negative keeps sign") << -61000.0 << "00:-1:-1";
        QTest::newRow("negative half away from zero") << -999.5 << "00:00:-1";
        QTest::newRow("not a number") << std::nan("") << "00:00:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "00:00:00";
    }
    void timeFormatter()
    {
        QFETCH(double, ms);
        QFETCH(QString, expected);
        QCOMPARE(::timeFormatter(ms), expected);
    }

    void chatTimeFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Clock text is not shifted by the zone; 13:05 only becomes 1:05 on the 12-hour dial.
        QTest::newRow("clock with seconds in text") << "at 13:05:59" << "1:05";
        QTest::newRow("midnight half past") << "00:30" << "12:30";
        QTest::newRow("noon") << "12:00:00" << "12:00";
        QTest::newRow("first match wins") << "7:45 then 8:15" << "7:45";
        QTest::newRow("seconds form preferred") << "9:10 or 10:20:30" << "10:20";
        QTest::newRow("ISO UTC to local") << "2024-01-01T10:05:00Z" << "1:05";
        // 10:05 at +01:00 is 09:05 UTC, hence 12:05 local.
        QTest::newRow("ISO with offset") << "2024-01-01T10:05:00.250+01:00" << "12:05";
        QTest::newRow("ISO local") << "2024-01-01 00:05:00" << "12:05";
        QTest::newRow("ISO date only") << "2024-01-01" << "12:00";
        // Month 13 does not parse, so the clock part is used as written, without the three-hour
        // shift.
        QTest::newRow("bad ISO falls back to clock") << "2024-13-45T10:00:00Z" << "10:00";
        QTest::newRow("one-digit minutes") << "12:5" << "12:5";
        QTest::newRow("plain text trimmed") << "  hello " << "hello";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("absent") << QString() << "";
    }
    void chatTimeFormat()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::chatTimeFormat(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestDateFormat)
#include "tst_date_format.moc"
