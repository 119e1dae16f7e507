/*
 * Returns the build number that the build supplies as the string literal MORVEX_BUILD_NUMBER.
 */
#include "core/constants/build_number.h"

QString appBuildNumber() { return QStringLiteral(MORVEX_BUILD_NUMBER); }
