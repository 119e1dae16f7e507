#pragma once
// The browser engine that shows the video site: started once for the run, with one stored
// profile so that the site's sign-in is found again at every opening.

class QQuickWebEngineProfile;

namespace video_site_engine {

// Before the first web view: the engine's sandbox cannot run as root and needs no graphics
// card when there is no screen, so both are switched off in those cases (values already set in
// the environment are kept). Safe to call more than once, and after the application object.
void prepare();

// The site's profile, made on first use and kept until the application goes.
QQuickWebEngineProfile* profile();

} // namespace video_site_engine
