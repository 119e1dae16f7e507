#pragma once
// The billiards table on screen: owns a table engine for a game against the computer, advances it
// on a frame timer, paints the table, balls and aim guide from the engine's state, and turns the
// pointer into table units for aiming, placing the cue ball and calling a pocket.

#include "features/games/billiards/billiards_game.h"
#include "features/games/billiards/billiards_sound_service.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <memory>
#include <optional>

class BilliardsTableItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // 0 easy, 1 medium, 2 hard; used by the next new game.
    Q_PROPERTY(int difficulty READ difficulty WRITE setDifficulty NOTIFY difficultyChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY localStateChanged)
    Q_PROPERTY(bool humanTurn READ humanTurn NOTIFY localStateChanged)
    Q_PROPERTY(QString humanGroup READ humanGroup NOTIFY localStateChanged)
    Q_PROPERTY(QString computerGroup READ computerGroup NOTIFY localStateChanged)
    Q_PROPERTY(QString lastFoul READ lastFoul NOTIFY localStateChanged)
    Q_PROPERTY(QString winner READ winner NOTIFY localStateChanged)
    Q_PROPERTY(QList<int> pocketedNumbers READ pocketedNumbers NOTIFY localStateChanged)
    // The called pocket of the eight, -1 for none.
    Q_PROPERTY(int nominatedPocket READ nominatedPocket NOTIFY localStateChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // Silences the table's sounds.
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    // The table whose sounds this one plays: the screen's tables share one set of players.
    Q_PROPERTY(BilliardsTableItem* soundsFrom READ soundsFrom WRITE setSoundsFrom NOTIFY soundsFromChanged)
public:
    explicit BilliardsTableItem(QQuickItem* parent = nullptr);
    ~BilliardsTableItem() override;

    int difficulty() const { return m_difficulty; }
    void setDifficulty(int level);
    QString phase() const;
    bool humanTurn() const;
    QString humanGroup() const;
    QString computerGroup() const;
    QString lastFoul() const;
    QString winner() const;
    QList<int> pocketedNumbers() const;
    int nominatedPocket() const;
    bool running() const { return m_frames.isActive(); }
    void setRunning(bool running);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    BilliardsTableItem* soundsFrom() const { return m_soundsFrom; }
    void setSoundsFrom(BilliardsTableItem* table);
    // Made and loaded on first use, or taken from soundsFrom.
    BilliardsSoundService& sounds();

    // A fresh rack against the computer, the human breaking.
    Q_INVOKABLE void newComputerGame();
    // The same game continued in a new engine, as after a minimised screen comes back.
    void resume(const BilliardsLocalSnapshot& snapshot);
    std::optional<BilliardsLocalSnapshot> snapshot() const;
    // An online game's table: the server's balls and table, the user's moves going through the
    // given rules and callbacks. Replaces any engine before.
    void startOnline(const BilliardsGameModel& game, BilliardsGameOptions options);

    // Table units of a point of the item, and back.
    QPointF toTable(QPointF itemPoint) const;
    QPointF toItem(QPointF tablePoint) const;
    BilliardsGame* game() const { return m_game.get(); }
    // How long the last paint took, in microseconds.
    qint64 lastPaintMicros() const { return m_lastPaintMicros; }
    // How often the cached table and ball pictures were drawn afresh.
    int cacheRebuilds() const { return m_cacheRebuilds; }

    void paint(QPainter* painter) override;

signals:
    void difficultyChanged();
    void localStateChanged();
    void runningChanged();
    void mutedChanged();
    void soundsFromChanged();
    // Sound cues for whoever plays them; intensities in 0..1.
    void collisionSound(double intensity);
    void cushionSound(double intensity);
    void pocketSound();
    void shotSound();
    void finishSound();

protected:
    void componentComplete() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void start(QList<BilliardsBallModel> balls, BilliardsPlayMode mode, BilliardsGameOptions options);
    void startComputer(QList<BilliardsBallModel> balls, std::optional<BilliardsLocalSnapshot> resume);
    void frame();
    void paintTable(QPainter* p) const;
    void paintBall(QPainter* p, int number, double radius) const;
    // The table and the balls drawn once per size, then copied every frame.
    void refreshCaches(double zoom);
    void paintAimGuide(QPainter* p) const;
    const std::shared_ptr<BilliardsSoundService>& sharedSounds();

    std::shared_ptr<BilliardsSoundService> m_sounds;
    QPointer<BilliardsTableItem> m_soundsFrom;
    bool m_muted = false;
    std::unique_ptr<BilliardsGame> m_game;
    int m_difficulty = 1;
    QTimer m_frames;
    QElapsedTimer m_clock;
    qint64 m_lastFrameMicros = 0;
    qint64 m_lastPaintMicros = 0;
    QImage m_tableCache;
    QHash<int, QImage> m_ballSprites;
    double m_cacheZoom = 0;
    int m_cacheRebuilds = 0;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};
