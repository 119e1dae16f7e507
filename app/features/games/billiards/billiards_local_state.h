#pragma once
// The rules state of a game against the computer, and the frozen game a minimised screen resumes
// from.

#include "features/games/billiards/billiards_game_model.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <set>

struct BilliardsLocalState {
    QList<int> pocketedNumbers;
    bool humanTurn = true;
    QString phase = QStringLiteral("break"); // "break", "aiming", "ballInHand", "nominatePocket", "simulating", "finished"
    std::optional<QString> humanGroup;
    std::optional<QString> computerGroup;
    bool ballInHand = false;
    std::optional<int> nominatedPocket;
    std::optional<QString> lastFoul; // a foul text, or the reason the game ended
    std::optional<QString> winner;   // "human" or "computer"

    // Optional fields keep their old value when not given; clearFoul and clearPocket win over any
    // value given for the foul or the pocket. Turn and groups change only through a whole new state.
    struct Changes {
        std::optional<bool> ballInHand;
        std::optional<QString> lastFoul;
        std::optional<int> nominatedPocket;
        std::optional<QString> phase;
        std::optional<QList<int>> pocketedNumbers;
        std::optional<QString> winner;
        bool clearFoul = false;
        bool clearPocket = false;

        Changes& withBallInHand(bool v) { ballInHand = v; return *this; }
        Changes& withLastFoul(const QString& v) { lastFoul = v; return *this; }
        Changes& withNominatedPocket(int v) { nominatedPocket = v; return *this; }
        Changes& withPhase(const QString& v) { phase = v; return *this; }
        Changes& withPocketedNumbers(const QList<int>& v) { pocketedNumbers = v; return *this; }
        Changes& withWinner(const QString& v) { winner = v; return *this; }
        Changes& withClearFoul() { clearFoul = true; return *this; }
        Changes& withClearPocket() { clearPocket = true; return *this; }
    };
    BilliardsLocalState copyWith(const Changes& c) const;

    bool operator==(const BilliardsLocalState&) const = default;
};

struct BilliardsPocketedBallSnapshot {
    int number = 0;
    int pocketId = 0;
    bool operator==(const BilliardsPocketedBallSnapshot&) const = default;
};

struct BilliardsLocalSnapshot {
    QList<BilliardsBallModel> snapshotBalls;
    BilliardsLocalState snapshotState;
    bool shotInProgress = false;
    bool breakPending = true;
    bool finishSoundPlayed = false;
    std::optional<int> firstHitNumber;
    bool railAfterContact = false;
    std::set<int> railTouchedNumbers;
    QList<BilliardsPocketedBallSnapshot> pocketedThisShot;
    std::set<int> pocketedBeforeShot;
    double settledSeconds = 0;

    bool operator==(const BilliardsLocalSnapshot&) const = default;
};

inline BilliardsLocalState BilliardsLocalState::copyWith(const Changes& c) const
{
    BilliardsLocalState s = *this;
    if (c.ballInHand)
        s.ballInHand = *c.ballInHand;
    if (c.lastFoul)
        s.lastFoul = c.lastFoul;
    if (c.nominatedPocket)
        s.nominatedPocket = c.nominatedPocket;
    if (c.phase)
        s.phase = *c.phase;
    if (c.pocketedNumbers)
        s.pocketedNumbers = *c.pocketedNumbers;
    if (c.winner)
        s.winner = c.winner;
    if (c.clearFoul)
        s.lastFoul.reset();
    if (c.clearPocket)
        s.nominatedPocket.reset();
    return s;
}
