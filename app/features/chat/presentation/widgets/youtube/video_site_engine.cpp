#include "features/chat/presentation/widgets/youtube/video_site_engine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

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
    // The engine shares its pictures with the windows through one graphics context that the
    // application object makes at its start, and draws them through OpenGL; once the application
    // object exists neither can be asked for any more.
    if (QCoreApplication::startingUp()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    }
}

QObject* profile(QQmlEngine& engine)
{
    static QPointer<QObject> site;
    if (site)
        return site;
    prepare();
    // Made through the engine's QML module, so that asking for it is what loads the engine.
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtWebEngine\n"
                                        "WebEngineProfile {\n"
                                        "    storageName: \"videoSite\"\n"
                                        "    offTheRecord: false\n"
                                        "    persistentCookiesPolicy: WebEngineProfile.AllowPersistentCookies\n"
                                        "}\n"),
                      QUrl(QStringLiteral("videoSiteProfile.qml")));
    QObject* made = component.create();
    if (!made) {
        qWarning().noquote() << "the video site's browser engine could not be loaded:" << component.errorString();
        return nullptr;
    }
    // One profile for the run, whichever engine made it.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    made->setParent(QCoreApplication::instance());
    site = made;
    return site;
}

} // namespace video_site_engine

VideoSite::VideoSite(QQmlEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
}

VideoSite* VideoSite::create(QQmlEngine* qmlEngine, QJSEngine* /*jsEngine*/)
{
    return new VideoSite(qmlEngine);
}

QObject* VideoSite::profile() const
{
    return m_engine ? video_site_engine::profile(*m_engine) : nullptr;
}
