#pragma once
// What the room benchmarks measure alike: resident memory and the frame time of a scrolling list.

#include "bench_figures.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace bench {

inline long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The frame times (ms, sorted) of 240 steps of 40 pixels up from the list's end; each step moves
// the list and renders a frame.
inline QList<double> scrollFrames(QQuickWindow& window, QQuickItem* list)
{
    QList<double> frames;
    if (!list)
        return frames;
    double y = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
    for (int i = 0; i < 240; ++i) {
        y = std::max(0.0, y - 40);
        QElapsedTimer frame;
        frame.start();
        list->setProperty("contentY", y);
        window.grabWindow();
        frames << frame.nsecsElapsed() / 1e6;
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

inline double percentile(const QList<double>& sorted, double p)
{
    return sorted.isEmpty() ? 0.0 : sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(p * sorted.size())));
}

// Runs the event loop for ms as the program's own loop runs, waking only for its events. The
// test library's wait wakes every 10 ms to poll, which a reading of a quiet window would count as
// the program's own cost.
inline void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the events already queued have run (the views take a burst's rows in through queued
// calls) and the window has drawn a frame after them: the moment the views show what the controller
// holds. False when no frame came within the time.
inline bool drawnAfterQueued(QQuickWindow* window, int timeoutMs = 30000)
{
    bool drawn = false;
    QMetaObject::Connection swapped;
    QMetaObject::invokeMethod(
        window,
        [&] {
            swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { drawn = true; });
            window->update();
        },
        Qt::QueuedConnection);
    const bool ok = QTest::qWaitFor([&] { return drawn; }, timeoutMs);
    QObject::disconnect(swapped);
    return ok;
}

} // namespace bench
