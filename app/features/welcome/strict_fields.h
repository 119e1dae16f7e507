#pragma once
// Strict readers for the look answers: a key is absent, null, or of its one kind; any other kind
// is an error naming the key.

#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace strict_fields {

// Text or null (absent gives nothing).
Result<std::optional<QString>> optionalText(const QJsonObject& json, const QString& key);
// A flag or null (absent gives nothing).
Result<std::optional<bool>> optionalFlag(const QJsonObject& json, const QString& key);

} // namespace strict_fields
