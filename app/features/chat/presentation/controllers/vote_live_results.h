#pragma once
// The room vote's running totals: one snapshot as the server pushes it, the share and percentage
// of each answer, and the one holder of the latest snapshot of the vote in progress.

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

struct VoteLiveResultsData {
    QString id;
    QString question;
    QString createdBy;
    qint64 yes = 0;
    qint64 no = 0;
    qint64 notInterested = 0;
    qint64 totalVoters = 0;

    // None when the event breaks the rules (a count, "totalVoters" or "totalParticipants" that is
    // present but not a number, or "results" that is not a map).
    static std::optional<VoteLiveResultsData> fromEvent(const QJsonObject& event);

    bool operator==(const VoteLiveResultsData&) const = default;
};

namespace vote_results {
// count over totalVoters, or over 1 when nobody has voted yet; may exceed 1.
double share(qint64 count, qint64 totalVoters);
// The share in percent, rounded half away from zero.
qint64 percent(qint64 count, qint64 totalVoters);
} // namespace vote_results

class VoteLiveResultsHolder : public QObject {
    Q_OBJECT
public:
    static VoteLiveResultsHolder& instance();

    // A new vote: its results start empty, and results of any other vote are dropped from now on.
    void startVote(const QString& voteId);
    // A "vote:results" event: kept unless its id is empty or another vote is in progress. The first
    // results kept without a started vote make their vote the one in progress.
    void updateFromEvent(const QJsonObject& event);
    void clear();

    std::optional<QString> voteId() const { return m_voteId; }
    std::optional<VoteLiveResultsData> results() const { return m_results; }

signals:
    void resultsChanged();

private:
    std::optional<QString> m_voteId;
    std::optional<VoteLiveResultsData> m_results;
};
