/*
 * Checks GeneralInfo, which keeps a user's preferences both as text in a key/value store and as
 * static cached members. A test opens a SecureStore on a file in a fresh temporary directory and
 * publishes it through ProtectedStore, from where GeneralInfo and LocalSecureKeyValueDBImpl work
 * on the same data. Tests write through one of the two and read through the other, so the stored
 * text and the cached value are checked separately. The caches are static and outlive any
 * GeneralInfo object, so they have to be reset before a test starts. One test passes in FailingDb
 * instead, to show that a failed operation leaves the caches as they were.
 */
#include "core/constants/constants.h"
#include "core/general_info/general_info.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "core/general_info/protected_store.h"

#include "secure_store.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Waits by running the event loop, because qWait handles events, so an operation that needs this
// thread to continue can still finish. The limit is 2000 rounds of 5 ms, about 10 seconds.
template <typename T>
T await(QFuture<T> future)
{
    for (int i = 0; i < 2000 && !future.isFinished(); ++i)
        QTest::qWait(5);
    // result() on an unfinished future would block this thread without handling events, so a stuck
    // operation ends the whole run here instead of hanging it.
    if (!future.isFinished())
        qFatal("operation did not complete");
    return future.result();
}

// A store that fails every operation, as a broken disk or keychain would.
class FailingDb : public LocalKeyValueDB {
public:
    int writes = 0;
    QFuture<Result<QString>> getValue(const QString&) override
    {
        // The future is already finished when it is returned, so the failure is available without
        // a turn of the event loop.
        return QtFuture::makeReadyFuture(Result<QString>::failure(QStringLiteral("store unavailable")));
    }
    QFuture<VoidResult> storeData(const KeyValueEntries&) override
    {
        ++writes;
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("store unavailable")));
    }
};

// Builds a server icon in the JSON form that RemoteEnterIconData::fromJson accepts. The id goes
// under "_id" and comes back as the field id.
QJsonObject icon(const QString& id, const QString& key, const QString& path)
{
    return {{QStringLiteral("_id"), id}, {QStringLiteral("key"), key}, {QStringLiteral("path"), path}};
}

} // namespace

class TestGeneralInfo : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept here as well as in ProtectedStore, so that a test can ask for the file path and look at
    // the raw bytes.
    std::shared_ptr<SecureStore> m_store;

    // Uses the same file name on each call, so a second store opened within one test finds what
    // the first one wrote. Needs m_dir to be set.
    std::shared_ptr<SecureStore> openStore()
    {
        SecureStoreOptions o;
        o.filePath = m_dir->filePath(QStringLiteral("settings.store"));
        o.useKeychain = false;
        return std::make_shared<SecureStore>(o);
    }
    // Simulates the next run of the program: a new store object over the same files.
    void restart()
    {
        // The static caches are not touched here. A test that wants to prove that a value came
        // from disk has to change the cached one itself.
        m_store = openStore();
        ProtectedStore::setInstance(m_store);
    }
    // Goes to the store without GeneralInfo, so it shows the text really stored and not a cached
    // value.
    QString stored(const QString& key) { return await(LocalSecureKeyValueDBImpl().getValue(key)).value(); }
    // By default a failing QVERIFY returns from this helper alone: the test is marked as failed,
    // but its next lines still run.
    void store(const KeyValueEntries& entries) { QVERIFY(await(LocalSecureKeyValueDBImpl().storeData(entries)).isSuccess()); }

private slots:
    // Qt Test calls this before each test function and again for each data row. The directory has
    // to exist before restart() opens a store in it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        restart();
        // Without these resets a value cached by one test would be seen by the next, and the
        // result would depend on the order of the tests.
        GeneralInfo::cachedUserName.reset();
        GeneralInfo::cachedUserPassword.reset();
        GeneralInfo::cachedRoomPassword.reset();
        GeneralInfo::userIcon = {};
        GeneralInfo::fontSize = 14.0;
        GeneralInfo::cachedBold.reset();
        GeneralInfo::cachedItalic.reset();
        GeneralInfo::cachedUnderline.reset();
        GeneralInfo::textColor = Qt::black;
        GeneralInfo::cachedMicAudio.reset();
        Constants::enterIcons().clear();
    }
    void cleanup()
    {
        // Both references to the store are dropped before the directory goes, so the store is
        // released while its files still exist.
        ProtectedStore::setInstance(nullptr);
        m_store.reset();
        m_dir.reset();
    }

    void firstRunGivesTheDefaults()
    {
        GeneralInfo info;
        // A wrong size first: init() already set 14.0, so without this line the cache check below
        // would pass even if the read never updated it.
        GeneralInfo::fontSize = 99;
        QCOMPARE(await(info.getFontSize()).value(), 14.0);
        QCOMPARE(GeneralInfo::fontSize, 14.0);
        // The default is stored by the read itself.
        QCOMPARE(stored(QStringLiteral("fontSize")), QStringLiteral("14.0"));
        // The key speaks of 15, yet the size stored beside it on a first run is 14.0. The two are
        // written by the same read.
        QCOMPARE(stored(QStringLiteral("fontSizeDefaultMigratedTo15")), QStringLiteral("true"));

        // Bold is the one flag that defaults to true.
        QCOMPARE(await(info.getBold()).value(), true);
        QCOMPARE(GeneralInfo::cachedBold, std::optional<bool>(true));
        QCOMPARE(await(info.getItalic()).value(), false);
        QCOMPARE(await(info.getUnderline()).value(), false);
        QCOMPARE(await(info.getLeft()).value(), false);
        GeneralInfo::textColor = Qt::red;
        QCOMPARE(await(info.getTextColor()).value(), QColor(0, 0, 0));
        QCOMPARE(GeneralInfo::textColor, QColor(0, 0, 0));
        QCOMPARE(GeneralInfo::textColor.alpha(), 255);
        QCOMPARE(await(info.getUserName()).value(), QString());
        // A name that was never stored is cached as an empty string. The optional therefore tells
        // "read, and nothing found" from "not read yet".
        QCOMPARE(GeneralInfo::cachedUserName, std::optional<QString>(QString()));
        // A key that was never written reads as an empty string.
        QCOMPARE(await(LocalSecureKeyValueDBImpl().getValue(QStringLiteral("lang"))).value(), QString());
    }

    void writesAreStoredThenCachedAndSurviveRestart()
    {
        GeneralInfo info;
        QVERIFY(await(info.setUserName(QStringLiteral("نور"))).value());
        QVERIFY(await(info.setUserPassword(QStringLiteral("pw-Секрет-1"))).value());
        QVERIFY(await(info.setRoomPassword(QStringLiteral("room-pw-2"))).value());
        QVERIFY(await(info.setBold(false)).value());
        QVERIFY(await(info.setItalic(true)).value());
        QVERIFY(await(info.setUnderline(true)).value());
        QVERIFY(await(info.setLeft(true)).value());
        QVERIFY(await(info.setTextColor(QColor(255, 0, 128))).value());
        QCOMPARE(GeneralInfo::cachedUserName, std::optional<QString>(QStringLiteral("نور")));
        QCOMPARE(GeneralInfo::cachedUserPassword, std::optional<QString>(QStringLiteral("pw-Секрет-1")));
        QCOMPARE(GeneralInfo::cachedBold, std::optional<bool>(false));
        QCOMPARE(GeneralInfo::textColor, QColor(255, 0, 128));

        // Passwords are never on disk in clear.
        QFile file(m_store->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the file's raw bytes, past any decoding by the store, since the store itself would
        // hand the passwords back in clear.
        const QByteArray onDisk = file.readAll();
        // Both passwords contain the ASCII run "pw-", so this one search covers them both,
        // whatever was done with the Cyrillic letters.
        QVERIFY(!onDisk.contains("pw-"));
        QVERIFY(!onDisk.contains("room-pw-2"));

        restart();
        // A colour is stored as three decimal texts, one key for each channel, so (255, 0, 128)
        // becomes "255", "0" and "128".
        QCOMPARE(stored(QStringLiteral("textColorR")), QStringLiteral("255"));
        QCOMPARE(stored(QStringLiteral("textColorG")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("textColorB")), QStringLiteral("128"));
        QCOMPARE(stored(QStringLiteral("isBold")), QStringLiteral("false"));
        GeneralInfo again;
        // Changes the cached colour, so that the colour read next has to come from the reopened
        // store.
        GeneralInfo::textColor = Qt::black;
        QCOMPARE(await(again.getTextColor()).value(), QColor(255, 0, 128));
        QCOMPARE(await(again.getUserName()).value(), QStringLiteral("نور"));
        QCOMPARE(await(again.getUserPassword()).value(), QStringLiteral("pw-Секрет-1"));
        QCOMPARE(await(again.getRoomPassword()).value(), QStringLiteral("room-pw-2"));
        QCOMPARE(await(again.getBold()).value(), false);
        QCOMPARE(await(again.getItalic()).value(), true);
        QCOMPARE(await(again.getUnderline()).value(), true);
        QCOMPARE(await(again.getLeft()).value(), true);
    }

    void aReadRequestedAfterAWriteSeesIt()
    {
        GeneralInfo info;
        // Neither is awaited before the next starts.
        auto write = info.setItalic(true);
        // Operations take effect in the order they were requested. This read sits between a write
        // of true and a write of false, so it must give true even though both writes may still be
        // pending or already done when it is awaited.
        auto read = info.getItalic();
        auto write2 = info.setItalic(false);
        QCOMPARE(await(read).value(), true);
        QVERIFY(await(write).value());
        QVERIFY(await(write2).value());
        // The second write was requested last, so its value is the one that stays.
        QCOMPARE(await(info.getItalic()).value(), false);
    }

    void flagTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The expected value is an int because a bool column would have no room for the third
        // outcome, a failed read.
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 failure
        QTest::newRow("TRUE") << "TRUE" << 1;
        QTest::newRow("tRuE") << "tRuE" << 1;
        QTest::newRow("False") << "False" << 0;
        QTest::newRow("yes") << "yes" << -1;
        QTest::newRow("1") << "1" << -1;
        // Letter case is ignored, but nothing is trimmed: one leading space is enough to make the
        // read fail.
        QTest::newRow("padded") << " true" << -1;
    }
    void flagTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        store({{QStringLiteral("isItalic"), text}});
        // Starts from an unset cache, so a failed read can be seen to leave it unset and a good
        // one to fill it.
        GeneralInfo::cachedItalic = std::nullopt;
        const Result<bool> read = await(GeneralInfo().getItalic());
        if (expected < 0) {
            QVERIFY(read.isFailure());
            QCOMPARE(GeneralInfo::cachedItalic, std::optional<bool>());
        } else {
            QCOMPARE(read.value(), expected == 1);
            QCOMPARE(GeneralInfo::cachedItalic, std::optional<bool>(expected == 1));
        }
    }

    void colourComponents_data()
    {
        QTest::addColumn<QString>("red");
        QTest::addColumn<int>("expected"); // -1 failure
        QTest::newRow("plain") << "200" << 200;
        // An empty component counts as 0, which is also how a channel that was never stored is
        // read.
        QTest::newRow("empty counts as 0") << "" << 0;
        // 300 is 256 + 44, so its low 8 bits give 44. In the next row -1 has all its low bits set,
        // which gives 255.
        QTest::newRow("low 8 bits of 300") << "300" << 44;
        QTest::newRow("low 8 bits of -1") << "-1" << 255;
        QTest::newRow("not an integer") << "12.5" << -1;
        QTest::newRow("text") << "red" << -1;
    }
    void colourComponents()
    {
        QFETCH(QString, red);
        QFETCH(int, expected);
        // Blue is left out on purpose: it reads as 0, hence the 0 in the expected colour
        // (expected, 7, 0).
        store({{QStringLiteral("textColorR"), red}, {QStringLiteral("textColorG"), QStringLiteral("7")}});
        // A colour that no row expects. If red cannot be read, all three channels must stay as
        // they are, even though the stored green is valid.
        GeneralInfo::textColor = QColor(1, 2, 3);
        const Result<QColor> read = await(GeneralInfo().getTextColor());
        if (expected < 0) {
            QVERIFY(read.isFailure());
            QCOMPARE(GeneralInfo::textColor, QColor(1, 2, 3));
        } else {
            QCOMPARE(read.value(), QColor(expected, 7, 0));
            QCOMPARE(GeneralInfo::textColor, QColor(expected, 7, 0));
        }
    }

    void fontSizeIsStoredAsDecimalText()
    {
        GeneralInfo info;
        QVERIFY(await(info.setFontSize(15)).value());
        // A whole size keeps one decimal, "15.0" and not "15".
        QCOMPARE(stored(QStringLiteral("fontSize")), QStringLiteral("15.0"));
        QCOMPARE(stored(QStringLiteral("fontSizeDefaultMigratedTo15")), QStringLiteral("true"));
        GeneralInfo::fontSize = 0;
        QCOMPARE(await(info.getFontSize()).value(), 15.0);
        QCOMPARE(GeneralInfo::fontSize, 15.0);

        QVERIFY(await(info.setFontSize(16.5)).value());
        QCOMPARE(stored(QStringLiteral("fontSize")), QStringLiteral("16.5"));
        QCOMPARE(GeneralInfo::fontSize, 16.5);

        // Puts a text that is no number under GeneralInfo, straight into the store. The read fails
        // and the last good size, 16.5, stays cached.
        store({{QStringLiteral("fontSize"), QStringLiteral("big")}});
        QVERIFY(await(info.getFontSize()).isFailure());
        QCOMPARE(GeneralInfo::fontSize, 16.5);
    }

    void userIconFollowsTheServerList()
    {
        GeneralInfo info;
        // No icons from the server yet: an icon with every field absent.
        QCOMPARE(await(info.getUserIcon()).value(), RemoteEnterIconData{});

        Constants::enterIcons() = {icon("1", "crown", "/i/crown.png"), icon("2", "star", "/i/star.png")};
        // Nothing has been stored yet, so the first icon of the list is used.
        QCOMPARE(await(info.getUserIcon()).value().key, std::optional<QString>(QStringLiteral("crown")));

        QVERIFY(await(info.setUserIcon(RemoteEnterIconData::fromJson(icon("2", "star", "/i/star.png")))).value());
        // Just the key is stored. The id and path of a later read come from the server's list, by
        // looking up that key.
        QCOMPARE(stored(QStringLiteral("userEnterIcon")), QStringLiteral("star"));
        QCOMPARE(GeneralInfo::userIcon.path, std::optional<QString>(QStringLiteral("/i/star.png")));
        // Empties the cached icon, so the id and key checked next must come from the stored key
        // and the list.
        GeneralInfo::userIcon = {};
        QCOMPARE(await(info.getUserIcon()).value().id, std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(GeneralInfo::userIcon.key, std::optional<QString>(QStringLiteral("star")));

        // The stored icon left the server's list: the first icon instead.
        Constants::enterIcons() = {icon("3", "moon", "/i/moon.png"), icon("1", "crown", "/i/crown.png")};
        QCOMPARE(await(info.getUserIcon()).value().key, std::optional<QString>(QStringLiteral("moon")));

        // An icon without a key cannot be stored.
        RemoteEnterIconData keyless;
        keyless.id = QStringLiteral("9");
        QVERIFY(await(info.setUserIcon(keyless)).isFailure());
        // Still "star", although "moon" was shown: falling back to the first icon does not rewrite
        // the stored choice, and the refused write did not change it either.
        QCOMPARE(stored(QStringLiteral("userEnterIcon")), QStringLiteral("star"));
        QCOMPARE(GeneralInfo::userIcon.key, std::optional<QString>(QStringLiteral("moon")));
    }

    void microphoneSound()
    {
        GeneralInfo info;
        QVERIFY(await(info.saveOnAndOFFMic(QStringLiteral("/home/u/mic on.ogg"))).isSuccess());
        QCOMPARE(GeneralInfo::cachedMicAudio, std::optional<QString>(QStringLiteral("/home/u/mic on.ogg")));
        // Clears the cache, so the path below must come from the store.
        GeneralInfo::cachedMicAudio.reset();
        QCOMPARE(await(info.getOnAndOFFMic()).value(), QStringLiteral("/home/u/mic on.ogg"));
        QCOMPARE(GeneralInfo::cachedMicAudio, std::optional<QString>(QStringLiteral("/home/u/mic on.ogg")));

        // Passing no path removes the sound: the stored text becomes empty and the cache becomes
        // unset.
        QVERIFY(await(info.saveOnAndOFFMic(std::nullopt)).isSuccess());
        QCOMPARE(stored(QStringLiteral("mic_audio")), QString());
        QCOMPARE(GeneralInfo::cachedMicAudio, std::optional<QString>());
    }

    void inBeginFillsTheCache()
    {
        // The values differ from the defaults, and "star" is second in the list, so neither a
        // default nor the first-icon fallback could pass for a real read.
        store({{QStringLiteral("userName"), QStringLiteral("sam")},
               {QStringLiteral("roomPassword"), QStringLiteral("r")},
               {QStringLiteral("userPassword"), QStringLiteral("u")},
               {QStringLiteral("userEnterIcon"), QStringLiteral("star")},
               {QStringLiteral("fontSize"), QStringLiteral("18.0")},
               {QStringLiteral("isBold"), QStringLiteral("false")},
               {QStringLiteral("isItalic"), QStringLiteral("true")},
               {QStringLiteral("isUnderline"), QStringLiteral("true")},
               {QStringLiteral("textColorB"), QStringLiteral("255")}});
        Constants::enterIcons() = {icon("1", "crown", "/c"), icon("2", "star", "/s")};
        // The GeneralInfo is a temporary that is gone after this statement, so the reads it starts
        // must complete without it.
        GeneralInfo().inBegin();
        // inBegin gives back nothing to await, so the test polls the colour. Red and green were
        // not stored and read as 0.
        QTRY_COMPARE(GeneralInfo::textColor, QColor(0, 0, 255));   // the last read started
        QCOMPARE(GeneralInfo::cachedUserName, std::optional<QString>(QStringLiteral("sam")));
        QCOMPARE(GeneralInfo::cachedRoomPassword, std::optional<QString>(QStringLiteral("r")));
        QCOMPARE(GeneralInfo::cachedUserPassword, std::optional<QString>(QStringLiteral("u")));
        QCOMPARE(GeneralInfo::userIcon.key, std::optional<QString>(QStringLiteral("star")));
        QCOMPARE(GeneralInfo::fontSize, 18.0);
        QCOMPARE(GeneralInfo::cachedBold, std::optional<bool>(false));
        QCOMPARE(GeneralInfo::cachedItalic, std::optional<bool>(true));
        QCOMPARE(GeneralInfo::cachedUnderline, std::optional<bool>(true));
    }

    void aFailingStoreFailsTheOperationAndKeepsTheCache()
    {
        auto db = std::make_shared<FailingDb>();
        // The store is handed in here, so the one published by init() takes no part in this test.
        GeneralInfo info(db);
        GeneralInfo::cachedUserName = QStringLiteral("kept");
        GeneralInfo::fontSize = 17;
        GeneralInfo::cachedMicAudio = QStringLiteral("/old.ogg");
        QVERIFY(await(info.getUserName()).isFailure());
        QVERIFY(await(info.setUserName(QStringLiteral("new"))).isFailure());
        // A failing store is not treated as a first run: the read fails and does not fall back to
        // the default 14.0.
        QVERIFY(await(info.getFontSize()).isFailure());
        QVERIFY(await(info.setFontSize(20)).isFailure());
        QVERIFY(await(info.saveOnAndOFFMic(std::nullopt)).isFailure());
        QVERIFY(await(info.setBold(true)).isFailure());
        QCOMPARE(GeneralInfo::cachedUserName, std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE(GeneralInfo::fontSize, 17.0);
        QCOMPARE(GeneralInfo::cachedMicAudio, std::optional<QString>(QStringLiteral("/old.ogg")));
        QCOMPARE(GeneralInfo::cachedBold, std::optional<bool>());
        // inBegin's reads fail unnoticed.
        info.inBegin();
        // Gives the reads started by inBegin time to fail before the cache is checked again.
        QTest::qWait(20);
        QCOMPARE(GeneralInfo::cachedUserName, std::optional<QString>(QStringLiteral("kept")));
    }

    void fontSizeText_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 14.0 << "14.0";
        QTest::newRow("half") << 15.5 << "15.5";
        // 0.1 has no exact binary form, so the text must be the short one and not a long expansion
        // of the stored double.
        QTest::newRow("short fraction") << 0.1 << "0.1";
    }
    void fontSizeText()
    {
        QFETCH(double, size);
        QFETCH(QString, text);
        QCOMPARE(GeneralInfo::fontSizeText(size), text);
    }

    void palettes()
    {
        // The sizes together with the first and last entries, and one from the middle, catch a
        // colour that was added, dropped or moved past these points.
        QCOMPARE(GeneralInfo::msgColor.size(), 28);
        QCOMPARE(GeneralInfo::roomColor.size(), 30);
        QCOMPARE(GeneralInfo::msgColor.first(), QColor(0x40, 0x4D, 0xC9));
        QCOMPARE(GeneralInfo::msgColor.last(), QColor(0xEF, 0x0D, 0x2E));
        QCOMPARE(GeneralInfo::roomColor.first(), QColor(Qt::white));
        QCOMPARE(GeneralInfo::roomColor.at(16), QColor(0x22, 0x94, 0xC1));
        QCOMPARE(GeneralInfo::roomColor.last(), QColor(0xC5, 0x5D, 0x7C));
        for (const QColor& c : GeneralInfo::msgColor + GeneralInfo::roomColor)
            QCOMPARE(c.alpha(), 255);
    }
};

QTEST_GUILESS_MAIN(TestGeneralInfo)
#include "tst_general_info.moc"
