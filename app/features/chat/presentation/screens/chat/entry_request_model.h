#pragma once
// The users waiting to enter a locked room, as the left panel's entry-request list shows them,
// with accept and reject. Who may see the list and whether it is open are decided here too.

#include "features/chat/data/models/remote_user.h"

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ChatBloc;
class RoomReqCubit;
struct RoomModel;

class EntryRequestModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RoomView")
    Q_PROPERTY(bool buttonVisible READ buttonVisible NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool hasWaiting READ hasWaiting NOTIFY changed)
    Q_PROPERTY(QString buttonIcon READ buttonIcon NOTIFY changed)
public:
    enum Role { UserIdRole = Qt::UserRole + 1, NameRole, BoldRole, ImageRole, LocationRole };

    // A type-100 user in a room that is locked at all, or a holder of the lock permission in a
    // room with "lock_status" 2.
    static bool mayHandleRequests(const RemoteUser* me, const RoomModel* room);

    explicit EntryRequestModel(QObject* parent = nullptr);

    void setBloc(ChatBloc* bloc) { m_bloc = bloc; }
    void setOpenHolder(std::shared_ptr<RoomReqCubit> holder);
    // Reads the waiting users and the own rights again.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool buttonVisible() const { return m_buttonVisible; }
    bool open() const;
    bool hasWaiting() const { return !m_users.isEmpty(); }
    QString buttonIcon() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void accept(const QString& userId) { decide(userId, true); }
    Q_INVOKABLE void reject(const QString& userId) { decide(userId, false); }

signals:
    void changed();

private:
    void decide(const QString& userId, bool accept);

    ChatBloc* m_bloc = nullptr;
    std::shared_ptr<RoomReqCubit> m_open;
    QList<RemoteUser> m_users;
    bool m_buttonVisible = false;
};
