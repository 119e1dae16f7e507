/*
 * Routes the dialog's reads and writes: settings and saved accounts go to the database's access
 * objects, the user name goes to GeneralInfo. Problems are reported as failed results inside the
 * returned futures, and a missing database gives an already finished one. Writing settings is the
 * one operation with several steps, a chain in which each finished lookup starts the next.
 */
#include "features/entry_dialog/dialog/data/entry_dialog_repo_impl.h"

#include "core/database/app_database.h"
#include "core/database/general_setting_dao.h"
#include "core/database/saved_user_dao.h"
#include "core/general_info/general_info.h"

#include <QtCore/QPromise>

#include <exception>

EntryDialogRepoImpl::EntryDialogRepoImpl(std::shared_ptr<GeneralInfo> generalInfo, std::shared_ptr<AppDatabase> database)
    : m_generalInfo(std::move(generalInfo)), m_database(std::move(database))
{
}

QFuture<Result<QList<GeneralSetting>>> EntryDialogRepoImpl::getGeneralInfo()
{
    if (!m_database)
        return QtFuture::makeReadyFuture(Result<QList<GeneralSetting>>::failure(QStringLiteral("no database")));
    return m_database->generalSettingDao().getGeneralSetting();
}

namespace {

// Walks the rows one after another: each looks its key up (awaited), then starts its own write
// without waiting for it.
void setNext(std::shared_ptr<AppDatabase> db, QList<GeneralSetting> rest, std::shared_ptr<QPromise<VoidResult>> done)
{
    // The end of the list is the only way to success, which means that every lookup went through;
    // the writes may still be running.
    if (rest.isEmpty()) {
        done->addResult(VoidResult::success({}));
        done->finish();
        return;
    }
    const GeneralSetting given = rest.takeFirst();
    GeneralSettingDao& dao = db->generalSettingDao();
    dao.isSettingExist(given.key).then([db, rest, done, given](const Result<std::optional<GeneralSetting>>& found) {
        // A failed lookup ends the walk without undoing anything: if the second of three rows
        // fails, the first row's write has already been started and the third is never looked up.
        if (found.isFailure()) {
            done->addResult(VoidResult::failure(found.error()));
            done->finish();
            return;
        }
        GeneralSettingDao& dao = db->generalSettingDao();
        if (!found.value()) {
            (void)dao.insertSettingEntry(given);
        } else {
            // Starting from the stored row keeps its other fields, so the update hits the same row
            // and changes just the value.
            GeneralSetting stored = *found.value();
            stored.value = given.value;
            (void)dao.updateSettingEntry(stored);
        }
        setNext(db, rest, done);
    });
}

} // namespace

QFuture<VoidResult> EntryDialogRepoImpl::setGeneralInfo(const QList<GeneralSetting>& settings)
{
    if (!m_database)
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("no database")));
    // The promise is shared because each continuation carries it on to the next row; the last one
    // to run finishes it.
    auto done = std::make_shared<QPromise<VoidResult>>();
    QFuture<VoidResult> future = done->future();
    done->start();
    // The list is copied here, so a caller changing its own list cannot disturb the walk.
    setNext(m_database, settings, done);
    return future;
}

LiveQuery<QList<SavingUserRow>> EntryDialogRepoImpl::watchUserModelList()
{
    return m_database->savedUserDao().getSavingUserModels();
}

QFuture<VoidResult> EntryDialogRepoImpl::saveUserModel(const SavingUserModel& user)
{
    if (!m_database)
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("no database")));
    return m_database->savedUserDao().insertSavingUserModel(toRow(user));
}

QFuture<VoidResult> EntryDialogRepoImpl::deleteUserModel(const SavingUserModel& user)
{
    if (!m_database)
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("no database")));
    return m_database->savedUserDao().deleteSavingUserModel(toRow(user));
}

QFuture<Result<bool>> EntryDialogRepoImpl::setUserName(const QString& name)
{
    // An exception thrown while the write is being started becomes a failed result, so callers
    // have one error path. A success is reported as true whatever value the store delivered.
    try {
        return m_generalInfo->setUserName(name).then([](const Result<bool>& stored) {
            return stored.isFailure() ? stored : Result<bool>::success(true);
        });
    } catch (const std::exception& e) {
        return QtFuture::makeReadyFuture(Result<bool>::failure(QString::fromUtf8(e.what())));
    }
}
