/*
 * Answers what one room user may do to, or see of, another, from the strength, role codes and
 * permission string in their records. Small readers extract the fields with defaults for missing
 * ones, and the public checks combine them, testing rights through can, which refuses positions
 * past the end of the string.
 */
#include "core/functions/permissions.h"

#include "core/functions/console.h"
#include "core/functions/json_read.h"

namespace {

qint64 strongOf(const QJsonObject& user) { return json::readInt64(user, QStringLiteral("strong"), 0); }

// A user without a role reads as -1, which matches no role.
qint64 roleOf(const QJsonObject& user) { return json::readInt64(user, QStringLiteral("type"), -1); }

QString permissionsOf(const QJsonObject& user) { return json::readString(user, QStringLiteral("permissions")); }

// The member file carries a type of its own, separate from the room role in the user's top-level
// "type". Without a member object there is no type; an object lacking the field reads as 0, which
// matches no role code.
std::optional<qint64> memberTypeOf(const QJsonObject& user)
{
    const QJsonValue member = user.value(QStringLiteral("member"));
    if (!member.isObject())
        return std::nullopt;
    return json::readInt64(member.toObject(), QStringLiteral("type"), 0);
}

bool isMasterRole(qint64 r) { return r == role::kMaster || r == role::kMasterAlt; }

bool isAboveRoomRole(qint64 r) { return r == role::kMainMaster || r == role::kChatManager || r == role::kRoot; }

} // namespace

bool can(int position, const QString& permissions)
{
    return position >= 0 && position < permissions.size() && permissions.at(position) == QLatin1Char('1');
}

// With strengths 5 and 7, b wins at once. At 5 and 5, b needs both a master role and the account
// right, and a must lack that right, so two equal masters who both hold it do not outrank each
// other.
bool isStronger(const QJsonObject& a, const QJsonObject& b)
{
    const qint64 sa = strongOf(a);
    const qint64 sb = strongOf(b);
    if (sb > sa)
        return true;
    return sb == sa && isMasterRole(roleOf(b)) && can(permission::kManageAccounts, permissionsOf(b))
        && !can(permission::kManageAccounts, permissionsOf(a));
}

bool canSeeStatusIcon(std::optional<int> status, const QJsonObject& viewer)
{
    if (!status || *status == 0)
        return false;
    if (*status != 2)
        return true;
    if (json::readBool(viewer, QStringLiteral("is_spy")))
        return true;
    // The rank comes from the member file, so a top-level role of 300 alone does not reveal status
    // 2.
    const auto memberType = memberTypeOf(viewer);
    return memberType && isAboveRoomRole(*memberType);
}

// Two records that both lack an id compare equal, so the warning is refused. Past that check, the
// account right, a room role above the room's own, or a member type of 200 or 300 is enough; a
// member type of 100 is not.
bool canSendWarningMessage(const QJsonObject& target, const QJsonObject& sender)
{
    // Users are the same person exactly when their record ids are equal.
    if (json::readString(target, QStringLiteral("_id")) == json::readString(sender, QStringLiteral("_id")))
        return false;
    const QString perms = permissionsOf(sender);
    if (perms.size() > permission::kManageAccounts && can(permission::kManageAccounts, perms))
        return true;
    if (isAboveRoomRole(roleOf(sender)))
        return true;
    const auto memberType = memberTypeOf(sender);
    return memberType && (*memberType == role::kChatManager || *memberType == role::kRoot);
}

bool canMange(const QString& myPermission, const QJsonObject& target)
{
    // Stays in force for roles the switch does not list, including -1 for a missing type and the
    // codes 100, 200 and 300.
    int canIndex = permission::kManageAdmins;
    switch (roleOf(target)) {
    case role::kMaster:
    case role::kMasterAlt:
        canIndex = permission::kManageMasters;
        break;
    case role::kSuperAdmin:
        canIndex = permission::kManageSuperAdmins;
        break;
    case role::kAdmin:
        canIndex = permission::kManageAdmins;
        break;
    case role::kMember:
        canIndex = permission::kManageMembers;
        break;
    default:
        break;
    }
    // A short permission string has no character there; print nothing rather than read past it.
    const QString found = canIndex < myPermission.size() ? QString(myPermission.at(canIndex)) : QString();
    consolePrint(QStringLiteral("canIndex ") + QString::number(canIndex));
    consolePrint(QStringLiteral("myPermission[canIndex] ") + found);
    // For an admin target and a 12-character string, position 12 is past the end, so the answer is
    // false.
    return can(canIndex, myPermission);
}
