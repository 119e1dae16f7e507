/*
 * Makes network access managers for the QML engine and logs the TLS errors of their replies, one
 * line per report with the host and the error texts joined by "; ".
 */
#include "features/root/dev_http_overrides.h"

#include "core/functions/console.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslError>

// QML may call this from several threads, so each call builds a new manager and touches no shared
// state.
QNetworkAccessManager* DevHttpOverrides::create(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         QStringList texts;
                         for (const QSslError& e : errors)
                             texts.append(e.errorString());
                         consolePrint(QStringLiteral("TLS error for ") + reply->url().host() + QStringLiteral(": ") +
                                      texts.join(QStringLiteral("; ")));
                     });
    return manager;
}

DevHttpOverrides* DevHttpOverrides::instance()
{
    static DevHttpOverrides factory;
    return &factory;
}
