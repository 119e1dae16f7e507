#include "core/widgets/country_selector.h"

#include <algorithm>

CountrySelector::CountrySelector(QList<CountryToBan> countries, QList<CountryToBan> selection, QObject* parent)
    : QObject(parent), m_countries(std::move(countries)), m_original(selection), m_copy(std::move(selection))
{
    refilter();
}

void CountrySelector::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit searchTextChanged();
    refilter();
}

void CountrySelector::refilter()
{
    const QString needle = m_search.trimmed();
    QList<CountryToBan> shown;
    for (const CountryToBan& c : m_countries) {
        if (needle.isEmpty() || c.nameAr.contains(needle))
            shown.append(c);
    }
    m_rows.setCountries(shown);
    refreshChecks();
}

void CountrySelector::refreshChecks()
{
    QSet<QString> codes;
    for (const CountryToBan& c : m_copy)
        codes.insert(c.code);
    m_rows.setCheckedCodes(codes);
}

void CountrySelector::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_rows.count())
        return;
    const CountryToBan country = m_rows.at(row);
    if (country.isGloballyBanned)
        return;
    const auto sameCode = [&](const CountryToBan& c) { return c.code == country.code; };
    const bool present = std::any_of(m_copy.cbegin(), m_copy.cend(), sameCode);
    if (checked == present)
        return;
    if (checked)
        m_copy.append(country);
    else
        m_copy.removeIf(sameCode);
    refreshChecks();
    emit selectionChanged();
}

void CountrySelector::confirm() { emit finished(m_copy); }

void CountrySelector::cancel() { emit finished(m_original); }
