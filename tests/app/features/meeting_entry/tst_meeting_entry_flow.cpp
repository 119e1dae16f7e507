// The meeting entry: the meeting query of both dialogs, the order in which the public room is
// parked and given back, refusals, and the whole entry against the test backend's meetings.

#include "recording_meeting_host.h"

#include "core/constants/system_settings.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/meeting_entry/meeting_entry_flow.h"
#include "features/meeting_entry/meeting_entry_query.h"
#include "room_member.h"
#include "test_backend.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

Q_DECLARE_METATYPE(MeetingEntryKind)

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

QStringList keysOf(const SocketQuery& query)
{
    QStringList keys;
    for (const auto& pair : query)
        keys << pair.first;
    return keys;
}

QJsonValue valueOf(const SocketQuery& query, const QString& key)
{
    for (const auto& pair : query) {
        if (pair.first == key)
            return pair.second;
    }
    return QJsonValue::Undefined;
}

RemoteUser publicUser()
{
    RemoteUser user;
    user.id = q("u-1");
    user.userRef = q("ref-1");
    user.username = q("Sami");
    user.imgKey = q("img-9");
    user.regUserRef = q("reg-3");
    user.roomPassword = q("room-secret");
    return user;
}

MeetingEntryInputs inputs()
{
    MeetingEntryInputs in;
    in.user = publicUser();
    in.restBase = q("http://127.0.0.1:9600/");
    in.soundUrl = q("wss://127.0.0.1:4443");
    in.publicMeetingRef = q("meeting-1");
    in.device = q("device-1");
    in.installId = q("install-1");
    FileModel member;
    member.id = q("member-5");
    member.password = q("file-secret");
    in.publicAnswerMember = member;
    in.memberId = q("member-5");
    in.ps = 0;
    in.meetingPassword = q(" typed pw ");
    in.version = q("42");
    in.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    return in;
}

QJsonObject startedPayload()
{
    return QJsonObject{{q("ok"), true},
                       {q("user"), QJsonObject{{q("_id"), q("mu-1")}, {q("username"), q("Sami")}}},
                       {q("room"), QJsonObject{{q("_id"), q("meeting-1")}, {q("name"), q("meeting")}}},
                       {q("users"), QJsonArray()},
                       {q("private_chats"), QJsonArray()},
                       {q("micQueue"), QJsonArray()},
                       {q("speakers"), QJsonArray()},
                       {q("muted-list"), QJsonArray()}};
}

const QStringList kEntryDialogKeys{q("name"), q("icon"), q("img"), q("url"), q("time"), q("soundUrl"), q("roomName"),
                                   q("registeredUserId"), q("roomId"), q("device"), q("status"), q("key"), q("rp"),
                                   q("fp"), q("member_id"), q("ps"), q("mp"), q("inv"), q("version"), q("os")};
const QStringList kInvitationKeys{q("name"), q("icon"), q("img"), q("url"), q("soundUrl"), q("roomName"), q("roomId"),
                                  q("status"), q("key"), q("device"), q("rp"), q("fp"), q("member_id"), q("ps"), q("mp"),
                                  q("inv"), q("version"), q("os")};

// The steps up to the meeting window, after the socket has answered "started".
const QStringList kParkWithMedia{q("keepMeetingAnswer"), q("showFirstPage"), q("suspendSharedVideo"),
                                 q("suspendSharedMusic"), q("suspendRemotePlayback"), q("closeMediaClient"),
                                 q("markBusy"), q("openMeetingWindow")};

struct Fixture {
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(log);
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>(log);
    std::unique_ptr<MeetingEntryFlow> flow;

    explicit Fixture(MeetingEntryKind kind)
    {
        host->inputs = inputs();
        flow = std::make_unique<MeetingEntryFlow>(kind, host, socket);
        flow->secondReconnectMs = 60;
    }
    // Runs the entry until the meeting socket was asked to connect.
    bool enter(const QString& password = q("pw"))
    {
        flow->enter(password);
        return QTest::qWaitFor([this] { return bool(host->started); }, 5000);
    }
    bool enterAndStart()
    {
        if (!enter())
            return false;
        host->started(startedPayload());
        return QTest::qWaitFor([this] { return bool(host->windowClosed); }, 5000);
    }
    QStringList from(const QString& first) const
    {
        const qsizetype at = log->indexOf(first);
        return at < 0 ? QStringList() : log->mid(at);
    }
};

} // namespace

class TestMeetingEntryFlow : public QObject {
    Q_OBJECT

private slots:
    // ---- the meeting query -------------------------------------------------------------------

    void queryKeysAndValues_data()
    {
        QTest::addColumn<MeetingEntryKind>("kind");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("mp");
        QTest::newRow("entry dialog") << MeetingEntryKind::EntryDialog << kEntryDialogKeys << q(" typed pw ");
        QTest::newRow("invitation") << MeetingEntryKind::Invitation << kInvitationKeys << QString();
    }
    void queryKeysAndValues()
    {
        QFETCH(MeetingEntryKind, kind);
        QFETCH(QStringList, keys);
        QFETCH(QString, mp);
        const SocketQuery query = meeting_entry::buildQuery(kind, inputs());
        QCOMPARE(keysOf(query), keys);
        QCOMPARE(valueOf(query, q("mp")), QJsonValue(mp));
        QCOMPARE(valueOf(query, q("name")), QJsonValue(q("Sami")));
        QCOMPARE(valueOf(query, q("icon")), QJsonValue(QString()));
        QCOMPARE(valueOf(query, q("img")), QJsonValue(q("img-9")));
        QCOMPARE(valueOf(query, q("url")), QJsonValue(q("http://127.0.0.1:9600/")));
        QCOMPARE(valueOf(query, q("soundUrl")), QJsonValue(q("wss://127.0.0.1:4443")));
        QCOMPARE(valueOf(query, q("roomName")), QJsonValue(q("غرفة الاجتماعات الخاصة")));
        QCOMPARE(valueOf(query, q("roomId")), QJsonValue(q("meeting-1")));
        QCOMPARE(valueOf(query, q("status")), QJsonValue(q("0")));
        QCOMPARE(valueOf(query, q("key")), QJsonValue(q("install-1")));
        QCOMPARE(valueOf(query, q("device")), QJsonValue(q("device-1")));
        QCOMPARE(valueOf(query, q("rp")), QJsonValue(q("room-secret")));
        QCOMPARE(valueOf(query, q("fp")), QJsonValue(q("file-secret")));
        QCOMPARE(valueOf(query, q("member_id")), QJsonValue(q("member-5")));
        // Numbers, not texts: the server compares them as such.
        QCOMPARE(valueOf(query, q("ps")), QJsonValue(0));
        QCOMPARE(valueOf(query, q("inv")), QJsonValue(0));
        QCOMPARE(valueOf(query, q("version")), QJsonValue(q("42")));
        QCOMPARE(valueOf(query, q("os")), QJsonValue(q("d")));
        if (kind == MeetingEntryKind::EntryDialog) {
            QCOMPARE(valueOf(query, q("registeredUserId")), QJsonValue(q("reg-3")));
            QCOMPARE(valueOf(query, q("time")).toString(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toString(q("yyyy-MM-ddTHH:mm:ss.zzz")));
        }
    }

    void queryNullsWhereValuesAreMissing_data()
    {
        QTest::addColumn<MeetingEntryKind>("kind");
        QTest::newRow("entry dialog") << MeetingEntryKind::EntryDialog;
        QTest::newRow("invitation") << MeetingEntryKind::Invitation;
    }
    void queryNullsWhereValuesAreMissing()
    {
        QFETCH(MeetingEntryKind, kind);
        MeetingEntryInputs in = inputs();
        in.publicAnswerMember.reset();
        in.memberId.reset();
        in.device.reset();
        in.user->imgKey.clear();
        in.user->roomPassword.clear();
        in.publicMeetingRef.clear();
        const SocketQuery query = meeting_entry::buildQuery(kind, in);
        for (const char* key : {"fp", "member_id", "device", "img", "rp", "roomId"})
            QVERIFY2(valueOf(query, q(key)).isNull(), key);
    }

    void privateStatusFromSettings_data()
    {
        QTest::addColumn<QList<SettingModel>>("settings");
        QTest::addColumn<int>("ps");
        QTest::newRow("nothing stored") << QList<SettingModel>() << 1;
        QTest::newRow("private messages off") << QList<SettingModel>{{q("x"), q("SS"), q("false")}, {q("y"), q("RSM"), q("true")}} << 0;
        QTest::newRow("private messages on") << QList<SettingModel>{{q("y"), q("RSM"), q("false")}} << 1;
        QTest::newRow("other keys only") << QList<SettingModel>{{q("x"), q("SS"), q("true")}} << 1;
    }
    void privateStatusFromSettings()
    {
        QFETCH(QList<SettingModel>, settings);
        QFETCH(int, ps);
        QCOMPARE(meeting_entry::privateStatusFlag(settings), ps);
    }

    void memberIdFallbacks()
    {
        RemoteUser own = publicUser();
        EnterModel answer;
        RemoteUser listed = publicUser();
        listed.member = FileModel();
        listed.member->id = q("from-list");
        RemoteUser stranger;
        stranger.userRef = q("other");
        stranger.member = FileModel();
        stranger.member->id = q("stranger");
        const QList<RemoteUser> users{stranger, listed};

        QCOMPARE(meeting_entry::currentPublicMemberId(own, answer, users), std::optional<QString>(q("from-list")));
        answer.member = FileModel();
        answer.member->id = q("from-answer");
        QCOMPARE(meeting_entry::currentPublicMemberId(own, answer, users), std::optional<QString>(q("from-answer")));
        own.member = FileModel();
        own.member->id = q("own");
        QCOMPARE(meeting_entry::currentPublicMemberId(own, answer, users), std::optional<QString>(q("own")));
        QCOMPARE(meeting_entry::currentPublicMemberId(std::nullopt, answer, users), std::optional<QString>());
        QCOMPARE(meeting_entry::currentPublicMemberId(publicUser(), std::nullopt, {stranger}), std::optional<QString>());
        // A visitor without a reference is nobody's match: another visitor's file is not taken.
        RemoteUser visitor = publicUser();
        visitor.userRef.clear();
        RemoteUser otherVisitor;
        otherVisitor.member = FileModel();
        otherVisitor.member->id = q("other-visitor");
        QCOMPARE(meeting_entry::currentPublicMemberId(visitor, std::nullopt, {otherVisitor}), std::optional<QString>());
    }

    void refusalTexts_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("text");
        const QJsonObject message{{q("msg_ar"), q("كلمة السر خاطئة")}, {q("msg_en"), q("wrong password")}};
        const QString generic = meeting_entry::refusalText(QJsonValue(), false);
        QTest::newRow("map, english") << QJsonValue(QJsonObject{{q("message"), message}}) << false << q("wrong password");
        QTest::newRow("json text, arabic")
            << QJsonValue(QJsonObject{{q("message"), QString::fromUtf8(QJsonDocument(message).toJson())}}) << true
            << q("كلمة السر خاطئة");
        QTest::newRow("not json") << QJsonValue(QJsonObject{{q("message"), q("{broken")}}) << false << generic;
        QTest::newRow("no message") << QJsonValue(QJsonObject{{q("error_code"), 3}}) << false << generic;
        QTest::newRow("not a map") << QJsonValue(q("rejected")) << false << generic;
        QTest::newRow("blank text") << QJsonValue(QJsonObject{{q("message"), QJsonObject{{q("msg_en"), q("  ")}}}}) << false
                                    << generic;
    }
    void refusalTexts()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(bool, arabic);
        QFETCH(QString, text);
        QCOMPARE(meeting_entry::refusalText(payload, arabic), text);
        QVERIFY(!text.trimmed().isEmpty());
    }

    // ---- the entry's order -------------------------------------------------------------------

    void entryAnswersLeavesTheMicThenConnects_data()
    {
        QTest::addColumn<MeetingEntryKind>("kind");
        QTest::addColumn<bool>("onMeetingSocket");
        QTest::addColumn<QString>("answer");
        QTest::newRow("entry dialog in the public room") << MeetingEntryKind::EntryDialog << false
                                                         << q("invite-response@room {\"msg\":\"1\"}");
        QTest::newRow("invitation inside a meeting") << MeetingEntryKind::Invitation << true
                                                     << q("invite-response@meeting {\"msg\":\"1\"}");
    }
    void entryAnswersLeavesTheMicThenConnects()
    {
        QFETCH(MeetingEntryKind, kind);
        QFETCH(bool, onMeetingSocket);
        QFETCH(QString, answer);
        Fixture f(kind);
        f.host->onMeetingSocket = onMeetingSocket;
        QVERIFY(f.enter());
        QCOMPARE(*f.log, (QStringList{answer, q("leavePublicMic"), q("connectMeeting")}));
        QCOMPARE(keysOf(*f.host->query), kind == MeetingEntryKind::EntryDialog ? kEntryDialogKeys : kInvitationKeys);
        QCOMPARE(valueOf(*f.host->query, q("key")), QJsonValue(q("install-1")));
        QCOMPARE(f.flow->phase(), MeetingEntryFlow::Phase::Entering);
        // A second press while the entry runs starts nothing.
        f.flow->enter(q("pw"));
        QTest::qWait(20);
        QCOMPARE(f.log->count(q("connectMeeting")), 1);
    }

    void noInstallIdStopsBeforeAnySend()
    {
        Fixture f(MeetingEntryKind::EntryDialog);
        f.host->install.reset();
        f.flow->enter(q("pw"));
        QTest::qWait(50);
        QVERIFY(f.log->isEmpty());
        // The waiting view's dismiss then gives the entry up.
        f.flow->cancel();
        QCOMPARE(f.flow->phase(), MeetingEntryFlow::Phase::Idle);
    }

    void startedParksThePublicRoomInOrder_data()
    {
        QTest::addColumn<MeetingEntryKind>("kind");
        QTest::addColumn<bool>("mediaClient");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("roomId");
        QStringList noMedia = kParkWithMedia;
        noMedia.removeAll(q("suspendRemotePlayback"));
        noMedia.removeAll(q("closeMediaClient"));
        QTest::newRow("entry dialog, media client") << MeetingEntryKind::EntryDialog << true << kParkWithMedia << q("answer-meeting");
        QTest::newRow("invitation, media client") << MeetingEntryKind::Invitation << true << kParkWithMedia << q("meeting-1");
        QTest::newRow("entry dialog, no media client") << MeetingEntryKind::EntryDialog << false << noMedia << q("answer-meeting");
    }
    void startedParksThePublicRoomInOrder()
    {
        QFETCH(MeetingEntryKind, kind);
        QFETCH(bool, mediaClient);
        QFETCH(QStringList, steps);
        QFETCH(QString, roomId);
        Fixture f(kind);
        f.host->mediaClient = mediaClient;
        QSignalSpy opened(f.flow.get(), &MeetingEntryFlow::meetingOpened);
        QVERIFY(f.enterAndStart());
        QCOMPARE(f.from(q("keepMeetingAnswer")), steps);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(f.host->windowArguments,
                 (QVariantMap{{q("roomId"), roomId}, {q("display_name"), q("Sami")}}));
        QCOMPARE(f.flow->phase(), MeetingEntryFlow::Phase::InMeeting);

        // A later "started" (the meeting socket reconnected) opens no second window.
        f.host->started(startedPayload());
        QTest::qWait(30);
        QCOMPARE(f.host->windowsOpened, 1);
        QCOMPARE(f.log->count(q("keepMeetingAnswer")), 1);
    }

    void returnRestoresThePublicRoom_data()
    {
        QTest::addColumn<bool>("windowOpenAgain");
        QTest::addColumn<QStringList>("afterDelay");
        QTest::newRow("no meeting window by then")
            << false << QStringList{q("resumeSharedVideo"), q("resumeSharedMusic"), q("u-reconnect@room")};
        QTest::newRow("a meeting window open again") << true << QStringList();
    }
    void returnRestoresThePublicRoom()
    {
        QFETCH(bool, windowOpenAgain);
        QFETCH(QStringList, afterDelay);
        Fixture f(MeetingEntryKind::EntryDialog);
        QVERIFY(f.enterAndStart());
        QSignalSpy finished(f.flow.get(), &MeetingEntryFlow::finished);
        f.host->meetingWindowOpen = windowOpenAgain;
        f.log->clear();
        f.host->windowClosed(true);
        QVERIFY(finished.wait(5000));
        const QStringList now{q("restoreStatus"), q("resumeSharedVideo"), q("resumeSharedMusic"), q("resumeRemotePlayback"),
                              q("clearPublicMic"), q("rejoinMediaClient"), q("u-reconnect@room"), q("restoreWindowColour")};
        QCOMPARE(*f.log, now + afterDelay);
        QCOMPARE(f.flow->phase(), MeetingEntryFlow::Phase::Done);
    }

    void noReturnAfterABanOrInAnotherRoom_data()
    {
        QTest::addColumn<bool>("returned");
        QTest::addColumn<bool>("publicRoomLeft");
        QTest::newRow("navigation reset (ban, kick)") << false << false;
        QTest::newRow("popped, but the public room was left") << true << true;
    }
    void noReturnAfterABanOrInAnotherRoom()
    {
        QFETCH(bool, returned);
        QFETCH(bool, publicRoomLeft);
        Fixture f(MeetingEntryKind::Invitation);
        QVERIFY(f.enterAndStart());
        QSignalSpy finished(f.flow.get(), &MeetingEntryFlow::finished);
        if (publicRoomLeft)
            ++f.host->generation;
        f.log->clear();
        f.host->windowClosed(returned);
        QCOMPARE(finished.count(), 1);
        QTest::qWait(f.flow->secondReconnectMs * 3);
        QCOMPARE(*f.log, QStringList());
    }

    void publicRoomLeftDuringTheMicHandOverStopsTheReturn()
    {
        Fixture f(MeetingEntryKind::EntryDialog);
        QVERIFY(f.enterAndStart());
        QSignalSpy finished(f.flow.get(), &MeetingEntryFlow::finished);
        f.log->clear();
        f.host->windowClosed(true);
        // The microphone hand-over is still running when the user leaves the public room.
        QCOMPARE(f.log->last(), q("clearPublicMic"));
        ++f.host->generation;
        QVERIFY(finished.wait(5000));
        QTest::qWait(f.flow->secondReconnectMs * 3);
        QVERIFY(!f.log->contains(q("u-reconnect@room")));
        QVERIFY(!f.log->contains(q("rejoinMediaClient")));
    }

    // ---- refusals ----------------------------------------------------------------------------

    void refusalsLeaveTheMeetingSocket_data()
    {
        QTest::addColumn<MeetingEntryKind>("kind");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("onMeetingSocket");
        QTest::addColumn<bool>("refuses");
        QTest::newRow("rejected") << MeetingEntryKind::EntryDialog << q("rejected") << true << true;
        QTest::newRow("error") << MeetingEntryKind::EntryDialog << q("error") << true << true;
        QTest::newRow("service error, meeting socket") << MeetingEntryKind::EntryDialog << q("error_meeting_chat_service") << true << true;
        QTest::newRow("room socket error, entry dialog") << MeetingEntryKind::EntryDialog << q("error_meeting_chat_service") << false << false;
        QTest::newRow("room socket error, invitation") << MeetingEntryKind::Invitation << q("error_meeting_chat_service") << false << true;
        QTest::newRow("rejected, invitation") << MeetingEntryKind::Invitation << q("rejected") << true << true;
    }
    void refusalsLeaveTheMeetingSocket()
    {
        QFETCH(MeetingEntryKind, kind);
        QFETCH(QString, event);
        QFETCH(bool, onMeetingSocket);
        QFETCH(bool, refuses);
        Fixture f(kind);
        QSignalSpy refused(f.flow.get(), &MeetingEntryFlow::refused);
        QVERIFY(f.enter());
        f.log->clear();
        // An unreadable message still refuses, with the generic text.
        f.socket->fire(event, onMeetingSocket, QJsonObject{{q("message"), q("not json")}});
        QCOMPARE(refused.count(), refuses ? 1 : 0);
        QCOMPARE(f.log->contains(q("leave@meeting")), refuses);
        QCOMPARE(f.flow->isRunning(), !refuses);
        if (refuses) {
            QCOMPARE(refused.first().first().toString(), meeting_entry::refusalText(QJsonValue(), false));
            // A "started" that still comes for the refused attempt opens nothing.
            f.host->started(startedPayload());
            QTest::qWait(20);
            QCOMPARE(f.host->windowsOpened, 0);
        }
    }

    void roomWaitKeepsWaitingUntilDismissed()
    {
        Fixture f(MeetingEntryKind::EntryDialog);
        QSignalSpy waiting(f.flow.get(), &MeetingEntryFlow::waiting);
        QVERIFY(f.enter());
        f.socket->fire(q("room-wait"), true, QJsonObject{{q("nothing"), 1}});
        QCOMPARE(waiting.count(), 0);
        f.socket->fire(q("room-wait"), true, QJsonObject{{q("room"), QJsonObject{{q("lock_msg"), q("locked")}}}});
        QCOMPARE(waiting.count(), 1);
        QCOMPARE(waiting.first().first().toString(), q("locked"));
        QCOMPARE(f.flow->phase(), MeetingEntryFlow::Phase::Waiting);
        // Let in later: the meeting opens from the waiting state.
        f.host->started(startedPayload());
        QTRY_COMPARE(f.host->windowsOpened, 1);
    }

    void refusingAnInvitationSendsValueZero()
    {
        Fixture f(MeetingEntryKind::Invitation);
        f.flow->refuse();
        QCOMPARE(*f.log, QStringList{q("invite-response@room {\"value\":0}")});
    }

    void closingDuringTheEntryLeavesTheMeetingSocket()
    {
        Fixture f(MeetingEntryKind::EntryDialog);
        QVERIFY(f.enter());
        f.log->clear();
        f.flow.reset();
        QCOMPARE(*f.log, QStringList{q("leave@meeting")});
    }

    // ---- against the test backend ------------------------------------------------------------

    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(q("http://127.0.0.1")));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
    }

    void backendInvitationAcceptedEntersTheMeeting();
    void backendWrongPasswordIsRefused();
    void backendLockedMeetingWaits();

private:
    std::unique_ptr<TestBackend> m_backend;

    QJsonArray received(const QString& event)
    {
        return m_backend->control("GET", q("/__test/received?event=") + event).toArray();
    }
    // A public member whose meeting entries go through a flow with this host on its own sockets.
    struct BackendEntry {
        RoomMember member;
        CallLog log = std::make_shared<QStringList>();
        std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(log);
        std::unique_ptr<QObject> owner = std::make_unique<QObject>();
        std::unique_ptr<MeetingEntryFlow> flow;
    };
    std::unique_ptr<BackendEntry> enterPublicRoom(const QString& name, MeetingEntryKind kind);
};

std::unique_ptr<TestMeetingEntryFlow::BackendEntry> TestMeetingEntryFlow::enterPublicRoom(const QString& name,
                                                                                           MeetingEntryKind kind)
{
    auto e = std::make_unique<BackendEntry>();
    if (!e->member.enterAs(name))
        return nullptr;
    MeetingEntryInputs in = inputs();
    in.user->username = name;
    in.publicMeetingRef = q("meeting-1");
    e->host->inputs = in;
    e->host->install = q("dev-") + name;
    e->host->mediaClient = false;
    // The meeting controller's part: the meeting socket with the query, and its "started".
    RealChatRepoImpl* repo = e->member.repo.get();
    QObject* owner = e->owner.get();
    e->flow = std::make_unique<MeetingEntryFlow>(kind, e->host, e->member.repo);
    e->flow->secondReconnectMs = 100;
    auto connectMeeting = [repo, owner](const SocketQuery& query, std::function<void(const QJsonValue&)> started) {
        repo->connect(true, query, {});
        repo->onEvent(owner, q("started"), started, true);
    };
    e->host->connector = connectMeeting;
    return e;
}

void TestMeetingEntryFlow::backendInvitationAcceptedEntersTheMeeting()
{
    QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
    QVERIFY(m_backend->control("POST", q("/__test/room/config"), QJsonObject{{q("meetingPassword"), q("m-secret")}}).isObject());
    RoomMember inviter;
    QVERIFY(inviter.enterAs(q("Host")));
    auto guest = enterPublicRoom(q("Guest"), MeetingEntryKind::Invitation);
    QVERIFY(guest);
    bool invited = false;
    guest->member.repo->onEvent(guest->owner.get(), q("invited_to_meeting"), [&invited](const QJsonValue&) { invited = true; }, false);
    inviter.services->inviteToMeeting(QJsonObject{{q("user_id"), guest->member.id}}, false);
    QTRY_VERIFY_WITH_TIMEOUT(invited, 10000);

    QSignalSpy opened(guest->flow.get(), &MeetingEntryFlow::meetingOpened);
    guest->flow->enter(QString());
    QVERIFY(opened.wait(15000));
    QCOMPARE(guest->host->windowsOpened, 1);

    const QJsonArray answers = received(q("invite-response"));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first()[q("args")].toArray().first().toObject(), (QJsonObject{{q("msg"), q("1")}}));
    // The meeting entry came with the invitation's keys, in order, without a password.
    const QJsonArray connections = m_backend->control("GET", q("/__test/connections")).toArray();
    QJsonArray meetingQuery;
    for (const QJsonValue& c : connections) {
        const QJsonArray pairs = c[q("query")].toArray();
        for (const QJsonValue& pair : pairs) {
            if (pair[0] == q("roomId") && pair[1] == q("meeting-1"))
                meetingQuery = pairs;
        }
    }
    QStringList keys;
    for (const QJsonValue& pair : std::as_const(meetingQuery)) {
        if (pair[0].toString() != q("EIO") && pair[0].toString() != q("transport"))
            keys << pair[0].toString();
    }
    QCOMPARE(keys, kInvitationKeys);

    // The window closes: "u-reconnect" now and once more when no meeting window is open.
    QSignalSpy finished(guest->flow.get(), &MeetingEntryFlow::finished);
    guest->host->windowClosed(true);
    QVERIFY(finished.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(received(q("u-reconnect")).size(), 2, 10000);
}

void TestMeetingEntryFlow::backendWrongPasswordIsRefused()
{
    QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
    QVERIFY(m_backend->control("POST", q("/__test/room/config"), QJsonObject{{q("meetingPassword"), q("m-secret")}}).isObject());
    auto guest = enterPublicRoom(q("Walker"), MeetingEntryKind::EntryDialog);
    QVERIFY(guest);
    QSignalSpy refused(guest->flow.get(), &MeetingEntryFlow::refused);
    guest->flow->enter(q("wrong"));
    QVERIFY(refused.wait(15000));
    QVERIFY(!refused.first().first().toString().trimmed().isEmpty());
    QCOMPARE(guest->host->windowsOpened, 0);
    QVERIFY(!guest->flow->isRunning());
    // The right password then enters.
    QSignalSpy opened(guest->flow.get(), &MeetingEntryFlow::meetingOpened);
    guest->flow->enter(q("m-secret"));
    QVERIFY(opened.wait(15000));
    // And a ban afterwards: the navigation was reset, the return never runs.
    QSignalSpy finished(guest->flow.get(), &MeetingEntryFlow::finished);
    guest->host->windowClosed(false);
    QCOMPARE(finished.count(), 1);
    QTest::qWait(guest->flow->secondReconnectMs * 4);
    QCOMPARE(received(q("u-reconnect")).size(), 0);
}

void TestMeetingEntryFlow::backendLockedMeetingWaits()
{
    QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
    QVERIFY(m_backend->control("POST", q("/__test/meetings/config"), QJsonObject{{q("locked"), true}}).isObject());
    auto guest = enterPublicRoom(q("Knocker"), MeetingEntryKind::EntryDialog);
    QVERIFY(guest);
    QSignalSpy waiting(guest->flow.get(), &MeetingEntryFlow::waiting);
    guest->flow->enter(QString());
    QVERIFY(waiting.wait(15000));
    QCOMPARE(guest->flow->phase(), MeetingEntryFlow::Phase::Waiting);
    guest->flow->cancel();
    QVERIFY(!guest->flow->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!guest->member.repo->isConnected(true), 10000);
}

QTEST_MAIN(TestMeetingEntryFlow)
#include "tst_meeting_entry_flow.moc"
