/*
 * Turns the shared game state into values for the sheet and sends the user's choices back to the
 * cubit. Getters compute from the cubit's current state on each call, while `onState` compares
 * that state with the copy in `m_previous` to detect rolls and turn changes. Those start two
 * timers: one holds a roll visible for a minimum time, the other delays the turn marker, so the
 * view can lag behind the game on purpose. `open` must run before `closed` has any effect, and
 * `changed` tells the view to read the getters again.
 */
#include "features/games/ludo/ludo_screen_model.h"

#include "features/games/ludo/ludo_overlay_manager.h"
#include "features/games/ludo/ludo_sound_service.h"

#include "core/constants/constants.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/root/root_providers.h"

#include <QtCore/QTextBoundaryFinder>

#include <cmath>

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The first user-perceived character of a name, "?" for an empty one.
QString initialOf(const QString& name)
{
    // Trimming first keeps a leading space from becoming the initial, and a name of spaces alone
    // counts as empty.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A grapheme can span several UTF-16 units, as an emoji or a letter with a combining mark
    // does, so taking one QChar could cut it in half.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}

} // namespace

LudoScreenModel::LudoScreenModel(QObject* parent) : QObject(parent)
{
    m_rollTimer.setSingleShot(true);
    m_turnTimer.setSingleShot(true);
    m_loadingReset.setSingleShot(true);
    m_loadingReset.setInterval(kLoadingResetMs);
    // No answer to the state request: the spinner gives way to the creation view.
    connect(&m_loadingReset, &QTimer::timeout, this, [this] {
        if (!m_closed && m_cubit && m_cubit->state().isLoading && !m_cubit->state().game)
            m_cubit->resetLocalState(m_isMeeting);
    });
    // Fires once the minimum roll time is over. The roll ends here only if the roller's value is
    // known or the turn has moved on; otherwise the dice keep rolling and `onState` ends them when
    // the answer comes, which `m_rollMinElapsed` now permits.
    connect(&m_rollTimer, &QTimer::timeout, this, [this] {
        m_rollMinElapsed = true;
        const LudoGameModel* g = game();
        const LudoPlayerModel* roller = g && m_rollingPlayerId ? g->player(*m_rollingPlayerId) : nullptr;
        if ((roller && diceFor(*roller)) || (g && g->turnPlayerId != m_rollingPlayerId))
            endRollingNow();
    });
    // The turn is read when the timer fires, not when it was scheduled, so the marker lands on
    // whoever holds the turn by then.
    connect(&m_turnTimer, &QTimer::timeout, this, [this] {
        const LudoGameModel* g = game();
        m_displayedTurn = g ? g->turnPlayerId : std::nullopt;
        emit changed();
    });
}

LudoScreenModel::~LudoScreenModel()
{
    // Covers a model destroyed without `closed` having been called, so the hold on the sounds
    // taken in `open` is still given back.
    if (m_opened && !m_closed)
        closed();
}

void LudoScreenModel::registerDialog()
{
    DialogRegistry::instance().registerDialog(kDialogName, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Ludo/LudoScreen.qml")));
}

// The old holder is disconnected before it is replaced, otherwise its later changes would still
// reach `onState`. The closing call adopts the new holder's present state without waiting for its
// next signal.
void LudoScreenModel::setCubit(std::shared_ptr<LudoCubit> cubit)
{
    if (m_cubit)
        disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit = std::move(cubit);
    if (m_cubit)
        connect(m_cubit.get(), &LudoCubit::stateChanged, this, &LudoScreenModel::onState);
    onState();
}

void LudoScreenModel::setUserId(const QString& userId)
{
    m_userId = userId;
    emit changed();
}

QString LudoScreenModel::userId() const
{
    // A user set through `setUserId` wins over the session, even when it is an empty string,
    // because only the optional being unset leads to the session.
    if (m_userId)
        return *m_userId;
    // While a meeting window is open the public slot holds the meeting record.
    const auto& user = MainUserSession::instance().user;
    return user ? user->id : QString();
}

void LudoScreenModel::setIsMeeting(bool isMeeting)
{
    if (m_isMeeting == isMeeting)
        return;
    m_isMeeting = isMeeting;
    emit changed();
}

// The pointer refers into the cubit's state and is null without a cubit or a game. Fetch it again
// after any call that may change that state rather than keeping it.
const LudoGameModel* LudoScreenModel::game() const
{
    return m_cubit && m_cubit->state().game ? &*m_cubit->state().game : nullptr;
}

std::optional<LudoMovementModel> LudoScreenModel::movementToPlay() const
{
    if (!m_cubit)
        return std::nullopt;
    if (m_cubit->state().movement)
        return m_cubit->state().movement;
    const LudoGameModel* g = game();
    return g ? g->lastMove : std::nullopt;
}

bool LudoScreenModel::actionIsMeeting() const
{
    return (m_cubit && m_cubit->state().lastIsMeeting) || m_isMeeting;
}

QString LudoScreenModel::page() const
{
    // A held game decides the page even while loading, so a refresh during play does not replace
    // the board with the spinner.
    const LudoGameModel* g = game();
    if (!g)
        return m_cubit && m_cubit->state().isLoading ? s("loading") : s("create");
    return g->isLobby() ? s("lobby") : s("game");
}

bool LudoScreenModel::finished() const
{
    return game() && game()->isFinished();
}

bool LudoScreenModel::muted() const
{
    return LudoSoundService::muted;
}

int LudoScreenModel::maxPlayers() const
{
    // Before a game exists, the count picked on the creation view stands in for the seat limit.
    return game() ? int(game()->maxPlayers) : m_selectedPlayers;
}

QString LudoScreenModel::countLine() const
{
    const LudoGameModel* g = game();
    // Two players in a game for four give "2/4" after the label.
    return g ? s("عدد اللاعبين: ") + QString::number(g->players.size()) + QLatin1Char('/') + QString::number(g->maxPlayers)
             : QString();
}

QString LudoScreenModel::hostName() const
{
    const LudoGameModel* g = game();
    if (!g || !g->hostId || g->players.isEmpty())
        return {};
    // A host id that matches no seated player falls back to the first seat, which exists because
    // an empty list has already returned. A blank name becomes the generic word for a player.
    const LudoPlayerModel* host = g->player(*g->hostId);
    const QString name = (host ? host : &g->players.first())->name;
    return name.trimmed().isEmpty() ? s("لاعب") : name;
}

int LudoScreenModel::freeSeats() const
{
    const LudoGameModel* g = game();
    return g ? int(std::max<qint64>(0, g->maxPlayers - g->players.size())) : 0;
}

bool LudoScreenModel::canJoin() const
{
    const LudoGameModel* g = game();
    // Requires a game, a user who is not seated yet and a free seat. Being in the lobby is not
    // checked here.
    return g && !g->player(userId()) && g->players.size() < g->maxPlayers;
}

bool LudoScreenModel::isViewer() const
{
    return !game() || !game()->player(userId());
}

int LudoScreenModel::viewersCount() const
{
    return game() ? int(game()->viewersCount.value_or(0)) : 0;
}

// Finds the value to show on a player's dice. The current value belongs to whoever has the turn;
// failing that, the last roll stays visible on the panel of the player who made it. With the turn
// on B, no current value and a last roll of 5 by A, A shows 5 and B shows none.
std::optional<qint64> LudoScreenModel::diceFor(const LudoPlayerModel& p) const
{
    const LudoGameModel* g = game();
    if (!g)
        return std::nullopt;
    if (g->turnPlayerId == p.userId && g->diceValue)
        return g->diceValue;
    if (g->lastRollBy == p.userId && g->lastDice)
        return g->lastDice;
    return std::nullopt;
}

bool LudoScreenModel::canSelectPiece(const QString& playerId, int pieceIndex) const
{
    const LudoGameModel* g = game();
    // The turn must be the given player's, that player must be the user, and the piece must be
    // among the available moves, so another player's pieces cannot be picked.
    return g && g->turnPlayerId == playerId && playerId == userId() && g->availableMoves.contains(pieceIndex);
}

QVariantList LudoScreenModel::players() const
{
    QVariantList list;
    const LudoGameModel* g = game();
    if (!g)
        return list;
    const QString me = userId();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const LudoPlayerModel& p : g->players) {
        // The highlight follows the delayed marker, while `turn` follows the game itself. They
        // differ while a move is still being played on the board.
        const bool highlighted = m_displayedTurn == p.userId;
        const bool turn = g->turnPlayerId == p.userId;
        qint64 turnLeft = 0;
        // The countdown needs both to agree, so it stays 0 until the marker has arrived. A turn
        // started at 10000 with a timeout of 15000 has 7000 ms left at 18000 and 0 from 25000 on.
        if (highlighted && turn && !p.isAutoMode && g->turnStartTime && g->turnTimeoutDuration)
            turnLeft = std::max<qint64>(0, *g->turnStartTime + *g->turnTimeoutDuration - now);
        list.append(QVariantMap{
            {s("userId"), p.userId},
            {s("name"), p.name},
            {s("initial"), initialOf(p.name)},
            {s("avatar"), p.avatar},
            {s("color"), colorFor(p.color)},
            {s("colorName"), p.color.toLower()},
            {s("points"), compactNumber(p.ludoPoints)},
            {s("highlighted"), highlighted},
            {s("canRoll"), p.userId == me && turn && !g->diceValue && !actionInProgress()},
            {s("rolling"), m_rollingPlayerId == p.userId},
            {s("dice"), int(diceFor(p).value_or(0))},
            {s("autoMode"), p.isAutoMode},
            {s("left"), p.hasLeft},
            {s("active"), p.isActive},
            {s("turnLeftMs"), turnLeft},
        });
    }
    return list;
}

// Ranks are list positions starting at 1. With seats A, B, C and C as the only winner, the rows
// are C 1, A 2, B 3. The returned pointers refer into `game`, so the rows must not outlive it.
QList<std::pair<int, const LudoPlayerModel*>> LudoScreenModel::rankPlayers(const LudoGameModel& game)
{
    QList<std::pair<int, const LudoPlayerModel*>> rows;
    if (game.players.isEmpty())
        return rows; // winners that name nobody have no row to show
    for (const QString& id : game.winners) {
        const LudoPlayerModel* p = game.player(id);
        // A winner id that matches no seated player takes the first seat's record, so the row
        // never holds a null pointer.
        rows.append({int(rows.size()) + 1, p ? p : &game.players.first()});
    }
    for (const LudoPlayerModel& p : game.players) {
        if (!game.winners.contains(p.userId))
            rows.append({int(rows.size()) + 1, &p});
    }
    return rows;
}

QVariantList LudoScreenModel::ranking() const
{
    QVariantList list;
    if (const LudoGameModel* g = game()) {
        for (const auto& [rank, p] : rankPlayers(*g)) {
            const QString name = p->name.isEmpty() ? s("لاعب ") + QString::number(rank) : p->name;
            list.append(QVariantMap{{s("rank"), rank}, {s("name"), name}, {s("color"), colorFor(p->color)}});
        }
    }
    return list;
}

// Matching ignores case and accepts two names per colour; an unknown name gets a neutral
// grey-blue.
QColor LudoScreenModel::colorFor(const QString& name)
{
    const QString c = name.toLower();
    if (c == QLatin1String("red") || c == QLatin1String("scarlet"))
        return QColor(0xFFE53935);
    if (c == QLatin1String("green") || c == QLatin1String("emerald"))
        return QColor(0xFF43A047);
    if (c == QLatin1String("yellow") || c == QLatin1String("amber"))
        return QColor(0xFFFBC02D);
    if (c == QLatin1String("blue") || c == QLatin1String("azure"))
        return QColor(0xFF1E88E5);
    return QColor(0xFF607D8B);
}

QString LudoScreenModel::compactNumber(qint64 value)
{
    // Whole quotients lose the decimal and others are rounded to one: 2000 gives "2k", 1500 gives
    // "1.5k" and 1250 gives "1.3k".
    auto scaled = [value](double unit, QChar suffix) {
        const double q = double(value) / unit;
        if (q == std::trunc(q))
            return QString::number(qint64(q)) + suffix;
        return QString::number(std::round(q * 10) / 10, 'f', 1) + suffix;
    };
    // The unit is chosen by magnitude so that negative values shorten too, while `scaled` keeps
    // the sign: -1500 gives "-1.5k".
    const qint64 magnitude = value < 0 ? -value : value;
    if (magnitude >= 1000000)
        return scaled(1000000.0, QLatin1Char('M'));
    if (magnitude >= 1000)
        return scaled(1000.0, QLatin1Char('k'));
    return QString::number(value);
}

// Takes the app's holder unless one was set before, and starts watching only once; later calls
// return at `m_opened`.
void LudoScreenModel::open()
{
    if (!m_cubit)
        setCubit(RootProviders::instance().get<LudoCubit>());
    if (!m_cubit || m_opened)
        return;
    m_opened = true;
    LudoSoundService::instance().initialize();
    // Opened while minimised elsewhere: what the holder has may be stale, so wait for the server.
    const bool overIcon = LudoOverlayManager::shown() != nullptr;
    m_cubit->notifyViewerJoined(m_isMeeting);
    // The request follows the viewer notice after 150 ms. The sheet may close in that time, hence
    // the check of `m_closed`, and passing `this` as context drops the call if the model is
    // destroyed.
    QTimer::singleShot(150, this, [this, overIcon] {
        if (m_closed)
            return;
        if (overIcon) {
            m_cubit->requestState(m_isMeeting);
            m_loadingReset.start();
        } else {
            m_cubit->requestStateWithoutLoading(m_isMeeting);
        }
    });
}

void LudoScreenModel::closed()
{
    if (!m_opened || m_closed)
        return;
    // Nothing sets this back to false, so one model serves one opening. It also makes a second
    // call, such as the destructor's, do nothing.
    m_closed = true;
    m_rollTimer.stop();
    m_turnTimer.stop();
    m_loadingReset.stop();
    // The sheet's hold on the sounds ends either way; a sheet reopened from the button takes its own.
    LudoSoundService::instance().dispose();
    // Minimised: still watching.
    if (m_minimizing)
        return;
    m_cubit->notifyViewerLeft(m_isMeeting);
}

void LudoScreenModel::minimize(QQuickItem* context)
{
    // Must be set before the sheet is asked to close, because `closed` reads it to decide whether
    // to report that the viewer left.
    m_minimizing = true;
    // The meeting flag is captured by value, since the button can be tapped after this model is
    // gone.
    LudoOverlayManager::show(context, [isMeeting = m_isMeeting] {
        NavigationService::instance().showDialog(kDialogName, {{QStringLiteral("isMeeting"), isMeeting},
                                                               {QStringLiteral("heightFactor"), 0.72}});
    }, m_isMeeting);
    emit closeRequested();
}

void LudoScreenModel::pickCount(int count)
{
    if (count < 2 || count > 4)
        return;
    m_selectedPlayers = count;
    emit changed();
}

void LudoScreenModel::pickLayout(const QString& key)
{
    if (key != QLatin1String("red-yellow") && key != QLatin1String("green-blue"))
        return;
    m_selectedLayout = key;
    emit changed();
}

void LudoScreenModel::create()
{
    if (!m_cubit || actionInProgress())
        return;
    // The layout choice applies only to two players; three or four send an empty string.
    m_cubit->createGame(m_selectedPlayers, actionIsMeeting(), m_selectedPlayers == 2 ? m_selectedLayout : QString());
}

void LudoScreenModel::join()
{
    if (m_cubit && canJoin() && !actionInProgress())
        m_cubit->joinGame(actionIsMeeting());
}

void LudoScreenModel::roll()
{
    const LudoGameModel* g = game();
    // One roll per animation, only on the user's own turn before the server has a value.
    if (!g || m_rollingPlayerId || g->turnPlayerId != userId() || g->diceValue || actionInProgress())
        return;
    LudoSoundService::instance().playRollDice();
    // Rolling starts before the request goes out, so the dice respond at once and `onState` finds
    // a roll already running when the result arrives, which keeps it from starting a second one.
    startRolling(userId());
    m_cubit->rollDice(actionIsMeeting());
}

void LudoScreenModel::tapPiece(const QString& playerId, int pieceIndex)
{
    if (!canSelectPiece(playerId, pieceIndex))
        return;
    m_cubit->movePiece(pieceIndex, actionIsMeeting());
    // A picked piece ends the roll without waiting for its minimum time. With no roll pending,
    // `onState` can schedule the marker itself when the turn changes.
    m_rollingPlayerId.reset();
    emit changed();
}

void LudoScreenModel::disableAutoMode()
{
    if (m_cubit)
        m_cubit->disableAutoMode(actionIsMeeting());
}

void LudoScreenModel::toggleMute()
{
    LudoSoundService::muted = !LudoSoundService::muted;
    emit changed();
}

QString LudoScreenModel::exitKind() const
{
    const LudoGameModel* g = game();
    return !g || g->isLobby() ? s("setup") : s("game");
}

void LudoScreenModel::leaveAndReset()
{
    // Read once up front, because it depends on the cubit's state and both calls must use the same
    // channel.
    const bool meeting = actionIsMeeting();
    m_cubit->leaveGame(meeting);
    m_cubit->resetLocalState(meeting);
    m_selectedPlayers = 4;
    m_selectedLayout = s("red-yellow");
    emit changed();
}

void LudoScreenModel::confirmExit()
{
    if (!m_cubit)
        return;
    const LudoGameModel* g = game();
    if (!g || g->isLobby()) {
        const bool meeting = actionIsMeeting();
        // A viewer of a lobby has no seat to give up, so only a seated user sends a leave; the
        // local reset happens either way.
        if (g && g->player(userId()))
            m_cubit->leaveGame(meeting);
        m_cubit->resetLocalState(meeting);
        m_selectedPlayers = 4;
        m_selectedLayout = s("red-yellow");
        emit changed();
    } else {
        leaveAndReset();
    }
    emit closeRequested();
}

// Does the same leave and reset as exiting a running game, but without `closeRequested`, so the
// sheet stays open.
void LudoScreenModel::playAgain()
{
    if (m_cubit)
        leaveAndReset();
}

void LudoScreenModel::startRolling(const QString& playerId)
{
    m_rollingPlayerId = playerId;
    // Cleared with every new roll, or the minimum left over from an earlier one would let
    // `onState` end this roll immediately.
    m_rollMinElapsed = false;
    m_rollTimer.start(kRollMinimumMs);
    emit changed();
}

void LudoScreenModel::endRollingNow()
{
    m_rollTimer.stop();
    m_rollMinElapsed = false;
    m_rollingPlayerId.reset();
    emit changed();
    const LudoGameModel* g = game();
    // Turn changes seen during a roll are not scheduled by `onState`, so the marker catches up
    // from here.
    if (g && m_displayedTurn != g->turnPlayerId)
        scheduleTurnSwitch();
}

void LudoScreenModel::scheduleTurnSwitch()
{
    const LudoGameModel* g = game();
    const qsizetype n = g && g->lastMove ? g->lastMove->pathCells.size() : 0;
    // The marker waits for the last move's walk to be played on the board.
    const int delay = n <= 1 ? 2000 : int(n - 1) * LudoMovePlayback::kStepMs + LudoMovePlayback::kAfterSoundMs + 100;
    m_turnTimer.start(delay);
}

void LudoScreenModel::onState()
{
    if (!m_cubit)
        return;
    const LudoState& st = m_cubit->state();
    if (!st.isLoading)
        m_loadingReset.stop();
    if (st.errorMessage && !st.errorMessage->isEmpty()) {
        // The text is copied because `st` refers to the cubit's state, which `clearError` changes
        // while the text's source is part of it.
        const QString text = *st.errorMessage;
        emit toast(text);
        Constants::makeToast(text);
        m_cubit->clearError(); // runs onState again without the error
        return;
    }
    const LudoGameModel* g = game();
    const bool running = g && !g->isLobby();
    // Without a running game all view timing is dropped, so a pending roll or marker move cannot
    // carry over into the next game.
    if (!running) {
        m_previous.reset();
        m_displayedTurn.reset();
        m_rollingPlayerId.reset();
        m_rollTimer.stop();
        m_turnTimer.stop();
    } else if (!m_previous) {
        // The first state of a running game sets the marker directly. There is nothing to compare
        // with, so joining midway replays no roll.
        m_displayedTurn = g->turnPlayerId;
    } else {
        const LudoGameModel& old = *m_previous;
        // The last roll stands in when the current value is empty, so a value that merely moves
        // from current to last does not count as new dice.
        const auto newDice = g->diceValue ? g->diceValue : g->lastDice;
        const auto oldDice = old.diceValue ? old.diceValue : old.lastDice;
        const bool turnChanged = g->turnPlayerId != old.turnPlayerId;
        const bool actionFinished = m_previousBusy && !st.isActionInProgress;
        const bool newRoller = g->lastRollBy && g->lastRollBy != old.lastRollBy;
        const bool diceAppeared = !old.diceValue && g->diceValue;
        // Catches rolls not started on this device's button: either the roller changed or a value
        // appeared where there was none. The check of `m_rollingPlayerId` keeps the user's own
        // roll from sounding twice.
        if (g->lastRollBy && !m_rollingPlayerId && (newRoller || diceAppeared)) {
            LudoSoundService::instance().playRollDice();
            startRolling(*g->lastRollBy);
        }
        // Before the minimum time is over this is skipped, and the roll timer makes the decision
        // instead.
        if (m_rollingPlayerId && m_rollMinElapsed && (newDice != oldDice || turnChanged || actionFinished))
            endRollingNow();
        // Evaluated after the roll may have ended above. While dice still roll the marker waits,
        // and `endRollingNow` schedules it.
        if (turnChanged && m_displayedTurn != g->turnPlayerId && !m_rollingPlayerId)
            scheduleTurnSwitch();
    }
    // Stored only after the comparisons, which need the earlier state; it is a full copy because
    // the cubit's own game gets replaced.
    if (running)
        m_previous = *g;
    m_previousBusy = st.isActionInProgress;
    emit changed();
}
