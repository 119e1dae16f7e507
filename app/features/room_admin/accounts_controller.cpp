/*
 * Keeps a room's accounts for display and sends the requests that list, add, edit, delete and lock
 * them. setup() must come before a request, because it stores the room id and token that the
 * requests use. getAccount() fills m_accounts, filterAccount() derives m_accountsList from it, and
 * rows() turns that list into maps for QML. Successful deletes and lock changes fetch the list
 * again instead of patching it locally. Rights are checked in rowAction(), toggleLock() and add();
 * the functions that send do not repeat the checks.
 */
#include "features/room_admin/accounts_controller.h"

#include "features/room_admin/admin_request.h"
#include "features/room_admin/role_permissions.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/permissions.h"
#include "core/localization/localization.h"
#include "core/services/custom_alert.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>

namespace {

// The QPointer becomes null by itself when its controller is destroyed, so active() does not hand
// out a dangling pointer. Returning a reference lets the constructor and destructor write to the
// slot.
QPointer<AccountManagerController>& activeSlot()
{
    static QPointer<AccountManagerController> slot;
    return slot;
}

// A missing or null "type" gives no value, which compares unequal to every role code, so such an
// account enters no role count and no role filter.
std::optional<qint64> accountTypeOf(const QJsonObject& o)
{
    const QJsonValue v = o.value(QStringLiteral("type"));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return json::toInt64(v, -1);
}

bool isMasterAccountType(std::optional<qint64> t) { return t && (*t == role::kMaster || *t == role::kMasterAlt); }

QString locale() { return Localization::current() ? Localization::current()->locale() : QString(); }

} // namespace

// The controller built last becomes the active one.
AccountManagerController::AccountManagerController(QObject* parent) : QObject(parent) { activeSlot() = this; }

AccountManagerController::~AccountManagerController()
{
    // A newer page may have taken the slot before the old one is destroyed; clearing it without
    // this test would unregister the newer page.
    if (activeSlot() == this)
        activeSlot() = nullptr;
}

AccountManagerController* AccountManagerController::active() { return activeSlot(); }

void AccountManagerController::setup(const QString& roomId, const QVariantMap& user, const QColor& mainColor,
                                     const QColor& fontColor)
{
    // Only stores the values: nothing is fetched and changed() is not emitted. The list is loaded
    // by getAccount(), which onInit() calls.
    m_roomId = roomId;
    m_user = QJsonObject::fromVariantMap(user);
    m_token = json::readString(m_user, QStringLiteral("token"));
    m_mainColor = mainColor;
    m_fontColor = fontColor;
}

QVariantList AccountManagerController::rows() const
{
    const qint64 myStrong = json::readInt64(m_user, QStringLiteral("strong"), 0);
    QVariantList out;
    for (const QJsonObject& a : m_accountsList) {
        // The row starts as a copy of the account, because rowAction() and toggleLock() later read
        // the id, type and permissions back from it.
        QVariantMap row = a.toVariantMap();
        const std::optional<qint64> type = accountTypeOf(a);
        // The strip of a top role shows every right; an account without a string shows none.
        const QString perms = isTopRole(type) ? QString(17, QLatin1Char('1'))
                                              : json::readString(a, QStringLiteral("permissions"), QStringLiteral("000000000000000"));
        QVariantList icons;
        // Collects the positions holding '1', stopping at the end of the string or before
        // kWordFilter, whichever comes first. With both limits out of the way, "0101" gives icons
        // 1 and 3.
        for (int i = 0; i < std::min<int>(int(perms.size()), permission::kWordFilter); ++i)
            if (perms.at(i) == QLatin1Char('1'))
                icons.append(i);
        const QString id = json::readString(a, QStringLiteral("_id"));
        row.insert(QStringLiteral("icons"), icons);
        row.insert(QStringLiteral("nameColor"), getColor(json::readString(a, QStringLiteral("user_color"))));
        row.insert(QStringLiteral("locked"), json::readBool(a, QStringLiteral("is_locked")));
        // Only a higher "strong" hides the row: 6 against the user's 5 is hidden, 5 against 5 is
        // not. A missing value counts as 0.
        row.insert(QStringLiteral("hidden"), json::readInt64(a, QStringLiteral("strong"), 0) > myStrong);
        row.insert(QStringLiteral("lockBusy"), m_lockBusy.contains(id));
        // Keeps a password field out of the map that QML receives.
        row.remove(QStringLiteral("password"));
        out.append(row);
    }
    return out;
}

// Counts over m_accounts, so the filters do not change the numbers. Each comparison adds 0 or 1,
// and an account of another type is in no counter, so the sum can be lower than totalCount().
QVariantMap AccountManagerController::roleCounts() const
{
    int superAdmins = 0, members = 0, masters = 0, admins = 0;
    for (const QJsonObject& a : m_accounts) {
        const std::optional<qint64> t = accountTypeOf(a);
        superAdmins += t == role::kSuperAdmin;
        members += t == role::kMember;
        masters += isMasterAccountType(t);
        admins += t == role::kAdmin;
    }
    return {{QStringLiteral("10"), superAdmins}, {QStringLiteral("20"), members}, {QStringLiteral("1"), masters},
            {QStringLiteral("15"), admins}};
}

// The four filter setters work alike: they store the flag and let filterAccount() rebuild the list
// and emit changed().
void AccountManagerController::setSuperAdminFilter(bool on)
{
    m_superAdminFilter = on;
    filterAccount();
}
void AccountManagerController::setAdminFilter(bool on)
{
    m_adminFilter = on;
    filterAccount();
}
void AccountManagerController::setMemberFilter(bool on)
{
    m_memberFilter = on;
    filterAccount();
}
void AccountManagerController::setMasterFilter(bool on)
{
    m_masterFilter = on;
    filterAccount();
}

// With no filter on, the whole list is shown in the server's order. Otherwise the chosen roles are
// appended group by group: member A, admin B, member C with the admin and member filters on become
// B, A, C.
void AccountManagerController::filterAccount()
{
    m_accountsList.clear();
    if (!m_superAdminFilter && !m_adminFilter && !m_memberFilter && !m_masterFilter) {
        m_accountsList = m_accounts;
    } else {
        const auto take = [this](bool on, auto matches) {
            if (!on)
                return;
            for (const QJsonObject& a : std::as_const(m_accounts))
                if (matches(accountTypeOf(a)))
                    m_accountsList.append(a);
        };
        // The order of these calls is the order of the groups on the page.
        take(m_adminFilter, [](auto t) { return t == role::kAdmin; });
        take(m_masterFilter, [](auto t) { return isMasterAccountType(t); });
        take(m_memberFilter, [](auto t) { return t == role::kMember; });
        take(m_superAdminFilter, [](auto t) { return t == role::kSuperAdmin; });
    }
    emit changed();
}

QFuture<QJsonObject> AccountManagerController::fetchAccount() const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, m_roomId, {QStringLiteral("users")});
    return AdminRequest::send(AdminRequest::json("GET", url, m_token)).then([](const AdminAnswer& answer) {
        if (answer.status == 0)
            consolePrint(QStringLiteral("accounts request failed: ") + answer.transportError);
        // Any status but 200 becomes an empty object, so a caller cannot tell a failure from an
        // answer without accounts.
        return answer.status == 200 ? answer.dataObject() : QJsonObject{};
    });
}

QFuture<void> AccountManagerController::getAccount()
{
    m_loading = true;
    emit changed();
    return fetchAccount().then(this, [this](const QJsonObject& data) {
        // The old list stays until the answer is in. After a failed fetch there is no "data" array
        // to read, so the list ends up empty.
        m_accounts.clear();
        for (const QJsonValue& v : data.value(QStringLiteral("data")).toArray())
            if (v.isObject())
                m_accounts.append(v.toObject());
        // Cleared before filterAccount(), whose changed() announces both the new rows and the end
        // of loading.
        m_loading = false;
        filterAccount();
    });
}

QFuture<AccountSaveResult> AccountManagerController::setAccount(const std::optional<QString>& accountId,
                                                                const QJsonObject& body) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, m_roomId, {QStringLiteral("users")});
    // Read now and captured by value, so that the continuation touches neither this object nor
    // Localization.
    const QString lang = locale();
    return AdminRequest::send(AdminRequest::json(accountId ? "PUT" : "POST", url, m_token, body))
        .then([lang](const AdminAnswer& answer) {
            // A 200 that says "ok": false is a refusal too.
            if (answer.done(true) && answer.body.value(QStringLiteral("ok")) != QJsonValue(false))
                return AccountSaveResult{AccountSaveResult::Outcome::Done, {}};
            // A decoded 200 gets here when the test above turned it down, for example over "ok":
            // false. Statuses matching neither test end as Failed, without a message.
            if (answer.status == 400 || (answer.status == 200 && answer.decoded))
                return AccountSaveResult{AccountSaveResult::Outcome::Refused, answer.message(lang, QString())};
            return AccountSaveResult{AccountSaveResult::Outcome::Failed, {}};
        });
}

QFuture<std::optional<QJsonObject>> AccountManagerController::deleteAccount(const QString& userId) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, m_roomId, {QStringLiteral("users")});
    return AdminRequest::send(AdminRequest::json("DELETE", url, m_token, QJsonObject{{QStringLiteral("user_id"), userId}}))
        .then([](const AdminAnswer& answer) {
            // A 403 is passed on with its body so that deleteConfirmed() can show the server's
            // reason.
            return (answer.status == 200 || answer.status == 403) && answer.decoded ? std::optional<QJsonObject>(answer.body)
                                                                                    : std::nullopt;
        });
}

// One of the four rights is enough, because add() asks before a role has been chosen for the new
// account.
bool AccountManagerController::holdsAnyManageRight() const
{
    const QString perms = json::readString(m_user, QStringLiteral("permissions"));
    return can(permission::kManageMembers, perms) || can(permission::kManageAdmins, perms)
        || can(permission::kManageSuperAdmins, perms) || can(permission::kManageMasters, perms);
}

bool AccountManagerController::isStrongerThan(const QJsonObject& account) const { return isStronger(account, m_user); }

void AccountManagerController::alert(const QString& message) const { customAlert(message, m_mainColor, m_fontColor)->show(); }

QString AccountManagerController::serverMessage(const QJsonObject& answer)
{
    // Wraps the bare body in an answer so that message() picks the text just as it does for a
    // save.
    AdminAnswer a;
    a.body = answer;
    return a.message(locale(), QString());
}

// The first failing check decides the alert: top role, then the right over the account's role,
// then rank. The top role check comes before the value is looked at.
void AccountManagerController::rowAction(const QString& value, const QVariantMap& row)
{
    const QJsonObject account = QJsonObject::fromVariantMap(row);
    if (isTopRole(accountTypeOf(account))) {
        alert(kTopRole);
        return;
    }
    if (value == QLatin1String("1")) {
        // Deleting asks for the right over the account's role and the rank, like editing.
        if (!canMange(json::readString(m_user, QStringLiteral("permissions")), account))
            alert(kNoRight);
        else if (isStrongerThan(account))
            emit deleteRequested(row);
        else
            alert(kSameLevel);
    } else if (value == QLatin1String("2")) {
        if (!canMange(json::readString(m_user, QStringLiteral("permissions")), account))
            alert(kNoRight);
        else if (isStrongerThan(account))
            emit editorRequested(row);
        else
            alert(kSameLevel);
    }
}

QFuture<void> AccountManagerController::deleteConfirmed(const QJsonObject& account)
{
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    return deleteAccount(json::readString(account, QStringLiteral("_id")))
        .then(this, [this, ticket](const std::optional<QJsonObject>& answer) {
            ticket->close();
            if (!answer)
                return;
            // Only an explicit "ok": true counts as deleted; an answer without the field takes the
            // alert branch. setAccount() differs, as there only an explicit false is a refusal.
            if (answer->value(QStringLiteral("ok")) == QJsonValue(true)) {
                getAccount();
                Constants::showCustomToast(QStringLiteral("تم الحذف بنجاح"));
            } else {
                alert(serverMessage(*answer));
            }
        });
}

QFuture<void> AccountManagerController::toggleLock(const QJsonObject& account)
{
    const QString id = json::readString(account, QStringLiteral("_id"));
    // Blocks a second request for the same account while one is running; other accounts can still
    // be locked or unlocked meanwhile.
    if (m_lockBusy.contains(id))
        return QtFuture::makeReadyFuture();
    // Locking asks for the same rights as editing and deleting.
    if (!canMange(json::readString(m_user, QStringLiteral("permissions")), account)) {
        alert(kUnavailable);
        return QtFuture::makeReadyFuture();
    }
    if (!isStrongerThan(account)) {
        alert(kSameLevel);
        return QtFuture::makeReadyFuture();
    }
    // An empty password leaves the stored one unchanged.
    QJsonObject body{{QStringLiteral("username"), json::readString(account, QStringLiteral("username"))},
                     {QStringLiteral("password"), QString()},
                     {QStringLiteral("_id"), id},
                     {QStringLiteral("is_locked"), !json::readBool(account, QStringLiteral("is_locked"))},
                     {QStringLiteral("permissions"), json::readString(account, QStringLiteral("permissions"))}};
    // Copied as a JSON value, without going through a number or string. If the row has no type,
    // the value is undefined and insert() leaves the key out.
    body.insert(QStringLiteral("type"), account.value(QStringLiteral("type")));
    m_lockBusy.insert(id);
    emit changed();
    return setAccount(id, body).then(this, [this, id](const AccountSaveResult& result) {
        // Released before the outcome is examined, so the lock control also comes back after a
        // refusal or failure.
        m_lockBusy.remove(id);
        emit changed();
        if (result.outcome == AccountSaveResult::Outcome::Done) {
            Constants::showCustomToast(QStringLiteral("تم تحديث المعلومات"));
            getAccount();
        } else if (result.outcome == AccountSaveResult::Outcome::Refused) {
            alert(result.message);
        }
    });
}

void AccountManagerController::add()
{
    if (!holdsAnyManageRight())
        alert(kUnavailable);
    else
        emit editorRequested({});
}
