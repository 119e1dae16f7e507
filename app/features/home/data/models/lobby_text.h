#pragma once
// Text forms of optional record values for console lines: an absent value prints as "null".

#include <QtCore/QString>

#include <optional>

namespace lobby {

inline QString textOf(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
inline QString textOf(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
inline QString textOf(const std::optional<bool>& v)
{
    return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}

} // namespace lobby
