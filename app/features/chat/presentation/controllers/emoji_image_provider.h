#pragma once
// Serves emoji pictures to QML Image items from the shared emoji picture cache, so that each
// picture is downloaded and decoded once. Sources are built with sourceFor(); a picture that cannot
// be loaded ends the Image in its Error status.

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQuick/QQuickImageProvider>

class QQmlEngine;

class EmojiImageProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString kProviderId = QStringLiteral("morvexemoji");

    // "image://morvexemoji/<key>.<address>", both parts base64url, so no character of a key or an
    // address changes how the source is read.
    static QUrl sourceFor(const QString& cacheKey, const QString& pictureUrl);
    // Registers a provider with the engine unless one is there already.
    static void installOn(QQmlEngine* engine);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};
