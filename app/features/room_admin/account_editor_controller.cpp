/*
 * Holds the editing state of one account and turns it into a save request. setup() has to run
 * first: it loads the acting user, the account and the room colours, and starts a new
 * RoleSwitchBoard. Role and switch changes then go through that board, and changed() makes QML
 * read the properties again. body() joins the text fields with the board's state, and
 * saveAccount() sends the result through the active accounts page, which is reloaded on success.
 */
#include "features/room_admin/account_editor_controller.h"

#include "features/room_admin/accounts_controller.h"

#include "core/constants/constants.h"
#include "core/functions/json_read.h"

QColor AddAccountController::colorOf(const QString& roleCode) const
{
    return getColor(json::readString(m_colors, roleCode));
}

void AddAccountController::setup(const QVariantMap& user, const QVariantMap& account, const QVariantMap& roomRecord)
{
    m_user = QJsonObject::fromVariantMap(user);
    // An empty map leaves m_account without a value. isNew() rests on that, and so do the password
    // requirement, the missing "_id" in body() and the choice of POST in setAccount().
    m_account = account.isEmpty() ? std::nullopt : std::optional<QJsonObject>(QJsonObject::fromVariantMap(account));
    m_colors = QJsonObject::fromVariantMap(roomRecord.value(QStringLiteral("colors")).toMap());
    m_board = RoleSwitchBoard();
    m_board.setRoomColors(m_colors);
    m_board.setTypeList(m_user, m_account);
    m_username = m_account ? json::readString(*m_account, QStringLiteral("username")) : QString();
    m_password.clear();
    m_locked = m_account && json::readBool(*m_account, QStringLiteral("is_locked"));
    if (m_account)
        m_board.typeString(*m_account);
    emit changed();
}

void AddAccountController::setMasterKind(int kind)
{
    m_board.setMasterKind(kind);
    emit changed();
}

QVariantList AddAccountController::switches() const
{
    // Maps a switch position to the role code whose room colour its label takes. Position 11, for
    // example, uses the colour stored under "20"; a position not listed here is drawn black.
    static const QHash<int, QString> labelRoles{{4, QStringLiteral("1")}, {14, QStringLiteral("1")},
                                                {11, QStringLiteral("20")}, {12, QStringLiteral("15")},
                                                {13, QStringLiteral("10")}};
    QVariantList out;
    for (const SettingModel& s : m_board.switches()) {
        const int position = s.key.toInt();
        out.append(QVariantMap{{QStringLiteral("label"), s.name},
                               {QStringLiteral("position"), position},
                               {QStringLiteral("on"), s.value != QLatin1String("false")},
                               {QStringLiteral("editable"), m_board.canEdit(position)},
                               {QStringLiteral("labelColor"),
                                labelRoles.contains(position) ? colorOf(labelRoles.value(position)) : QColor(Qt::black)}});
    }
    return out;
}

void AddAccountController::chooseRole(const QString& roleName)
{
    if (!m_board.offeredRoles().contains(roleName))
        return;
    m_board.onUserTypeChange(roleName);
    emit changed();
}

void AddAccountController::toggleSwitch(int position, bool on)
{
    if (m_board.toggle(position, on))
        emit changed();
}

QJsonObject AddAccountController::body() const
{
    QJsonObject body{{QStringLiteral("username"), m_username},
                     {QStringLiteral("password"), m_password},
                     {QStringLiteral("type"), m_board.typeCode()},
                     {QStringLiteral("permissions"), m_board.permissions()},
                     // A new account is made with the locked flag its box shows.
                     {QStringLiteral("is_locked"), m_locked}};
    // setAccount() uses its id argument just to pick the verb, so an edit names its account
    // through this field.
    if (m_account)
        body.insert(QStringLiteral("_id"), json::readString(*m_account, QStringLiteral("_id")));
    return body;
}

QFuture<bool> AddAccountController::saveAccount()
{
    AccountManagerController* accounts = AccountManagerController::active();
    // An edit may leave the password empty, a new account may not. These cases end with false
    // before a request or progress ticket exists.
    if (m_username.isEmpty() || (isNew() && m_password.isEmpty()) || !accounts)
        return QtFuture::makeReadyFuture(false);
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    // Read before sending, because a setup() during the request could change isNew().
    const bool added = isNew();
    const std::optional<QString> id = m_account ? std::optional<QString>(json::readString(*m_account, QStringLiteral("_id")))
                                                : std::nullopt;
    return accounts->setAccount(id, body()).then(this, [this, ticket, added](const AccountSaveResult& result) {
        ticket->close();
        if (result.outcome == AccountSaveResult::Outcome::Done) {
            emit closeRequested();
            Constants::showCustomToast(added ? QStringLiteral("تم الاضافة بنجاح") : QStringLiteral("تم التعديل بنجاح"));
            // Looked up again, since the page that sent the request may be gone by now.
            if (AccountManagerController* page = AccountManagerController::active())
                page->getAccount();
            return true;
        }
        if (result.outcome == AccountSaveResult::Outcome::Refused)
            if (AccountManagerController* page = AccountManagerController::active())
                page->alert(result.message);
        return false;
    });
}
