/*
 * Declares the repository that joins two stores behind one interface, with the user name kept in
 * one and the settings and accounts in the other.
 */
#pragma once
// EntryDialogRepo over the protected store (GeneralInfo) and the application database.

#include "features/entry_dialog/dialog/data/entry_dialog_repo.h"

#include <memory>

class AppDatabase;
class GeneralInfo;

class EntryDialogRepoImpl : public EntryDialogRepo {
public:
    EntryDialogRepoImpl(std::shared_ptr<GeneralInfo> generalInfo, std::shared_ptr<AppDatabase> database);

    QFuture<Result<QList<GeneralSetting>>> getGeneralInfo() override;
    QFuture<VoidResult> setGeneralInfo(const QList<GeneralSetting>& settings) override;
    LiveQuery<QList<SavingUserRow>> watchUserModelList() override;
    QFuture<VoidResult> saveUserModel(const SavingUserModel& user) override;
    QFuture<VoidResult> deleteUserModel(const SavingUserModel& user) override;
    QFuture<Result<bool>> setUserName(const QString& name) override;

private:
    std::shared_ptr<GeneralInfo> m_generalInfo;
    // When null, the settings calls and the account writes answer with a "no database" failure.
    std::shared_ptr<AppDatabase> m_database;
};
