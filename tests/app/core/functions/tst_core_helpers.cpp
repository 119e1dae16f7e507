/*
 * Checks the permission rules, the microphone time format, exact JSON integers, the local clock,
 * the release of freed heap memory and the strict and lenient field reader. Small builders at the
 * top make user records and permission strings, which the table rows combine into one case each.
 * Several slots have the same name as the free function they test, so they call it with a leading
 * :: to get past the member. The console sink and the TZ variable belong to the whole process, and
 * the slots that replace them restore them afterwards.
 */
#include "core/functions/console.h"
#include "core/functions/json_fields.h"
#include "core/functions/json_read.h"
#include "core/functions/local_clock.h"
#include "core/functions/memory_release.h"
#include "core/functions/mic_duration.h"
#include "core/functions/permissions.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Builds a user record as the permission functions read it. Without a type the key is left out
// altogether, so "no role" can be told apart from role 0.
QJsonObject user(qint64 strong, std::optional<qint64> type, const QString& permissions, const QString& id = {})
{
    QJsonObject o{{"strong", strong}, {"permissions", permissions}, {"_id", id}};
    if (type)
        o.insert("type", *type);
    return o;
}

// Works on its own copy, so one base record can serve several rows. The type set here sits inside
// "member" and is separate from the record's own "type"; the rules below treat the two
// differently.
QJsonObject withMemberType(QJsonObject o, qint64 memberType)
{
    o.insert("member", QJsonObject{{"type", memberType}});
    return o;
}

// Grants exactly one position of the 17.
QString only(int position)
{
    // Starts with a '0' for every position, so the string has full length and a refusal cannot
    // come from a missing character.
    QString p(permission::kCount, QLatin1Char('0'));
    p[position] = QLatin1Char('1');
    return p;
}

// Reads the process's resident anonymous memory in KiB from the Linux status file, or returns -1
// if the file or the entry is missing.
long residentAnonymousKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The label has 8 characters. What follows is blanks, the number and its unit, so trimming
        // and splitting at the blank leaves the number first.
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

class TestCoreHelpers : public QObject {
    Q_OBJECT
private slots:
    void can_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<bool>("granted");
        // Position 16 lies past the end of a five-character string. A right that the string does
        // not reach counts as not granted, and reading it must not go out of bounds.
        QTest::newRow("beyond a short string") << 16 << "11111" << false;
        QTest::newRow("first") << 0 << "1" << true;
        QTest::newRow("last of 17") << 16 << only(16) << true;
        QTest::newRow("other character") << 4 << "0000x" << false;
        // Position 2 holds '2'. Only the character '1' grants a right, not just any character
        // other than '0'.
        QTest::newRow("two is not one") << 2 << "112" << false;
        QTest::newRow("negative position") << -1 << "111" << false;
        QTest::newRow("empty") << 0 << "" << false;
    }
    void can()
    {
        QFETCH(int, position);
        QFETCH(QString, permissions);
        QFETCH(bool, granted);
        QCOMPARE(::can(position, permissions), granted);
    }

    void isStronger_data()
    {
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        // The order of the arguments matters: the result is true when the second record outranks
        // the first.
        QTest::addColumn<bool>("bOutranksA");
        const QString manage = only(permission::kManageAccounts);
        const QString none(17, QLatin1Char('0'));
        QTest::newRow("higher strong") << user(1, 20, none) << user(2, 20, none) << true;
        // A higher "strong" decides alone. Here the second user has master role 5 and the right,
        // but 2 is below 3.
        QTest::newRow("lower strong") << user(3, 5, manage) << user(2, 5, manage) << false;
        // With equal "strong" the second user wins only with role 1 or 5 and the manage right, and
        // only if the first lacks that right. The following rows take away one of these conditions
        // at a time.
        QTest::newRow("equal, master 5 with the right") << user(4, 15, none) << user(4, 5, manage) << true;
        QTest::newRow("equal, master 1 with the right") << user(4, 20, none) << user(4, 1, manage) << true;
        QTest::newRow("equal, admin with the right") << user(4, 20, none) << user(4, 15, manage) << false;
        QTest::newRow("equal, both hold the right") << user(4, 20, manage) << user(4, 5, manage) << false;
        QTest::newRow("equal, master without the right") << user(4, 20, none) << user(4, 5, none) << false;
        QTest::newRow("equal, master with a short string") << user(4, 20, none) << user(4, 5, "0000") << false;
        QTest::newRow("equal, no role") << user(4, std::nullopt, none) << user(4, std::nullopt, manage) << false;
        // The value is read leniently: the text "5" counts as 5 and beats 3.
        QTest::newRow("strong as text") << user(3, 20, none) << QJsonObject{{"strong", "5"}} << true;
        // Missing fields on both sides make a tie, and a tie outranks nobody.
        QTest::newRow("empty records") << QJsonObject{} << QJsonObject{} << false;
    }
    void isStronger()
    {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        QFETCH(bool, bOutranksA);
        QCOMPARE(::isStronger(a, b), bOutranksA);
    }

    void canSeeStatusIcon_data()
    {
        QTest::addColumn<int>("status"); // -100: no status
        QTest::addColumn<QJsonObject>("viewer");
        QTest::addColumn<bool>("visible");
        const QJsonObject plain = user(1, 20, QString());
        QTest::newRow("no status") << -100 << plain << false;
        // A status of 0 is hidden just like a missing one, while 1 and 11 are shown to a plain
        // viewer. Status 2 is the restricted one, and the rows below go through who may see it.
        QTest::newRow("status 0") << 0 << plain << false;
        QTest::newRow("status 1") << 1 << plain << true;
        QTest::newRow("status 11") << 11 << plain << true;
        QTest::newRow("status 2, plain viewer") << 2 << plain << false;
        QTest::newRow("status 2, spy") << 2 << QJsonObject{{"is_spy", true}} << true;
        QTest::newRow("status 2, main master file") << 2 << withMemberType(plain, 100) << true;
        QTest::newRow("status 2, chat manager file") << 2 << withMemberType(plain, 200) << true;
        QTest::newRow("status 2, root file") << 2 << withMemberType(plain, 300) << true;
        QTest::newRow("status 2, member file") << 2 << withMemberType(plain, 20) << false;
        // Role 100 in the record's own type does not open status 2; the same number inside
        // "member" does, as a row above shows.
        QTest::newRow("status 2, role 100 without file") << 2 << user(1, 100, QString()) << false;
    }
    void canSeeStatusIcon()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, viewer);
        QFETCH(bool, visible);
        // A table column needs a plain value, so -100 stands for the missing status and is turned
        // into an empty optional here.
        const std::optional<int> s = status == -100 ? std::nullopt : std::optional<int>(status);
        QCOMPARE(::canSeeStatusIcon(s, viewer), visible);
    }

    void canSendWarningMessage_data()
    {
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<QJsonObject>("sender");
        QTest::addColumn<bool>("allowed");
        // The ids differ between target and sender because a sender may not warn himself; the last
        // row uses the same id for both.
        const QJsonObject target = user(1, 20, QString(), "t");
        // The fifth character, position 4, carries the right. The next row has only four
        // characters, so the right is missing there.
        QTest::newRow("manage right") << target << user(1, 20, "00001", "s") << true;
        QTest::newRow("string too short") << target << user(1, 20, "0000", "s") << false;
        QTest::newRow("no right") << target << user(1, 15, only(3), "s") << false;
        // Here the record's own role 100 or 300 is enough, unlike for the status icon.
        QTest::newRow("main master role") << target << user(1, 100, QString(), "s") << true;
        QTest::newRow("root role") << target << user(1, 300, QString(), "s") << true;
        QTest::newRow("chat manager file") << target << withMemberType(user(1, 20, QString(), "s"), 200) << true;
        // Inside "member", 200 allows the warning but 100 does not, so the two places cannot be
        // checked against one common list of types.
        QTest::newRow("main master file is not enough") << target << withMemberType(user(1, 20, QString(), "s"), 100) << false;
        // Being the same user overrides everything else: role 300 and all 17 rights do not help.
        QTest::newRow("himself with every right")
            << user(9, 300, QString(17, QLatin1Char('1')), "s") << user(9, 300, QString(17, QLatin1Char('1')), "s") << false;
    }
    void canSendWarningMessage()
    {
        QFETCH(QJsonObject, target);
        QFETCH(QJsonObject, sender);
        QFETCH(bool, allowed);
        QCOMPARE(::canSendWarningMessage(target, sender), allowed);
    }

    void canMange_data()
    {
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<int>("position");
        // Each role of the target needs its own right: 14 for roles 1 and 5, 13 for 10, 12 for 15
        // and 11 for 20.
        QTest::newRow("master 1") << user(0, 1, QString()) << 14;
        QTest::newRow("master 5") << user(0, 5, QString()) << 14;
        QTest::newRow("super admin") << user(0, 10, QString()) << 13;
        QTest::newRow("admin") << user(0, 15, QString()) << 12;
        QTest::newRow("member") << user(0, 20, QString()) << 11;
        // Role 0, a missing role and role 100 all fall back to position 12, the same as an admin.
        QTest::newRow("role 0") << user(0, 0, QString()) << 12;
        QTest::newRow("no role") << QJsonObject{} << 12;
        QTest::newRow("main master") << user(0, 100, QString()) << 12;
    }
    void canMange()
    {
        QFETCH(QJsonObject, target);
        QFETCH(int, position);
        QStringList lines;
        // The function prints two lines on each call. Collecting them lets the slot check their
        // text and keeps them off the real console.
        const ConsoleSink old = setConsoleSink([&lines](const QString& l) { lines << l; });
        // Tries every single right in turn. Only the expected position may grant access, so a
        // check of a neighbouring position would show up as well.
        for (int p = 0; p < permission::kCount; ++p)
            QCOMPARE(::canMange(only(p), target), p == position);
        setConsoleSink(old);
        QCOMPARE(lines.at(0), QStringLiteral("canIndex %1").arg(position));
        // The first two lines come from the call with p = 0, where only position 0 is set. For a
        // target with role 1 that call looks at position 14 and prints 0.
        QCOMPARE(lines.at(1), QStringLiteral("myPermission[canIndex] %1").arg(position == 0 ? 1 : 0));
    }

    void canMangeShortPermissionString()
    {
        QStringList lines;
        const ConsoleSink old = setConsoleSink([&lines](const QString& l) { lines << l; });
        // An admin target needs position 12, but the string has three characters. The answer is
        // no, and the printed value is empty, with the blank before it still in place.
        QVERIFY(!::canMange(QStringLiteral("111"), user(0, 15, QString())));
        QVERIFY(!::canMange(QString(), user(0, 1, QString())));
        setConsoleSink(old);
        QCOMPARE(lines, (QStringList{"canIndex 12", "myPermission[canIndex] ", "canIndex 14", "myPermission[canIndex] "}));
    }

    void parseMinutes_data()
    {
        QTest::addColumn<QString>("text");
        // The stored number is minutes * 100 + seconds, not a count of seconds: 1.5 minutes is 1
        // minute 30 seconds and is stored as 130.
        QTest::addColumn<qint64>("stored"); // -1: no value
        QTest::newRow("whole") << "2" << qint64(200);
        QTest::newRow("half") << "1.5" << qint64(130);
        QTest::newRow("trailing point") << "2." << qint64(200);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("upper bound") << "1200" << qint64(120000);
        // 1199.999 minutes are 71999.94 seconds, which round to 72000, exactly 1200 minutes. The
        // upper bound therefore has to allow for the rounding.
        QTest::newRow("rounds to the bound") << "1199.999" << qint64(120000);
        QTest::newRow("a second rounds up") << "0.01" << qint64(1);
        // 0.0083 minutes are 0.498 seconds and would round to 0. A positive input that would
        // vanish is refused, while a typed "0" is accepted as zero.
        QTest::newRow("below half a second is refused") << "0.0083" << qint64(-1);
        QTest::newRow("leading zeros") << "0000000000000000000001" << qint64(100);
        QTest::newRow("above the bound") << "1201" << qint64(-1);
        QTest::newRow("no leading digit") << ".5" << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("blank around") << " 2" << qint64(-1);
        QTest::newRow("two points") << "1.2.3" << qint64(-1);
        QTest::newRow("exponent") << "1e2" << qint64(-1);
        QTest::newRow("arabic digit") << QStringLiteral("٢") << qint64(-1);
        // 400 nines are beyond the range of a double, so the text must be refused and not
        // converted from infinity.
        QTest::newRow("huge") << QString(400, QLatin1Char('9')) << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void parseMinutes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, stored);
        const std::optional<qint64> want = stored < 0 ? std::nullopt : std::optional<qint64>(stored);
        QCOMPARE(MicDuration::parseMinutes(text), want);
    }

    void minutesText_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("text");
        // Zero has its own form, "00", and not the plain "0" that the general rule would give.
        QTest::newRow("zero") << qint64(0) << "00";
        QTest::newRow("1:30") << qint64(130) << "1.5";
        QTest::newRow("45 seconds") << qint64(45) << "0.75";
        // Seconds of 60 and more are still counted in full: 99 is 0 minutes 99 seconds, and 99 /
        // 60 = 1.65.
        QTest::newRow("99 seconds") << qint64(99) << "1.65";
        QTest::newRow("1:00") << qint64(100) << "1";
        // 120 means 1 minute 20 seconds, so 80 / 60 is shown with six decimals. Trailing zeros are
        // dropped, as the rows with whole and half minutes show.
        QTest::newRow("1:20 is 80 seconds") << qint64(120) << "1.333333";
        QTest::newRow("1:40 is 100 seconds") << qint64(140) << "1.666667";
        QTest::newRow("1:60 is 120 seconds") << qint64(160) << "2";
        QTest::newRow("1200 minutes") << qint64(120000) << "1200";
        QTest::newRow("negative seconds") << qint64(-30) << "-0.5";
    }
    void minutesText()
    {
        QFETCH(qint64, stored);
        QFETCH(QString, text);
        QCOMPARE(MicDuration::minutesText(stored), text);
    }

    // Holds for values whose seconds part is below 60. A stored 160 is shown as "2", which parses
    // to 200. The six decimals are enough for the rest: 1 is shown as 0.016667, and 0.016667 * 60
    // rounds back to 1 second.
    void minutesRoundTrip()
    {
        // What the field shows parses back to the stored value.
        for (const qint64 stored : QList<qint64>{1, 30, 59, 100, 130, 145, 200, 1000, 119959, 120000})
            QCOMPARE(MicDuration::parseMinutes(MicDuration::minutesText(stored)), std::optional<qint64>(stored));
    }

    void countdownText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-3) << "00:00";
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("59") << qint64(59) << "00:59";
        QTest::newRow("60") << qint64(60) << "01:00";
        QTest::newRow("307") << qint64(307) << "05:07";
        // Minutes do not roll over into hours: 7500 / 60 = 125 is printed with three digits. Two
        // digits are only the minimum width.
        QTest::newRow("7500") << qint64(7500) << "125:00";
    }
    void countdownText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(MicDuration::countdownText(seconds), text);
    }

    // Unlike the lenient readers, exactInteger accepts only a JSON number that is whole and fits
    // 64 bits. Text, booleans and fractions give no value instead of a converted one.
    void exactInteger_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<qint64>>("integer");
        const std::optional<qint64> none;
        QTest::newRow("12") << QJsonValue(12) << std::optional<qint64>(12);
        QTest::newRow("12.0") << QJsonValue(12.0) << std::optional<qint64>(12);
        QTest::newRow("negative") << QJsonValue(-7) << std::optional<qint64>(-7);
        QTest::newRow("12.5") << QJsonValue(12.5) << none;
        QTest::newRow("2^63 does not fit") << QJsonValue(9223372036854775808.0) << none;
        QTest::newRow("-2^63 fits") << QJsonValue(-9223372036854775808.0)
                                    << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("1e300") << QJsonValue(1e300) << none;
        QTest::newRow("text") << QJsonValue("12") << none;
        QTest::newRow("boolean") << QJsonValue(true) << none;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none;
        // Past 2^53 a double has gaps; a whole number held exactly must not fall into one.
        QTest::newRow("held exactly past 2^53") << QJsonValue(qint64(9223372036853373308))
                                                << std::optional<qint64>(9223372036853373308);
        // 2^53 + 1 has no double of its own and would become 9007199254740992, so a reader going
        // through a double would be off by one.
        QTest::newRow("parsed past 2^53") << QJsonDocument::fromJson("[9007199254740993]").array().at(0)
                                          << std::optional<qint64>(9007199254740993);
        // The top of the range, as a record's version or lock state written by the server: the
        // 512 largest integers round to 2^63 as a double.
        const auto parsed = [](const char* number) {
            // A JSON document has an array or an object at its top, so the bare number is wrapped
            // in an array and taken out again.
            return QJsonDocument::fromJson(QByteArray("[") + number + "]").array().at(0);
        };
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("2^63-1 parsed") << parsed("9223372036854775807") << std::optional<qint64>(max);
        QTest::newRow("2^63-1 held") << QJsonValue(max) << std::optional<qint64>(max);
        // This number lies halfway between the doubles 2^63 - 1024 and 2^63 and rounds up, out of
        // range. The next row is one lower and rounds down to 2^63 - 1024, so the two rows cover
        // both sides of that edge.
        QTest::newRow("2^63-512 parsed") << parsed("9223372036854775296") << std::optional<qint64>(max - 511);
        QTest::newRow("2^63-513 parsed") << parsed("9223372036854775295") << std::optional<qint64>(max - 512);
        QTest::newRow("-2^63 parsed") << parsed("-9223372036854775808")
                                      << std::optional<qint64>(std::numeric_limits<qint64>::min());
        // As a double this would become -2^63, which is in range, so a range check alone would not
        // notice the wrong value.
        QTest::newRow("-2^63+1 parsed") << parsed("-9223372036854775807")
                                        << std::optional<qint64>(std::numeric_limits<qint64>::min() + 1);
        QTest::newRow("2^53+1 parsed") << parsed("9007199254740993") << std::optional<qint64>(9007199254740993);
        QTest::newRow("2^53-1 parsed") << parsed("9007199254740991") << std::optional<qint64>(9007199254740991);
        QTest::newRow("-2^53-1 parsed") << parsed("-9007199254740993") << std::optional<qint64>(-9007199254740993);
        QTest::newRow("2^63 parsed is out of range") << parsed("9223372036854775808") << none;
        QTest::newRow("0") << parsed("0") << std::optional<qint64>(0);
        // Negative zero is a whole number and gives plain 0.
        QTest::newRow("-0.0") << QJsonValue(-0.0) << std::optional<qint64>(0);
        QTest::newRow("0.5") << parsed("0.5") << none;
    }
    void exactInteger()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<qint64>, integer);
        QCOMPARE(json::exactInteger(value), integer);
        // Without an exact integer there is nothing to compare with the lenient reader or to write
        // and read back.
        if (!integer)
            return;
        QCOMPARE(json::toInt64(value), *integer);
        // Written and read back, the number stays itself.
        const QJsonValue back = QJsonDocument::fromJson(QJsonDocument(QJsonArray{value}).toJson()).array().at(0);
        QCOMPARE(json::exactInteger(back), integer);
    }

    // The clock keeps the zone's offset for a minute: it must still turn with the zone at a change
    // of summer time, asked just before and just after it (a zone given as a rule, so no zone files
    // are needed).
    void localClockTurnsWithTheZone_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QTime>("localBefore");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QTime>("localAfter");
        // Makes a moment in 2026 in UTC, so that the inputs do not depend on the zone under test.
        const auto utc = [](int month, int day, int h, int m, int s) {
            return QDateTime(QDate(2026, month, day), QTime(h, m, s), Qt::UTC);
        };
        // In a POSIX zone rule the sign is reversed: CET-1 is one hour ahead of UTC. Summer time
        // starts on the last Sunday of March, at 2:00 by default, and ends on the last Sunday of
        // October at 3:00 local time.
        const QString berlin = QStringLiteral("CET-1CEST,M3.5.0,M10.5.0/3");
        // One second of UTC moves the local clock from 1:59:59 to 3:00:00, because the offset
        // grows from one hour to two at that moment.
        QTest::newRow("summer time starts") << berlin << utc(3, 29, 0, 59, 59) << QTime(1, 59, 59)
                                            << utc(3, 29, 1, 0, 0) << QTime(3, 0, 0);
        // The other direction: 0:59:59 UTC is 2:59:59 in summer time, and a second later the clock
        // is back at 2:00:00.
        QTest::newRow("summer time ends") << berlin << utc(10, 25, 0, 59, 59) << QTime(2, 59, 59)
                                          << utc(10, 25, 1, 0, 0) << QTime(2, 0, 0);
        QTest::newRow("into the next day") << berlin << utc(12, 17, 22, 59, 0) << QTime(23, 59, 0)
                                                        << utc(12, 17, 23, 0, 30) << QTime(0, 0, 30);
        // BRT3 is three hours behind UTC, so 2:59:59 UTC is still 23:59:59 on the day before.
        QTest::newRow("west of UTC, before midnight") << QStringLiteral("BRT3") << utc(1, 1, 2, 59, 59)
                                                      << QTime(23, 59, 59) << utc(1, 1, 3, 0, 0) << QTime(0, 0, 0);
        // A half-hour zone changes on the half hour in UTC.
        QTest::newRow("a change on the half hour") << QStringLiteral("AAA-5:30BBB-6:30,M3.5.0/2,M10.5.0/3")
                                                   << utc(3, 28, 20, 29, 59) << QTime(1, 59, 59)
                                                   << utc(3, 28, 20, 30, 0) << QTime(3, 0, 0);
    }
    void localClockTurnsWithTheZone()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, before);
        QFETCH(QTime, localBefore);
        QFETCH(QDateTime, after);
        QFETCH(QTime, localAfter);
        const QByteArray oldZone = qgetenv("TZ");
        // Asked separately because qgetenv returns an empty array both for an unset variable and
        // for an empty one, and the two have to be restored differently.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone.toUtf8());
        // The two moments are asked directly after each other, so an offset kept from the first
        // call and wrongly reused would make the second one an hour off.
        const QTime gotBefore = local_clock::timeAt(before.toMSecsSinceEpoch());
        const QTime gotAfter = local_clock::timeAt(after.toMSecsSinceEpoch());
        // What the library's own local time says, as the yardstick for the rule itself.
        const QTime libraryAfter = after.toLocalTime().time();
        // The zone is put back before the comparisons, since a failing QCOMPARE returns at once
        // and would leave the later slots in the wrong zone.
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        QCOMPARE(gotBefore, localBefore);
        QCOMPARE(gotAfter, localAfter);
        QCOMPARE(libraryAfter, localAfter);
    }

    // 48 MiB freed below a block still in use stays resident until it is given back: the heap's
    // top cannot shrink past the block.
    void memoryReleaseGivesTheFreedHeapBack()
    {
#ifdef MORVEX_SANITIZED
        QSKIP("the sanitizers' allocator keeps its own free lists, out of the system allocator's reach");
#endif
        constexpr std::size_t kBlock = 32 * 1024;
        // 48 * 32 = 1536 blocks of 32 KiB make 48 MiB. Small blocks matter: an allocator may give
        // a very large one its own mapping and return it to the system as soon as it is freed.
        constexpr int kBlocks = 48 * 32;
        std::vector<char*> blocks;
        // Counts one block further than kBlocks; the extra one is the block kept in use at the
        // top.
        for (int i = 0; i <= kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
            // Writing to the memory makes its pages resident. Memory that is only allocated would
            // not show in the resident size.
            std::memset(blocks.back(), 1, kBlock);
            // Tells the compiler that the block's contents are used, so it cannot drop the write
            // or the allocation.
            asm volatile("" : : "r"(blocks.back()) : "memory");
        }
        char* pin = blocks.back(); // the last block taken, above all the others
        blocks.pop_back();
        for (char* block : blocks)
            std::free(block);

        QVERIFY(MemoryRelease::freeBytes() >= kBlocks * kBlock);
        // The threshold is 1 TiB, far above what is free, so nothing may be released. The memory
        // reading below is therefore still the state before the release.
        QVERIFY(!MemoryRelease::releaseIfAbove(std::size_t(1) << 40));
        const long before = residentAnonymousKb();
        QVERIFY(MemoryRelease::releaseIfAbove(std::size_t(4) << 20));
        const long after = residentAnonymousKb();
        // Of the 48 MiB, at least 40 must leave the resident size. The margin of 8 MiB covers
        // pages that cannot be returned and other changes in the process.
        QVERIFY2(before - after >= 40 * 1024, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(before).arg(after)));
        QVERIFY(MemoryRelease::freeBytes() >= kBlocks * kBlock); // still the allocator's to reuse
        // Freed only after the measurements: without this block above the others, the heap could
        // shrink by itself and the test would prove nothing.
        std::free(pin);
    }

    void fieldReaderKeepsFirstStrictError()
    {
        // Both fields have the wrong type: "n" is text that is not a number, and "b" is a number
        // where a boolean is asked for.
        const QJsonObject o{{"n", "x"}, {"b", 1}};
        json::FieldReader strict(o, json::FieldReader::Mode::Strict);
        // A strict reader does not stop at the error: it returns the fallback 5 and records the
        // problem, so the caller can read all fields and check ok() once at the end.
        QCOMPARE(strict.integer("n", 5), 5);
        QCOMPARE(strict.boolean("b"), true);
        QVERIFY(!strict.ok());
        // The error must still name "n", the first field read, after the later read of "b".
        QVERIFY2(strict.error().contains("\"n\""), qPrintable(strict.error()));

        json::FieldReader lenient(o, json::FieldReader::Mode::Lenient);
        lenient.integer("n");
        // In lenient mode neither the unreadable number nor a missing required text counts as an
        // error.
        lenient.requiredText("missing");
        QVERIFY(lenient.ok());
    }
};

QTEST_GUILESS_MAIN(TestCoreHelpers)
#include "tst_core_helpers.moc"
