#pragma once
// Countries as list rows for the country-ban dialog: the chips of the selection and the check rows
// of the selector, each ready to draw.

#include "core/model/country_to_ban.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

class CountryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the country-ban dialog")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameArRole,
        LabelRole,           // nameAr, " (", code, ")"
        GloballyBannedRole,  // shown red and bold, never selectable
        CheckedRole,         // in the selection being edited
    };

    explicit CountryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<CountryToBan>& countries() const { return m_rows; }
    CountryToBan at(int row) const { return m_rows.at(row); }

    void setCountries(const QList<CountryToBan>& countries);
    // Codes whose rows show a checked box.
    void setCheckedCodes(const QSet<QString>& codes);

    static QString label(const CountryToBan& country);

signals:
    void countChanged();

private:
    QList<CountryToBan> m_rows;
    QSet<QString> m_checked;
};
