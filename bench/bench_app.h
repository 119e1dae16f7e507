#pragma once
// What the benchmarks of the whole program share: the measuring setup, the choices a first start
// stores, and the frames a window draws.

#include "core/general_info/protected_store.h"
#include "secure_store.h"

#include <QtCore/QByteArray>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>

namespace bench {

// Offscreen without DISPLAY, and the data and source folders of this build unless the environment
// names others. On an X display the window renders as the program renders there for its users
// (OpenGL through the system's driver, which is software on a machine without a graphics card);
// offscreen, where no OpenGL is offered, with Qt Quick's software renderer. QT_QUICK_BACKEND set
// in the environment wins. Before the application object is made.
inline void useMeasuringSetup(const char* dataDir, const char* sourceDir)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    if (qEnvironmentVariableIsEmpty("MORVEX_DATA_DIR"))
        qputenv("MORVEX_DATA_DIR", dataDir);
    if (qEnvironmentVariableIsEmpty("MORVEX_SOURCE_DIR"))
        qputenv("MORVEX_SOURCE_DIR", sourceDir);
}

// The renderer a shown window draws with, for the benchmark's first line.
inline const char* rendererName(QQuickWindow* window)
{
    switch (window ? window->rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown) {
    case QSGRendererInterface::Software:
        return "Qt Quick's software renderer";
    case QSGRendererInterface::OpenGL:
        return "OpenGL";
    default:
        return "another renderer";
    }
}

// The choices a first start makes on the splash and the terms page, so that the next start of the
// program goes straight to the lobby. False when they could not be stored.
inline bool storeFirstStartChoices()
{
    auto written = ProtectedStore::instance()->write(
        {{QStringLiteral("lang"), QStringLiteral("en")}, {QStringLiteral("terms_agreed"), QStringLiteral("true")}});
    return QTest::qWaitFor([&] { return written.isFinished(); }, 30000) && written.result().ok();
}

// Counts the frames a window draws while it lives.
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow* window)
        : m_connection(QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++m_frames; }))
    {
    }
    ~FrameCounter() { QObject::disconnect(m_connection); }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;
    int frames() const { return m_frames; }

private:
    int m_frames = 0;
    QMetaObject::Connection m_connection;
};

} // namespace bench
