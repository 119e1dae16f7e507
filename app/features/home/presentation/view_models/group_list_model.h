#pragma once
// The group cards of the home page: one row per group of the home controller's list, every role
// ready to draw.

#include "features/home/data/models/country.h"

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace lobby {

class GroupListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by HomePageModel")
public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        NameRole,
        FontColorRole,
        BackgroundColorRole,
        IconSourceRole,
        UserTotalRole,
        RoomCountRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The same group objects in the same order update their rows in place; anything else resets.
    void setGroups(const QList<CountryPtr>& groups);
    const QList<CountryPtr>& groups() const { return m_groups; }

private:
    QList<CountryPtr> m_groups;
};

} // namespace lobby
