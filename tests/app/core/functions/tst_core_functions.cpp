/*
 * Checks the result type, the lenient JSON readers, the console output path, URL joining and the
 * backend settings against fixed inputs. Most cases are tables: a slot ending in _data adds the
 * rows, and Qt Test then runs the slot of the same name once for each row, which fetches its
 * columns by name. The console sink, filter and debug switch, like the environment variables, are
 * shared by the whole process. A slot that changes them therefore puts them back or clears them
 * before it ends.
 */
#include "core/constants/system_settings.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/result.h"
#include "core/functions/url_join.h"

#include <QtCore/QPromise>

#include <limits>
#include <QtTest/QTest>

class TestCoreFunctions : public QObject {
    Q_OBJECT
private slots:
    void resultFoldAndMap()
    {
        const auto ok = Result<int>::success(4);
        const auto bad = Result<int>::failure(QStringLiteral("boom"));
        // fold takes the failure handler first and the success handler second. The success 4 gives
        // 4 * 2 = 8 here, and the failure below gives the length of "boom", which is also 4.
        QCOMPARE(ok.fold([](const QString&) { return -1; }, [](int v) { return v * 2; }), 8);
        QCOMPARE(bad.fold([](const QString& e) { return int(e.size()); }, [](int v) { return v; }), 4);
        const auto mapped = ok.map([](int v) { return QString::number(v); });
        QVERIFY(mapped.isSuccess());
        QCOMPARE(mapped.value(), QStringLiteral("4"));
        // Mapping a failure still yields a result of the mapped type, and the failure text must
        // come through unchanged.
        const auto mappedBad = bad.map([](int v) { return v + 1; });
        QVERIFY(mappedBad.isFailure());
        QCOMPARE(mappedBad.error(), QStringLiteral("boom"));
        // A text value is not confused with the failure text.
        const auto text = Result<QString>::success(QStringLiteral("x"));
        QVERIFY(text.isSuccess());
    }

    void continuationOfADestroyedContextIsSkipped()
    {
        // A holder may close while its request is still running: its continuation must not run
        // and nothing may abort.
        QPromise<int> promise;
        promise.start();
        auto* context = new QObject;
        bool ran = false;
        // With a context object, the continuation is bound to the lifetime of that object as well
        // as to the future. It is attached while the promise is unfinished, so it is still pending
        // when the context goes.
        promise.future().then(context, [&](int) { ran = true; });
        // The context must go before the result is added: the other order would test an ordinary
        // delivery.
        delete context;
        promise.addResult(1);
        promise.finish();
        // Runs the event loop for a moment, so a continuation that was wrongly queued would get
        // its chance to set the flag while the flag is still in scope.
        QTest::qWait(10);
        QVERIFY(!ran);
    }

    // The slot reads each value with -1 as the fallback, so a row expecting -1 says that the value
    // was refused. No accepted row has that result.
    void lenientInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QJsonValue(12) << 12;
        // 12.9 gives 12 and the text "7.5" gives 7, so fractions are cut off, not rounded.
        QTest::newRow("fraction truncates") << QJsonValue(12.9) << 12;
        QTest::newRow("numeric text") << QJsonValue(" 42 ") << 42;
        QTest::newRow("text fraction") << QJsonValue("7.5") << 7;
        QTest::newRow("bool") << QJsonValue(true) << 1;
        QTest::newRow("garbage text") << QJsonValue("abc") << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << -1;
        QTest::newRow("huge") << QJsonValue(1e30) << -1;
        // QString's own conversion to double accepts "nan", so a successful parse is not enough:
        // the result must also be checked before it is turned into an integer.
        QTest::newRow("nan text") << QJsonValue("nan") << -1;
    }
    void lenientInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QCOMPARE(json::toInt(value, -1), expected);
    }

    // Numbers near the ends of the 64-bit range: 2^63 rounds from text or JSON to a double that does
    // not fit, and must not wrap to the most negative number; the integers below it that the
    // document holds exactly are read as themselves.
    void lenientInt64Bounds_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<qint64>("expected");
        // One more than the largest qint64, so the fallback is due. The next row, one lower, must
        // come back exactly although it rounds to this same value as a double.
        QTest::newRow("2^63 as a number") << QByteArray(R"({"order":9223372036854775808})") << qint64(-1);
        QTest::newRow("int64 max as a number stays exact") << QByteArray(R"({"order":9223372036854775807})")
                                                           << std::numeric_limits<qint64>::max();
        QTest::newRow("2^63 as text") << QByteArray(R"({"order":"9223372036854775808"})") << qint64(-1);
        QTest::newRow("int64 max as text stays exact") << QByteArray(R"({"order":"9223372036854775807"})")
                                                       << std::numeric_limits<qint64>::max();
        QTest::newRow("-2^63 fits") << QByteArray(R"({"order":-9223372036854775808})")
                                    << std::numeric_limits<qint64>::min();
        QTest::newRow("below -2^63") << QByteArray(R"({"order":-1e19})") << qint64(-1);
        // Doubles just below 2^63 are 1024 apart, so this is 2^63 - 1024, the last one before the
        // limit. It guards against a range check that refuses too much.
        QTest::newRow("largest double below 2^63") << QByteArray(R"({"order":9223372036854774784})")
                                                   << qint64(9223372036854774784LL);
        QTest::newRow("2^31 does not fit an int but fits 64 bits") << QByteArray(R"({"order":2147483648})")
                                                                   << qint64(2147483648LL);
    }
    void lenientInt64Bounds()
    {
        QFETCH(QByteArray, payload);
        QFETCH(qint64, expected);
        const QJsonObject o = json::parseObject(payload);
        QCOMPARE(json::readInt64(o, QStringLiteral("order"), -1), expected);
        // The 32-bit reader refuses what does not fit in 32 bits.
        const int narrow = json::readInt(o, QStringLiteral("order"), -1);
        // The expected narrow value follows from the wide one: 2147483648 is one above the largest
        // int and gives -1, while an expected -1 is in range and stays -1.
        QCOMPARE(narrow, expected >= std::numeric_limits<int>::min() && expected <= std::numeric_limits<int>::max()
                             ? int(expected) : -1);
    }

    // The fallbacks are "dflt" for text and true for the flag. Null and the array have no text or
    // truth value of their own, so those rows expect both fallbacks.
    void lenientStringAndBool_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("flag");
        QTest::newRow("string") << QJsonValue("true") << "true" << true;
        QTest::newRow("integral number") << QJsonValue(5.0) << "5" << true;
        // A 13-digit number must be written with all its digits. Exponent notation or lost digits
        // would turn it into a different id.
        QTest::newRow("big id") << QJsonValue(double(1700000000123LL)) << "1700000000123" << true;
        QTest::newRow("zero") << QJsonValue(0) << "0" << false;
        QTest::newRow("bool false") << QJsonValue(false) << "false" << false;
        QTest::newRow("text zero") << QJsonValue("0") << "0" << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "dflt" << true;
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "dflt" << true;
    }
    void lenientStringAndBool()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(bool, flag);
        QCOMPARE(json::toString(value, QStringLiteral("dflt")), text);
        QCOMPARE(json::toBool(value, true), flag);
    }

    void readersOnObjects()
    {
        // Each field has a type that needs care: a number written as text, a list of mixed values,
        // and a number where an object is asked for.
        const QJsonObject o = json::parseObject(R"({"n":"3","list":["a",1,null],"obj":5})");
        QCOMPARE(json::readInt(o, "n"), 3);
        QCOMPARE(json::readInt(o, "missing", 9), 9);
        // The number 1 is turned into text, while null has no text and is left out, so three
        // elements give two strings.
        QCOMPARE(json::readStringList(o, "list"), QStringList({"a", "1"}));
        QVERIFY(json::readObject(o, "obj").isEmpty());
        // Starts as true so that the first call has to clear it. An array is valid JSON but not an
        // object, and it is reported as a failure just like broken text.
        bool ok = true;
        QVERIFY(json::parseObject("[1,2]", &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(json::parseObject("{bad", &ok).isEmpty());
        QVERIFY(!ok);
    }

    void consoleSinkAndFilter()
    {
        QStringList lines;
        // The previous sink is kept to be put back. The new one refers to a local list, so it must
        // not stay installed after the slot returns.
        auto old = setConsoleSink([&](const QString& l) { lines.append(l); });
        setConsoleFilter([](const QString& l) { return QString(l).replace(QStringLiteral("secret"), QStringLiteral("<redacted>")); });
        consolePrint(QStringLiteral("password=secret"));
        // A payload of a megabyte is cut before the filter runs over it.
        qsizetype filtered = 0;
        setConsoleFilter([&](const QString& l) { filtered = l.size(); return l; });
        consolePrint(QStringLiteral("msg row: ") + QString(1 << 20, QLatin1Char('x')));
        setConsoleFilter({});
        setConsoleSink(old);
        // The checks come after the console is restored because a failing QCOMPARE leaves the slot
        // at once and would skip the clean-up.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("password=<redacted>"));
        // The cut keeps 8192 characters, and the bound leaves some room above that.
        QVERIFY(filtered < 9000);
        QVERIFY(lines.last().startsWith(QStringLiteral("msg row: xxx")));
        // The prefix has 9 characters and the payload 1048576, so 1048585 - 8192 = 1040393
        // characters are reported as dropped.
        QVERIFY(lines.last().endsWith(QStringLiteral("... (%1 more characters)").arg((1 << 20) + 9 - 8192)));
    }

    // Detail lines reach the console only while debug output is on (debug builds, or an optimised
    // build started with MORVEX_DEBUG_CONSOLE=1); when on they pass the same filter as the rest.
    void consoleDebugFollowsItsSwitch()
    {
#ifndef NDEBUG
        QVERIFY(consoleDebugEnabled());
#endif
        // Remembers the state found at the start, which depends on the build and the environment,
        // so that it can be restored below.
        const bool wasOn = consoleDebugEnabled();
        QStringList lines;
        auto old = setConsoleSink([&](const QString& l) { lines.append(l); });
        setConsoleFilter([](const QString& l) { return QString(l).replace(QStringLiteral("secret"), QStringLiteral("<redacted>")); });
        setConsoleDebugEnabled(false);
        consoleDebug(QStringLiteral("chat init called"));
        consolePrint(QStringLiteral("a warning"));
        setConsoleDebugEnabled(true);
        consoleDebug(QStringLiteral("token secret"));
        setConsoleDebugEnabled(wasOn);
        setConsoleFilter({});
        setConsoleSink(old);
        // The detail line sent while the switch was off is missing, the ordinary line went through
        // regardless of it, and the later detail line was redacted.
        QCOMPARE(lines, (QStringList{"a warning", "token <redacted>"}));
    }

    void urlJoining_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no slashes") << "http://h:9600" << "room/info" << QStringList{} << "http://h:9600/room/info";
        QTest::newRow("both slashes") << "http://h:9600/" << "//room" << QStringList{} << "http://h:9600/room";
        QTest::newRow("query kept") << "http://h:9600" << "/global/image?name=logo" << QStringList{} << "http://h:9600/global/image?name=logo";
        // A segment is data, not path syntax: its slashes, question mark and hash are encoded, so
        // it can neither add a level nor start a query. The path argument, in contrast, keeps its
        // query as in the row above.
        QTest::newRow("segment encoded") << "https://h" << "/room" << QStringList{"a/../b?x#y"} << "https://h/room/a%2F..%2Fb%3Fx%23y";
        QTest::newRow("arabic segment") << "http://h" << "/chat/" << QStringList{QString::fromUtf8("غرفة 1")} << "http://h/chat/%D8%BA%D8%B1%D9%81%D8%A9%201";
        QTest::newRow("two segments") << "http://h" << "/a" << QStringList{"x", "%"} << "http://h/a/x/%25";
        // A dot segment would be removed on the way out and the request would go to the parent.
        QTest::newRow("dot-dot segment") << "http://h" << "/member" << QStringList{"u1", "moments", ".."} << "";
        // One dot segment makes the whole join fail with an empty URL, wherever it stands in the
        // list.
        QTest::newRow("dot segment") << "http://h" << "/member" << QStringList{".", "moments"} << "";
        QTest::newRow("three dots are a name") << "http://h" << "/m" << QStringList{"..."} << "http://h/m/...";
        QTest::newRow("dots within a name") << "http://h" << "/m" << QStringList{"..a", ".b"} << "http://h/m/..a/.b";
        // The percent signs are encoded again, so decoding once gives back the literal name and
        // not two dots.
        QTest::newRow("encoded dots are a name") << "http://h" << "/m" << QStringList{"%2E%2E"} << "http://h/m/%252E%252E";
    }
    void urlJoining()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QStringList, segments);
        QFETCH(QString, expected);
        const QUrl url = segments.isEmpty() ? urlJoin(QUrl(base), path) : urlJoin(QUrl(base), path, segments);
        // Compares the fully encoded form, since the default text form would show some characters
        // decoded. A refused join is an empty URL and matches the empty expected text.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }

    void backendHost_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("restBase");
        // A bare host gets http and port 9600. A scheme or a port given in the text takes the
        // place of these defaults.
        QTest::newRow("bare host") << "example.org" << true << "http://example.org:9600";
        QTest::newRow("https") << "https://chat.example.org" << true << "https://chat.example.org:9600";
        QTest::newRow("port in host") << "http://127.0.0.1:5000" << true << "http://127.0.0.1:5000";
        QTest::newRow("ftp refused") << "ftp://example.org" << false << "http://127.0.0.1:9600";
        QTest::newRow("empty refused") << "  " << false << "http://127.0.0.1:9600";
    }
    void backendHost()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        QFETCH(QString, restBase);
        // A fresh object for each row, so after a refused host the REST base must still be the
        // default one.
        SystemSettings s;
        QCOMPARE(s.setBackendHost(input), accepted);
        QCOMPARE(s.restBase().toString(), restBase);
    }

    void settingsOrder()
    {
        qputenv("MORVEX_BACKEND_HOST", "https://env.example.org");
        qputenv("MORVEX_LOG_PORT", "4321");
        auto fromEnv = SystemSettings::load({});
        QCOMPARE(fromEnv.restBase().toString(), QStringLiteral("https://env.example.org:9600"));
        QCOMPARE(fromEnv.logBase().port(), 4321);
        QCOMPARE(fromEnv.mediaBase().toString(), QStringLiteral("wss://env.example.org:4443"));
        // The environment still names an https host here, so both the host and the insecure scheme
        // can only come from the arguments, which take precedence.
        auto fromArgs = SystemSettings::load({QStringLiteral("--backend-host"), QStringLiteral("http://arg.example.org")});
        QCOMPARE(fromArgs.host(), QStringLiteral("arg.example.org"));
        QVERIFY(!fromArgs.secure());
        qunsetenv("MORVEX_BACKEND_HOST");
        qunsetenv("MORVEX_LOG_PORT");
    }
};

// The guiless main creates a QCoreApplication, which provides the event loop that the waiting slot
// needs. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestCoreFunctions)
#include "tst_core_functions.moc"
