/*
 * Returns free heap memory to the system from a repeating timer on glibc; elsewhere the free count
 * is 0 and nothing is released. Each tick compares the free total with a fixed threshold before
 * trimming.
 */
#include "memory_release.h"

#include <QtCore/QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryRelease {

namespace {
// Below this, giving pages back would cost more page faults later than it saves.
constexpr std::size_t kThreshold = std::size_t(4) << 20;
constexpr int kIntervalMs = 10000;
const char* const kTimerName = "memoryRelease";
} // namespace

std::size_t freeBytes()
{
#if defined(__GLIBC__)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

bool releaseIfAbove(std::size_t threshold)
{
#if defined(__GLIBC__)
    if (freeBytes() <= threshold)
        return false;
    return malloc_trim(0) != 0;
#else
    Q_UNUSED(threshold);
    return false;
#endif
}

void start(QObject* owner)
{
    // An earlier timer is recognised by its object name among the owner's direct children, so the
    // name set below must stay the same.
    if (!owner || owner->findChild<QTimer*>(QLatin1String(kTimerName), Qt::FindDirectChildrenOnly))
        return;
    // Parented to the owner, the timer is deleted with it, which ends the checks.
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(kTimerName));
    timer->setTimerType(Qt::VeryCoarseTimer);
    timer->setInterval(kIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [] { releaseIfAbove(kThreshold); });
    timer->start();
}

} // namespace MemoryRelease
