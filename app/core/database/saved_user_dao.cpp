/*
 * Stores and lists saved accounts, sealing both passwords on the way into the table and opening
 * them on the way out. A sealed value is Base64 text behind kPrefix, and reading uses that prefix
 * to tell it from plain text. The list is a LiveQuery on kSavedUserTable, the same name the writes
 * announce, so a save or delete here refreshes its listeners. A password that cannot be opened
 * costs only that field, while one that cannot be sealed stops the save.
 */
#include "core/database/saved_user_dao.h"

#include "core/database/sql_query.h"
#include "core/database/sqlite_connection.h"
#include "core/database/value_protector.h"
#include "core/functions/console.h"

#include <QtCore/QCoreApplication>

#include <optional>

namespace {

const QString kSavedUserTable = QStringLiteral("SavingUserModel");
const QString kSavedUserSelectAll = QStringLiteral("SELECT * FROM SavingUserModel");
const QString kSavedUserInsert =
    QStringLiteral("INSERT OR REPLACE INTO `SavingUserModel` (`name`,`icon`,`rp`,`up`) VALUES (?1,?2,?3,?4)");
const QString kSavedUserDelete = QStringLiteral("DELETE FROM `SavingUserModel` WHERE `name` = ?1");
// Rows in existing files carry this text. If it changed, readPassword would take their sealed
// values for plain passwords and return them as they are.
const QString kPrefix = QStringLiteral("protected:v1:");

// Sealed bytes 01 02 03, for example, become "protected:v1:AQID". Base64 is needed because the
// column holds text and sealed bytes need not be valid text.
std::optional<QString> protectPassword(ValueProtector& protector, const QString& plain)
{
    const std::optional<QByteArray> sealed = protector.protect(plain.toUtf8());
    if (!sealed)
        return std::nullopt;
    return kPrefix + QString::fromLatin1(sealed->toBase64());
}

// The readable password; nothing when a protected value does not open.
std::optional<QString> readPassword(ValueProtector* protector, const QString& stored)
{
    if (!stored.startsWith(kPrefix))
        return stored; // saved before protection existed
    // Decoding is strict because Qt's default skips invalid characters, which would pass altered
    // bytes on to unprotect.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A missing protector blocks only sealed values; plain ones were already returned above.
    if (!decoded || !protector)
        return std::nullopt;
    const std::optional<QByteArray> plain = protector->unprotect(*decoded);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

// Called from the database worker, so the line is queued to the application object's thread.
// Without an application object it is dropped.
void warnOnUiThread(const QString& line)
{
    // The console belongs to the UI thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [line] { consolePrint(line); }, Qt::QueuedConnection);
}

} // namespace

SavedUserDao::SavedUserDao(std::shared_ptr<SqliteConnection> connection, std::shared_ptr<ValueProtector> protector)
    : m_connection(std::move(connection)), m_protector(std::move(protector))
{
}

QString SavedUserDao::protectedPrefix()
{
    return kPrefix;
}

LiveQuery<QList<SavingUserRow>> SavedUserDao::getSavingUserModels() const
{
    // The query holds its own reference to the protector, since a LiveQuery can outlive this
    // access object.
    return LiveQuery<QList<SavingUserRow>>(m_connection, kSavedUserTable, [protector = m_protector](SqliteSession& session) {
        return sql::queryList<SavingUserRow>(session, kSavedUserSelectAll, sql::noParameters(), [&](SqlRow& row) {
            SavingUserRow user;
            user.name = row.text(QStringLiteral("name"));
            user.icon = row.text(QStringLiteral("icon"));
            const QString rp = row.text(QStringLiteral("rp"));
            const QString up = row.text(QStringLiteral("up"));
            // queryList fails the whole list for such a row, so its passwords are not opened.
            if (row.failed())
                return user;
            const std::optional<QString> roomPassword = readPassword(protector.get(), rp);
            const std::optional<QString> userPassword = readPassword(protector.get(), up);
            // A password sealed with a key that is gone cannot come back; the account stays
            // listed with that password empty, so the user can type it and save again.
            if (!roomPassword || !userPassword)
                warnOnUiThread(QStringLiteral("Saved account \"%1\": a stored password could not be opened and "
                                              "is read as empty")
                                   .arg(user.name));
            // Each password falls back on its own: if only rp fails to open, up is still returned.
            user.rp = roomPassword.value_or(QString());
            user.up = userPassword.value_or(QString());
            return user;
        });
    });
}

QFuture<VoidResult> SavedUserDao::insertSavingUserModel(const SavingUserRow& user) const
{
    return m_connection->run([user, protector = m_protector](SqliteSession& session) {
        if (!protector)
            return VoidResult::failure(
                QStringLiteral("The account cannot be saved: no protection for its passwords is available"));
        // Both passwords are sealed before anything is written, so a failure leaves an account
        // already stored under this name unchanged.
        const std::optional<QString> rp = protectPassword(*protector, user.rp);
        const std::optional<QString> up = protectPassword(*protector, user.up);
        if (!rp || !up)
            return VoidResult::failure(QStringLiteral("The account cannot be saved: its passwords could not be protected"));
        return sql::write(session, kSavedUserTable, kSavedUserInsert, [&](SqliteStatement& s) {
            s.bind(1, user.name).bind(2, user.icon).bind(3, *rp).bind(4, *up);
        });
    });
}

QFuture<VoidResult> SavedUserDao::deleteSavingUserModel(const SavingUserRow& user) const
{
    // Only the name selects the row; the other fields may differ from what is stored. Deleting an
    // unknown name succeeds and announces nothing.
    return m_connection->run([name = user.name](SqliteSession& session) {
        return sql::write(session, kSavedUserTable, kSavedUserDelete, [&](SqliteStatement& s) { s.bind(1, name); });
    });
}
