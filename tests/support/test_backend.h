#pragma once
// The Node.js test backend (tests/backend/server.mjs) run as a child process for one test
// program: started on free loopback ports, driven through its /__test/ control interface,
// stopped when this object goes.

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>

class QNetworkAccessManager;
class QProcess;

class TestBackend {
public:
    // extraArgs go after "--port 0 --log-port 0", e.g. {"--ping-interval", "300"}.
    explicit TestBackend(const QStringList& extraArgs = {});
    ~TestBackend();
    TestBackend(const TestBackend&) = delete;
    TestBackend& operator=(const TestBackend&) = delete;

    // False when the process did not start or printed no ports in time; see errorString().
    bool isRunning() const;
    QString errorString() const { return m_error; }

    quint16 restPort() const { return m_restPort; }
    quint16 logPort() const { return m_logPort; }
    QUrl restBase() const;   // http://127.0.0.1:<rest port>
    QUrl logBase() const;    // http://127.0.0.1:<log port>

    // Calls the control interface and waits for the answer, running the event loop meanwhile.
    // path may carry a query ("/__test/connections?path=/home-io"). A body that is not
    // Undefined is sent as JSON. Gives the answer's JSON, or Undefined (with a warning) on a
    // transport failure, a time-out or a status outside 2xx.
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined,
                       int timeoutMs = 10000);

    // The source tree: $MORVEX_SOURCE_DIR, else the one this library was built from.
    static QString sourceDir();

private:
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_error;
    quint16 m_restPort = 0;
    quint16 m_logPort = 0;
};
