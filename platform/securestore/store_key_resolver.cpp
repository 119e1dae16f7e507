#include "store_key_resolver.h"

#include "aes_gcm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <qt6keychain/keychain.h>

#include <memory>

Q_LOGGING_CATEGORY(lcSecureStore, "securestore")

namespace {

// Whether a keychain service can answer at all. Without a session bus the bus library would
// start one of its own through X11 and the keychain job would then wait out its whole time-out;
// a bus on which no keychain is running or can be started gives no answer either.
bool keychainServiceExists(QString* why)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists())) {
        *why = QStringLiteral("no session bus");
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        *why = QStringLiteral("the session bus cannot be reached");
        return false;
    }
    static const QStringList services{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                      QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    for (const QString& service : services) {
        if (names->isServiceRegistered(service).value())
            return true;
    }
    const QStringList startable = names->activatableServiceNames().value();
    for (const QString& service : services) {
        if (startable.contains(service))
            return true;
    }
    *why = QStringLiteral("no keychain service on the session bus");
    return false;
}

} // namespace

StoreKeyResolver::StoreKeyResolver(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

void StoreKeyResolver::resolve(std::function<void(StoreKeyOutcome)> done)
{
    m_done = std::move(done);
    QString why;
    if (QFileInfo::exists(m_options.keyFilePath))
        loadKeyFile();
    else if (!m_options.useKeychain)
        useKeyFile(aesgcm::randomKey());
    else if (keychainServiceExists(&why))
        readKeychain();
    else {
        // Answered on the event loop, as a keychain would: callers queue work before the key comes.
        QMetaObject::invokeMethod(this, [this, why] {
            if (storeSealedByKeychain()) {
                finish({{}, StoreKeyLocation::None, QStringLiteral("keychain unavailable (") + why + ")" + keptAsItIs()});
                return;
            }
            qCWarning(lcSecureStore).noquote() << "Keychain unavailable (" + why + "); using a key file instead";
            useKeyFile(aesgcm::randomKey());
        }, Qt::QueuedConnection);
    }
}

bool StoreKeyResolver::storeSealedByKeychain() const
{
    // A key file, once made, is taken first at every start; a store without one was sealed with the
    // keychain's key, and a new key would leave it unreadable for good.
    return !m_options.storeFilePath.isEmpty() && QFileInfo::exists(m_options.storeFilePath)
        && !QFileInfo::exists(m_options.keyFilePath);
}

QString StoreKeyResolver::keptAsItIs()
{
    return QStringLiteral("; the store sealed with the keychain's key is left as it is");
}

void StoreKeyResolver::runJob(QKeychain::Job* job, std::function<void(bool, bool, QByteArray, QString)> onAnswer)
{
    // The job is never deleted by us: the keychain back end may still call into it after a
    // time-out, so it deletes itself once it has finished.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    auto settled = std::make_shared<bool>(false);
    auto answer = std::make_shared<std::function<void(bool, bool, QByteArray, QString)>>(std::move(onAnswer));

    connect(job, &QKeychain::Job::finished, this, [settled, answer](QKeychain::Job* j) {
        if (*settled)
            return;
        *settled = true;
        QByteArray data;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j); read && j->error() == QKeychain::NoError)
            data = read->binaryData();
        (*answer)(j->error() == QKeychain::NoError, j->error() == QKeychain::EntryNotFound, data, j->errorString());
    });
    QTimer::singleShot(m_options.timeoutMs, this, [settled, answer, timeout = m_options.timeoutMs] {
        if (*settled)
            return;
        *settled = true;
        (*answer)(false, false, {}, QStringLiteral("no answer from the keychain within %1 ms").arg(timeout));
    });
    job->start();
}

void StoreKeyResolver::readKeychain()
{
    auto* job = new QKeychain::ReadPasswordJob(m_options.service);
    job->setKey(m_options.account);
    runJob(job, [this](bool ok, bool notFound, QByteArray data, QString error) {
        if (ok && data.size() == aesgcm::KeySize) {
            finish({data, StoreKeyLocation::Keychain, {}});
        } else if (ok || notFound) {
            if (ok)
                qCWarning(lcSecureStore) << "The key in the keychain has the wrong size; a new key replaces it";
            storeNewKeyInKeychain();
        } else if (storeSealedByKeychain()) {
            // The store stays unavailable for this run rather than lose what it holds; the next
            // start asks the keychain again.
            finish({{}, StoreKeyLocation::None, error + keptAsItIs()});
        } else {
            qCWarning(lcSecureStore).noquote() << "Keychain unavailable (" + error + "); using a key file instead";
            useKeyFile(aesgcm::randomKey());
        }
    });
}

void StoreKeyResolver::storeNewKeyInKeychain()
{
    const QByteArray key = aesgcm::randomKey();
    if (key.isEmpty()) {
        finish({{}, StoreKeyLocation::None, QStringLiteral("no random source for a new key")});
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(m_options.service);
    job->setKey(m_options.account);
    job->setBinaryData(key);
    runJob(job, [this, key](bool ok, bool, QByteArray, QString error) {
        if (ok) {
            finish({key, StoreKeyLocation::Keychain, {}});
            return;
        }
        // The same key goes to the file: should the keychain write still land later, both agree.
        qCWarning(lcSecureStore).noquote() << "Could not store the key in the keychain (" + error
                + "); using a key file instead";
        useKeyFile(key);
    });
}

void StoreKeyResolver::useKeyFile(QByteArray candidate)
{
    if (candidate.size() != aesgcm::KeySize) {
        finish({{}, StoreKeyLocation::None, QStringLiteral("no random source for a new key")});
        return;
    }
    const QString path = m_options.keyFilePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Created with owner-only permissions from the start, never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (QFileInfo::exists(path)) {
            // Another instance made it meanwhile: its key is the one to use.
            loadKeyFile();
            return;
        }
        finish({{}, StoreKeyLocation::None, QStringLiteral("cannot create the key file ") + path + ": " + file.errorString()});
        return;
    }
    const bool written = file.write(candidate) == candidate.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(path);
        finish({{}, StoreKeyLocation::None, QStringLiteral("cannot write the key file ") + path});
        return;
    }
    qCWarning(lcSecureStore).noquote() << "No keychain in use; the store key is kept in" << path
                                       << "(readable by this user only)";
    finish({candidate, StoreKeyLocation::KeyFile, {}});
}

void StoreKeyResolver::loadKeyFile()
{
    const QString path = m_options.keyFilePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        finish({{}, StoreKeyLocation::None, QStringLiteral("cannot read the key file ") + path + ": " + file.errorString()});
        return;
    }
    QByteArray key = file.read(aesgcm::KeySize + 1);
    file.close();
    if (key.size() == aesgcm::KeySize) {
        finish({key, StoreKeyLocation::KeyFile, {}});
        return;
    }
    aesgcm::wipe(key);
    // A damaged key opens nothing; keep it aside and start with a new one.
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside)) {
        finish({{}, StoreKeyLocation::None, QStringLiteral("the key file is damaged and cannot be replaced: ") + path});
        return;
    }
    qCWarning(lcSecureStore).noquote() << "The key file" << path << "is damaged; it was moved to" << aside;
    useKeyFile(aesgcm::randomKey());
}

void StoreKeyResolver::finish(StoreKeyOutcome outcome)
{
    if (!m_done)
        return;
    auto done = std::move(m_done);
    m_done = nullptr;
    done(std::move(outcome));
}
