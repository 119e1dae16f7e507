#pragma once
// Where the settings page keeps its on/off switches: the rows of the local table
// "general_setting", read all at once and written key by key.

#include "core/database/general_setting.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>

class AppDatabase;

class GeneralSettingStore {
public:
    virtual ~GeneralSettingStore() = default;
    // Every stored row, in the order the database gives them.
    virtual QFuture<Result<QList<GeneralSetting>>> getGeneralInfo() = 0;
    // Each row's key gets the row's value: a new key is inserted, a known key's row is updated.
    // Completes once every write has finished; the first failing write fails the whole call.
    virtual QFuture<VoidResult> setGeneralInfo(const QList<GeneralSetting>& rows) = 0;
};

// Over the program's local database file (opened on first use).
class DatabaseGeneralSettingStore : public GeneralSettingStore {
public:
    QFuture<Result<QList<GeneralSetting>>> getGeneralInfo() override;
    QFuture<VoidResult> setGeneralInfo(const QList<GeneralSetting>& rows) override;

private:
    QFuture<Result<std::shared_ptr<AppDatabase>>> database();
    std::shared_ptr<AppDatabase> m_db;
    // The database answers on its worker; the steps between its calls run on this object's thread.
    QObject m_context;
};
