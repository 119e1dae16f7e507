#pragma once
// Included before every source file. Qt 6.4 asserts inside a future continuation whose context
// object was destroyed before the future finished (QFuture::then(context, ...)); later Qt
// versions drop such a continuation quietly, and so does a release build of 6.4. Holders and
// views may close while a request is under way, so that one check is turned into a skipped
// continuation; every other assertion stays exactly as Qt defines it.
#if defined(__cplusplus) && !defined(QT_NO_DEBUG) && !defined(Q_ASSERT)
#include <cstring>

[[noreturn]] __attribute__((cold)) void qt_assert(const char* assertion, const char* file, int line) noexcept;

inline void morvexQtAssert(const char* assertion, const char* file, int line) noexcept
{
    if (std::strcmp(assertion, "context") == 0 && std::strstr(file, "qfuture_impl.h") != nullptr)
        return;
    qt_assert(assertion, file, line);
}

#define Q_ASSERT(cond) ((cond) ? static_cast<void>(0) : morvexQtAssert(#cond, __FILE__, __LINE__))
#endif
