// The composition root's welcome registrations: kinds and implementations.

#include "core/database/app_database_builder.h"
#include "core/di/init_dependencies.h"
#include "core/di/service_locator.h"
#include "core/general_info/protected_store.h"
#include "features/welcome/bridge/global_lobby_look.h"
#include "features/welcome/bridge/lobby_terms_source.h"
#include "features/welcome/global_fetcher_impl.h"
#include "features/welcome/global_repository_impl.h"
#include "features/welcome/splash_bloc.h"
#include "features/welcome/terms_source.h"

#include "secure_store.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class TestWelcomeWiring : public QObject {
    Q_OBJECT
private slots:
    void registrations()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SecureStoreOptions options;
        options.filePath = dir.filePath(QStringLiteral("settings.store"));
        options.useKeychain = false;
        ProtectedStore::setInstance(std::make_shared<SecureStore>(options));
        AppDatabaseFactory::setDatabasesFolder(dir.filePath(QStringLiteral("db")));

        auto done = initDependencies(qEnvironmentVariable("MORVEX_DATA_DIR"));
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);
        QVERIFY2(done.result().isSuccess(), qPrintable(done.result().isFailure() ? done.result().error() : QString()));

        auto& sl = appServiceLocator();
        // Fetchers and repositories are made per lookup; the splash's holder is one for the run.
        QVERIFY(std::dynamic_pointer_cast<GlobalFetcherImpl>(sl.get<GlobalFetcher>()));
        QVERIFY(sl.get<GlobalFetcher>() != sl.get<GlobalFetcher>());
        QVERIFY(std::dynamic_pointer_cast<GlobalRepositoryImpl>(sl.get<GlobalRepository>()));
        QVERIFY(sl.get<GlobalRepository>() != sl.get<GlobalRepository>());
        QVERIFY(std::dynamic_pointer_cast<GlobalLobbyLook>(sl.get<lobby::LobbyLook>()));
        QCOMPARE(sl.get<SplashBloc>(), sl.get<SplashBloc>());
        QVERIFY(std::holds_alternative<SplashInitial>(sl.get<SplashBloc>()->state()));
        // The terms pages follow the lobby's one RoomBloc.
        QVERIFY(std::dynamic_pointer_cast<LobbyTermsSource>(sl.get<TermsSource>()));
        QCOMPARE(sl.get<TermsSource>(), sl.get<TermsSource>());

        releaseDependencies();
        AppDatabaseFactory::setDatabasesFolder({});
        ProtectedStore::setInstance(nullptr);
    }
};

QTEST_MAIN(TestWelcomeWiring)
#include "tst_welcome_wiring.moc"
