/*
 * Checks how MainBloc answers its events: which states it emits, in which order, and what ends up
 * in the key-value store and on the console. A test builds a bloc over a database, hooks a
 * StateLog to it, adds an event and waits until the logged state names match the expected list.
 * Tests of persistence use the real secure store on a file in a temporary directory. Those of
 * failures, overlap and late answers use FakeKeyValueDB, which can refuse requests or hold its
 * answers until released. A log has to be emptied between events, because the comparisons cover
 * the whole list.
 */
#include "root_test_support.h"

#include "core/functions/console.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "features/root/main_bloc.h"

#include "secure_store.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

namespace {

// Merges several lambdas into one callable for std::visit. The using declaration puts their call
// operators into one overload set; without it, a call would be ambiguous between the bases.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the compiler deduce the lambda types from the braces in describe(); they have no names that
// could be written out.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// Turns a state into text that QCOMPARE can compare and print. Only the language and the agreement
// carry their value, so a stored "ar" reads as GetLanguageSuccess(ar), and no language as
// GetLanguageSuccess().
QString describe(const MainState& state)
{
    // There is no catch-all lambda, so a new alternative in MainState stops this from compiling
    // until it gets a name here.
    return std::visit(Overloaded{
                          [](const MainInitial&) { return QStringLiteral("MainInitial"); },
                          [](const CreateUniqueIDLoading&) { return QStringLiteral("CreateUniqueIDLoading"); },
                          [](const CreateUniqueIDSuccess&) { return QStringLiteral("CreateUniqueIDSuccess"); },
                          [](const CreateUniqueIDFailure&) { return QStringLiteral("CreateUniqueIDFailure"); },
                          [](const GetLanguageLoading&) { return QStringLiteral("GetLanguageLoading"); },
                          [](const GetLanguageSuccess& s) { return QStringLiteral("GetLanguageSuccess(%1)").arg(s.lang); },
                          [](const GetLanguageFailure&) { return QStringLiteral("GetLanguageFailure"); },
                          [](const SelectLanguageLoading&) { return QStringLiteral("SelectLanguageLoading"); },
                          [](const SelectLanguageSuccess&) { return QStringLiteral("SelectLanguageSuccess"); },
                          [](const SelectLanguageFailure&) { return QStringLiteral("SelectLanguageFailure"); },
                          [](const GetAgreementLoading&) { return QStringLiteral("GetAgreementLoading"); },
                          [](const GetAgreementSuccess& s) {
                              return QStringLiteral("GetAgreementSuccess(%1)").arg(s.agreed ? "true" : "false");
                          },
                          [](const GetAgreementFailure&) { return QStringLiteral("GetAgreementFailure"); },
                          [](const SignAgreementLoading&) { return QStringLiteral("SignAgreementLoading"); },
                          [](const SignAgreementSuccess&) { return QStringLiteral("SignAgreementSuccess"); },
                          [](const SignAgreementFailure&) { return QStringLiteral("SignAgreementFailure"); },
                      },
                      state);
}

// All use cases share the one database, so what one event writes a later event of the same bloc
// can read.
std::unique_ptr<MainBloc> makeBloc(std::shared_ptr<LocalKeyValueDB> db)
{
    return std::make_unique<MainBloc>(CreateUniqueIDUseCase(db), SelectLanguageUseCase(db), GetLanguageUseCase(db),
                                      GetAgreementUseCase(db), SetAgreementUseCase(db));
}

// Every state a holder emits, in order.
struct StateLog {
    QStringList states;
    explicit StateLog(MainBloc& bloc)
    {
        // The state is read while the signal is being delivered, so each entry is the state
        // current at that emission. The bloc is the context object: the connection ends with the
        // bloc, not with the log, so the log must be alive whenever the bloc emits.
        QObject::connect(&bloc, &BlocBase::stateChanged, &bloc, [this, &bloc] { states.append(describe(bloc.state())); });
    }
    // Hands out the entries and leaves the log empty, so that the next comparison sees only the
    // states of the next event.
    QStringList take() { return std::exchange(states, {}); }
};

} // namespace

class TestMainBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Lines the program printed during the current test, collected by the sink that init()
    // installs.
    QStringList m_console;

    // Each call opens a new store on the same file of the test's directory, which is how a later
    // run of the program is imitated.
    std::shared_ptr<SecureStore> openStore()
    {
        SecureStoreOptions o;
        o.filePath = m_dir->filePath(QStringLiteral("settings.store"));
        o.useKeychain = false;
        return std::make_shared<SecureStore>(o);
    }
    // Raw bytes of the store's file, for comparing before and after; a file that can't be opened
    // gives an empty array.
    QByteArray storeFile() const
    {
        QFile f(m_dir->filePath(QStringLiteral("settings.store")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Qt Test runs this before each test function, so none sees the stored values or console lines
    // of another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_console.clear();
        setConsoleSink([this](const QString& line) { m_console.append(line); });
    }
    void cleanup()
    {
        // The sink captures this object, so it is taken out again before the test's directory is
        // deleted.
        setConsoleSink({});
        m_dir.reset();
    }

    void startsInMainInitial()
    {
        auto bloc = makeBloc(std::make_shared<FakeKeyValueDB>());
        QCOMPARE(describe(bloc->state()), QStringLiteral("MainInitial"));
    }

    void deviceIdentifierIsCreatedOnceAndKept()
    {
        auto store = openStore();
        auto db = std::make_shared<LocalSecureKeyValueDBImpl>(store);
        auto bloc = makeBloc(db);
        StateLog log(*bloc);
        bloc->add(CreateUniqueID{});
        QTRY_COMPARE(log.states, QStringList({"CreateUniqueIDLoading", "CreateUniqueIDSuccess"}));
        const QString id = await(db->getValue(QStringLiteral("uuid"))).value();
        // The identifier must parse as a random (version 4) UUID; a malformed string would give a
        // null UUID and fail here.
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        QCOMPARE(m_console, QStringList({QStringLiteral("device key: ") + id}));

        // A second request gives the same identifier and writes nothing.
        const QByteArray before = storeFile();
        log.take();
        bloc->add(CreateUniqueID{});
        QTRY_COMPARE(log.states, QStringList({"CreateUniqueIDLoading", "CreateUniqueIDSuccess"}));
        QCOMPARE(m_console.last(), QStringLiteral("device key: ") + id);
        QCOMPARE(storeFile(), before);

        // So does the next run of the program.
        bloc.reset();
        store.reset();
        auto nextRun = std::make_shared<LocalSecureKeyValueDBImpl>(openStore());
        // Asks the use case directly, over a newly opened store, so the matching identifier has to
        // come from the file and not from a bloc's memory.
        QCOMPARE(await(CreateUniqueIDUseCase(nextRun).getOrCreateUUID()).value(), id);
    }

    void overlappingFirstRequestsAgreeOnOneIdentifier()
    {
        // The store answers later, as it does while its key is still being looked up at start.
        auto db = std::make_shared<FakeKeyValueDB>();
        db->holdAnswers = true;
        // The start-up's request and an entry dialog's request, neither waiting for the other.
        auto first = CreateUniqueIDUseCase(db).getOrCreateUUID();
        auto second = CreateUniqueIDUseCase(db).getOrCreateUUID();
        // Each round releases all held answers, then lets the event loop run so that follow-up
        // steps can make their next request. The limit of 20 rounds turns a request that never
        // ends into a failure below instead of an endless loop.
        for (int i = 0; i < 20 && !(first.isFinished() && second.isFinished()); ++i) {
            while (db->held() > 0)
                db->release(0);
            QCoreApplication::processEvents();
        }
        // Checked before result() is called, since that would block on an unfinished future.
        QVERIFY(first.isFinished() && second.isFinished());
        QCOMPARE(first.result().value(), second.result().value());
        QCOMPARE(db->values.value(QStringLiteral("uuid")), first.result().value());
        // One write in total: had each request stored its own identifier, the count would be 2 and
        // the earlier one would be lost.
        QCOMPARE(db->writes, 1);
    }

    void languageIsStoredAndReadBack()
    {
        auto db = std::make_shared<LocalSecureKeyValueDBImpl>(openStore());
        auto bloc = makeBloc(db);
        StateLog log(*bloc);
        bloc->add(GetLanguage{});
        // A language never stored is a success with an empty value, not a failure.
        QTRY_COMPARE(log.states, QStringList({"GetLanguageLoading", "GetLanguageSuccess()"}));
        log.take();
        bloc->add(SelectLanguage{QStringLiteral("ar")});
        QTRY_COMPARE(log.states, QStringList({"SelectLanguageLoading", "SelectLanguageSuccess"}));
        log.take();
        bloc->add(GetLanguage{});
        QTRY_COMPARE(log.states, QStringList({"GetLanguageLoading", "GetLanguageSuccess(ar)"}));
        QCOMPARE(await(db->getValue(QStringLiteral("lang"))).value(), QStringLiteral("ar"));
    }

    void agreementIsStoredAndReadBack()
    {
        auto db = std::make_shared<LocalSecureKeyValueDBImpl>(openStore());
        auto bloc = makeBloc(db);
        StateLog log(*bloc);
        bloc->add(GetAgreement{});
        QTRY_COMPARE(log.states, QStringList({"GetAgreementLoading", "GetAgreementSuccess(false)"}));
        log.take();
        bloc->add(SignAgreement{});
        QTRY_COMPARE(log.states, QStringList({"SignAgreementLoading", "SignAgreementSuccess"}));
        log.take();
        bloc->add(GetAgreement{});
        QTRY_COMPARE(log.states, QStringList({"GetAgreementLoading", "GetAgreementSuccess(true)"}));
        QCOMPARE(await(db->getValue(QStringLiteral("terms_agreed"))).value(), QStringLiteral("true"));
    }

    void agreementNeedsExactlyTrue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("True") << "True" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("empty") << "" << false;
    }
    // The comparison is case-sensitive and accepts no other spelling: "TRUE" and "1" both count as
    // not agreed.
    void agreementNeedsExactlyTrue()
    {
        QFETCH(QString, stored);
        QFETCH(bool, agreed);
        auto db = std::make_shared<FakeKeyValueDB>();
        db->values.insert(QStringLiteral("terms_agreed"), stored);
        QCOMPARE(await(GetAgreementUseCase(db)()).value(), agreed);
    }

    void storeFailuresEndEveryOperationAndAreRetried()
    {
        auto db = std::make_shared<FakeKeyValueDB>();
        db->broken = true;
        auto bloc = makeBloc(db);
        StateLog log(*bloc);

        bloc->add(CreateUniqueID{});
        QTRY_COMPARE(log.states, QStringList({"CreateUniqueIDLoading", "CreateUniqueIDFailure"}));
        log.take();
        // The failed identifier request prints its own prefix, unlike the four operations that
        // follow.
        QCOMPARE(m_console, QStringList({"Error getting UUID: store unavailable"}));
        bloc->add(SelectLanguage{QStringLiteral("en")});
        QTRY_COMPARE(log.states, QStringList({"SelectLanguageLoading", "SelectLanguageFailure"}));
        log.take();
        bloc->add(SignAgreement{});
        QTRY_COMPARE(log.states, QStringList({"SignAgreementLoading", "SignAgreementFailure"}));
        log.take();
        // An unreadable language or agreement means none chosen and not agreed: start-up goes on.
        bloc->add(GetLanguage{});
        QTRY_COMPARE(log.states, QStringList({"GetLanguageLoading", "GetLanguageSuccess()"}));
        log.take();
        bloc->add(GetAgreement{});
        QTRY_COMPARE(log.states, QStringList({"GetAgreementLoading", "GetAgreementSuccess(false)"}));
        log.take();
        // Skips the identifier's line; the remaining four are one each for selecting, signing and
        // the two reads, which report the error even though they end in success.
        QCOMPARE(m_console.mid(1), QStringList(4, QStringLiteral("store unavailable")));

        // The holder stays usable: once the store answers, the same events succeed.
        db->broken = false;
        bloc->add(SelectLanguage{QStringLiteral("en")});
        QTRY_COMPARE(log.states, QStringList({"SelectLanguageLoading", "SelectLanguageSuccess"}));
        log.take();
        bloc->add(CreateUniqueID{});
        QTRY_COMPARE(log.states, QStringList({"CreateUniqueIDLoading", "CreateUniqueIDSuccess"}));
        log.take();
        QVERIFY(!db->values.value(QStringLiteral("uuid")).isEmpty());
    }

    void eventsDoNotWaitForEachOther()
    {
        auto db = std::make_shared<FakeKeyValueDB>();
        db->holdAnswers = true;
        db->values.insert(QStringLiteral("lang"), QStringLiteral("en"));
        auto bloc = makeBloc(db);
        StateLog log(*bloc);
        bloc->add(GetLanguage{});
        bloc->add(SelectLanguage{QStringLiteral("ar")});
        // Both handlers started although the first has no answer yet.
        QTRY_COMPARE(log.states, QStringList({"GetLanguageLoading", "SelectLanguageLoading"}));
        // Index 0 is the language read and index 1 the write, in the order the events were added.
        QCOMPARE(db->held(), 2);
        db->release(1);     // the write answers first
        db->release(0);
        // Compared without waiting, so the answers must reach the bloc within release(). The read
        // still yields "en" after the write of "ar" has finished, because it was requested first.
        QCOMPARE(log.states, QStringList({"GetLanguageLoading", "SelectLanguageLoading", "SelectLanguageSuccess",
                                          "GetLanguageSuccess(en)"}));
    }

    void answersAfterTheHolderIsGoneAreDropped()
    {
        auto db = std::make_shared<FakeKeyValueDB>();
        db->holdAnswers = true;
        auto bloc = makeBloc(db);
        bloc->add(GetAgreement{});
        // Waits until the request has reached the database; destroying the bloc sooner would leave
        // no late answer to test.
        QTRY_COMPARE(db->held(), 1);
        bloc.reset();
        db->release(0);     // must not touch the destroyed holder
        QCOMPARE(db->held(), 0);
    }
};

// Runs with a QCoreApplication only: the tests need an event loop for the waiting comparisons, but
// no display.
QTEST_GUILESS_MAIN(TestMainBloc)
#include "tst_main_bloc.moc"
