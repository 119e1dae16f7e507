#pragma once
// Colours of the room roles, by role name ("Master", "Super Admin", "Admin", "Member") or code.

#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// Nothing for a name that is not a role name.
std::optional<QColor> getUserColor(const QString& roleName);
// Black for a code that is not a role code.
QColor getUserColor(qint64 roleCode);
