#pragma once
// The developer console: every diagnostic print of the application goes through here, so tests
// can capture it and secrets can be removed in one place.

#include <QtCore/QString>

#include <functional>

using ConsoleSink = std::function<void(const QString& line)>;

// Prints one line to standard output (or to the installed sink).
void consolePrint(const QString& line);

// A developer's detail line (what the program is doing, not what went wrong): printed like
// consolePrint when debug output is on, dropped otherwise. It is on in debug builds; an optimised
// build shows its users warnings and errors only, unless MORVEX_DEBUG_CONSOLE=1 is set.
void consoleDebug(const QString& line);
bool consoleDebugEnabled();
void setConsoleDebugEnabled(bool enabled);

// Replaces where printed lines go; an empty sink restores standard output. Returns the old sink.
ConsoleSink setConsoleSink(ConsoleSink sink);

// Filter applied to every line before it is printed (used to redact secrets).
using ConsoleFilter = std::function<QString(const QString& line)>;
void setConsoleFilter(ConsoleFilter filter);
