// The server-driven look: the records, the fetcher and repository against the test backend, and
// the splash's state holder.

#include "welcome_test_support.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "features/welcome/app_look.h"
#include "features/welcome/bridge/global_lobby_look.h"
#include "features/welcome/global_fetcher_impl.h"
#include "features/welcome/global_repository_impl.h"
#include "features/welcome/remote_app_info_data.h"
#include "features/welcome/remote_enter_icon.h"
#include "features/welcome/splash_bloc.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtNetwork/QTcpServer>

using namespace welcome_test;
using namespace std::chrono_literals;

namespace {

// Returns the top-level map of a JSON fixture kept with the test backend. A file that cannot be
// opened ends the whole program through qFatal, since QVERIFY returns without a value and so does
// not fit a function that returns one. Text that is not JSON gives an empty map instead, which
// then shows as a wrong size or value in the test that uses it.
QJsonObject fixture(const QString& name)
{
    QFile f(TestBackend::sourceDir() + QStringLiteral("/tests/backend/fixtures/") + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Inherits from each lambda and brings their call operators into one overload set, so that
// std::visit picks the lambda for the alternative held. There is no catch-all among the lambdas in
// describe(), so a new alternative in SplashState stops the build until it gets its own line
// there.
template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
// Deduction guide: it lets the list of lambdas name the template's arguments, whose types cannot
// be written out. Before C++20 an aggregate such as this one gets no such deduction by itself.
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// The returned texts are spelt exactly as the types are, capitals included. The state lists in the
// tests below compare against these texts, so a renamed state has to be changed here and in those
// lists.
QString describe(const SplashState& s)
{
    return std::visit(Overloaded{
                          [](const SplashInitial&) { return QStringLiteral("SplashInitial"); },
                          [](const GetEnterIconsLoading&) { return QStringLiteral("GetEnterIconsLoading"); },
                          [](const GetEnterIconsSuccess&) { return QStringLiteral("GetEnterIconsSuccess"); },
                          [](const GEtEnterIconsFailure&) { return QStringLiteral("GEtEnterIconsFailure"); },
                          [](const GetAppInfoLoading&) { return QStringLiteral("GetAppInfoLoading"); },
                          [](const GetAppInfoSuccess&) { return QStringLiteral("GetAppInfoSuccess"); },
                          [](const GetAppInfoFailure&) { return QStringLiteral("GetAppInfoFailure"); },
                      },
        s);
}

// Collects the name of each state the bloc reports after the log was made; the state held before
// that is not recorded. The connection belongs to the bloc and captures this log's address, so the
// log must not be copied or moved, and must exist for as long as the bloc still reports states.
struct StateLog {
    QStringList states;
    explicit StateLog(SplashBloc& bloc)
    {
        QObject::connect(
            &bloc, &BlocBase::stateChanged, &bloc, [this, &bloc] { states.append(describe(bloc.state())); });
    }
};

// How a repository call ended: "value", "failure: <text>" or "thrown: <text>".
template <typename T> QString outcome(QFuture<Result<T>> future)
{
    // The continuation for a value is skipped when the future ended with an exception, and the
    // exception travels on to onFailed, which turns a GlobalReadError into text. An exception of
    // another type is not caught here and reaches await.
    auto described = future
                         .then([](const Result<T>& r) {
                             // The plus binds tighter than the conditional, so the prefix goes
                             // only in front of an error text; a success is plain "value".
                             return r.isSuccess() ? QStringLiteral("value") : QStringLiteral("failure: ") + r.error();
                         })
                         .onFailed([](const GlobalReadError& e) { return QStringLiteral("thrown: ") + e.message(); });
    return await(described);
}

} // namespace

// Tests the look from the inside out: first the records parsed from literal maps, then the fetcher
// and repository over HTTP, then the splash bloc and the lobby bridge built on that repository.
// The tests share one backend, whose endpoints can be scripted to answer differently, and the
// static AppLook, where fetched looks end up. Both are put back before each test and each data
// row, so the tests do not depend on one another's order.
class TestWelcomeLook : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Filled by the console sink for the whole life of the test object and emptied before each
    // test. Some tests compare the entire list, so one extra console line makes them fail.
    QStringList m_console;

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        useRestBase(m_backend->restBase());
        setConsoleSink([this](const QString& line) { m_console.append(line); });
    }
    void init()
    {
        // Qt Test calls this before each data row too, so an error status scripted by one row does
        // not reach the next. AppLook is static and would otherwise still hold the previous test's
        // icons and app info.
        unscript(*m_backend);
        AppLook::reset();
        m_console.clear();
    }
    // The sink captures this object, so it has to be taken out while the object still exists.
    void cleanupTestCase() { setConsoleSink({}); }

    // ---- records

    void appInfoReadsEveryKeyOfTheFixture()
    {
        const QJsonObject data = fixture(QStringLiteral("app_info")).value(QStringLiteral("data")).toObject();
        // The 90 names are the 89 text keys plus profile_entry_effect_enabled, the one flag. A key
        // added to the record has to be added to the fixture as well, or these two counts no
        // longer agree.
        QCOMPARE(data.size(), 90);
        QCOMPARE(RemoteAppInfoData::textKeys().size(), 89);
        const auto read = RemoteAppInfoData::tryFromJson(data);
        // The error text is read only on a failure, because the message argument may be evaluated
        // even when the check passes.
        QVERIFY2(read.isSuccess(), qPrintable(read.isFailure() ? read.error() : QString()));
        for (const QString& key : RemoteAppInfoData::textKeys())
            QCOMPARE(read.value().text(key), std::optional<QString>(data.value(key).toString()));
        QCOMPARE(read.value().profile_entry_effect_enabled, std::optional<bool>(true));
        // Written back under the same 90 names, and read again to the same record.
        const QJsonObject written = read.value().toJson();
        QCOMPARE(written, data);
        QCOMPARE(RemoteAppInfoData::tryFromJson(written).value(), read.value());
    }

    // A key the record does not know, here with the number 42, is ignored rather than refused.
    // Writing the record back gives 90 entries although only one value came in: a missing value
    // becomes null and the unknown key is not carried along.
    void appInfoWithOneKeyLeavesTheOthersAbsent()
    {
        const auto read = RemoteAppInfoData::tryFromJson(
            {{QStringLiteral("rgb_top_main"), QStringLiteral("1|2|3")}, {QStringLiteral("unknown_key"), 42}});
        QVERIFY(read.isSuccess());
        QCOMPARE(read.value().rgb_top_main, std::optional<QString>(QStringLiteral("1|2|3")));
        int present = 0;
        for (const QString& key : RemoteAppInfoData::textKeys())
            present += read.value().text(key).has_value();
        QCOMPARE(present, 1);
        QVERIFY(!read.value().profile_entry_effect_enabled);
        // Absent values are written as null, every key present.
        const QJsonObject written = read.value().toJson();
        QCOMPARE(written.size(), 90);
        QVERIFY(written.value(QStringLiteral("loading_text")).isNull());
        QVERIFY(written.value(QStringLiteral("profile_entry_effect_enabled")).isNull());
        QVERIFY(!written.contains(QStringLiteral("unknown_key")));
    }

    // Texts are compared without regard to capitals or surrounding blanks, so "ENABLED " and " On"
    // both give true. What is not recognised, such as "maybe", the empty text, null or a map,
    // counts as absent and not as false.
    void entryEffectFlagIsReadLeniently_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected"); // -1 absent, 0 false, 1 true
        QTest::newRow("capitals and a blank") << QJsonValue(QStringLiteral("ENABLED ")) << 1;
        QTest::newRow("number 1") << QJsonValue(1) << 1;
        QTest::newRow("flag true") << QJsonValue(true) << 1;
        QTest::newRow("text on") << QJsonValue(QStringLiteral(" On")) << 1;
        QTest::newRow("text 0") << QJsonValue(QStringLiteral("0")) << 0;
        QTest::newRow("number 0") << QJsonValue(0) << 0;
        QTest::newRow("number 0.0") << QJsonValue(0.0) << 0;
        QTest::newRow("text off") << QJsonValue(QStringLiteral("off")) << 0;
        QTest::newRow("text disabled") << QJsonValue(QStringLiteral("Disabled")) << 0;
        QTest::newRow("empty text") << QJsonValue(QStringLiteral("")) << -1;
        QTest::newRow("other text") << QJsonValue(QStringLiteral("maybe")) << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
        QTest::newRow("a map") << QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}) << -1;
    }
    void entryEffectFlagIsReadLeniently()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        const auto read = RemoteAppInfoData::tryFromJson({{QStringLiteral("profile_entry_effect_enabled"), value}});
        QVERIFY(read.isSuccess()); // the flag never makes the record unreadable
        const auto flag = read.value().profile_entry_effect_enabled;
        // Folds the optional flag into one number for the table: an absent flag gives -1, false
        // gives 0 and true gives 1.
        QCOMPARE(flag.has_value() ? int(*flag) : -1, expected);
    }

    // Each row holds one value of the wrong type together with the exact error text. The text says
    // where the value sits: the key in quotes for a map entry, the index in brackets for a list
    // entry. The first column chooses which of the two records does the reading.
    void malformedAnswersDoNotRead_data()
    {
        QTest::addColumn<bool>("appInfo");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error");
        // Wraps a single key in an otherwise well-formed answer, so that the value under test is
        // the only possible cause of the error.
        const auto data = [](const QString& key, const QJsonValue& v) {
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("data"), QJsonObject{{key, v}}}};
        };
        QTest::newRow("colour as number") << true << data(QStringLiteral("rgb_top_main"), 255)
                                          << QStringLiteral("data: \"rgb_top_main\" is not a text");
        QTest::newRow("text as flag") << true << data(QStringLiteral("loading_text"), true)
                                      << QStringLiteral("data: \"loading_text\" is not a text");
        QTest::newRow("switch as map") << true << data(QStringLiteral("root_enable_outer_name_frame"), QJsonObject{})
                                       << QStringLiteral("data: \"root_enable_outer_name_frame\" is not a text");
        QTest::newRow("ok as text") << true << QJsonObject{{QStringLiteral("ok"), QStringLiteral("true")}}
                                    << QStringLiteral("\"ok\" is not a flag");
        QTest::newRow("data as list") << true << QJsonObject{{QStringLiteral("data"), QJsonArray{}}}
                                      << QStringLiteral("\"data\" is not a map");
        QTest::newRow("icons as map") << false << QJsonObject{{QStringLiteral("data"), QJsonObject{}}}
                                      << QStringLiteral("\"data\" is not a list");
        QTest::newRow("icon not a map") << false
                                        << QJsonObject{{QStringLiteral("data"), QJsonArray{QStringLiteral("a")}}}
                                        << QStringLiteral("data[0] is not a map");
        // The first icon is readable and the second is not. The expected data[1] shows that
        // positions are counted from 0 and that one bad icon refuses the whole list.
        QTest::newRow("icon key as number") << false
                                            << QJsonObject{{QStringLiteral("data"),
                                                   QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("a")}},
                                                       QJsonObject{{QStringLiteral("key"), 7}}}}}
                                            << QStringLiteral("data[1]: \"key\" is not a text");
    }
    void malformedAnswersDoNotRead()
    {
        QFETCH(bool, appInfo);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        const QString got
            = appInfo ? RemoteAppInfo::tryFromJson(answer).error() : RemoteEnterIcon::tryFromJson(answer).error();
        QCOMPARE(got, error);
    }

    // A null "ok" does not make the answer unreadable. In the second icon the missing "_id" and
    // the null "key" both read as absent, and the icon stays in the list. The order of the list is
    // the order received: k2 comes first, and nothing is sorted.
    void enterIconsKeepServerOrderAndNulls()
    {
        const auto read = RemoteEnterIcon::tryFromJson({{QStringLiteral("ok"), QJsonValue::Null},
            {QStringLiteral("data"),
                QJsonArray{QJsonObject{{QStringLiteral("_id"), QStringLiteral("b")},
                               {QStringLiteral("key"), QStringLiteral("k2")}},
                    QJsonObject{
                        {QStringLiteral("key"), QJsonValue::Null}, {QStringLiteral("path"), QStringLiteral("p")}}}}});
        QVERIFY(read.isSuccess());
        QVERIFY(!read.value().ok);
        QCOMPARE(read.value().data->size(), 2);
        QCOMPARE(read.value().data->at(0).key, std::optional<QString>(QStringLiteral("k2")));
        QCOMPARE(read.value().data->at(1), (RemoteEnterIconData{std::nullopt, std::nullopt, QStringLiteral("p")}));
        const QJsonObject written = read.value().toJson();
        QCOMPARE(RemoteEnterIcon::tryFromJson(written).value().data, read.value().data);
    }

    // ---- fetcher and repository against the backend

    void appInfoCall_data()
    {
        // An answer can end in three ways. A status other than 200 or a body that is not JSON
        // comes back as a failure; JSON of the wrong shape is thrown as a GlobalReadError;
        // everything else in the table is a value. Callers have to handle both bad endings, as the
        // splash rows further down do.
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        const QJsonValue fixtureBody = fixture(QStringLiteral("app_info"));
        QTest::newRow("fixture") << 200 << QJsonValue(QJsonValue::Undefined) << QString() << QStringLiteral("value");
        // The body is the valid fixture, so the status alone decides. The next row shows that even
        // 201, a success code in HTTP, is refused.
        QTest::newRow("500 with a valid body")
            << 500 << fixtureBody << QString() << QStringLiteral("failure: error in request");
        QTest::newRow("201 is not 200") << 201 << fixtureBody << QString()
                                        << QStringLiteral("failure: error in request");
        QTest::newRow("not JSON") << 200 << QJsonValue(QJsonValue::Undefined) << QStringLiteral("<html>oops</html>")
                                  << QStringLiteral("failure: the answer is not JSON: illegal value");
        // A bare number counts as JSON, so it passes the parsing step and fails only on its shape.
        // That is why this row ends as thrown while the HTML row ends as a failure.
        QTest::newRow("JSON but a number") << 200 << QJsonValue(QJsonValue::Undefined) << QStringLiteral("5")
                                           << QStringLiteral("thrown: the answer is not a map");
        QTest::newRow("JSON but a list") << 200 << QJsonValue(QJsonArray{1}) << QString()
                                         << QStringLiteral("thrown: the answer is not a map");
        QTest::newRow("colour as number")
            << 200
            << QJsonValue(QJsonObject{{QStringLiteral("ok"), true},
                   {QStringLiteral("data"), QJsonObject{{QStringLiteral("rgb_top_main"), 9}}}})
            << QString() << QStringLiteral("thrown: data: \"rgb_top_main\" is not a text");
        QTest::newRow("ok true without data") << 200 << QJsonValue(QJsonObject{{QStringLiteral("ok"), true}})
                                              << QString() << QStringLiteral("thrown: the answer has no \"data\"");
        QTest::newRow("data null") << 200 << QJsonValue(QJsonObject{{QStringLiteral("data"), QJsonValue::Null}})
                                   << QString() << QStringLiteral("thrown: the answer has no \"data\"");
        // Whether "data" is there decides, not what "ok" says: ok true without data was thrown
        // above, while ok false with an empty data map is a value.
        QTest::newRow("ok false with data")
            << 200 << QJsonValue(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("data"), QJsonObject{}}})
            << QString() << QStringLiteral("value");
    }
    void appInfoCall()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        script(*m_backend, QStringLiteral("app-info"), status, body, raw);
        GlobalRepositoryImpl repo(std::make_shared<GlobalFetcherImpl>());
        QCOMPARE(outcome(repo.getAppInfo()), expected);
    }

    // Nothing is scripted here, so the backend gives its standard answer. The repository hands out
    // the record inside "data", not the envelope around it, and writing that record back must give
    // the fixture's map again.
    void appInfoValueIsTheAnswersData()
    {
        GlobalRepositoryImpl repo(std::make_shared<GlobalFetcherImpl>());
        const auto info = await(repo.getAppInfo());
        QVERIFY(info.isSuccess());
        QCOMPARE(info.value().toJson(), fixture(QStringLiteral("app_info")).value(QStringLiteral("data")).toObject());
    }

    void enterIconsCall_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("count");
        QTest::newRow("fixture") << 200 << QJsonValue(QJsonValue::Undefined) << QStringLiteral("value") << 6;
        QTest::newRow("empty list") << 200 << QJsonValue(QJsonObject{{QStringLiteral("data"), QJsonArray{}}})
                                    << QStringLiteral("value") << 0;
        QTest::newRow("404") << 404 << QJsonValue(QJsonValue::Undefined) << QStringLiteral("failure: error in request")
                             << -1;
        QTest::newRow("no data") << 200 << QJsonValue(QJsonObject{{QStringLiteral("ok"), true}})
                                 << QStringLiteral("thrown: the answer has no \"data\"") << -1;
    }
    void enterIconsCall()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, expected);
        QFETCH(int, count);
        script(*m_backend, QStringLiteral("enter-icons"), status, body);
        GlobalRepositoryImpl repo(std::make_shared<GlobalFetcherImpl>());
        QCOMPARE(outcome(repo.getEnterIcons()), expected);
        // A count of -1 marks the rows that end without a list. For the others the call is made a
        // second time, because outcome() reduced the first result to a text; the scripted answer
        // still holds for it.
        if (count >= 0)
            QCOMPARE(await(repo.getEnterIcons()).value().size(), count);
    }

    // Listening for a moment makes the system pick a free port, and closing it again leaves an
    // address that refuses connections. The port is read before the close, as a server that does
    // not listen reports port 0.
    void noServerIsAFailureSide()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close(); // nothing listens there now
        useRestBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        GlobalRepositoryImpl repo(std::make_shared<GlobalFetcherImpl>());
        const QString got = outcome(repo.getAppInfo());
        // Put back before the check, because a failing QVERIFY2 leaves the function at once. The
        // base is set only in initTestCase, so later tests would otherwise keep calling the closed
        // port.
        useRestBase(m_backend->restBase());
        QVERIFY2(got.startsWith(QStringLiteral("failure: ")), qPrintable(got));
    }

    // ---- the splash's state holder

    void splashFetchesKeepTheLookAndCount()
    {
        // The first timing is how long an answer is held before its state is shown, as
        // splashHoldsEveryAnswer measures; 50 ms keeps this test short.
        SplashBloc bloc(std::make_shared<GlobalRepositoryImpl>(std::make_shared<GlobalFetcherImpl>()), {50ms, 0ms});
        StateLog log(bloc);
        QCOMPARE(describe(bloc.state()), QStringLiteral("SplashInitial"));
        bloc.add(GetEnterIcons{});
        QTRY_COMPARE(log.states, QStringList({"GetEnterIconsLoading", "GetEnterIconsSuccess"}));
        QCOMPARE(bloc.successCount(), 1);
        QCOMPARE(AppLook::enterIcons().size(), 6);
        QCOMPARE(AppLook::enterIcons().first().key, std::optional<QString>(QStringLiteral("icon1")));
        QCOMPARE(Constants::enterIcons().size(), 6); // where the user's stored icon is looked up
        // Icons and app info are kept apart: a fetch of one does not fill the other.
        QVERIFY(!AppLook::appInfo());

        bloc.add(GetAppInfo{});
        // Two states come from the icon fetch and two from this one. Waiting for four, then
        // dropping the first two, leaves only the states of the app info fetch.
        QTRY_COMPARE(log.states.size(), 4);
        QCOMPARE(log.states.mid(2), QStringList({"GetAppInfoLoading", "GetAppInfoSuccess"}));
        QCOMPARE(bloc.successCount(), 2);
        QVERIFY(AppLook::appInfo());
        QCOMPARE(AppLook::appInfo()->loading_text,
            std::optional<QString>(QStringLiteral("أهلاً بك في مورفكس ... Welcome to Morvex")));
        QCOMPARE(m_console, QStringList({"✅ GetEnterIcons success", "✅ GetAppInfo success"}));
    }

    void splashHoldsEveryAnswer()
    {
        SplashBloc bloc(std::make_shared<GlobalRepositoryImpl>(std::make_shared<GlobalFetcherImpl>()), {400ms, 0ms});
        script(*m_backend, QStringLiteral("enter-icons"), 500);
        // Started before the event is added, so the measured time covers the request as well as
        // the hold and cannot come out shorter than the 400 ms hold alone.
        QElapsedTimer t;
        t.start();
        bloc.add(GetEnterIcons{});
        QTRY_VERIFY(std::holds_alternative<GEtEnterIconsFailure>(bloc.state()));
        QVERIFY2(t.elapsed() >= 400, "a failure is held like a success");
    }

    // The console wording follows the two bad endings of the repository: "error" for a failure
    // result, "exception" for a thrown read error.
    void splashFailuresKeepTheLook_data()
    {
        QTest::addColumn<bool>("icons");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("icons 500") << true << 500 << QJsonValue(QJsonValue::Undefined)
                                   << QStringLiteral("❌ GetEnterIcons error: error in request");
        QTest::newRow("icons without data") << true << 200 << QJsonValue(QJsonObject{{QStringLiteral("ok"), true}})
                                            << QStringLiteral("❌ GetEnterIcons exception: the answer has no \"data\"");
        QTest::newRow("app info 500") << false << 500 << QJsonValue(QJsonValue::Undefined)
                                      << QStringLiteral("❌ GetAppInfo error: error in request");
        QTest::newRow("app info colour as number")
            << false << 200
            << QJsonValue(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("rgb_top_main"), 1}}}})
            << QStringLiteral("❌ GetAppInfo exception: data: \"rgb_top_main\" is not a text");
    }
    void splashFailuresKeepTheLook()
    {
        QFETCH(bool, icons);
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        QFETCH(QString, line);
        SplashBloc bloc(std::make_shared<GlobalRepositoryImpl>(std::make_shared<GlobalFetcherImpl>()), {10ms, 0ms});
        StateLog log(bloc);
        // A look from an earlier fetch.
        bloc.add(GetEnterIcons{});
        bloc.add(GetAppInfo{});
        // Two successes mean that both fetches have finished and both parts of the look are
        // filled. Only then are the copies taken and the logs emptied, so that what follows
        // belongs to the failing fetch alone.
        QTRY_COMPARE(bloc.successCount(), 2);
        const auto before = AppLook::appInfo();
        const auto iconsBefore = AppLook::enterIcons();
        log.states.clear();
        m_console.clear();

        script(*m_backend, icons ? QStringLiteral("enter-icons") : QStringLiteral("app-info"), status, body);
        if (icons)
            bloc.add(GetEnterIcons{});
        else
            bloc.add(GetAppInfo{});
        const QStringList expected = icons ? QStringList{"GetEnterIconsLoading", "GEtEnterIconsFailure"}
                                           : QStringList{"GetAppInfoLoading", "GetAppInfoFailure"};
        QTRY_COMPARE(log.states, expected);
        QCOMPARE(m_console, QStringList{line});
        // The failed fetch leaves the count at 2 and touches neither part of the look, not even
        // the part it was asked to renew.
        QCOMPARE(bloc.successCount(), 2);
        QCOMPARE(AppLook::appInfo(), before);
        QCOMPARE(AppLook::enterIcons(), iconsBefore);
    }

    // An empty list is a success like any other list, not a sign to keep the old icons. The wait
    // is on the success count, so the checks run after the second fetch has ended.
    void emptyIconListReplacesTheKeptOne()
    {
        SplashBloc bloc(std::make_shared<GlobalRepositoryImpl>(std::make_shared<GlobalFetcherImpl>()), {10ms, 0ms});
        bloc.add(GetEnterIcons{});
        QTRY_COMPARE(AppLook::enterIcons().size(), 6);
        script(*m_backend, QStringLiteral("enter-icons"), 200, QJsonObject{{QStringLiteral("data"), QJsonArray{}}});
        bloc.add(GetEnterIcons{});
        QTRY_COMPARE(bloc.successCount(), 2);
        QVERIFY(AppLook::enterIcons().isEmpty());
        QVERIFY(Constants::enterIcons().isEmpty());
    }

    // ---- the lobby's reloads through the same repository

    void lobbyLookReloads_data()
    {
        // The reload results mirror the repository's endings: a value gives Replaced, a failure
        // gives Failed and a thrown read error gives Unreadable. The enum travels through the
        // table as an int.
        QTest::addColumn<bool>("appInfo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<int>("outcome");
        using R = lobby::LobbyLook::Reload;
        QTest::newRow("app info") << true << 200
                                  << QJsonValue(QJsonObject{{"data", QJsonObject{{"rgb_top_main", "9|9|9"}}}})
                                  << int(R::Replaced);
        QTest::newRow("app info 500") << true << 500 << QJsonValue(QJsonValue::Undefined) << int(R::Failed);
        QTest::newRow("app info without data")
            << true << 200 << QJsonValue(QJsonObject{{"ok", true}}) << int(R::Unreadable);
        QTest::newRow("empty icon list") << false << 200 << QJsonValue(QJsonObject{{"data", QJsonArray{}}})
                                         << int(R::Replaced);
        QTest::newRow("icons 404") << false << 404 << QJsonValue(QJsonValue::Undefined) << int(R::Failed);
        QTest::newRow("icons unreadable")
            << false << 200 << QJsonValue(QJsonObject{{"data", QJsonArray{1}}}) << int(R::Unreadable);
    }
    void lobbyLookReloads()
    {
        QFETCH(bool, appInfo);
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        // This local variable hides the outcome() helper for the rest of the function.
        QFETCH(int, outcome);
        GlobalLobbyLook look(std::make_shared<GlobalRepositoryImpl>(std::make_shared<GlobalFetcherImpl>()));
        QVERIFY(look.appInfo().isEmpty()); // nothing before the first fetch
        // The look of an earlier fetch.
        QCOMPARE(await(look.reloadAppInfo()), lobby::LobbyLook::Reload::Replaced);
        QCOMPARE(await(look.reloadEnterIcons()), lobby::LobbyLook::Reload::Replaced);
        const QJsonObject before = look.appInfo();
        const auto iconsBefore = AppLook::enterIcons();
        // The fixture's colour differs from the 9|9|9 of the scripted answer, so a replaced record
        // can be told from a kept one.
        QCOMPARE(look.text(QStringLiteral("rgb_top_main")), std::optional<QString>(QStringLiteral("21|101|192")));

        script(*m_backend, appInfo ? QStringLiteral("app-info") : QStringLiteral("enter-icons"), status, body);
        const auto got = await(appInfo ? look.reloadAppInfo() : look.reloadEnterIcons());
        QCOMPARE(int(got), outcome);
        const bool replaced = outcome == int(lobby::LobbyLook::Reload::Replaced);
        if (appInfo) {
            QCOMPARE(look.appInfo() == before, !replaced);
            if (replaced)
                QCOMPARE(look.text(QStringLiteral("rgb_top_main")), std::optional<QString>(QStringLiteral("9|9|9")));
        } else {
            // The only icon row that replaces anything sends an empty list, so an empty result
            // stands for replaced here. A replacing row that sends icons would need another check.
            QCOMPARE(AppLook::enterIcons().isEmpty(), replaced);
            if (!replaced)
                QCOMPARE(AppLook::enterIcons(), iconsBefore);
        }
    }
};

// Qt Test's main function runs the private slots in the order of their declaration. As the class
// is declared in this source file, its meta-object code is included at the end.
QTEST_MAIN(TestWelcomeLook)
#include "tst_welcome_look.moc"
