// The lobby's REST calls, favourites use cases, the favourites controller and the home controller
// with its lobby channel, against the Node test backend and a temporary local database.

#include "home_test_support.h"

#include "features/home/data/remote/room_api_fetcher_impl.h"
#include "features/home/data/repository/room_repo_impl.h"
#include "features/home/domain/use_cases/fav_room_use_cases.h"
#include "features/home/presentation/bloc/home_bloc.h"
#include "features/home/presentation/bloc/room_bloc.h"

#include "core/database/app_database_builder.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"

#include "socket_io_client.h"
#include "test_backend.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace lobby;
using namespace home_test;

namespace {

// The states a holder went through, by type name.
template <typename Holder>
class StateLog {
public:
    // Records from the moment it is built, so states the holder had before that are not in the
    // log. It keeps a reference, so the holder must outlive it; the tests declare the log after
    // the holder for that reason.
    explicit StateLog(Holder& holder) : m_holder(holder)
    {
        // The connection has no context object, so Qt will not drop it when the log dies. The
        // handle is kept for the destructor to cut it by hand.
        m_connection = QObject::connect(&holder, &BlocBase::stateChanged, [this] {
            std::visit([this](const auto& s) { m_names << QString::fromLatin1(typeid(s).name()); }, m_holder.state());
            // The state is read back from the holder while the signal is being delivered and
            // stored as a copy, so later changes do not alter earlier entries.
            m_states.append(m_holder.state());
        });
    }
    // The lambda captures this. A state change after the log is gone would otherwise write into a
    // destroyed object, since the controller in m_bloc lives on until cleanup().
    ~StateLog() { QObject::disconnect(m_connection); }
    template <typename S>
    int count() const
    {
        // S has to be one of the alternatives of the holder's state variant; any other type does
        // not compile.
        return int(std::count_if(m_states.cbegin(), m_states.cend(),
                                 [](const auto& s) { return std::holds_alternative<S>(s); }));
    }
    const auto& states() const { return m_states; }
    void clear() { m_states.clear(); }

private:
    Holder& m_holder;
    QStringList m_names;
    // The element type is taken from what state() returns, with reference and const stripped, so
    // one template serves both HomeBloc and RoomBloc and the list owns its copies.
    QList<std::decay_t<decltype(std::declval<Holder>().state())>> m_states;
    QMetaObject::Connection m_connection;
};

QStringList ids(const QList<CountryPtr>& groups)
{
    QStringList out;
    // A group without an id gives an empty text instead of being skipped, so the result is as long
    // as the input and a missing id shows up in a comparison.
    for (const CountryPtr& g : groups)
        out << g->sId.value_or(QString());
    return out;
}

// The nine groups of the fixture in the order the controller should hold them after sorting. Tests
// that expect no new sorting compare with the same list.
const QStringList kFixtureOrder{"1", "sa", "eg", "iq", "intl", "sales", "support", "meet", "kw"};

GetAllCountriesUseCase countries()
{
    return GetAllCountriesUseCase(std::make_shared<RoomRepoImpl>(std::make_shared<RoomApiFetcherImpl>()));
}

GetTermsUseCase terms()
{
    return GetTermsUseCase(std::make_shared<RoomRepoImpl>(std::make_shared<RoomApiFetcherImpl>()));
}

// Builds groups in the shape the server sends. Every room carries users_count because a list with
// a room lacking it is refused as a whole.
QJsonArray groupsNamed(const QStringList& names)
{
    QJsonArray out;
    int order = 100;
    for (const QString& name : names) {
        // The order falls by one per name: for {"x", "y"}, x gets 100 and y gets 99. The
        // controller's sorting therefore leaves the groups in the order given here.
        out.append(QJsonObject{{"_id", name}, {"name", name}, {"order", order--},
                               {"rooms", QJsonArray{QJsonObject{{"_id", name + "-room"}, {"users_count", 1}}}}});
    }
    return out;
}

} // namespace

// One backend serves the whole run and is reset before each test, while the database folder and
// the controller belong to a single test. Tests share the process-wide settings, console sink and
// database folder, so whatever changes these has to put them back.
class TestHomeBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the controller, so a test can change the scripted answers after the controller
    // has been built.
    std::shared_ptr<FakeLook> m_look;
    std::unique_ptr<HomeBloc> m_bloc;
    // Filled by the console sink and emptied before each test, which lets tests count lines.
    QStringList m_console;

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }

    // The count includes the fetch the controller makes on its own when it starts: after
    // startBloc() it is already 1, and a test's first extra fetch makes it 2.
    int roomListRequests() { return control("GET", "/__test/lobby/requests").toObject().value("count").toInt(); }

    // A home controller whose channel is up and whose first fetch has filled the list.
    void startBloc()
    {
        m_look = std::make_shared<FakeLook>();
        // The dialog test reads this value back as the background colour QColor(10, 20, 30).
        m_look->info = QJsonObject{{"rgb_bottom_main", "10|20|30"}};
        m_bloc = std::make_unique<HomeBloc>(countries(), m_look, SetFavRoomUSeCase());
        // All three waits matter. The list is filled before the closing LoadingSuccess, so a test
        // that attached its StateLog without the last wait could count that state as its own.
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->socket()->isConnected(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_bloc->countryList().size(), 9, 10000);
        QTRY_VERIFY(!m_bloc->loading());
    }

    CountryPtr groupOf(const QString& id) const
    {
        // Returns the pointer the controller holds, so tests can check identity as well as
        // content. An unknown id gives null, and a group without an id matches nothing, as an
        // empty optional is unequal to any text.
        for (const CountryPtr& g : m_bloc->countryList()) {
            if (g->sId == id)
                return g;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // The port is known only once the backend runs, and it must be set before the first use
        // case sends a request.
        useRestPort(m_backend->restPort());
        setConsoleSink([this](const QString& line) { m_console << line; });
    }

    void init()
    {
        // Tests compare request counts and connections with absolute numbers, so nothing may be
        // left over from the test before.
        control("POST", "/__test/reset");
        m_dir = std::make_unique<QTemporaryDir>();
        // Set before a use case touches the database, so each test starts with no favourites.
        AppDatabaseFactory::setDatabasesFolder(m_dir->path());
        m_console.clear();
    }

    void cleanup()
    {
        // The controller goes first, while the database folder it may still use exists. Then the
        // folder setting is taken back, and last the directory is deleted with its QTemporaryDir.
        // Qt Test runs this after a failed test too.
        m_bloc.reset();
        AppDatabaseFactory::setDatabasesFolder(QString());
        m_dir.reset();
    }

    // The sink captures this, so it is removed before the test object is destroyed.
    void cleanupTestCase() { setConsoleSink({}); }

    // ---- REST calls

    void roomListFromTheServer()
    {
        // The first pair of parentheses builds the use case, the second runs it and gives the
        // future.
        const Result<QList<CountryPtr>> groups = await(countries()());
        QVERIFY2(groups.isSuccess(), qPrintable(groups.isFailure() ? groups.error() : QString()));
        QCOMPARE(groups.value().size(), 9);
        // Picture addresses name the server the client reached, unchanged.
        QCOMPARE(groups.value().at(1)->icon, m_backend->restBase().toString() + QStringLiteral("/lobby/images/flag_sa.png"));
        // One call costs one request: there is no retry and no second fetch behind it.
        QCOMPARE(roomListRequests(), 1);
    }

    void roomListFailures_data()
    {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("error");
        // The body alone would be accepted as an empty list, so the failure can come only from the
        // status.
        QTest::newRow("status 500 with a good body")
            << QJsonObject{{"status", 500}, {"body", QJsonObject{{"ok", true}, {"data", QJsonArray{}}}}}
            << QStringLiteral("error in request");
        // A success code is not enough in itself: 201 is refused just like 500.
        QTest::newRow("status 201") << QJsonObject{{"status", 201}} << QStringLiteral("error in request");
        QTest::newRow("not JSON") << QJsonObject{{"body", QJsonObject{{"text", "<html>down</html>"}}}}
                                  << QStringLiteral("not JSON");
        QTest::newRow("without data") << QJsonObject{{"body", QJsonObject{{"ok", true}}}} << QStringLiteral("\"data\"");
        // The group is otherwise complete. One bad room fails the whole list; it is not dropped
        // while the rest is kept.
        QTest::newRow("room without users_count")
            << QJsonObject{{"body", QJsonObject{{"data", QJsonArray{QJsonObject{{"_id", "g"}, {"rooms", QJsonArray{QJsonObject{{"_id", "r"}}}}}}}}}}
            << QStringLiteral("users_count");
    }
    void roomListFailures()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QString, error);
        control("POST", "/__test/lobby/answer", script);
        const Result<QList<CountryPtr>> groups = await(countries()());
        QVERIFY(groups.isFailure());
        // The rows hold just the telling part of the message, so the surrounding wording may
        // change without breaking them.
        QVERIFY2(groups.error().contains(error), qPrintable(groups.error()));
    }

    void unreachableServer()
    {
        // A copy of the current settings, as useRestPort() replaces the shared instance.
        SystemSettings settings = SystemSettings::instance();
        useRestPort(1); // nothing listens there
        const Result<QList<CountryPtr>> groups = await(countries()());
        // Restored before the checks: a failing QVERIFY returns at once, and the tests after it
        // would then still talk to port 1.
        SystemSettings::setInstance(settings);
        QVERIFY(groups.isFailure());
        QVERIFY(groups.error().startsWith(QStringLiteral("error in request")));
    }

    void termsFromTheServer()
    {
        // The server sends the number 12, not a text; the use case still answers with the text
        // "12".
        control("POST", "/__test/app_info", QJsonObject{{"endpoint", "terms"}, {"body", QJsonObject{{"ok", true}, {"data", 12}}}});
        Result<QString> text = await(terms()());
        QVERIFY(text.isSuccess());
        QCOMPARE(text.value(), QStringLiteral("12"));
        control("POST", "/__test/app_info", QJsonObject{{"endpoint", "terms"}, {"status", 503}});
        text = await(terms()());
        QVERIFY(text.isFailure());
        QCOMPARE(text.error(), QStringLiteral("error in request"));
        // Takes the scripted answer away, so the endpoint gives its normal terms again.
        control("DELETE", "/__test/app_info");
    }

    // ---- favourites

    void favouriteToggles()
    {
        // The value of a toggle is the state after it: true means the room is now a favourite,
        // false that it was removed.
        const SetFavRoomUSeCase toggle;
        const IsFavRoomHomeUseCase isFav;
        QCOMPARE(await(isFav(QStringLiteral("r1"))).value(), false);
        QCOMPARE(await(toggle({QStringLiteral("r1"), QStringLiteral("eg")})).value(), true);
        QCOMPARE(await(toggle({QStringLiteral("r2"), QString()})).value(), true);
        QCOMPARE(await(isFav(QStringLiteral("r1"))).value(), true);

        const Result<QList<FavRoom>> rows = await(GetAllRoomInFavUseCase()());
        QVERIFY(rows.isSuccess());
        QCOMPARE(rows.value().size(), 2);
        // The rows come back in the order they were added, r1 before r2.
        QCOMPARE(rows.value().at(0).countryId, QStringLiteral("eg"));
        QCOMPARE(rows.value().at(1).countryId, QString()); // no group is stored as the empty text
        QVERIFY(rows.value().at(0).id.has_value());
        // filter() matches parts of lines. Exactly one line is expected because the favourites
        // have been listed once so far; the listing at the end of the test comes after this check.
        QVERIFY(m_console.filter(QStringLiteral("all FavRooms: [FavRoom{")).size() == 1);

        // The second toggle removes the room again.
        QCOMPARE(await(toggle({QStringLiteral("r1"), QStringLiteral("eg")})).value(), false);
        QCOMPARE(await(isFav(QStringLiteral("r1"))).value(), false);
        // Only r1 was toggled twice, so r2 is the one row left.
        QCOMPARE(await(GetAllRoomInFavUseCase()()).value().size(), 1);
    }

    void overlappingTogglesOfOneRoom()
    {
        // When both find no row, the second insert fails on the unique room id and is reported
        // as such; when the first has written before the second looks, the second removes it.
        // Which happens is up to the scheduler; either way no row is doubled and the stored
        // state is what the answers say.
        const SetFavRoomUSeCase toggle;
        // Both are started before either is awaited; awaiting the first here would run them one
        // after the other, with no overlap to test.
        QFuture<Result<bool>> first = toggle({QStringLiteral("r1"), QStringLiteral("g")});
        QFuture<Result<bool>> second = toggle({QStringLiteral("r1"), QStringLiteral("g")});
        const Result<bool> a = await(first);
        const Result<bool> b = await(second);
        QVERIFY(a.isSuccess());
        QCOMPARE(a.value(), true);
        QVERIFY(b.isFailure() || !b.value());
        QCOMPARE(await(GetAllRoomInFavUseCase()()).value().size(), b.isFailure() ? 1 : 0);
    }

    void roomBlocTermsAndFavourites()
    {
        RoomBloc bloc(terms(), SetFavRoomUSeCase());
        QVERIFY(std::holds_alternative<RoomInitial>(bloc.state()));
        // Built after the check of the initial state and before the first event, so its first
        // entry is the loading state of GetTerms.
        StateLog log(bloc);

        bloc.add(GetTerms{});
        QTRY_VERIFY(std::holds_alternative<GetTermsSuccess>(bloc.state()));
        QVERIFY(std::holds_alternative<GetTermsLoading>(log.states().first()));
        QVERIFY(!std::get<GetTermsSuccess>(bloc.state()).terms.isEmpty());

        control("POST", "/__test/app_info", QJsonObject{{"endpoint", "terms"}, {"status", 500}});
        bloc.add(GetTerms{});
        QTRY_VERIFY(std::holds_alternative<GetTermsFailure>(bloc.state()));
        QCOMPARE(std::get<GetTermsFailure>(bloc.state()).error, QStringLiteral("error in request"));
        control("DELETE", "/__test/app_info");

        // Before any room was entered the favourite has no group.
        bloc.add(AddToFav{QStringLiteral("r7")});
        QTRY_VERIFY(std::holds_alternative<AddToFavSuccess>(bloc.state()));
        QCOMPARE(std::get<AddToFavSuccess>(bloc.state()).added, true);
        bloc.add(AddToFav{QStringLiteral("r7")});
        // The state is already AddToFavSuccess from the first toggle, so waiting for the type
        // would pass at once and read the old answer. The count reaches 2 only with the new one.
        QTRY_COMPARE(log.count<AddToFavSuccess>(), 2);
        QCOMPARE(std::get<AddToFavSuccess>(bloc.state()).added, false);
        QCOMPARE(log.count<AddToFavLoading>(), 2);
        QVERIFY(await(GetAllRoomInFavUseCase()()).value().isEmpty());

        // The group of the room entered last goes with the favourite.
        bloc.setCountryId(QStringLiteral("eg"));
        bloc.add(AddToFav{QStringLiteral("r8")});
        QTRY_COMPARE(log.count<AddToFavSuccess>(), 3);
        const QList<FavRoom> rows = await(GetAllRoomInFavUseCase()()).value();
        // r7 was added and removed again, so r8 is the only row.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().countryId, QStringLiteral("eg"));
    }

    // ---- the home controller

    void startFetchesAndOrders()
    {
        // Does not go through startBloc(), because the log has to be attached before the first
        // fetch reports anything. Constructing the controller is enough to start that fetch.
        m_look = std::make_shared<FakeLook>();
        m_bloc = std::make_unique<HomeBloc>(countries(), m_look, SetFavRoomUSeCase());
        QVERIFY(std::holds_alternative<HomeInitiate>(m_bloc->state()));
        QVERIFY(m_bloc->loading());
        // Nothing above has run the event loop since the controller was built, so no state that
        // waits for it has been missed.
        StateLog log(*m_bloc);
        QTRY_COMPARE_WITH_TIMEOUT(m_bloc->countryList().size(), 9, 10000);
        QTRY_VERIFY(!m_bloc->loading());
        // LoadingSuccess stands for a change of the waiting flag in either direction: once at the
        // start of the fetch and once at its end, with the two list updates between them.
        QCOMPARE(log.states().size(), 4);
        QVERIFY(std::holds_alternative<LoadingSuccess>(log.states().at(0)));
        QVERIFY(std::holds_alternative<CountyListUpdateLoading>(log.states().at(1)));
        QVERIFY(std::holds_alternative<CountyListUpdateSuccess>(log.states().at(2)));
        QVERIFY(std::holds_alternative<LoadingSuccess>(log.states().at(3)));

        // Groups of order -1 take their user total and are placed by it.
        QCOMPARE(ids(m_bloc->countryList()), kFixtureOrder);
        QCOMPARE(groupOf("sa")->order, 186);
        QCOMPARE(groupOf("sa")->userTotal, 186);
        QCOMPARE(groupOf("eg")->userTotal, 180);
        // A group with an order of its own keeps it: iq stays at 40 although its rooms hold 94
        // users.
        QCOMPARE(groupOf("iq")->order, 40);
        QCOMPARE(groupOf("iq")->userTotal, 94);
        QCOMPARE(groupOf("kw")->order, 0);

        // The lobby channel is open on "/home-io" with no query.
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->socket()->isConnected(), 10000);
        const QJsonArray connections = control("GET", "/__test/connections?path=/home-io").toArray();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(connections.first()["query"].toArray().size(), 2); // EIO and transport only
        QVERIFY(m_console.contains(QStringLiteral("on connect")));
        // QStringList::contains compares whole lines, so "connect" is a second line and is not
        // satisfied by "on connect".
        QTRY_VERIFY(m_console.contains(QStringLiteral("connect")));
        // It only listens.
        QCOMPARE(control("GET", "/__test/received?path=/home-io").toArray().size(), 0);
    }

    void roomChangedReplacesTheRoomInPlace()
    {
        startBloc();
        const CountryPtr sa = groupOf("sa");
        const CountryPtr eg = groupOf("eg");
        // Holding the old record keeps it alive, so the new one cannot reuse its address and the
        // pointer comparison below is reliable.
        const RoomPtr oldSa = sa->rooms.at(3);
        QCOMPARE(oldSa->sId, QStringLiteral("r-shared"));
        StateLog log(*m_bloc);

        const QJsonValue sent = control("POST", "/__test/lobby/room_changed",
                                        QJsonObject{{"roomId", "r-shared"}, {"changes", QJsonObject{{"users_count", 500}}}});
        // The backend reports how many clients it told; 1 is this controller's channel.
        QCOMPARE(sent["sent"].toInt(), 1);
        QTRY_COMPARE(log.count<CountyListUpdateSuccess>(), 1);
        QTRY_COMPARE(log.count<LoadingSuccess>(), 1);
        QVERIFY(!m_bloc->loading());

        // One new record stands in both groups that list the room, at the same place.
        const RoomPtr newSa = sa->rooms.at(3);
        QVERIFY(newSa != oldSa);
        QCOMPARE(newSa->usersCount, 500);
        QCOMPARE(eg->rooms.at(2), newSa);
        // The total is adjusted by the difference of the one room, which had 12 users: sa becomes
        // 674 and eg 668.
        QCOMPARE(sa->userTotal, 186 - 12 + 500);
        QCOMPARE(eg->userTotal, 180 - 12 + 500);
        // Orders stay and the list is not sorted again, even though eg's total passed sa's order.
        QCOMPARE(sa->order, 186);
        QCOMPARE(ids(m_bloc->countryList()), kFixtureOrder);
        // The group object is the same one as before; its room was swapped inside it.
        QCOMPARE(groupOf("sa"), sa);
    }

    void roomChangedForAnUnlistedRoom()
    {
        startBloc();
        StateLog log(*m_bloc);
        const QList<RoomPtr> before = groupOf("sa")->rooms;
        control("POST", "/__test/lobby/room_changed",
                QJsonObject{{"room", QJsonObject{{"_id", "elsewhere"}, {"name", "x"}, {"users_count", 3}}}});
        // The update is reported even though no group lists the room, which gives the test
        // something to wait for.
        QTRY_COMPARE(log.count<CountyListUpdateSuccess>(), 1);
        // Compares record pointers, so it also shows that no room was replaced by an equal copy.
        QCOMPARE(groupOf("sa")->rooms, before);
        QCOMPARE(ids(m_bloc->countryList()), kFixtureOrder);
    }

    void malformedRoomChanged_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        // The room itself is under the wrong key; the controller looks for it under "data".
        QTest::newRow("no data") << QJsonValue(QJsonObject{{"room", QJsonObject{{"_id", "r-sa-1"}}}});
        QTest::newRow("data not a map") << QJsonValue(QJsonObject{{"data", "r-sa-1"}});
        QTest::newRow("room without users_count") << QJsonValue(QJsonObject{{"data", QJsonObject{{"_id", "r-sa-1"}}}});
        // The count has to be a number: the text "9" is not converted.
        QTest::newRow("users_count as text")
            << QJsonValue(QJsonObject{{"data", QJsonObject{{"_id", "r-sa-1"}, {"users_count", "9"}}}});
        QTest::newRow("payload a text") << QJsonValue("r-sa-1");
        QTest::newRow("payload null") << QJsonValue(QJsonValue::Null);
    }
    void malformedRoomChanged()
    {
        QFETCH(QJsonValue, payload);
        startBloc();
        StateLog log(*m_bloc);
        const RoomPtr before = groupOf("sa")->rooms.first();
        // Nothing to wait for here, as a bad announcement gives no state. The good one that
        // follows on the same channel arrives after it, so a single update in the log shows that
        // the bad one caused none.
        control("POST", "/__test/lobby/room_changed", QJsonObject{{"payload", payload}});
        // A well-formed announcement after it is still handled: the channel goes on.
        control("POST", "/__test/lobby/room_changed", QJsonObject{{"roomId", "r-iq-3"}, {"changes", QJsonObject{{"users_count", 10}}}});
        QTRY_COMPARE(log.count<CountyListUpdateSuccess>(), 1);
        QCOMPARE(groupOf("sa")->rooms.first(), before);
        QCOMPARE(groupOf("iq")->rooms.at(2)->usersCount, 10);
    }

    void groupsRefreshRefetchesWithoutWaiting()
    {
        startBloc();
        StateLog log(*m_bloc);
        // The backend takes the data as its new room list and announces a refresh; the groups
        // reach the controller through the fetch that follows.
        control("POST", "/__test/lobby/groups_refresh", QJsonObject{{"data", groupsNamed({"x", "y"})}});
        QTRY_COMPARE(ids(m_bloc->countryList()), (QStringList{"x", "y"}));
        QTRY_COMPARE(log.count<LoadingSuccess>(), 1);
        // The waiting view never came: the only loading change is the end.
        QVERIFY(!m_bloc->loading());
        QVERIFY(std::holds_alternative<LoadingSuccess>(log.states().last()));
        // One request from the start and one from the refresh.
        QCOMPARE(roomListRequests(), 2);
    }

    void reloadWithTheWaitingView()
    {
        startBloc();
        StateLog log(*m_bloc);
        // The argument asks for the waiting view, and the future tells whether this fetch filled
        // the list.
        QFuture<bool> filled = m_bloc->fetchCountryRoomDetails(true);
        QVERIFY(m_bloc->countryList().isEmpty()); // emptied at once
        QTRY_VERIFY(m_bloc->loading());
        QCOMPARE(await(filled), true);
        QTRY_VERIFY(!m_bloc->loading());
        QCOMPARE(m_bloc->countryList().size(), 9);
        // One for the waiting view coming up, one for it going away.
        QCOMPARE(log.count<LoadingSuccess>(), 2);
    }

    void overlappingFetchesKeepOneAnswer()
    {
        startBloc();
        // The next answer is slow and holds groups a and b; the one after it is quick and holds c.
        control("POST", "/__test/lobby/answer",
                QJsonObject{{"times", 1}, {"delayMs", 1200}, {"body", QJsonObject{{"ok", true}, {"data", groupsNamed({"a", "b"})}}}});
        QFuture<bool> slow = m_bloc->fetchCountryRoomDetails(true);
        // The scripted answer is good for one request. Waiting until the server has seen the slow
        // fetch makes sure that fetch gets it, and not the refresh sent next.
        QTRY_COMPARE(roomListRequests(), 2);
        control("POST", "/__test/lobby/groups_refresh", QJsonObject{{"data", groupsNamed({"c"})}});
        QTRY_COMPARE(ids(m_bloc->countryList()), QStringList{"c"});
        // The slow answer arrives later and is dropped: no merge, no replacement.
        QCOMPARE(await(slow), false);
        QTest::qWait(200);
        QCOMPARE(ids(m_bloc->countryList()), QStringList{"c"});
        // The slow fetch raised the waiting view and the quick one ended it, so dropping the slow
        // answer leaves nothing waiting.
        QVERIFY(!m_bloc->loading());
        // The start, the slow fetch and the refresh.
        QCOMPARE(roomListRequests(), 3);
    }

    void failedFetchShowsTheDialogAndKeepsWaiting()
    {
        startBloc();
        // Attached before the fetch, since a spy does not see signals sent earlier.
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        // Fails a single request, so the refresh at the end of the test gets the fixture again.
        control("POST", "/__test/lobby/answer", QJsonObject{{"times", 1}, {"status", 500}});
        QCOMPARE(await(m_bloc->fetchCountryRoomDetails(true)), false);
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.first().at(0).toString(), HomeBloc::kErrorDialog);
        const QVariantMap args = dialogs.first().at(1).toMap();
        QCOMPARE(args.value("title").toString(), QStringLiteral("error in get countries"));
        QCOMPARE(args.value("message").toString(), QStringLiteral("error : error in request"));
        QCOMPARE(args.value("backgroundColor").value<QColor>(), QColor(10, 20, 30)); // "rgb_bottom_main"
        // The list was emptied when the fetch began, and a failure does not bring the old groups
        // back.
        QVERIFY(m_bloc->countryList().isEmpty());
        QTest::qWait(100);
        QVERIFY(m_bloc->loading()); // the waiting view stays under the dialog

        // A later successful fetch from the channel ends the waiting view.
        control("POST", "/__test/lobby/groups_refresh");
        QTRY_COMPARE(m_bloc->countryList().size(), 9);
        QTRY_VERIFY(!m_bloc->loading());
    }

    void settingsRefreshReloadsTheLook_data()
    {
        QTest::addColumn<LobbyLook::Reload>("appInfo");
        QTest::addColumn<LobbyLook::Reload>("enterIcons");
        QTest::addColumn<int>("successes");
        QTest::addColumn<int>("failures");
        using R = LobbyLook::Reload;
        // Both reloads report through the same app-info states, so two replaced answers give two
        // successes.
        QTest::newRow("both replaced") << R::Replaced << R::Replaced << 2 << 0;
        QTest::newRow("app info failed") << R::Failed << R::Replaced << 1 << 1;
        // Neither reload succeeds here, yet one failure is reported and not two.
        QTest::newRow("app info unreadable") << R::Unreadable << R::Failed << 0 << 1;
    }
    void settingsRefreshReloadsTheLook()
    {
        QFETCH(LobbyLook::Reload, appInfo);
        QFETCH(LobbyLook::Reload, enterIcons);
        QFETCH(int, successes);
        QFETCH(int, failures);
        startBloc();
        // Set after the start, as the look reads its answer at the time of the call.
        m_look->appInfoAnswer = appInfo;
        m_look->enterIconsAnswer = enterIcons;
        StateLog log(*m_bloc);
        control("POST", "/__test/lobby/settings_refresh");
        // The icons are reloaded after the app info even when that failed. The exact list also
        // shows that starting the controller reloads neither.
        QTRY_COMPARE(m_look->calls, (QStringList{"appInfo", "enterIcons"}));
        QTRY_COMPARE(log.count<GetAppInfoSuccess>() + log.count<GetAppInfoFailure>(), successes + failures);
        // The wait above ends as soon as the expected number is reached; this pause gives a
        // surplus state time to show up in the exact counts below.
        QTest::qWait(50);
        QCOMPARE(log.count<GetAppInfoSuccess>(), successes);
        QCOMPARE(log.count<GetAppInfoFailure>(), failures);
        QCOMPARE(log.count<GetAppInfoLoading>(), 1); // only the enter-icon reload reports loading
    }

    void searchAndFavouriteEvents()
    {
        startBloc();
        StateLog log(*m_bloc);
        const CountryPtr sa = groupOf("sa");
        const CountryPtr eg = groupOf("eg");
        // The same room record twice counts once; another record of that room stays a second entry.
        m_bloc->add(SearchRoomUpdate{{{sa, sa->rooms.at(3)}, {eg, sa->rooms.at(3)}, {eg, eg->rooms.at(2)}}});
        QTRY_VERIFY(std::holds_alternative<SearchRoomSuccess>(m_bloc->state()));
        // Three entries go in: sa's record under sa, the same record under eg, and eg's own
        // record. The second is dropped and two remain, the first still paired with sa.
        QCOMPARE(m_bloc->searchResults().size(), 2);
        QCOMPARE(m_bloc->searchResults().first().country, sa);
        QVERIFY(std::holds_alternative<SearchRoomLoading>(log.states().first()));
        m_bloc->add(SearchRoomUpdate{});
        // The state was SearchRoomSuccess before this event, so the test waits for the results
        // themselves to change.
        QTRY_VERIFY(m_bloc->searchResults().isEmpty());

        m_bloc->add(SetFavRoom{{QStringLiteral("r-eg-1"), QStringLiteral("eg")}});
        QTRY_COMPARE(log.count<SetFavRoomSuccess>(), 1);
        // Read through a separate use case, so it checks what was stored and not what the
        // controller reports.
        QCOMPARE(await(IsFavRoomHomeUseCase()(QStringLiteral("r-eg-1"))).value(), true);
        m_bloc->add(SetFavRoom{{QStringLiteral("r-eg-1"), QStringLiteral("eg")}});
        QTRY_COMPARE(log.count<SetFavRoomSuccess>(), 2);
        QCOMPARE(await(IsFavRoomHomeUseCase()(QStringLiteral("r-eg-1"))).value(), false);

        // Two toggles at once: each is answered; a second insert that lost the race fails and
        // says so, else the second toggle removed the room again.
        m_bloc->add(SetFavRoom{{QStringLiteral("r-eg-2"), QStringLiteral("eg")}});
        m_bloc->add(SetFavRoom{{QStringLiteral("r-eg-2"), QStringLiteral("eg")}});
        // Two successes from the toggles above plus one answer for each of these two make 4.
        QTRY_COMPARE(log.count<SetFavRoomSuccess>() + log.count<SetFavRoomFailure>(), 4);
        QVERIFY(log.count<SetFavRoomFailure>() <= 1);
        // With one failure the first insert stands and the room is a favourite; with none, the
        // second toggle removed it and the answer is false.
        QCOMPARE(await(IsFavRoomHomeUseCase()(QStringLiteral("r-eg-2"))).value(), log.count<SetFavRoomFailure>() == 1);
        QCOMPARE(log.count<SetFavRoomLoading>(), 4);
    }
};

// Generates main() with an application object, which the event loop behind the futures and the
// channel needs. The moc include has to stay below, because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(TestHomeBloc)
#include "tst_home_bloc.moc"
