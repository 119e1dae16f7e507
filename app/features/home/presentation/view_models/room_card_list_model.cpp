#include "features/home/presentation/view_models/room_card_list_model.h"

#include "features/home/presentation/view_models/lobby_colors.h"
#include "features/home/presentation/view_models/lobby_images.h"

#include "core/constants/constants.h"

#include <algorithm>
#include <climits>

namespace lobby {

namespace {

constexpr qint64 kLockedStatus = 1;

} // namespace

int RoomCardListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pairs.size());
}

bool RoomCardListModel::isFavourite(const Room& room) const
{
    return room.sId && m_favouriteIds.contains(*room.sId);
}

QVariant RoomCardListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Room& room = *m_pairs.at(index.row()).room;
    switch (role) {
    case RoomIdRole:
        return room.sId.value_or(QString());
    case Qt::DisplayRole:
    case NameRole:
        return room.name.value_or(QString());
    case DescriptionRole:
        return room.description.value_or(QString());
    case IconSourceRole:
        return remoteImage(room.icon);
    case BadgeSourceRole:
        if (room.isSpecial.value_or(false))
            return m_specialIcon;
        return room.isGold.value_or(false) ? m_goldIcon : QString();
    case LockedRole:
        return room.lockStatus == kLockedStatus;
    case CountryNameRole:
        return room.countryName.value_or(QString());
    case CountryIconSourceRole:
        return remoteImage(room.countryIcon);
    case UsersCountRole:
        return int(std::clamp<qint64>(room.usersCount, 0, INT_MAX));
    case FontColorRole:
        return Constants::convertToColor(room.font.value_or(QString()));
    case BackgroundColorRole:
        return backgroundColor(room.background)
            .value_or(fallbackBackground(Constants::convertToColor(room.font.value_or(QString()))));
    case FavouriteRole:
        return isFavourite(room);
    case MeetingRole:
        return room.isMeeting.value_or(false);
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomCardListModel::roleNames() const
{
    return {
        {RoomIdRole, "roomId"},
        {NameRole, "name"},
        {DescriptionRole, "description"},
        {IconSourceRole, "iconSource"},
        {BadgeSourceRole, "badgeSource"},
        {LockedRole, "locked"},
        {CountryNameRole, "countryName"},
        {CountryIconSourceRole, "countryIconSource"},
        {UsersCountRole, "usersCount"},
        {FontColorRole, "fontColor"},
        {BackgroundColorRole, "backgroundColor"},
        {FavouriteRole, "favourite"},
        {MeetingRole, "meeting"},
    };
}

void RoomCardListModel::setPairs(const QList<FavRoomModel>& pairs)
{
    bool sameRows = pairs.size() == m_pairs.size();
    for (qsizetype i = 0; sameRows && i < pairs.size(); ++i)
        sameRows = pairs.at(i).country == m_pairs.at(i).country && pairs.at(i).room->sId == m_pairs.at(i).room->sId;
    if (!sameRows) {
        beginResetModel();
        m_pairs = pairs;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (pairs.at(i).room == m_pairs.at(i).room)
            continue;
        m_pairs[i] = pairs.at(i);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

void RoomCardListModel::changedAll(const QList<int>& roles)
{
    if (!m_pairs.isEmpty())
        emit dataChanged(index(0), index(int(m_pairs.size()) - 1), roles);
}

void RoomCardListModel::setFavouriteIds(const QSet<QString>& ids)
{
    if (ids == m_favouriteIds)
        return;
    m_favouriteIds = ids;
    changedAll({FavouriteRole});
}

void RoomCardListModel::setBadges(const QString& specialIcon, const QString& goldIcon)
{
    if (specialIcon == m_specialIcon && goldIcon == m_goldIcon)
        return;
    m_specialIcon = specialIcon;
    m_goldIcon = goldIcon;
    changedAll({BadgeSourceRole});
}

void RoomCardListModel::setActions(Action open, Action toggleFavourite)
{
    m_open = std::move(open);
    m_toggle = std::move(toggleFavourite);
}

void RoomCardListModel::open(int row)
{
    if (row >= 0 && row < m_pairs.size() && m_open)
        m_open(m_pairs.at(row));
}

void RoomCardListModel::toggleFavourite(int row)
{
    if (row >= 0 && row < m_pairs.size() && m_toggle)
        m_toggle(m_pairs.at(row));
}

} // namespace lobby
