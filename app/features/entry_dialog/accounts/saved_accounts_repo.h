#pragma once
// The saved accounts of the room entry dialog over the local database: a live list, save (one
// account per name, a second save replaces it) and delete. The database keeps both passwords
// protected at rest; records come back readable.

#include "core/database/live_query.h"
#include "core/database/saving_user_row.h"
#include "core/functions/result.h"
#include "core/model/saving_user_model.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <functional>
#include <memory>

class AppDatabase;
class QObject;

class SavedAccountsRepo {
public:
    using ListListener = std::function<void(const Result<QList<SavingUserModel>>&)>;

    explicit SavedAccountsRepo(std::shared_ptr<AppDatabase> database);

    // Delivers the whole list now and again after every write to the table, on context's thread,
    // until the subscription or the context goes away. Rows in the order the store returns them.
    LiveQuerySubscription watchUserModelList(QObject* context, ListListener listener) const;
    QFuture<VoidResult> saveUserModel(const SavingUserModel& user) const;
    // Deletes the account with the same name.
    QFuture<VoidResult> deleteUserModel(const SavingUserModel& user) const;

    static SavingUserRow toRow(const SavingUserModel& user);
    static SavingUserModel fromRow(const SavingUserRow& row);

    // The repository the views use: the one registered in the service locator, else none.
    static std::shared_ptr<SavedAccountsRepo> fromLocator();

private:
    std::shared_ptr<AppDatabase> m_database;
};
