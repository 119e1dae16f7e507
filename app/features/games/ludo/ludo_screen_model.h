#pragma once
// What the ludo sheet shows, derived from the one LudoCubit: the page (spinner, creation, lobby,
// game), the lobby's seats, each player's dice panel, the game-over ranking, and the intents the
// sheet's controls send on the socket of the game. It also runs the view's timing: the opening
// request, the 1 s minimum of a dice roll and the delayed move of the turn marker.

#include "features/games/ludo/ludo_cubit.h"
#include "features/games/ludo/ludo_move_playback.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;

class LudoScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isMeeting READ isMeeting WRITE setIsMeeting NOTIFY changed)
    // "loading", "create", "lobby" or "game".
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool actionInProgress READ actionInProgress NOTIFY changed)
    Q_PROPERTY(int selectedPlayers READ selectedPlayers NOTIFY changed)
    Q_PROPERTY(QString selectedLayout READ selectedLayout NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QString hostName READ hostName NOTIFY changed)
    Q_PROPERTY(int freeSeats READ freeSeats NOTIFY changed)
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY changed)
    Q_PROPERTY(int maxPlayers READ maxPlayers NOTIFY changed)
    // One map per seated player: userId, name, initial, color, colorName, and for the game view
    // highlighted, canRoll, rolling, dice (0 for none), autoMode, left, active, turnLeftMs.
    Q_PROPERTY(QVariantList players READ players NOTIFY changed)
    Q_PROPERTY(int viewersCount READ viewersCount NOTIFY changed)
    Q_PROPERTY(bool isViewer READ isViewer NOTIFY changed)
    // One map per ranked row of the game-over panel: rank, name.
    Q_PROPERTY(QVariantList ranking READ ranking NOTIFY changed)
    // "setup" (no game or a lobby) or "game": which exit warning the sheet asks.
    Q_PROPERTY(QString exitKind READ exitKind NOTIFY changed)
public:
    // How long a sheet opened over the floating button waits for a game before showing creation.
    static constexpr int kLoadingResetMs = 5000;
    static constexpr int kRollMinimumMs = 1000;
    // The name the games menu opens the sheet under.
    static inline const QString kDialogName = QStringLiteral("ludoScreen");
    // Makes the sheet known to the dialog host.
    static void registerDialog();

    explicit LudoScreenModel(QObject* parent = nullptr);
    ~LudoScreenModel() override;

    // The holder the model follows; the app's own one unless a test hands one in first.
    void setCubit(std::shared_ptr<LudoCubit> cubit);
    LudoCubit* cubit() const { return m_cubit.get(); }
    // The signed-in user, as the app's session gives it; tests may set it.
    void setUserId(const QString& userId);
    QString userId() const;

    bool isMeeting() const { return m_isMeeting; }
    void setIsMeeting(bool isMeeting);
    QString page() const;
    bool finished() const;
    bool actionInProgress() const { return m_cubit && m_cubit->state().isActionInProgress; }
    int selectedPlayers() const { return m_selectedPlayers; }
    QString selectedLayout() const { return m_selectedLayout; }
    bool muted() const;
    QString countLine() const;
    QString hostName() const;
    int freeSeats() const;
    bool canJoin() const;
    int maxPlayers() const;
    QVariantList players() const;
    int viewersCount() const;
    bool isViewer() const;
    QVariantList ranking() const;

    const LudoGameModel* game() const;
    // The movement the board plays: the holder's latest, else the game's last move.
    std::optional<LudoMovementModel> movementToPlay() const;
    bool canSelectPiece(const QString& playerId, int pieceIndex) const;

    // The socket of the game's intents: the meeting's when the last state came from there.
    bool actionIsMeeting() const;

    Q_INVOKABLE void open();
    // The sheet went away (not minimised): the user stops watching.
    Q_INVOKABLE void closed();
    Q_INVOKABLE void pickCount(int count);
    Q_INVOKABLE void pickLayout(const QString& key);
    Q_INVOKABLE void create();
    Q_INVOKABLE void join();
    Q_INVOKABLE void roll();
    Q_INVOKABLE void tapPiece(const QString& playerId, int pieceIndex);
    Q_INVOKABLE void disableAutoMode();
    Q_INVOKABLE void toggleMute();
    QString exitKind() const;
    // The exit warning was answered yes.
    Q_INVOKABLE void confirmExit();
    Q_INVOKABLE void playAgain();
    // Leaves the sheet as the floating ludo button over context's window; the user stays a viewer
    // and the game stays held. The button's tap opens the sheet again.
    Q_INVOKABLE void minimize(QQuickItem* context);

    Q_INVOKABLE static QColor colorFor(const QString& name);
    Q_INVOKABLE static QString compactNumber(qint64 value);
    // The ranking of a game: winners first, then the others in seat order.
    static QList<std::pair<int, const LudoPlayerModel*>> rankPlayers(const LudoGameModel& game);

signals:
    void changed();
    // The server said something went wrong: shown once as a toast.
    void toast(const QString& text);
    // The sheet should close (after exit or the game-over close).
    void closeRequested();

private:
    void onState();
    void leaveAndReset();
    void startRolling(const QString& playerId);
    void endRollingNow();
    void scheduleTurnSwitch();
    std::optional<qint64> diceFor(const LudoPlayerModel& p) const;

    std::shared_ptr<LudoCubit> m_cubit;
    std::optional<QString> m_userId;
    bool m_isMeeting = false;
    bool m_opened = false;
    bool m_closed = false;
    bool m_minimizing = false;
    int m_selectedPlayers = 4;
    QString m_selectedLayout = QStringLiteral("red-yellow");
    std::optional<LudoGameModel> m_previous;
    bool m_previousBusy = false;
    std::optional<QString> m_rollingPlayerId;
    bool m_rollMinElapsed = false;
    std::optional<QString> m_displayedTurn;
    QTimer m_rollTimer;
    QTimer m_turnTimer;
    QTimer m_loadingReset;
};
