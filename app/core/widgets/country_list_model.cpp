#include "core/widgets/country_list_model.h"

CountryListModel::CountryListModel(QObject* parent) : QAbstractListModel(parent) {}

int CountryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CountryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CountryToBan& c = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return label(c);
    case CodeRole:
        return c.code;
    case NameArRole:
        return c.nameAr;
    case GloballyBannedRole:
        return c.isGloballyBanned;
    case CheckedRole:
        return m_checked.contains(c.code);
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryListModel::roleNames() const
{
    return {{CodeRole, "code"},
            {NameArRole, "nameAr"},
            {LabelRole, "label"},
            {GloballyBannedRole, "globallyBanned"},
            {CheckedRole, "picked"}};
}

void CountryListModel::setCountries(const QList<CountryToBan>& countries)
{
    beginResetModel();
    m_rows = countries;
    endResetModel();
    emit countChanged();
}

void CountryListModel::setCheckedCodes(const QSet<QString>& codes)
{
    m_checked = codes;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CheckedRole});
}

QString CountryListModel::label(const CountryToBan& country)
{
    return country.nameAr + QStringLiteral(" (") + country.code + QLatin1Char(')');
}
