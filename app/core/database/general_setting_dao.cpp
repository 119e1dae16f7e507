/*
 * Reads and writes settings rows as jobs on the shared connection's worker. Each method hands a
 * job to run and returns its future at once; inside the job the sql helpers do the work, and a
 * failure arrives in the future's Result. The jobs capture copies of their arguments, because they
 * run after the method may have returned.
 */
#include "core/database/general_setting_dao.h"

#include "core/database/sql_query.h"
#include "core/database/sqlite_connection.h"

namespace {

const QString kGeneralSettingTable = QStringLiteral("general_setting");
const QString kGeneralSettingSelectAll = QStringLiteral("SELECT * FROM general_setting");
const QString kSelectByKey = QStringLiteral("SELECT * FROM general_setting WHERE key = ?1");
const QString kGeneralSettingInsert =
    QStringLiteral("INSERT OR REPLACE INTO `general_setting` (`id`,`key`,`value`) VALUES (?1,?2,?3)");
const QString kUpdate =
    QStringLiteral("UPDATE OR ABORT `general_setting` SET `id` = ?1, `key` = ?2, `value` = ?3 WHERE `id` = ?4");

// Reads every field without checking. queryList looks at row.failed() once this returns and fails
// the whole query if a column was missing or had the wrong type.
GeneralSetting readSetting(SqlRow& row)
{
    GeneralSetting setting;
    setting.id = row.optionalInteger(QStringLiteral("id"));
    setting.key = row.text(QStringLiteral("key"));
    setting.value = row.text(QStringLiteral("value"));
    return setting;
}

} // namespace

GeneralSettingDao::GeneralSettingDao(std::shared_ptr<SqliteConnection> connection)
    : m_connection(std::move(connection))
{
}

QFuture<Result<QList<GeneralSetting>>> GeneralSettingDao::getGeneralSetting() const
{
    return m_connection->run([](SqliteSession& session) {
        return sql::queryList<GeneralSetting>(session, kGeneralSettingSelectAll, sql::noParameters(), readSetting);
    });
}

// Gives the stored row itself: a success holding nullopt when the key is absent, and a failure if
// two rows shared the key.
QFuture<Result<std::optional<GeneralSetting>>> GeneralSettingDao::isSettingExist(const QString& key) const
{
    return m_connection->run([key](SqliteSession& session) {
        return sql::querySingle<GeneralSetting>(
            session, kSelectByKey, [&](SqliteStatement& s) { s.bind(1, key); }, readSetting);
    });
}

QFuture<VoidResult> GeneralSettingDao::insertSettingEntry(const GeneralSetting& setting) const
{
    return m_connection->run([setting](SqliteSession& session) {
        return sql::write(session, kGeneralSettingTable, kGeneralSettingInsert, [&](SqliteStatement& s) {
            s.bind(1, setting.id).bind(2, setting.key).bind(3, setting.value);
        });
    });
}

QFuture<VoidResult> GeneralSettingDao::updateSettingEntry(const GeneralSetting& setting) const
{
    return m_connection->run([setting](SqliteSession& session) {
        return sql::write(session, kGeneralSettingTable, kUpdate, [&](SqliteStatement& s) {
            // The id is bound twice, as the new value and as the row to find. An absent id binds
            // NULL, and comparing with NULL matches no row, so the write succeeds without an
            // announcement.
            s.bind(1, setting.id).bind(2, setting.key).bind(3, setting.value).bind(4, setting.id);
        });
    });
}
