/*
 * Loads a room's managed files, edits them and changes the password that guards their page.
 * setup() must come first, as it stores the room, the user and the token that the requests are
 * built from. The calls that send something answer with a map holding "ok" and, on failure,
 * messages; unlockFromGate(), saveFile() and savePagePassword() wrap them and turn that map into
 * an alert or a toast. getFiles() fills the list that fileMaps() hands to the page, and m_saving
 * keeps the two kinds of save from overlapping.
 */
#include "features/room_admin/room_files_controller.h"

#include "features/room_admin/admin_request.h"
#include "features/room_admin/role_permissions.h"

#include "core/constants/constants.h"
#include "core/functions/permissions.h"
#include "core/functions/json_read.h"
#include "core/services/custom_alert.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

namespace {

const QString kNoConnection = QStringLiteral("تعذر الاتصال بالخادم");

// Status 0 stands for a request that got no answer: the Arabic text is then the fixed connection
// message and the English one carries the transport error. Any other status uses the answer's own
// message, with the fallbacks at hand.
QVariantMap failure(const AdminAnswer& answer, const QString& fallbackAr, const QString& fallbackEn)
{
    if (answer.status == 0)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("msg_ar"), kNoConnection}, {QStringLiteral("msg_en"), answer.transportError}};
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("msg_ar"), answer.message(QStringLiteral("ar"), fallbackAr, true)},
            {QStringLiteral("msg_en"), answer.message(QStringLiteral("en"), fallbackEn)}};
}

// Has the same shape as failure(), for input turned down before a request is sent.
QVariantMap refused(const char16_t* ar, const char* en)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("msg_ar"), QString::fromUtf16(ar)}, {QStringLiteral("msg_en"), QString::fromLatin1(en)}};
}

const QVariantMap kOk{{QStringLiteral("ok"), true}};

} // namespace

// Gives local time, or nothing when the text does not fit the form or names an impossible day or
// hour, such as 2024-02-30. A date alone, such as "20240305", means midnight. Time parts that are
// absent are captured as empty text, which toInt() reads as 0.
std::optional<QDateTime> RoomManagedFile::parseDate(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QString text = json::toString(value).trimmed();
    // Calendar date (with or without hyphens), an optional time after "T" or a blank, an optional zone.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Brings the fraction to exactly three digits so it reads as milliseconds: "5" becomes 500 and
    // "123456" becomes 123.
    const QString fraction = m.captured(7).left(3).leftJustified(3, QLatin1Char('0'));
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).isEmpty() ? 0 : fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    // Without a zone the text is taken as local time already, so nothing is converted.
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        // The colon is gone by now, so hours sit at 1 and minutes at 3: "-03:30" becomes "-0330"
        // and gives -(3 * 3600 + 30 * 60) = -12600 seconds. "+02" has no minutes and gives 7200.
        offset = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

RoomManagedFile RoomManagedFile::fromJson(const QJsonObject& json)
{
    RoomManagedFile f;
    f.id = json::readString(json, QStringLiteral("_id"));
    f.username = json::readString(json, QStringLiteral("username"));
    // The first key that is present and not null wins, in this order. An empty text counts as
    // present and ends the search.
    for (const char* key : {"file_password", "room_password", "password"}) {
        const QJsonValue v = json.value(QString::fromLatin1(key));
        if (!v.isUndefined() && !v.isNull()) {
            f.password = json::toString(v);
            break;
        }
    }
    f.code = json::readString(json, QStringLiteral("code"));
    f.img = json::readString(json, QStringLiteral("img"));
    bool ok = false;
    const int type = json::toString(json.value(QStringLiteral("type"))).trimmed().toInt(&ok);
    // A type that is missing or not a number becomes 0 and so gets the same label as a real 0.
    f.type = ok ? type : 0;
    f.endDate = parseDate(json.value(QStringLiteral("endDate")));
    return f;
}

QString RoomManagedFile::kindLabel(int type)
{
    switch (type) {
    case 0: return QStringLiteral("مميز");
    case 5: return QStringLiteral("VIP");
    case 10: return QStringLiteral("ملكي");
    case 15: return QStringLiteral("محمي");
    default: return QStringLiteral("ملف");
    }
}

// Counts calendar days and ignores the hour: a file ending at 00:01 tomorrow has one day left even
// at 23:59 today. A past date gives a negative count, so -3 is shown as 3 days ago.
QString RoomManagedFile::expirationInfo(const QDate& today) const
{
    if (!endDate)
        return QStringLiteral("تاريخ الانتهاء غير متاح");
    const qint64 days = today.daysTo(endDate->toLocalTime().date());
    if (days > 0)
        return QStringLiteral("باقي ") + QString::number(days) + QStringLiteral(" يوم على الانتهاء");
    if (days == 0)
        return QStringLiteral("ينتهي اليوم");
    return QStringLiteral("انتهى منذ ") + QString::number(-days) + QStringLiteral(" يوم");
}

QVariantMap RoomManagedFile::toMap() const
{
    // What the page shows: the password and the change code stay out of the view.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("username"), username},
            {QStringLiteral("hasCode"), !code.isEmpty()},
            {QStringLiteral("img"), img},
            {QStringLiteral("kind"), kindLabel(type)},
            {QStringLiteral("expiry"), expirationInfo()}};
}

void RoomFilesController::setup(const QString& roomId, const QVariantMap& user, const QColor& mainColor, const QColor& fontColor)
{
    m_roomId = roomId;
    m_user = QJsonObject::fromVariantMap(user);
    m_token = json::readString(m_user, QStringLiteral("token"));
    m_mainColor = mainColor;
    m_fontColor = fontColor;
}

// Either condition lets the user in without the page password; everyone else has to go through
// unlock().
bool RoomFilesController::privileged() const
{
    return json::readInt64(m_user, QStringLiteral("type"), -1) == role::kMainMaster || json::readBool(m_user, QStringLiteral("is_spy"));
}

void RoomFilesController::onInit()
{
    if (!privileged())
        return;
    // Set before the answer arrives, so the page opens while the list is still loading. The
    // changed() that getFiles() emits at its start announces it, and a failed load here does not
    // lock the page again.
    m_unlocked = true;
    getFiles();
}

QVariantList RoomFilesController::fileMaps() const
{
    QVariantList out;
    for (const RoomManagedFile& f : m_files)
        out.append(f.toMap());
    return out;
}

// A password passed in goes before the one kept from the gate. Passing an empty text is not the
// same as passing none: it suppresses the header, while none falls back to the kept password.
HttpRequest RoomFilesController::request(const QByteArray& method, const QStringList& segments,
                                         const std::optional<QJsonObject>& body, const std::optional<QString>& password) const
{
    HttpRequest r = AdminRequest::json(method, AdminRequest::address(AdminRequest::Scope::RoomAdmin, m_roomId, segments), m_token, body);
    const QString pass = password.value_or(m_pagePassword.value_or(QString()));
    if (!pass.isEmpty())
        r.header("file-management-password", pass.toUtf8());
    return r;
}

// Replaces the list only when the answer is accepted and holds an array at "data" inside "data";
// otherwise the earlier files stay. Success also unlocks the page. The continuation is bound to
// this object, so it does not run once the controller is gone.
QFuture<QVariantMap> RoomFilesController::getFiles(const std::optional<QString>& password)
{
    m_loading = true;
    emit changed();
    return AdminRequest::send(request("GET", {QStringLiteral("members")}, std::nullopt, password)).then(this, [this](const AdminAnswer& answer) {
        m_loading = false;
        const QJsonValue data = answer.body.value(QStringLiteral("data"));
        const bool shaped = data.isObject() && data.toObject().value(QStringLiteral("data")).isArray();
        if (answer.accepted() && shaped) {
            m_files.clear();
            for (const QJsonValue& v : data.toObject().value(QStringLiteral("data")).toArray())
                if (v.isObject())
                    m_files.append(RoomManagedFile::fromJson(v.toObject()));
            m_unlocked = true;
            emit changed();
            return kOk;
        }
        emit changed();
        // Accepted but without the expected array: there is no server error to pass on, so the
        // connection message is used.
        if (answer.accepted())
            return QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("msg_ar"), kNoConnection}};
        return failure(answer, QStringLiteral("تعذر جلب الملفات"), QStringLiteral("Could not load files"));
    });
}

// An empty entry is refused without a request and leaves the lock state alone. The text is kept
// before the answer is known, so later requests carry it too.
QFuture<QVariantMap> RoomFilesController::unlock(const QString& gateText)
{
    const QString text = gateText.trimmed();
    if (text.isEmpty())
        return QtFuture::makeReadyFuture(refused(u"أدخل رمز صفحة إدارة الملفات", "Enter the file management password"));
    m_pagePassword = text;
    return getFiles(text).then(this, [this](const QVariantMap& result) {
        if (!result.value(QStringLiteral("ok")).toBool()) {
            // getFiles() only ever sets the flag, so a failed attempt has to clear it here, even
            // if the page was open before.
            m_unlocked = false;
            emit changed();
        }
        return result;
    });
}

// Sends the new name, and the password when one was typed, then puts the record from the answer in
// place of the old one.
QFuture<QVariantMap> RoomFilesController::updateFile(const RoomManagedFile& file, const QString& password, const QString& username)
{
    const QString name = username.trimmed();
    const QString pass = password.trimmed();
    if (name.isEmpty())
        return QtFuture::makeReadyFuture(refused(u"اسم الملف مطلوب", "File name is required"));
    // The stored password is never shown, so an empty field keeps it: only a new one is sent.
    QJsonObject body{{QStringLiteral("username"), name}};
    if (!pass.isEmpty()) {
        body.insert(QStringLiteral("file_password"), pass);
        body.insert(QStringLiteral("room_password"), pass);
    }
    // Copied because the file may be an element of m_files, as it is when saveFile() calls, and a
    // reload can rebuild that list before the answer comes.
    const QString id = file.id;
    return AdminRequest::send(request("PUT", {QStringLiteral("members"), id}, body, std::nullopt)).then(this, [this, id](const AdminAnswer& answer) {
        if (!answer.accepted())
            return failure(answer, QStringLiteral("تعذر تعديل الملف"), QStringLiteral("Could not update file"));
        const RoomManagedFile updated = RoomManagedFile::fromJson(answer.dataObject());
        // Searched again by id for the same reason: an iterator taken before the request could be
        // stale by now.
        const auto it = std::find_if(m_files.begin(), m_files.end(), [&id](const RoomManagedFile& f) { return f.id == id; });
        if (it != m_files.end()) {
            *it = updated;
            emit changed();
        } else {
            // The file has left the list meanwhile, so the whole list is fetched again. The result
            // is returned without waiting for that reload.
            getFiles();
        }
        return kOk;
    });
}

// The continuation touches no member, so it captures nothing and needs no context object, unlike
// the others.
QFuture<QVariantMap> RoomFilesController::changePagePassword(const QString& text)
{
    const QString pass = text.trimmed();
    if (pass.isEmpty())
        return QtFuture::makeReadyFuture(refused(u"أدخل الرمز الجديد", "Enter the new password"));
    return AdminRequest::send(request("PUT", {QStringLiteral("members"), QStringLiteral("page-password")},
                                      QJsonObject{{QStringLiteral("password"), pass}}, std::nullopt))
        .then([](const AdminAnswer& answer) {
            return answer.accepted() ? kOk : failure(answer, QStringLiteral("تعذر تغيير الرمز"), QStringLiteral("Could not change password"));
        });
}

void RoomFilesController::alert(const QString& message) const { customAlert(message, m_mainColor, m_fontColor)->show(); }

// The fallback text appears only when the result has no "msg_ar" at all.
void RoomFilesController::unlockFromGate(const QString& gateText)
{
    unlock(gateText).then(this, [this](const QVariantMap& r) {
        if (!r.value(QStringLiteral("ok")).toBool())
            alert(r.value(QStringLiteral("msg_ar"), QStringLiteral("رمز غير صحيح")).toString());
    });
}

// Signals only on a real change, so callers may set the same value again without making the page
// refresh.
void RoomFilesController::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit changed();
}

void RoomFilesController::saveFile(const QString& fileId, const QString& password, const QString& username)
{
    const auto it = std::find_if(m_files.cbegin(), m_files.cend(), [&fileId](const RoomManagedFile& f) { return f.id == fileId; });
    // One save at a time: a second press while the first is under way sends nothing.
    if (m_saving || it == m_files.cend())
        return;
    setSaving(true);
    // The continuation shares the ticket through a pointer because close() is not const and
    // captures of a plain lambda are. If the continuation is dropped without running, the last
    // copy goes with it and the view still closes.
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    updateFile(*it, password, username).then(this, [this, ticket](const QVariantMap& r) {
        // The view closes and the flag clears before the outcome is shown, so no alert competes
        // with the waiting view and a handler of fileSaved() can start another save. Input refused
        // by updateFile() comes back this way too, so the flag is reset then as well.
        ticket->close();
        setSaving(false);
        if (r.value(QStringLiteral("ok")).toBool()) {
            emit fileSaved();
            Constants::makeToast(QStringLiteral("تم تحديث الملف"));
        } else {
            alert(r.value(QStringLiteral("msg_ar"), QStringLiteral("تعذر تحديث الملف")).toString());
        }
    });
}

// Uses the same flag as saveFile(), so neither save starts while the other waits for its answer.
// Leaving the waiting view early hides it but does not clear the flag.
void RoomFilesController::savePagePassword(const QString& text)
{
    if (m_saving)
        return;
    setSaving(true);
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    changePagePassword(text).then(this, [this, ticket](const QVariantMap& r) {
        ticket->close();
        setSaving(false);
        if (r.value(QStringLiteral("ok")).toBool())
            Constants::makeToast(QStringLiteral("تم تغيير رمز صفحة إدارة الملفات"));
        else
            alert(r.value(QStringLiteral("msg_ar"), QStringLiteral("تعذر تغيير الرمز")).toString());
    });
}
