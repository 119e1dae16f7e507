/*
 * Turns an image source string into a picture request and answers it asynchronously. The cache key
 * and picture address travel inside the source as two encoded parts, which requestImageResponse()
 * decodes on an image loader thread. The work then moves to the UI thread, where the picture comes
 * from the cache or from a watched load. The result returns through a Delivery shared by the
 * response and the pending work, so a response deleted early simply misses its result.
 */
#include "emoji_image_provider.h"

#include "core/services/emoji_cache_manager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMutex>
#include <QtQml/QQmlEngine>

#include <memory>

namespace {

// The base64url alphabet has no '.', '/', '+' or '=', so the first '.' in a source is sure to be
// the separator between the two parts.
constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString encodePart(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(kEncoding));
}

std::optional<QString> decodePart(const QString& part)
{
    const auto decoded = QByteArray::fromBase64Encoding(part.toLatin1(), kEncoding);
    if (!decoded)
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

// Delivery from the UI thread to a response that the engine may delete at any time: the engine
// deletes it only after finished() or a cancel, and the destructor waits for a running delivery.
struct Delivery {
    QMutex mutex;
    class EmojiImageResponse* response = nullptr;
};

class EmojiImageResponse : public QQuickImageResponse {
public:
    explicit EmojiImageResponse(std::shared_ptr<Delivery> delivery) : m_delivery(std::move(delivery))
    {
        m_delivery->response = this;
    }
    ~EmojiImageResponse() override
    {
        QMutexLocker lock(&m_delivery->mutex);
        m_delivery->response = nullptr;
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void deliver(const Result<QImage>& result)
    {
        // A load that succeeds with a null image is reported as an error too. The error text
        // matters: a non-empty errorString() is what puts the Image in its Error status.
        if (result.isFailure() || result.value().isNull())
            m_error = result.isFailure() ? result.error() : QStringLiteral("empty picture");
        else
            m_image = result.value();
        emit finished();
    }

private:
    std::shared_ptr<Delivery> m_delivery;
    QImage m_image;
    QString m_error;
};

void deliverTo(const std::shared_ptr<Delivery>& delivery, const Result<QImage>& result)
{
    QMutexLocker lock(&delivery->mutex);
    if (delivery->response)
        delivery->response->deliver(result);
}

} // namespace

QUrl EmojiImageProvider::sourceFor(const QString& cacheKey, const QString& pictureUrl)
{
    return QUrl(QStringLiteral("image://") + kProviderId + QLatin1Char('/') + encodePart(cacheKey)
                + QLatin1Char('.') + encodePart(pictureUrl));
}

void EmojiImageProvider::installOn(QQmlEngine* engine)
{
    // The engine takes ownership of the provider, so nothing here deletes it. A second call for
    // the same engine keeps the first provider.
    if (engine && !engine->imageProvider(kProviderId))
        engine->addImageProvider(kProviderId, new EmojiImageProvider);
}

QQuickImageResponse* EmojiImageProvider::requestImageResponse(const QString& id, const QSize&)
{
    auto delivery = std::make_shared<Delivery>();
    auto* response = new EmojiImageResponse(delivery);
    const qsizetype dot = id.indexOf(QLatin1Char('.'));
    // The key needs at least one character before the dot. "YQ.Yg" has its dot at 2 and gives key
    // "a" and address "b"; a source with no dot gives -1 and both parts stay empty.
    const auto key = dot > 0 ? decodePart(id.left(dot)) : std::nullopt;
    const auto url = dot > 0 ? decodePart(id.mid(dot + 1)) : std::nullopt;
    if (!key || !url || key->isEmpty()) {
        // A bad source must still end in finished(), otherwise the Image would stay in its loading
        // state.
        QMetaObject::invokeMethod(qApp, [delivery] {
            deliverTo(delivery, Result<QImage>::failure(QStringLiteral("unreadable emoji source")));
        }, Qt::QueuedConnection);
        return response;
    }
    // The cache and its downloads belong to the UI thread; this runs on an image loader thread.
    QMetaObject::invokeMethod(qApp, [delivery, key = *key, url = *url] {
        EmojiCacheManager& cache = EmojiCacheManager::instance();
        if (auto cached = cache.getCachedStaticEmoji(key)) {
            deliverTo(delivery, Result<QImage>::success(*cached));
            return;
        }
        // Several pictures of one emoji share one load, and a future takes a single continuation:
        // each request watches the load instead.
        auto* watcher = new QFutureWatcher<Result<QImage>>(qApp);
        // Connected before setFuture(), so a load that has already finished is still noticed.
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [delivery, watcher] {
            const QFuture<Result<QImage>> loaded = watcher->future();
            // A cancelled load may hold no result, and result() must not be called on such a
            // future.
            deliverTo(delivery, loaded.resultCount() > 0
                                    ? loaded.result()
                                    : Result<QImage>::failure(QStringLiteral("the emoji picture load was cancelled")));
            watcher->deleteLater();
        });
        watcher->setFuture(cache.getOrLoadStaticEmoji(key, url));
    }, Qt::QueuedConnection);
    return response;
}
