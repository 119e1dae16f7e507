/*
 * Draws the ludo board and its pawns from the game held by the screen model and turns presses on
 * pawns into taps on that model. Each model change is passed to the move playback, which can put a
 * pawn on another cell than the game says while a move runs and asks for repaints itself. pawns()
 * merges both sources into pixel positions, and painting and hit testing both use it, so a press
 * meets the pawns where they are drawn. Layout coordinates are in board units and are scaled to
 * the largest centred square.
 */
#include "features/games/ludo/ludo_board_item.h"

#include "features/games/ludo/ludo_screen_model.h"
#include "features/games/ludo/ludo_sound_service.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

#include <cmath>
#include <numbers>

namespace {

// Applied to a fifteenth of the board's side, so a pawn alone on its cell is wider than that
// fifteenth.
constexpr double kPawnScale = 1.35;
constexpr double kGroupOffset = 14; // board units

// Offsets of pawns that share one cell, in board units.
QPointF groupOffset(int i, int n)
{
    // Indexed by n - 1, then by i, so n must be at least 1 and i below n; pawns() only calls with
    // groups that have a member.
    static const QList<QList<QPointF>> fixed{
        {{0, 0}},
        {{-14, 0}, {14, 0}},
        {{-14, -14}, {14, -14}, {0, 14}},
        {{-14, -14}, {14, -14}, {-14, 14}, {14, 14}},
    };
    if (n <= 4)
        return fixed[n - 1][i];
    // Five or more pawns stand evenly on a circle: with n = 8 and i = 2 the angle is a quarter
    // turn and the offset is about (0, 14).
    const double a = double(i) / n * 2 * std::numbers::pi;
    return {kGroupOffset * std::cos(a), kGroupOffset * std::sin(a)};
}

// The cell's fill by the kind the server gives it; the layout alone decides the picture.
QColor cellColor(const LudoCellCoordinate& cell)
{
    const QString type = cell.type.value_or(QString()).toLower();
    if (type == QLatin1String("safe"))
        return QColor(0xFFD7CCC8);
    if (type == QLatin1String("home") || type == QLatin1String("goal"))
        return QColor(0xFFFFE082);
    return QColor(0xFFFAFAFA);
}

} // namespace

LudoBoardItem::LudoBoardItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    LudoSoundService::instance().initialize();
    // The item is the context of each single shot, so steps still waiting when it is destroyed are
    // dropped instead of calling into a dead object.
    m_playback = std::make_unique<LudoMovePlayback>(
        [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); },
        LudoSoundService::instance(), [this] { update(); });
}

LudoBoardItem::~LudoBoardItem()
{
    // The playback was given the sound service by reference, so it goes first, while the service
    // is still initialized.
    m_playback.reset();
    LudoSoundService::instance().dispose();
}

void LudoBoardItem::setModel(LudoScreenModel* model)
{
    if (m_model == model)
        return;
    // Without this the former model would go on driving the playback and repaints of this item.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &LudoScreenModel::changed, this, &LudoBoardItem::onModelChanged);
    emit modelChanged();
    // The new model may already hold a game and will not announce it again, so it is taken up at
    // once; a null model clears the picture the same way.
    onModelChanged();
}

void LudoBoardItem::onModelChanged()
{
    const LudoGameModel* game = m_model ? m_model->game() : nullptr;
    if (game) {
        // Only the first game this item sees goes to start(); the flag is never cleared, so each
        // later change goes to update(), also after the model was swapped.
        if (!m_started) {
            m_started = true;
            m_playback->start(*game, m_model->movementToPlay());
        } else {
            m_playback->update(*game, m_model->movementToPlay());
        }
    }
    // Sent without a game as well, so that a view bound to hasLayout also learns that the layout
    // has gone.
    emit layoutChanged();
    update();
}

bool LudoBoardItem::hasLayout() const
{
    const LudoGameModel* game = m_model ? m_model->game() : nullptr;
    return game && game->layout && !game->layout->coordinates().isEmpty();
}

QRectF LudoBoardItem::boardRect() const
{
    // An item of 400 by 300 gives a square of side 300 that starts at x = 50, y = 0.
    const double side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

// Works in two passes: the first finds each pawn's cell and its centre as a fraction of the board,
// the second groups pawns by cell and turns the fractions into item pixels. The order of the
// result is both the drawing order and, reversed, the order in which a press is tested.
QList<LudoBoardItem::Pawn> LudoBoardItem::pawns() const
{
    QList<Pawn> collected;
    if (!hasLayout())
        return collected;
    const LudoGameModel& game = *m_model->game();
    const LudoBoardLayout& layout = *game.layout;
    const QRectF square = boardRect();
    for (const LudoPlayerModel& player : game.players) {
        for (const LudoPieceModel& piece : player.pieces) {
            const QString key = LudoMovePlayback::pieceKey(player.userId, piece.index);
            // A cell set by the playback wins over the one in the game, so a moving pawn is shown
            // on its way and not already at its goal.
            const std::optional<int> cellId = m_playback->overrideFor(key) ? m_playback->overrideFor(key) : piece.displayCell();
            const auto cell = cellId ? layout.cell(*cellId) : std::nullopt;
            // Pieces without a cell, or with one the layout does not list, are left out.
            if (!cell)
                continue;
            Pawn p;
            p.key = key;
            p.ownerId = player.userId;
            p.pieceIndex = piece.index;
            p.cellId = *cellId;
            p.color = LudoScreenModel::colorFor(player.color);
            // Subtracting the smallest left edge lets a layout begin at any coordinate, not just
            // at 0.
            p.x = (cell->x - layout.minLeft()) / layout.boardWidth();
            // Raised above the cell's centre, as a pawn standing on it.
            p.y = (cell->y - 0.35 * cell->height / 2 - layout.minTop()) / layout.boardHeight();
            p.selectable = m_model->canSelectPiece(player.userId, piece.index);
            collected.append(p);
        }
    }
    // Pawns sharing a cell are drawn smaller, side by side.
    QList<int> cells;
    // The hash has no dependable order, so the separate list keeps the cells as first met;
    // otherwise overlapping pawns could swap places between repaints.
    QHash<int, QList<int>> groups;
    for (int i = 0; i < collected.size(); ++i) {
        if (!groups.contains(collected[i].cellId))
            cells.append(collected[i].cellId);
        groups[collected[i].cellId].append(i);
    }
    // A square of 600 pixels gives 600 / 15 * 1.35 = 54 pixels for a lone pawn and 40.5 for one
    // that shares its cell.
    const double base = square.width() / 15 * kPawnScale;
    QList<Pawn> placed;
    for (int cell : cells) {
        const QList<int>& members = groups[cell];
        const int n = int(members.size());
        for (int k = 0; k < n; ++k) {
            Pawn p = collected[members[k]];
            const QPointF off = groupOffset(k, n);
            p.size = n == 1 ? base : 0.75 * base;
            // The offset is in board units and becomes a fraction first: 14 units on a board 600
            // wide, shown in a 300 pixel square, shift the pawn by 7 pixels.
            p.x = square.left() + (p.x + off.x() / layout.boardWidth()) * square.width();
            p.y = square.top() + (p.y + off.y() / layout.boardHeight()) * square.height();
            placed.append(p);
        }
    }
    return placed;
}

void LudoBoardItem::paint(QPainter* painter)
{
    // Also guards the dereferences below, since hasLayout() is true only with a model, a game and
    // a layout.
    if (!hasLayout())
        return;
    const LudoGameModel& game = *m_model->game();
    const LudoBoardLayout& layout = *game.layout;
    const QRectF square = boardRect();
    // Maps a board rectangle, given by its top left corner and size, to item pixels; x and y are
    // scaled separately because the board's width and height may differ.
    auto toScreen = [&](double x, double y, double w, double h) {
        return QRectF(square.left() + (x - layout.minLeft()) / layout.boardWidth() * square.width(),
                      square.top() + (y - layout.minTop()) / layout.boardHeight() * square.height(),
                      w * square.width() / layout.boardWidth(), h * square.height() / layout.boardHeight());
    };
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(square, QColor(0xFFF3EBDD));
    for (const LudoArea& home : layout.homeAreas()) {
        const QRectF r = toScreen(home.x, home.y, home.width, home.height);
        painter->fillRect(r, LudoScreenModel::colorFor(home.color));
        painter->setBrush(QColor(255, 255, 255, 235));
        painter->setPen(Qt::NoPen);
        painter->drawRoundedRect(r.adjusted(r.width() * 0.12, r.height() * 0.12, -r.width() * 0.12, -r.height() * 0.12), 8, 8);
    }
    painter->setPen(QPen(QColor(0xFF9E9E9E), 1));
    for (const LudoCellCoordinate& c : layout.coordinates()) {
        if (c.id >= 94 && c.id <= 97)
            continue; // name cells carry only the player's name
        const QRectF r = toScreen(c.left(), c.top(), c.width, c.height);
        const bool start = c.type.value_or(QString()).toLower() == QLatin1String("start");
        painter->setBrush(start ? QColor(0xFFEEEEEE) : cellColor(c));
        if (start)
            painter->drawEllipse(r.adjusted(2, 2, -2, -2));
        else
            painter->drawRect(r);
    }
    // Winner marks, only while a game of three or four is still running.
    if (game.maxPlayers >= 3 && !game.isFinished()) {
        // The position in the list is the place shown, so a winner who is no longer among the
        // players is skipped without moving the others up.
        for (int i = 0; i < game.winners.size(); ++i) {
            const LudoPlayerModel* p = game.player(game.winners[i]);
            if (!p)
                continue;
            for (const LudoArea& home : layout.homeAreas()) {
                if (home.color.toLower() != p->color.toLower())
                    continue;
                const QRectF r = toScreen(home.x, home.y, home.width, home.height);
                painter->fillRect(r, QColor(0, 0, 0, 140));
                painter->setPen(Qt::white);
                QFont f = painter->font();
                f.setPixelSize(int(r.height() * 0.3));
                painter->setFont(f);
                painter->drawText(r, Qt::AlignCenter, QString::number(i + 1));
                break;
            }
        }
    }
    for (const LudoPlayerModel& p : game.players) {
        // The name is drawn only if the colour has a name cell and this layout contains it; the
        // score below does not depend on that.
        if (const auto label = ludo_cells::nameLabel(p.color); label && layout.cell(*label)) {
            const LudoCellCoordinate c = *layout.cell(*label);
            const QRectF r = toScreen(c.left(), c.top(), c.width, c.height);
            QFont f = painter->font();
            // The lower bound keeps text legible on a tiny board and the size above zero, as QFont
            // requires.
            f.setPixelSize(std::max(8, int(r.height() * 0.6)));
            f.setBold(true);
            painter->setFont(f);
            painter->setPen(QColor(0xFF212121));
            painter->drawText(r, Qt::AlignCenter, QFontMetrics(f).elidedText(p.name, Qt::ElideRight, int(r.width())));
        }
        for (const LudoArea& area : layout.scoreAreas()) {
            if (area.color.toLower() != p.color.toLower())
                continue;
            const QRectF r = toScreen(area.x, area.y, area.width, area.height);
            QColor fill = LudoScreenModel::colorFor(p.color);
            fill.setAlpha(150);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(r, 6, 6);
            QFont f = painter->font();
            f.setPixelSize(std::max(8, int(r.height() * 0.7)));
            painter->setFont(f);
            painter->setPen(Qt::white);
            painter->drawText(r, Qt::AlignCenter, LudoScreenModel::compactNumber(p.ludoPoints) + QStringLiteral(" 🏆"));
            break;
        }
    }
    // Pawns come last so that they cover cells, names and scores.
    for (const Pawn& p : pawns()) {
        const QRectF r(p.x - p.size / 2, p.y - p.size / 2, p.size, p.size);
        painter->setPen(QPen(p.selectable ? QColor(Qt::white) : p.color.darker(160), p.selectable ? 3 : 1.5));
        painter->setBrush(p.color);
        painter->drawEllipse(r.adjusted(p.size * 0.15, p.size * 0.05, -p.size * 0.15, -p.size * 0.05));
        painter->setBrush(p.color.lighter(140));
        painter->drawEllipse(QRectF(p.x - p.size * 0.15, p.y - p.size * 0.35, p.size * 0.3, p.size * 0.3));
    }
}

void LudoBoardItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The square depends on the item's size, so views that place things by it must read it again.
    emit squareChanged();
}

void LudoBoardItem::mousePressEvent(QMouseEvent* event)
{
    // A local copy, so the loop does not depend on what tapPiece() changes in the model. The hit
    // area is the pawn's full square, a little larger than the ellipse drawn.
    const QList<Pawn> all = pawns();
    // The topmost pawn under the tap; only the user's movable pawns answer.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const QRectF r(it->x - it->size / 2, it->y - it->size / 2, it->size, it->size);
        if (!r.contains(event->position()))
            continue;
        if (it->selectable) {
            m_model->tapPiece(it->ownerId, it->pieceIndex);
            event->accept();
            return;
        }
        // The search ends at the topmost pawn hit, so one that cannot move shields a movable one
        // beneath it.
        break;
    }
    // An ignored press is offered to the items below the board.
    event->ignore();
}
