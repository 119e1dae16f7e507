/*
 * Parses pushed vote totals, computes shares and percentages from them and holds the latest
 * snapshot. An event is checked as a whole before anything is stored, so a malformed one leaves
 * the previous totals in place. Each accepted change of the holder is announced by
 * resultsChanged(), and listeners then read the snapshot themselves.
 */
#include "features/chat/presentation/controllers/vote_live_results.h"

#include "core/functions/json_read.h"

#include <cmath>

namespace {

// A present number truncated to an integer, 0 when absent; none when present but not a number.
std::optional<qint64> countOf(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (json::isNullish(v))
        return 0;
    if (!v.isDouble())
        return std::nullopt;
    return json::toInt64(v);
}

} // namespace

std::optional<VoteLiveResultsData> VoteLiveResultsData::fromEvent(const QJsonObject& event)
{
    const QJsonValue resultsValue = event.value(QStringLiteral("results"));
    if (!json::isNullish(resultsValue) && !resultsValue.isObject())
        return std::nullopt;
    // Checked for its type only; the value is not kept in the snapshot.
    const QJsonValue participants = event.value(QStringLiteral("totalParticipants"));
    if (!json::isNullish(participants) && !participants.isDouble())
        return std::nullopt;
    // Missing results turn into an empty object here, so all three answers count as 0.
    const QJsonObject results = resultsValue.toObject();
    const auto yes = countOf(results, QStringLiteral("yes"));
    const auto no = countOf(results, QStringLiteral("no"));
    const auto notInterested = countOf(results, QStringLiteral("not_interested"));
    const auto voters = countOf(event, QStringLiteral("totalVoters"));
    if (!yes || !no || !notInterested || !voters)
        return std::nullopt;
    VoteLiveResultsData d;
    d.id = json::readString(event, QStringLiteral("id"));
    d.question = json::readString(event, QStringLiteral("question"));
    d.createdBy = json::readString(event, QStringLiteral("createdBy"));
    d.yes = *yes;
    d.no = *no;
    d.notInterested = *notInterested;
    d.totalVoters = *voters;
    return d;
}

double vote_results::share(qint64 count, qint64 totalVoters)
{
    // The divisor is at least 1, which avoids a division by zero: 2 answers with 0 voters give
    // 2.0.
    return double(count) / double(totalVoters >= 1 ? totalVoters : 1);
}

qint64 vote_results::percent(qint64 count, qint64 totalVoters)
{
    // In integers, so that a half is exactly a half: round(100 * count / divisor).
    const qint64 divisor = totalVoters >= 1 ? totalVoters : 1;
    // Adding half the divisor before dividing rounds a half up: 1 of 8 gives scaled 100, twice
    // 208, and 208 / 16 = 13 for 12.5 percent. The sign is put back last because integer division
    // truncates toward zero.
    const qint64 scaled = 100 * count;
    const qint64 twice = 2 * std::llabs(scaled) + divisor;
    const qint64 magnitude = twice / (2 * divisor);
    return scaled < 0 ? -magnitude : magnitude;
}

VoteLiveResultsHolder& VoteLiveResultsHolder::instance()
{
    static VoteLiveResultsHolder holder;
    return holder;
}

void VoteLiveResultsHolder::startVote(const QString& voteId)
{
    m_voteId = voteId;
    m_results.reset();
    emit resultsChanged();
}

void VoteLiveResultsHolder::updateFromEvent(const QJsonObject& event)
{
    const std::optional<VoteLiveResultsData> data = VoteLiveResultsData::fromEvent(event);
    if (!data || data->id.isEmpty() || (m_voteId && *m_voteId != data->id))
        return;
    m_voteId = data->id;
    m_results = data;
    emit resultsChanged();
}

void VoteLiveResultsHolder::clear()
{
    // Forgetting the id as well lets the next valid event of any vote be accepted.
    m_voteId.reset();
    m_results.reset();
    emit resultsChanged();
}
