/*
 * Turns a room record into display texts and sends a privileged user's changes to that room.
 * setup() must come first: it stores the record, the room id and the user whose token signs the
 * requests, and onInit() then derives the description and banned-country codes from them. Each
 * change checks privileged(), sends through AdminRequest and asks the hub it was given to reload.
 * The hub is held by QPointer because it may be destroyed while a request is running. The record
 * kept here is a separate copy that a hub reload does not refresh.
 */
#include "features/room_admin/room_info_controller.h"

#include "features/room_admin/admin_request.h"
#include "features/room_admin/main_setting_controller.h"
#include "features/room_admin/room_setting_controller.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/services/custom_alert.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

// Points to the controller built last. A QPointer turns null by itself once its object is
// destroyed, so active() cannot hand out a dangling pointer.
QPointer<RoomInfoController> g_activeRoomInfo;

// Strings pass through and numbers become text. Booleans, null, lists, objects and missing keys
// all give an empty string, so callers need no check of their own.
QString text(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return json::toString(v);
    return {};
}

// "2024-01-01T00:00:00.000Z" in local time as "2024-1-1".
QString dayText(const QString& iso)
{
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The form with milliseconds is tried first, then the plain ISO form. A text neither can read
    // ends as an empty string.
    const QDateTime parsed = at.isValid() ? at : QDateTime::fromString(iso, Qt::ISODate);
    if (!parsed.isValid())
        return {};
    // The conversion has to come before the date is taken: "2024-01-01T23:30:00.000Z" on a device
    // at UTC+3 gives "2024-1-2".
    const QDate d = parsed.toLocalTime().date();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

} // namespace

RoomInfoController::RoomInfoController(QObject* parent) : QObject(parent) { g_activeRoomInfo = this; }

RoomInfoController::~RoomInfoController()
{
    // A newer controller may have registered before this one is destroyed, so the entry is cleared
    // only while it still points here.
    if (g_activeRoomInfo == this)
        g_activeRoomInfo = nullptr;
}

RoomInfoController* RoomInfoController::active() { return g_activeRoomInfo; }

// Emits nothing itself; onInit() raises changed() once the derived values are ready too.
void RoomInfoController::setup(const QVariantMap& roomRecord, const QString& roomId, const QVariantMap& user)
{
    m_record = QJsonObject::fromVariantMap(roomRecord);
    m_roomId = roomId;
    m_user = QJsonObject::fromVariantMap(user);
}

void RoomInfoController::onInit()
{
    m_description = text(m_record.value(QStringLiteral("description")));
    const QJsonValue banned = m_record.value(QStringLiteral("bannedCountries"));
    // A record without a list here leaves the earlier codes in place instead of emptying them.
    if (banned.isArray())
        updateBannedCountries(banned.toArray());
    emit changed();
}

QString RoomInfoController::iconAddress(const QVariantMap& roomRecord)
{
    return ApiUrl::remoteMediaUrl(roomRecord.value(QStringLiteral("icon")).toString());
}

int RoomInfoController::masterFileOf(const QJsonObject& record)
{
    const QJsonValue v = record.value(QStringLiteral("allow_master_file"));
    // Accepts whole numbers only, by comparing the value with itself after a trip through an
    // integer: 0.0 gives 0, while 1.5 falls through, reads as empty text below and ends as 1. The
    // text " 0 " is trimmed and gives 0.
    if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        return int(v.toDouble());
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 1;
}

int RoomInfoController::masterFileStatus() const { return masterFileOf(m_record); }

void RoomInfoController::setDescription(const QString& t)
{
    // Writing the same text back emits nothing, which keeps a two-way bound text field from
    // looping.
    if (m_description == t)
        return;
    m_description = t;
    emit changed();
}

bool RoomInfoController::privileged() const
{
    // Either condition is enough. A missing "is_spy", or one that is not a real boolean, counts as
    // false.
    return json::toInt(m_user.value(QStringLiteral("type"))) == 100 || m_user.value(QStringLiteral("is_spy")).toBool();
}

QVariantMap RoomInfoController::facts(const QVariantMap& roomRecord)
{
    const QJsonObject r = QJsonObject::fromVariantMap(roomRecord);
    const QJsonObject owner = r.value(QStringLiteral("owner")).toObject();
    const QString ownerName = text(owner.value(QStringLiteral("name")));
    // A record with 30 days gives "( 30 ) يوم"; when the key is missing the brackets stay, with
    // nothing between them.
    auto days = [&r](const char* key) { return QStringLiteral("( ") + text(r.value(QLatin1String(key))) + QStringLiteral(" ) يوم"); };
    return {
        {QStringLiteral("name"), text(r.value(QStringLiteral("name")))},
        {QStringLiteral("type"), text(r.value(QStringLiteral("type")))},
        {QStringLiteral("description"), text(r.value(QStringLiteral("description")))},
        {QStringLiteral("remaining"), days("remainingDays")},
        {QStringLiteral("group"), text(r.value(QStringLiteral("group_name")))},
        {QStringLiteral("owner"), ownerName.isEmpty() ? QStringLiteral("unknown") : ownerName},
        {QStringLiteral("subscription"), days("subscribeDays")},
        {QStringLiteral("start"), dayText(text(r.value(QStringLiteral("startDate"))))},
        {QStringLiteral("serial"), text(r.value(QStringLiteral("serial")))},
        {QStringLiteral("capacity"), text(r.value(QStringLiteral("capacity")))},
        {QStringLiteral("members"), text(r.value(QStringLiteral("member_count")))},
        {QStringLiteral("admins"), text(r.value(QStringLiteral("admin_count")))},
        {QStringLiteral("superAdmins"), text(r.value(QStringLiteral("super_admin_count")))},
        {QStringLiteral("masters"), text(r.value(QStringLiteral("master_count")))},
        {QStringLiteral("email"), text(owner.value(QStringLiteral("email")))},
        {QStringLiteral("masterFile"), masterFileOf(r)},
    };
}

void RoomInfoController::updateBannedCountries(const QJsonArray& countries)
{
    QStringList codes;
    // An entry without a code still adds an empty string, so the list keeps the length and order
    // of the input.
    for (const QJsonValue& c : countries)
        codes.append(text(c.toObject().value(QStringLiteral("countryCode"))));
    m_bannedCountries = codes;
    emit changed();
}

bool RoomInfoController::mayChange(const QColor& mainColor, const QColor& fontColor)
{
    // The colours are kept even when the change is allowed, because the alerts of the other
    // actions use them. Until the first call those alerts are white on black.
    m_alertColor = mainColor;
    m_alertTextColor = fontColor;
    if (privileged())
        return true;
    customAlert(kOwnerOnly, mainColor, fontColor)->show();
    return false;
}

// Resolves to true for status 200 alone, so even a 204 counts as failed. Status 0 stands for a
// request that got no answer, and its transport error is logged instead of a status.
QFuture<bool> RoomInfoController::setRoomDetails(const QJsonObject& info, const QString& roomId, const QString& token)
{
    HttpRequest request = AdminRequest::json(
        "POST", AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId, {QStringLiteral("update")}), token, info);
    return AdminRequest::send(std::move(request)).then([](const AdminAnswer& a) {
        if (a.status != 200)
            consolePrint(QStringLiteral("error in room update: ") +
                         (a.status == 0 ? a.transportError : QStringLiteral("status %1").arg(a.status)));
        return a.status == 200;
    });
}

QFuture<void> RoomInfoController::toggleMasterFile(RoomSettingController* hub)
{
    if (!privileged()) {
        customAlert(kOwnerOnly, m_alertColor, m_alertTextColor)->show();
        return QtFuture::makeReadyFuture();
    }
    // Anything other than 1 switches on: 1 becomes 0, and 0 or 5 becomes 1. A record without the
    // value reads as 1, so its first toggle switches it off.
    const int next = masterFileStatus() == 1 ? 0 : 1;
    ProgressTicket ticket = m_progress.open();
    QPointer<RoomSettingController> target(hub);
    // The continuation is bound to this controller, so it does not run once the controller is
    // gone. Each of its paths returns a future, and unwrap() flattens them so that the caller also
    // waits for the hub's reload.
    return setRoomDetails({{QStringLiteral("allow_master_file"), next}}, m_roomId, token())
        .then(this, [this, ticket, target, next](bool ok) mutable {
            ticket.close();
            if (!ok) {
                Constants::makeToast(kFailed);
                return QtFuture::makeReadyFuture();
            }
            // Written only after the server accepted the change, so a failed request leaves the
            // switch showing the old state.
            m_record.insert(QStringLiteral("allow_master_file"), next);
            emit changed();
            const QString done = next == 1 ? QStringLiteral("تم تفعيل ملف الماستر") : QStringLiteral("تم إيقاف ملف الماستر");
            if (!target) {
                Constants::makeToast(done);
                return QtFuture::makeReadyFuture();
            }
            // The hub keeps the value in both its record and its room model. Setting both first
            // updates bound views before the reload answers.
            target->setRecordValue(QStringLiteral("allow_master_file"), next);
            target->setRoomModelValue(QStringLiteral("allow_master_file"), next);
            return target->getRoomDetails().then([done] { Constants::makeToast(done); });
        })
        .unwrap();
}

// The answer says only whether the user was allowed to try, not whether the server accepted;
// toggleMasterFile() shows the alert and the toasts.
bool RoomInfoController::toggleMasterFileFor(RoomSettingController* hub)
{
    const bool allowed = privileged();
    toggleMasterFile(hub);
    return allowed;
}

QFuture<void> RoomInfoController::changeDescription(RoomSettingController* hub)
{
    if (!privileged()) {
        customAlert(kOwnerOnly, m_alertColor, m_alertTextColor)->show();
        return QtFuture::makeReadyFuture();
    }
    m_progress.setBackCloses(true);
    ProgressTicket ticket = m_progress.open();
    QPointer<RoomSettingController> target(hub);
    // Sends the text last given to setDescription(), whether or not it differs from the record.
    return setRoomDetails({{QStringLiteral("description"), m_description}}, m_roomId, token())
        .then(this, [ticket, target](bool ok) mutable {
            ticket.close();
            if (!ok)
                Constants::makeToast(kFailed);
            // The hub reloads after a failure too, so its record returns to what the server holds.
            if (target)
                target->getRoomDetails();
        });
}

bool RoomInfoController::changeDescriptionFor(RoomSettingController* hub)
{
    const bool allowed = privileged();
    changeDescription(hub);
    return allowed;
}

std::optional<QString> RoomInfoController::prepareIcon(const QString& path)
{
    // Only the exact lower-case ending is sent as picked.
    if (path.endsWith(QLatin1String(".gif")))
        return path;
    // A ".GIF" in capitals is re-encoded as well, and since JPEG holds one still picture, an
    // animation is lost on this path. An empty result makes uploadIcon() stop before sending.
    return MainSettingController::jpegCopy(path);
}

QFuture<bool> RoomInfoController::setRoomIcon(const QString& file, const QString& roomId, const QString& token)
{
    QFile f(file);
    // A file that cannot be opened answers false without sending a request.
    if (!f.open(QIODevice::ReadOnly))
        return QtFuture::makeReadyFuture(false);
    const QString name = QFileInfo(file).fileName();
    HttpRequest request = AdminRequest::multipart(
        AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId, {QStringLiteral("update-icon")}), token,
        {{QStringLiteral("img"), f.readAll(), name, QByteArray("application/octet-stream")}});
    return AdminRequest::send(std::move(request)).then([](const AdminAnswer& a) { return a.status == 200; });
}

// Uses the same path as the upload, with DELETE. Status 200 is not enough here: the answer must
// also be marked as decoded.
QFuture<bool> RoomInfoController::deleteImg(const QString& roomId, const QString& token)
{
    HttpRequest request = AdminRequest::json(
        "DELETE", AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId, {QStringLiteral("update-icon")}), token);
    return AdminRequest::send(std::move(request)).then([](const AdminAnswer& a) { return a.status == 200 && a.decoded; });
}

QFuture<void> RoomInfoController::uploadIcon(RoomSettingController* hub, const QUrl& file)
{
    if (!privileged()) {
        customAlert(kOwnerOnly, m_alertColor, m_alertTextColor)->show();
        return QtFuture::makeReadyFuture();
    }
    // A cancelled pick arrives as an empty address and ends here, before the waiting layer opens.
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        emit changed();
        return QtFuture::makeReadyFuture();
    }
    m_progress.setBackCloses(true);
    ProgressTicket ticket = m_progress.open();
    const std::optional<QString> prepared = prepareIcon(file.toLocalFile());
    if (!prepared) {
        ticket.close();
        return QtFuture::makeReadyFuture();
    }
    QPointer<RoomSettingController> target(hub);
    QFuture<bool> upload = setRoomIcon(*prepared, m_roomId, token());
    emit changed();
    if (target)
        target->getRoomDetails();
    return upload.then(this, [ticket, target](bool ok) mutable {
        ticket.close();
        // This reload starts only after the server has accepted the picture, unlike the one above,
        // which is asked for while the upload is still under way.
        if (ok && target)
            target->getRoomDetails();
    });
}

QFuture<bool> RoomInfoController::deleteIcon(RoomSettingController* hub)
{
    if (!privileged()) {
        customAlert(kOwnerOnly, m_alertColor, m_alertTextColor)->show();
        return QtFuture::makeReadyFuture(false);
    }
    QPointer<RoomSettingController> target(hub);
    return deleteImg(m_roomId, token()).then(this, [this, target](bool ok) {
        if (ok) {
            // The signal goes out before the reload is asked for, so the page can close its dialog
            // without waiting for new details.
            emit iconDeleted();
            if (target)
                target->getRoomDetails();
        }
        return ok;
    });
}

void RoomInfoController::deleteIconFor(RoomSettingController* hub) { deleteIcon(hub); }

void RoomInfoController::copySerial(const QVariantMap& roomRecord)
{
    // The serial goes through text(), so one stored as a number is copied as well.
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text(QJsonObject::fromVariantMap(roomRecord).value(QStringLiteral("serial"))));
    Constants::makeToast(QStringLiteral("تم نسخ الرقم"));
}
