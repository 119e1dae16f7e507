#pragma once
// Protects secrets at rest (the saved accounts' passwords) with the user's own key. Both calls run
// on the database worker thread, so an implementation must be thread-safe and must not wait for
// the UI thread's event loop.

#include <QtCore/QByteArray>

#include <optional>

class ValueProtector {
public:
    virtual ~ValueProtector() = default;
    // The protected form of `plain`, or nothing when it cannot be protected now.
    virtual std::optional<QByteArray> protect(const QByteArray& plain) = 0;
    // The plain value back, or nothing when `protectedValue` does not open with this key.
    virtual std::optional<QByteArray> unprotect(const QByteArray& protectedValue) = 0;
};
