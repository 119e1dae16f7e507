#pragma once
// Start-up of the host program: the application's entry arguments and where the application
// library and its assets lie.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <string>
#include <vector>

namespace host {

inline constexpr char kVersion[] = "1.0.60+103";

// The arguments after the program name, each as UTF-8 bytes; one that is not valid UTF-8
// becomes an empty string in its place.
std::vector<std::string> entryArguments(int argc, const char* const* argv);

// The folder "data" beside the executable, whatever the working directory is.
QString dataDir(const QString& executableDir);

// The application library inside dataDir as an absolute file name, so that the loader never
// searches the working directory or the library path for it.
QString applicationLibraryPath(const QString& dataDir);

// The application's start function: (data folder, argument count, UTF-8 arguments) -> 0 on success.
using StartFn = int (*)(const char*, int, const char* const*);
// Loads the application library from dataDir and finds its start function; null with the
// reason in error when either fails.
StartFn loadApplication(const QString& dataDir, QString* error = nullptr);

// Called first thing in main, before the application object and any thread exist. The C library
// keeps a heap per thread that allocates and lets large freed blocks stay in them: after a burst
// in a busy room hundreds of MiB of freed memory stayed resident, and a steady room grew by about
// 8 MiB a second. Two heaps, and large blocks mapped on their own, keep what is resident near
// what is in use. The shared video's browser engine draws with the windows' graphics context.
void prepareProcess();

// The application's names and version, once its application object exists.
void nameApplication();

// Whether an OpenGL renderer string names a rasterizer that runs on the processor.
bool isSoftwareRasterizer(const QByteArray& glRenderer);

// Started with this argument alone, a program that calls answerRendererProbe prints the system
// OpenGL's renderer name on one line and exits; 1 when no OpenGL context can be made.
inline constexpr char kRendererProbeArgument[] = "--probe-renderer";

// First thing in main: the probe's exit code when the arguments ask for the probe, else nothing.
std::optional<int> answerRendererProbe(int argc, char** argv);

// A program and its arguments.
struct Command {
    QString program;
    QStringList arguments;
};

// This program asked for the probe.
Command ownRendererProbe();

// The file in the user's cache folder where the renderer names learnt are kept, one per display.
QString rendererCacheFile();

// Where the system's OpenGL is a software rasterizer (no graphics card, as in many virtual machines
// and remote desktops), Qt Quick's software renderer is chosen: the OpenGL renderer redraws the
// whole window for every frame, which there costs several cores in a busy room, and the software
// renderer redraws only what changed.
// The renderer is chosen at start without loading the system's OpenGL into the program. A probe in
// the program's own process loads the graphics driver, about 50 MiB that stay for the whole run
// even where Qt Quick then draws with its software renderer. So the probe runs in a process of its
// own: the renderer learnt is kept per display, and a start that knows a software rasterizer leaves
// OpenGL out of the program altogether. A start that knows nothing yet asks the probe and waits for
// it; a later start uses what it knows and asks the probe again a while after, for the next start
// (a graphics card put in, a driver taken out). When the probe cannot answer, the program probes in
// its own process as before. A renderer the user named stands, and nothing is probed.
class RendererStart {
public:
    // Before the application object.
    RendererStart(Command probe, QString cacheFile);
    // Once the application object exists; the OpenGL renderer's name, empty when none is known.
    // The probe is asked again refreshDelayMs later when the start used what it knew.
    QByteArray afterApplication(int refreshDelayMs = 10000);

    // Whether the program was started without the system's OpenGL.
    bool withoutOpenGl() const { return m_withoutOpenGl; }

private:
    void choose(const QByteArray& renderer);
    void refresh();

    Command m_probe;
    QString m_cacheFile;
    QString m_key;
    QByteArray m_renderer;
    bool m_applies = false;
    bool m_known = false;
    bool m_fromCache = false;
    bool m_withoutOpenGl = false;
    QByteArrayList m_setVariables;
};

} // namespace host
