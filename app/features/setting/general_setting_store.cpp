#include "features/setting/general_setting_store.h"

#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/general_setting_dao.h"

#include <QtCore/QPromise>

QFuture<Result<std::shared_ptr<AppDatabase>>> DatabaseGeneralSettingStore::database()
{
    if (m_db)
        return QtFuture::makeReadyFuture(Result<std::shared_ptr<AppDatabase>>::success(m_db));
    return AppDatabaseFactory::databaseBuilder().build().then(
        &m_context, [this](const Result<std::shared_ptr<AppDatabase>>& db) {
            if (db.isSuccess())
                m_db = db.value();
            return db;
        });
}

QFuture<Result<QList<GeneralSetting>>> DatabaseGeneralSettingStore::getGeneralInfo()
{
    return database()
        .then(&m_context, [](const Result<std::shared_ptr<AppDatabase>>& db) {
            if (db.isFailure())
                return QtFuture::makeReadyFuture(Result<QList<GeneralSetting>>::failure(db.error()));
            return db.value()->generalSettingDao().getGeneralSetting();
        })
        .unwrap();
}

namespace {

// Writes rows[index..] one after the other; each key is looked up first so that a known key keeps
// its row (and id) and only changes its value.
void writeFrom(QObject* context, std::shared_ptr<AppDatabase> db, QList<GeneralSetting> rows, qsizetype index,
               std::shared_ptr<QPromise<VoidResult>> promise)
{
    if (index >= rows.size()) {
        promise->addResult(VoidResult::success({}));
        promise->finish();
        return;
    }
    const GeneralSetting row = rows.at(index);
    GeneralSettingDao& dao = db->generalSettingDao();
    dao.isSettingExist(row.key)
        .then(context, [db, row](const Result<std::optional<GeneralSetting>>& found) {
            if (found.isFailure())
                return QtFuture::makeReadyFuture(VoidResult::failure(found.error()));
            if (!found.value())
                return db->generalSettingDao().insertSettingEntry(GeneralSetting::optional(row.key, row.value));
            GeneralSetting stored = *found.value();
            stored.value = row.value;
            return db->generalSettingDao().updateSettingEntry(stored);
        })
        .unwrap()
        .then(context, [context, db, rows, index, promise](const VoidResult& written) {
            if (written.isFailure()) {
                promise->addResult(written);
                promise->finish();
                return;
            }
            writeFrom(context, db, rows, index + 1, promise);
        });
}

} // namespace

QFuture<VoidResult> DatabaseGeneralSettingStore::setGeneralInfo(const QList<GeneralSetting>& rows)
{
    auto promise = std::make_shared<QPromise<VoidResult>>();
    promise->start();
    QFuture<VoidResult> future = promise->future();
    database().then(&m_context, [this, rows, promise](const Result<std::shared_ptr<AppDatabase>>& db) {
        if (db.isFailure()) {
            promise->addResult(VoidResult::failure(db.error()));
            promise->finish();
            return;
        }
        writeFrom(&m_context, db.value(), rows, 0, promise);
    });
    return future;
}
