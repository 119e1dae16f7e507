#pragma once
// The state of the saved-accounts list (SavingUser) with one row per account (SavingUserDialogBody):
// live from the store, picked (fills GeneralInfo's cache and the protected store) or deleted.

#include "core/model/saving_user_model.h"

#include "saved_accounts_repo.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class SavingUserListModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(SavingUserList)
    // The stream has delivered at least once (a list or an error).
    Q_PROPERTY(bool loaded READ loaded NOTIFY statusChanged)
    // The text shown in place of the list when the stream reported an error; empty otherwise.
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY statusChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, IconPathRole, IconKeyRole, DeletingRole };

    // With the repository from the service locator.
    explicit SavingUserListModel(QObject* parent = nullptr);
    SavingUserListModel(std::shared_ptr<SavedAccountsRepo> repo, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loaded() const { return m_loaded; }
    QString loadErrorText() const { return m_loadError; }

    // Subscribes to the saved-account stream; the subscription ends with stop() or this object.
    Q_INVOKABLE void start();
    // Ends the subscription and empties the list: a reopened list shows nothing until it delivers.
    Q_INVOKABLE void stop();
    // Makes the account at row the entry data (cache at once, protected store without waiting) and
    // asks the view to close the list.
    Q_INVOKABLE void pick(int row);
    // Deletes the account at row; a second tap while its delete runs does nothing.
    Q_INVOKABLE void remove(int row);

    // The entry icon shown and picked for an icon key: the first offered icon with that key, else
    // the first offered icon; nothing when no icons are offered.
    static std::optional<QJsonObject> iconFor(const QString& key);

signals:
    void statusChanged();
    void countChanged();
    // A pick finished its synchronous part: the view closes the list.
    void closeRequested();

private:
    void apply(const Result<QList<SavingUserModel>>& result);
    void setDeleting(const QString& name, bool deleting);
    void reportDeleted(const QString& name, bool ok);

    std::shared_ptr<SavedAccountsRepo> m_repo;
    LiveQuerySubscription m_subscription;
    QList<SavingUserModel> m_users;
    QSet<QString> m_deleting; // rows are keyed by name
    bool m_loaded = false;
    QString m_loadError;
};
