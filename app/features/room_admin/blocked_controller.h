#pragma once
// The bans page's controller: pages through the room's bans, lifts one, and serves the
// country-ban dialog (the country list, the chosen codes, the save).

#include "features/room_admin/paged_list_controller.h"
#include "features/room_admin/progress_view.h"

#include "core/functions/result.h"
#include "core/model/country_to_ban.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtGui/QColor>

class BlockedController : public PagedListController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
    Q_PROPERTY(bool mayLift READ mayLift NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList countries READ countryMaps NOTIFY countriesChanged)
    Q_PROPERTY(bool countriesLoading READ countriesLoading NOTIFY countriesChanged)
    Q_PROPERTY(QStringList chosenCodes READ chosenCodes NOTIFY countriesChanged)
    // Why the country list is missing ("" while it loads or once it arrived).
    Q_PROPERTY(QString countriesError READ countriesError NOTIFY countriesChanged)
    // The choice is being saved: the save control waits.
    Q_PROPERTY(bool countriesSaving READ countriesSaving NOTIFY countriesChanged)
public:
    static inline const QString kNoLiftRight = QStringLiteral("ليس لديك صلاحية الغاء الحظر");
    static inline const QString kNoConnection = QStringLiteral("تعذر الاتصال بالخادم");
    static inline const QString kCountriesFailed = QStringLiteral("تعذر تحميل قائمة الدول");

    using PagedListController::PagedListController;

    int permissionPosition() const override;
    QString listPath() const override { return QStringLiteral("banned"); }

    // The rows with their texts ready to draw ("durationLine", "bannerName", "bannerColor", "dateText").
    QVariantList items() const { return m_items; }
    ProgressView* progress() { return &m_progress; }
    // Lifting needs the unban right besides the ban list's.
    bool mayLift() const;

    QFuture<bool> banByIp(const QString& userId) const;
    // The countries; fails with the error text when no list arrives.
    QFuture<Result<QList<CountryToBan>>> fetchCountries() const;
    // True only when the answer says "success": true.
    QFuture<bool> submitRoomBan(const QStringList& codes) const;

    // Lifts a ban: refused with the alert when the acting user lacks the unban right or is weaker
    // than the member who imposed it; otherwise the command, its toast and a reload of the shown
    // page, behind the progress view until that reload ends.
    QFuture<void> liftBan(const QJsonObject& row, const QColor& mainColor, const QColor& fontColor);
    Q_INVOKABLE void lift(const QVariantMap& row, const QColor& mainColor, const QColor& fontColor);

    // The dialog: opening loads the countries and pre-selects the room's current bans.
    Q_INVOKABLE void openCountryDialog(const QStringList& currentBans);
    QVariantList countryMaps() const;
    bool countriesLoading() const { return m_countriesLoading; }
    QStringList chosenCodes() const { return m_chosen; }
    QString countriesError() const { return m_countriesError; }
    bool countriesSaving() const { return m_countriesSaving; }
    Q_INVOKABLE void toggleCountry(const QString& code);
    // Saves the choice. An empty choice first asks (needsConfirmation) unless confirmed.
    QFuture<void> saveCountries(bool confirmed);
    Q_INVOKABLE void saveCountryChoice(bool confirmed) { saveCountries(confirmed); }

signals:
    void countriesChanged();
    void confirmClearRequested();
    void countryDialogClosed();

protected:
    void pageArrived() override;

private:
    ProgressView m_progress;
    QVariantList m_items;
    QList<CountryToBan> m_countries;
    QStringList m_chosen;
    bool m_countriesLoading = false;
    bool m_countriesSaving = false;
    QString m_countriesError;
    bool m_dialogOpen = false;
};
