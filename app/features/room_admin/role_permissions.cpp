/*
 * Works out which permission switches an account editor shows as on and which may be changed, by
 * combining the acting user's permission string with the most the chosen role may carry.
 * setTypeList() comes first, since it stores the acting user and the offered roles that the other
 * steps read. typeString() then loads an existing account, or onUserTypeChange() picks a role, and
 * toggle() changes single switches. permissions() and typeCode() turn the result back into the
 * stored form.
 */
#include "features/room_admin/role_permissions.h"

#include "core/constants/user_color.h"
#include "core/functions/json_read.h"
#include "core/functions/permissions.h"

#include <array>

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// A missing or null type gives nothing, so the role checks that take this result fail instead of
// comparing a made-up code.
std::optional<qint64> typeOf(const QJsonObject& user)
{
    const QJsonValue v = user.value(QStringLiteral("type"));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return json::readInt64(user, QStringLiteral("type"), -1);
}

bool isMasterType(std::optional<qint64> t) { return t && (*t == role::kMaster || *t == role::kMasterAlt); }

} // namespace

// The character index is the position, counted from the left: the Admin text has ones at 0, 2, 3,
// 5 and 10. Member and unknown names fall through to the text without any right.
QString mainPermission(const QString& roleName, bool accountManagementOn)
{
    if (roleName == role_name::kAdmin)
        return QStringLiteral("10110100001000000");
    if (roleName == role_name::kSuperAdmin)
        return QStringLiteral("11110110011110000");
    if (roleName == role_name::kMaster)
        return accountManagementOn ? QStringLiteral("11111111111111111") : QStringLiteral("11111111111111010");
    return QStringLiteral("00000000000000000");
}

QColor getColor(const QString& rgbText)
{
    const QStringList parts = rgbText.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return QColor(Qt::black);
    std::array<int, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return QColor(Qt::black);
        // Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255; only text that is not a
        // number turns the colour black.
        rgb[static_cast<size_t>(i)] = v & 0xFF;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// The labels stand in position order, not in row order, and a position outside the table gives an
// empty text.
QString permissionLabel(int position)
{
    static const std::array<const char16_t*, permission::kCount> labels = {
        u"حظر الجهاز", u"الغاء الحظر", u"ايقاف", u"فصل", u"ادارة الحسابات", u"مسح النص للجميع",
        u"رسالة عامة", u"اعدادات الغرفة", u"تقارير المشرفين", u"سجل الخروج", u"دور المايك",
        u"ادارة ممبر", u"ادارة ادمن", u"ادارة سوبر ادمن", u"ادارة ماستر روم", u"الفلتر", u"قفل الغرفة"};
    if (position < 0 || position >= permission::kCount)
        return {};
    return QString::fromUtf16(labels[static_cast<size_t>(position)]);
}

bool isTopRole(std::optional<qint64> type)
{
    return type && (*type == role::kMainMaster || *type == role::kChatManager || *type == role::kRoot);
}

// Must hold each position from 0 to 16 once. The constructor builds the switches from this list,
// and putPerm() and applyRoleDefaults() use the result of find() without a null check.
const QList<int>& RoleSwitchBoard::rowOrder()
{
    static const QList<int> order{0, 2, 3, 10, 5, 6, 1, 9, 4, 11, 12, 13, 14, 7, 8, 15, 16};
    return order;
}

RoleSwitchBoard::RoleSwitchBoard()
    : m_roleColor(*getUserColor(role_name::kMember))
{
    for (int position : rowOrder())
        m_switches.append(SettingModel{permissionLabel(position), QString::number(position), kFalse});
}

QString RoleSwitchBoard::actingPermissions() const
{
    return json::readString(m_acting, QStringLiteral("permissions"));
}

SettingModel* RoleSwitchBoard::find(int position)
{
    const QString key = QString::number(position);
    for (SettingModel& s : m_switches)
        if (s.key == key)
            return &s;
    return nullptr;
}

const SettingModel* RoleSwitchBoard::find(int position) const
{
    return const_cast<RoleSwitchBoard*>(this)->find(position);
}

// A position without a switch reads as off.
bool RoleSwitchBoard::value(int position) const
{
    const SettingModel* s = find(position);
    return s && s->value != kFalse;
}

void RoleSwitchBoard::setTypeList(const QJsonObject& acting, const std::optional<QJsonObject>& account)
{
    m_acting = acting;
    const QString perms = actingPermissions();
    m_offered.clear();
    if (can(permission::kManageMembers, perms))
        m_offered << role_name::kMember;
    if (can(permission::kManageAdmins, perms))
        m_offered << role_name::kAdmin;
    if (can(permission::kManageSuperAdmins, perms))
        m_offered << role_name::kSuperAdmin;
    // An account that is already a master keeps that role on offer even when the acting user has
    // no right to manage masters.
    if (can(permission::kManageMasters, perms) || (account && isMasterType(typeOf(*account))))
        m_offered << role_name::kMaster;
    m_chosen = m_offered.isEmpty() ? QString() : m_offered.first();
}

// Needs setTypeList() and setRoomColors() to have run, because it reads the offered roles and the
// room's colours. An unknown or missing type leaves role, colour and master kind as they were, and
// only the stored switches are applied.
void RoleSwitchBoard::typeString(const QJsonObject& account)
{
    const std::optional<qint64> type = typeOf(account);
    QString roleName;
    QString colorKey;
    if (type) {
        switch (*type) {
        case role::kMaster:
            roleName = role_name::kMaster;
            m_masterKind = 1;
            break;
        case role::kMasterAlt:
            roleName = role_name::kMaster;
            m_masterKind = 2;
            break;
        case role::kSuperAdmin:
            roleName = role_name::kSuperAdmin;
            break;
        case role::kAdmin:
            roleName = role_name::kAdmin;
            break;
        case role::kMember:
            roleName = role_name::kMember;
            break;
        default:
            break;
        }
    }
    if (!roleName.isEmpty()) {
        // The page opens the editor only for roles the acting user may manage, so the role is offered.
        if (m_offered.contains(roleName))
            m_chosen = roleName;
        m_roleColor = getColor(json::readString(m_colors, QString::number(*type)));
        applyRoleDefaults();
    }
    // Comes after applyRoleDefaults(), which would otherwise overwrite the stored switches with
    // the role's defaults.
    putPerm(json::readString(account, QStringLiteral("permissions")));
}

// Writes without asking canEdit(). For example, "10" turns position 0 on and 1 off and leaves 2 to
// 16 alone; characters past the last position are ignored.
void RoleSwitchBoard::putPerm(const QString& stored)
{
    const int n = std::min<int>(static_cast<int>(stored.size()), permission::kCount);
    for (int position = 0; position < n; ++position)
        find(position)->value = stored.at(position) == QLatin1Char('1') ? kTrue : kFalse;
}

void RoleSwitchBoard::onUserTypeChange(const QString& roleName)
{
    m_chosen = roleName;
    m_roleColor = getUserColor(roleName).value_or(QColor(Qt::black));
    applyRoleDefaults();
}

// Turns on each switch that canEdit() allows and turns the others off. The account-management
// switch is left out of the first pass because canEdit() reads it to find a master's maximum:
// while it is off, positions 14 and 16 come out off as well.
void RoleSwitchBoard::applyRoleDefaults()
{
    for (SettingModel& s : m_switches) {
        const int position = s.key.toInt();
        if (position != permission::kManageAccounts)
            s.value = canEdit(position) ? kTrue : kFalse;
    }
    if (m_chosen != role_name::kMaster)
        find(permission::kManageAccounts)->value = kFalse;
    // canEdit() has already asked this of the other switches, so here only account management can
    // still change: it goes off when the acting user lacks that right.
    const QString perms = actingPermissions();
    for (SettingModel& s : m_switches)
        if (!can(s.key.toInt(), perms))
            s.value = kFalse;
}

// Both texts must grant the position. Position 1, for instance, is 0 in the Admin text, so it
// stays locked under Admin whatever the acting user holds.
bool RoleSwitchBoard::canEdit(int position) const
{
    return can(position, actingPermissions())
        && can(position, mainPermission(m_chosen, value(permission::kManageAccounts)));
}

bool RoleSwitchBoard::toggle(int position, bool on)
{
    const std::optional<qint64> actingType = typeOf(m_acting);
    if (!isMasterType(actingType) && !isTopRole(actingType))
        return false;
    SettingModel* s = find(position);
    if (!s)
        return false;
    // This switch decides what a master may carry, so changing it resets the other switches to
    // their defaults and drops single changes made before. Only a top role may do it, and only
    // while Master is chosen.
    if (position == permission::kManageAccounts) {
        if (!isTopRole(actingType) || m_chosen != role_name::kMaster)
            return false;
        s->value = on ? kTrue : kFalse;
        applyRoleDefaults();
        return true;
    }
    if (!canEdit(position))
        return false;
    s->value = on ? kTrue : kFalse;
    return true;
}

QString RoleSwitchBoard::permissions() const
{
    QString out;
    out.reserve(permission::kCount);
    // Walks by position, because m_switches is in row order, where the second entry is position 2.
    for (int position = 0; position < permission::kCount; ++position)
        out += value(position) ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Reverses typeString(): the master kind tells the two master codes apart, and kind 2 gives
// kMasterAlt.
int RoleSwitchBoard::typeCode() const
{
    if (m_chosen == role_name::kMaster)
        return m_masterKind == 2 ? role::kMasterAlt : role::kMaster;
    if (m_chosen == role_name::kSuperAdmin)
        return role::kSuperAdmin;
    if (m_chosen == role_name::kAdmin)
        return role::kAdmin;
    if (m_chosen == role_name::kMember)
        return role::kMember;
    return 0;
}
