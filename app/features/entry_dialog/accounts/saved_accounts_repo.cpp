/*
 * Connects the account models used by the views with the rows of the local database. Reads arrive
 * through a live query whose rows are converted before the listener sees them; saves and deletes
 * convert the model to a row and return the database's future. It keeps only the shared database
 * pointer, which must not be null because the calls use it unchecked.
 */
#include "saved_accounts_repo.h"

#include "core/database/app_database.h"
#include "core/database/saved_user_dao.h"
#include "core/di/service_locator.h"

SavedAccountsRepo::SavedAccountsRepo(std::shared_ptr<AppDatabase> database) : m_database(std::move(database)) {}

SavingUserRow SavedAccountsRepo::toRow(const SavingUserModel& user)
{
    // The values are matched by position, so the order here and in fromRow must follow the fields
    // of the target struct.
    return SavingUserRow{user.name, user.icon, user.rp, user.up};
}

SavingUserModel SavedAccountsRepo::fromRow(const SavingUserRow& row)
{
    return SavingUserModel{row.name, row.icon, row.rp, row.up};
}

LiveQuerySubscription SavedAccountsRepo::watchUserModelList(QObject* context, ListListener listener) const
{
    return m_database->savedUserDao().getSavingUserModels().listen(
        context, [listener = std::move(listener)](const Result<QList<SavingUserRow>>& rows) {
            listener(rows.map([](const QList<SavingUserRow>& list) {
                QList<SavingUserModel> users;
                users.reserve(list.size());
                for (const SavingUserRow& row : list)
                    users.append(fromRow(row));
                return users;
            }));
        });
}

QFuture<VoidResult> SavedAccountsRepo::saveUserModel(const SavingUserModel& user) const
{
    return m_database->savedUserDao().insertSavingUserModel(toRow(user));
}

QFuture<VoidResult> SavedAccountsRepo::deleteUserModel(const SavingUserModel& user) const
{
    return m_database->savedUserDao().deleteSavingUserModel(toRow(user));
}

std::shared_ptr<SavedAccountsRepo> SavedAccountsRepo::fromLocator()
{
    ServiceLocator& locator = appServiceLocator();
    // Callers must handle the null result: the list model reports a load error and the save button
    // reports a failed save.
    if (!locator.isRegistered<SavedAccountsRepo>())
        return nullptr;
    return locator.get<SavedAccountsRepo>();
}
