/*
 * These tests run the whole dependency start-up against a temporary folder, once with a usable
 * database location and once with a blocked one. The store instance, the database folder and the
 * service locator are process-wide, so each test installs its own store beforehand and releases
 * the dependencies afterwards. Start-up is asynchronous, and its result is awaited before the
 * locator is inspected.
 */
#include "core/database/app_database_builder.h"
#include "core/di/init_dependencies.h"
#include "core/di/service_locator.h"
#include "core/general_info/local_key_value_db.h"
#include "core/general_info/protected_store.h"
#include "core/localization/localization.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"
#include "features/chat/domain/repository/chat_repo.h"
#include "features/root/main_bloc.h"

#include "secure_store.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {
// Waits at least ten seconds (2000 turns of 5 ms) before giving up. qWait keeps the event loop
// running, so work queued to this thread can finish; blocking on the future could deadlock it.
VoidResult await(QFuture<VoidResult> f)
{
    for (int i = 0; i < 2000 && !f.isFinished(); ++i)
        QTest::qWait(5);
    // QVERIFY returns without a value, so it cannot be used in this function; qFatal ends the
    // whole run instead.
    if (!f.isFinished())
        qFatal("initDependencies did not complete");
    return f.result();
}
} // namespace

class TestInitDependencies : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so the store is in place before initDependencies is called.
    void init()
    {
        QVERIFY(m_dir.isValid());
        SecureStoreOptions options;
        options.filePath = m_dir.filePath(QStringLiteral("settings.store"));
        options.useKeychain = false;
        ProtectedStore::setInstance(std::make_shared<SecureStore>(options));
    }
    // Runs even after a failed check, so registrations and the folder override do not leak into
    // the next test.
    void cleanup()
    {
        releaseDependencies();
        AppDatabaseFactory::setDatabasesFolder({});
    }

    void allStepsRegister()
    {
        AppDatabaseFactory::setDatabasesFolder(m_dir.filePath(QStringLiteral("db")));
        const VoidResult r = await(initDependencies(QString::fromLocal8Bit(qgetenv("MORVEX_SOURCE_DIR"))));
        // The error is read only when the result is a failure.
        QVERIFY2(r.isSuccess(), qPrintable(r.isFailure() ? r.error() : QString()));
        auto& sl = appServiceLocator();
        QVERIFY(openedDatabase());
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("db/gg6.db"))));
        // Lazy singletons are shared; the key-value store is a new object per lookup.
        QCOMPARE(sl.get<MainBloc>(), sl.get<MainBloc>());
        QVERIFY(sl.get<LocalKeyValueDB>() != sl.get<LocalKeyValueDB>());
        QCOMPARE(sl.get<Localization>(), sl.get<Localization>());
        // One socket owner for the run; every façade lookup is a new object over it.
        QCOMPARE(sl.get<RealChatRepo>(), sl.get<RealChatRepo>());
        QVERIFY(sl.get<ServiceManager>() != sl.get<ServiceManager>());
        QVERIFY(sl.get<ChatRepo>() != sl.get<ChatRepo>());
    }

    void unopenableDatabaseStopsTheLaterSteps()
    {
        // A file where the database folder should be: opening fails.
        const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The closed file stays on disk, so the path exists but cannot serve as a directory.
        f.close();
        AppDatabaseFactory::setDatabasesFolder(blocker);
        const VoidResult r = await(initDependencies(QString::fromLocal8Bit(qgetenv("MORVEX_SOURCE_DIR"))));
        QVERIFY(r.isFailure());
        QVERIFY(!r.error().isEmpty());
        auto& sl = appServiceLocator();
        // The key-value store is registered although start-up failed, while MainBloc is not: a
        // failure keeps the earlier registrations and stops the later ones.
        QVERIFY(sl.isRegistered<LocalKeyValueDB>());
        QVERIFY(!sl.isRegistered<MainBloc>());
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, sl.get<MainBloc>());
    }

private:
    // One folder serves both tests, since Qt Test runs all slots on the same object; it is deleted
    // with that object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestInitDependencies)
#include "tst_init_dependencies.moc"
