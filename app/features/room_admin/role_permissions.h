#pragma once
// The roles an account editor offers and the permission switches it shows: which positions each
// role may carry at most, which switches the acting user may change, and the 17-character string
// built from them. Pure logic: the editor's controller and its tests drive it directly.

#include "core/model/setting_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace role_name {
inline const QString kMember = QStringLiteral("Member");
inline const QString kAdmin = QStringLiteral("Admin");
inline const QString kSuperAdmin = QStringLiteral("Super Admin");
inline const QString kMaster = QStringLiteral("Master");
} // namespace role_name

// The most a role may carry; a master without the account-management switch loses 14 and 16.
QString mainPermission(const QString& roleName, bool accountManagementOn);

// An opaque colour from "r|g|b" (each part masked to 0..255); black when unreadable.
QColor getColor(const QString& rgbText);

// The label of a permission position, as the editor's rows show it.
QString permissionLabel(int position);

// True for the roles above the room's own accounts (100, 200, 300).
bool isTopRole(std::optional<qint64> type);

// The switches of one editor session. The acting user and the edited account are member-record
// maps ("type", "permissions", "strong", ...).
class RoleSwitchBoard {
public:
    // Positions in the order the editor lists their rows.
    static const QList<int>& rowOrder();

    RoleSwitchBoard();

    // The roles the acting user may give, in fixed order; the first becomes the chosen role.
    void setTypeList(const QJsonObject& acting, const std::optional<QJsonObject>& account);
    // Loads an edited account: its role, master kind and its stored switches.
    void typeString(const QJsonObject& account);
    // Copies a stored permission string into the switches; positions it lacks keep their value.
    void putPerm(const QString& stored);
    // Picks a role and resets every switch to that role's defaults for this acting user.
    void onUserTypeChange(const QString& roleName);
    // Whether the acting user may change the switch at that position under the chosen role.
    bool canEdit(int position) const;
    // A tap on a switch; false when nothing changed.
    bool toggle(int position, bool on);

    QString permissions() const;
    // The role code the chosen role and master kind save as (0 when no role is chosen).
    int typeCode() const;

    const QStringList& offeredRoles() const { return m_offered; }
    const QString& chosenRole() const { return m_chosen; }
    int masterKind() const { return m_masterKind; }
    void setMasterKind(int kind) { m_masterKind = kind == 2 ? 2 : 1; }
    // The colour of the chosen role; from the room's "colors" when an account was loaded.
    QColor roleColor() const { return m_roleColor; }
    void setRoomColors(const QJsonObject& colors) { m_colors = colors; }
    bool value(int position) const;
    // The switches in row order.
    const QList<SettingModel>& switches() const { return m_switches; }

private:
    void applyRoleDefaults();
    SettingModel* find(int position);
    const SettingModel* find(int position) const;
    QString actingPermissions() const;

    QJsonObject m_acting;
    QJsonObject m_colors;
    QStringList m_offered;
    QString m_chosen;
    int m_masterKind = 1;
    QColor m_roleColor;
    QList<SettingModel> m_switches;
};
