#pragma once
// Access to "SavingUserModel": the saved accounts of the room entry dialog. Both passwords are
// kept protected in the file (a marked, encoded form made by the ValueProtector) and handed back
// readable; values saved before protection existed are read as they are and are protected the
// next time the account is saved.

#include "core/database/live_query.h"
#include "core/database/saving_user_row.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <memory>

class SqliteConnection;
class ValueProtector;

class SavedUserDao {
public:
    // Without a protector nothing can be saved: passwords are never written in clear.
    SavedUserDao(std::shared_ptr<SqliteConnection> connection, std::shared_ptr<ValueProtector> protector);

    LiveQuery<QList<SavingUserRow>> getSavingUserModels() const;
    // Saving under an existing name overwrites that account.
    QFuture<VoidResult> insertSavingUserModel(const SavingUserRow& user) const;
    QFuture<VoidResult> deleteSavingUserModel(const SavingUserRow& user) const;

    // Marks the stored form of a protected password.
    static QString protectedPrefix();

private:
    std::shared_ptr<SqliteConnection> m_connection;
    std::shared_ptr<ValueProtector> m_protector;
};
