#pragma once
// The application's local database: four small tables in "gg6.db" behind one access object each.
// Every database object built for the same file shares one connection on the database worker, and
// every write through any of them re-runs the live queries of the table it changed.

#include "core/functions/result.h"

#include <memory>

class EmojiDao;
class FavRoomDao;
class GeneralSettingDao;
class SavedUserDao;
class SqliteConnection;
class SqliteSession;
class ValueProtector;

class AppDatabase {
public:
    static constexpr int kSchemaVersion = 1;

    AppDatabase(std::shared_ptr<SqliteConnection> connection, std::shared_ptr<ValueProtector> protector);
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;
    ~AppDatabase();

    // Each access object is made on first use and is the same afterwards.
    FavRoomDao& favRoomDao();
    EmojiDao& emojiDao();
    GeneralSettingDao& generalSettingDao();
    SavedUserDao& savedUserDao();

    // The tables and indexes of schema version 1, made when the file is new.
    static VoidResult createSchema(SqliteSession& session);

private:
    std::shared_ptr<SqliteConnection> m_connection;
    std::shared_ptr<ValueProtector> m_protector;
    std::unique_ptr<FavRoomDao> m_favRoomDao;
    std::unique_ptr<EmojiDao> m_emojiDao;
    std::unique_ptr<GeneralSettingDao> m_generalSettingDao;
    std::unique_ptr<SavedUserDao> m_savedUserDao;
};
