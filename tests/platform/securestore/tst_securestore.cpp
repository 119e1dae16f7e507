#include "aes_gcm.h"
#include "data_protector.h"
#include "secure_store.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest/QTest>

#include <qt6keychain/keychain.h>

#include <sys/stat.h>

namespace {

const QString Service = QStringLiteral("securestore-test");

template <typename T>
T await(QFuture<T> future)
{
    QDeadlineTimer deadline(20000);
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    if (!future.isFinished())
        qFatal("operation did not complete");
    return future.result();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

int fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Files left beside the store when an unreadable one was replaced.
QStringList asideFiles(const QString& storePath)
{
    const QFileInfo info(storePath);
    return info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

QByteArray keychainEntry(const QString& account)
{
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(account);
    job->setAutoDelete(false);
    QByteArray data;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, [&](QKeychain::Job* j) {
        if (j->error() == QKeychain::NoError)
            data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
        done = true;
    });
    job->start();
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    delete job;
    return data;
}

// A start with no session bus while it lives: the bus's address is gone from the environment.
class WithoutSessionBus {
public:
    WithoutSessionBus() : m_address(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
            qFatal("a session bus is reachable through XDG_RUNTIME_DIR");
    }
    ~WithoutSessionBus()
    {
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }

private:
    QByteArray m_address;
};

} // namespace

class TestSecureStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    bool m_keychain = false;
    int m_counter = 0;

    QString freshPath()
    {
        const QString folder = m_dir.filePath(QString::number(++m_counter));
        return folder + QStringLiteral("/store.bin");
    }
    SecureStoreOptions options(const QString& path, const QString& account)
    {
        SecureStoreOptions o;
        o.filePath = path;
        o.keychainService = Service;
        o.keychainAccount = account;
        o.keychainTimeoutMs = 5000;
        return o;
    }
    QString freshAccount() { return QStringLiteral("account-%1").arg(++m_counter); }

private slots:
    void initTestCase()
    {
        const QByteArray expect = qgetenv("SECURESTORE_TEST_EXPECT");
        QVERIFY2(expect == "keychain" || expect == "keyfile",
                 "run through run_isolated.sh so that the user's own keyring is not touched");
        m_keychain = expect == "keychain";
        QVERIFY(m_dir.isValid());
    }

    void storeSurvivesRestartWithoutClearText()
    {
        const QString path = freshPath();
        const QString account = freshAccount();
        const QList<QPair<QString, QString>> entries = {
            {QStringLiteral("uuid"), QStringLiteral("5b1c0f0e-8d8a-4c57-9f0e-2f55a8b4c3d1")},
            {QStringLiteral("current room"), QStringLiteral(R"({"_id":"room-42","name":"Lounge"})")},
            {QStringLiteral("userPassword"), QStringLiteral("s3cret-كلمة-Пароль")},
        };
        QElapsedTimer clock;
        clock.start();
        {
            SecureStore store(options(path, account));
            QVERIFY(await(store.write(entries)).ok());
            // No keychain must not mean waiting for the whole keychain time-out.
            QVERIFY2(clock.elapsed() < 4000, "the store waited for the keychain time-out");
            for (const auto& [key, value] : entries)
                QCOMPARE(await(store.read(key)).value, std::optional<QString>(value));
        }

        const QByteArray onDisk = readFile(path);
        QVERIFY(!onDisk.isEmpty());
        for (const auto& [key, value] : entries) {
            QVERIFY2(!onDisk.contains(key.toUtf8()), qPrintable(key));
            QVERIFY2(!onDisk.contains(value.toUtf8()), qPrintable(value));
            QVERIFY(!onDisk.contains(QByteArray(reinterpret_cast<const char*>(value.utf16()), value.size() * 2)));
        }
        QCOMPARE(fileMode(path), 0600);

        SecureStore again(options(path, account));
        for (const auto& [key, value] : entries)
            QCOMPARE(await(again.read(key)).value, std::optional<QString>(value));
        const SecureStoreRead absent = await(again.read(QStringLiteral("lang")));
        QVERIFY(absent.ok());
        QVERIFY(!absent.value.has_value());

        if (m_keychain) {
            QCOMPARE(again.keyLocation(), StoreKeyLocation::Keychain);
            QVERIFY(!QFile::exists(again.keyFilePath()));
            QCOMPARE(keychainEntry(account).size(), aesgcm::KeySize);
        } else {
            QCOMPARE(again.keyLocation(), StoreKeyLocation::KeyFile);
            QCOMPARE(fileMode(again.keyFilePath()), 0600);
            QCOMPARE(readFile(again.keyFilePath()).size(), aesgcm::KeySize);
        }
    }

    void anotherKeyReadsNothingAndKeepsTheFile()
    {
        const QString path = freshPath();
        const QString account = freshAccount();
        {
            SecureStore store(options(path, account));
            QVERIFY(await(store.write({{QStringLiteral("lang"), QStringLiteral("ar")}})).ok());
        }
        const QByteArray sealed = readFile(path);

        QString otherAccount = account;
        if (m_keychain)
            otherAccount = freshAccount();          // a keychain entry that does not exist yet: a new key
        else
            writeFile(path + QStringLiteral(".key"), aesgcm::randomKey());

        SecureStore other(options(path, otherAccount));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sealed with another key")));
        const SecureStoreRead read = await(other.read(QStringLiteral("lang")));
        QVERIFY(read.ok());
        QVERIFY(!read.value.has_value());
        QVERIFY(await(other.read(QStringLiteral("lang"))).ok());
        QCOMPARE(readFile(path), sealed);              // reads never replace it
        QVERIFY(asideFiles(path).isEmpty());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
        QVERIFY(await(other.write({{QStringLiteral("lang"), QStringLiteral("en")}})).ok());
        const QStringList aside = asideFiles(path);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QFileInfo(path).dir().filePath(aside.first())), sealed);
        QCOMPARE(await(other.read(QStringLiteral("lang"))).value, std::optional<QString>(QStringLiteral("en")));
    }

    void damagedStoreStartsEmptyAndIsKeptUntilWrite_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("garbage") << 0;
        QTest::newRow("empty file") << 1;
        QTest::newRow("truncated") << 2;
        QTest::newRow("one byte flipped") << 3;
        QTest::newRow("clear-text json") << 4;
    }
    void damagedStoreStartsEmptyAndIsKeptUntilWrite()
    {
        QFETCH(int, damage);
        const QString path = freshPath();
        const QString account = freshAccount();
        {
            SecureStore store(options(path, account));
            QVERIFY(await(store.write({{QStringLiteral("a"), QStringLiteral("1")}})).ok());
        }
        QByteArray bytes = readFile(path);
        switch (damage) {
        case 0: bytes = "not a store at all"; break;
        case 1: bytes.clear(); break;
        case 2: bytes.truncate(bytes.size() - 5); break;
        case 3: bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01); break;
        case 4: bytes = R"({"a":"1"})"; break;
        }
        writeFile(path, bytes);

        SecureStore store(options(path, account));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("starting empty")));
        const SecureStoreRead read = await(store.read(QStringLiteral("a")));
        QVERIFY(read.ok());
        QVERIFY(!read.value.has_value());
        QCOMPARE(readFile(path), bytes);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
        QVERIFY(await(store.write({{QStringLiteral("b"), QStringLiteral("2")}})).ok());
        const QStringList aside = asideFiles(path);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QFileInfo(path).dir().filePath(aside.first())), bytes);

        SecureStore reopened(options(path, account));
        QCOMPARE(await(reopened.read(QStringLiteral("b"))).value, std::optional<QString>(QStringLiteral("2")));
        QVERIFY(!await(reopened.read(QStringLiteral("a"))).value.has_value());
    }

    void operationsApplyInRequestOrder()
    {
        SecureStore store(options(freshPath(), freshAccount()));
        QVERIFY(!store.isReady());      // the key is still being looked for: everything queues
        const QString k = QStringLiteral("k");
        QFuture<SecureStoreWrite> late;
        auto w1 = store.write({{k, QStringLiteral("1")}});
        auto r1 = store.read(k).then([&](SecureStoreRead r) {
            // Requested from inside the queue: it must land behind everything already waiting.
            late = store.write({{k, QStringLiteral("3")}});
            return r;
        });
        auto w2 = store.write({{k, QStringLiteral("2")}, {QStringLiteral("j"), QStringLiteral("x")},
                               {QStringLiteral("j"), QStringLiteral("y")}});
        auto r2 = store.read(k);
        auto r3 = store.read(QStringLiteral("j"));

        QCOMPARE(await(r1).value, std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(await(r2).value, std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(await(r3).value, std::optional<QString>(QStringLiteral("y")));
        QVERIFY(await(w1).ok());
        QVERIFY(await(w2).ok());
        QVERIFY(await(late).ok());
        QCOMPARE(await(store.read(k)).value, std::optional<QString>(QStringLiteral("3")));
    }

    void instancesOnOneFileLoseNoKey()
    {
        // Another process (a secondary window) may write the same store between our writes.
        const QString path = freshPath();
        const QString account = freshAccount();
        SecureStore a(options(path, account));
        QVERIFY(await(a.write({{QStringLiteral("k1"), QStringLiteral("1")}})).ok());
        SecureStore b(options(path, account));
        QVERIFY(await(b.write({{QStringLiteral("k2"), QStringLiteral("2")}})).ok());
        QVERIFY(await(a.write({{QStringLiteral("k3"), QStringLiteral("3")}})).ok());
        QCOMPARE(await(b.read(QStringLiteral("k3"))).value, std::optional<QString>(QStringLiteral("3")));

        SecureStore c(options(path, account));
        for (const char* key : {"k1", "k2", "k3"})
            QVERIFY2(await(c.read(QString::fromLatin1(key))).value.has_value(), key);
    }

    void protectorSealsValuesWithTheStoreKey()
    {
        const QString path = freshPath();
        const QString account = freshAccount();
        const QByteArray secret = QStringLiteral("hunter2-كلمة").toUtf8();
        QByteArray sealed;
        {
            SecureStore store(options(path, account));
            const auto protector = await(store.protector());
            QVERIFY(protector);
            sealed = protector->protect(secret);
            QVERIFY(sealed.startsWith(DataProtector::Prefix));
            QVERIFY(DataProtector::isProtected(sealed));
            QVERIFY(!sealed.contains(secret));
            QVERIFY(protector->protect(secret) != sealed);          // a fresh nonce every time
            QCOMPARE(protector->unprotect(sealed), std::optional<QByteArray>(secret));
            QCOMPARE(protector->unprotect(protector->protect({})), std::optional<QByteArray>(QByteArray()));

            // A value stored before protection existed is told apart, not decrypted.
            QVERIFY(!DataProtector::isProtected(secret));
            QVERIFY(!protector->unprotect(secret).has_value());

            QByteArray tampered = sealed;
            const int i = tampered.size() / 2;
            tampered[i] = tampered[i] == 'A' ? 'B' : 'A';
            QVERIFY(!protector->unprotect(tampered).has_value());
            QVERIFY(!protector->unprotect(QByteArray(DataProtector::Prefix) + "!!not base64!!").has_value());
        }
        // The same store after a restart still opens it; a store with another key does not.
        SecureStore again(options(path, account));
        QCOMPARE(await(again.protector())->unprotect(sealed), std::optional<QByteArray>(secret));
        SecureStore other(options(freshPath(), freshAccount()));
        QVERIFY(!await(other.protector())->unprotect(sealed).has_value());
    }

    void keychainTimeOutFallsBackToKeyFile()
    {
        const QString path = freshPath();
        const QString account = freshAccount();
        SecureStoreOptions o = options(path, account);
        o.keychainTimeoutMs = 0;
        // Without a keychain service the key file is taken at once, without asking.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(m_keychain ? QStringLiteral("no answer from the keychain")
                                                                         : QStringLiteral("unavailable \\(no session bus\\)")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("key is kept in")));
        {
            SecureStore store(o);
            QVERIFY(await(store.write({{QStringLiteral("a"), QStringLiteral("1")}})).ok());
            QCOMPARE(store.keyLocation(), StoreKeyLocation::KeyFile);
            QCOMPARE(fileMode(store.keyFilePath()), 0600);
            QTest::qWait(300);      // a late keychain answer must change nothing
            QCOMPARE(await(store.read(QStringLiteral("a"))).value, std::optional<QString>(QStringLiteral("1")));
        }
        // Once made, the key file stays the key, also when the keychain answers again.
        SecureStore again(options(path, account));
        QCOMPARE(await(again.read(QStringLiteral("a"))).value, std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(again.keyLocation(), StoreKeyLocation::KeyFile);
    }

    // A keychain that does not answer in time (it may be asking the user) is not taken for a
    // missing one while a store sealed with its key exists: that store is left as it is, nothing is
    // written, and it opens again once the keychain answers. A keychain that is not there at all
    // still gives way to a key file.
    void slowKeychainLeavesItsStoreIntact()
    {
        const QString path = freshPath();
        const QString account = freshAccount();
        {
            SecureStore store(options(path, account));
            QVERIFY(await(store.write({{QStringLiteral("lang"), QStringLiteral("ar")}})).ok());
            QCOMPARE(store.keyLocation(), m_keychain ? StoreKeyLocation::Keychain : StoreKeyLocation::KeyFile);
        }
        const QByteArray sealed = readFile(path);
        if (!m_keychain)
            return;     // no keychain to be slow; a store without its key file is the next test's

        SecureStoreOptions slow = options(path, account);
        slow.keychainTimeoutMs = 0;
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unavailable.*no answer from the keychain")));
            SecureStore store(slow);
            const SecureStoreRead read = await(store.read(QStringLiteral("lang")));
            QVERIFY(!read.ok());
            QVERIFY(!read.value.has_value());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("write failed")));
            QVERIFY(!await(store.write({{QStringLiteral("lang"), QStringLiteral("en")}})).ok());
            QVERIFY(!QFileInfo::exists(store.keyFilePath()));
            QTest::qWait(300);      // a late keychain answer must not make a key file either
            QVERIFY(!QFileInfo::exists(store.keyFilePath()));
        }
        QCOMPARE(readFile(path), sealed);
        QVERIFY(asideFiles(path).isEmpty());

        SecureStore again(options(path, account));
        QCOMPARE(await(again.read(QStringLiteral("lang"))).value, std::optional<QString>(QStringLiteral("ar")));
        QCOMPARE(again.keyLocation(), StoreKeyLocation::Keychain);
    }

    // A start with no keychain service on the session bus (over ssh, from sudo -u, a bare window
    // manager) finds a store without a key file: it was sealed with the keychain's key. The store
    // is left unavailable and untouched for that run, and the next start with the keychain reads it.
    void keychainStoreSurvivesAStartWithoutTheKeychain()
    {
        const QString path = freshPath();
        const QString account = freshAccount();
        {
            SecureStore store(options(path, account));
            QVERIFY(await(store.write({{QStringLiteral("lang"), QStringLiteral("ar")}})).ok());
        }
        // Without a keychain here, a store whose key is kept elsewhere is one whose key file is gone.
        if (!m_keychain)
            QVERIFY(QFile::remove(path + QStringLiteral(".key")));
        const QByteArray sealed = readFile(path);
        QVERIFY(!sealed.isEmpty());
        {
            WithoutSessionBus noBus;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unavailable.*no session bus.*left as it is")));
            SecureStore store(options(path, account));
            const SecureStoreRead read = await(store.read(QStringLiteral("lang")));
            QVERIFY(!read.ok());
            QVERIFY(!read.value.has_value());
            // What a start writes at once (device id, language, terms) is refused, not sealed anew.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("write failed")));
            QVERIFY(!await(store.write({{QStringLiteral("uuid"), QStringLiteral("new-device")}})).ok());
            QVERIFY(!await(store.protector()));
            QCOMPARE(store.keyLocation(), StoreKeyLocation::None);
            QVERIFY(!QFileInfo::exists(store.keyFilePath()));
        }
        QCOMPARE(readFile(path), sealed);
        QVERIFY(asideFiles(path).isEmpty());
        if (!m_keychain)
            return;

        SecureStore again(options(path, account));
        QCOMPARE(await(again.read(QStringLiteral("lang"))).value, std::optional<QString>(QStringLiteral("ar")));
        QCOMPARE(again.keyLocation(), StoreKeyLocation::Keychain);
        QVERIFY(!QFileInfo::exists(again.keyFilePath()));
    }

    void unusableLocationFailsEveryOperation()
    {
        // The folder of the store is a plain file: no key file, no store can be made there.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker-%1").arg(++m_counter));
        writeFile(blocker, "x");
        SecureStoreOptions o = options(blocker + QStringLiteral("/store.bin"), freshAccount());
        o.useKeychain = false;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unavailable")));
        SecureStore store(o);
        const SecureStoreRead read = await(store.read(QStringLiteral("a")));
        QVERIFY(!read.ok());
        QVERIFY(!read.value.has_value());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("write failed")));
        QVERIFY(!await(store.write({{QStringLiteral("a"), QStringLiteral("1")}})).ok());
        QVERIFY(!await(store.protector()));
    }

    void protectorHandleIsThereBeforeTheKey()
    {
        const QByteArray secret = QByteArrayLiteral("hunter2");
        SecureStore store(options(freshPath(), freshAccount()));
        const std::shared_ptr<ProtectorHandle> handle = store.protectorHandle();
        QVERIFY(handle);
        QVERIFY(!handle->isSettled());
        // The store's own thread never waits: the key arrives through its event loop.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!handle->wait(10000));
        QVERIFY(clock.elapsed() < 1000);
        // Another thread waits for the key and protects with it.
        QFuture<QByteArray> sealed = QtConcurrent::run([handle, secret] {
            const auto protector = handle->wait(20000);
            return protector ? protector->protect(secret) : QByteArray();
        });
        const auto protector = await(store.protector());
        QVERIFY(protector);
        const QByteArray value = await(sealed);
        QVERIFY(DataProtector::isProtected(value));
        QCOMPARE(protector->unprotect(value), std::optional<QByteArray>(secret));
        QVERIFY(handle->isSettled());
        QCOMPARE(handle->wait(0), protector);
    }

    void protectorHandleReleasesWaitersWhenTheStoreCloses()
    {
        auto* store = new SecureStore(options(freshPath(), freshAccount()));
        const std::shared_ptr<ProtectorHandle> handle = store->protectorHandle();
        QElapsedTimer clock;
        clock.start();
        QFuture<bool> got = QtConcurrent::run([handle] { return handle->wait(20000) != nullptr; });
        delete store;
        QVERIFY(handle->isSettled());
        QCOMPARE(await(got), false);
        QVERIFY(clock.elapsed() < 10000);
        QTest::qWait(300);          // the keychain's answer may still arrive; nothing may happen
    }

    void queuedOperationsCompleteWhenTheStoreCloses()
    {
        auto* store = new SecureStore(options(freshPath(), freshAccount()));
        QVERIFY(!store->isReady());
        auto read = store->read(QStringLiteral("a"));
        auto write = store->write({{QStringLiteral("a"), QStringLiteral("1")}});
        auto protector = store->protector();
        delete store;
        QVERIFY(read.isFinished() && write.isFinished() && protector.isFinished());
        QVERIFY(!read.result().ok());
        QVERIFY(!write.result().ok());
        QVERIFY(!protector.result());
        QTest::qWait(300);          // the keychain's answer may still arrive; nothing may happen
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_securestore.moc"
