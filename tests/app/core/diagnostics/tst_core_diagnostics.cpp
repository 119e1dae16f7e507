/*
 * Takes the diagnostics code from its rules to the wire: allow-list and redaction first, then
 * batching, back-off and queue limits of ServerLogger, and last the process-wide ServerLog front.
 * The rule tests compare return values, mostly from data tables. The endpoint tests submit events,
 * wait for a flush and read back through control routes what one shared TestBackend accepted. The
 * backend's record is cleared before each test, so batch counts start from zero. Unless a test
 * passes a shorter interval, its logger has a ten-minute timer, and sends come from flush() or
 * from a full batch.
 */
#include "core/constants/system_settings.h"
#include "core/diagnostics/music_upload_log.h"
#include "core/diagnostics/redaction.h"
#include "core/diagnostics/server_log.h"
#include "core/diagnostics/server_logger.h"
#include "core/functions/console.h"
#include "test_backend.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>

namespace {

const QString kRedacted = QStringLiteral("<redacted>");

// The fields stand in the order level, message, data, tag, event name, error, stack trace. Both
// the tag and the prefix pass the allow-list, so an active logger queues each of these events.
ServerLogger::Submission musicEvent(const QString& stage, const QVariantMap& data = {})
{
    const QString message = QStringLiteral("[music-upload] ") + stage;
    return {QStringLiteral("event"), message, data, QStringLiteral("music-upload"), message, QString(), QString()};
}

// Wraps {leaf: 1} in the given number of maps: nested(2) is {n: {n: {leaf: 1}}}. The map count is
// therefore levels + 1.
QVariantMap nested(int levels)
{
    QVariantMap m{{"leaf", 1}};
    for (int i = 0; i < levels; ++i)
        m = QVariantMap{{"n", m}};
    return m;
}

} // namespace

// Most endpoint tests own their logger, but processWideLog uses the one of the whole process and
// also replaces the system settings. Both stay changed afterwards, so a test placed after it would
// run with an active logger.
class TestDiagnostics : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;

    // The 600000 ms default keeps the timer from firing in the middle of a test. backoffUnitMs is
    // the length of one back-off step: with 60, a wait of 2 takes 120 ms instead of 2 seconds.
    std::unique_ptr<ServerLogger> makeLogger(int flushIntervalMs = 600000, int backoffUnitMs = 1000)
    {
        ServerLogger::Options o;
        // The extra slashes mean that posts must reach the endpoint even from an address that
        // isn't in normal form.
        o.baseAddress = m_backend->logBase().toString() + "//";
        o.flushIntervalMs = flushIntervalMs;
        o.backoffUnitMs = backoffUnitMs;
        o.timeoutMs = 5000;
        return std::make_unique<ServerLogger>(o);
    }

    // Every batch the endpoint accepted so far, bodies only.
    QList<QJsonObject> batches()
    {
        QList<QJsonObject> out;
        // Each call asks the backend again, so the result can grow between two calls; the QTRY
        // macros below rely on that when they poll.
        const QJsonArray all = m_backend->control("GET", "/__test/diagnostics").toObject().value("batches").toArray();
        for (const QJsonValue& b : all)
            out.append(b.toObject().value("body").toObject());
        return out;
    }

    // An undefined reply counts as a failed control call. QVERIFY returns from this helper only,
    // so after a failure the calling test still runs on to its own checks.
    void setDown(bool down) { QVERIFY(!m_backend->control("POST", "/__test/diagnostics", QJsonObject{{"down", down}}).isUndefined()); }

    // The numbers show order and loss at once: a gap means that an event got a number and was
    // dropped later.
    static QList<int> seqs(const QJsonObject& batch)
    {
        QList<int> out;
        for (const QJsonValue& e : batch.value("events").toArray())
            out.append(e.toObject().value("seq").toInt());
        return out;
    }

    // Both ends are included: range(1, 3) gives 1, 2, 3.
    static QList<int> range(int from, int to)
    {
        QList<int> out;
        for (int i = from; i <= to; ++i)
            out.append(i);
        return out;
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Qt calls this before each data row as well as before each plain test, so no batch from an
    // earlier one is counted.
    void init() { QVERIFY(!m_backend->control("DELETE", "/__test/diagnostics").isUndefined()); }

    void cleanupTestCase() { m_backend.reset(); }

    // --- rules ------------------------------------------------------------------------------

    void allowList_data()
    {
        // A music-upload or music-player tag lets an entry through whatever its text says.
        // Otherwise the event name decides, or the message when the name is empty: a music prefix
        // passes under any of the tags tried here, while the media-device-initialization text
        // passes only with the mic-init tag.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("eventName");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("desktop room event") << "desktop-room-connect-request" << "desktop-room-connect-request"
                                            << "desktop-room" << false;
        QTest::newRow("desktop event about music") << "[music-upload] picked" << "[music-upload] picked"
                                                   << "desktop-room" << true;
        QTest::newRow("mic warn") << "[mic] protoo-request-send" << "" << "mic" << false;
        QTest::newRow("mic warn, player tag") << "[mic] protoo-request-send" << "" << "music-player" << true;
        QTest::newRow("upload tag") << "anything" << "anything" << "music-upload" << true;
        QTest::newRow("mic-init by name") << "[mic-init] media-device-initialization stage=x"
                                          << "[mic-init] media-device-initialization" << "mic-init" << true;
        QTest::newRow("mic-init by message") << "[mic-init] media-device-initialization" << "" << "mic-init" << true;
        QTest::newRow("mic-init other") << "[mic-init] other" << "[mic-init] other" << "mic-init" << false;
        QTest::newRow("mic-init name, other tag") << "x" << "[mic-init] media-device-initialization" << "mic" << false;
        QTest::newRow("player by message") << "[music-player] stalled" << "" << "socket" << true;
        // The message alone would pass, but a non-empty event name is judged in its place, and
        // room-connect isn't allowed.
        QTest::newRow("name decides over message") << "[music-upload] x" << "room-connect" << "socket" << false;
        QTest::newRow("socket event") << "room-connect-request" << "room-connect-request" << "socket" << false;
    }
    void allowList()
    {
        QFETCH(QString, message);
        QFETCH(QString, eventName);
        QFETCH(QString, tag);
        QFETCH(bool, allowed);
        QCOMPARE(ServerLogger::isAllowedDashboardLog(message, eventName, tag), allowed);
    }

    // Short names such as rp and key count only as the whole key, in either case, while words such
    // as password, token and secret also count inside a longer one. So client_secret is hidden,
    // but rpm, keys and apiKey stay readable.
    void sensitiveKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("sensitive");
        for (const char* k : {"userPassword", "accessToken", "rp", "RP", "fp", "mp", "up", "Key", "KEY",
                              "client_secret", "x-signature", "Authorization", "PASSWORD_HASH"})
            QTest::newRow(k) << QString::fromLatin1(k) << true;
        for (const char* k : {"keyboard", "keys", "apiKey", "name", "roomId", "ps", "rpm", "stage"})
            QTest::newRow(k) << QString::fromLatin1(k) << false;
    }
    void sensitiveKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, sensitive);
        QCOMPARE(redaction::isSensitiveKey(key), sensitive);
    }

    // One map holds a case for each rule, and the result is read as JSON, the form in which event
    // data is posted.
    void safeValueBounds()
    {
        QVariantList hundred;
        for (int i = 0; i < 100; ++i)
            hundred.append(i);
        const QVariantMap data{
            {"userPassword", "p1"},
            {"keyboard", "qwerty"},
            {"Key", "k"},
            {"inner", QVariantMap{{"accessToken", "t"}, {"ok", true}}},
            {"users", QVariantList{QVariantMap{{"rp", "room-pass"}, {"name", "Ali"}}}},
            {"list", hundred},
            {"long", QString(2500, u'x')},
            // The cut at 2000 falls inside the emoji: it must neither split it nor stop the redaction.
            {"longWithEmoji", QStringLiteral("rp=s3cret ") + QString(1989, u'y') + QStringLiteral("\U0001F600 tail")},
            {"deep", nested(8)},
            {"nothing", QVariant::fromValue(nullptr)},
            {"num", 2.5},
            {"json", QJsonObject{{"token", "j"}, {"n", 3}}},
            {"when", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        };
        const QJsonObject safe = QJsonValue::fromVariant(redaction::safeValue(data)).toObject();
        QCOMPARE(safe.value("userPassword").toString(), kRedacted);
        QCOMPARE(safe.value("keyboard").toString(), "qwerty");
        QCOMPARE(safe.value("Key").toString(), kRedacted);
        QCOMPARE(safe.value("inner").toObject().value("accessToken").toString(), kRedacted);
        QCOMPARE(safe.value("inner").toObject().value("ok").toBool(), true);
        const QJsonObject user = safe.value("users").toArray().at(0).toObject();
        QCOMPARE(user.value("rp").toString(), kRedacted);
        QCOMPARE(user.value("name").toString(), "Ali");
        const QJsonArray list = safe.value("list").toArray();
        // The first 60 of the 100 items are kept, so the last is 59. No marker is added for the
        // other 40.
        QCOMPARE(list.size(), 60);
        QCOMPARE(list.last().toInt(), 59);
        QCOMPARE(safe.value("long").toString(), QString(2000, u'x') + "...");
        // "rp=s3cret " has 10 characters, so with 1989 y the emoji's two UTF-16 units sit at 1999
        // and 2000, across the cut; the text ends before it. All 1989 y survive although the
        // marker makes the text longer than 2000, so the length is cut before the secret is
        // replaced.
        QCOMPARE(safe.value("longWithEmoji").toString(), QStringLiteral("rp=<redacted> ") + QString(1989, u'y') + QStringLiteral("..."));
        // A null keeps its key and becomes a JSON null.
        QVERIFY(safe.value("nothing").isNull());
        QCOMPARE(safe.value("num").toDouble(), 2.5);
        // A QJsonObject inside the variant data is walked like a map, so its keys are checked too.
        QCOMPARE(safe.value("json").toObject().value("token").toString(), kRedacted);
        QCOMPARE(safe.value("json").toObject().value("n").toInt(), 3);
        // Only the start is compared, which leaves the form of the fraction and the zone open.
        QVERIFY(safe.value("when").toString().startsWith("2024-01-02T03:04:05"));

        // The data map is level 0; its values sit at level 1, so the 7th nested map is cut.
        QJsonValue v = safe.value("deep");
        int levels = 1;
        // Each turn goes one map deeper. Levels 1 to 6 come back as objects and a string stands at
        // level 7, which ends the loop. The leaf of nested(8) would be in the map at level 9 and
        // isn't reached.
        while (v.isObject()) {
            v = v.toObject().value("n");
            ++levels;
        }
        QCOMPARE(v.toString(), "<max-depth>");
        QCOMPARE(levels, 7);
    }

    void redactText_data()
    {
        // Apart from lone surrogates, everything around a secret must come back exactly as
        // written, with its escapes and percent codes. Redaction therefore can't return a decoded
        // copy of the line; it has to place the marker in the original spelling.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connection query")
            << "connect http://h:9600/socket.io/?name=Ali&rp=s3cret&fp=f1&ps=1&mp=m1&key=k1&token=t0&EIO=4"
            << "connect http://h:9600/socket.io/?name=Ali&rp=<redacted>&fp=<redacted>&ps=1&mp=<redacted>&key=<redacted>"
               "&token=<redacted>&EIO=4";
        // The encoded blank in p%20q belongs to the value, while a real blank ends it here.
        QTest::newRow("case-insensitive") << "RP=abc Password=p%20q UP=z" << "RP=<redacted> Password=<redacted> UP=<redacted>";
        QTest::newRow("query inside a value") << "url=http://h/a?x=1&accessToken=zz&y=2"
                                              << "url=http://h/a?x=1&accessToken=<redacted>&y=2";
        // The escaped quote, the comma and the brace are part of the string, so the value runs to
        // its real closing quote. A bare number is replaced without adding quotes, so the redacted
        // line need not parse as JSON.
        QTest::newRow("json") << "{\"name\":\"x\",\"userPassword\":\"p\\\"q,}\",\"rp\":12,\"n\":{\"token\": \"t\"}}"
                              << "{\"name\":\"x\",\"userPassword\":\"<redacted>\",\"rp\":<redacted>,\"n\":{\"token\": \"<redacted>\"}}";
        // An unquoted value after a colon runs to the comma or brace, so "open sesame" goes as a
        // whole, blank included.
        QTest::newRow("printed map") << "{rp: 1234, name: Ali, secretWord: open sesame}"
                                     << "{rp: <redacted>, name: Ali, secretWord: <redacted>}";
        // The scheme word goes together with the credentials, as stopping at the first blank would
        // leave abc.def readable.
        QTest::newRow("header") << "Authorization: Bearer abc.def" << "Authorization: <redacted>";
        // Here key has no separator after it and keyboard only begins with a key name, so neither
        // starts a pair.
        QTest::newRow("nothing secret") << "Localization key [Settings] not found at 12:30 keyboard=1"
                                        << "Localization key [Settings] not found at 12:30 keyboard=1";
        // An empty value gets no marker, and the & after it isn't taken for the start of one.
        QTest::newRow("empty value") << "rp=&name=x" << "rp=&name=x";
        // The quotes of the inner JSON each carry a backslash. The marker goes between them, so
        // the outer string keeps its escaping.
        QTest::newRow("json inside a json string")
            << "{\"body\":\"{\\\"token\\\":\\\"abc\\\",\\\"name\\\":\\\"x\\\"}\"}"
            << "{\"body\":\"{\\\"token\\\":\\\"<redacted>\\\",\\\"name\\\":\\\"x\\\"}\"}";
        // In the actual text the quote inside the value has three backslashes and the closing one
        // has a single backslash. Only the number of backslashes tells them apart; stopping at the
        // first quote would leave b,c in the log.
        QTest::newRow("escaped quote inside the nested secret")
            << "{\"body\":\"{\\\"rp\\\":\\\"a\\\\\\\"b,c\\\"}\"}" << "{\"body\":\"{\\\"rp\\\":\\\"<redacted>\\\"}\"}";
        QTest::newRow("nested number") << "\"{\\\"rp\\\":1234,\\\"n\\\":1}\"" << "\"{\\\"rp\\\":<redacted>,\\\"n\\\":1}\"";
        QTest::newRow("single-quoted keys") << "{'token': 'abc', 'password':'p q', 'name': 'x'}"
                                            << "{'token': '<redacted>', 'password':'<redacted>', 'name': 'x'}";
        // The encoded forms of = and & work as separators too: abc ends at %26, and %3D stays
        // encoded in the result.
        QTest::newRow("percent-encoded query") << "next=%2Fjoin%3Ftoken%3Dabc%26rp%3Ds3%26name%3DAli"
                                               << "next=%2Fjoin%3Ftoken%3D<redacted>%26rp%3D<redacted>%26name%3DAli";
        QTest::newRow("percent-encoded json") << "d=%7B%22password%22%3A%22pw%22%2C%22n%22%3A1%7D"
                                              << "d=%7B%22password%22%3A%22<redacted>%22%2C%22n%22%3A1%7D";
        QTest::newRow("percent-encoded json with blanks")
            << "GET /x?data=%7B%22token%22%3A%20%22abc%22%2C%20%22n%22%3A%201%7D"
            << "GET /x?data=%7B%22token%22%3A%20%22<redacted>%22%2C%20%22n%22%3A%201%7D";
        // Both %20 and + count as blanks between separator and value. They are skipped and kept,
        // and the marker replaces only what follows them.
        QTest::newRow("percent-encoded pair with a blank") << "/s?q=token%3A%20abc&n=1 rp%3D+p2"
                                                           << "/s?q=token%3A%20<redacted>&n=1 rp%3D+<redacted>";
        // After a colon the value runs over the blank up to the &, so it swallows the second pair:
        // one marker stands for pw, q and the token.
        QTest::newRow("encoded pair where a redacted value ends") << "u=%22password%22%3Apw q=token%3A%20abc&n=1"
                                                                  << "u=%22password%22%3A<redacted>&n=1";
        // Forms that show their pair only once decoded, as often as it was encoded.
        QTest::newRow("encoded blank before an encoded separator, json")
            << "d=%7B%22token%22%20%3A%20%22abc%22%2C%22n%22%3A1%7D"
            << "d=%7B%22token%22%20%3A%20%22<redacted>%22%2C%22n%22%3A1%7D";
        QTest::newRow("form-encoded blanks around an encoded separator") << "q=token+%3A+abc&n=1"
                                                                         << "q=token+%3A+<redacted>&n=1";
        QTest::newRow("encoded blanks around an encoded separator") << "q=token%20%3A%20abc&n=1"
                                                                    << "q=token%20%3A%20<redacted>&n=1";
        // %253D becomes %3D and then =, so the pair appears only after two decodings. The marker
        // still lands in the double-encoded text, and %2526 ends the value in the same way.
        QTest::newRow("double-encoded pair") << "next=%252Fjoin%253Ftoken%253Dabc%2526n%253D1"
                                             << "next=%252Fjoin%253Ftoken%253D<redacted>%2526n%253D1";
        QTest::newRow("triple-encoded pair") << "next=%25253Frp%25253Ds3%252526n" << "next=%25253Frp%25253D<redacted>%252526n";
        // As in the plain header, the scheme and the credentials go together, here up to the &
        // that ends the query value.
        QTest::newRow("encoded authorization header") << "h=authorization%3A%20Bearer%20abc.def&n=1"
                                                      << "h=authorization%3A%20<redacted>&n=1";
        // Decoding gives c=d%e and keyboard=1, neither with a secret key, so the line must return
        // in its encoded spelling.
        QTest::newRow("encoded text that holds no secret") << "q=a%20b+c%3Dd%25e&keyboard%3D1"
                                                           << "q=a%20b+c%3Dd%25e&keyboard%3D1";
        // A JSON string holding JSON that holds a JSON string with the secret.
        const auto quoted = [](const QString& text) {
            // QJsonDocument takes only an array or object at the top, so the text is put into a
            // one-item array and the brackets are cut off. What remains is a JSON string with
            // quotes and escapes: a"b becomes "a\"b".
            const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
            return QString::fromUtf8(list.mid(1, list.size() - 2));
        };
        // Each quoted() call escapes the quotes once more, so a quote of the innermost JSON has
        // three backslashes in the final text.
        const auto twoDeep = [&](const QString& innermost) {
            return "{\"outer\":" + quoted("{\"inner\":" + quoted(innermost) + "}") + "}";
        };
        QTest::newRow("json two strings deep") << twoDeep(R"({"token": "abc","n":"x"})")
                                               << twoDeep(R"({"token": "<redacted>","n":"x"})");
        // The quote inside the secret starts with one backslash and ends up with seven, while the
        // closing quote has three. The value must end at the latter.
        QTest::newRow("escaped quote in a secret two strings deep") << twoDeep("{\"rp\":\"a\\\"b,c\"}")
                                                                    << twoDeep(R"({"rp":"<redacted>"})");
        // In free text a short key must be a whole word: rpx only begins with one, and mykey and
        // xrp only end with one.
        QTest::newRow("key inside a longer word is not cut") << "mykey=1 rpx=2 xrp=3" << "mykey=1 rpx=2 xrp=3";
        // Text with an unpaired surrogate (a JSON "\ud800" escape) is still searched; the surrogate
        // itself is written as U+FFFD.
        QTest::newRow("lone high surrogate") << QString(QStringLiteral("x") + QChar(0xD800) + QStringLiteral(" token=abc&rp=p"))
                                             << QString(QStringLiteral("x") + QChar::ReplacementCharacter + QStringLiteral(" token=<redacted>&rp=<redacted>"));
        QTest::newRow("lone low surrogate in json") << QString(QStringLiteral("{\"n\":\"") + QChar(0xDC00) + QStringLiteral("\",\"password\":\"pw\"}"))
                                                    << QString(QStringLiteral("{\"n\":\"") + QChar::ReplacementCharacter + QStringLiteral("\",\"password\":\"<redacted>\"}"));
    }
    void redactText()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(redaction::redactText(line), expected);
    }

    void consoleUsesTheSameRedaction()
    {
        QStringList lines;
        const ConsoleSink previous = setConsoleSink([&](const QString& l) { lines.append(l); });
        // This changes consolePrint for the whole process, so both the filter and the sink have to
        // be undone before the test ends.
        ServerLog::installConsoleRedaction();
        consolePrint("joining ?roomId=5&rp=hunter2&name=Ali");
        consolePrint("{\"password\":\"pw\",\"roomId\":\"5\"}");
        // The restore comes before the compare because a failing QCOMPARE returns at once. The
        // sink would then stay installed with a reference to the local list, which no longer
        // exists.
        setConsoleFilter({});
        setConsoleSink(previous);
        QCOMPARE(lines, QStringList({"joining ?roomId=5&rp=<redacted>&name=Ali",
                                     "{\"password\":\"<redacted>\",\"roomId\":\"5\"}"}));
    }

    void micInitializationMessage_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("expected");
        const QString head = "[mic-init] media-device-initialization stage=start ";
        // With both a label and a device id, the label is shown.
        QTest::newRow("full") << QVariantMap{{"microphonePermission", "granted"},
                                             {"audioInputsCount", 2},
                                             {"hasAudioInput", true},
                                             {"selectedAudioInput", QVariantMap{{"label", "USB Mic"}, {"deviceId", "d1"}}},
                                             {"error", "NotAllowed"}}
                              << head + "permission=granted audioInputs=2 hasAudioInput=true selectedAudioInput=USB Mic error=NotAllowed";
        // Missing fields print as "-", but a missing error leaves out its whole part.
        QTest::newRow("empty") << QVariantMap{}
                               << head + "permission=- audioInputs=- hasAudioInput=- selectedAudioInput=-";
        // An empty label counts as missing, so the device id takes its place. An empty error is
        // left out like a missing one.
        QTest::newRow("device id when no label")
            << QVariantMap{{"selectedAudioInput", QVariantMap{{"label", ""}, {"deviceId", "default"}}}, {"error", ""}}
            << head + "permission=- audioInputs=- hasAudioInput=- selectedAudioInput=default";
        // A label of 60 characters is cut to 48 and then gets three dots, 51 in all.
        QTest::newRow("long label") << QVariantMap{{"selectedAudioInput", QVariantMap{{"label", QString(60, u'L')}}}}
                                    << head + "permission=- audioInputs=- hasAudioInput=- selectedAudioInput="
                                           + QString(48, u'L') + "...";
        // Label and id are read only from a map; a plain string counts as no input.
        QTest::newRow("input not a map") << QVariantMap{{"selectedAudioInput", "USB"}}
                                         << head + "permission=- audioInputs=- hasAudioInput=- selectedAudioInput=-";
    }
    void micInitializationMessage()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, expected);
        QCOMPARE(ServerLogger::micInitializationMessage(data, "start"), expected);
    }

    void smallRules()
    {
        // The wait doubles with each failure, 2, 4, 8, 16, and is capped at 30, where the fifth
        // would give 32. No failures means no wait, and a count of 40 still gives the cap, so the
        // doubling must not overflow.
        QCOMPARE(QList<int>({ServerLogger::backoffSeconds(0), ServerLogger::backoffSeconds(1),
                             ServerLogger::backoffSeconds(2), ServerLogger::backoffSeconds(3),
                             ServerLogger::backoffSeconds(4), ServerLogger::backoffSeconds(5),
                             ServerLogger::backoffSeconds(40)}),
                 QList<int>({0, 2, 4, 8, 16, 30, 30}));
        // The text is trimmed and then gets the prefix, unless it already has it, so applying the
        // rule twice changes nothing.
        QCOMPARE(ServerLogger::desktopTag(" room "), "desktop-room");
        QCOMPARE(ServerLogger::desktopTag("desktop-room"), "desktop-room");
        QCOMPARE(ServerLogger::normalizeBaseAddress(" http://h:9710/// "), "http://h:9710");

        const QRegularExpression id("^sl-[0-9a-z]+-[0-9a-z]{6}$");
        const QString a = ServerLogger::createSessionId();
        QVERIFY2(id.match(a).hasMatch(), qPrintable(a));
        // The middle part is the time in microseconds: it reads back as a time of today.
        const qint64 micros = a.section('-', 1, 1).toLongLong(nullptr, 36);
        // Dividing by 1000 turns microseconds into milliseconds; less than a minute may lie
        // between the two readings.
        QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QVERIFY(ServerLogger::createSessionId() != a);
    }

    void fileInfoAndSnapshot()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Song.Name.MP3");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("12345");
        // Closing writes the buffered bytes out. Without it the size on disk could still be 0 when
        // fileInfo reads it.
        f.close();
        // The extension is what follows the last dot, in lower case, while the file name keeps its
        // spelling.
        QCOMPARE(MusicUploadLog::fileInfo(path),
                 QVariantMap({{"fileName", "Song.Name.MP3"}, {"extension", "mp3"}, {"exists", true}, {"sizeBytes", 5}}));
        // Backslashes separate folders on every platform, and the dot in the folder a.b must not
        // yield an extension. A file that doesn't exist has no sizeBytes entry at all, rather than
        // a size of 0.
        QCOMPARE(MusicUploadLog::fileInfo("C:\\music\\a.b\\noext"),
                 QVariantMap({{"fileName", "noext"}, {"extension", ""}, {"exists", false}}));
        QCOMPARE(MusicUploadLog::fileInfo(dir.filePath("gone.")),
                 QVariantMap({{"fileName", "gone."}, {"extension", ""}, {"exists", false}}));
        // A folder is not a file to upload.
        QCOMPARE(MusicUploadLog::fileInfo(dir.path()).value("exists").toBool(), false);

        QCOMPARE(MusicUploadLog::safeSnapshot([] { return QVariantMap{{"a", 1}}; }), QVariantMap({{"a", 1}}));
        QCOMPARE(MusicUploadLog::safeSnapshot([] { return QVariantMap{}; }), QVariantMap());
        // The snapshot comes as a callback so that an exception thrown while gathering it can be
        // caught. Its text becomes data to log and doesn't reach the caller.
        QCOMPARE(MusicUploadLog::safeSnapshot([]() -> QVariantMap { throw std::runtime_error("player gone"); }),
                 QVariantMap({{"snapshotError", "player gone"}}));
    }

    // --- against the endpoint ---------------------------------------------------------------

    void offUntilActivated()
    {
        // No base address is set here, which leaves the logger disabled: activate() has no effect
        // and submit() drops its event.
        ServerLogger::Options off;
        ServerLogger disabled(off);
        QVERIFY(!disabled.isEnabled());
        disabled.activate();
        disabled.submit(musicEvent("x"));
        QVERIFY(!disabled.isActive());
        QCOMPARE(disabled.queuedCount(), 0);

        auto logger = makeLogger();
        QVERIFY(logger->isEnabled());
        // Being enabled isn't enough: until activate() is called, events are dropped and not kept
        // for later.
        logger->submit(musicEvent("before activation"));
        QCOMPARE(logger->queuedCount(), 0);
        logger->activate();
        logger->submit(musicEvent("after"));
        QCOMPARE(logger->queuedCount(), 1);
        QFuture<void> done = logger->flush();
        // flush() returns before the post is done. QTRY_VERIFY runs the event loop while it waits,
        // which the network reply needs to arrive.
        QTRY_VERIFY(done.isFinished());
        const QList<QJsonObject> sent = batches();
        QCOMPARE(sent.size(), 1);
        // Dropped events take no number.
        QCOMPARE(seqs(sent.first()), QList<int>{1});
    }

    void batchCarriesRedactedDataAndContext()
    {
        auto logger = makeLogger();
        logger->activate();
        logger->setUserContext("u1", "Ali");
        // An empty id keeps the one set before, so the context ends up with u1 and the new name.
        logger->setUserContext("", "Ali B");
        logger->setRoomContext("r1", QString("Lounge"), true);

        // The marks S1- to S6- let the last check search the whole batch for leaks. The keyboard
        // entry must stay readable, which shows that redaction isn't hiding everything.
        logger->submit(musicEvent("start", {{"userPassword", "S1-pw"},
                                            {"accessToken", "S2-tok"},
                                            {"rp", "S3-room"},
                                            {"keyboard", "kb"},
                                            {"Key", "S4-key"},
                                            {"url", "http://h/up?token=S5-url&n=1"}}));
        // This entry and the mic warning after it fail the allow-list, so three of the five are
        // queued. The last two pass by their music-player tag.
        logger->submit({"event", "desktop-room-connect-request", {}, "desktop-room", "desktop-room-connect-request", {}, {}});
        logger->submit({"warn", "[mic] protoo-request-send", {}, "mic", {}, {}, {}});
        logger->submit({"warn", "[mic] protoo-request-send", {}, "music-player", {}, {}, {}});
        logger->submit({"error", "[music-player] failed", {}, "music-player", {}, "decoder rp=S6-err", "at play()"});
        QCOMPARE(logger->queuedCount(), 3);

        QFuture<void> done = logger->flush();
        QTRY_VERIFY(done.isFinished());
        QCOMPARE(logger->failureCount(), 0);

        // Read directly, because batches() keeps only the bodies and the content type is checked
        // too.
        const QJsonArray raw = m_backend->control("GET", "/__test/diagnostics").toObject().value("batches").toArray();
        QCOMPARE(raw.size(), 1);
        QVERIFY(raw.at(0).toObject().value("contentType").toString().startsWith("application/json"));
        const QJsonObject batch = raw.at(0).toObject().value("body").toObject();
        QCOMPARE(batch.value("sessionId").toString(), logger->sessionId());

        const QJsonObject context = batch.value("context").toObject();
        QCOMPARE(context.value("sessionId").toString(), logger->sessionId());
        QCOMPARE(context.value("user").toObject(), QJsonObject({{"id", "u1"}, {"name", "Ali B"}}));
        QCOMPARE(context.value("room").toObject(), QJsonObject({{"id", "r1"}, {"name", "Lounge"}, {"isMeeting", true}}));
        const QJsonObject device = context.value("device").toObject();
        QVERIFY(!device.value("platform").toString().isEmpty());
        QVERIFY(device.contains("locale") && device.contains("timezone") && device.contains("model")
                && device.contains("osVersion"));
        QVERIFY(context.value("app").toObject().contains("version"));

        const QJsonArray events = batch.value("events").toArray();
        QCOMPARE(events.size(), 3);
        const QJsonObject first = events.at(0).toObject();
        QCOMPARE(first.value("seq").toInt(), 1);
        QCOMPARE(first.value("level").toString(), "event");
        QCOMPARE(first.value("tag").toString(), "music-upload");
        QCOMPARE(first.value("eventName").toString(), "[music-upload] start");
        QCOMPARE(first.value("message").toString(), "[music-upload] start");
        // Optional fields without a value are left out, not sent as empty strings; the same goes
        // for eventName and attrs in the warning below.
        QVERIFY(!first.contains("error") && !first.contains("stackTrace"));
        // UTC time with exactly six digits for the fraction.
        const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z$");
        QVERIFY2(iso.match(first.value("timestamp").toString()).hasMatch(), qPrintable(first.value("timestamp").toString()));
        const QJsonObject attrs = first.value("attrs").toObject();
        QCOMPARE(attrs.value("userPassword").toString(), kRedacted);
        QCOMPARE(attrs.value("accessToken").toString(), kRedacted);
        QCOMPARE(attrs.value("rp").toString(), kRedacted);
        QCOMPARE(attrs.value("Key").toString(), kRedacted);
        QCOMPARE(attrs.value("keyboard").toString(), "kb");
        QCOMPARE(attrs.value("url").toString(), "http://h/up?token=<redacted>&n=1");

        const QJsonObject warn = events.at(1).toObject();
        QCOMPARE(warn.value("seq").toInt(), 2);
        QCOMPARE(warn.value("level").toString(), "warn");
        QVERIFY(!warn.contains("eventName") && !warn.contains("attrs"));

        const QJsonObject error = events.at(2).toObject();
        QCOMPARE(error.value("seq").toInt(), 3);
        QCOMPARE(error.value("error").toString(), "decoder rp=<redacted>");
        QCOMPARE(error.value("stackTrace").toString(), "at play()");

        // Nothing secret anywhere in what was sent.
        const QByteArray wire = QJsonDocument(batch).toJson();
        // This also covers parts that no check above looks at one by one, such as the context.
        QVERIFY2(!wire.contains("S1-") && !wire.contains("S2-") && !wire.contains("S3-") && !wire.contains("S4-")
                     && !wire.contains("S5-") && !wire.contains("S6-"),
                 wire.constData());
    }

    void batchesOfAtMost120()
    {
        auto logger = makeLogger();
        logger->activate();
        // The loop doesn't return to the event loop, so the first post is still under way when the
        // queue reaches 120 again, and no second one starts.
        for (int i = 0; i < 250; ++i)
            logger->submit(musicEvent(QString::number(i)));
        // The 120th event started a flush on its own.
        QTRY_COMPARE(batches().size(), 1);
        // 250 less the 120 already taken leaves 130. The end of one post doesn't start the next,
        // so they stay until flush() is called.
        QCOMPARE(logger->queuedCount(), 130);

        // One flush sends at most one batch, here 120 of the 130, and the next sends the last 10.
        // Waiting in between keeps the second call from meeting a post that is still running.
        QFuture<void> second = logger->flush();
        QTRY_VERIFY(second.isFinished());
        QFuture<void> third = logger->flush();
        QTRY_VERIFY(third.isFinished());
        QCOMPARE(logger->queuedCount(), 0);

        const QList<QJsonObject> sent = batches();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(seqs(sent.at(0)), range(1, 120));
        QCOMPARE(seqs(sent.at(1)), range(121, 240));
        QCOMPARE(seqs(sent.at(2)), range(241, 250));
    }

    void timerFlushesByItself()
    {
        // One event is far below a full batch and flush() isn't called, so only the 150 ms timer
        // can send it.
        auto logger = makeLogger(150);
        logger->activate();
        logger->submit(musicEvent("tick"));
        QTRY_COMPARE_WITH_TIMEOUT(batches().size(), 1, 3000);
        QCOMPARE(logger->queuedCount(), 0);
    }

    void backsOffWhileDownAndDeliversAfter()
    {
        // At 60 ms a unit, the waits of 2, 4 and 8 units take 120, 240 and 480 ms, long enough to
        // measure and short enough for a test.
        const int unit = 60;
        auto logger = makeLogger(600000, unit);
        logger->activate();
        setDown(true);
        for (int i = 0; i < 5; ++i)
            logger->submit(musicEvent(QString::number(i)));

        QElapsedTimer clock;
        // In back-off units, by the number of failures before the attempt, as backoffSeconds gives
        // them for 0, 1 and 2.
        const QList<int> expectedWaits = {0, 2, 4};
        for (int attempt = 0; attempt < 3; ++attempt) {
            clock.start();
            QFuture<void> f = logger->flush();
            // Without a wait the batch leaves the queue at once; during a wait it is still there.
            QCOMPARE(logger->queuedCount(), attempt == 0 ? 0 : 5);
            if (attempt > 0) {
                // A flush during the back-off wait does nothing.
                QFuture<void> other = logger->flush();
                // The refused flush hands back a finished future, so its caller doesn't wait for
                // the one that is backing off.
                QVERIFY(other.isFinished());
                QCOMPARE(logger->queuedCount(), 5);
            }
            QTRY_VERIFY(f.isFinished());
            // Only the lower bound is checked, as the time beyond it depends on the machine.
            QVERIFY2(clock.elapsed() >= expectedWaits.at(attempt) * unit,
                     qPrintable(QString("attempt %1 took %2 ms").arg(attempt).arg(clock.elapsed())));
            QCOMPARE(logger->failureCount(), attempt + 1);
            // A failed post puts its five events back into the queue, so the next attempt carries
            // them again.
            QCOMPARE(logger->queuedCount(), 5);
        }
        // Three attempts made three posts, which shows that the flushes during the waits sent
        // nothing.
        QCOMPARE(m_backend->control("GET", "/__test/diagnostics").toObject().value("rejected").toInt(), 3);
        QVERIFY(batches().isEmpty());

        setDown(false);
        // The texts count from 0 and the sequence numbers from 1, so these two become 6 and 7 and
        // join the five that failed.
        logger->submit(musicEvent("5"));
        logger->submit(musicEvent("6"));
        clock.start();
        QFuture<void> f = logger->flush();
        QTRY_VERIFY(f.isFinished());
        // After three failures the wait is 8 units.
        QVERIFY2(clock.elapsed() >= 8 * unit, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(logger->failureCount(), 0);
        const QList<QJsonObject> sent = batches();
        QCOMPARE(sent.size(), 1);
        // The failed events come first, in their order.
        QCOMPARE(seqs(sent.first()), range(1, 7));

        // A success resets the back-off: the next batch goes out without a wait.
        logger->submit(musicEvent("7"));
        f = logger->flush();
        QCOMPARE(logger->queuedCount(), 0);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(batches().size(), 2);
    }

    void queueStaysBoundedWhileDown()
    {
        auto logger = makeLogger(600000, 5);
        logger->activate();
        setDown(true);
        // The 120th event starts a post that takes 1 to 120 out of the queue. Of the 3080 that
        // follow, 3000 fit, so the oldest 80, numbers 121 to 200, are dropped during the loop.
        for (int i = 0; i < 3200; ++i) {
            logger->submit(musicEvent(QString::number(i)));
            QVERIFY(logger->queuedCount() <= ServerLogger::kMaxQueue);
        }
        // 120 are out in the failing post; the oldest of the rest were dropped to make room.
        QCOMPARE(logger->queuedCount(), 3000);
        QTRY_COMPARE(logger->failureCount(), 1);
        // Putting the failed 120 back would make 3120. They are the oldest, so they are the ones
        // to go, and number 201 is now at the head.
        QCOMPARE(logger->queuedCount(), 3000);

        setDown(false);
        // Waits two units first, 10 ms here, because of the one failure.
        QFuture<void> f = logger->flush();
        QTRY_VERIFY(f.isFinished());
        const QList<QJsonObject> sent = batches();
        QCOMPARE(sent.size(), 1);
        // The newest 3000 events survive: 201 to 3200.
        QCOMPARE(seqs(sent.first()), range(201, 320));
        QCOMPARE(logger->queuedCount(), 3000 - 120);
    }

    // The process-wide front: set up from the system settings, activated by the desktop calls.
    void processWideLog()
    {
        SystemSettings settings;
        settings.setLogPort(m_backend->logPort());
        // The log port has to be in the settings before ServerLog is used for its logger, as its
        // address comes from there.
        SystemSettings::setInstance(settings);

        QVERIFY(ServerLog::isEnabled());
        // A plain event doesn't activate the logger, so it is dropped.
        ServerLog::event("[music-upload] too early", "music-upload");
        QVERIFY(!ServerLog::logger()->isActive());
        QCOMPARE(ServerLog::logger()->queuedCount(), 0);

        // The call activates the logger even though its own entry fails the allow-list, which is
        // why the queue is still empty afterwards.
        ServerLog::desktopEvent("desktop-room-connect-request", {{"roomId", "5"}}, "desktop-room");
        QVERIFY(ServerLog::logger()->isActive());
        QCOMPARE(ServerLog::logger()->queuedCount(), 0);

        // Both contexts are set before the first event that gets queued, so whichever batch
        // carries it has them.
        ServerLog::setUserContext("u9", "Sara");
        ServerLog::setRoomContext("r9", QString("Hall"));
        // The tag "room" becomes desktop-room, which alone wouldn't pass; the music prefix in the
        // event name lets it through.
        ServerLog::desktopEvent("[music-upload] chosen", {{"rp", "secret-room"}}, "room");
        MusicUploadLog::warn("slow", {{"ms", 4000}, {"mp", "meeting-pass"}});
        ServerLog::micInitialization({{"audioInputsCount", 1}}, "enumerated");

        QList<QJsonObject> events;
        QJsonObject context;
        // No flush() is called: the logger sends by itself, and the three events may come in more
        // than one batch. Each poll therefore gathers from all batches and clears the list first,
        // or events already seen would be counted again.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     events.clear();
                                     for (const QJsonObject& b : batches()) {
                                         context = b.value("context").toObject();
                                         for (const QJsonValue& e : b.value("events").toArray())
                                             events.append(e.toObject());
                                     }
                                     return events.size() == 3;
                                 }()),
                                 10000);
        QCOMPARE(context.value("user").toObject(), QJsonObject({{"id", "u9"}, {"name", "Sara"}}));
        QCOMPARE(context.value("room").toObject(), QJsonObject({{"id", "r9"}, {"name", "Hall"}}));

        QCOMPARE(events.at(0).value("tag").toString(), "desktop-room");
        QCOMPARE(events.at(0).value("attrs").toObject().value("rp").toString(), kRedacted);

        QCOMPARE(events.at(1).value("level").toString(), "warn");
        QCOMPARE(events.at(1).value("tag").toString(), "music-upload");
        QCOMPARE(events.at(1).value("message").toString(), "[music-upload] slow");
        // warn() adds its stage to the data, and the data is redacted here as for any other event,
        // so mp is hidden.
        QCOMPARE(events.at(1).value("attrs").toObject(),
                 QJsonObject({{"stage", "slow"}, {"ms", 4000}, {"mp", kRedacted}}));

        QCOMPARE(events.at(2).value("tag").toString(), "mic-init");
        QCOMPARE(events.at(2).value("eventName").toString(), "[mic-init] media-device-initialization");
        QVERIFY(events.at(2).value("message").toString().startsWith(
            "[mic-init] media-device-initialization stage=enumerated permission=- audioInputs=1"));
        // The stage and the given data also travel as attrs, while the message holds the readable
        // summary in which missing fields show as "-".
        QCOMPARE(events.at(2).value("attrs").toObject(), QJsonObject({{"stage", "enumerated"}, {"audioInputsCount", 1}}));
    }
};

// Runs the tests under a QCoreApplication: no display is needed, and the event loop for timers and
// network replies is there. The moc include that follows is needed because a class with Q_OBJECT
// is defined in a source file.
QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_core_diagnostics.moc"
