#include "features/games/ludo/ludo_board_item.h"

#include "features/games/ludo/ludo_art.h"
#include "features/games/ludo/ludo_screen_model.h"
#include "features/games/ludo/ludo_sound_service.h"

#include "core/widgets/assets.h"
#include "core/widgets/fonts.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr double kGroupOffset = 14; // board units

// Offsets of pawns that share one cell, in board units.
QPointF groupOffset(int i, int n)
{
    static const QList<QList<QPointF>> fixed{
        {{0, 0}},
        {{-14, 0}, {14, 0}},
        {{-14, -14}, {14, -14}, {0, 14}},
        {{-14, -14}, {14, -14}, {-14, 14}, {14, 14}},
    };
    if (n <= 4)
        return fixed[n - 1][i];
    const double a = double(i) / n * 2 * std::numbers::pi;
    return {kGroupOffset * std::cos(a), kGroupOffset * std::sin(a)};
}

// Pictures are read once per run; a missing one stays a null image and the fallback is drawn.
const QImage& picture(const QString& asset)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(asset);
    if (it == cache.end())
        it = cache.insert(asset, QImage(Assets::filePath(asset)));
    return *it;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

LudoBoardItem::LudoBoardItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    LudoSoundService::instance().initialize();
    m_playback = std::make_unique<LudoMovePlayback>(
        [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); },
        LudoSoundService::instance(), [this] { redraw(); });
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &LudoBoardItem::tickFrames);
}

LudoBoardItem::~LudoBoardItem()
{
    m_playback.reset();
    LudoSoundService::instance().dispose();
}

void LudoBoardItem::setModel(LudoScreenModel* model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &LudoScreenModel::changed, this, &LudoBoardItem::onModelChanged);
    emit modelChanged();
    onModelChanged();
}

void LudoBoardItem::onModelChanged()
{
    const LudoGameModel* game = m_model ? m_model->game() : nullptr;
    if (game) {
        if (!m_started) {
            m_started = true;
            m_playback->start(*game, m_model->movementToPlay());
        } else {
            m_playback->update(*game, m_model->movementToPlay());
            updateShake(*game);
        }
    }
    emit layoutChanged();
    redraw();
}

void LudoBoardItem::redraw()
{
    retarget();
    tickFrames();
    update();
}

// Every pawn whose place changed slides from where it is drawn now; a pawn seen for the first
// time appears at once.
void LudoBoardItem::retarget()
{
    const QList<Pawn> targets = fractionPawns();
    const qint64 now = ludo_art::now();
    QHash<QString, Slide> next;
    for (const Pawn& p : targets) {
        const QPointF to(p.x, p.y);
        const auto old = m_slides.constFind(p.key);
        if (old == m_slides.cend()) {
            next.insert(p.key, {to, to, p.size, p.size, now - kSlideMs});
            continue;
        }
        if (old->to == to && old->toSize == p.size) {
            next.insert(p.key, *old);
            continue;
        }
        const double t = slideProgress(now - old->startedAt);
        const QPointF from(lerp(old->from.x(), old->to.x(), t), lerp(old->from.y(), old->to.y(), t));
        next.insert(p.key, {from, to, lerp(old->fromSize, old->toSize, t), p.size, now});
    }
    m_slides = std::move(next);
}

void LudoBoardItem::updateShake(const LudoGameModel& game)
{
    const std::optional<qint64> dice = game.diceValue ? game.diceValue : game.lastDice;
    if (!dice || dice == m_lastDice)
        return;
    m_lastDice = dice;
    if (game.availableMoves.isEmpty())
        return;
    m_shaking.clear();
    for (const LudoPlayerModel& player : game.players) {
        for (const LudoPieceModel& piece : player.pieces) {
            if (m_model->canSelectPiece(player.userId, piece.index))
                m_shaking.insert(LudoMovePlayback::pieceKey(player.userId, piece.index));
        }
    }
    if (!m_shaking.isEmpty())
        m_shakeStartedAt = ludo_art::now();
}

void LudoBoardItem::stopShake()
{
    m_shaking.clear();
    update();
}

void LudoBoardItem::tickFrames()
{
    const qint64 now = ludo_art::now();
    const bool sliding = std::any_of(m_slides.cbegin(), m_slides.cend(),
                                     [now](const Slide& s) { return now - s.startedAt < kSlideMs; });
    if (sliding || !m_shaking.isEmpty()) {
        if (!m_frames.isActive())
            m_frames.start();
        update();
    } else if (m_frames.isActive()) {
        m_frames.stop();
        update(); // the last frame lands exactly on the targets
    }
}

double LudoBoardItem::shakeOffset(qint64 elapsedMs)
{
    // The controller runs forwards and backwards again over the same time, over and over.
    const qint64 phase = elapsedMs % (2 * kShakeMs);
    const double c = phase < kShakeMs ? double(phase) / kShakeMs : 2 - double(phase) / kShakeMs;
    const double e = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(c);
    return std::sin(2 * std::numbers::pi * c) * kShakeAmplitude * e;
}

bool LudoBoardItem::hasLayout() const
{
    const LudoGameModel* game = m_model ? m_model->game() : nullptr;
    return game && game->layout && !game->layout->coordinates().isEmpty();
}

QRectF LudoBoardItem::boardRect() const
{
    const double side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QList<LudoBoardItem::Pawn> LudoBoardItem::pawns() const
{
    return toItem(fractionPawns());
}

QList<LudoBoardItem::Pawn> LudoBoardItem::drawnPawns() const
{
    QList<Pawn> pawns = fractionPawns();
    const qint64 now = ludo_art::now();
    for (Pawn& p : pawns) {
        const auto s = m_slides.constFind(p.key);
        if (s == m_slides.cend() || s->to != QPointF(p.x, p.y))
            continue; // not laid out yet: drawn where it belongs
        const double t = slideProgress(now - s->startedAt);
        p.x = lerp(s->from.x(), s->to.x(), t);
        p.y = lerp(s->from.y(), s->to.y(), t);
        p.size = lerp(s->fromSize, s->toSize, t);
    }
    pawns = toItem(pawns);
    if (!m_shaking.isEmpty()) {
        const double shake = shakeOffset(now - m_shakeStartedAt);
        for (Pawn& p : pawns) {
            if (m_shaking.contains(p.key))
                p.y += shake;
        }
    }
    return pawns;
}

double LudoBoardItem::slideProgress(qint64 elapsedMs)
{
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(double(elapsedMs) / kSlideMs, 0.0, 1.0));
}

QList<LudoBoardItem::Pawn> LudoBoardItem::toItem(QList<Pawn> pawns) const
{
    const QRectF square = boardRect();
    for (Pawn& p : pawns) {
        p.x = square.left() + p.x * square.width();
        p.y = square.top() + p.y * square.height();
        p.size *= square.width();
    }
    return pawns;
}

// Centres as fractions of the board square and sizes as fractions of its side, so that a pawn's
// slide does not depend on the size the board is drawn at.
QList<LudoBoardItem::Pawn> LudoBoardItem::fractionPawns() const
{
    QList<Pawn> collected;
    if (!hasLayout())
        return collected;
    const LudoGameModel& game = *m_model->game();
    const LudoBoardLayout& layout = *game.layout;
    for (const LudoPlayerModel& player : game.players) {
        for (const LudoPieceModel& piece : player.pieces) {
            const QString key = LudoMovePlayback::pieceKey(player.userId, piece.index);
            const std::optional<int> held = m_playback->overrideFor(key);
            const std::optional<int> cellId = held ? held : piece.displayCell();
            const auto cell = cellId ? layout.cell(*cellId) : std::nullopt;
            if (!cell)
                continue;
            Pawn p;
            p.key = key;
            p.picture = ludo_art::pawnAsset(player.color, piece.index);
            p.ownerId = player.userId;
            p.pieceIndex = piece.index;
            p.cellId = *cellId;
            p.x = (cell->x - layout.minLeft()) / layout.boardWidth();
            // Raised above the cell's centre, as a pawn standing on it.
            p.y = (cell->y - 0.35 * cell->height / 2 - layout.minTop()) / layout.boardHeight();
            p.selectable = m_model->canSelectPiece(player.userId, piece.index);
            collected.append(p);
        }
    }
    // Pawns sharing a cell are drawn smaller, side by side; groups in order of first appearance.
    QList<int> cells;
    QHash<int, QList<int>> groups;
    for (int i = 0; i < collected.size(); ++i) {
        if (!groups.contains(collected[i].cellId))
            cells.append(collected[i].cellId);
        groups[collected[i].cellId].append(i);
    }
    QList<Pawn> placed;
    for (int cell : cells) {
        const QList<int>& members = groups[cell];
        const int n = int(members.size());
        for (int k = 0; k < n; ++k) {
            Pawn p = collected[members[k]];
            const QPointF off = groupOffset(k, n);
            p.size = (n == 1 ? 1.0 : 0.75) / 15 * kPawnScale;
            p.x += off.x() / layout.boardWidth();
            p.y += off.y() / layout.boardHeight();
            placed.append(p);
        }
    }
    return placed;
}

void LudoBoardItem::paint(QPainter* painter)
{
    if (!hasLayout())
        return;
    const LudoGameModel& game = *m_model->game();
    const QRectF square = boardRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    paintBoard(painter, game, square);
    for (const Pawn& p : drawnPawns()) {
        const QRectF r(p.x - p.size / 2, p.y - p.size / 2, p.size, p.size);
        const QImage& image = picture(p.picture);
        if (!image.isNull()) {
            // Fitted inside its square, keeping the picture's proportions.
            const QSizeF fitted = image.size().scaled(r.size().toSize(), Qt::KeepAspectRatio);
            painter->drawImage(QRectF(r.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
            continue;
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFFE0E0E0));
        painter->drawEllipse(r);
        painter->setPen(QPen(QColor(0xFFE53935), std::max(1.5, p.size / 12)));
        const QRectF mark = r.adjusted(p.size * 0.3, p.size * 0.3, -p.size * 0.3, -p.size * 0.3);
        painter->drawLine(mark.topLeft(), mark.bottomRight());
        painter->drawLine(mark.topRight(), mark.bottomLeft());
    }
}

void LudoBoardItem::paintBoard(QPainter* painter, const LudoGameModel& game, const QRectF& square)
{
    const LudoBoardLayout& layout = *game.layout;
    auto toScreen = [&](double x, double y, double w, double h) {
        return QRectF(square.left() + (x - layout.minLeft()) / layout.boardWidth() * square.width(),
                      square.top() + (y - layout.minTop()) / layout.boardHeight() * square.height(),
                      w * square.width() / layout.boardWidth(), h * square.height() / layout.boardHeight());
    };
    const QImage& board = picture(ludo_art::kBoardAsset);
    if (board.isNull()) {
        painter->fillRect(square, QColor(0xFF9E9E9E));
        painter->setPen(Qt::white);
        painter->drawText(square, Qt::AlignCenter, QString::fromUtf8("تعذر تحميل لوحة اللعبة"));
    } else {
        // Scaled once per size: the shake redraws the board at every frame.
        if (m_scaledBoard.size() != square.size().toSize())
            m_scaledBoard = board.scaled(square.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter->drawImage(square.topLeft(), m_scaledBoard);
    }

    // Winner badges, only while a game of three or four is still running.
    if (game.maxPlayers >= 3 && !game.isFinished()) {
        for (int i = 0; i < game.winners.size(); ++i) {
            const LudoPlayerModel* p = game.player(game.winners[i]);
            if (!p)
                continue;
            const auto home = std::find_if(layout.homeAreas().cbegin(), layout.homeAreas().cend(),
                                           [p](const LudoArea& a) { return a.color.toLower() == p->color.toLower(); });
            if (home == layout.homeAreas().cend())
                continue;
            const QRectF r = toScreen(home->x, home->y, home->width, home->height);
            painter->fillRect(r, QColor(0, 0, 0, 138));
            const QImage& badge = picture(i == 0 ? QStringLiteral("assets/images/ludo/win1.png")
                                                 : QStringLiteral("assets/images/ludo/win2.png"));
            if (!badge.isNull()) {
                const QSizeF fitted = QSizeF(badge.size()).scaled(r.size() * 0.6, Qt::KeepAspectRatio);
                painter->drawImage(QRectF(r.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), badge);
            }
        }
    }

    const QFont base = painter->font();
    for (const LudoPlayerModel& p : game.players) {
        painter->setFont(base);
        // The name, shrunk as a whole (never enlarged) to fit its cell.
        if (const auto label = ludo_cells::nameLabel(p.color); label && layout.cell(*label)) {
            const LudoCellCoordinate c = *layout.cell(*label);
            const QRectF r = toScreen(c.left(), c.top(), c.width, c.height);
            QFont f = painter->font();
            f.setPixelSize(14);
            f.setBold(true);
            const QFontMetricsF metrics(f);
            const QString name = p.name.simplified();
            const double scale = std::min({1.0, r.width() / std::max(1.0, metrics.horizontalAdvance(name)),
                                           r.height() / std::max(1.0, metrics.height())});
            painter->save();
            painter->translate(r.center());
            painter->scale(scale, scale);
            painter->setFont(f);
            painter->setPen(QColor(0xFF212121));
            const QRectF natural(-r.width() / 2 / scale, -r.height() / 2 / scale, r.width() / scale, r.height() / scale);
            painter->drawText(natural, Qt::AlignCenter, metrics.elidedText(name, Qt::ElideRight, natural.width()));
            painter->restore();
        }
        const auto area = std::find_if(layout.scoreAreas().cbegin(), layout.scoreAreas().cend(),
                                       [&p](const LudoArea& a) { return a.color.toLower() == p.color.toLower(); });
        if (area == layout.scoreAreas().cend())
            continue;
        const QRectF r = toScreen(area->x, area->y, area->width, area->height);
        const double h = r.height();
        QColor fill = LudoScreenModel::colorFor(p.color);
        fill.setAlphaF(0.55f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(r, h * 0.25, h * 0.25);
        QFont points = painter->font();
        points.setPixelSize(std::max(1, int(std::lround(0.7 * h))));
        points.setBold(true);
        QFont trophy = points;
        trophy.setFamily(Fonts::kEmojiFamily);
        trophy.setPixelSize(std::max(1, int(std::lround(0.6 * h))));
        const QString text = LudoScreenModel::compactNumber(p.ludoPoints);
        const QString cup = QString::fromUtf8("🏆");
        const double textWidth = QFontMetricsF(points).horizontalAdvance(text);
        const double cupWidth = QFontMetricsF(trophy).horizontalAdvance(cup);
        double x = r.center().x() - (textWidth + 0.15 * h + cupWidth) / 2;
        painter->setPen(Qt::white);
        painter->setFont(points);
        painter->drawText(QRectF(x, r.top(), textWidth, h), Qt::AlignCenter, text);
        x += textWidth + 0.15 * h;
        painter->setFont(trophy);
        painter->drawText(QRectF(x, r.top(), cupWidth, h), Qt::AlignCenter, cup);
    }
}

void LudoBoardItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    emit squareChanged();
}

void LudoBoardItem::mousePressEvent(QMouseEvent* event)
{
    const QList<Pawn> all = drawnPawns();
    // The topmost pawn under the tap; only the user's movable pawns answer.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const QRectF r(it->x - it->size / 2, it->y - it->size / 2, it->size, it->size);
        if (!r.contains(event->position()))
            continue;
        if (it->selectable) {
            stopShake();
            m_model->tapPiece(it->ownerId, it->pieceIndex);
            event->accept();
            return;
        }
        break;
    }
    event->ignore();
}
