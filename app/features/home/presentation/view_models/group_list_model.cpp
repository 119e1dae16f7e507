/*
 * Serves the group cards from shared group objects, reading a field when its role is asked for and
 * replacing missing values with ones a view can draw. The objects can change without the model
 * noticing, so setGroups has to be called again for views to reread them.
 */
#include "features/home/presentation/view_models/group_list_model.h"

#include "features/home/presentation/view_models/lobby_colors.h"
#include "features/home/presentation/view_models/lobby_images.h"

#include "core/constants/constants.h"

#include <algorithm>
#include <climits>

namespace lobby {

namespace {

// The group whose id is "1" names a picture of the program's own assets.
const QString kLocalIconGroupId = QStringLiteral("1");

} // namespace

int GroupListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant GroupListModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid indexes, child indexes and rows past the end, which keeps at() below in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Country& group = *m_groups.at(index.row());
    switch (role) {
    case GroupIdRole:
        return group.sId.value_or(QString());
    case Qt::DisplayRole:
    case NameRole:
        return group.name.value_or(QString());
    case FontColorRole:
        return Constants::convertToColor(group.font.value_or(QString()));
    case BackgroundColorRole:
        return backgroundColor(group.background)
            .value_or(fallbackBackground(Constants::convertToColor(group.font.value_or(QString()))));
    case IconSourceRole:
        return group.sId == kLocalIconGroupId ? localAsset(group.icon) : remoteImage(group.icon);
    case UserTotalRole:
        // The 64-bit total is limited before it is narrowed: -5 gives 0 and 3000000000 gives
        // 2147483647.
        return int(std::clamp<qint64>(group.userTotal, 0, INT_MAX));
    case RoomCountRole:
        return int(group.rooms.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupListModel::roleNames() const
{
    return {
        {GroupIdRole, "groupId"},
        {NameRole, "name"},
        {FontColorRole, "fontColor"},
        {BackgroundColorRole, "backgroundColor"},
        {IconSourceRole, "iconSource"},
        {UserTotalRole, "userTotal"},
        {RoomCountRole, "roomCount"},
    };
}

void GroupListModel::setGroups(const QList<CountryPtr>& groups)
{
    // This compares the pointers, not the groups' fields, so an equal list may still hold changed
    // totals or rooms and its rows are all announced. An empty list has no first or last row to
    // name.
    if (groups == m_groups) {
        if (!m_groups.isEmpty())
            emit dataChanged(index(0), index(int(m_groups.size()) - 1));
        return;
    }
    beginResetModel();
    m_groups = groups;
    endResetModel();
}

} // namespace lobby
