#pragma once
// The country selector of the country-ban dialog: works on a copy of the selection, lists the
// loaded countries whose Arabic name contains the search text, and gives back either the copy
// ("تأكيد") or the selection it started with ("إلغاء").

#include "core/widgets/country_list_model.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class CountrySelector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the country-ban dialog")
    Q_PROPERTY(CountryListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
    CountrySelector(QList<CountryToBan> countries, QList<CountryToBan> selection, QObject* parent = nullptr);

    CountryListModel* rows() { return &m_rows; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    int selectedCount() const { return int(m_copy.size()); }
    const QList<CountryToBan>& copy() const { return m_copy; }

    // Checking adds the row's country at the end of the copy, unchecking removes it; globally
    // banned countries never change.
    Q_INVOKABLE void setChecked(int row, bool checked);

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void searchTextChanged();
    void selectionChanged();
    // The list the selector returns.
    void finished(const QList<CountryToBan>& selection);

private:
    void refilter();
    void refreshChecks();

    QList<CountryToBan> m_countries;
    QList<CountryToBan> m_original;
    QList<CountryToBan> m_copy;
    QString m_search;
    CountryListModel m_rows;
};
