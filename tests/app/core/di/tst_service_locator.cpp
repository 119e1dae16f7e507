/*
 * Checks the lookup rules of ServiceLocator: when a builder runs, which callers share an instance
 * and which failures reach them. Each slot makes its own locator, so registrations don't carry
 * over between tests. The small structs mainly serve as type keys for registering and looking up.
 */
#include "core/di/service_locator.h"

#include <QtTest/QTest>

namespace {
struct Socket {
    int id;
};
struct Facade {
    std::shared_ptr<Socket> socket;
};
struct Unregistered {};
} // namespace

class TestServiceLocator : public QObject {
    Q_OBJECT
private slots:
    void factoriesShareTheLazySingleton()
    {
        ServiceLocator sl;
        int built = 0;
        sl.registerLazySingleton<Socket>([&] { return std::make_shared<Socket>(Socket{++built}); });
        // The lookup of Socket runs inside the builder, so the first get<Facade>() is what builds
        // the singleton; the second one reuses it and built stays at 1.
        sl.registerFactory<Facade>([&] { return std::make_shared<Facade>(Facade{sl.get<Socket>()}); });
        QCOMPARE(built, 0); // nothing is built while registering
        auto a = sl.get<Facade>();
        auto b = sl.get<Facade>();
        QVERIFY(a != b);
        QCOMPARE(a->socket, b->socket);
        QCOMPARE(built, 1);
    }

    void unknownTypeAndFailingBuilderThrow()
    {
        ServiceLocator sl;
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, sl.get<Unregistered>());
        sl.registerFactory<Socket>([]() -> std::shared_ptr<Socket> { throw std::runtime_error("db closed"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sl.get<Socket>());
        // A builder that returns null counts as a failed build: get throws instead of handing out
        // an empty pointer.
        sl.registerLazySingleton<Facade>([] { return std::shared_ptr<Facade>(); });
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, sl.get<Facade>());
        // A failed singleton build is tried again on the next lookup.
        sl.registerLazySingleton<Facade>([] { return std::make_shared<Facade>(); });
        // Since get throws on null, equal pointers here mean one shared, real instance.
        QVERIFY(sl.get<Facade>() == sl.get<Facade>());
    }

    void findGivesNothingOnlyForAnUnregisteredType()
    {
        ServiceLocator sl;
        QVERIFY(sl.find<Unregistered>() == nullptr);
        sl.registerLazySingleton<Socket>([] { return std::make_shared<Socket>(Socket{7}); });
        const auto socket = sl.find<Socket>();
        QVERIFY(socket);
        QCOMPARE(socket->id, 7);
        QCOMPARE(sl.find<Socket>(), sl.get<Socket>());
        // A registered builder's failure is still the caller's to see.
        sl.registerFactory<Facade>([]() -> std::shared_ptr<Facade> { throw std::runtime_error("db closed"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sl.find<Facade>());
    }
};

QTEST_GUILESS_MAIN(TestServiceLocator)
#include "tst_service_locator.moc"
