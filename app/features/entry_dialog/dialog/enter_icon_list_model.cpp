/*
 * Offers the app-wide entry icons as list rows and lets the user pick the current one. The rows
 * are a copy taken by reload(), while the current icon lives in GeneralInfo::userIcon, outside the
 * model, so both reload() and choose() announce a possible change of it.
 */
#include "features/entry_dialog/dialog/enter_icon_list_model.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"

EnterIconListModel::EnterIconListModel(QObject* parent) : QAbstractListModel(parent) { reload(); }

void EnterIconListModel::reload()
{
    beginResetModel();
    m_icons = Constants::enterIcons();
    endResetModel();
    emit currentChanged();
}

int EnterIconListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_icons.size()); }

QVariant EnterIconListModel::data(const QModelIndex& index, int role) const
{
    // A stale or foreign index gives an empty value, which also keeps the at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RemoteEnterIconData icon = RemoteEnterIconData::fromJson(m_icons.at(index.row()));
    switch (role) {
    case PathRole:
        // A path relative to the service loads from the service, not from beside the view.
        return ApiUrl::remoteMediaUrl(icon.path.value_or(QString()));
    case KeyRole:
        return icon.key.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> EnterIconListModel::roleNames() const { return {{PathRole, "path"}, {KeyRole, "iconKey"}}; }

QString EnterIconListModel::currentPath() const
{
    return ApiUrl::remoteMediaUrl(GeneralInfo::userIcon.path.value_or(QString()));
}

void EnterIconListModel::choose(int row)
{
    // The row comes from the view and may be out of date after a reload, so one outside the list
    // is ignored.
    if (row < 0 || row >= m_icons.size())
        return;
    const RemoteEnterIconData icon = RemoteEnterIconData::fromJson(m_icons.at(row));
    // The shared value is set before the write starts, so currentPath() already shows the choice;
    // a failed write is only logged and the choice stays.
    GeneralInfo::userIcon = icon;
    auto& locator = appServiceLocator();
    auto info = locator.isRegistered<GeneralInfo>() ? locator.get<GeneralInfo>() : std::make_shared<GeneralInfo>();
    info->setUserIcon(icon).then([](const Result<bool>& stored) {
        if (stored.isFailure())
            consolePrint(QStringLiteral("The entry icon was not stored: ") + stored.error());
    });
    emit currentChanged();
}
