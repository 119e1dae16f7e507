/*
 * Builds a BilliardsGame whose clock, scheduler, sounds and state reports all end in fields that a
 * test reads or drives. The constructor wires them up and loads the game; a test then steps
 * frames, which move the clock and the game together, and calls runTasks for the work the engine
 * scheduled. Neither triggers the other: frames leave the queue waiting, and a task's delay is
 * only recorded.
 */
#pragma once
// A billiards engine with a hand-driven clock and scheduler, a seeded random source and counted
// sounds, for the engine's tests.

#include "features/games/billiards/billiards_game.h"

#include <QtCore/QList>

#include <cmath>
#include <functional>
#include <memory>

struct BilliardsTestTable {
    struct Task {
        int delayMs = 0;
        std::function<void()> run;
        bool cancelled = false;
    };

    qint64 clockMicros = 1'000'000;
    QList<std::shared_ptr<Task>> tasks;
    QList<double> collisions;
    QList<double> cushions;
    int pockets = 0;
    int shots = 0;
    int finishes = 0;
    QList<BilliardsLocalState> states;
    std::unique_ptr<BilliardsGame> game;

    // The callbacks capture this table, so it has to stay at one address while the game lives.
    BilliardsTestTable(QList<BilliardsBallModel> balls, BilliardsPlayMode mode = BilliardsPlayMode::computer,
                       BilliardsGameOptions options = {}, std::shared_ptr<BilliardsRandomSource> random = nullptr)
    {
        BilliardsSoundCallbacks sounds;
        sounds.collision = [this](double i) { collisions.append(i); };
        sounds.cushion = [this](double i) { cushions.append(i); };
        sounds.pocket = [this] { ++pockets; };
        sounds.shot = [this] { ++shots; };
        sounds.finish = [this] { ++finishes; };
        BilliardsEngineServices services;
        services.monotonicMicros = [this] { return clockMicros; };
        // The queue and the cancel function share the task, so cancelling only sets a flag and
        // stays valid after the task has left the queue.
        services.schedule = [this](int delayMs, std::function<void()> run) {
            auto task = std::make_shared<Task>(Task{delayMs, std::move(run), false});
            tasks.append(task);
            return BilliardsEngineServices::Cancel([task] { task->cancelled = true; });
        };
        services.random = random ? random : std::make_shared<BilliardsRandomSource>(7u);
        game = std::make_unique<BilliardsGame>(std::move(balls), mode, sounds, services, std::move(options));
        game->setLocalStateListener([this](const BilliardsLocalState& s) { states.append(s); });
        game->load();
    }

    // Runs the pending tasks that are not cancelled, in order; returns how many ran.
    int runTasks()
    {
        int ran = 0;
        while (!tasks.isEmpty()) {
            // Taken out before it runs, as a task may schedule others; those are appended and run
            // in this same call.
            auto task = tasks.takeFirst();
            if (task->cancelled)
                continue;
            task->run();
            ++ran;
        }
        return ran;
    }

    int pendingTasks() const
    {
        int n = 0;
        for (const auto& t : tasks)
            n += t->cancelled ? 0 : 1;
        return n;
    }

    // Advances frames of 1/60 s (the clock with them) until the shot is judged; false on time-out.
    bool runUntilJudged(double maxSeconds = 30)
    {
        // The default of 30 seconds gives 1800 frames, with the check after each one.
        for (int frame = 0; frame < int(maxSeconds * 60); ++frame) {
            frames(1);
            if (!game->localShotActive())
                return true;
        }
        return false;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Rounded up from 16666.67, so 60 frames advance the clock by 1000020 microseconds. It
            // moves first, so the update sees the new time.
            clockMicros += 16667;
            game->update(1.0 / 60.0);
        }
    }

    QPointF at(int number) const { return game->ball(number)->position; }
};

inline BilliardsBallModel ballAt(int number, double x, double y, bool pocketed = false)
{
    return {number, x, y, 0, 0, pocketed};
}

inline double angleTo(QPointF from, QPointF to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}
