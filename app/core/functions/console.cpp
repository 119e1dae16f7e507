/*
 * Sends each console line through a length limit, then the filter, then the installed sink or
 * standard output. The sink, filter and debug switch are function-local statics, created on first
 * use, so printing works before any setup.
 */
#include "core/functions/console.h"

#include <QtCore/QtGlobal>

#include <cstdio>

namespace {
ConsoleSink& sink()
{
    static ConsoleSink s;
    return s;
}
ConsoleFilter& filter()
{
    static ConsoleFilter f;
    return f;
}
bool& debugEnabled()
{
#ifdef NDEBUG
    // The environment is read once, on first use; afterwards only setConsoleDebugEnabled() changes
    // the switch.
    static bool on = qEnvironmentVariable("MORVEX_DEBUG_CONSOLE") == QLatin1String("1");
#else
    static bool on = true;
#endif
    return on;
}
} // namespace

void consolePrint(const QString& line)
{
    // Lines often carry whole server payloads: a huge one must not stall the caller on a slow
    // terminal, nor run the filter over megabytes.
    constexpr qsizetype kMaxLine = 8192;
    // A line of 10000 characters keeps 8192 and ends in "... (1808 more characters)".
    const QString bounded = line.size() <= kMaxLine
                                ? line
                                : line.left(kMaxLine) + QStringLiteral("... (%1 more characters)").arg(line.size() - kMaxLine);
    const QString out = filter() ? filter()(bounded) : bounded;
    if (sink()) {
        sink()(out);
        return;
    }
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void consoleDebug(const QString& line)
{
    if (debugEnabled())
        consolePrint(line);
}

bool consoleDebugEnabled() { return debugEnabled(); }

void setConsoleDebugEnabled(bool enabled) { debugEnabled() = enabled; }

ConsoleSink setConsoleSink(ConsoleSink s)
{
    // Handing back the old sink lets a caller restore it afterwards.
    ConsoleSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setConsoleFilter(ConsoleFilter f) { filter() = std::move(f); }
