/*
 * Shows the saved accounts as a list, and lets the user pick one for the entry dialog or delete
 * it. start subscribes to the repository, and each delivery replaces all rows through apply; stop
 * cancels the subscription and empties the list. A delete does not take the row out itself: the
 * row goes when a later delivery no longer holds it. Names being deleted are kept apart from the
 * rows, so the mark survives a reset.
 */
#include "saving_user_list_model.h"

#include "core/constants/constants.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"

namespace {

bool arabic()
{
    const Localization* loc = Localization::current();
    // Without a Localization the English texts are used.
    return loc && loc->locale() == QLatin1String("ar");
}

QString translated(const QString& key)
{
    const Localization* loc = Localization::current();
    return loc ? loc->translate(key) : key;
}

} // namespace

SavingUserListModel::SavingUserListModel(QObject* parent) : SavingUserListModel(SavedAccountsRepo::fromLocator(), parent) {}

SavingUserListModel::SavingUserListModel(std::shared_ptr<SavedAccountsRepo> repo, QObject* parent)
    : QAbstractListModel(parent), m_repo(std::move(repo))
{
}

int SavingUserListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant SavingUserListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SavingUserModel& user = m_users.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return user.name;
    case IconPathRole: {
        const std::optional<QJsonObject> icon = iconFor(user.icon);
        return icon ? icon->value(QStringLiteral("path")).toString() : QString();
    }
    case IconKeyRole: {
        const std::optional<QJsonObject> icon = iconFor(user.icon);
        return icon ? icon->value(QStringLiteral("key")).toString() : QString();
    }
    case DeletingRole:
        // Looked up by name and not by row, because rows can move or be replaced while a delete
        // runs.
        return m_deleting.contains(user.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> SavingUserListModel::roleNames() const
{
    return {{NameRole, "name"}, {IconPathRole, "iconPath"}, {IconKeyRole, "iconKey"}, {DeletingRole, "deleting"}};
}

std::optional<QJsonObject> SavingUserListModel::iconFor(const QString& key)
{
    const QList<QJsonObject>& icons = Constants::enterIcons();
    if (icons.isEmpty())
        return std::nullopt;
    for (const QJsonObject& icon : icons) {
        if (icon.value(QStringLiteral("key")).toString() == key)
            return icon;
    }
    // An unknown or empty key falls back to the first icon, so a result is missing only when no
    // icons are offered.
    return icons.first();
}

void SavingUserListModel::start()
{
    if (!m_repo) {
        // Goes through apply like a failed load, so the view gets the loaded state and an error
        // text.
        apply(Result<QList<SavingUserModel>>::failure(QStringLiteral("no saved-accounts store")));
        return;
    }
    m_subscription = m_repo->watchUserModelList(this, [this](const Result<QList<SavingUserModel>>& result) { apply(result); });
}

void SavingUserListModel::stop()
{
    // Cancelled before the rows are cleared, so that a later delivery does not fill the list
    // again.
    m_subscription.cancel();
    // Remembered before the clear, since countChanged is sent only if there were rows to lose.
    const bool hadRows = !m_users.isEmpty();
    beginResetModel();
    m_users.clear();
    endResetModel();
    m_loaded = false;
    m_loadError.clear();
    emit statusChanged();
    if (hadRows)
        emit countChanged();
}

void SavingUserListModel::apply(const Result<QList<SavingUserModel>>& result)
{
    const int before = int(m_users.size());
    beginResetModel();
    if (result.isSuccess()) {
        m_users = result.value();
        m_loadError.clear();
    } else {
        // A failed load also drops rows from an earlier delivery; the error text and old accounts
        // are not shown together.
        m_users.clear();
        m_loadError = arabic() ? QStringLiteral("تعذر تحميل الحسابات المحفوظة") : QStringLiteral("Could not load saved accounts.");
    }
    endResetModel();
    // Set on failure too: it says that an answer arrived, not that it was good.
    m_loaded = true;
    emit statusChanged();
    // Replacing three accounts by three others resets the rows but does not emit countChanged.
    if (before != m_users.size())
        emit countChanged();
}

void SavingUserListModel::pick(int row)
{
    if (row < 0 || row >= m_users.size())
        return;
    // A copy, so the account stays valid even if the list is replaced while the values are passed
    // on.
    const SavingUserModel user = m_users.at(row);
    GeneralInfo::cachedUserName = user.name;
    GeneralInfo::cachedRoomPassword = user.rp;
    GeneralInfo::cachedUserPassword = user.up;
    // With no icons offered the current icon stays as it is.
    const std::optional<QJsonObject> icon = iconFor(user.icon);
    if (icon)
        GeneralInfo::userIcon = RemoteEnterIconData::fromJson(*icon);

    // The cache is already set, so nothing waits for these writes.
    GeneralInfo info;
    info.setUserName(user.name);
    info.setRoomPassword(user.rp);
    info.setUserPassword(user.up);
    if (icon)
        info.setUserIcon(GeneralInfo::userIcon);
    // Emitted last, because the entry dialog takes its fields back from the cache when the list
    // closes.
    emit closeRequested();
}

void SavingUserListModel::remove(int row)
{
    if (row < 0 || row >= m_users.size() || !m_repo)
        return;
    const SavingUserModel user = m_users.at(row);
    // One delete per name at a time; a row already marked ignores further taps.
    if (m_deleting.contains(user.name))
        return;
    setDeleting(user.name, true);
    // Through the event loop even when the delete ends before the continuation is attached: the row
    // stays "deleting" until this tap has returned, so a second tap in the same turn is refused.
    m_repo->deleteUserModel(user).then(this, [this, name = user.name](const VoidResult& done) {
        QMetaObject::invokeMethod(this, [this, name, ok = done.isSuccess()] { reportDeleted(name, ok); }, Qt::QueuedConnection);
    });
}

void SavingUserListModel::reportDeleted(const QString& name, bool ok)
{
    if (ok) {
        Constants::showCustomToast(translated(QStringLiteral("DeletedSuccess")));
    } else {
        Constants::showCustomToast(arabic() ? QStringLiteral("تعذر حذف الحساب، حاول مرة أخرى")
                                            : QStringLiteral("Could not delete the account. Please try again."),
                                   false);
    }
    // The mark is cleared after success as well, otherwise an account saved later under the same
    // name would show as deleting. After a failure it lets the user try again.
    setDeleting(name, false);
}

void SavingUserListModel::setDeleting(const QString& name, bool deleting)
{
    // The set changes before dataChanged is emitted, because a view may call data() while handling
    // the signal.
    if (deleting)
        m_deleting.insert(name);
    else
        m_deleting.remove(name);
    // If a delivery has already removed the row, nothing matches and no signal is sent.
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users.at(i).name == name)
            emit dataChanged(index(i), index(i), {DeletingRole});
    }
}
