#pragma once
// The CPU time the calling thread has used: a bound on how much work a call does holds however
// many other tests share the machine's cores, which wall-clock time does not.

#include <QtCore/QtGlobal>

#include <ctime>

class ThreadCpuTimer {
public:
    ThreadCpuTimer() : m_start(now()) {}
    qint64 elapsedMs() const { return (now() - m_start) / 1000000; }

private:
    static qint64 now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 m_start;
};
