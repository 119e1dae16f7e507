#pragma once
// The local store behind the entry dialog and the settings page: the general settings (key and
// value rows), the saved accounts and the stored user name.

#include "core/database/general_setting.h"
#include "core/database/live_query.h"
#include "core/database/saving_user_row.h"
#include "core/functions/result.h"
#include "core/model/saving_user_model.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

class EntryDialogRepo {
public:
    virtual ~EntryDialogRepo() = default;

    // Every stored general setting, in table order.
    virtual QFuture<Result<QList<GeneralSetting>>> getGeneralInfo() = 0;
    // Each row updates the stored row of its key, or is inserted when the key is new.
    virtual QFuture<VoidResult> setGeneralInfo(const QList<GeneralSetting>& settings) = 0;
    // The saved accounts, delivered again after every change of their table.
    virtual LiveQuery<QList<SavingUserRow>> watchUserModelList() = 0;
    // Replaces an account of the same name.
    virtual QFuture<VoidResult> saveUserModel(const SavingUserModel& user) = 0;
    virtual QFuture<VoidResult> deleteUserModel(const SavingUserModel& user) = 0;
    // Stores the entry name (the cached name follows once the write completes).
    virtual QFuture<Result<bool>> setUserName(const QString& name) = 0;

    static SavingUserModel toModel(const SavingUserRow& row) { return {row.name, row.icon, row.rp, row.up}; }
    static SavingUserRow toRow(const SavingUserModel& user) { return {user.name, user.icon, user.rp, user.up}; }
};
