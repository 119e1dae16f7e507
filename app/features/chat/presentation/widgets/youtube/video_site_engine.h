#pragma once
// The browser engine that shows the video site. No library of the program links it: its QML
// module comes in with the first view that shows the site, and the one stored profile is made
// then, so that the site's sign-in is found again at every opening.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace video_site_engine {

// At start, before the first web view: the engine's sandbox cannot run as root and needs no
// graphics card when there is no screen, so both are switched off in those cases (values already
// set in the environment are kept). Before the application object it also asks for the shared
// graphics context the engine needs when it loads later (the program's host asks for it itself).
// Safe to call more than once.
void prepare();

// The site's profile (a WebEngineProfile), made through that engine on first use and kept until
// the application goes; null, with a warning, when the browser engine cannot be loaded.
QObject* profile(QQmlEngine& engine);

} // namespace video_site_engine

// The site's profile for the views that show the site.
class VideoSite : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* profile READ profile CONSTANT)
public:
    explicit VideoSite(QQmlEngine* engine, QObject* parent = nullptr);
    static VideoSite* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    QObject* profile() const;

private:
    QPointer<QQmlEngine> m_engine;
};
