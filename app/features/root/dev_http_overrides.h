#pragma once
// The network access of the views (pictures and other QML network loads): Qt's standard client,
// which checks server certificates against the system's trusted roots. A TLS error is logged and
// the load fails; it is never ignored.

#include <QtQml/QQmlNetworkAccessManagerFactory>

class DevHttpOverrides : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
    // The factory installed on every engine of the run.
    static DevHttpOverrides* instance();
};
