/*
 * Loads a server list one page at a time and keeps the current page's payload and numbers for the
 * view. Subclasses supply the list path, the required permission and how a refusal counts. load
 * checks the permission, fetch makes the request and reduces the answer to a payload or nothing,
 * and applyPayload stores it and calls pageArrived. next and previous start from the last page
 * whose numbers were good.
 */
#include "features/room_admin/paged_list_controller.h"

#include "features/room_admin/admin_request.h"

#include "core/functions/console.h"
#include "core/functions/permissions.h"

#include <QtCore/QJsonArray>

namespace {

// A page number must arrive as a whole JSON number.
std::optional<int> strictInt(const QJsonObject& o, const QString& key)
{
    // Gives nothing for a missing key, a fraction or quoted digits: 3 passes, 2.5 and "3" do not.
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

} // namespace

PagedListController::PagedListController(QObject* parent) : QObject(parent) {}

PagedListController::PagedListController(const QString& roomId, const QString& token, const QJsonObject& user,
                                         QObject* parent)
    : QObject(parent), m_roomId(roomId), m_token(token), m_user(user)
{
}

QVariantList PagedListController::rows() const
{
    return m_payload.value(QStringLiteral("data")).toArray().toVariantList();
}

void PagedListController::setRoomId(const QString& roomId)
{
    if (m_roomId == roomId)
        return;
    m_roomId = roomId;
    emit inputsChanged();
}

void PagedListController::setUserMap(const QVariantMap& user)
{
    m_user = QJsonObject::fromVariantMap(user);
    // The token comes out of the user map, so a map without one empties it.
    m_token = m_user.value(QStringLiteral("token")).toString();
    emit inputsChanged();
}

void PagedListController::onInit() { load(1); }

void PagedListController::next()
{
    if (canGoNext())
        load(m_currentPage + 1);
}

void PagedListController::previous()
{
    if (canGoPrevious())
        load(m_currentPage - 1);
}

QFuture<std::optional<QJsonObject>> PagedListController::fetch(int page, const QString& roomId, const QString& token) const
{
    // Read before sending, because the continuation has no context object and must not touch this
    // controller, which may be gone by then.
    const bool refusalGivesEmpty = this->refusalGivesEmpty();
    HttpRequest request = AdminRequest::json("GET", AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId,
                                                                          {listPath()}, page), token);
    return AdminRequest::send(std::move(request)).then([refusalGivesEmpty](const AdminAnswer& answer) -> std::optional<QJsonObject> {
        if (answer.status == 0) {
            consolePrint(QStringLiteral("list request failed: ") + answer.transportError);
            return std::nullopt;
        }
        // An empty object and no value differ for load: the empty object is applied and clears the
        // rows, while no value leaves the shown page as it was.
        if (answer.status != 200)
            return refusalGivesEmpty ? std::optional<QJsonObject>(QJsonObject{}) : std::nullopt;
        if (!answer.body.value(QStringLiteral("data")).isObject()) {
            consolePrint(QStringLiteral("list answer without a page object"));
            return std::nullopt;
        }
        return answer.dataObject();
    });
}

QFuture<void> PagedListController::load(int page)
{
    // Without the permission no request is made, and the view is told there is no data.
    if (!can(permissionPosition(), m_user.value(QStringLiteral("permissions")).toString())) {
        m_hasData = false;
        m_loading = false;
        emit changed();
        return QtFuture::makeReadyFuture();
    }
    m_loading = true;
    emit changed();
    // With this as context, the answer is handled in the controller's thread and dropped if the
    // controller is destroyed first.
    return fetch(page, m_roomId, m_token).then(this, [this](const std::optional<QJsonObject>& payload) {
        if (payload)
            applyPayload(*payload);
        m_loading = false;
        emit changed();
    });
}

void PagedListController::applyPayload(const QJsonObject& payload)
{
    // A refused page shows no rows; the numbers keep what the last good page set.
    m_payload = payload;
    if (payload.isEmpty()) {
        pageArrived();
        return;
    }
    const auto current = strictInt(payload, QStringLiteral("currentPage"));
    const auto all = strictInt(payload, QStringLiteral("allPages"));
    const auto count = strictInt(payload, QStringLiteral("itemsCount"));
    // The three numbers are taken together or not at all. The rows are already stored by now, so
    // they show beside the previous numbers.
    if (!current || !all || !count) {
        consolePrint(QStringLiteral("list page without its numbers"));
        pageArrived();
        return;
    }
    m_currentPage = *current;
    m_pageCount = *all;
    m_itemCount = *count;
    m_hasData = true;
    pageArrived();
}
