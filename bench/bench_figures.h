#pragma once
// Figures the benchmarks read about their own process.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>

#include <sys/resource.h>

#include <cctype>
#include <cstdio>

namespace bench {

// CPU time used so far (user and system), in seconds.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory now, in MiB.
inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Resident memory of a process by kind, from /proc/PID/smaps: the GL driver's libraries and
// buffers, the browser engine's libraries, other mapped files, the C heap and other anonymous memory.
struct ResidentByKind {
    double glDriverMiB = 0;
    double browserEngineMiB = 0;
    double mappedFilesMiB = 0;
    double heapMiB = 0;
    double anonymousMiB = 0;
    double totalMiB() const { return glDriverMiB + browserEngineMiB + mappedFilesMiB + heapMiB + anonymousMiB; }
};

inline ResidentByKind residentByKind(qint64 pid = 0)
{
    ResidentByKind kinds;
    QFile smaps(pid > 0 ? QStringLiteral("/proc/%1/smaps").arg(pid) : QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return kinds;
    double* current = nullptr;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.contains('-') && !line.endsWith("kB") && std::isxdigit(static_cast<unsigned char>(line.at(0)))) {
            // A mapping's header: "start-end perms offset dev inode [path]".
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QByteArray path = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray();
            if (path == "[heap]")
                current = &kinds.heapMiB;
            else if (path.contains("libGL") || path.contains("libEGL") || path.contains("_dri.so") || path.contains("libgallium")
                     || path.contains("libLLVM") || path.contains("libglapi") || path.contains("/dri/") || path.startsWith("/dev/dri"))
                current = &kinds.glDriverMiB;
            else if (path.contains("WebEngine"))
                current = &kinds.browserEngineMiB;
            else if (path.startsWith('/') && !path.startsWith("/memfd:") && !path.startsWith("/SYSV"))
                current = &kinds.mappedFilesMiB;
            else
                current = &kinds.anonymousMiB;
        } else if (current && line.startsWith("Rss:")) {
            *current += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return kinds;
}

inline void printResidentByKind(const char* indent, const ResidentByKind& k)
{
    std::printf("%sresident %.1f MiB: GL driver %.1f, browser engine %.1f, mapped files %.1f, heap %.1f, anonymous %.1f\n",
                indent, k.totalMiB(), k.glDriverMiB, k.browserEngineMiB, k.mappedFilesMiB, k.heapMiB, k.anonymousMiB);
}

} // namespace bench
