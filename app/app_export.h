#pragma once
// The one symbol the host looks up in the application library.

#if defined(MORVEX_APP_BUILD)
#define MORVEX_APP_EXPORT __attribute__((visibility("default")))
#else
#define MORVEX_APP_EXPORT
#endif

extern "C" {
// Starts the application inside the host's running QGuiApplication: reads the system settings,
// builds the engine and shows the first window. dataDir is the folder that holds the library and
// assets/. Returns 0 on success; non-zero when the engine or its first view could not be made.
MORVEX_APP_EXPORT int morvex_app_start(const char* dataDir, int argc, const char* const* argv);
// Tears down what the start built: the window and its engine, the root view, the app-wide holders
// and the service container. Runs when the application quits; start may be called again after it.
MORVEX_APP_EXPORT void morvex_app_stop();
}
