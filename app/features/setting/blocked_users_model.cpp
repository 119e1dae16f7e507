#include "features/setting/blocked_users_model.h"

#include <QtCore/QHash>

void BlockedUsersModel::setUsers(const QStringList& ids, const QList<QPair<QString, QString>>& names)
{
    QHash<QString, QString> byId;
    for (const auto& [id, name] : names)
        byId.insert(id, name);
    beginResetModel();
    m_rows.clear();
    for (const QString& id : ids) {
        const QString name = byId.value(id);
        m_rows.append({id, name.isEmpty() ? QStringLiteral("User #") + id : name});
    }
    endResetModel();
}

int BlockedUsersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant BlockedUsersModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case UserIdRole: return row.id;
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case SubtitleRole: return QStringLiteral("ID: ") + row.id;
    default: return {};
    }
}

QHash<int, QByteArray> BlockedUsersModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}};
}
