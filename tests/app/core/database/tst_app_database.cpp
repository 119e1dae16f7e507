#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/emoji_dao.h"
#include "core/database/fav_room_dao.h"
#include "core/database/general_setting_dao.h"
#include "core/database/saved_user_dao.h"
#include "core/database/sqlite_session.h"
#include "core/database/value_protector.h"
#include "core/functions/console.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <sqlite3.h>

#include <atomic>
#include <vector>

namespace {

template <typename T>
T await(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// Reversible stand-in for the real protector: marks its output and scrambles the bytes, so the
// plain text never appears in what it returns.
class TestProtector : public ValueProtector {
public:
    std::optional<QByteArray> protect(const QByteArray& plain) override
    {
        if (failing)
            return std::nullopt;
        return QByteArray("TP") + scramble(plain);
    }
    std::optional<QByteArray> unprotect(const QByteArray& sealed) override
    {
        if (!sealed.startsWith("TP"))
            return std::nullopt;
        return scramble(sealed.mid(2));
    }
    std::atomic_bool failing{false};

private:
    static QByteArray scramble(QByteArray bytes)
    {
        for (char& c : bytes)
            c = char(c ^ 0x5A);
        return bytes;
    }
};

// Direct access to the file, to check what is really stored and to plant fixtures.
class RawDb {
public:
    explicit RawDb(const QString& path) { sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr); }
    ~RawDb() { sqlite3_close_v2(m_db); }
    bool exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    QStringList column(const QString& sql)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("<prepare failed>")};
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Collects what a live query delivers, on the test thread.
template <typename T>
class Watcher : public QObject {
public:
    explicit Watcher(const LiveQuery<T>& query)
    {
        subscription = query.listen(this, [this](const Result<T>& r) { results.push_back(r); });
    }
    std::vector<Result<T>> results;
    LiveQuerySubscription subscription;
    const T& last() const { return results.back().value(); }
};

} // namespace

class TestAppDatabase : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<TestProtector> m_protector = std::make_shared<TestProtector>();

    QString m_folder;
    int m_runs = 0;

    // Each test (and data row) works in a folder of its own.
    QString folder() const { return m_folder; }
    QString dbPath() const { return QDir(m_folder).filePath(QStringLiteral("gg6.db")); }

    AppDatabaseBuilder builder() const
    {
        return AppDatabaseFactory::databaseBuilder().inFolder(folder()).withValueProtector(m_protector);
    }

    std::shared_ptr<AppDatabase> open() const
    {
        const auto built = await(builder().build());
        if (built.isFailure())
            qWarning() << "open failed:" << built.error();
        return built.isSuccess() ? built.value() : nullptr;
    }

    // Everything queued on the connection before this call has run, and what it delivered to
    // this thread has been handled.
    static void flush(AppDatabase& db)
    {
        await(db.favRoomDao().getFavRooms());
        QCoreApplication::processEvents();
    }

    QByteArray fileBytes() const
    {
        QFile f(dbPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QString::number(++m_runs));
        QVERIFY(QDir().mkpath(m_folder));
        m_protector->failing = false;
    }

    void createsTheSchemaOnFirstRun()
    {
        QVERIFY(!QFile::exists(dbPath()));
        auto db = open();
        QVERIFY(db);
        QVERIFY(QFile::exists(dbPath()));

        RawDb raw(dbPath());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList{"1"});
        const QStringList schema = raw.column(
            "SELECT sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
        const QStringList expected{
            "CREATE TABLE `FavRoom` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `roomId` TEXT NOT NULL, `countryId` TEXT NOT NULL)",
            "CREATE TABLE `Emoji` (`name` TEXT NOT NULL, `order` INTEGER NOT NULL, PRIMARY KEY (`name`))",
            "CREATE TABLE `general_setting` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `key` TEXT NOT NULL, `value` TEXT NOT NULL)",
            "CREATE TABLE `SavingUserModel` (`name` TEXT NOT NULL, `icon` TEXT NOT NULL, `rp` TEXT NOT NULL, `up` TEXT NOT NULL, PRIMARY KEY (`name`))",
            "CREATE UNIQUE INDEX `index_FavRoom_roomId` ON `FavRoom` (`roomId`)",
            "CREATE UNIQUE INDEX `index_general_setting_key` ON `general_setting` (`key`)",
        };
        QCOMPARE(schema, expected);
    }

    void defaultFileLiesInTheUserDataFolder()
    {
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(!appData.isEmpty());
        QCOMPARE(AppDatabaseFactory::databaseBuilder().databasePath(), QDir(appData).filePath("gg6.db"));
        QVERIFY(QDir::isAbsolutePath(AppDatabaseFactory::databaseBuilder().databasePath()));

        AppDatabaseFactory::setDatabasesFolder(folder());
        QCOMPARE(AppDatabaseFactory::databaseBuilder().databasePath(), dbPath());
        AppDatabaseFactory::setDatabasesFolder(QString());
        QCOMPARE(AppDatabaseFactory::databaseBuilder().databasePath(), QDir(appData).filePath("gg6.db"));
    }

    void keepsDataAcrossRuns()
    {
        {
            auto db = open();
            QVERIFY(db);
            QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional("r1", QString("c1")))).isSuccess());
            QVERIFY(await(db->emojiDao().insertEmoji(Emoji{"smile.png", 3})).isSuccess());
            QVERIFY(await(db->generalSettingDao().insertSettingEntry(GeneralSetting::optional("RSN", "true"))).isSuccess());
            QVERIFY(await(db->savedUserDao().insertSavingUserModel(SavingUserRow{"ali", "i1", "roompw", "userpw"})).isSuccess());
        }
        // The last holder is gone: the connection is closed and a new build opens the file again.
        auto db = open();
        QVERIFY(db);
        const auto rooms = await(db->favRoomDao().getFavRooms());
        QVERIFY(rooms.isSuccess());
        QCOMPARE(rooms.value(), (QList<FavRoom>{FavRoom{1, "r1", "c1"}}));
        const auto settings = await(db->generalSettingDao().getGeneralSetting());
        QCOMPARE(settings.value(), (QList<GeneralSetting>{GeneralSetting{1, "RSN", "true"}}));

        Watcher<QList<Emoji>> emojis(db->emojiDao().getFavEmojis());
        Watcher<QList<SavingUserRow>> users(db->savedUserDao().getSavingUserModels());
        flush(*db);
        QCOMPARE(emojis.results.size(), size_t(1));
        QCOMPARE(emojis.last(), (QList<Emoji>{Emoji{"smile.png", 3}}));
        QCOMPARE(users.results.size(), size_t(1));
        QCOMPARE(users.last(), (QList<SavingUserRow>{SavingUserRow{"ali", "i1", "roompw", "userpw"}}));
    }

    void databaseObjectsShareOneConnection()
    {
        auto first = open();
        auto second = open();
        QVERIFY(first && second);
        QVERIFY(first != second);
        QVERIFY(&first->favRoomDao() == &first->favRoomDao());

        // A write through one object is seen by the other and by its live queries.
        Watcher<QList<FavRoom>> watched(second->favRoomDao().watchFavRooms());
        flush(*second);
        QCOMPARE(watched.results.size(), size_t(1));
        QVERIFY(await(first->favRoomDao().insertFavRoom(FavRoom::optional("r1"))).isSuccess());
        flush(*second);
        QCOMPARE(watched.results.size(), size_t(2));
        QCOMPARE(watched.last().size(), 1);
        QCOMPARE(watched.last().first().countryId, QString(""));
    }

    void operationsRunInTheOrderIssued()
    {
        auto db = open();
        QVERIFY(db);
        FavRoomDao& dao = db->favRoomDao();
        // Nothing awaited in between: the worker keeps the order.
        auto d1 = dao.deleteFavRoom("a");
        auto i1 = dao.insertFavRoom(FavRoom::optional("a"));
        auto r1 = dao.getFavRoomById("a");
        auto d2 = dao.deleteFavRoom("a");
        auto r2 = dao.getFavRoomById("a");
        QVERIFY(await(r1).value().has_value());
        QVERIFY(!await(r2).value().has_value());
        QVERIFY(await(d1).isSuccess() && await(i1).isSuccess() && await(d2).isSuccess());
    }

    void favouriteRooms()
    {
        auto db = open();
        QVERIFY(db);
        FavRoomDao& dao = db->favRoomDao();
        Watcher<QList<FavRoom>> all(dao.watchFavRooms());
        Watcher<std::optional<FavRoom>> one(dao.watchFavRoomById("r2"));

        QVERIFY(await(dao.insertFavRoom(FavRoom::optional("r1", QString("c1")))).isSuccess());
        QVERIFY(await(dao.insertFavRoom(FavRoom{42, "r2", "c2"})).isSuccess());
        flush(*db);
        QCOMPARE(all.last(), (QList<FavRoom>{FavRoom{1, "r1", "c1"}, FavRoom{42, "r2", "c2"}}));
        QCOMPARE(one.last(), std::optional<FavRoom>(FavRoom{42, "r2", "c2"}));
        QCOMPARE(await(dao.getFavRoomById("nope")).value(), std::optional<FavRoom>());

        // A second row for a stored room is refused; the table and the live queries stay as they were.
        const size_t deliveries = all.results.size();
        const VoidResult duplicate = await(dao.insertFavRoom(FavRoom::optional("r1", QString("other"))));
        QVERIFY(duplicate.isFailure());
        QVERIFY2(duplicate.error().contains("UNIQUE constraint failed"), qPrintable(duplicate.error()));
        // Removing a room that is not stored changes and announces nothing.
        QVERIFY(await(dao.deleteFavRoom("unknown")).isSuccess());
        flush(*db);
        QCOMPARE(all.results.size(), deliveries);
        QCOMPARE(await(dao.getFavRooms()).value().size(), 2);

        QVERIFY(await(dao.deleteFavRoom("r1")).isSuccess());
        QVERIFY(await(dao.deleteFavRoom("r2")).isSuccess());
        flush(*db);
        QVERIFY(all.last().isEmpty());
        QCOMPARE(one.last(), std::optional<FavRoom>());
    }

    void generalSettings()
    {
        auto db = open();
        QVERIFY(db);
        GeneralSettingDao& dao = db->generalSettingDao();
        QVERIFY(await(dao.insertSettingEntry(GeneralSetting::optional("RSN", "true"))).isSuccess());
        QVERIFY(await(dao.insertSettingEntry(GeneralSetting::optional("KSN", "false"))).isSuccess());

        // Inserting a stored key replaces that row, which gets a new id.
        QVERIFY(await(dao.insertSettingEntry(GeneralSetting::optional("RSN", "false"))).isSuccess());
        QCOMPARE(await(dao.getGeneralSetting()).value(),
                 (QList<GeneralSetting>{GeneralSetting{2, "KSN", "false"}, GeneralSetting{3, "RSN", "false"}}));
        QCOMPARE(await(dao.isSettingExist("RSN")).value(), std::optional<GeneralSetting>(GeneralSetting{3, "RSN", "false"}));
        QCOMPARE(await(dao.isSettingExist("ION")).value(), std::optional<GeneralSetting>());

        // Without an id nothing is updated.
        QVERIFY(await(dao.updateSettingEntry(GeneralSetting::optional("KSN", "true"))).isSuccess());
        QCOMPARE(await(dao.isSettingExist("KSN")).value()->value, QString("false"));
        QVERIFY(await(dao.updateSettingEntry(GeneralSetting{2, "KSN", "true"})).isSuccess());
        QCOMPARE(await(dao.isSettingExist("KSN")).value()->value, QString("true"));

        // Taking another row's key aborts and leaves both rows.
        const VoidResult clash = await(dao.updateSettingEntry(GeneralSetting{2, "RSN", "x"}));
        QVERIFY(clash.isFailure());
        QCOMPARE(await(dao.getGeneralSetting()).value().size(), 2);
        QCOMPARE(await(dao.isSettingExist("KSN")).value()->value, QString("true"));

        QCOMPARE(GeneralSetting::optional("RSN", "true").toString(), QString("GeneralSetting{key: RSN, value: true}"));
    }

    void favouriteEmoji()
    {
        auto db = open();
        QVERIFY(db);
        EmojiDao& dao = db->emojiDao();
        Watcher<QList<Emoji>> emojis(dao.getFavEmojis());
        QVERIFY(await(dao.insertEmoji(Emoji{"a.png", 0})).isSuccess());
        QVERIFY(await(dao.insertEmoji(Emoji{"b.png", 7})).isSuccess());
        QVERIFY(await(dao.insertEmoji(Emoji{"a.png", 5})).isFailure());
        flush(*db);
        QCOMPARE(emojis.results.size(), size_t(3)); // first result and two inserts
        QCOMPARE(emojis.last(), (QList<Emoji>{Emoji{"a.png", 0}, Emoji{"b.png", 7}}));
        QVERIFY(await(dao.deleteEmoji(Emoji{"a.png", 99})).isSuccess());
        flush(*db);
        QCOMPARE(emojis.last(), (QList<Emoji>{Emoji{"b.png", 7}}));
    }

    void savedAccounts()
    {
        auto db = open();
        QVERIFY(db);
        SavedUserDao& dao = db->savedUserDao();
        Watcher<QList<SavingUserRow>> users(dao.getSavingUserModels());
        QVERIFY(await(dao.insertSavingUserModel(SavingUserRow{"ali", "", "room-secret-1", "user-secret-1"})).isSuccess());
        QVERIFY(await(dao.insertSavingUserModel(SavingUserRow{"sara", "i2", "", "user-secret-2"})).isSuccess());
        // Saving under a stored name overwrites icon and passwords.
        QVERIFY(await(dao.insertSavingUserModel(SavingUserRow{"ali", "i9", "room-secret-3", "user-secret-3"})).isSuccess());
        flush(*db);
        QCOMPARE(users.last(), (QList<SavingUserRow>{SavingUserRow{"sara", "i2", "", "user-secret-2"},
                                                     SavingUserRow{"ali", "i9", "room-secret-3", "user-secret-3"}}));

        QVERIFY(await(dao.deleteSavingUserModel(SavingUserRow{"sara", "", "", ""})).isSuccess());
        flush(*db);
        QCOMPARE(users.last().size(), 1);
        QCOMPARE(users.last().first().name, QString("ali"));
    }

    void passwordsAreProtectedAtRest()
    {
        {
            auto db = open();
            QVERIFY(db);
            QVERIFY(await(db->savedUserDao().insertSavingUserModel(SavingUserRow{"ali", "", "first-room-pw", "first-user-pw"})).isSuccess());
            QVERIFY(await(db->savedUserDao().insertSavingUserModel(SavingUserRow{"ali", "", "room-pw-2", "user-pw-2"})).isSuccess());
        }
        const QByteArray bytes = fileBytes();
        QVERIFY(bytes.contains("ali"));
        for (const char* secret : {"first-room-pw", "first-user-pw", "room-pw-2", "user-pw-2"})
            QVERIFY2(!bytes.contains(secret), secret);
        RawDb raw(dbPath());
        const QStringList stored = raw.column("SELECT rp FROM SavingUserModel") + raw.column("SELECT up FROM SavingUserModel");
        QCOMPARE(stored.size(), 2);
        for (const QString& value : stored)
            QVERIFY2(value.startsWith(SavedUserDao::protectedPrefix()), qPrintable(value));
    }

    void plainLegacyPasswordsAreReadAndProtectedWhenSavedAgain()
    {
        QVERIFY(open()); // schema
        {
            RawDb raw(dbPath());
            QVERIFY(raw.exec("INSERT INTO SavingUserModel VALUES ('old', 'i1', 'legacy-room-pw', 'legacy-user-pw')"));
        }
        auto db = open();
        Watcher<QList<SavingUserRow>> users(db->savedUserDao().getSavingUserModels());
        flush(*db);
        QCOMPARE(users.last(), (QList<SavingUserRow>{SavingUserRow{"old", "i1", "legacy-room-pw", "legacy-user-pw"}}));

        QVERIFY(await(db->savedUserDao().insertSavingUserModel(users.last().first())).isSuccess());
        flush(*db);
        QCOMPARE(users.last(), (QList<SavingUserRow>{SavingUserRow{"old", "i1", "legacy-room-pw", "legacy-user-pw"}}));
        db.reset();
        users.subscription.cancel();
        // The replaced plain row does not linger in free space of the file.
        const QByteArray bytes = fileBytes();
        QVERIFY(!bytes.contains("legacy-room-pw"));
        QVERIFY(!bytes.contains("legacy-user-pw"));
    }

    void passwordsThatCannotBeOpenedReadAsEmpty()
    {
        QVERIFY(open());
        {
            RawDb raw(dbPath());
            const QString sealedElsewhere = SavedUserDao::protectedPrefix() + QString::fromLatin1(QByteArray("XXsealed").toBase64());
            const QString notBase64 = SavedUserDao::protectedPrefix() + "@@@";
            QVERIFY(raw.exec(QString("INSERT INTO SavingUserModel VALUES ('lost', '', '%1', '%2')").arg(sealedElsewhere, notBase64)));
        }
        QStringList printed;
        const ConsoleSink previous = setConsoleSink([&](const QString& line) { printed << line; });
        auto db = open();
        Watcher<QList<SavingUserRow>> users(db->savedUserDao().getSavingUserModels());
        flush(*db);
        QCoreApplication::processEvents();
        setConsoleSink(previous);
        QVERIFY(users.results.back().isSuccess());
        QCOMPARE(users.last(), (QList<SavingUserRow>{SavingUserRow{"lost", "", "", ""}}));
        QCOMPARE(printed.size(), 1);
        QVERIFY(printed.first().contains("lost"));
    }

    void accountsAreNeverSavedInClear_data()
    {
        QTest::addColumn<bool>("withProtector");
        QTest::newRow("no protector") << false;
        QTest::newRow("protector fails") << true;
    }
    void accountsAreNeverSavedInClear()
    {
        QFETCH(bool, withProtector);
        m_protector->failing = true;
        auto built = await(AppDatabaseFactory::databaseBuilder()
                               .inFolder(folder())
                               .withValueProtector(withProtector ? m_protector : nullptr)
                               .build());
        QVERIFY(built.isSuccess());
        auto db = built.value();
        const VoidResult saved = await(db->savedUserDao().insertSavingUserModel(SavingUserRow{"ali", "", "pw-in-clear", "pw2"}));
        QVERIFY(saved.isFailure());
        db.reset();
        RawDb raw(dbPath());
        QCOMPARE(raw.column("SELECT count(*) FROM SavingUserModel"), QStringList{"0"});
    }

    void liveQueriesFollowOnlyTheirTable_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("favRooms");
        QTest::addColumn<int>("emojis");
        QTest::addColumn<int>("users");
        QTest::newRow("fav room insert") << "fav+" << 1 << 0 << 0;
        QTest::newRow("fav room delete") << "fav-" << 1 << 0 << 0;
        QTest::newRow("emoji insert") << "emoji+" << 0 << 1 << 0;
        QTest::newRow("emoji delete") << "emoji-" << 0 << 1 << 0;
        QTest::newRow("setting insert") << "setting+" << 0 << 0 << 0;
        QTest::newRow("setting update") << "setting=" << 0 << 0 << 0;
        QTest::newRow("account insert") << "user+" << 0 << 0 << 1;
        QTest::newRow("account delete") << "user-" << 0 << 0 << 1;
        QTest::newRow("failed insert") << "fav+dup" << 0 << 0 << 0;
    }
    void liveQueriesFollowOnlyTheirTable()
    {
        QFETCH(QString, write);
        QFETCH(int, favRooms);
        QFETCH(int, emojis);
        QFETCH(int, users);

        auto db = open();
        QVERIFY(db);
        // Rows for the deletes, update and duplicate to act on.
        QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional("stored"))).isSuccess());
        QVERIFY(await(db->emojiDao().insertEmoji(Emoji{"stored", 0})).isSuccess());
        QVERIFY(await(db->generalSettingDao().insertSettingEntry(GeneralSetting{7, "RSN", "true"})).isSuccess());
        QVERIFY(await(db->savedUserDao().insertSavingUserModel(SavingUserRow{"stored", "", "", ""})).isSuccess());

        // Watchers on another database object over the same file.
        auto other = open();
        Watcher<QList<FavRoom>> favWatch(other->favRoomDao().watchFavRooms());
        Watcher<std::optional<FavRoom>> favByIdWatch(other->favRoomDao().watchFavRoomById("stored"));
        Watcher<QList<Emoji>> emojiWatch(other->emojiDao().getFavEmojis());
        Watcher<QList<SavingUserRow>> userWatch(other->savedUserDao().getSavingUserModels());
        flush(*db);

        VoidResult done = VoidResult::success({});
        if (write == "fav+")
            done = await(db->favRoomDao().insertFavRoom(FavRoom::optional("new")));
        else if (write == "fav-")
            done = await(db->favRoomDao().deleteFavRoom("stored"));
        else if (write == "fav+dup")
            QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional("stored"))).isFailure());
        else if (write == "emoji+")
            done = await(db->emojiDao().insertEmoji(Emoji{"new", 1}));
        else if (write == "emoji-")
            done = await(db->emojiDao().deleteEmoji(Emoji{"stored", 0}));
        else if (write == "setting+")
            done = await(db->generalSettingDao().insertSettingEntry(GeneralSetting::optional("KSN", "true")));
        else if (write == "setting=")
            done = await(db->generalSettingDao().updateSettingEntry(GeneralSetting{7, "RSN", "false"}));
        else if (write == "user+")
            done = await(db->savedUserDao().insertSavingUserModel(SavingUserRow{"new", "", "", ""}));
        else if (write == "user-")
            done = await(db->savedUserDao().deleteSavingUserModel(SavingUserRow{"stored", "", "", ""}));
        QVERIFY2(done.isSuccess(), qPrintable(done.isFailure() ? done.error() : QString()));
        flush(*db);

        QCOMPARE(int(favWatch.results.size()) - 1, favRooms);
        QCOMPARE(int(favByIdWatch.results.size()) - 1, favRooms);
        QCOMPARE(int(emojiWatch.results.size()) - 1, emojis);
        QCOMPARE(int(userWatch.results.size()) - 1, users);
    }

    void liveQueryListeners()
    {
        auto db = open();
        QVERIFY(db);
        FavRoomDao& dao = db->favRoomDao();
        const LiveQuery<QList<FavRoom>> query = dao.watchFavRooms();

        // Writes before anyone listens reach nobody; the first listener gets the current rows once.
        QVERIFY(await(dao.insertFavRoom(FavRoom::optional("a"))).isSuccess());
        QVERIFY(await(dao.insertFavRoom(FavRoom::optional("b"))).isSuccess());
        flush(*db);
        auto first = std::make_unique<Watcher<QList<FavRoom>>>(query);
        flush(*db);
        QCOMPARE(first->results.size(), size_t(1));
        QCOMPARE(first->last().size(), 2);

        // A later listener gets its own first result; both get the next change.
        Watcher<QList<FavRoom>> second(query);
        flush(*db);
        QCOMPARE(second.results.size(), size_t(1));
        QCOMPARE(first->results.size(), size_t(1));
        QVERIFY(await(dao.insertFavRoom(FavRoom::optional("c"))).isSuccess());
        flush(*db);
        QCOMPARE(first->results.size(), size_t(2));
        QCOMPARE(second.results.size(), size_t(2));

        // A destroyed watcher gets nothing more, even for a result already on its way.
        QVERIFY(await(dao.insertFavRoom(FavRoom::optional("d"))).isSuccess());
        await(dao.getFavRooms()); // the re-run has posted its results to this thread
        first.reset();
        QCoreApplication::processEvents();
        QCOMPARE(second.results.size(), size_t(3));

        // A cancelled subscription stops; listening again brings updates again.
        second.subscription.cancel();
        QVERIFY(await(dao.deleteFavRoom("a")).isSuccess());
        flush(*db);
        QCOMPARE(second.results.size(), size_t(3));
        second.subscription = query.listen(&second, [&](const Result<QList<FavRoom>>& r) { second.results.push_back(r); });
        flush(*db);
        QCOMPARE(second.results.size(), size_t(4));
        QVERIFY(await(dao.deleteFavRoom("b")).isSuccess());
        flush(*db);
        QCOMPARE(second.results.size(), size_t(5));
        QCOMPARE(second.last().size(), 2);
    }

    void liveQueryStopsWhenItsContextIsDestroyed()
    {
        auto db = open();
        QVERIFY(db);
        int deliveries = 0;
        auto context = std::make_unique<QObject>();
        // The subscription is held apart from its context object.
        LiveQuerySubscription subscription =
            db->favRoomDao().watchFavRooms().listen(context.get(), [&](const Result<QList<FavRoom>>&) { ++deliveries; });
        flush(*db);
        QCOMPARE(deliveries, 1);
        QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional("a"))).isSuccess());
        await(db->favRoomDao().getFavRooms());
        context.reset(); // with a delivery already queued
        QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional("b"))).isSuccess());
        flush(*db);
        QCOMPARE(deliveries, 1);
    }

    void liveQueryDeliversOnTheListenersThread()
    {
        auto db = open();
        QVERIFY(db);
        QThread thread;
        thread.start();
        QObject context;
        context.moveToThread(&thread);
        std::atomic<QThread*> deliveredOn{nullptr};
        std::atomic_int deliveries{0};
        LiveQuerySubscription subscription =
            db->emojiDao().getFavEmojis().listen(&context, [&](const Result<QList<Emoji>>&) {
                deliveredOn = QThread::currentThread();
                ++deliveries;
            });
        QVERIFY(await(db->emojiDao().insertEmoji(Emoji{"x", 1})).isSuccess());
        QTRY_COMPARE(deliveries.load(), 2);
        QCOMPARE(deliveredOn.load(), &thread);
        subscription.cancel();
        thread.quit();
        thread.wait();
    }

    void liveQueryOutlivesItsDatabaseObject()
    {
        auto db = open();
        QVERIFY(db);
        Watcher<QList<FavRoom>> watched(db->favRoomDao().watchFavRooms());
        db.reset();
        // The subscription keeps the connection; a new object over the file still reaches it.
        auto again = open();
        QVERIFY(await(again->favRoomDao().insertFavRoom(FavRoom::optional("x"))).isSuccess());
        flush(*again);
        QCOMPARE(watched.results.size(), size_t(2));
        QCOMPARE(watched.last().size(), 1);
    }

    void valuesAreStoredVerbatim_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QString("it's \"quoted\" `ticked`");
        QTest::newRow("injection") << QString("x'); DROP TABLE FavRoom; --");
        QTest::newRow("parameter marks") << QString("?1 ?2 :name @x $y");
        QTest::newRow("wildcards") << QString("%_*");
        QTest::newRow("arabic and emoji") << QString::fromUtf8("غرفة 🎉 room");
        QTest::newRow("empty") << QString("");
        QTest::newRow("backslash newline") << QString("a\\b\nc\td");
    }
    void valuesAreStoredVerbatim()
    {
        QFETCH(QString, value);
        auto db = open();
        QVERIFY(db);
        QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional("plain", QString("p")))).isSuccess());
        QVERIFY(await(db->favRoomDao().insertFavRoom(FavRoom::optional(value, value))).isSuccess());
        QVERIFY(await(db->generalSettingDao().insertSettingEntry(GeneralSetting::optional(value, value))).isSuccess());
        QVERIFY(await(db->emojiDao().insertEmoji(Emoji{value, 1})).isSuccess());
        QVERIFY(await(db->savedUserDao().insertSavingUserModel(SavingUserRow{value, value, value, value})).isSuccess());

        const auto room = await(db->favRoomDao().getFavRoomById(value)).value();
        QVERIFY(room.has_value());
        QCOMPARE(room->roomId, value);
        QCOMPARE(room->countryId, value);
        QCOMPARE(await(db->favRoomDao().getFavRooms()).value().size(), 2);
        QCOMPARE(await(db->generalSettingDao().isSettingExist(value)).value()->value, value);

        Watcher<QList<Emoji>> emojis(db->emojiDao().getFavEmojis());
        Watcher<QList<SavingUserRow>> users(db->savedUserDao().getSavingUserModels());
        flush(*db);
        QCOMPARE(emojis.last(), (QList<Emoji>{Emoji{value, 1}}));
        QCOMPARE(users.last(), (QList<SavingUserRow>{SavingUserRow{value, value, value, value}}));

        QVERIFY(await(db->favRoomDao().deleteFavRoom(value)).isSuccess());
        QCOMPARE(await(db->favRoomDao().getFavRooms()).value(), (QList<FavRoom>{FavRoom{1, "plain", "p"}}));
    }

    void unreadableFilesFailToOpen_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("pathIsFolder");
        QTest::newRow("text file") << QByteArray("this is not a database, just some text\n").repeated(200) << false;
        QTest::newRow("binary noise") << QByteArray(8192, '\xA5') << false;
        QTest::newRow("truncated header") << QByteArray("SQLite format 3\0\x10\x00", 19) + QByteArray(80, '\x7F') << false;
        QTest::newRow("folder in its place") << QByteArray() << true;
    }
    void unreadableFilesFailToOpen()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, pathIsFolder);
        if (pathIsFolder) {
            QVERIFY(QDir().mkpath(dbPath()));
        } else {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const auto built = await(builder().build());
        QVERIFY(built.isFailure());
        QVERIFY(!built.error().isEmpty());
        if (pathIsFolder)
            QVERIFY(QDir(dbPath()).removeRecursively());
        else
            QCOMPARE(fileBytes(), content); // left as it was
        // A sound file at the same path opens afterwards.
        QFile::remove(dbPath());
        QVERIFY(open());
    }

    void newerSchemaVersionIsNotTouched()
    {
        {
            RawDb raw(dbPath());
            QVERIFY(raw.exec("CREATE TABLE future (x)"));
            QVERIFY(raw.exec("PRAGMA user_version = 5"));
        }
        const auto built = await(builder().build());
        QVERIFY(built.isFailure());
        QVERIFY2(built.error().contains("newer"), qPrintable(built.error()));
        RawDb raw(dbPath());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList{"5"});
        QCOMPARE(raw.column("SELECT name FROM sqlite_master"), QStringList{"future"});
    }

    void rowsOfTheWrongTypeFailTheQuery()
    {
        QVERIFY(open());
        {
            RawDb raw(dbPath());
            QVERIFY(raw.exec("INSERT INTO Emoji VALUES ('bad', 'not a number')"));
            QVERIFY(raw.exec("INSERT INTO FavRoom (roomId, countryId) VALUES (X'00FF', 'c')"));
        }
        auto db = open();
        Watcher<QList<Emoji>> emojis(db->emojiDao().getFavEmojis());
        flush(*db);
        QVERIFY(emojis.results.back().isFailure());
        QVERIFY2(emojis.results.back().error().contains("order"), qPrintable(emojis.results.back().error()));
        const auto rooms = await(db->favRoomDao().getFavRooms());
        QVERIFY(rooms.isFailure());
        QVERIFY2(rooms.error().contains("roomId"), qPrintable(rooms.error()));
    }

    void singleRowQueryWithSeveralRowsFails()
    {
        // A file of this version made without the unique index (nothing re-creates it).
        {
            RawDb raw(dbPath());
            QVERIFY(raw.exec("CREATE TABLE `FavRoom` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `roomId` TEXT NOT NULL, `countryId` TEXT NOT NULL)"));
            QVERIFY(raw.exec("INSERT INTO FavRoom (roomId, countryId) VALUES ('twice', 'a'), ('twice', 'b')"));
            QVERIFY(raw.exec("PRAGMA user_version = 1"));
        }
        auto db = open();
        QVERIFY(db);
        const auto found = await(db->favRoomDao().getFavRoomById("twice"));
        QVERIFY(found.isFailure());
        QCOMPARE(found.error(), QString("Query returned more than one row for 'SELECT * FROM FavRoom WHERE roomId = ?1'"));
    }

    void migrationsBringOlderFilesUpToDate()
    {
        QVERIFY(open()); // a version 1 file
        const QList<Migration> toTwo{{1, 2, [](SqliteSession& s) { return s.exec("ALTER TABLE FavRoom ADD COLUMN note TEXT"); }}};
        {
            // Another step is missing: nothing changes.
            SqliteSession session(dbPath(), nullptr);
            const VoidResult opened = session.open(3, &AppDatabase::createSchema, toTwo);
            QVERIFY(opened.isFailure());
            QVERIFY2(opened.error().contains("no migration from schema version 2 to 3"), qPrintable(opened.error()));
        }
        {
            RawDb raw(dbPath());
            QCOMPARE(raw.column("PRAGMA user_version"), QStringList{"1"});
            QCOMPARE(raw.column("SELECT name FROM pragma_table_info('FavRoom') WHERE name = 'note'"), QStringList{});
        }
        {
            SqliteSession session(dbPath(), nullptr);
            const VoidResult opened = session.open(2, &AppDatabase::createSchema, toTwo);
            QVERIFY2(opened.isSuccess(), qPrintable(opened.isFailure() ? opened.error() : QString()));
        }
        RawDb raw(dbPath());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList{"2"});
        QCOMPARE(raw.column("SELECT name FROM pragma_table_info('FavRoom') WHERE name = 'note'"), QStringList{"note"});
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
