/*
 * Draws the billiards table and joins the game engine to Qt Quick: timer ticks advance the engine,
 * mouse events become drags and taps in table units, and engine callbacks come back as signals.
 * New, resumed and online games all pass through start, which replaces the engine and wires its
 * clock, scheduler and sounds. Painting copies cached pictures of the table and balls and draws
 * the aim guide fresh on top. Engine time and frame time come from the same clock, in
 * microseconds. The sound service is created on first need and may be shared with another table.
 */
#include "features/games/billiards/billiards_table_item.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtGui/QStyleHints>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace {

// The ball colours of the set: 1-7 and 9-15 share them in order, the 8 is black.
QColor ballColour(int number)
{
    // Index 0 is the cue ball's off-white, 1 to 7 are the shared colours and 8 is black.
    static const QColor colours[] = {QColor(0xF5, 0xF1, 0xE6), QColor(0xF2, 0xC2, 0x1B), QColor(0x1F, 0x4E, 0xC9),
                                     QColor(0xD3, 0x2F, 0x2F), QColor(0x6A, 0x3D, 0xA8), QColor(0xF2, 0x7A, 0x1A),
                                     QColor(0x1E, 0x8C, 0x45), QColor(0x8E, 0x24, 0x2A), QColor(0x15, 0x15, 0x15)};
    if (number <= 8)
        return colours[std::max(0, number)];
    // A stripe takes the colour of the solid eight below it: 11 gives index 3, red. Numbers above
    // 15 are held at index 7.
    return colours[std::min(number - 8, 7)];
}

QString groupText(const std::optional<QString>& g)
{
    return g.value_or(QString());
}

} // namespace

BilliardsTableItem::BilliardsTableItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    // The sounds hang on the item's own signals, so the engine knows nothing of the sound service.
    // Mute is tested at each signal and so takes effect from the next sound.
    connect(this, &BilliardsTableItem::collisionSound, this, [this](double i) { if (!m_muted) sounds().playCollision(i); });
    connect(this, &BilliardsTableItem::cushionSound, this, [this](double i) { if (!m_muted) sounds().playCushion(i); });
    connect(this, &BilliardsTableItem::pocketSound, this, [this] { if (!m_muted) sounds().playPocket(); });
    connect(this, &BilliardsTableItem::shotSound, this, [this] { if (!m_muted) sounds().playShot(); });
    connect(this, &BilliardsTableItem::finishSound, this, [this] { if (!m_muted) sounds().playFinish(); });
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    // About 60 ticks a second. The timer is only configured here; setRunning starts it.
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &BilliardsTableItem::frame);
    // The clock has to run before the first game is built, because the engine gets its time from
    // it.
    m_clock.start();
    newComputerGame();
}

BilliardsTableItem::~BilliardsTableItem() = default;

void BilliardsTableItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Loaded while the screen opens, so the first shot is heard.
    sounds();
}

void BilliardsTableItem::setSoundsFrom(BilliardsTableItem* table)
{
    // A table naming itself as its source would make sharedSounds call itself without end.
    if (table == m_soundsFrom || table == this)
        return;
    // This matters only until the table has its service: sharedSounds keeps the first one it
    // obtains, and componentComplete already asks for it.
    m_soundsFrom = table;
    emit soundsFromChanged();
}

BilliardsSoundService& BilliardsTableItem::sounds()
{
    return *sharedSounds();
}

const std::shared_ptr<BilliardsSoundService>& BilliardsTableItem::sharedSounds()
{
    // Asking the other table makes it create its service if it has none yet, so both end up with
    // the same one. Shared ownership keeps it alive when either table goes.
    if (!m_sounds && m_soundsFrom)
        m_sounds = m_soundsFrom->sharedSounds();
    if (!m_sounds) {
        // The service gets a clock of its own, owned by the lambda. It may outlive this table
        // through sharing, so it must not read m_clock.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_sounds = std::make_shared<BilliardsSoundService>(&makeMpvBilliardsSoundPlayer,
                                                           [clock] { return clock->nsecsElapsed() / 1000; });
        m_sounds->initialize();
    }
    return m_sounds;
}

void BilliardsTableItem::setDifficulty(int level)
{
    // Clamping keeps the later cast to BilliardsAiDifficulty within its three levels. The current
    // game is not told; startComputer reads the value for the next one.
    level = std::clamp(level, 0, 2);
    if (level == m_difficulty)
        return;
    m_difficulty = level;
    emit difficultyChanged();
}

void BilliardsTableItem::setRunning(bool running)
{
    // The timer itself is the running state, so there is no separate flag to keep in step.
    if (running == m_frames.isActive())
        return;
    if (running) {
        // Restarting the frame time keeps a pause out of the game: after ten stopped seconds the
        // first tick would otherwise advance the engine by ten seconds at once.
        m_lastFrameMicros = m_clock.nsecsElapsed() / 1000;
        m_frames.start();
    } else {
        m_frames.stop();
    }
    emit runningChanged();
}

void BilliardsTableItem::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    emit mutedChanged();
}

void BilliardsTableItem::newComputerGame()
{
    startComputer({}, std::nullopt);
}

void BilliardsTableItem::resume(const BilliardsLocalSnapshot& snapshot)
{
    // The balls are passed as the starting list and the whole snapshot goes along in the options.
    // The level is taken from this item, so it must be set before.
    startComputer(snapshot.snapshotBalls, snapshot);
}

void BilliardsTableItem::startComputer(QList<BilliardsBallModel> balls, std::optional<BilliardsLocalSnapshot> resume)
{
    BilliardsGameOptions options;
    // A plain cast: the enum's values must run 0, 1, 2 in the order of the levels.
    options.difficulty = BilliardsAiDifficulty(m_difficulty);
    options.resumeSnapshot = std::move(resume);
    start(std::move(balls), BilliardsPlayMode::computer, std::move(options));
}

void BilliardsTableItem::startOnline(const BilliardsGameModel& game, BilliardsGameOptions options)
{
    // The match's own table measures override any that came in with the options.
    options.tableConfig = game.tableConfig;
    start(game.balls, BilliardsPlayMode::online, std::move(options));
}

std::optional<BilliardsLocalSnapshot> BilliardsTableItem::snapshot() const
{
    if (!m_game)
        return std::nullopt;
    return m_game->captureLocalSnapshot();
}

void BilliardsTableItem::start(QList<BilliardsBallModel> balls, BilliardsPlayMode mode, BilliardsGameOptions options)
{
    // The old game is told to go while it still exists; it is destroyed only when m_game is
    // assigned below.
    if (m_game)
        m_game->remove();
    BilliardsSoundCallbacks sounds;
    // The callbacks hold a bare this, which is fine as the item owns the game. The local variable
    // hides the sounds() method inside this function.
    sounds.collision = [this](double i) { emit collisionSound(i); };
    sounds.cushion = [this](double i) { emit cushionSound(i); };
    sounds.pocket = [this] { emit pocketSound(); };
    sounds.shot = [this] { emit shotSound(); };
    sounds.finish = [this] { emit finishSound(); };
    BilliardsEngineServices services;
    services.monotonicMicros = [this] { return m_clock.nsecsElapsed() / 1000; };
    services.schedule = [this](int delayMs, std::function<void()> task) {
        // Each delayed task gets a timer that is a child of the item, so pending tasks disappear
        // with it.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [timer, task = std::move(task)] {
            // Deletion is deferred because the running lambda belongs to the timer's connection;
            // deleting the timer directly would destroy the task while it runs.
            timer->deleteLater();
            task();
        });
        timer->start(delayMs);
        // The game may cancel a task that has already run. The guarded pointer is null once its
        // timer is deleted, and the cancel then does nothing.
        return BilliardsEngineServices::Cancel([guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
    };
    m_game = std::make_unique<BilliardsGame>(std::move(balls), mode, sounds, services, std::move(options));
    // The listener is in place before load, so a state change during loading is reported too.
    m_game->setLocalStateListener([this](const BilliardsLocalState&) { emit localStateChanged(); });
    m_game->load();
    // A press begun on the old game must not go on in the new one. With m_pressAt empty, the
    // coming moves and release are ignored.
    m_pressAt.reset();
    m_dragging = false;
    // Another table size needs other pictures.
    m_cacheZoom = 0;
    // Sent whatever the engine reported, since all the state getters now read a different game.
    emit localStateChanged();
    update();
}

void BilliardsTableItem::frame()
{
    const qint64 now = m_clock.nsecsElapsed() / 1000;
    // The step is the measured time in seconds, not the nominal 16 ms, so balls keep their speed
    // when ticks come late. A gap of 20000 microseconds gives 0.02.
    const double dt = double(now - m_lastFrameMicros) / 1e6;
    m_lastFrameMicros = now;
    if (m_game)
        m_game->update(dt);
    update();
}

// This getter and those below read the engine's current state on each call. Without a game they
// give empty, false or -1.
QString BilliardsTableItem::phase() const { return m_game ? m_game->localState().phase : QString(); }
bool BilliardsTableItem::humanTurn() const { return m_game && m_game->localState().humanTurn; }
QString BilliardsTableItem::humanGroup() const { return m_game ? groupText(m_game->localState().humanGroup) : QString(); }
QString BilliardsTableItem::computerGroup() const
{
    return m_game ? groupText(m_game->localState().computerGroup) : QString();
}
QString BilliardsTableItem::lastFoul() const { return m_game ? groupText(m_game->localState().lastFoul) : QString(); }
QString BilliardsTableItem::winner() const { return m_game ? groupText(m_game->localState().winner) : QString(); }
QList<int> BilliardsTableItem::pocketedNumbers() const { return m_game ? m_game->localState().pocketedNumbers : QList<int>(); }
int BilliardsTableItem::nominatedPocket() const
{
    // Pocket 0 is a real pocket, so "none chosen" has to be -1; foulLine tests for exactly that.
    return m_game ? m_game->localState().nominatedPocket.value_or(-1) : -1;
}

QPointF BilliardsTableItem::toTable(QPointF itemPoint) const
{
    // Table coordinates have their origin at the item's centre. In an item of 1000 by 500 with
    // zoom 50, the point (600, 250) becomes (2, 0).
    const double zoom = BilliardsGame::zoomFor(size(), m_game ? m_game->table() : BilliardsTableConfig::defaultTable());
    // An item without a size has no usable zoom, and dividing by it would give meaningless
    // coordinates.
    if (zoom <= 0)
        return {};
    return (itemPoint - QPointF(width() / 2, height() / 2)) / zoom;
}

QPointF BilliardsTableItem::toItem(QPointF tablePoint) const
{
    const double zoom = BilliardsGame::zoomFor(size(), m_game ? m_game->table() : BilliardsTableConfig::defaultTable());
    // The exact inverse of toTable: (2, 0) at zoom 50 lands on (600, 250) in the same item. Both
    // must use the same zoom and centre, or balls would be drawn away from where they can be
    // touched.
    return tablePoint * zoom + QPointF(width() / 2, height() / 2);
}

void BilliardsTableItem::mousePressEvent(QMouseEvent* event)
{
    // Nothing reaches the engine yet, as only the following moves tell a tap from a drag.
    // Accepting the press makes Qt deliver those moves and the release here.
    m_pressAt = event->position();
    m_dragging = false;
    event->accept();
}

void BilliardsTableItem::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !m_game)
        return;
    if (!m_dragging) {
        // Small jitter stays a tap. With a start distance of 10, moving 6 across and 5 down makes
        // 11 and begins a drag.
        if ((event->position() - *m_pressAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        m_dragging = true;
        // The drag starts from the pressed point, not from where the threshold was crossed, so the
        // first pixels of movement still count in the update below.
        m_game->onDragStart(toTable(*m_pressAt));
    }
    m_game->onDragUpdate(toTable(event->position()));
    // Asked for here as well, so the aim follows the pointer even while the frame timer is
    // stopped.
    update();
}

void BilliardsTableItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_game && m_pressAt) {
        // A tap is passed on only at release, so a press that turned into a drag is never taken as
        // one too.
        if (m_dragging)
            m_game->onDragEnd();
        else
            m_game->onTapDown(toTable(event->position()));
    }
    m_pressAt.reset();
    m_dragging = false;
    update();
}

void BilliardsTableItem::refreshCaches(double zoom)
{
    // The caches are made in physical pixels to stay sharp on scaled displays: 1000 by 500 at a
    // ratio of 1.5 gives 1500 by 750.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * dpr).toSize();
    // Both tests are needed: the item can grow in one direction without changing the zoom, and a
    // new display ratio changes only the pixel count. start sets the cached zoom to 0, which paint
    // never passes, to force a rebuild.
    if (zoom == m_cacheZoom && m_tableCache.size() == pixels)
        return;
    m_cacheZoom = zoom;
    ++m_cacheRebuilds;
    m_tableCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_tableCache.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted on it.
    m_tableCache.fill(Qt::transparent);
    {
        // The inner block ends this painter before the picture is used.
        QPainter p(&m_tableCache);
        p.setRenderHint(QPainter::Antialiasing);
        // The same centre and scale as toItem, so the cached table lines up with the balls drawn
        // over it.
        p.translate(width() / 2, height() / 2);
        p.scale(zoom, zoom);
        paintTable(&p);
    }
    m_ballSprites.clear();
    // Balls are drawn three percent larger than the engine's radius. This radius is in item units,
    // as the sprite painter is not scaled by the zoom.
    const double radius = m_game->table().ballRadius * 1.03 * zoom;
    // Two spare pixels leave room for the smoothed edge. A radius of 10 at ratio 2 gives 40 plus
    // 2, so 42 pixels.
    const int side = int(std::ceil(2 * radius * dpr)) + 2;
    for (int number = 0; number <= 15; ++number) {
        QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(dpr);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing);
        // The side is in physical pixels but the painter works in item units: 42 pixels at ratio 2
        // put the centre at 10.5.
        p.translate(side / (2 * dpr), side / (2 * dpr));
        paintBall(&p, number, radius);
        m_ballSprites.insert(number, sprite);
    }
}

void BilliardsTableItem::paint(QPainter* painter)
{
    if (!m_game)
        return;
    // Times the painting, cache rebuilds included; the result is stored at the end and left
    // untouched by the early returns.
    QElapsedTimer timer;
    timer.start();
    const double zoom = BilliardsGame::zoomFor(size(), m_game->table());
    if (zoom <= 0)
        return;
    refreshCaches(zoom);
    painter->drawImage(QPointF(0, 0), m_tableCache);
    // Sprites land on fractional positions and at any angle, where plain sampling would look
    // jagged.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& ball : m_game->balls()) {
        if (ball.pocketed)
            continue;
        const QImage& sprite = m_ballSprites[ball.number];
        const QSizeF half = QSizeF(sprite.size()) / sprite.devicePixelRatio() / 2;
        painter->save();
        // Moving first and rotating second turns the picture around the ball's own centre; the
        // image is then drawn back by half its size.
        painter->translate(toItem(ball.display));
        // The picture turns with the ball.
        painter->rotate(ball.angle * 180 / M_PI);
        painter->drawImage(QPointF(-half.width(), -half.height()), sprite);
        painter->restore();
    }
    // The guide is drawn directly in table units and last, so it lies over the balls. It is not
    // cached because it changes with each drag.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(width() / 2, height() / 2);
    painter->scale(zoom, zoom);
    paintAimGuide(painter);
    painter->restore();
    m_lastPaintMicros = timer.nsecsElapsed() / 1000;
}

void BilliardsTableItem::paintTable(QPainter* p) const
{
    const BilliardsTableConfig& t = m_game->table();
    // Wooden frame over the whole table, then the cushions' cloth, then the playing cloth.
    const QRectF outer(-t.width / 2, -t.height / 2, t.width, t.height);
    QLinearGradient wood(outer.topLeft(), outer.bottomLeft());
    wood.setColorAt(0, QColor(0x7A, 0x45, 0x20));
    wood.setColorAt(1, QColor(0x4E, 0x2A, 0x12));
    p->setPen(Qt::NoPen);
    p->setBrush(wood);
    p->drawRoundedRect(outer, 0.5, 0.5);
    p->setBrush(QColor(0x0B, 0x5E, 0x3A));
    // These edges are fixed numbers in table units, while the frame and pockets come from the
    // table's configuration, so a change to either has to be checked against the other.
    p->drawRect(QRectF(QPointF(-9.23, -4.35), QPointF(9.23, 4.35)));
    QRadialGradient cloth(QPointF(0, 0), t.width / 2);
    cloth.setColorAt(0, QColor(0x1C, 0x9A, 0x5C));
    cloth.setColorAt(1, QColor(0x12, 0x7A, 0x48));
    p->setBrush(cloth);
    p->drawRect(QRectF(QPointF(-8.87, -3.99), QPointF(8.87, 3.99)));
    // Head string and foot spot, as printed on the cloth.
    p->setPen(QPen(QColor(255, 255, 255, 60), 0.03));
    p->drawLine(QPointF(-5.15, -3.99), QPointF(-5.15, 3.99));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(255, 255, 255, 90));
    p->drawEllipse(QPointF(2.75, 0), 0.06, 0.06);
    // Pockets come last because they cover parts of the frame and cloth.
    for (const auto& pocket : t.pockets) {
        p->setBrush(QColor(0x10, 0x10, 0x10));
        p->drawEllipse(QPointF(pocket.x, pocket.y), t.pocketRadius, t.pocketRadius);
    }
}

void BilliardsTableItem::paintBall(QPainter* p, int number, double r) const
{
    p->save();
    const QColor colour = ballColour(number);
    const bool stripe = number >= 9;
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), r, r);
    p->setPen(Qt::NoPen);
    // A striped ball starts off-white and gets its colour as a band; a solid one is filled at
    // once.
    p->setBrush(stripe ? QColor(0xF5, 0xF1, 0xE6) : colour);
    p->drawPath(circle);
    if (stripe) {
        p->save();
        // The band is as wide as the ball, but at its upper and lower edge the circle is narrower,
        // about 0.84 of the radius to each side. The clip cuts off the corners.
        p->setClipPath(circle);
        p->setBrush(colour);
        p->drawRect(QRectF(-r, -r * 0.55, 2 * r, r * 1.1));
        p->restore();
    }
    // The cue ball is number 0 and gets neither disc nor digits.
    if (number > 0) {
        p->setBrush(QColor(0xFA, 0xFA, 0xFA));
        p->drawEllipse(QPointF(0, 0), r * 0.48, r * 0.48);
        p->setPen(QColor(0x15, 0x15, 0x15));
        QFont font;
        font.setPixelSize(64);
        font.setBold(true);
        p->setFont(font);
        // Text at a readable pixel size, scaled down to the ball.
        p->save();
        // The 96-unit text box shrinks to one radius. With a radius of 12 the scale is 0.125, so
        // the 64-pixel font comes out 8 pixels high.
        p->scale(r / 96, r / 96);
        p->drawText(QRectF(-48, -48, 96, 96), Qt::AlignCenter, QString::number(number));
        p->restore();
    }
    // A soft highlight so the balls read as spheres.
    QRadialGradient shine(QPointF(-r * 0.35, -r * 0.35), r);
    // Light near the upper left, clear halfway so the ball's colour shows, and darker toward the
    // far edge.
    shine.setColorAt(0, QColor(255, 255, 255, 110));
    shine.setColorAt(0.5, QColor(255, 255, 255, 0));
    shine.setColorAt(1, QColor(0, 0, 0, 70));
    p->setPen(Qt::NoPen);
    p->setBrush(shine);
    p->drawPath(circle);
    p->restore();
}

void BilliardsTableItem::paintAimGuide(QPainter* p) const
{
    const BilliardsTableConfig& t = m_game->table();
    // The rings mark the pockets to choose from. They come before the aiming checks, so they show
    // even when no shot is being aimed.
    if (m_game->needsPocketNomination()) {
        QColor ring(0xFF, 0xD3, 0x4F);
        ring.setAlphaF(0.78);
        p->setPen(QPen(ring, 0.07));
        p->setBrush(Qt::NoBrush);
        for (const auto& pocket : t.pockets)
            p->drawEllipse(QPointF(pocket.x, pocket.y), 0.72, 0.72);
    }
    const auto cue = m_game->ball(0);
    // Without power there is no direction worth showing. The last two tests also guard the uses of
    // cue below, which would fail on a missing ball.
    if (!m_game->isAiming() || m_game->aimPower() <= 0 || !cue || cue->pocketed)
        return;
    // Unit vector of the aim: angle 0 points right, and since y grows downward a quarter turn
    // points down.
    const QPointF u(std::cos(m_game->aimAngle()), std::sin(m_game->aimAngle()));
    const double d = m_game->firstCollisionDistance(cue->position, u);
    // The line ends at the first collision along the aim, and the circle of one ball radius there
    // shows the cue ball's place at contact.
    const QPointF end = cue->position + u * d;
    QColor line(Qt::white);
    line.setAlphaF(0.82);
    p->setPen(QPen(line, 0.035));
    p->drawLine(cue->position, end);
    QColor contact(0xF7, 0xC9, 0x48);
    contact.setAlphaF(0.32);
    p->setPen(QPen(contact, 0.055));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(end, t.ballRadius, t.ballRadius);
    // The cue behind the ball, pulled back further the harder the shot.
    p->save();
    p->translate(cue->position);
    // The extra half turn makes the positive x axis point away from the target, so the stick can
    // be laid out with simple positive numbers.
    p->rotate((m_game->aimAngle() + M_PI) * 180 / M_PI);
    // The gap from the ball's centre to the tip is 0.72 at half power and 1.08 at full power.
    const double back = 0.36 + 0.72 * m_game->aimPower();
    QLinearGradient wood(QPointF(back, 0), QPointF(back + 6.1, 0));
    // Stops are fractions of the 6.1 length, so the pale tip and blue band take up only about the
    // first 0.3 units.
    wood.setColorAt(0, QColor(0xF3, 0xE2, 0xC0));
    wood.setColorAt(0.03, QColor(0x3A, 0x7B, 0xD5));
    wood.setColorAt(0.05, QColor(0xD8, 0xB0, 0x78));
    wood.setColorAt(0.7, QColor(0xA0, 0x62, 0x2D));
    wood.setColorAt(1, QColor(0x2B, 0x1A, 0x10));
    QPainterPath stick;
    // The stick widens from 0.1 at the tip to 0.22 at the far end.
    stick.moveTo(back, -0.05);
    stick.lineTo(back + 6.1, -0.11);
    stick.lineTo(back + 6.1, 0.11);
    stick.lineTo(back, 0.05);
    stick.closeSubpath();
    p->setPen(Qt::NoPen);
    p->setBrush(wood);
    p->drawPath(stick);
    p->restore();
    // Power bar in the bottom left corner of the cloth.
    const QRectF bar(t.minX + 0.55, t.maxY - 0.42, 3.2, 0.18);
    p->setBrush(QColor(0, 0, 0, 115));
    p->drawRoundedRect(bar, 0.09, 0.09);
    // The colours span the whole bar, not just the filled part, so the colour at the fill's end
    // shows the strength: half power ends in amber.
    QLinearGradient power(bar.topLeft(), bar.topRight());
    power.setColorAt(0, QColor(0x54, 0xDF, 0x91));
    power.setColorAt(0.5, QColor(0xFF, 0xC3, 0x4C));
    power.setColorAt(1, QColor(0xEF, 0x53, 0x50));
    p->setBrush(power);
    // The fill is the power's share of 3.2, so 0.5 gives 1.6. It stays inside the bar as long as
    // the power is at most 1.
    p->drawRoundedRect(QRectF(bar.topLeft(), QSizeF(3.2 * m_game->aimPower(), 0.18)), 0.09, 0.09);
}
