#pragma once
// Switches that the server sends in several shapes (boolean, number, text) read into an optional
// boolean; an unreadable value gives nothing.

#include <QtCore/QJsonValue>

#include <optional>

// true/false, a number (non-zero is true), or the texts "1", "true", "on", "enabled" and
// "0", "false", "off", "disabled" (trimmed, any case). Null gives nothing.
std::optional<bool> readRoomSwitch(const QJsonValue& value);

// The same, but only "1", "true", "on" and "0", "false", "off" count as texts.
std::optional<bool> readMemberSwitch(const QJsonValue& value);
