#pragma once
// Helpers shared by the lobby's tests: waiting for futures, the lobby fixture, a scripted
// server-driven look and the REST base of the test backend.

#include "features/home/domain/repository/lobby_look.h"

#include "core/constants/system_settings.h"

#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtTest/QTest>

namespace home_test {

// The future's result, running the event loop until it is there (or the time is up, which fails).
template <typename T>
T await(QFuture<T> future, int timeoutMs = 10000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        qFatal("a future did not finish in time");
    return future.result();
}

inline QString sourceDir()
{
    const QString dir = qEnvironmentVariable("MORVEX_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

// fixtures/lobby_rooms.json with "{{base}}" replaced.
inline QByteArray lobbyFixture(const QString& base = QStringLiteral("http://127.0.0.1:9600"))
{
    QFile file(sourceDir() + QStringLiteral("/tests/backend/fixtures/lobby_rooms.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the lobby fixture cannot be read");
    return file.readAll().replace("{{base}}", base.toUtf8());
}

inline void useRestPort(quint16 port)
{
    SystemSettings settings;
    settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
    settings.setRestPort(port);
    SystemSettings::setInstance(settings);
}

// A server-driven look whose values and reload answers the test sets.
class FakeLook : public lobby::LobbyLook {
public:
    QJsonObject info;
    Reload appInfoAnswer = Reload::Replaced;
    Reload enterIconsAnswer = Reload::Replaced;
    QJsonObject nextInfo;  // becomes info on a replaced app-info reload
    QStringList calls;

    QJsonObject appInfo() const override { return info; }
    QFuture<Reload> reloadAppInfo() override
    {
        calls << QStringLiteral("appInfo");
        if (appInfoAnswer == Reload::Replaced && !nextInfo.isEmpty())
            info = nextInfo;
        return QtFuture::makeReadyFuture(appInfoAnswer);
    }
    QFuture<Reload> reloadEnterIcons() override
    {
        calls << QStringLiteral("enterIcons");
        return QtFuture::makeReadyFuture(enterIconsAnswer);
    }
};

} // namespace home_test
