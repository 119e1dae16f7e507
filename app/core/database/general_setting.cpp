/*
 * Formats key and value for display; the id is left out.
 */
#include "core/database/general_setting.h"

QString GeneralSetting::toString() const
{
    return QStringLiteral("GeneralSetting{key: ") + key + QStringLiteral(", value: ") + value + QStringLiteral("}");
}
