#pragma once
// The billiards screen's online page: follows the room's online billiards holder for one channel
// (room or meeting), chooses what the page shows (synchronising, no match, lobby or play), keeps
// the online table in step with the server's records, shots and snapshots, and sends the user's
// intents. Every value shown is read from the holder's current state when asked.

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_table_item.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class BilliardsOnlineModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isMeeting READ isMeeting WRITE setIsMeeting NOTIFY gameChanged)
    // The table the online game is shown on; the screen hands it over once.
    Q_PROPERTY(BilliardsTableItem* table READ table WRITE setTable NOTIFY tableChanged)
    // "syncing", "noMatch", "lobby" or "play".
    Q_PROPERTY(QString view READ view NOTIFY gameChanged)
    Q_PROPERTY(bool actionInProgress READ actionInProgress NOTIFY gameChanged)
    Q_PROPERTY(bool isParticipant READ isParticipant NOTIFY gameChanged)
    // The welcome card's line, and whether a match is there to play or watch.
    Q_PROPERTY(QString welcomeSubtitle READ welcomeSubtitle NOTIFY gameChanged)
    Q_PROPERTY(bool matchAvailable READ matchAvailable NOTIFY gameChanged)
    Q_PROPERTY(QString lobbyText READ lobbyText NOTIFY gameChanged)
    // Two seats, each a map: present, name, status, away, avatar, points, turn, me, group,
    // counterValue, counterAccessible, clockMs (time left on the shot clock, 0 for none).
    Q_PROPERTY(QVariantList seats READ seats NOTIFY seatsChanged)
    Q_PROPERTY(int viewersCount READ viewersCount NOTIFY gameChanged)
    Q_PROPERTY(QString foulLine READ foulLine NOTIFY gameChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY gameChanged)
    Q_PROPERTY(bool won READ won NOTIFY gameChanged)
    Q_PROPERTY(QString finishTitle READ finishTitle NOTIFY gameChanged)
    Q_PROPERTY(QString finishReason READ finishReason NOTIFY gameChanged)
public:
    explicit BilliardsOnlineModel(QObject* parent = nullptr);
    ~BilliardsOnlineModel() override;

    // The holder is taken from the app's providers unless one is given here first.
    void setCubit(std::shared_ptr<BilliardsCubit> cubit);
    BilliardsCubit* cubit() const { return m_cubit.get(); }

    bool isMeeting() const { return m_isMeeting; }
    void setIsMeeting(bool isMeeting);
    BilliardsTableItem* table() const { return m_table; }
    void setTable(BilliardsTableItem* table);

    QString view() const;
    bool actionInProgress() const;
    bool isParticipant() const;
    QString welcomeSubtitle() const;
    bool matchAvailable() const;
    QString lobbyText() const;
    QVariantList seats() const;
    int viewersCount() const;
    QString foulLine() const;
    bool finished() const;
    bool won() const;
    QString finishTitle() const;
    QString finishReason() const;

    // The screen opened: joins as a viewer and asks for the state (after the first frame).
    Q_INVOKABLE void opened();
    // The online card was chosen.
    Q_INVOKABLE void requestState();
    Q_INVOKABLE void create();
    Q_INVOKABLE void join();
    // Whether leaving now needs the user's yes: a player of a running match on the online page.
    Q_INVOKABLE bool closeNeedsConfirmation(bool onlinePage) const;
    // The user leaves the screen: a player leaves the match, anybody else stops watching.
    Q_INVOKABLE void leave(bool onlinePage);
    // The screen is minimised: the user stays a viewer, so its going sends nothing.
    Q_INVOKABLE void minimizing();
    // The screen goes: stops watching unless the user already left.
    Q_INVOKABLE void disposed();

    // The online rules, asked of the holder's game at the moment of asking.
    static bool canShoot(const std::optional<BilliardsGameModel>& game, const QString& userId);
    static bool canNominatePocket(const std::optional<BilliardsGameModel>& game, const QString& userId);
    // "عودة خلال N ث": the seconds until the deadline, rounded up, held within 0..20.
    static int reconnectSeconds(std::optional<qint64> deadline, qint64 nowMs);
    // The signed-in user of the channel, "" when there is none.
    static QString currentUserId(bool isMeeting);

signals:
    void gameChanged();
    void seatsChanged();
    void tableChanged();

private:
    std::optional<BilliardsGameModel> ownGame() const;
    bool ownChannel() const;
    bool sawOrNotFinished(const BilliardsGameModel& game) const;
    void onState();
    void syncEngine(const std::optional<BilliardsGameModel>& game);
    void createEngine(const BilliardsGameModel& game);
    void refresh();

    std::shared_ptr<BilliardsCubit> m_cubit;
    QPointer<BilliardsTableItem> m_table;
    bool m_isMeeting = false;
    bool m_sawActiveMatch = false;
    bool m_quietOnDispose = false;
    std::optional<BilliardsGameModel> m_lastSyncedGame;
    std::optional<BilliardsState> m_lastState;
    QString m_lastShotId;
    QString m_lastSnapshotKey;
    QTimer m_refresh;
};
