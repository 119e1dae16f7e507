#pragma once
// The dice panels' rows, one per seated player, kept while the same players sit in the same
// order so that a panel's running countdown and rolling dice live on across the screen's updates.

#include "features/games/ludo/ludo_screen_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class LudoPanelsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LudoScreenModel* screen READ screen WRITE setScreen NOTIFY screenChanged)
public:
    enum Role { PlayerRole = Qt::UserRole + 1 };

    explicit LudoPanelsModel(QObject* parent = nullptr);

    LudoScreenModel* screen() const { return m_screen; }
    void setScreen(LudoScreenModel* screen);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void screenChanged();

private:
    void refresh();

    QPointer<LudoScreenModel> m_screen;
    QVariantList m_players;
};
