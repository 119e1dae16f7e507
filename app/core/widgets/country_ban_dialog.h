#pragma once
// The dialog by which a room administrator bans whole countries from the room.
// CountryBanDialog::show opens it through the navigation service's dialog host (view
// CountryBanDialog.qml); CountryBanDialogState is what the view shows and calls.

#include "core/widgets/country_ban_controller.h"
#include "core/widgets/country_list_model.h"
#include "core/widgets/country_selector.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtQml/qqmlregistration.h>

#include <memory>

class CountryBanDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CountryBanDialog::show")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(CountryListModel* selected READ selected CONSTANT)
    Q_PROPERTY(QString roomId READ roomId CONSTANT)
public:
    static inline const QString kSuccessToast = QStringLiteral("تم حظر الدول بنجاح");
    static inline const QString kFailureToast = QStringLiteral("حدث خطأ ما");

    CountryBanDialogState(std::shared_ptr<CountryBanController> controller, QString roomId, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    CountryListModel* selected() { return &m_selected; }
    QString roomId() const { return m_roomId; }
    const QList<CountryToBan>& countries() const { return m_countries; }
    QList<CountryToBan> selection() const { return m_selected.countries(); }

    // Asks the controller for the countries; a failure keeps the dialog loading.
    void loadData();

    // The chip's delete mark.
    Q_INVOKABLE void removeSelected(int row);
    // "إختر الدول": a selector over the loaded countries and the current selection; the list it
    // returns becomes the selection. Dismissing it without a button changes nothing.
    Q_INVOKABLE CountrySelector* showCountrySelector();
    void setSelection(const QList<CountryToBan>& selection);

    // "حفظ التغييرات" (ignored while loading).
    Q_INVOKABLE void save();
    // "إلغاء".
    Q_INVOKABLE void cancel();
    // Called by the view once it is closed, whichever way.
    Q_INVOKABLE void dismissed();

    QFuture<void> closedFuture() { return m_closed.future(); }

signals:
    void loadingChanged();
    void selectionChanged();
    // The view closes itself.
    void closeRequested();

private:
    void finishSave(bool banned);
    void closeAndRefresh();

    std::shared_ptr<CountryBanController> m_controller;
    QString m_roomId;
    bool m_loading = true;
    bool m_saving = false;
    bool m_done = false;
    QList<CountryToBan> m_countries;
    CountryListModel m_selected;
    QPointer<CountrySelector> m_selector;
    QPromise<void> m_closed;
};

class CountryBanDialog {
public:
    static inline const QString kDialogName = QStringLiteral("countryBan");

    // Opens the dialog for the room; completes once it is closed.
    static QFuture<void> show(std::shared_ptr<CountryBanController> controller, const QString& roomId);
};
