/*
 * Reduces a switch sent as a boolean, number or text to true, false or nothing; the room and
 * member readers share one function and differ only in accepting "enabled" and "disabled".
 */
#include "core/model/lenient_bool.h"

#include "core/functions/json_read.h"

#include <QtCore/QString>

namespace {

std::optional<bool> readSwitch(const QJsonValue& value, bool acceptWords)
{
    if (json::isNullish(value))
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    // 0.5 and -1 are true as well.
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (!value.isString())
        return std::nullopt;
    const QString t = value.toString().trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("on")
        || (acceptWords && t == QLatin1String("enabled")))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("off")
        || (acceptWords && t == QLatin1String("disabled")))
        return false;
    // A text such as "2" ends here, although the number 2 is true.
    return std::nullopt;
}

} // namespace

std::optional<bool> readRoomSwitch(const QJsonValue& value) { return readSwitch(value, true); }

std::optional<bool> readMemberSwitch(const QJsonValue& value) { return readSwitch(value, false); }
