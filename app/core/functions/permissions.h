#pragma once
// Room-role rights: the 17-position permission string ("1" at a position grants that right), the
// role codes and the rank rule. These are the only checks over them.
//
// Users are given as their member-record maps ("strong", "type", "permissions", "is_spy", "_id" and
// the member file under "member"), read leniently: a missing or malformed field counts as no right.

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace role {
// 1 and 5 are both room masters.
constexpr int kMaster = 1;
constexpr int kMasterAlt = 5;
constexpr int kSuperAdmin = 10;
constexpr int kAdmin = 15;
constexpr int kMember = 20;
// Above the room's own accounts.
constexpr int kMainMaster = 100;
constexpr int kChatManager = 200;
constexpr int kRoot = 300;
} // namespace role

// Positions of the permission string.
namespace permission {
constexpr int kBanDevice = 0;
constexpr int kLiftBans = 1;
constexpr int kStopUser = 2;
constexpr int kKickUser = 3;
constexpr int kManageAccounts = 4;
constexpr int kClearTextForAll = 5;
constexpr int kPublicMessage = 6;
constexpr int kRoomSettings = 7;
constexpr int kSupervisorReports = 8;
constexpr int kEntryExitLog = 9;
constexpr int kMicTurn = 10;
constexpr int kManageMembers = 11;
constexpr int kManageAdmins = 12;
constexpr int kManageSuperAdmins = 13;
constexpr int kManageMasters = 14;
constexpr int kWordFilter = 15;
constexpr int kLockRoom = 16;
constexpr int kCount = 17;
} // namespace permission

// True when the character at position is "1"; positions outside the string are not granted.
bool can(int position, const QString& permissions);

// True when user b outranks user a: a higher "strong", or equal strength with b a master (role 1
// or 5) holding the account-management right that a lacks. Menus pass the target first.
bool isStronger(const QJsonObject& a, const QJsonObject& b);

// Whether the viewer may see a status icon: none or 0 hides it, 2 only for spies and the main
// master, chat manager and root (by member file type); any other status is visible.
bool canSeeStatusIcon(std::optional<int> status, const QJsonObject& viewer);

// Whether the sender may warn the target; never the sender himself.
bool canSendWarningMessage(const QJsonObject& target, const QJsonObject& sender);

// Whether the holder of myPermission may manage the target's account: the right checked depends
// on the target's role (14 masters, 13 super admins, 12 admins, 11 members, 12 anything else).
bool canMange(const QString& myPermission, const QJsonObject& target);
