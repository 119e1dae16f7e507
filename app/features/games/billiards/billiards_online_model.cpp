/*
 * Turns the shared holder's state into page properties and table updates, and page actions into
 * holder calls. A stateChanged signal runs onState, which skips an unchanged state, passes the
 * game to syncEngine, hands on a new shot start or snapshot, shows a message and then signals the
 * page. syncEngine builds the table's online engine when needed, and the callbacks set in
 * createEngine carry shots, cue placement and pocket choice back to the holder. The table and the
 * holder may arrive in either order. m_quietOnDispose decides whether closing the screen still
 * sends a viewer leave.
 */
#include "features/games/billiards/billiards_online_model.h"

#include "core/constants/api_url.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/games/billiards/billiards_screen_model.h"
#include "features/root/root_providers.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

#include <cmath>

namespace {

// One shot brings many snapshots, so the tick is part of the key: shot "a" at tick 12 gives
// "a:12", which differs from "a:13", while the same pair seen again is skipped.
QString snapshotKey(const BilliardsSnapshotModel& s)
{
    return s.shotId + QLatin1Char(':') + QString::number(s.tick);
}

} // namespace

BilliardsOnlineModel::BilliardsOnlineModel(QObject* parent) : QObject(parent)
{
    // Keeps the shot-clock rings and reconnect countdowns moving between the server's records.
    m_refresh.setInterval(250);
    connect(&m_refresh, &QTimer::timeout, this, &BilliardsOnlineModel::refresh);
    m_refresh.start();
}

BilliardsOnlineModel::~BilliardsOnlineModel() = default;

void BilliardsOnlineModel::setCubit(std::shared_ptr<BilliardsCubit> cubit)
{
    // Without the disconnect, changes in the old holder would keep running onState, which reads
    // the new one.
    if (m_cubit)
        disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit = std::move(cubit);
    // Forgetting the last state makes the onState below process the new holder's state even when
    // it equals the old one's.
    m_lastState.reset();
    if (m_cubit)
        connect(m_cubit.get(), &BilliardsCubit::stateChanged, this, &BilliardsOnlineModel::onState);
    onState();
}

void BilliardsOnlineModel::setIsMeeting(bool isMeeting)
{
    if (isMeeting == m_isMeeting)
        return;
    m_isMeeting = isMeeting;
    emit gameChanged();
    emit seatsChanged();
}

void BilliardsOnlineModel::setTable(BilliardsTableItem* table)
{
    if (table == m_table)
        return;
    m_table = table;
    // A record already synced to the old table would otherwise look unchanged in syncEngine and
    // might never reach the new one.
    m_lastSyncedGame.reset();
    emit tableChanged();
    if (m_cubit && ownChannel())
        syncEngine(m_cubit->state().game);
    emit gameChanged();
}

QString BilliardsOnlineModel::currentUserId(bool isMeeting)
{
    const auto& session = MainUserSession::instance();
    const auto& record = isMeeting ? session.meetingUser : session.user;
    return record ? record->id : QString();
}

bool BilliardsOnlineModel::ownChannel() const
{
    // The holder serves room and meeting alike, so its state counts here only while its latest
    // channel is this page's.
    return m_cubit && m_cubit->state().lastIsMeeting == m_isMeeting;
}

std::optional<BilliardsGameModel> BilliardsOnlineModel::ownGame() const
{
    if (!ownChannel())
        return std::nullopt;
    return m_cubit->state().game;
}

bool BilliardsOnlineModel::sawOrNotFinished(const BilliardsGameModel& game) const
{
    // A finished record counts only if this model saw the match active, so a page opened after the
    // end shows no match instead of an old result.
    return !game.isFinished() || m_sawActiveMatch;
}

QString BilliardsOnlineModel::view() const
{
    // Loading alone does not hide a game: once a record is present, the page stays on it during a
    // reload.
    if (!ownChannel() || (m_cubit->state().isLoading && !m_cubit->state().game))
        return QStringLiteral("syncing");
    const auto game = m_cubit->state().game;
    if (!game || !sawOrNotFinished(*game))
        return QStringLiteral("noMatch");
    if (game->isLobby())
        return QStringLiteral("lobby");
    // A record without balls gives no table to show yet.
    if (!m_table || !m_table->game() || m_table->game()->mode() != BilliardsPlayMode::online)
        return QStringLiteral("syncing");
    return QStringLiteral("play");
}

bool BilliardsOnlineModel::actionInProgress() const { return m_cubit && m_cubit->state().isActionInProgress; }

bool BilliardsOnlineModel::isParticipant() const
{
    const auto game = ownGame();
    return game && game->playerById(currentUserId(m_isMeeting)).has_value();
}

bool BilliardsOnlineModel::matchAvailable() const
{
    const auto game = ownGame();
    return game && sawOrNotFinished(*game);
}

QString BilliardsOnlineModel::welcomeSubtitle() const
{
    if (!matchAvailable())
        return QStringLiteral("العب ضد شخص من الموجودين في الغرفة");
    // matchAvailable has just confirmed a game, so ownGame can be dereferenced here.
    if (ownGame()->isLobby())
        return QStringLiteral("مباراة بانتظار اللاعب الثاني");
    return QStringLiteral("مباراة قائمة — يمكنك اللعب أو المشاهدة");
}

QString BilliardsOnlineModel::lobbyText() const
{
    return isParticipant() ? QStringLiteral("تم حجز مقعدك. تبدأ المباراة فور انضمام اللاعب الثاني.")
                           : QStringLiteral("يوجد مقعد متاح. انضم لتبدأ المباراة مباشرة.");
}

int BilliardsOnlineModel::reconnectSeconds(std::optional<qint64> deadline, qint64 nowMs)
{
    if (!deadline)
        return 0;
    // Dividing as double keeps the fraction for ceil: 4200 ms left gives 5, a deadline 3000 ms
    // past gives -3 and is held at 0, and 30000 ms is held at 20.
    const double seconds = std::ceil(double(*deadline - nowMs) / 1000.0);
    return int(std::clamp(seconds, 0.0, 20.0));
}

QVariantList BilliardsOnlineModel::seats() const
{
    const auto game = ownGame();
    const QString me = currentUserId(m_isMeeting);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<int> pocketed;
    if (game) {
        for (const auto& b : game->balls) {
            if (b.pocketed)
                pocketed.append(b.number);
        }
    }
    QVariantList out;
    // Both seats are listed even when a player is missing, with a dash for the name and zero
    // points. p points into the local copy of the game, so it must not be kept beyond this call.
    for (int i = 0; i < 2; ++i) {
        const BilliardsPlayerModel* p = game && i < game->players.size() ? &game->players.at(i) : nullptr;
        const QString group = p ? p->group.value_or(QString()) : QString();
        const bool turn = p && game->turnPlayerId == p->userId;
        const bool away = p && !p->isConnected;
        qint64 clockMs = 0;
        // An elapsed or absent clock leaves 0, so the page is not handed a negative time.
        if (turn && game->shotClockEndsAt && *game->shotClockEndsAt - now >= 1)
            clockMs = *game->shotClockEndsAt - now;
        QString name = QStringLiteral("—");
        if (p)
            name = p->userId == me ? QStringLiteral("أنت") : p->name;
        out.append(QVariantMap{
            {QStringLiteral("present"), p != nullptr},
            {QStringLiteral("name"), name},
            {QStringLiteral("status"), away ? QStringLiteral("عودة خلال %1ث").arg(reconnectSeconds(p->reconnectDeadline, now))
                                            : BilliardsScreenModel::groupName(group)},
            {QStringLiteral("away"), away},
            {QStringLiteral("avatar"), p ? ApiUrl::remoteMediaUrl(p->avatar) : QString()},
            {QStringLiteral("points"), p ? p->billiardsPoints : 0},
            {QStringLiteral("turn"), turn},
            {QStringLiteral("me"), p && p->userId == me},
            {QStringLiteral("group"), group},
            {QStringLiteral("counterValue"), BilliardsScreenModel::counterValue(pocketed, group)},
            {QStringLiteral("counterAccessible"), BilliardsScreenModel::counterAccessibleName(pocketed, group)},
            {QStringLiteral("clockMs"), double(clockMs)},
        });
    }
    return out;
}

int BilliardsOnlineModel::viewersCount() const
{
    const auto game = ownGame();
    return game ? game->viewersCount : 0;
}

QString BilliardsOnlineModel::foulLine() const
{
    const auto game = ownGame();
    if (!game)
        return {};
    QStringList parts;
    if (game->lastFoul)
        parts.append(QStringLiteral("خطأ: ") + BilliardsScreenModel::foulName(*game->lastFoul));
    // Pocket ids are shown one higher than they are stored: id 2 reads as 3.
    if (game->nominatedPocket)
        parts.append(QStringLiteral("جيب الكرة 8: ") + QString::number(*game->nominatedPocket + 1));
    return parts.join(QStringLiteral("  •  "));
}

bool BilliardsOnlineModel::finished() const
{
    const auto game = ownGame();
    return game && game->isFinished() && m_sawActiveMatch;
}

bool BilliardsOnlineModel::won() const
{
    const auto game = ownGame();
    return game && game->winnerId && *game->winnerId == currentUserId(m_isMeeting);
}

QString BilliardsOnlineModel::finishTitle() const
{
    const auto game = ownGame();
    if (!game)
        return {};
    // Viewers get the winner's name, or a general word when winnerId matches no player; only
    // participants are told whether they won.
    if (!isParticipant()) {
        const auto winner = game->playerById(game->winnerId);
        return QStringLiteral("الفائز: ") + (winner ? winner->name : QStringLiteral("اللاعب"));
    }
    return won() ? QStringLiteral("فزت بالمباراة!") : QStringLiteral("انتهت المباراة");
}

QString BilliardsOnlineModel::finishReason() const
{
    const auto game = ownGame();
    return BilliardsScreenModel::finishReason(game ? game->finishReason.value_or(QString()) : QString());
}

bool BilliardsOnlineModel::canShoot(const std::optional<BilliardsGameModel>& game, const QString& userId)
{
    if (!game || !game->isActive())
        return false;
    if (userId.isEmpty() || !game->playerById(userId) || game->turnPlayerId != userId)
        return false;
    if (game->ballsMoving())
        return false;
    // With the ball in hand and not yet placed, the answer is yes whatever the phase says. Once it
    // is placed, the phase has to be "aiming" or "break".
    if (game->ballInHand && !game->cueBallPlaced)
        return true;
    return game->phase == QLatin1String("aiming") || game->phase == QLatin1String("break");
}

// Open only to the player on turn whose own group is fully pocketed. Ball 8 lies in neither range
// and does not count: a "solid" player with 1 to 7 down passes even while 9 to 15 are still on the
// table.
bool BilliardsOnlineModel::canNominatePocket(const std::optional<BilliardsGameModel>& game, const QString& userId)
{
    if (!game || userId.isEmpty() || !game->playerById(userId) || game->turnPlayerId != userId)
        return false;
    if (game->ballsMoving())
        return false;
    // The player was found above, so this lookup has a value; a player without a group yet cannot
    // nominate.
    const auto group = game->playerById(userId)->group;
    if (!group)
        return false;
    const bool solid = *group == QLatin1String("solid");
    for (const auto& b : game->balls) {
        const bool mine = solid ? (b.number >= 1 && b.number <= 7) : (b.number >= 9 && b.number <= 15);
        if (mine && !b.pocketed)
            return false;
    }
    return true;
}

void BilliardsOnlineModel::opened()
{
    // setCubit runs onState at once, so a state the holder already has reaches the page before the
    // two requests below.
    if (!m_cubit)
        setCubit(RootProviders::instance().get<BilliardsCubit>());
    if (!m_cubit)
        return;
    m_cubit->viewerJoin(m_isMeeting);
    m_cubit->requestState(m_isMeeting);
}

void BilliardsOnlineModel::requestState()
{
    if (m_cubit)
        m_cubit->requestState(m_isMeeting);
}

void BilliardsOnlineModel::create()
{
    // A press while the holder reports another action in progress is dropped, not queued.
    if (m_cubit && !actionInProgress())
        m_cubit->createOnlineGame(m_isMeeting);
}

void BilliardsOnlineModel::join()
{
    if (m_cubit && !actionInProgress())
        m_cubit->joinOnlineGame(m_isMeeting);
}

bool BilliardsOnlineModel::closeNeedsConfirmation(bool onlinePage) const
{
    const auto game = ownGame();
    return onlinePage && game && game->isActive() && isParticipant();
}

void BilliardsOnlineModel::leave(bool onlinePage)
{
    // Once leave or minimizing has set the flag, further calls send nothing, so a leave goes out
    // at most once.
    if (!onlinePage || !m_cubit || m_quietOnDispose)
        return;
    // Asked before resetLocalState, because the answer is read from the holder's own game.
    if (isParticipant())
        m_cubit->leaveOnlineGame(m_isMeeting);
    else
        m_cubit->viewerLeave(m_isMeeting);
    m_quietOnDispose = true;
    m_cubit->resetLocalState();
}

void BilliardsOnlineModel::minimizing() { m_quietOnDispose = true; }

void BilliardsOnlineModel::disposed()
{
    m_refresh.stop();
    if (m_cubit && !m_quietOnDispose)
        m_cubit->viewerLeave(m_isMeeting);
    m_quietOnDispose = true;
}

void BilliardsOnlineModel::onState()
{
    if (!m_cubit)
        return;
    const BilliardsState& s = m_cubit->state();
    if (m_lastState && *m_lastState == s)
        return;
    // Shot starts and snapshots come many times a shot: they go to the table, not to the page.
    const bool pageChanges = !m_lastState || m_lastState->game != s.game || m_lastState->isLoading != s.isLoading
                             || m_lastState->lastIsMeeting != s.lastIsMeeting
                             || m_lastState->isActionInProgress != s.isActionInProgress;
    // Stored before the work below, so a nested stateChanged, should clearMessages cause one, is
    // compared with this state and not an older one.
    m_lastState = s;
    // A state of the other channel leaves the table alone, yet the page is still signalled below,
    // since view then turns to "syncing".
    if (s.lastIsMeeting == m_isMeeting) {
        // Runs before the shot and snapshot steps because it may create the engine they need.
        // Their keys are recorded even without an engine, so a shot start met too early is not
        // applied later.
        syncEngine(s.game);
        BilliardsGame* engine = m_table && m_table->game() && m_table->game()->mode() == BilliardsPlayMode::online
                                    ? m_table->game()
                                    : nullptr;
        const QString shotId = s.shotStarted ? billiards_json::asText(s.shotStarted->value(QStringLiteral("shotId"))) : QString();
        if (!shotId.isEmpty() && shotId != m_lastShotId) {
            m_lastShotId = shotId;
            if (engine)
                engine->applyRemoteShotStart(*s.shotStarted);
        }
        // Comes after the shot start, so when one state brings both, the engine learns of the shot
        // before its positions.
        if (s.snapshot && snapshotKey(*s.snapshot) != m_lastSnapshotKey) {
            m_lastSnapshotKey = snapshotKey(*s.snapshot);
            if (engine)
                engine->applySnapshot(*s.snapshot);
        }
        // An error takes precedence over an info message. Clearing after the toast keeps later
        // states from showing the same text again.
        const QString message = s.errorMessage.value_or(s.infoMessage.value_or(QString())).trimmed();
        if (!message.isEmpty()) {
            NavigationService::instance().showToast(message);
            m_cubit->clearMessages();
        }
    }
    // Signalled last, so that a page reading view finds the engine already in place.
    if (pageChanges) {
        emit gameChanged();
        emit seatsChanged();
    }
}

void BilliardsOnlineModel::syncEngine(const std::optional<BilliardsGameModel>& game)
{
    if (!game || game->balls.isEmpty() || game->isLobby())
        return;
    // Noted before the table check, so a match counts as seen even while no table is set.
    if (game->isActive())
        m_sawActiveMatch = true;
    if (!m_table)
        return;
    BilliardsGame* engine = m_table->game();
    // An engine of another mode or another table width cannot take this record and is replaced.
    if (!engine || engine->mode() != BilliardsPlayMode::online || engine->table().width != game->tableConfig.width) {
        createEngine(*game);
        // The new engine has received nothing yet, so the comparison below must not treat the
        // record as already synced.
        m_lastSyncedGame.reset();
        engine = m_table->game();
    }
    if (m_lastSyncedGame == game)
        return;
    engine->syncOnlineState(*game);
    m_lastSyncedGame = game;
}

void BilliardsOnlineModel::createEngine(const BilliardsGameModel& game)
{
    BilliardsGameOptions options;
    // The callbacks are handed to the table and can be called after this model is gone, so each
    // checks the guarded pointer first.
    const QPointer<BilliardsOnlineModel> self(this);
    // Each rule reads the holder's game at the moment the engine asks.
    const auto current = [self]() -> std::optional<BilliardsGameModel> {
        // A state of the other channel yields no game, which makes both rules below answer no.
        return self && self->m_cubit && self->ownChannel() ? self->m_cubit->state().game : std::nullopt;
    };
    options.canShootOnline = [self, current] { return self && canShoot(current(), currentUserId(self->m_isMeeting)); };
    options.canNominateOnline = [self, current] {
        return self && canNominatePocket(current(), currentUserId(self->m_isMeeting));
    };
    options.onOnlineCuePlaced = [self](double x, double y) {
        if (self && self->m_cubit)
            self->m_cubit->placeCueBall(self->m_isMeeting, x, y);
    };
    options.onOnlinePocketNominated = [self](int pocketId) {
        if (self && self->m_cubit)
            self->m_cubit->nominatePocket(pocketId, self->m_isMeeting);
    };
    options.onOnlineShoot = [self, current](double angle, double power) -> std::optional<QString> {
        const auto game = current();
        // Checked again at the moment of the shot, because the turn or phase may have changed
        // during aiming; nullopt means nothing was sent.
        if (!self || !game || !canShoot(game, currentUserId(self->m_isMeeting)))
            return std::nullopt;
        // The id is made here and goes both to the holder and back to the engine, so both know the
        // shot by the same id.
        const QString shotId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        self->m_cubit->shoot(game->id, self->m_isMeeting, shotId, angle, power);
        return shotId;
    };
    m_table->startOnline(game, std::move(options));
}

void BilliardsOnlineModel::refresh()
{
    const auto game = ownGame();
    // seats reads the current time on each call, so the signal alone moves the clock on. Without a
    // shot clock, or while balls move, the tick does nothing.
    if (game && !game->ballsMoving() && game->shotClockEndsAt)
        emit seatsChanged();
}
