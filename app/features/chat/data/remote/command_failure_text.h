#pragma once
// What the user is told of a supervisor command that did not go through, in the current language:
// a generic failure, and a connection failure.

#include "core/localization/localization.h"

#include <QtCore/QString>

namespace command_failure_text {

inline bool arabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

inline QString generic() { return arabic() ? QStringLiteral("حدث خطأ") : QStringLiteral("An error occurred"); }

inline QString connection()
{
    return arabic() ? QStringLiteral("حدث خطأ في الاتصال") : QStringLiteral("Connection error");
}

} // namespace command_failure_text
