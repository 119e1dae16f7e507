/*
 * Offers the screen's players as list rows and changes as little as it can. The screen's changed
 * signal leads to refresh, which compares the new list with the stored one and either resets the
 * model or reports single rows.
 */
#include "features/games/ludo/ludo_panels_model.h"

namespace {

QStringList seatIds(const QVariantList& players)
{
    QStringList ids;
    for (const QVariant& p : players)
        ids << p.toMap().value(QStringLiteral("userId")).toString();
    return ids;
}

} // namespace

LudoPanelsModel::LudoPanelsModel(QObject* parent) : QAbstractListModel(parent) {}

void LudoPanelsModel::setScreen(LudoScreenModel* screen)
{
    if (m_screen == screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (m_screen)
        connect(m_screen, &LudoScreenModel::changed, this, &LudoPanelsModel::refresh);
    emit screenChanged();
    refresh();
}

void LudoPanelsModel::refresh()
{
    QVariantList next = m_screen ? m_screen->players() : QVariantList{};
    // The ids are compared in order, so a player who joins, leaves or changes place resets the
    // model. Past this point both lists have the same length, which makes the indexing below
    // valid.
    if (seatIds(next) != seatIds(m_players)) {
        beginResetModel();
        m_players = std::move(next);
        endResetModel();
        return;
    }
    for (int i = 0; i < next.size(); ++i) {
        if (next[i] == m_players[i])
            continue;
        m_players[i] = next[i];
        emit dataChanged(index(i), index(i), {PlayerRole});
    }
}

int LudoPanelsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_players.size());
}

QVariant LudoPanelsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != PlayerRole)
        return {};
    return m_players[index.row()];
}

QHash<int, QByteArray> LudoPanelsModel::roleNames() const
{
    return {{PlayerRole, "player"}};
}
