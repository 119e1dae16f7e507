#pragma once
// The lobby's own colour rules for texts "r|g|b": group and room backgrounds and the room-card
// divider take each part modulo 256; the hash form is not read here.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace lobby {

// The text split at "|" when it has at least three parts; otherwise "0", "0", "0".
QStringList parseRGB(const std::optional<QString>& text);
// Parts 0 to 2 of parseRGB, each a decimal integer (else 0) taken modulo 256, opaque.
QColor parseColor(const std::optional<QString>& text);
// The room cards' border: parseColor of the look's "rgb_rooms_divider", light grey when its red is 0.
QColor dividerColor(const std::optional<QString>& rgbRoomsDivider);
// A group's or room's background: its first three parts, each a decimal integer taken modulo 256;
// nothing when there are fewer than three parts or one of them is not an integer.
std::optional<QColor> backgroundColor(const std::optional<QString>& text);
// What a card is filled with when its background does not read: a colour its text stays legible on.
QColor fallbackBackground(const QColor& textColor);

} // namespace lobby
