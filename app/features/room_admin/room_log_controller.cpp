/*
 * Shapes the stays of the room into rows ready to draw and runs the commands of the row menu. When
 * a page arrives, pageArrived() rebuilds the rows from the payload and gives each the menu that
 * menuFor() allows. runAction() works out that menu again before acting, so the rule for showing a
 * command and the rule for running it are the same. Commands sent to the server end by loading
 * page 1, while copying stays local.
 */
#include "features/room_admin/room_log_controller.h"

#include "features/room_admin/admin_log_format.h"
#include "features/room_admin/admin_request.h"
#include "features/room_admin/role_permissions.h"

#include "core/date_format/date_format.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/permissions.h"

#include <QtCore/QJsonArray>

namespace {

// The keys looked up in the entry's user; one of them read as false is enough for the user to
// count as stopped.
const QStringList kAbilities{QStringLiteral("can_public_chat"), QStringLiteral("can_private_chat"),
                             QStringLiteral("can_use_mic"), QStringLiteral("can_use_camera")};

// A missing or null reason gives no text. 0 gives "خروج" and any other number "فصل"; the fallback
// of -1 puts an unreadable value in the second group.
QString reasonText(const QJsonObject& entry)
{
    const QJsonValue reason = entry.value(QStringLiteral("reason"));
    if (reason.isUndefined() || reason.isNull())
        return {};
    return json::toInt64(reason, -1) == 0 ? QStringLiteral("خروج") : QStringLiteral("فصل");
}

} // namespace

int RoomLogController::permissionPosition() const { return permission::kEntryExitLog; }

bool RoomLogController::canBanEntry(const QJsonObject& entry) const
{
    // The entry's user as a rank: its strength, rights and role.
    QJsonObject rank{{QStringLiteral("strong"), json::readInt64(entry, QStringLiteral("strong"), 0)},
                     {QStringLiteral("permissions"), json::readString(entry, QStringLiteral("permissions"))}};
    // Copied only when present, so an entry without a type is compared as a rank without one, not
    // as type -1.
    if (entry.contains(QStringLiteral("type")))
        rank.insert(QStringLiteral("type"), json::readInt64(entry, QStringLiteral("type"), -1));
    // The entry's user goes first and the acting user second; swapping them would turn the
    // comparison round. The rank test and the permission must both hold.
    return isStronger(rank, user()) && can(permission::kLiftBans, json::readString(user(), QStringLiteral("permissions")));
}

bool RoomLogController::canUnstop(const QJsonObject& entry) const
{
    // Here the rank comes from the nested "user" object, while canBanEntry() reads it from the
    // entry itself. An entry without that object cannot be unstopped.
    const QJsonValue target = entry.value(QStringLiteral("user"));
    if (!target.isObject())
        return false;
    const QJsonObject u = target.toObject();
    if (!isStronger(u, user()) || !can(permission::kStopUser, json::readString(user(), QStringLiteral("permissions"))))
        return false;
    // A user with all four abilities has nothing to lift. With only "can_use_mic" false, the
    // command is offered.
    return std::any_of(kAbilities.cbegin(), kAbilities.cend(), [&u](const QString& key) { return !json::readBool(u, key); });
}

// The order of the values is the order of the menu. With every right it is 1, 2, 4, 31, 32, 3;
// with none it is just 2, as copying needs no right.
QStringList RoomLogController::menuFor(const QJsonObject& entry) const
{
    QStringList values;
    if (json::readInt64(user(), QStringLiteral("type"), -1) == role::kMainMaster)
        values << QStringLiteral("1");
    values << QStringLiteral("2");
    if (canUnstop(entry))
        values << QStringLiteral("4");
    if (canBanEntry(entry))
        values << QStringLiteral("31") << QStringLiteral("32") << QStringLiteral("3");
    return values;
}

void RoomLogController::pageArrived()
{
    // Each page replaces the rows of the one before; nothing is appended across pages.
    m_items.clear();
    for (const QJsonValue& v : payload().value(QStringLiteral("data")).toArray()) {
        const QJsonObject row = v.toObject();
        // The raw fields stay in the row beside the added texts, because act() gets the row back
        // and reads its ids and rank from them.
        QVariantMap item = row.toVariantMap();
        item.insert(QStringLiteral("reasonText"), reasonText(row));
        item.insert(QStringLiteral("nameColor"), getColor(json::readString(row, QStringLiteral("user_color"))));
        item.insert(QStringLiteral("stayText"), timeFormatter(double(json::readInt64(row, QStringLiteral("stayTime"), 0))));
        item.insert(QStringLiteral("enterText"), admin_text::dateOrRaw(json::readString(row, QStringLiteral("enterDate"))));
        item.insert(QStringLiteral("exitText"), admin_text::dateOrRaw(json::readString(row, QStringLiteral("exitDate"))));
        item.insert(QStringLiteral("menu"), menuFor(row));
        m_items.append(item);
    }
}

// Without hours the "duration_hours" key is left out altogether, not sent as 0. Menu value "3"
// uses this form.
QFuture<bool> RoomLogController::entryBan(std::optional<int> hours, const QString& entryId) const
{
    QJsonObject body{{QStringLiteral("entry_id"), entryId}};
    if (hours)
        body.insert(QStringLiteral("duration_hours"), *hours);
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomCommand, roomId(), {QStringLiteral("ban-entry")});
    return AdminRequest::send(AdminRequest::json("POST", url, token(), body)).then([](const AdminAnswer& answer) {
        if (answer.status == 0)
            consolePrint(QStringLiteral("Error in entryBan: ") + answer.transportError);
        return answer.done(true);
    });
}

QFuture<bool> RoomLogController::entryIpBan(const QString& entryId) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomCommand, roomId(), {QStringLiteral("ban-ip-entry")});
    return AdminRequest::send(AdminRequest::json("POST", url, token(), QJsonObject{{QStringLiteral("entry_id"), entryId}}))
        .then([](const AdminAnswer& answer) {
            if (answer.status == 0)
                consolePrint(QStringLiteral("Error in entryIpBan: ") + answer.transportError);
            return answer.done(true);
        });
}

// Sends DELETE to the path the list is read from, with no entry id, so it addresses the log as a
// whole. An empty optional means failure, which keeps it apart from a success with an empty
// object.
QFuture<std::optional<QJsonObject>> RoomLogController::deleteEnterLog() const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId(), {QStringLiteral("entry-logs")});
    return AdminRequest::send(AdminRequest::json("DELETE", url, token())).then([](const AdminAnswer& answer) {
        if (answer.status == 0)
            consolePrint(QStringLiteral("Error in deleteEnterLog: ") + answer.transportError);
        return answer.done() ? std::optional<QJsonObject>(answer.dataObject()) : std::nullopt;
    });
}

QFuture<bool> RoomLogController::unstop(const QString& userId) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomCommand, roomId(), {QStringLiteral("unstop")});
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    return AdminRequest::send(AdminRequest::json("POST", url, token(), body)).then([](const AdminAnswer& answer) {
        return answer.done(true);
    });
}

QFuture<void> RoomLogController::runAction(const QString& value, const QJsonObject& entry)
{
    // Guards against a value the entry's menu does not offer. It also lets the last branch below
    // stand for "3" without testing it.
    if (!menuFor(entry).contains(value))
        return QtFuture::makeReadyFuture();
    if (value == QLatin1String("2")) {
        admin_text::copyWithToast(admin_text::entryLogCopy(entry), QStringLiteral("تم الحفظ بالحافظة"));
        return QtFuture::makeReadyFuture();
    }
    // The bans name the entry by its own "_id", whereas unstop() needs the "_id" of the user
    // inside it.
    const QString entryId = json::readString(entry, QStringLiteral("_id"));
    // The commands answer with different types, so each result is dropped to share one variable.
    // The reload therefore follows a refused command as well as an accepted one.
    QFuture<void> command;
    if (value == QLatin1String("1"))
        command = deleteEnterLog().then([](const std::optional<QJsonObject>&) {});
    else if (value == QLatin1String("4"))
        command = unstop(json::readString(entry.value(QStringLiteral("user")).toObject(), QStringLiteral("_id"))).then([](bool) {});
    else if (value == QLatin1String("31"))
        command = entryBan(1, entryId).then([](bool) {});
    else if (value == QLatin1String("32"))
        command = entryBan(24, entryId).then([](bool) {});
    else
        command = entryBan(std::nullopt, entryId).then([](bool) {});
    // Shared so that the continuation, whose captures are read-only, can still close the ticket.
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    return command.then(this, [this, ticket] {
        ticket->close();
        load(1);
    });
}
