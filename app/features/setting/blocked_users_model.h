#pragma once
// The rows of the blocked-users dialog: one per user blocked on this device, in blocking order,
// with the stored name (or "User #" and the id) and "ID: " and the id.

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class BlockedUsersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page model")
public:
    enum Role { UserIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole };

    using QAbstractListModel::QAbstractListModel;

    void setUsers(const QStringList& ids, const QList<QPair<QString, QString>>& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString id;
        QString title;
    };
    QList<Row> m_rows;
};
