/*
 * Keeps the state of the room settings hub: the room record, the editable room model, the acting
 * user and the colours taken from the record. The room id and user must be set before start(),
 * which registers this hub as the active one and asks for the first load. getRoomDetails() fetches
 * through a replaceable loader, and apply() swaps in the whole record. A failed load shows an
 * error only while there is no record yet.
 */
#include "features/room_admin/room_setting_controller.h"

#include "features/room_admin/admin_request.h"

#include "core/di/service_locator.h"
#include "features/chat/data/models/room_details.h"
#include "features/chat/domain/use_cases/get_room_details.h"

#include <QtCore/QPointer>

namespace {

// Set by start() and not by the constructor, so a hub that was built but never started is not the
// active one.
QPointer<RoomSettingController> g_activeRoomSetting;
// Shared by all hubs; while it is empty, defaultLoader is used.
RoomSettingController::DetailsLoader g_loader;

QFuture<Result<QJsonObject>> defaultLoader(const QString& roomId, const QString& token)
{
    using R = Result<QJsonObject>;
    // The registered use case is preferred over a direct request. Both paths end in
    // RoomDetails::toJson(), so apply() gets the same record shape from either.
    if (appServiceLocator().isRegistered<GetRoomDetails>()) {
        return (*appServiceLocator().get<GetRoomDetails>())(roomId, token).then([](const Result<RoomDetails>& r) {
            return r.map([](const RoomDetails& d) { return d.toJson(); });
        });
    }
    HttpRequest request = AdminRequest::json("GET", AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId,
                                                                          {QStringLiteral("info")}), token);
    return AdminRequest::send(std::move(request)).then([](const AdminAnswer& a) {
        if (a.status == 0)
            return R::failure(a.transportError);
        if (a.status < 200 || a.status > 299)
            return R::failure(QStringLiteral("status %1").arg(a.status));
        // Without this check an answer lacking "data" would pass as a success with an empty room.
        if (!a.body.value(QStringLiteral("data")).isObject())
            return R::failure(QStringLiteral("The room information has no \"data\""));
        return R::success(RoomDetails::fromJson(a.dataObject()).toJson());
    });
}

} // namespace

RoomSettingController::RoomSettingController(QObject* parent) : QObject(parent) {}

RoomSettingController::~RoomSettingController()
{
    // Another hub may have started since, and its registration must survive this one's end.
    if (g_activeRoomSetting == this)
        g_activeRoomSetting = nullptr;
}

RoomSettingController* RoomSettingController::active() { return g_activeRoomSetting; }

void RoomSettingController::setDetailsLoader(DetailsLoader loader) { g_loader = std::move(loader); }

// Returns at least three parts, so callers may index 0 to 2. "10|20" gives three zeros, while
// "1|2|3|4" comes back with all four.
QStringList RoomSettingController::parseRGB(const QJsonValue& text)
{
    const QStringList zero{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    if (!text.isString() || !text.toString().contains(QLatin1Char('|')))
        return zero;
    const QStringList parts = text.toString().split(QLatin1Char('|'));
    return parts.size() < 3 ? zero : parts;
}

QColor RoomSettingController::parseColor(const QJsonValue& text)
{
    const QStringList parts = parseRGB(text);
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qlonglong v = parts.at(i).toLongLong(&ok);
        // Keeps the low eight bits, so a channel stays within 0 to 255: "300|x|7" gives 44, 0 and
        // 7.
        rgb[i] = ok ? int(v & 0xFF) : 0;
    }
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

void RoomSettingController::setCurrentIndex(int index)
{
    if (index < 0 || index > kInfoPage || index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit changed();
}

int RoomSettingController::privateStatus() const
{
    // A missing or non-numeric status reads as 1.
    return m_roomModel.value(QStringLiteral("private_status")).toInt(1);
}

void RoomSettingController::setPrivateStatus(int status)
{
    // Compares with the stored value and not with privateStatus(), so setting 1 on a model without
    // the key still stores it and emits.
    if (m_roomModel.value(QStringLiteral("private_status")) == QJsonValue(status))
        return;
    m_roomModel.insert(QStringLiteral("private_status"), status);
    emit privateStatusChanged();
    emit inputsChanged();
}

void RoomSettingController::setRoomId(const QString& id)
{
    if (m_roomId == id)
        return;
    m_roomId = id;
    emit inputsChanged();
}

void RoomSettingController::setUserMap(const QVariantMap& user)
{
    m_user = QJsonObject::fromVariantMap(user);
    emit inputsChanged();
}

void RoomSettingController::setRoomModelMap(const QVariantMap& model)
{
    m_roomModel = QJsonObject::fromVariantMap(model);
    emit inputsChanged();
    emit privateStatusChanged();
}

void RoomSettingController::setRoomModelValue(const QString& key, const QJsonValue& value)
{
    m_roomModel.insert(key, value);
    emit inputsChanged();
}

void RoomSettingController::setRecordValue(const QString& key, const QJsonValue& value)
{
    m_roomRecord.insert(key, value);
    emit changed();
}

void RoomSettingController::start()
{
    // Later calls do nothing, so showing the page again neither reloads nor leaves the current
    // tab.
    if (m_started)
        return;
    m_started = true;
    g_activeRoomSetting = this;
    m_currentIndex = kInfoPage;
    emit changed();
    getRoomDetails();
}

QFuture<void> RoomSettingController::getRoomDetails()
{
    // A retry after a failed first load shows the loading view again.
    if (m_loadFailed) {
        m_loadFailed = false;
        m_loading = m_roomRecord.isEmpty();
        m_errorText.clear();
        emit changed();
    }
    // Chosen anew at each call, so a loader set later serves the next load.
    const DetailsLoader& loader = g_loader ? g_loader : DetailsLoader(defaultLoader);
    return loader(m_roomId, token()).then(this, [this](const Result<QJsonObject>& result) {
        if (result.isFailure()) {
            // A later failure keeps the pages as they were; a failed first load offers a retry.
            if (m_roomRecord.isEmpty()) {
                m_loadFailed = true;
                m_loading = false;
                m_errorText = result.error();
                emit changed();
            }
            return;
        }
        apply(result.value());
    });
}

// Answers with the record held once the load ends; after a failed load that is the earlier one, or
// an empty object if there was none.
QFuture<QJsonObject> RoomSettingController::reloadRoomDetails()
{
    return getRoomDetails().then(this, [this] { return m_roomRecord; });
}

void RoomSettingController::apply(const QJsonObject& record)
{
    const QJsonObject inside = record.value(QStringLiteral("inside_style")).toObject();
    const QJsonObject welcome = record.value(QStringLiteral("welcome")).toObject();
    m_roomRecord = record;
    // Every successful load returns to the information page, including reloads asked for after an
    // edit.
    m_currentIndex = kInfoPage;
    // A record without its style or welcome parts reads as black frames rather than leaving
    // the hub on its loading view for good.
    m_mainColor = parseColor(inside.value(QStringLiteral("background_1")));
    m_borderColor = parseColor(inside.value(QStringLiteral("border_1")));
    m_secondColor = parseColor(inside.value(QStringLiteral("background_2")));
    m_fontColor = parseColor(inside.value(QStringLiteral("font_color")));
    m_welcomeColor = parseColor(welcome.value(QStringLiteral("color")));
    m_loading = false;
    m_loadFailed = false;
    m_errorText.clear();
    // Emitted once, after all fields are set, so views never see the new record with the old
    // colours.
    emit changed();
}
