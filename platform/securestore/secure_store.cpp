#include "secure_store.h"

#include "aes_gcm.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLockFile>
#include <QtCore/QPromise>
#include <QtCore/QSaveFile>

namespace {

// File layout: magic | AES-256-GCM box of the JSON object {key: value}; the magic is the
// associated data, so a box made for another purpose with the same key does not open here.
constexpr char Magic[] = "SECSTOR1";

QByteArray magic() { return QByteArray(Magic); }

std::optional<QHash<QString, QString>> decode(const QByteArray& key, const QByteArray& bytes)
{
    if (!bytes.startsWith(magic()))
        return std::nullopt;
    std::optional<QByteArray> plain = aesgcm::open(key, bytes.mid(magic().size()), magic());
    if (!plain)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*plain, &error);
    aesgcm::wipe(*plain);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QHash<QString, QString> values;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        values.insert(it.key(), it.value().toString());
    }
    return values;
}

QByteArray encode(const QByteArray& key, const QHash<QString, QString>& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), it.value());
    QByteArray plain = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QByteArray box = aesgcm::seal(key, plain, magic());
    aesgcm::wipe(plain);
    if (box.isEmpty())
        return {};
    return magic() + box;
}

template <typename T>
QFuture<T> finished(std::shared_ptr<QPromise<T>> promise, T value)
{
    promise->addResult(std::move(value));
    promise->finish();
    return promise->future();
}

} // namespace

SecureStore::SecureStore(SecureStoreOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_handle(new ProtectorHandle(std::this_thread::get_id()))
{
    if (m_options.filePath.isEmpty()) {
        onKey({{}, StoreKeyLocation::None, QStringLiteral("no file path given")});
        return;
    }
    m_resolver = new StoreKeyResolver({keyFilePath(), m_options.keychainService, m_options.keychainAccount,
                                       m_options.keychainTimeoutMs, m_options.useKeychain, m_options.filePath},
                                      this);
    m_resolver->resolve([this](StoreKeyOutcome outcome) { onKey(std::move(outcome)); });
}

SecureStore::~SecureStore()
{
    delete m_resolver;
    m_resolver = nullptr;
    // Nothing waits forever: operations still queued complete with a failure.
    m_keyError = QStringLiteral("the store was closed");
    m_ready = true;
    m_handle->settle(nullptr);
    while (!m_queue.isEmpty())
        m_queue.takeFirst()();
    // A drain that is running (the store was released by one of its own continuations) stops.
    *m_alive = false;
    aesgcm::wipe(m_key);
}

void SecureStore::onKey(StoreKeyOutcome outcome)
{
    m_key = std::move(outcome.key);
    m_location = outcome.location;
    m_keyError = outcome.error;
    if (m_keyError.isEmpty() && m_key.size() != aesgcm::KeySize)
        m_keyError = QStringLiteral("no key");
    if (m_keyError.isEmpty())
        m_protector = std::make_shared<DataProtector>(m_key);
    else
        qCWarning(lcSecureStore).noquote() << "The protected store is unavailable:" << m_keyError;
    m_handle->settle(m_keyError.isEmpty() ? m_protector : nullptr);
    m_ready = true;
    drain();
}

QString SecureStore::unavailable() const { return QStringLiteral("protected store unavailable: ") + m_keyError; }

void SecureStore::submit(std::function<void()> op)
{
    m_queue.append(std::move(op));
    if (m_ready && !m_draining)
        drain();
}

void SecureStore::drain()
{
    // An operation's continuation may request another one; it queues behind those already waiting.
    const std::shared_ptr<bool> alive = m_alive;
    m_draining = true;
    while (*alive && !m_queue.isEmpty()) {
        std::function<void()> op = m_queue.takeFirst();
        op();
    }
    if (*alive)
        m_draining = false;
}

QFuture<SecureStoreRead> SecureStore::read(const QString& key)
{
    auto promise = std::make_shared<QPromise<SecureStoreRead>>();
    promise->start();
    QFuture<SecureStoreRead> future = promise->future();
    submit([this, promise, key] {
        SecureStoreRead result;
        if (!m_keyError.isEmpty()) {
            result.error = unavailable();
        } else {
            reload();
            auto it = m_values.constFind(key);
            if (it != m_values.constEnd())
                result.value = it.value();
        }
        finished(promise, std::move(result));
    });
    return future;
}

QFuture<SecureStoreWrite> SecureStore::write(QList<QPair<QString, QString>> entries)
{
    auto promise = std::make_shared<QPromise<SecureStoreWrite>>();
    promise->start();
    QFuture<SecureStoreWrite> future = promise->future();
    submit([this, promise, entries = std::move(entries)] {
        SecureStoreWrite result;
        result.error = m_keyError.isEmpty() ? writeNow(entries) : unavailable();
        if (!result.error.isEmpty())
            qCWarning(lcSecureStore).noquote() << "Protected store write failed:" << result.error;
        finished(promise, std::move(result));
    });
    return future;
}

QFuture<std::shared_ptr<const DataProtector>> SecureStore::protector()
{
    auto promise = std::make_shared<QPromise<std::shared_ptr<const DataProtector>>>();
    promise->start();
    QFuture<std::shared_ptr<const DataProtector>> future = promise->future();
    submit([this, promise] { finished(promise, m_keyError.isEmpty() ? m_protector : nullptr); });
    return future;
}

void SecureStore::reload()
{
    QFile file(m_options.filePath);
    if (!file.exists()) {
        m_disk = Disk::Missing;
        m_values.clear();
        m_seenBytes.reset();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_disk != Disk::Unreadable || m_seenBytes)
            qCWarning(lcSecureStore).noquote() << "The protected store" << m_options.filePath
                                               << "cannot be opened (" + file.errorString()
                    + "); starting empty, the file is kept until the next write";
        m_disk = Disk::Unreadable;
        m_values.clear();
        m_seenBytes.reset();
        return;
    }
    const QByteArray bytes = file.readAll();
    // Unchanged since the last look (the usual case): nothing to decrypt, nothing to warn about again.
    if (m_seenBytes && *m_seenBytes == bytes)
        return;
    m_seenBytes = bytes;
    if (auto values = decode(m_key, bytes)) {
        m_values = std::move(*values);
        m_disk = Disk::Readable;
        return;
    }
    qCWarning(lcSecureStore).noquote() << "The protected store" << m_options.filePath
                                       << "is damaged or was sealed with another key; starting empty,"
                                          " the file is kept until the next write";
    m_values.clear();
    m_disk = Disk::Unreadable;
}

QString SecureStore::writeNow(const QList<QPair<QString, QString>>& entries)
{
    const QString path = m_options.filePath;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create the folder of ") + path;

    // Serialises read-modify-write with other processes using the same store.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(3000))
        return QStringLiteral("the store file is locked by another process: ") + path;

    reload();
    if (m_disk == Disk::Unreadable) {
        const QString aside = path + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        if (!QFile::rename(path, aside))
            return QStringLiteral("cannot move the unreadable store aside: ") + path;
        qCWarning(lcSecureStore).noquote() << "The unreadable protected store was kept as" << aside;
        m_disk = Disk::Missing;
        m_seenBytes.reset();
    }

    QHash<QString, QString> values = m_values;
    for (const auto& [key, value] : entries)
        values.insert(key, value);
    const QByteArray bytes = encode(m_key, values);
    if (bytes.isEmpty())
        return QStringLiteral("encryption failed");

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + path + ": " + file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("cannot write ") + path + ": " + file.errorString();

    m_values = std::move(values);
    m_seenBytes = bytes;
    m_disk = Disk::Readable;
    return {};
}
