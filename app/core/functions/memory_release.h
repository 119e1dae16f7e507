#pragma once
// Gives the allocator's free memory back to the system. Loading a room and taking a burst of
// messages leave megabytes free inside the heap, between blocks still in use, and the allocator
// keeps them for itself: the program's resident memory would stay at its highest for the run.

#include <cstddef>

class QObject;

namespace MemoryRelease {

// The bytes the allocator holds free in its heaps (0 where it cannot tell).
std::size_t freeBytes();

// Gives the free memory back when more than `threshold` bytes are free; true when it did.
bool releaseIfAbove(std::size_t threshold);

// Checks every few seconds for as long as `owner` lives; a second start on one owner does nothing.
void start(QObject* owner);

} // namespace MemoryRelease
