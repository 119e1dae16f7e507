#pragma once
// The lobby's copy of a room's inside colours ("r|g|b" texts) and theme number.

#include "core/functions/json_fields.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace lobby {

struct InsideStyle {
    std::optional<QString> background1; // "background_1"
    std::optional<QString> background2; // "background_2"
    std::optional<QString> border1;     // "border_1"
    std::optional<QString> fontColor;   // "font_color"
    // "theme_id": an integer as it is, any other value read as a decimal integer; else absent.
    std::optional<qint64> themeId;

    // The four colour texts must be texts or null (strict mode records the error).
    static InsideStyle read(json::FieldReader& r);
    QJsonObject toJson() const;
    QString toString() const;

    bool operator==(const InsideStyle&) const = default;
};

} // namespace lobby
