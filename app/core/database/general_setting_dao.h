#pragma once
// Access to "general_setting": the on/off switches of the settings page.

#include "core/database/general_setting.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <memory>
#include <optional>

class SqliteConnection;

class GeneralSettingDao {
public:
    explicit GeneralSettingDao(std::shared_ptr<SqliteConnection> connection);

    QFuture<Result<QList<GeneralSetting>>> getGeneralSetting() const;
    QFuture<Result<std::optional<GeneralSetting>>> isSettingExist(const QString& key) const;
    // A row with the same key is replaced by the new one (which gets a new id when it has none).
    QFuture<VoidResult> insertSettingEntry(const GeneralSetting& setting) const;
    // Writes id, key and value into the row with the record's id; a record without an id updates
    // nothing. Fails with the database's constraint error when the key belongs to another row.
    QFuture<VoidResult> updateSettingEntry(const GeneralSetting& setting) const;

private:
    std::shared_ptr<SqliteConnection> m_connection;
};
