#include "features/chat/presentation/widgets/youtube/video_site_engine.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtWebEngineQuick/QQuickWebEngineProfile>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace video_site_engine {

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool headless = platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"))
        || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (headless || qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software")) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    }
    // Before the application object it also arranges the shared graphics context; after it (the
    // program's host sets that context itself) it only registers the engine.
    QtWebEngineQuick::initialize();
}

QQuickWebEngineProfile* profile()
{
    static QQuickWebEngineProfile* site = [] {
        prepare();
        auto* p = new QQuickWebEngineProfile(QCoreApplication::instance());
        p->setStorageName(QStringLiteral("videoSite"));
        p->setOffTheRecord(false);
        p->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
        return p;
    }();
    return site;
}

} // namespace video_site_engine
