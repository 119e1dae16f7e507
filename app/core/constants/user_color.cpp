/*
 * Gives each room role a fixed colour through two overloads, one for role names and one for
 * numeric codes. An unknown name gives nothing, so the caller can choose its own default, while an
 * unknown code gives black.
 */
#include "core/constants/user_color.h"

namespace {
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kBlueAccent = 0xFF448AFF;
constexpr QRgb kDeepPurpleAccent = 0xFF7C4DFF;
constexpr QRgb kAmberAccent = 0xFFFFD740;
constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kMasterPink = 0xFFCF48C9;
} // namespace

// The match is exact and case-sensitive, so "admin" gives nothing.
std::optional<QColor> getUserColor(const QString& roleName)
{
    if (roleName == QLatin1String("Member"))
        return QColor::fromRgba(kDeepPurpleAccent);
    if (roleName == QLatin1String("Master"))
        return QColor::fromRgba(kRed);
    if (roleName == QLatin1String("Super Admin"))
        return QColor::fromRgba(kGreen);
    if (roleName == QLatin1String("Admin"))
        return QColor::fromRgba(kBlueAccent);
    return std::nullopt;
}

// Codes 10, 15 and 20 share their colours with the names "Super Admin", "Admin" and "Member". Code
// 5 has a pink that no name gives.
QColor getUserColor(qint64 roleCode)
{
    switch (roleCode) {
    case 1:
    case 100:
        return QColor::fromRgba(kRed);
    case 5:
        return QColor::fromRgba(kMasterPink);
    case 10:
        return QColor::fromRgba(kGreen);
    case 15:
        return QColor::fromRgba(kBlueAccent);
    case 20:
        return QColor::fromRgba(kDeepPurpleAccent);
    case 200:
        return QColor::fromRgba(kAmberAccent);
    case 300:
        return QColor::fromRgba(kOrange);
    default:
        return QColor(Qt::black);
    }
}
