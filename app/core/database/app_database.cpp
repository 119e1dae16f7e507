/*
 * Hands out the access objects of the local database and defines its tables. Each access object is
 * made on first request over the one shared connection and then kept, so a returned reference is
 * valid as long as this object lives. createSchema needs no instance; the builder passes it to the
 * session's open call.
 */
#include "core/database/app_database.h"

#include "core/database/emoji_dao.h"
#include "core/database/fav_room_dao.h"
#include "core/database/general_setting_dao.h"
#include "core/database/saved_user_dao.h"
#include "core/database/sqlite_session.h"

AppDatabase::AppDatabase(std::shared_ptr<SqliteConnection> connection, std::shared_ptr<ValueProtector> protector)
    : m_connection(std::move(connection)), m_protector(std::move(protector))
{
}

// Defined here because the header only forward-declares the access classes, and destroying the
// unique_ptr members needs their full types.
AppDatabase::~AppDatabase() = default;

FavRoomDao& AppDatabase::favRoomDao()
{
    if (!m_favRoomDao)
        m_favRoomDao = std::make_unique<FavRoomDao>(m_connection);
    return *m_favRoomDao;
}

EmojiDao& AppDatabase::emojiDao()
{
    if (!m_emojiDao)
        m_emojiDao = std::make_unique<EmojiDao>(m_connection);
    return *m_emojiDao;
}

GeneralSettingDao& AppDatabase::generalSettingDao()
{
    if (!m_generalSettingDao)
        m_generalSettingDao = std::make_unique<GeneralSettingDao>(m_connection);
    return *m_generalSettingDao;
}

SavedUserDao& AppDatabase::savedUserDao()
{
    // Unlike the other three, this access object also receives the protector for stored values.
    if (!m_savedUserDao)
        m_savedUserDao = std::make_unique<SavedUserDao>(m_connection, m_protector);
    return *m_savedUserDao;
}

VoidResult AppDatabase::createSchema(SqliteSession& session)
{
    // The two unique indexes allow one row per roomId and one per key; Emoji and SavingUserModel
    // get the same rule from their primary key on name. The index statements have no IF NOT
    // EXISTS, so they fail on a file that already has these indexes.
    static const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS `FavRoom` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `roomId` TEXT NOT NULL, "
        "`countryId` TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS `Emoji` (`name` TEXT NOT NULL, `order` INTEGER NOT NULL, PRIMARY KEY (`name`))",
        "CREATE TABLE IF NOT EXISTS `general_setting` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `key` TEXT NOT NULL, "
        "`value` TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS `SavingUserModel` (`name` TEXT NOT NULL, `icon` TEXT NOT NULL, `rp` TEXT NOT NULL, "
        "`up` TEXT NOT NULL, PRIMARY KEY (`name`))",
        "CREATE UNIQUE INDEX `index_FavRoom_roomId` ON `FavRoom` (`roomId`)",
        "CREATE UNIQUE INDEX `index_general_setting_key` ON `general_setting` (`key`)",
    };
    for (const char* statement : statements) {
        const VoidResult done = session.exec(QString::fromLatin1(statement));
        // The first failure ends the run and is returned, so later statements are not executed.
        if (done.isFailure())
            return done;
    }
    return VoidResult::success({});
}
