#pragma once
// The room menu of the own user: which entries show (by role and rights), their labels and icons,
// and what choosing one does. An entry whose action the program does not carry out would be left
// out rather than shown without one (isAvailable); today every entry has its action.

#include "core/model/room_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ChatBloc;

class RoomMenuModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RoomView")
    Q_PROPERTY(bool isLeft READ isLeft NOTIFY isLeftChanged)
public:
    enum Role { ItemIdRole = Qt::UserRole + 1, TitleRole, SecondTitleRole, IconRole, DimmedRole, SeparatorRole };

    // The ids offered for the own user, in display order, before unavailable entries are removed.
    static QList<int> menuIds(const RemoteUser& me);
    // Whether the program carries out the entry's action (every entry of menuIds now).
    static bool isAvailable(int id);

    explicit RoomMenuModel(QObject* parent = nullptr);

    void setBloc(ChatBloc* bloc) { m_bloc = bloc; }
    // Rebuilds the entries for the current own user, room and text state; asks the favourite
    // lookup again.
    Q_INVOKABLE void refresh();
    QList<int> ids() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isLeft() const;
    // Acts on a chosen entry; 0 (dismissed) does nothing.
    Q_INVOKABLE void choose(int id);
    // The text-direction buttons of entry 5.
    Q_INVOKABLE void setTextLeft(bool left);

    // Whether the current room is a favourite: none while unknown or when the lookup failed.
    std::optional<bool> isFavourite() const { return m_fav; }
    // Replaceable actions (tests): the favourite lookup and the leave (entry 6).
    std::function<void(const QString& roomId, std::function<void(std::optional<bool>)>)> favouriteLookup;
    std::function<void()> leave;

signals:
    void isLeftChanged();

private:
    // The id the service knows the shown room by: the room's own, or the meeting's reference.
    QString requestRoomId(const RoomModel& room) const;
    std::shared_ptr<RemoteUser> ownUser() const;
    struct Item {
        int id;
        QString title;
        QString secondTitle;
        QString icon;
        bool dimmed;
    };
    Item build(int id, const RemoteUser& me) const;

    ChatBloc* m_bloc = nullptr;
    QList<Item> m_items;
    std::optional<bool> m_fav;
    int m_lookup = 0;
};
