#pragma once
// The state of the entry dialog's "Save" button (EntryDialogSaveBtn): stores the dialog's name and
// passwords with the chosen entry icon as a saved account.

#include "core/model/saving_user_model.h"

#include "saved_accounts_repo.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class EntryDialogSaveState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)

public:
    explicit EntryDialogSaveState(QObject* parent = nullptr);
    EntryDialogSaveState(std::shared_ptr<SavedAccountsRepo> repo, QObject* parent = nullptr);

    bool isSaving() const { return m_isSaving; }

    // Does nothing while a save runs or when the name is empty; the name is kept as typed.
    Q_INVOKABLE void save(const QString& name, const QString& roomPassword, const QString& filePassword);

    // The account that save() stores for these texts, with GeneralInfo's chosen icon key.
    static SavingUserModel accountFor(const QString& name, const QString& roomPassword, const QString& filePassword);

signals:
    void isSavingChanged();

private:
    void setSaving(bool saving);

    std::shared_ptr<SavedAccountsRepo> m_repo;
    bool m_isSaving = false;
};
