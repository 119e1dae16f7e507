/*
 * Turns calls on the room's neighbouring services into log lines and keeps just enough state for a
 * later read to see an earlier call. Dialogs store the callback they are given instead of running
 * it, so a test can play the user's answer afterwards. The switches failClose, failStop, failSound
 * and viewContext select the failure paths, and the call is logged before the failure shows.
 * RecordingRoomServices::services() bundles the set's objects and a player factory for the
 * controller.
 */
#include "features/chat/presentation/bloc/recording_room_services.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <stdexcept>

namespace {

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
QString ids(const QStringList& list) { return list.join(QLatin1Char(',')); }

// The controller owns its player; this one hands every call to the shared recording player.
class ForwardingPlayer : public RoomSoundPlayer {
public:
    // Shares ownership of the target, so destroying a forwarder leaves the recording player and
    // its failStop switch usable for the next one.
    explicit ForwardingPlayer(std::shared_ptr<RecordingRoomSoundPlayer> target) : m_target(std::move(target)) {}
    void play(const QString& path) override { m_target->play(path); }
    void stop() override { m_target->stop(); }

private:
    std::shared_ptr<RecordingRoomSoundPlayer> m_target;
};

} // namespace

// Matches by prefix, so counting "showBilliardsOverlay" also counts "showBilliardsOverlay
// meeting". Lines already dropped because of limit are not counted.
int RoomCallLog::count(const QString& prefix) const
{
    int n = 0;
    for (const auto& line : calls)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

QString RoomCallLog::last(const QString& prefix) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->startsWith(prefix))
            return *it;
    }
    return {};
}

// The list is replaced for a meeting and a regular room alike; isMeeting shows up only in the log
// line.
void RecordingCameraBroadcastManager::setBroadcastingCameras(const QStringList& userIds, bool isMeeting)
{
    broadcastingCameras = userIds;
    // Passing both values to one arg() call fills the placeholders in a single pass, so a "%2"
    // inside an id or a name is not replaced again. The other log lines with several values rely
    // on this too.
    m_log->add(QStringLiteral("setBroadcastingCameras %1 %2").arg(ids(userIds), flag(isMeeting)));
}

void RecordingCameraBroadcastManager::setPausedCameras(const QStringList& userIds, bool isMeeting)
{
    m_log->add(QStringLiteral("setPausedCameras %1 %2").arg(ids(userIds), flag(isMeeting)));
}

void RecordingCameraBroadcastManager::removeViewerSilent(const QString& requesterId, bool isMeeting)
{
    m_log->add(QStringLiteral("removeViewerSilent %1 %2").arg(requesterId, flag(isMeeting)));
}

void RecordingCameraBroadcastManager::addPendingViewRequest(const QString& requesterId, const QString& requesterName)
{
    m_log->add(QStringLiteral("addPendingViewRequest %1 %2").arg(requesterId, requesterName));
}

void RecordingCameraBroadcastManager::setCameraViewRequestStatus(const QString& broadcasterName, const QString& status,
                                                                  bool isMeeting)
{
    m_log->add(QStringLiteral("setCameraViewRequestStatus %1 %2 %3").arg(broadcasterName, status, flag(isMeeting)));
}

void RecordingCameraBroadcastManager::clearCameraViewRequestStatus(const QString& broadcasterName, bool isMeeting)
{
    m_log->add(QStringLiteral("clearCameraViewRequestStatus %1 %2").arg(broadcasterName, flag(isMeeting)));
}

// Empties the one camera list whichever room is meant, and leaves registered, registeredMeeting
// and broadcasting alone.
void RecordingCameraBroadcastManager::clearRoomState(bool isMeeting)
{
    broadcastingCameras.clear();
    m_log->add(QStringLiteral("clearRoomState %1").arg(flag(isMeeting)));
}

void RecordingCameraBroadcastManager::showRequestDialog(const QString& requesterId, const QString& requesterName)
{
    m_log->add(QStringLiteral("showRequestDialog %1 %2").arg(requesterId, requesterName));
}

void RecordingCameraBroadcastManager::startConsumingCamera(const QString& broadcasterId, const QString& broadcasterName)
{
    m_log->add(QStringLiteral("startConsumingCamera %1 %2").arg(broadcasterId, broadcasterName));
}

void RecordingCameraBroadcastManager::stopBroadcasting()
{
    broadcasting = false;
    m_log->add(QStringLiteral("stopBroadcasting"));
}

// Logged as "unregisterCameraManager", a text that the prefix "unregister" also finds. The
// broadcasting flag keeps its value; stopBroadcasting() is what clears it.
void RecordingCameraBroadcastManager::unregister()
{
    registered = false;
    m_log->add(QStringLiteral("unregisterCameraManager"));
}

void RecordingYoutubeLinkCubit::setYoutubeLink(const QString& link, const QString& userId, bool paused, bool isMeeting,
                                               bool isAudioOnly, std::optional<qint64> startedAt,
                                               std::optional<double> pausePosition)
{
    // Only the regular room's link and user are kept, so a meeting call leaves link() and userId()
    // unchanged. An empty link is stored as no link at all.
    if (!isMeeting) {
        m_link = link.isEmpty() ? std::nullopt : std::optional<QString>(link);
        m_userId = userId;
    }
    m_audioOnly = isAudioOnly;
    // A missing time is logged as "none", which keeps it apart from a real 0. The pause position
    // has QString::number's default of six significant digits: 12.5 stays "12.5", 1234.567 becomes
    // "1234.57".
    m_log->add(QStringLiteral("setYoutubeLink %1 %2 %3 %4 %5 %6 %7")
                   .arg(link, userId, flag(paused), flag(isMeeting), flag(isAudioOnly),
                        startedAt ? QString::number(*startedAt) : QStringLiteral("none"),
                        pausePosition ? QString::number(*pausePosition) : QStringLiteral("none")));
}

void RecordingYoutubeLinkCubit::closeVideo(bool isMeeting, bool isAudioOnly)
{
    // The user id and the audio-only flag survive a close; _clearRegularRoomState() is the call
    // that also clears the user id.
    if (!isMeeting)
        m_link.reset();
    m_log->add(QStringLiteral("closeVideo %1 %2").arg(flag(isMeeting), flag(isAudioOnly)));
}

void RecordingYoutubeLinkCubit::_clearRegularRoomState()
{
    m_link.reset();
    m_userId.clear();
    m_log->add(QStringLiteral("clearRegularRoomState"));
}

void RecordingYoutubeLinkCubit::clearMeetingRoomState()
{
    m_log->add(QStringLiteral("clearMeetingRoomState"));
}

void RecordingMusicLinkCubit::setMusicLink(const QString& link, const QString& userId, bool paused, qint64 startTime,
                                           qint64 pausePosition, bool isMeeting, PlaybackMode mode)
{
    if (!isMeeting) {
        m_link = link.isEmpty() ? std::nullopt : std::optional<QString>(link);
        m_userId = userId;
    }
    // Indexed by the numeric value of PlaybackMode, so the texts must stay in the enum's order and
    // a new mode needs an entry here.
    static const char* modes[] = {"single", "repeat_one", "play_all"};
    m_log->add(QStringLiteral("setMusicLink %1 %2 %3 %4 %5 %6 %7")
                   .arg(link, userId, flag(paused), QString::number(startTime), QString::number(pausePosition),
                        flag(isMeeting), QLatin1String(modes[static_cast<int>(mode)])));
}

void RecordingMusicLinkCubit::closeMusic(bool isMeeting)
{
    // Logged before the possible throw, so a failed close still leaves a trace, while link() and
    // userId() keep their old values.
    m_log->add(QStringLiteral("closeMusic %1").arg(flag(isMeeting)));
    if (failClose)
        throw std::runtime_error("music player gone");
    if (!isMeeting) {
        m_link.reset();
        m_userId.clear();
    }
}

void RecordingMusicLinkCubit::clearMeetingStateIfActive()
{
    m_log->add(QStringLiteral("clearMeetingStateIfActive"));
}

void RecordingVoteLiveResultsStore::startVote(const QString& voteId)
{
    m_log->add(QStringLiteral("startVote %1").arg(voteId));
}

void RecordingVoteLiveResultsStore::updateFromEvent(const QJsonObject& results)
{
    m_log->add(QStringLiteral("updateFromEvent %1").arg(QString::fromUtf8(QJsonDocument(results).toJson(QJsonDocument::Compact))));
}

void RecordingRoomUi::getImgDialog(const QString& roomId, const QString& token, const QString& memberId,
                                   const QJsonObject& notice, const QColor&, const QColor&)
{
    m_log->add(QStringLiteral("getImgDialog %1 %2 %3 %4")
                   .arg(roomId, token, memberId, QString::fromUtf8(QJsonDocument(notice).toJson(QJsonDocument::Compact))));
}

void RecordingRoomUi::messageDialog(const QString& from, const QString& text, const QColor&, const QColor&, const QColor&)
{
    m_log->add(QStringLiteral("messageDialog %1|%2").arg(from, text));
}

void RecordingRoomUi::messageShapeDialog(const QString& from, const QString& text, const QColor&, const QColor&,
                                         const QColor&, const std::optional<QString>& imageUrl)
{
    m_log->add(QStringLiteral("messageShapeDialog %1|%2|%3").arg(from, text, imageUrl.value_or(QStringLiteral("none"))));
}

void RecordingRoomUi::voteDialog(const QString& voteId, const QString& question, const QString& createdBy,
                                 const QColor&, const QColor&, const QColor&,
                                 std::function<void(const QString& choice)> onChoice)
{
    // Kept instead of called: a test runs lastVoteChoice with a choice to act as the user. A
    // second dialog replaces the first one's callback.
    lastVoteChoice = std::move(onChoice);
    m_log->add(QStringLiteral("voteDialog %1|%2|%3").arg(voteId, question, createdBy));
}

void RecordingRoomUi::inviteMeetingDialog(const QString& title, const QColor&, const QColor&)
{
    m_log->add(QStringLiteral("inviteMeetingDialog %1").arg(title));
}

void RecordingRoomUi::leaveConfirmDialog(const QString& question, const QColor&, const QColor&, const QColor&,
                                         double sideInset, std::function<void()> onAgree)
{
    lastLeaveAgree = std::move(onAgree);
    m_log->add(QStringLiteral("leaveConfirmDialog %1 %2").arg(question, QString::number(sideInset)));
}

bool RecordingRoomUi::showBilliardsOverlay(bool isMeeting, std::function<void()> reopen)
{
    m_log->add(isMeeting ? QStringLiteral("showBilliardsOverlay meeting") : QStringLiteral("showBilliardsOverlay"));
    // Without a view context nothing is shown and reopen is dropped, but the attempt is already in
    // the log.
    if (!viewContext)
        return false;
    // A repeated show still returns true but keeps the first callback: showing with A and then
    // with B leaves A in lastBilliardsReopen. After removeBilliardsOverlay() the next show stores
    // its own.
    if (!billiardsShown) {
        billiardsShown = true;
        lastBilliardsReopen = std::move(reopen);
    }
    return true;
}

// One flag stands for the regular and the meeting overlay, so meetingOnly changes just the log
// line. The stored reopen callback is not reset.
void RecordingRoomUi::removeBilliardsOverlay(bool meetingOnly)
{
    billiardsShown = false;
    m_log->add(meetingOnly ? QStringLiteral("removeBilliardsOverlay meeting") : QStringLiteral("removeBilliardsOverlay"));
}

void RecordingRoomUi::removeLudoOverlay(bool meetingOnly)
{
    ludoShown = false;
    m_log->add(meetingOnly ? QStringLiteral("removeLudoOverlay meeting") : QStringLiteral("removeLudoOverlay"));
}

void RecordingRoomUi::openBilliardsScreen(bool isMeeting)
{
    m_log->add(isMeeting ? QStringLiteral("openBilliardsScreen meeting") : QStringLiteral("openBilliardsScreen"));
}

QFuture<Result<QString>> RecordingRoomUi::loadSound(const QString& fileName)
{
    m_log->add(QStringLiteral("loadSound %1").arg(fileName));
    // Both outcomes come back as finished futures, so the caller can read the result at once. With
    // failSound "a.mp3", loading "a.mp3" fails with "cannot load a.mp3", while "b.mp3" gives
    // "/sounds/b.mp3".
    if (fileName == failSound)
        return QtFuture::makeReadyFuture(Result<QString>::failure(QStringLiteral("cannot load ") + fileName));
    return QtFuture::makeReadyFuture(Result<QString>::success(QStringLiteral("/sounds/") + fileName));
}

void RecordingRoomUi::clearEntryEffects(const std::optional<QString>& roomId)
{
    m_log->add(QStringLiteral("clearEntryEffects %1").arg(roomId.value_or(QStringLiteral("none"))));
}

void RecordingRoomUi::enqueueEntryEffect(const QJsonValue& payload, const QString& roomId, bool isInitialEntry)
{
    // QJsonDocument takes an object or an array, not a bare value, so the payload is wrapped in an
    // array: {"x":1} is logged as [{"x":1}]. The room id comes first in the line although it is
    // the second parameter.
    m_log->add(QStringLiteral("enqueueEntryEffect %1 %2 %3")
                   .arg(roomId, isInitialEntry ? QStringLiteral("true") : QStringLiteral("false"),
                        QString::fromUtf8(QJsonDocument(QJsonArray{payload}).toJson(QJsonDocument::Compact))));
}

QFuture<QList<SettingModel>> RecordingGeneralSettingsSource::getGeneralInfo()
{
    ++reads;
    return QtFuture::makeReadyFuture(rows);
}

void RecordingRoomSoundPlayer::play(const QString& path)
{
    m_log->add(QStringLiteral("player.play %1").arg(path));
}

void RecordingRoomSoundPlayer::stop()
{
    // Logged before the possible throw, so a failing stop is still counted.
    m_log->add(QStringLiteral("player.stop"));
    if (failStop)
        throw std::runtime_error("player gone");
}

RoomServices RecordingRoomServices::services()
{
    RoomServices s;
    s.cameras = cameras;
    s.music = music;
    s.votes = votes;
    s.ui = ui;
    s.generalSettings = generalSettings;
    // The factory captures the shared pointers and not this, so it keeps working after the
    // RecordingRoomServices is gone. Each call raises playersMade and returns a new forwarder to
    // the same recording player, which therefore logs for all of them.
    s.makePlayer = [target = player, made = playersMade]() -> std::unique_ptr<RoomSoundPlayer> {
        ++*made;
        return std::make_unique<ForwardingPlayer>(target);
    };
    return s;
}
