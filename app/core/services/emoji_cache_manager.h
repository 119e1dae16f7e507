#pragma once
// Emoji pictures for the emoji panel: downloaded once into a file cache that survives the run,
// decoded once and kept in memory for the run. Concurrent requests for one emoji share one load.

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>
#include <optional>

class HttpClient;

class EmojiCacheManager : public QObject {
    Q_OBJECT
public:
    static inline const QString kCacheKey = QStringLiteral("emojiCacheKey");
    static constexpr qint64 kStaleAfterSeconds = 2592000; // 30 days
    static constexpr int kMaxCachedFiles = 1000;

    static EmojiCacheManager& instance();

    // cacheDirectory: where the downloaded files go; empty: the user's cache folder, kCacheKey.
    explicit EmojiCacheManager(const QString& cacheDirectory = {}, QObject* parent = nullptr);
    ~EmojiCacheManager() override;

    // The decoded picture from memory, the load already under way for that name, or a new load.
    // Only http(s) addresses are fetched. An animated picture gives its first frame.
    QFuture<Result<QImage>> getOrLoadStaticEmoji(const QString& emojiName, const QString& pictureUrl);
    std::optional<QImage> getCachedStaticEmoji(const QString& emojiName) const;

    QString cacheDirectory() const { return m_cacheDir; }
    // The cache file of an address: a hash of it, never a name taken from outside.
    QString cacheFileFor(const QString& pictureUrl) const;

private:
    QFuture<Result<QByteArray>> fetch(const QString& pictureUrl);
    bool ensureCacheDir(QString* error) const;

    QString m_cacheDir;
    std::unique_ptr<HttpClient> m_http;
    QHash<QString, QImage> m_images;
    // Every waiter has a promise of its own: a QFuture takes only one continuation.
    QHash<QString, QList<std::shared_ptr<QPromise<Result<QImage>>>>> m_pending;
};
