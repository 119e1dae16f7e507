#include "core/services/emoji_cache_manager.h"

#include "core/functions/file_cache.h"
#include "http_client.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>

#include <algorithm>
#include <tuple>

namespace {

Result<QImage> decodeFirstFrame(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        return Result<QImage>::failure(QStringLiteral("The emoji picture could not be decoded: ") + reader.errorString());
    return Result<QImage>::success(std::move(image));
}

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

EmojiCacheManager& EmojiCacheManager::instance()
{
    static auto* manager = new EmojiCacheManager;
    return *manager;
}

EmojiCacheManager::EmojiCacheManager(const QString& cacheDirectory, QObject* parent)
    : QObject(parent), m_cacheDir(cacheDirectory)
{
    if (m_cacheDir.isEmpty())
        m_cacheDir = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(kCacheKey);
}

EmojiCacheManager::~EmojiCacheManager() = default;

QString EmojiCacheManager::cacheFileFor(const QString& pictureUrl) const
{
    const QByteArray hash = QCryptographicHash::hash(pictureUrl.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_cacheDir).filePath(QString::fromLatin1(hash));
}

std::optional<QImage> EmojiCacheManager::getCachedStaticEmoji(const QString& emojiName) const
{
    const auto it = m_images.constFind(emojiName);
    if (it == m_images.cend())
        return std::nullopt;
    return *it;
}

QFuture<Result<QImage>> EmojiCacheManager::getOrLoadStaticEmoji(const QString& emojiName, const QString& pictureUrl)
{
    if (const auto it = m_images.constFind(emojiName); it != m_images.cend())
        return QtFuture::makeReadyFuture(Result<QImage>::success(*it));
    auto promise = std::make_shared<QPromise<Result<QImage>>>();
    promise->start();
    QFuture<Result<QImage>> future = promise->future();
    if (auto it = m_pending.find(emojiName); it != m_pending.end()) {
        // Shares the download already under way.
        it->append(promise);
        return future;
    }
    m_pending.insert(emojiName, {promise});

    fetch(pictureUrl).then(this, [this, emojiName, pictureUrl](const Result<QByteArray>& bytes) {
        Result<QImage> result = bytes.isSuccess() ? decodeFirstFrame(bytes.value())
                                                  : Result<QImage>::failure(bytes.error());
        if (result.isSuccess())
            m_images.insert(emojiName, result.value());
        else if (bytes.isSuccess()) // a file that does not decode must not be served again
            QFile::remove(cacheFileFor(pictureUrl));
        // A failed load leaves nothing behind, so the next request starts afresh.
        const auto waiters = m_pending.take(emojiName);
        for (const auto& waiter : waiters) {
            waiter->addResult(result);
            waiter->finish();
        }
    });
    return future;
}

bool EmojiCacheManager::ensureCacheDir(QString* error) const
{
    QDir dir(m_cacheDir);
    if (!dir.exists() && !QDir().mkpath(m_cacheDir)) {
        *error = QStringLiteral("The emoji cache folder could not be created: ") + m_cacheDir;
        return false;
    }
    QFile::setPermissions(m_cacheDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QFuture<Result<QByteArray>> EmojiCacheManager::fetch(const QString& pictureUrl)
{
    const QUrl url(pictureUrl);
    if (!isFetchable(url)) {
        return QtFuture::makeReadyFuture(
            Result<QByteArray>::failure(QStringLiteral("Refusing to fetch an emoji from a non-http address: ") + pictureUrl));
    }
    const QString path = cacheFileFor(pictureUrl);
    const QFileInfo info(path);
    if (info.exists()
        && info.lastModified().secsTo(QDateTime::currentDateTimeUtc()) < kStaleAfterSeconds) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return QtFuture::makeReadyFuture(Result<QByteArray>::success(file.readAll()));
    }

    if (!m_http)
        m_http = std::make_unique<HttpClient>();
    return m_http->send(HttpRequest::get(url)).then(this, [this, path](const HttpResponse& response) {
        if (response.status != 200) {
            return Result<QByteArray>::failure(
                response.status == 0 ? response.error
                                     : QStringLiteral("The emoji picture could not be downloaded: HTTP %1").arg(response.status));
        }
        QString error;
        if (ensureCacheDir(&error)) {
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(response.body) == response.body.size() && file.commit())
                file_cache::prune(m_cacheDir, {kMaxCachedFiles}, path);
        }
        // A picture that could not be cached is still shown.
        return Result<QByteArray>::success(response.body);
    });
}
