/*
 * Turns each arrived page of log records into rows that can be drawn as they are, and clears the
 * log on request. Every arrival replaces the previous rows. Clearing checks the user's type first,
 * sends the delete behind a progress ticket, and reads the outcome from an optional that is empty
 * on failure.
 */
#include "features/room_admin/admin_reports_controller.h"

#include "features/room_admin/admin_log_format.h"
#include "features/room_admin/admin_request.h"
#include "features/room_admin/role_permissions.h"

#include "core/constants/constants.h"
#include "core/functions/json_read.h"
#include "core/functions/permissions.h"

#include <QtCore/QJsonArray>

int AdminReportsController::permissionPosition() const { return permission::kSupervisorReports; }

// A user record without a "type" reads as -1, which does not match the role, so the right to clear
// is denied by default.
bool AdminReportsController::mayClear() const { return json::readInt64(user(), QStringLiteral("type"), -1) == role::kMainMaster; }

void AdminReportsController::pageArrived()
{
    m_items.clear();
    for (const QJsonValue& v : payload().value(QStringLiteral("data")).toArray()) {
        const QJsonObject row = v.toObject();
        QVariantMap item = row.toVariantMap();
        item.insert(QStringLiteral("nameColor"), getColor(json::readString(row, QStringLiteral("user_color"))));
        // The key's presence alone decides: an "affected" of null still gives true.
        item.insert(QStringLiteral("hasAffected"), row.contains(QStringLiteral("affected")));
        item.insert(QStringLiteral("dateText"), admin_text::dateOrRaw(json::readString(row, QStringLiteral("creationDate"))));
        m_items.append(item);
    }
}

QFuture<std::optional<QJsonObject>> AdminReportsController::deleteAdminLog() const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId(), {QStringLiteral("admin-logs")});
    return AdminRequest::send(AdminRequest::json("DELETE", url, token())).then([](const AdminAnswer& answer) {
        return answer.done() ? std::optional<QJsonObject>(answer.dataObject()) : std::nullopt;
    });
}

QFuture<void> AdminReportsController::clearLog()
{
    if (!mayClear())
        return QtFuture::makeReadyFuture();
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    return deleteAdminLog().then(this, [this, ticket](const std::optional<QJsonObject>& done) {
        ticket->close();
        // Page 1 reloads whether or not the delete succeeded, and the progress view is already
        // closed by then; the toast alone depends on success.
        load(1);
        if (done)
            Constants::makeToast(QStringLiteral("تم مسح السجل"));
    });
}

void AdminReportsController::copyEntry(const QVariantMap& row)
{
    admin_text::copyWithToast(admin_text::adminLogCopy(QJsonObject::fromVariantMap(row)), QStringLiteral("تم الحفظ بالحافظة"));
}
