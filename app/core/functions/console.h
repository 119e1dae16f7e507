#pragma once
// The developer console: every diagnostic print of the application goes through here, so tests
// can capture it and secrets can be removed in one place.

#include <QtCore/QString>

#include <functional>

using ConsoleSink = std::function<void(const QString& line)>;

// Prints one line to standard output (or to the installed sink).
void consolePrint(const QString& line);

// Replaces where printed lines go; an empty sink restores standard output. Returns the old sink.
ConsoleSink setConsoleSink(ConsoleSink sink);

// Filter applied to every line before it is printed (used to redact secrets).
using ConsoleFilter = std::function<QString(const QString& line)>;
void setConsoleFilter(ConsoleFilter filter);
