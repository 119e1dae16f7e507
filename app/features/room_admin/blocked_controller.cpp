/*
 * Prepares the room's bans for drawing, lifts a single ban after weighing the user's rank, and
 * runs the country-ban dialog from loading to saving. The dialog works on shared state:
 * openCountryDialog() fills the choice and the country list, toggleCountry() changes the choice,
 * and saveCountries() sends it. Each change to that state is announced through countriesChanged,
 * which makes the page read countryMaps() and the flags again. Requests return futures whose
 * continuations are bound to the controller wherever they touch its members, so they do not run
 * once it is destroyed.
 */
#include "features/room_admin/blocked_controller.h"

#include "features/room_admin/admin_log_format.h"
#include "features/room_admin/admin_request.h"
#include "features/room_admin/country_ban_follow_up.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/constants/user_color.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/permissions.h"
#include "core/localization/localization.h"
#include "core/services/custom_alert.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>

int BlockedController::permissionPosition() const { return permission::kBanDevice; }

bool BlockedController::mayLift() const
{
    return can(permission::kLiftBans, json::readString(user(), QStringLiteral("permissions")));
}

void BlockedController::pageArrived()
{
    m_items.clear();
    // Taken once before the loop so that the remaining times of all rows are measured from the
    // same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QJsonValue& v : payload().value(QStringLiteral("data")).toArray()) {
        const QJsonObject row = v.toObject();
        QVariantMap item = row.toVariantMap();
        const auto text = [&row](const QString& key) {
            const QString t = json::readString(row, key);
            // A missing field shows its own key, so a row without "ip" gets the text "ip", while a
            // field that is present but empty stays empty.
            return t.isEmpty() && !row.contains(key) ? key : t;
        };
        item.insert(QStringLiteral("nameText"), text(QStringLiteral("name")));
        item.insert(QStringLiteral("ipText"), text(QStringLiteral("ip")));
        item.insert(QStringLiteral("countryText"), text(QStringLiteral("country")));
        item.insert(QStringLiteral("durationLine"),
                    admin_text::banDuration(json::readString(row, QStringLiteral("until")), now)
                        + admin_text::banType(int(json::readInt64(row, QStringLiteral("type"), 0))) + QLatin1Char(' '));
        const QJsonValue banner = row.value(QStringLiteral("bannerRef"));
        const QJsonObject bannerRef = banner.toObject();
        // When "bannerRef" is not an object, the name becomes a fixed text saying the member is
        // deleted, and the colour below is worked out from type 0 because the converted object is
        // empty.
        item.insert(QStringLiteral("bannerName"),
                    banner.isObject() ? json::readString(bannerRef, QStringLiteral("name")) : QStringLiteral("العضو محذوف"));
        item.insert(QStringLiteral("bannerColor"), getUserColor(json::readInt64(bannerRef, QStringLiteral("type"), 0)));
        item.insert(QStringLiteral("dateText"), admin_text::dateOrRaw(json::readString(row, QStringLiteral("creationDate"))));
        m_items.append(item);
    }
}

QFuture<bool> BlockedController::banByIp(const QString& userId) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomCommand, roomId(), {QStringLiteral("ban-ip")});
    // Success rests on the status alone, 200 or 302; the envelope's "ok" is not looked at.
    return AdminRequest::send(AdminRequest::json("POST", url, token(), QJsonObject{{QStringLiteral("user_id"), userId}}))
        .then([](const AdminAnswer& answer) { return answer.done(true); });
}

QFuture<Result<QList<CountryToBan>>> BlockedController::fetchCountries() const
{
    // The country list is not the room's: no header at all.
    HttpRequest request = HttpRequest::get(ApiUrl::endpoint(QStringLiteral("/admin/settings/countries"), {}));
    // Although the request is built without the token, it goes through the same send() and so
    // keeps the same time limits and the toast on a timeout.
    return AdminRequest::send(std::move(request)).then([](const AdminAnswer& answer) {
        if (answer.status == 0)
            return Result<QList<CountryToBan>>::failure(answer.transportError);
        const QJsonValue list = answer.body.value(QStringLiteral("countries"));
        // An empty array passes this test and gives a successful, empty list; a body that is not
        // an object, or has no array under "countries", is a failure.
        if (!answer.decoded || !list.isArray())
            return Result<QList<CountryToBan>>::failure(QStringLiteral("no country list"));
        QList<CountryToBan> out;
        for (const QJsonValue& v : list.toArray())
            out.append(CountryToBan::fromJson(v.toObject()));
        return Result<QList<CountryToBan>>::success(out);
    });
}

QFuture<bool> BlockedController::submitRoomBan(const QStringList& codes) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId(), {QStringLiteral("country-ban")});
    const QJsonObject body{{QStringLiteral("countryCodes"), QJsonArray::fromStringList(codes)}};
    // A 200 that does not say "success" is no success.
    return AdminRequest::send(AdminRequest::json("POST", url, token(), body)).then([](const AdminAnswer& answer) {
        // The status is not tested: without an answer the body is empty, so the comparison fails
        // by itself. The value must be the JSON boolean true, not 1 or "true".
        return answer.body.value(QStringLiteral("success")) == QJsonValue(true);
    });
}

// Both the right and the rank are checked before anything is sent, and a refusal returns a
// finished future. The returned future otherwise ends only after the page has reloaded.
QFuture<void> BlockedController::liftBan(const QJsonObject& row, const QColor& mainColor, const QColor& fontColor)
{
    const QJsonValue bannerStrong = row.value(QStringLiteral("banner_strong"));
    const qint64 myStrong = json::readInt64(user(), QStringLiteral("strong"), 0);
    // A row that does not say who imposed it cannot be weighed, so it is not lifted from here.
    const bool strongEnough = !bannerStrong.isUndefined() && !bannerStrong.isNull()
        && json::toInt64(bannerStrong, std::numeric_limits<qint64>::max()) <= myStrong;
    if (!mayLift() || !strongEnough) {
        customAlert(kNoLiftRight, mainColor, fontColor)->show();
        return QtFuture::makeReadyFuture();
    }
    auto ticket = std::make_shared<ProgressTicket>(m_progress.open());
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomCommand, roomId(), {QStringLiteral("unban")});
    const QJsonObject body{{QStringLiteral("_id"), json::readString(row, QStringLiteral("_id"))}};
    return AdminRequest::send(AdminRequest::json("POST", url, token(), body))
        .then(this, [this, ticket](const AdminAnswer& answer) {
            if (answer.done(true))
                Constants::makeToast(QStringLiteral("تم الغاء الحظر"));
            else if (answer.decoded)
                Constants::makeToast(answer.message(Localization::current() ? Localization::current()->locale() : QString(),
                                                    QStringLiteral("حدث خطأ ما")));
            // No answer, or one that cannot be read: the user still learns the ban stays.
            else
                Constants::makeToast(answer.status == 0 ? kNoConnection : QStringLiteral("حدث خطأ ما"));
            // Returning the reload's future and unwrapping it makes the next step wait for the
            // reload; without unwrap() the ticket would close as soon as the reload had started.
            // The reload runs after a failed lift too.
            return load(currentPage());
        })
        .unwrap()
        .then(this, [ticket] { ticket->close(); })
        .onCanceled([ticket] { ticket->close(); });
}

void BlockedController::lift(const QVariantMap& row, const QColor& mainColor, const QColor& fontColor)
{
    liftBan(QJsonObject::fromVariantMap(row), mainColor, fontColor);
}

void BlockedController::openCountryDialog(const QStringList& currentBans)
{
    m_dialogOpen = true;
    // The current bans are taken over before the list arrives, so the codes are ready when the
    // first rows are drawn. Clearing the old countries and error keeps a previous opening from
    // showing through.
    m_chosen = currentBans;
    m_countries.clear();
    m_countriesLoading = true;
    m_countriesError.clear();
    emit countriesChanged();
    fetchCountries().then(this, [this](const Result<QList<CountryToBan>>& result) {
        m_countriesLoading = false;
        // A failed list says so; with nothing to choose the dialog can only be cancelled.
        if (result.isFailure()) {
            consolePrint(QStringLiteral("error in countries list: ") + result.error());
            m_countriesError = kCountriesFailed;
            emit countriesChanged();
            return;
        }
        m_countries = result.value();
        // A country nobody may ban stays unchosen.
        for (const CountryToBan& c : std::as_const(m_countries))
            if (c.isGloballyBanned)
                m_chosen.removeAll(c.code);
        emit countriesChanged();
    });
}

QVariantList BlockedController::countryMaps() const
{
    QVariantList out;
    // "chosen" is worked out from m_chosen at each call rather than stored with the country, so a
    // change to the choice shows only after countriesChanged is emitted.
    for (const CountryToBan& c : m_countries)
        out.append(QVariantMap{{QStringLiteral("code"), c.code},
                               {QStringLiteral("label"), c.nameAr + QStringLiteral(" (") + c.code + QLatin1Char(')')},
                               {QStringLiteral("globallyBanned"), c.isGloballyBanned},
                               {QStringLiteral("chosen"), m_chosen.contains(c.code)}});
    return out;
}

void BlockedController::toggleCountry(const QString& code)
{
    const auto it = std::find_if(m_countries.cbegin(), m_countries.cend(), [&code](const CountryToBan& c) { return c.code == code; });
    // Codes that are not in the loaded list are ignored, which also makes toggling do nothing
    // while the list is loading or has failed.
    if (it == m_countries.cend() || it->isGloballyBanned)
        return;
    // removeAll() returns how many entries it removed, and zero means the code was not chosen.
    // With "A" and "B" chosen, toggling "A" leaves "B"; toggling it again gives "B", "A".
    if (!m_chosen.removeAll(code))
        m_chosen.append(code);
    emit countriesChanged();
}

QFuture<void> BlockedController::saveCountries(bool confirmed)
{
    // One save at a time: a second press while the first is under way sends nothing.
    if (m_countriesSaving || m_countriesLoading || !m_countriesError.isEmpty())
        return QtFuture::makeReadyFuture();
    // An empty choice sends nothing yet: the signal asks the page to confirm, and the page has to
    // call again with confirmed set to true.
    if (m_chosen.isEmpty() && !confirmed) {
        emit confirmClearRequested();
        return QtFuture::makeReadyFuture();
    }
    // Raised before the request leaves, so that the guard above turns away a second call made
    // while this one is pending.
    m_countriesSaving = true;
    emit countriesChanged();
    return submitRoomBan(m_chosen)
        .then(this, [](bool ok) -> QFuture<bool> {
            if (!ok)
                return QtFuture::makeReadyFuture(false);
            // The follow-up runs only after an accepted save, and its end is turned into true so
            // that both branches give the last step a bool.
            return country_ban::followUp().then([] { return true; });
        })
        .unwrap()
        .then(this, [this](bool ok) {
            // Success and failure end alike: the flag drops, the dialog closes and page 1 reloads;
            // only the toast differs. The returned future does not wait for that reload.
            m_countriesSaving = false;
            emit countriesChanged();
            Constants::makeToast(ok ? QStringLiteral("تم حظر الدول بنجاح") : QStringLiteral("حدث خطأ ما"));
            m_dialogOpen = false;
            emit countryDialogClosed();
            load(1);
        });
}
