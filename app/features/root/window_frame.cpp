/*
 * Sets up, moves and resizes the windows passed in. The host's window kit, where present, adopts
 * the window and handles the minimum size and dragging of its own window; plain QWindow calls do
 * the rest. One WindowFrame serves both the static helpers and QML: setUpMainWindow() makes it
 * watch the main window, so later changes of the darkFrame property reach the views through
 * darkFrameChanged.
 */
#include "features/root/window_frame.h"

#include "core/constants/api_url.h"
#include "window_kit_api.h"

#include <dlfcn.h>

#include <QtCore/QEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtQml/QJSEngine>

namespace {

// The host program's window kit, found by name in the running program; null when the
// application runs without the host (tests).
const MorvexWindowKitApi* windowKit()
{
    // The lookup runs once and a null result is kept too, so a kit loaded after the first call is
    // not noticed.
    static const MorvexWindowKitApi* api = [] {
        auto fn = reinterpret_cast<MorvexWindowKitApiFn>(dlsym(RTLD_DEFAULT, "morvex_window_kit_api"));
        return fn ? fn() : nullptr;
    }();
    return api;
}

} // namespace

WindowFrame& WindowFrame::instance()
{
    static auto* frame = new WindowFrame;
    return *frame;
}

WindowFrame* WindowFrame::create(QQmlEngine*, QJSEngine*)
{
    WindowFrame* frame = &instance();
    // Without this the QML engine could delete the shared instance that the C++ code still uses.
    QJSEngine::setObjectOwnership(frame, QJSEngine::CppOwnership);
    return frame;
}

void WindowFrame::follow(QWindow* window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    window->installEventFilter(this);
    // A value set before the filter was installed raises no event here, so it is read once now.
    readDarkFrame(window);
}

void WindowFrame::readDarkFrame(QWindow* window)
{
    const bool dark = window->property("darkFrame").toBool();
    if (dark == m_darkFrame)
        return;
    m_darkFrame = dark;
    emit darkFrameChanged();
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The host sets the preference on the window when the desktop reports it or changes it.
    if (event->type() == QEvent::DynamicPropertyChange && watched == m_window
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "darkFrame")
        readDarkFrame(m_window);
    // The base returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}

QUrl WindowFrame::logoUrl() { return QUrl(ApiUrl::restBase() + QStringLiteral("/global/image?name=logo")); }

void WindowFrame::applyHostDefaults(QWindow* window)
{
    if (!window)
        return;
    if (const MorvexWindowKitApi* kit = windowKit()) {
        kit->adoptAppWindow(window);
        return;
    }
    window->setTitle(kHostTitle);
    window->setGeometry(kHostGeometry);
}

void WindowFrame::setUpMainWindow(QWindow* window)
{
    if (!window)
        return;
    window->setFlag(Qt::FramelessWindowHint, true);
    instance().follow(window);
    const MorvexWindowKitApi* kit = windowKit();
    // The kit sets the minimum just for the window it reports as its own; another window gets it
    // from Qt.
    if (kit && kit->appWindow() == window)
        kit->setMinSize(kMinimumWidth, kMinimumHeight);
    else
        window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    // The rectangle starts at the origin, so without a screen the window opens there; otherwise it
    // is centred in the area that panels leave free.
    QRect frame(QPoint(), QSize(kWidth, kHeight));
    if (const QScreen* screen = window->screen())
        frame.moveCenter(screen->availableGeometry().center());
    window->setGeometry(frame);
    window->setTitle(kTitle);
    window->show();
    window->requestActivate();
}

void WindowFrame::minimize(QWindow* window)
{
    if (window)
        window->showMinimized();
}

void WindowFrame::toggleMaximized(QWindow* window)
{
    if (!window)
        return;
    // testFlag also matches when the maximized state is combined with another one.
    if (window->windowStates().testFlag(Qt::WindowMaximized))
        window->showNormal();
    else
        window->showMaximized();
}

void WindowFrame::close(QWindow* window)
{
    if (window)
        window->close();
}

bool WindowFrame::startMove(QWindow* window)
{
    if (!window || window->windowStates().testFlag(Qt::WindowFullScreen))
        return false;
    if (const MorvexWindowKitApi* kit = windowKit(); kit && kit->appWindow() == window)
        return kit->dragAppWindow() != 0;
    return window->startSystemMove();
}

bool WindowFrame::startResize(QWindow* window, int edges)
{
    if (!window || edges == 0)
        return false;
    // edges holds Qt::Edge bits: 3 is top (1) plus left (2), a drag from that corner.
    return window->startSystemResize(Qt::Edges(edges));
}
