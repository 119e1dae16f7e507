#pragma once
// A list of room cards (the rooms panel, the favourites view or the search results): one row per
// pair of a group and one of its rooms, every role ready to draw, the favourite star included.

#include "features/home/data/models/fav_room_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lobby {

class RoomCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by HomePageModel")
public:
    enum Role {
        RoomIdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        IconSourceRole,
        BadgeSourceRole,
        LockedRole,
        CountryNameRole,
        CountryIconSourceRole,
        UsersCountRole,
        FontColorRole,
        BackgroundColorRole,
        FavouriteRole,
        MeetingRole,
    };
    Q_ENUM(Role)

    using Action = std::function<void(const FavRoomModel&)>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows holding rooms of the same ids and groups as before are updated in place (a changed room
    // record redraws its row); anything else resets the list.
    void setPairs(const QList<FavRoomModel>& pairs);
    const QList<FavRoomModel>& pairs() const { return m_pairs; }
    // The stars follow the stored favourites.
    void setFavouriteIds(const QSet<QString>& ids);
    // The badge pictures of special and gold rooms.
    void setBadges(const QString& specialIcon, const QString& goldIcon);

    void setActions(Action open, Action toggleFavourite);
    // A tap on the card, and a tap on its star.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void toggleFavourite(int row);

private:
    bool isFavourite(const Room& room) const;
    void changedAll(const QList<int>& roles);

    QList<FavRoomModel> m_pairs;
    QSet<QString> m_favouriteIds;
    QString m_specialIcon;
    QString m_goldIcon;
    Action m_open;
    Action m_toggle;
};

} // namespace lobby
