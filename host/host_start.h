#pragma once
// Start-up of the host program: the application's entry arguments and where the application
// library and its assets lie.

#include <QtCore/QByteArray>
#include <QtCore/QString>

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

// Once the application object exists and before the first window: where the system's OpenGL is a
// software rasterizer (no graphics card, as in many virtual machines and remote desktops), Qt
// Quick's software renderer is chosen. The OpenGL renderer redraws the whole window for every
// frame, which there costs several cores in a busy room; the software renderer redraws only what
// changed. A renderer the user named (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands. Returns the
// OpenGL renderer's name, empty when none was asked (no OpenGL, a platform without windows, the
// user's choice).
QByteArray chooseRenderer();

} // namespace host
