#pragma once
// The entry icons of the picker, in the server's order, and the current icon of the name row.

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class EnterIconListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The current icon's picture address; empty when no icon is known.
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, KeyRole };

    explicit EnterIconListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString currentPath() const;
    // The icon at row becomes the current one at once and is stored without waiting.
    Q_INVOKABLE void choose(int row);
    // Reads the app-wide list again.
    Q_INVOKABLE void reload();

signals:
    void currentChanged();

private:
    QList<QJsonObject> m_icons;
};
