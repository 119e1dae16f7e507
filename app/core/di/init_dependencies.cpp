#include "core/di/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/value_protector.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "core/general_info/protected_store.h"
#include "core/localization/localization.h"
#include "features/root/create_unique_id_use_case.h"
#include "features/root/get_agreement_use_case.h"
#include "features/root/get_current_room.h"
#include "features/root/get_language_use_case.h"
#include "features/root/main_bloc.h"
#include "features/root/select_language_use_case.h"
#include "features/root/set_agreement_use_case.h"
#include "features/root/store_current_room.h"

#include "secure_store.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <exception>

namespace {

std::shared_ptr<AppDatabase>& database()
{
    static std::shared_ptr<AppDatabase> db;
    return db;
}

// Saved-account passwords are kept with the protected store's key.
class StoreValueProtector : public ValueProtector {
public:
    explicit StoreValueProtector(std::shared_ptr<const DataProtector> p) : m_protector(std::move(p)) {}
    std::optional<QByteArray> protect(const QByteArray& plain) override { return m_protector->protect(plain); }
    std::optional<QByteArray> unprotect(const QByteArray& value) override { return m_protector->unprotect(value); }

private:
    std::shared_ptr<const DataProtector> m_protector;
};

template <typename F>
VoidResult guarded(F&& step)
{
    try {
        step();
        return VoidResult::success({});
    } catch (const std::exception& e) {
        return VoidResult::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        return VoidResult::failure(QStringLiteral("unknown error"));
    }
}

void fetchers()
{
    auto& sl = appServiceLocator();
    sl.registerFactory<LocalKeyValueDB>([] { return std::make_shared<LocalSecureKeyValueDBImpl>(); });
    sl.registerFactory<GeneralInfo>([] { return std::make_shared<GeneralInfo>(); });
}

void registerRepos(const std::shared_ptr<AppDatabase>& db)
{
    Q_UNUSED(db);
}

QFuture<VoidResult> repos()
{
    return ProtectedStore::instance()->protector().then(qApp, [](std::shared_ptr<const DataProtector> protector) {
        if (protector)
            AppDatabaseFactory::setValueProtector(std::make_shared<StoreValueProtector>(protector));
        else
            consolePrint(QStringLiteral("The protected store has no key: saved accounts cannot be stored"));
        return AppDatabaseFactory::databaseBuilder().build();
    }).unwrap().then(qApp, [](const Result<std::shared_ptr<AppDatabase>>& opened) {
        if (opened.isFailure())
            return VoidResult::failure(opened.error());
        database() = opened.value();
        return guarded([&] { registerRepos(opened.value()); });
    });
}

void useCases()
{
    auto& sl = appServiceLocator();
    sl.registerFactory<CreateUniqueIDUseCase>([] { return std::make_shared<CreateUniqueIDUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<SelectLanguageUseCase>([] { return std::make_shared<SelectLanguageUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<GetAgreementUseCase>([] { return std::make_shared<GetAgreementUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<SetAgreementUseCase>([] { return std::make_shared<SetAgreementUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<GetLanguageUseCase>([] { return std::make_shared<GetLanguageUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<GetCurrentRoom>([] { return std::make_shared<GetCurrentRoom>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<StoreCurrentRoom>([] { return std::make_shared<StoreCurrentRoom>(appServiceLocator().get<LocalKeyValueDB>()); });
}

void blocs()
{
    auto& sl = appServiceLocator();
    sl.registerLazySingleton<MainBloc>([] {
        auto& l = appServiceLocator();
        return std::make_shared<MainBloc>(*l.get<CreateUniqueIDUseCase>(), *l.get<SelectLanguageUseCase>(),
                                          *l.get<GetLanguageUseCase>(), *l.get<GetAgreementUseCase>(),
                                          *l.get<SetAgreementUseCase>());
    });
}

} // namespace

QFuture<VoidResult> initDependencies(const QString& dataDir)
{
    auto& sl = appServiceLocator();
    auto localization = std::make_shared<Localization>(dataDir);
    const VoidResult localized = localization->initialize();
    sl.registerLazySingleton<Localization>([localization] { return localization; });
    Localization::setCurrent(localization.get());
    if (localized.isFailure())
        return QtFuture::makeReadyFuture(localized);

    const VoidResult fetched = guarded(fetchers);
    if (fetched.isFailure())
        return QtFuture::makeReadyFuture(fetched);

    return repos().then(qApp, [](const VoidResult& repoResult) {
        if (repoResult.isFailure())
            return repoResult;
        const VoidResult used = guarded(useCases);
        if (used.isFailure())
            return used;
        return guarded(blocs);
    });
}

std::shared_ptr<AppDatabase> openedDatabase() { return database(); }

void releaseDependencies()
{
    appServiceLocator().reset();
    database().reset();
}
