/*
 * Runs one country-ban dialog from loading to closing. show creates the state object, starts the
 * country fetch and opens the dialog; the selector then feeds setSelection, and save sends the
 * codes and closes whatever the answer. Every way out ends in dismissed, which finishes the future
 * that show returned and schedules the object's deletion. Replies are attached with the state as
 * context, so they do not run once it is gone.
 */
#include "core/widgets/country_ban_dialog.h"

#include "core/constants/constants.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"

#include <QtCore/QJsonArray>
#include <QtCore/QVariantMap>

CountryBanDialogState::CountryBanDialogState(std::shared_ptr<CountryBanController> controller, QString roomId,
                                             QObject* parent)
    : QObject(parent), m_controller(std::move(controller)), m_roomId(std::move(roomId))
{
    m_closed.start();
}

void CountryBanDialogState::loadData()
{
    m_controller->fetchCountries().then(this, [this](const Result<QList<CountryToBan>>& countries) {
        if (countries.isFailure())
            return; // the dialog keeps its spinner; cancelling still closes it
        m_countries = countries.value();
        m_loading = false;
        emit loadingChanged();
    });
}

void CountryBanDialogState::removeSelected(int row)
{
    if (row < 0 || row >= m_selected.count())
        return;
    // Edits a copy and hands it to setSelection, so removal raises the same signal as a choice in
    // the selector.
    QList<CountryToBan> rest = m_selected.countries();
    rest.removeAt(row);
    setSelection(rest);
}

CountrySelector* CountryBanDialogState::showCountrySelector()
{
    // Deletion is deferred because the old selector may still be in the middle of emitting a
    // signal.
    if (m_selector)
        m_selector->deleteLater();
    m_selector = new CountrySelector(m_countries, m_selected.countries(), this);
    connect(m_selector, &CountrySelector::finished, this, &CountryBanDialogState::setSelection);
    return m_selector;
}

void CountryBanDialogState::setSelection(const QList<CountryToBan>& selection)
{
    m_selected.setCountries(selection);
    emit selectionChanged();
}

void CountryBanDialogState::save()
{
    // m_saving is not cleared afterwards, since both outcomes close the dialog; a second press
    // therefore sends nothing. An empty selection is still submitted, as an empty list.
    if (m_loading || m_saving || m_done)
        return;
    m_saving = true;
    QStringList codes;
    for (const CountryToBan& c : m_selected.countries())
        codes.append(c.code);
    m_controller->submitRoomBan(codes, m_roomId).then(this, [this](bool banned) { finishSave(banned); });
}

void CountryBanDialogState::finishSave(bool banned)
{
    if (!banned) {
        Constants::showCustomToast(kFailureToast, false);
        closeAndRefresh();
        return;
    }
    auto reload = m_controller->reloadRoomDetails();
    // Without an open settings hub there are no fresh details to pass on, so the dialog closes at
    // once; otherwise it stays open until the reload ends.
    if (!reload) {
        Constants::showCustomToast(kSuccessToast, false);
        closeAndRefresh();
        return;
    }
    reload->then(this, [this](const QJsonObject& roomDetails) {
        // A missing or non-array value becomes an empty array, which is passed on as no banned
        // countries.
        m_controller->updateBannedCountries(roomDetails.value(QStringLiteral("bannedCountries")).toArray());
        Constants::showCustomToast(kSuccessToast, false);
        closeAndRefresh();
    });
}

void CountryBanDialogState::closeAndRefresh()
{
    // A handler may call dismissed during this signal. The object survives the next lines because
    // deleteLater waits for the event loop.
    emit closeRequested();
    m_controller->getBannedUser(1);
    dismissed();
}

void CountryBanDialogState::cancel()
{
    emit closeRequested();
    dismissed();
}

void CountryBanDialogState::dismissed()
{
    // Closing can arrive both from here and from dialogsClosed; the flag makes the promise finish
    // only once.
    if (m_done)
        return;
    m_done = true;
    m_closed.finish();
    deleteLater();
}

QFuture<void> CountryBanDialog::show(std::shared_ptr<CountryBanController> controller, const QString& roomId)
{
    DialogRegistry::instance().registerDialog(kDialogName,
                                              QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Widgets/CountryBanDialog.qml")));
    // Created without a parent: the state owns itself until dismissed schedules its deletion.
    auto* state = new CountryBanDialogState(std::move(controller), roomId);
    // A dialog host that closes every dialog also ends this one.
    QObject::connect(&NavigationService::instance(), &NavigationService::dialogsClosed, state,
                     &CountryBanDialogState::dismissed);
    // Taken before the dialog opens, so the caller has a valid future even if the dialog is
    // dismissed straight away.
    QFuture<void> closed = state->closedFuture();
    state->loadData();
    NavigationService::instance().showDialog(kDialogName,
                                             {{QStringLiteral("dialog"), QVariant::fromValue<QObject*>(state)}});
    return closed;
}
