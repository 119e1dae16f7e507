#include "entry_dialog_save_state.h"

#include "core/constants/constants.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"

EntryDialogSaveState::EntryDialogSaveState(QObject* parent) : EntryDialogSaveState(SavedAccountsRepo::fromLocator(), parent) {}

EntryDialogSaveState::EntryDialogSaveState(std::shared_ptr<SavedAccountsRepo> repo, QObject* parent)
    : QObject(parent), m_repo(std::move(repo))
{
}

SavingUserModel EntryDialogSaveState::accountFor(const QString& name, const QString& roomPassword, const QString& filePassword)
{
    return SavingUserModel{name, GeneralInfo::userIcon.key.value_or(QString()), roomPassword, filePassword};
}

void EntryDialogSaveState::save(const QString& name, const QString& roomPassword, const QString& filePassword)
{
    if (m_isSaving || name.isEmpty())
        return;
    const SavingUserModel account = accountFor(name, roomPassword, filePassword);
    setSaving(true);
    auto report = [this](bool ok) {
        const Localization* loc = Localization::current();
        if (ok) {
            Constants::showCustomToast(loc ? loc->translate(QStringLiteral("DoneSavingInfo")) : QStringLiteral("DoneSavingInfo"));
        } else {
            const bool arabic = loc && loc->locale() == QLatin1String("ar");
            Constants::showCustomToast(arabic ? QStringLiteral("تعذر حفظ البيانات، حاول مرة أخرى")
                                              : QStringLiteral("Could not save the account. Please try again."),
                                       false);
        }
        setSaving(false);
    };
    if (!m_repo) {
        report(false);
        return;
    }
    // Continues only while the button is shown. A save that ends before its continuation is attached
    // would run it inside this call; the hop through the event loop keeps the button "saving" until
    // this tap has returned, so a second tap in the same turn is still refused.
    m_repo->saveUserModel(account).then(this, [this, report](const VoidResult& done) {
        QMetaObject::invokeMethod(this, [report, ok = done.isSuccess()] { report(ok); }, Qt::QueuedConnection);
    });
}

void EntryDialogSaveState::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged();
}
