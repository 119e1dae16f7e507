#pragma once
// The plain map text the picture upload sends its "user" field as (not JSON): "{key: value, ...}",
// texts unquoted, absent values as null, lists as "[a, b]", nested maps in the same form.

#include <QtCore/QJsonValue>
#include <QtCore/QString>

QString mapText(const QJsonValue& value);
