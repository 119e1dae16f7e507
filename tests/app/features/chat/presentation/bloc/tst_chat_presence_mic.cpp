// Presence, room sounds, the speaker list, the microphone queue and the own microphone of the room
// controller against the test backend, with a recording media client: delayed enter and leave
// notices, the sound settings, the member order, the microphone start on the own turn with its
// presence reports, the start-up watchdog, the meeting hand-over and malformed payloads.

#include "joined_room.h"

#include "core/functions/json_read.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

using MicStart = RecordingRoomClientRepository::MicStart;

// Builds the user record that notices and the fake stores take. Entries of extra are inserted last
// and replace a default with the same key, so a test can add rights or override a field.
QJsonObject member(const QString& id, const QString& name, const QJsonObject& extra = {})
{
    QJsonObject m{{"_id", id}, {"username", name}, {"img", "icon-2"}, {"roomRef", "room-1"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// Keeps the order of the stored list, because the order tests compare whole slices of it and not
// just membership.
QStringList joinedIds()
{
    QStringList ids;
    for (const RemoteUser& u : RoomSession::instance().joinedUsers)
        ids << u.id;
    return ids;
}

// The notice rows of a row list: "type:name".
QStringList noticeRows(const QList<HomeModel>& rows)
{
    // Rows of another kind are skipped, so an empty result means that no enter or leave notice was
    // written, not that the message list is empty.
    QStringList out;
    for (const HomeModel& r : rows) {
        if (r.view.value("kind").toString() == "GetInAndGetOut")
            out << r.view.value("type").toString() + ":" + r.view.value("name").toString();
    }
    return out;
}

} // namespace

// Needed so that addColumn and QFETCH can carry the enum in startupWatchdog. The macro specialises
// a Qt template and has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(MicStart)

class tst_ChatPresenceMic : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // One room per test row: init() builds it and cleanup() destroys it, while the backend serves
    // the whole run. It is declared after the backend, so it is also destroyed before it.
    std::unique_ptr<JoinedRoom> m_room;
    QTemporaryDir m_dir;
    // Localization receives this object as a raw pointer. Members are destroyed in reverse order,
    // so the declaration order lets the localization go first, then the settings, then the
    // directory that holds their file.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;

    // Dereferences m_room, so it works between init() and cleanup() but not inside a _data
    // function.
    ChatBloc& bloc() { return *m_room->bloc; }
    RecordingRoomClientRepository& media() { return *m_room->media; }

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    // Goes through the backend and not straight into the controller, so the payload takes the same
    // socket path as a real room notice. Arrival is asynchronous: follow it with a QTRY check or
    // barrier().
    void notice(const QJsonObject& payload) { control("POST", "/__test/room/notice", QJsonObject{{"payload", payload}}); }
    void setSetting(const QString& key, const QString& value) { RoomSession::instance().setGeneralSettingValue(key, value); }
    // After entry u-master already speaks, so a capacity of 2 leaves one free place that the next
    // requestMic() of the own user can take.
    void speakersAtOnce(int capacity) { control("POST", "/__test/room/messages/config", QJsonObject{{"capacity", capacity}}); }
    // The server's list, as opposed to bloc().speakerQueue, which is the client's copy. Tests of a
    // returned turn check both, since the client drops the user locally before the server has to
    // agree.
    QStringList backendSpeakers() { return json::readStringList(control("GET", "/__test/room/mic").toObject(), "speakers"); }
    // Lists the active flag of the recorded mic-presence events in the order received: true while
    // the turn is held, false when it ends. A payload without the flag would also read as false.
    QList<bool> presenceReports()
    {
        QList<bool> reports;
        for (const QJsonValue& e : m_room->received("mic-presence"))
            reports << e["args"][0]["active"].toBool();
        return reports;
    }
    // Socket events keep their order: once the queue shows this marker, everything sent before it
    // was handled.
    void barrier()
    {
        // The marker replaces the whole microphone queue, so a test that needs a queue has to set
        // it afterwards. A second barrier in the same test waits only if micQueue was changed in
        // between; otherwise the old marker matches at once. It proves that notices were received,
        // not that their presence delay has run out.
        m_room->serverEmits("mic-queue-update", QJsonArray{"barrier"});
        QTRY_COMPARE(bloc().micQueue, QStringList{"barrier"});
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // Has to happen before the first JoinedRoom is built, since init() enters a room on this
        // backend for each test.
        JoinedRoom::pointAt(*m_backend);
        QVERIFY(m_dir.isValid());
        // An ini file in the temporary directory keeps the locale changes of the tests out of the
        // user's own settings.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        // English is the language the tests start from: ownRightsChange expects the "en" toast
        // text, and startupWatchdog switches back to it when done.
        QVERIFY(m_localization->setLocale("en"));
        Localization::setCurrent(m_localization.get());
    }

    // Clears the global pointer while the object still exists; the localization itself is
    // destroyed later, with this test object.
    void cleanupTestCase() { Localization::setCurrent(nullptr); }

    void init()
    {
        // The server state is reset first, then the client's stores, and then a new room is
        // entered. Entering before either reset would let speakers, users or settings of the
        // previous test leak into this one.
        QVERIFY(control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
        // Entering causes calls and events of its own. Forgetting them here lets the tests compare
        // exact counts that cover just their own actions.
        m_room->forgetCalls();
        media().clearCalls();
    }

    void cleanup()
    {
        // Leaves while the controller still exists, then destroys it, so that the next init()
        // starts from a closed room.
        m_room->leave();
        m_room.reset();
    }

    // ---- room sounds ----------------------------------------------------------------------------

    void roomSounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("settings"); // "KEY=value" pairs
        QTest::addColumn<QString>("context");  // "video", "meeting", "unread" or empty
        QTest::addColumn<QString>("played");   // the path, empty for none
        QTest::newRow("message, keyboard sounds off") << "roomMsg" << "" << "" << "";
        // The keys do not all point the same way: KSN=true switches the message sound on, while
        // ION, RSMN and RSN set to true switch sounds off.
        QTest::newRow("message, keyboard sounds on") << "roomMsg" << "KSN=true" << "" << "/sounds/msg.wav";
        QTest::newRow("chat message without unread chats") << "privateMsgInChat" << "KSN=true" << "" << "";
        QTest::newRow("chat message with unread chats") << "privateMsgInChat" << "KSN=true" << "unread" << "/sounds/msg.wav";
        QTest::newRow("mention") << "Mention" << "" << "" << "/sounds/mention.mp3";
        QTest::newRow("bump") << "bump" << "" << "" << "/sounds/bump.wav";
        QTest::newRow("knock") << "knockDoor" << "" << "" << "/sounds/knockDoor.mp3";
        QTest::newRow("microphone") << "join-mic" << "" << "" << "/sounds/talk.wav";
        QTest::newRow("enter") << "newUser" << "" << "" << "/sounds/add.wav";
        QTest::newRow("enter, enter sounds muted") << "newUser" << "ION=true" << "" << "";
        // A meeting silences the enter sound but not a mention, which the row "mention during a
        // meeting" pins down.
        QTest::newRow("enter during a meeting") << "newUser" << "" << "meeting" << "";
        QTest::newRow("leave") << "disUser" << "" << "" << "/sounds/leave.wav";
        QTest::newRow("mention during a meeting") << "Mention" << "" << "meeting" << "/sounds/mention.mp3";
        QTest::newRow("private") << "privateMsg" << "" << "" << "/sounds/privateMsg.mp3";
        QTest::newRow("private, private sounds muted") << "privateMsg" << "RSMN=true" << "" << "";
        QTest::newRow("all muted: mention") << "Mention" << "RSN=true" << "" << "";
        QTest::newRow("all muted: message") << "roomMsg" << "RSN=true,KSN=true" << "" << "";
        // RSN does not cover private messages; they need RSMN as well, as the next row shows.
        QTest::newRow("all muted: private still plays") << "privateMsg" << "RSN=true" << "" << "/sounds/privateMsg.mp3";
        QTest::newRow("all muted, private muted") << "privateMsg" << "RSN=true,RSMN=true" << "" << "";
        // A shared video silences more than RSN does: with it even the private message sound stays
        // off.
        QTest::newRow("shared video: mention") << "Mention" << "" << "video" << "";
        QTest::newRow("shared video: private") << "privateMsg" << "" << "video" << "";
        QTest::newRow("unknown name") << "whistle" << "" << "" << "";
    }
    void roomSounds()
    {
        QFETCH(QString, name);
        QFETCH(QString, settings);
        QFETCH(QString, context);
        QFETCH(QString, played);
        JoinedRoom::applySettings(settings);
        if (context == "video")
            m_room->youtube->setYoutubeLink("https://v/1", "u-master", false, false, false, std::nullopt, std::nullopt);
        // Assigned for every row, so the flag is false again whenever the context is not a
        // meeting.
        RoomSession::instance().meetingUiActive = context == "meeting";
        if (context == "unread") {
            // One chat with two unread messages is enough for the in-chat sound; the row without
            // chats expects silence although KSN is on.
            PrivateChatModel chat;
            chat.newMsgs = 2;
            PrivateChatSession::instance().chats = {chat};
        }
        bloc().playSound(name);
        // Compares the whole list, so a sound played twice or an extra one fails just like a
        // missing one.
        QCOMPARE(m_room->soundsPlayed(), played.isEmpty() ? QStringList() : QStringList{played});
    }

    // ---- presence -------------------------------------------------------------------------------

    void presenceNoticesWaitTheirDelay()
    {
        // Started before the notice is sent, so the measured time includes the transport and
        // cannot come out shorter than the delay itself.
        QElapsedTimer clock;
        clock.start();
        control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "member"}});
        // The check after this wait holds only while presenceNoticeMs is longer than 60 ms.
        // Shortening that timing needs a shorter wait here.
        QTest::qWait(60);
        QVERIFY(!joinedIds().contains("u-member"));
        QTRY_VERIFY(joinedIds().contains("u-member"));
        QVERIFY2(clock.elapsed() >= bloc().timings().presenceNoticeMs, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(m_room->stateCount<JoinedUsersListUpdateSuccess>() >= 1);

        // A leave sent right after an enter is handled after it, in order.
        control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "visitor"}});
        control("POST", "/__test/room/play/presence", QJsonObject{{"type", "dis-user"}, {"user", "visitor"}});
        // Three rows: the enter of the member from above, then the enter and the leave of the
        // visitor. The visitor's rows stay in the chat although the visitor is no longer in the
        // user list.
        QTRY_COMPARE(noticeRows(bloc().listRoomMsg).size(), 3);
        QCOMPARE(noticeRows(bloc().listRoomMsg),
                 (QStringList{"new-user:Nour", QString("new-user:") + "زائر", QString("dis-user:") + "زائر"}));
        QVERIFY(!joinedIds().contains("u-visitor"));
    }

    void enterAndLeave_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("who");      // "member", "master" (present), "self"
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("inList");
        QTest::addColumn<QString>("row");      // the notice row added, empty for none
        QTest::addColumn<QString>("sound");
        QTest::newRow("member enters") << "new-user" << "member" << "" << true << "new-user:Nour" << "/sounds/add.wav";
        QTest::newRow("member enters, enter sounds muted") << "new-user" << "member" << "ION=true" << true << "new-user:Nour"
                                                           << "";
        // Somebody already in the list causes neither a row nor a sound, so a repeated enter event
        // goes unnoticed.
        QTest::newRow("present member enters again") << "new-user" << "master" << "" << true << "" << "";
        // The own user is put back into the list and gets a row, but hears no enter sound for it.
        QTest::newRow("own user missing from the list") << "new-user" << "self" << "" << true << "new-user:Tester" << "";
        QTest::newRow("member leaves") << "dis-user" << "master" << "" << false << QString("dis-user:") + "سامي"
                                       << "/sounds/leave.wav";
        // A leave of somebody not in the list writes no row, yet the leave sound is still played.
        QTest::newRow("absent member leaves") << "dis-user" << "member" << "" << false << "" << "/sounds/leave.wav";
        // ION mutes the leave sound too, not just the enter sound; the row is written all the
        // same.
        QTest::newRow("member leaves, sounds muted") << "dis-user" << "master" << "ION=true" << false
                                                     << QString("dis-user:") + "سامي" << "";
    }
    void enterAndLeave()
    {
        QFETCH(QString, type);
        QFETCH(QString, who);
        QFETCH(QString, settings);
        QFETCH(bool, inList);
        QFETCH(QString, row);
        QFETCH(QString, sound);
        JoinedRoom::applySettings(settings);
        QJsonObject record;
        if (who == "member") {
            record = member("u-member", "Nour");
        } else if (who == "master") {
            record = member("u-master", "سامي");
        } else {
            record = MainUserSession::instance().user->toJson();
            // The own user has been in the list since entry. Removing it first makes the notice an
            // actual enter; otherwise it would be handled like the repeated enter of a present
            // member.
            RoomSession::instance().joinedUsers.removeIf([&](const RemoteUser& u) { return u.id == m_room->ownId; });
        }
        const QString id = record["_id"].toString();
        // Taken after the removal above, so it is the count directly before the notice.
        const int usersBefore = int(RoomSession::instance().joinedUsers.size());
        notice({{"type", type}, {"data", record}});
        barrier();
        // The barrier shows that the notice has arrived; this wait then covers its presence delay,
        // with 100 ms to spare. Rows that expect nothing need it most, as without it they would
        // pass before anything could happen.
        QTest::qWait(bloc().timings().presenceNoticeMs + 100);
        QCOMPARE(joinedIds().contains(id), inList);
        // contains() would also accept a duplicate; the count makes sure the id stands in the list
        // exactly once.
        QCOMPARE(int(joinedIds().count(id)), inList ? 1 : 0);
        if (who == "master" && type == "new-user")
            QCOMPARE(int(RoomSession::instance().joinedUsers.size()), usersBefore);
        QCOMPARE(noticeRows(bloc().listRoomMsg), row.isEmpty() ? QStringList() : QStringList{row});
        QCOMPARE(m_room->soundsPlayed(), sound.isEmpty() ? QStringList() : QStringList{sound});
        // The viewer is removed on every leave notice, also for a member who was not in the list.
        if (type == "dis-user")
            QCOMPARE(m_room->services.log->count("removeViewerSilent " + id + " false"), 1);
    }

    void privatePartnerLeavesAndComesBack()
    {
        const RemoteUser me = *MainUserSession::instance().user;
        PrivateChatModel chat;
        chat.key = "pc-1";
        chat.user1Ref = me;
        chat.user2Ref = RemoteUser::fromJson(member("u-master", "سامي"));
        // Makes the chat with u-master the open private chat. That is what turns the partner's
        // leave into a row among the private messages and locks the text field.
        PrivateChatSession::instance().chat = chat;

        notice({{"type", "dis-user"}, {"data", member("u-master", "سامي")}});
        QTRY_COMPARE(PrivateChatSession::instance().messages.size(), 1);
        // No wait is needed: the field is already locked by the time the leave row is in the list.
        QVERIFY(!RoomSession::instance().textFieldEnabled);
        const HomeModel leaveRow = PrivateChatSession::instance().messages.first();
        QCOMPARE(leaveRow.key.value_or(QString()), QString("pc-1"));
        // The id is made up on the client, as system_ followed by a varying part and the user's
        // id. The middle part is left unchecked on purpose of the pattern, since it is not fixed
        // here.
        QVERIFY(leaveRow.id.value_or(QString()).startsWith("system_"));
        QVERIFY(leaveRow.id.value_or(QString()).endsWith("_u-master"));
        QCOMPARE(leaveRow.view.value("type").toString(), QString("dis-user"));
        QTRY_VERIFY(m_room->stateCount<UserInOutMessage>() >= 1);

        notice({{"type", "new-user"}, {"data", member("u-master", "سامي")}});
        // The return adds a second row behind the leave row instead of replacing it, and the text
        // field is unlocked again.
        QTRY_COMPARE(PrivateChatSession::instance().messages.size(), 2);
        QVERIFY(RoomSession::instance().textFieldEnabled);
        QCOMPARE(PrivateChatSession::instance().messages.last().view.value("type").toString(), QString("new-user"));
    }

    void ownRightsChange_data()
    {
        QTest::addColumn<QJsonObject>("rights");
        QTest::addColumn<bool>("composerCleared");
        // Each right comes as a pair, a plain flag and a server_ flag, and the user holds it only
        // with both. The two rows below take one flag each, once from either side.
        const QJsonObject all{{"can_public_chat", true}, {"server_can_public_chat", true},
                              {"can_private_chat", true}, {"server_can_private_chat", true},
                              {"can_use_camera", true}, {"server_can_use_camera", true}};
        QJsonObject noPublic = all;
        noPublic.insert("server_can_public_chat", false);
        QJsonObject noPrivate = all;
        noPrivate.insert("can_private_chat", false);
        QTest::newRow("every right kept") << all << false;
        QTest::newRow("public chat taken") << noPublic << true;
        QTest::newRow("private chat taken") << noPrivate << true;
    }
    void ownRightsChange()
    {
        QFETCH(QJsonObject, rights);
        QFETCH(bool, composerCleared);
        // The open panel and the half typed text are there so that clearing them can be seen; both
        // start out empty or hidden otherwise and would prove nothing.
        KeyboardEmojiSession::instance().emojiPanelVisible = true;
        bloc().msgController.text = "half typed";
        QJsonObject data = member(m_room->ownId, "Tester", rights);
        notice({{"type", "info-change"}, {"data", data}, {"toast", QJsonObject{{"ar", "تغيير"}, {"en", "changed"}}}});
        // The toast serves as the waiting point. The checks below do not wait, so they also
        // require the rights and the composer to be updated by the time it is emitted.
        QTRY_VERIFY(m_room->stateCount<NewToastEvent>() == 1);
        // The iterator is dereferenced without an end check, because the count above has just
        // shown that one such state exists.
        const auto toast = std::find_if(m_room->states.cbegin(), m_room->states.cend(),
                                        [](const ChatState& s) { return std::holds_alternative<NewToastEvent>(s); });
        // The payload carries both languages; the text of the current locale, "en", is picked.
        QCOMPARE(std::get<NewToastEvent>(*toast).text, QString("changed"));
        QCOMPARE(bloc().msgController.text.isEmpty(), composerCleared);
        QCOMPARE(KeyboardEmojiSession::instance().emojiPanelVisible, !composerCleared);
        // The two flags are stored separately. In the row "public chat taken" canPublicChat stays
        // true while serverCanPublicChat becomes false.
        QCOMPARE(MainUserSession::instance().user->canPublicChat, rights["can_public_chat"].toBool());
        QCOMPARE(MainUserSession::instance().user->serverCanPublicChat, rights["server_can_public_chat"].toBool());
    }

    void ownCameraRightTakenStopsTheBroadcast()
    {
        // The broadcast has to look active first; losing the camera right then stops it exactly
        // once.
        m_room->services.cameras->registered = true;
        m_room->services.cameras->broadcasting = true;
        notice({{"type", "info-change"}, {"data", member(m_room->ownId, "Tester", {{"can_use_camera", false}})}});
        QTRY_COMPARE(m_room->services.log->count("stopBroadcasting"), 1);
    }

    void entryEffectsOfOthersAndOwn()
    {
        QTest::qWait(50); // the own effect of the entry has gone by
        m_room->forgetCalls();
        notice({{"type", "profile-entry-effect"}, {"data", QJsonObject{{"effect", "stars"}}}});
        // The last word of the log entry is the own flag: false for an effect that came as a
        // notice, true for the own one.
        QTRY_COMPARE(m_room->services.log->count("enqueueEntryEffect room-1 false"), 1);
        // While the meeting window is open, effects of others are dropped but the own one still
        // passes. So "stars" leaves one entry with false, "moon" adds none, and "own" adds one
        // with true.
        RoomSession::instance().meetingUiActive = true;
        notice({{"type", "profile-entry-effect"}, {"data", QJsonObject{{"effect", "moon"}}}});
        bloc()._enqueueProfileEntryEffect(QJsonObject{{"effect", "own"}}, "room-1", true);
        QTRY_COMPARE(m_room->services.log->count("enqueueEntryEffect room-1 true"), 1);
        QCOMPARE(m_room->services.log->count("enqueueEntryEffect room-1 false"), 1);
    }

    // ---- speaker list and microphone queue ------------------------------------------------------

    void speakerAndMicQueuesFollowTheServer()
    {
        // From the entry answer.
        QCOMPARE(bloc().speakerQueue, QStringList{"u-master"});
        QCOMPARE(bloc().micQueue, QStringList{"u-admin"});

        // With one speaking place, held by u-master, the request ends in the queue behind u-admin.
        bloc().requestMic();
        QTRY_COMPARE(bloc().micQueue, (QStringList{"u-admin", m_room->ownId}));
        QCOMPARE(m_room->received("request-mic").first()["args"][0]["userId"].toString(), m_room->ownId);
        // Speakers first, then the queue in its order.
        QTRY_COMPARE(joinedIds().mid(0, 3), (QStringList{"u-master", "u-admin", m_room->ownId}));

        // requestMic() is a toggle: a second call while waiting withdraws the request. The same
        // call gives the turn back while speaking.
        bloc().requestMic();
        QTRY_COMPARE(bloc().micQueue, QStringList{"u-admin"});
        QVERIFY(media().count("enableMic") == 0);
    }

    void ownTurnStartsTheMicrophoneAndReportsPresence()
    {
        // Raised before the request, so that the own user speaks at once. The free place goes to
        // the new request even though u-admin has been queued since entry; u-admin moves up when
        // the turn is given back further down.
        speakersAtOnce(2);
        bloc().requestMic();
        QTRY_COMPARE(bloc().speakerQueue, (QStringList{"u-master", m_room->ownId}));
        QTRY_VERIFY(media().hasActiveMicProducer());
        QCOMPARE(media().ownUserId(), m_room->ownId);
        QVERIFY(media().calls().size() >= 2);
        // The first argument is true because the own user speaks;
        // cameraSharingListenerKeepsItsMedia shows false there for a listener.
        QCOMPARE(media().lastArgs("ensureSpeakerMediaState"), (QVariantList{true, true}));
        QCOMPARE(media().count("enableMic"), 1);
        QTRY_COMPARE(bloc().timeLeft, 200);
        QCOMPARE(media().speakerQueue(), (QStringList{"u-master", m_room->ownId}));

        // Reported at once, then at every interval.
        QTRY_VERIFY(presenceReports().size() >= 1);
        QCOMPARE(presenceReports().first(), true);
        // Three reports mean the first one plus at least two from the interval timer.
        QTRY_VERIFY(presenceReports().size() >= 3);
        QVERIFY(!presenceReports().contains(false));
        // The payload carries the flag and nothing else; an added key such as a user id would fail
        // here.
        QVERIFY(m_room->received("mic-presence").first()["args"][0].toObject().keys() == QStringList{"active"});

        // Giving the turn back: the list drops the user, the microphone closes, presence ends.
        bloc().requestMic();
        // The freed place goes to the head of the queue.
        QTRY_COMPARE(bloc().speakerQueue, (QStringList{"u-master", "u-admin"}));
        QTRY_VERIFY(!media().hasActiveMicProducer());
        QTRY_COMPARE(presenceReports().last(), false);
        // Gaining the turn and giving it back make one bump between them, not one each.
        QCOMPARE(m_room->soundsPlayed(), QStringList{"/sounds/bump.wav"});
        QVERIFY(!bloc().micStartupWatchdog().isRunning());
        const int reports = int(presenceReports().size());
        // Long enough for several report intervals to pass, which shows that the timer has stopped
        // after the final false.
        QTest::qWait(250);
        QCOMPARE(int(presenceReports().size()), reports);
    }

    void startupWatchdog_data()
    {
        QTest::addColumn<MicStart>("start");
        QTest::addColumn<bool>("clientClosed");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("released");
        QTest::newRow("nothing comes up") << MicStart::NeverStarts << false << "en" << true;
        // A closed client can neither be heard nor start anything, whatever it had pending.
        QTest::newRow("client closed while starting, Arabic") << MicStart::StaysPending << true << "ar" << true;
        // A start in progress is not a failure: the watchdog keeps checking and leaves the turn
        // alone until the start is given up.
        QTest::newRow("start still pending") << MicStart::StaysPending << false << "en" << false;
        QTest::newRow("microphone published") << MicStart::Publishes << false << "en" << false;
    }
    void startupWatchdog()
    {
        QFETCH(MicStart, start);
        QFETCH(bool, clientClosed);
        QFETCH(QString, locale);
        QFETCH(bool, released);
        QVERIFY(m_localization->setLocale(locale));
        // A failed check returns from the test function early, and so does the released branch.
        // The guard restores English on each of these paths, so an Arabic row cannot change the
        // language of later tests.
        const auto restoreLocale = qScopeGuard([this] { m_localization->setLocale("en"); });
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        // Set before the request, because it decides how the recording client behaves once the
        // microphone is asked for.
        media().setMicStart(start);
        speakersAtOnce(2);
        bloc().requestMic();
        QTRY_VERIFY(media().count("ensureSpeakerMediaState") >= 1);
        // The start has to be asked for before the client is closed. It is still pending then,
        // which alone would keep the watchdog waiting, so the release shows that a closed client
        // outweighs a pending start.
        if (clientClosed)
            media().dispose();
        if (released) {
            // The count has to be exactly one: the watchdog stops after handing the turn back and
            // does not send again at the next check.
            QTRY_COMPARE(m_room->receivedCount("release-mic"), 1);
            QVERIFY(m_room->received("release-mic").first()["args"].toArray().isEmpty());
            // Checked without waiting: the user is taken off the local list by the time the
            // release reaches the server. The server's own list may follow a little later.
            QVERIFY(!bloc().speakerQueue.contains(m_room->ownId));
            QTRY_VERIFY(!backendSpeakers().contains(m_room->ownId));
            QVERIFY(!bloc().micStartupWatchdog().isRunning());
            // The user is told why, in the interface's language.
            QCOMPARE(toasts.count(), 1);
            const QString told = toasts.first().at(0).toString();
            QCOMPARE(told, m_localization->translate("MicTurnGivenBackUnheard"));
            // The comparison above would also pass if translate() merely handed back the key, so
            // the text must differ from it.
            QVERIFY(told != "MicTurnGivenBackUnheard");
            // The range covers the Arabic letters. One has to occur in the Arabic text, and none
            // in the English one.
            QCOMPARE(told.contains(QRegularExpression("[\\x{0621}-\\x{064A}]")), locale == "ar");
            return;
        }
        // Five checks later nothing was given back.
        QTest::qWait(5 * bloc().timings().micWatchdogMs);
        QCOMPARE(m_room->receivedCount("release-mic"), 0);
        QVERIFY(bloc().speakerQueue.contains(m_room->ownId));
        QCOMPARE(toasts.count(), 0);
        // For a published microphone the test ends here; a pending start is followed to its end,
        // which shows that the watch was still active and had not quietly stopped.
        if (start == MicStart::StaysPending) {
            // The pending start gives up: the next check hands the turn back.
            media().setPendingMicStart(false);
            QTRY_COMPARE(m_room->receivedCount("release-mic"), 1);
            QTRY_VERIFY(!bloc().speakerQueue.contains(m_room->ownId));
        }
    }

    // A client that stopped rejoining its media room cannot be heard: a speaker's turn goes back,
    // with the reason; a listener has nothing to give back.
    void aMediaRoomGivenUpHandsTheTurnBack()
    {
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        speakersAtOnce(2);
        bloc().requestMic();
        QTRY_VERIFY(bloc().speakerQueue.contains(m_room->ownId));
        QTRY_VERIFY(media().hasActiveMicProducer());
        // Emitted by the test in place of the client, while the microphone is producing. The turn
        // goes back at once, without the start-up watchdog having to find a failure.
        emit media().mediaRoomGivenUp();
        QTRY_COMPARE(m_room->receivedCount("release-mic"), 1);
        QTRY_VERIFY(!backendSpeakers().contains(m_room->ownId));
        QVERIFY(!bloc().speakerQueue.contains(m_room->ownId));
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().at(0).toString(), m_localization->translate("MicTurnGivenBackUnheard"));

        // By now the own user is a listener, so the same signal must lead to neither a second
        // release nor a second toast.
        emit media().mediaRoomGivenUp();
        barrier();
        QCOMPARE(m_room->receivedCount("release-mic"), 1);
        QCOMPARE(toasts.count(), 1);
    }

    void watchdogChecks_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("producing");
        QTest::addColumn<bool>("starting");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("stillWatching");
        // The table fixes the rule of one check: a failure needs a current turn with nothing
        // produced and nothing starting. The watch continues only in the row where the turn is
        // current and the start is still running.
        QTest::newRow("start given up") << true << false << false << true << false;
        QTest::newRow("still starting") << true << false << true << false << true;
        QTest::newRow("produced") << true << true << false << false << false;
        // A producer ends the watch even while something is still starting: being heard counts for
        // more.
        QTest::newRow("produced while a join runs") << true << true << true << false << false;
        QTest::newRow("no longer current") << false << false << false << false << false;
        // Without a current turn the watch ends silently, whatever else is going on, because there
        // is nothing left to give back.
        QTest::newRow("no longer current, starting") << false << false << true << false << false;
    }
    void watchdogChecks()
    {
        QFETCH(bool, current);
        QFETCH(bool, producing);
        QFETCH(bool, starting);
        QFETCH(bool, failed);
        QFETCH(bool, stillWatching);
        // A watchdog of its own, driven by plain lambdas, so the decision is tested without the
        // controller or the media client.
        MicStartupWatchdog watchdog;
        watchdog.setIntervalMs(20);
        int failures = 0;
        // The second start below passes callbacks that would fail at their first check: current,
        // not producing, not starting. A count of zero therefore proves that they were ignored and
        // did not replace the first set.
        int secondStartFailures = 0;
        // The callbacks are given in the order current, producing, starting, failed.
        watchdog.start({[&] { return current; }, [&] { return producing; }, [&] { return starting; },
                        [&] { ++failures; }});
        // A second start while one watch runs changes nothing.
        watchdog.start({[] { return true; }, [] { return false; }, [] { return false; }, [&] { ++secondStartFailures; }});
        // Room for about three checks at 20 ms. With the failing row the count is still 1, since
        // the watch ends itself after reporting.
        QTest::qWait(70);
        QCOMPARE(failures, failed ? 1 : 0);
        QCOMPARE(secondStartFailures, 0);
        QCOMPARE(watchdog.isRunning(), stillWatching);
        // In most rows the watch has already ended, so this also covers cancelling one that is not
        // running.
        watchdog.cancel();
        QVERIFY(!watchdog.isRunning());
        QTest::qWait(50);
        QCOMPARE(failures, failed ? 1 : 0);
    }

    void losingTheTurnCancelsTheWatchdog()
    {
        // The pending start keeps the watchdog running; with a published microphone it would end
        // by itself and there would be nothing to cancel.
        media().setMicStart(MicStart::StaysPending);
        speakersAtOnce(2);
        bloc().requestMic();
        QTRY_VERIFY(bloc().micStartupWatchdog().isRunning());
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-master"}}});
        QTRY_VERIFY(!bloc().micStartupWatchdog().isRunning());
        QCOMPARE(m_room->soundsPlayed(), QStringList{"/sounds/bump.wav"});
        // Had the watchdog survived, the next check would see a start given up and send
        // release-mic for a turn the user no longer has. Three intervals of silence rule that out.
        media().setPendingMicStart(false);
        QTest::qWait(3 * bloc().timings().micWatchdogMs);
        QCOMPARE(m_room->receivedCount("release-mic"), 0);
    }

    void speakingTime_data()
    {
        QTest::addColumn<QJsonArray>("speakers");
        // A _data function runs before init() has built the room for its rows, so the own id is
        // not known yet. The placeholder is replaced by the me lambda in the test.
        QTest::addColumn<QJsonValue>("userId"); // "$me" is the own id
        QTest::addColumn<QJsonValue>("time");
        QTest::addColumn<bool>("micStarted");
        // Before the event the test sets timeLeft to -5, so -5 in this column means that the event
        // left the value untouched.
        QTest::addColumn<int>("timeLeft");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("own turn") << QJsonArray{"$me"} << QJsonValue("$me") << QJsonValue(90) << true << 90 << true;
        // A turn with no time left is still announced to the interface, but does not start the
        // microphone.
        QTest::newRow("own turn, no time") << QJsonArray{"$me"} << QJsonValue("$me") << QJsonValue(0) << false << 0 << true;
        // Text is not read as a number: "1:30" gives -1, an unknown time, and the microphone is
        // started nonetheless.
        QTest::newRow("time as text") << QJsonArray{"$me"} << QJsonValue("$me") << QJsonValue("1:30") << true << -1 << true;
        // One id of the list being a speaker is enough: u-admin does not speak, u-master does, so
        // the 40 is taken over.
        QTest::newRow("ids as a list") << QJsonArray{"u-master"} << QJsonValue(QJsonArray{"u-admin", "u-master"})
                                       << QJsonValue(40) << false << 40 << true;
        QTest::newRow("nobody speaking, not me") << QJsonArray{"u-master"} << QJsonValue(QJsonArray{"u-admin"})
                                                 << QJsonValue(40) << false << -5 << false;
        // The own user is named but does not speak, so the 40 is not taken over: the time is set
        // to 0 and announced, and the microphone stays off.
        QTest::newRow("own time, not a speaker") << QJsonArray{"u-master"} << QJsonValue("$me") << QJsonValue(40) << false
                                                 << 0 << true;
        QTest::newRow("no ids") << QJsonArray{"u-master"} << QJsonValue(QJsonValue::Null) << QJsonValue(40) << false
                                << -5 << false;
    }
    void speakingTime()
    {
        QFETCH(QJsonArray, speakers);
        QFETCH(QJsonValue, userId);
        QFETCH(QJsonValue, time);
        QFETCH(bool, micStarted);
        QFETCH(int, timeLeft);
        QFETCH(bool, emitted);
        // Replaces "$me" by the own id, both in a single value and inside a list; other values,
        // such as null, pass through unchanged.
        const auto me = [this](QJsonValue v) -> QJsonValue {
            if (v.isString() && v.toString() == "$me")
                return m_room->ownId;
            if (v.isArray()) {
                QJsonArray a;
                for (const QJsonValue& e : v.toArray())
                    a.append(e.toString() == "$me" ? QJsonValue(m_room->ownId) : e);
                return a;
            }
            return v;
        };
        // Speakers announced without time; the start stays pending so that the time event is the
        // one that asks for the microphone.
        media().setMicStart(MicStart::StaysPending);
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", me(speakers)}});
        barrier();
        QCOMPARE(QJsonArray::fromStringList(bloc().speakerQueue), me(speakers).toArray());
        // Also removes the marker of the first barrier. Without this the second barrier below
        // would find it still in place and return before the time event was handled.
        bloc().micQueue = {"u-admin", "u-other"};
        bloc().timeLeft = -5;
        // The speaker list calls ensureSpeakerMediaState too. Clearing here leaves just the calls
        // made by the time event to be counted.
        media().clearCalls();
        // Setting up the speakers may have emitted this state already, so the test compares the
        // difference and not the total.
        const int before = m_room->stateCount<UpdateSpeakerTimeSuccess>();
        m_room->serverEmits("speaker-time-update", QJsonObject{{"userId", me(userId)}, {"timeLeft", time}});
        barrier();
        QCOMPARE(m_room->stateCount<UpdateSpeakerTimeSuccess>() - before, emitted ? 1 : 0);
        QCOMPARE(bloc().timeLeft, timeLeft);
        QCOMPARE(media().count("ensureSpeakerMediaState") == 1, micStarted);
    }

    void mutedSpeakersStayAmongSpeakers()
    {
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-master", "u-admin"}}});
        QTRY_COMPARE(bloc().speakerQueue.size(), 2);
        // u-gone does not speak and is filtered out. The rest keeps the order of the event,
        // u-admin before u-master, not that of the speaker list.
        m_room->serverEmits("speaker-muted", QJsonObject{{"mutedSpeakers", QJsonArray{"u-admin", "u-gone", "u-master"}}});
        QTRY_COMPARE(bloc().mutedSpeakers, (QStringList{"u-admin", "u-master"}));
        // No mute event is sent here: a new speaker list on its own drops the mutes of those who
        // stopped speaking.
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-master"}}});
        QTRY_COMPARE(bloc().mutedSpeakers, QStringList{"u-master"});
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{}}});
        QTRY_VERIFY(bloc().mutedSpeakers.isEmpty());
        // An empty speaker list also resets the remaining time, as nobody's turn is running.
        QCOMPARE(bloc().timeLeft, 0);
    }

    void supervisorMutePausesTheOwnProducer()
    {
        speakersAtOnce(2);
        bloc().requestMic();
        QTRY_VERIFY(media().hasActiveMicProducer());
        // Others muted: the own producer is untouched.
        m_room->serverEmits("speaker-muted", QJsonObject{{"mutedSpeakers", QJsonArray{"u-master"}}});
        // Waiting for the list shows that the event was handled; only then does a mute count of
        // zero say anything.
        QTRY_COMPARE(bloc().mutedSpeakers, QStringList{"u-master"});
        QCOMPARE(media().count("muteMic"), 0);
        m_room->serverEmits("speaker-muted", QJsonObject{{"mutedSpeakers", QJsonArray{"u-master", m_room->ownId}}});
        QTRY_VERIFY(media().isMicPaused());
        // The own id is now in the list, so the producer is paused, not closed, and exactly once.
        QCOMPARE(media().count("muteMic"), 1);
        // The same list again sends nothing more; lifting the mute resumes once.
        m_room->serverEmits("speaker-muted", QJsonObject{{"mutedSpeakers", QJsonArray{m_room->ownId}}});
        // The list has changed from two ids to one, but the own user was muted before and still
        // is, so muteMic stays at one call.
        QTRY_COMPARE(bloc().mutedSpeakers, QStringList{m_room->ownId});
        QCOMPARE(media().count("muteMic"), 1);
        m_room->serverEmits("speaker-muted", QJsonObject{{"mutedSpeakers", QJsonArray{}}});
        QTRY_VERIFY(!media().isMicPaused());
        QCOMPARE(media().count("unmuteMic"), 1);
    }

    void speakerListCleansSharedMediaAndLevels()
    {
        m_room->youtube->setYoutubeLink("https://v/1", "u-master", false, false, false, std::nullopt, std::nullopt);
        m_room->services.music->setMusicLink("https://m/1", "u-admin", false, 0, 0, false);
        // Levels are kept by user name and not by id: this is the name of u-master, while Lina is
        // nobody on the speaker list below.
        m_room->volume->add(VolumeChange{"سامي", 0.5});
        m_room->volume->add(VolumeChange{"Lina", 0.5});
        // The volume events are handled asynchronously. Both levels have to exist before the
        // speaker list arrives, or their removal would go unseen.
        QTRY_COMPARE(m_room->volume->levels().size(), 2);
        m_room->forgetCalls();
        // The master keeps speaking, the admin never spoke: the music goes, the video stays.
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-master", "u-unknown"}}});
        QTRY_COMPARE(m_room->services.log->count("closeMusic false"), 1);
        // The video belongs to u-master, who goes on speaking, so it must survive. It is cleared
        // further down, when the empty list takes away its owner as well.
        QCOMPARE(m_room->services.log->count("clearRegularRoomState"), 0);
        QTRY_COMPARE(m_room->volume->levels().keys(), QStringList{"سامي"});
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{}}});
        QTRY_COMPARE(m_room->services.log->count("clearRegularRoomState"), 1);
        QTRY_VERIFY(m_room->volume->levels().isEmpty());
    }

    void meetingWindowKeepsTheUserOffThePublicMic()
    {
        RoomSession::instance().meetingUiActive = true;
        // The open flag and the active producer stand for a microphone still running as the
        // meeting window opens; both have to be off at the end.
        bloc().add(ChangMicState{true});
        media().setActiveMicProducer(true);
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-master", m_room->ownId}}});
        // request-mic toggles, so sending it while the server lists the own user as a speaker
        // gives the place back.
        QTRY_COMPARE(m_room->receivedCount("request-mic"), 1);
        QCOMPARE(m_room->received("request-mic").first()["args"][0]["userId"].toString(), m_room->ownId);
        QCOMPARE(bloc().speakerQueue, QStringList{"u-master"});
        QVERIFY(!media().hasActiveMicProducer());
        // The media client is given the list without the own user, so it does not treat the user
        // as a speaker.
        QCOMPARE(media().lastArgs("syncSpeakerQueue"), QVariantList{QStringList{"u-master"}});
        QCOMPARE(media().count("ensureSpeakerMediaState"), 0);
        QTRY_VERIFY(!bloc().isMicOpenFlag);
    }

    void cameraSharingListenerKeepsItsMedia()
    {
        // The user is a listener who sends a camera picture. Applying the listener's media state
        // is skipped for as long as the camera produces; the speaker queue is passed on
        // regardless.
        media().setCameraProducing(true);
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-admin"}}});
        QTRY_COMPARE(media().count("syncSpeakerQueue"), 1);
        QCOMPARE(media().count("ensureSpeakerMediaState"), 0);
        QCOMPARE(media().ownUserId(), m_room->ownId);
        // With the camera off, the next list brings the usual call, with false as first argument
        // because the own user does not speak.
        media().setCameraProducing(false);
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-master"}}});
        QTRY_COMPARE(media().count("ensureSpeakerMediaState"), 1);
        QCOMPARE(media().lastArgs("ensureSpeakerMediaState"), (QVariantList{false, true}));
    }

    void memberOrder()
    {
        auto make = [](const QString& id, qint64 order, bool joker = false) {
            RemoteUser u = RemoteUser::fromJson(member(id, id));
            u.order = order;
            u.isJoker = joker;
            return u;
        };
        // The order values are chosen to contradict the expected result: the joker has the highest
        // one but comes first, and queued-1 has 60 against 50 for queued-2. Only the plain members
        // are left to sort by it, 1 before 9.
        RoomSession::instance().joinedUsers = {make("plain-9", 9), make("queued-2", 50), make("speaker-b", 70),
                                               make("plain-1", 1), make("joker", 99, true), make("speaker-a", 80),
                                               make("queued-1", 60)};
        // Speakers follow this list, so speaker-a comes before speaker-b although its order is 80
        // against 70.
        bloc().speakerQueue = {"speaker-a", "speaker-b"};
        bloc().micQueue = {"queued-1", "queued-2"};
        bloc().sortJoinedMembers();
        QCOMPARE(joinedIds(), (QStringList{"joker", "speaker-a", "speaker-b", "queued-1", "queued-2", "plain-1", "plain-9"}));
    }

    // ---- meeting hand-over --------------------------------------------------------------------

    void handOver_data()
    {
        QTest::addColumn<QString>("role"); // "none", "speaker", "waiting", "producing"
        QTest::addColumn<bool>("requested");
        QTest::newRow("neither speaks nor waits") << "none" << false;
        QTest::newRow("speaker") << "speaker" << true;
        QTest::newRow("waiting") << "waiting" << true;
        // The producer is closed but no request is sent: for somebody who neither speaks nor
        // waits, the toggle would mean joining the queue.
        QTest::newRow("microphone still produced") << "producing" << false;
    }
    void handOver()
    {
        QFETCH(QString, role);
        QFETCH(bool, requested);
        if (role == "speaker") {
            // The roles are set in the controller directly. The server is not told, so what the
            // test observes is the client's own clean-up.
            bloc().speakerQueue = {"u-master", m_room->ownId};
            bloc().mutedSpeakers = {m_room->ownId};
            // The own user also owns a shared video and music here, so that leaving the microphone
            // has to close both.
            m_room->youtube->setYoutubeLink("https://v/1", m_room->ownId, false, false, true, std::nullopt, std::nullopt);
            m_room->services.music->setMusicLink("https://m/1", m_room->ownId, false, 0, 0, false);
        }
        if (role == "waiting")
            bloc().micQueue = {"u-admin", m_room->ownId};
        if (role == "speaker" || role == "producing")
            media().setActiveMicProducer(true);
        // Setting up the video and the music may leave log entries of its own; the counts below
        // are for the hand-over alone.
        m_room->forgetCalls();

        QFuture<void> done = bloc().leavePublicMicBeforeEnteringMeeting();
        if (role == "none") {
            // With nothing to give up, the future is finished on return, so entering a meeting is
            // not held up.
            QVERIFY(done.isFinished());
        } else {
            // Taken off locally before any wait.
            QVERIFY(!bloc().speakerQueue.contains(m_room->ownId));
            QVERIFY(!bloc().micQueue.contains(m_room->ownId));
            QVERIFY(!bloc().mutedSpeakers.contains(m_room->ownId));
        }
        QTRY_VERIFY(done.isFinished());
        QTRY_VERIFY(m_room->stateCount<MicStateChanged>() >= 1);
        QVERIFY(!bloc().isMicOpenFlag);
        // Gives a surplus request-mic time to reach the server; otherwise the expected zero could
        // be read too early.
        QTest::qWait(100);
        QCOMPARE(m_room->receivedCount("request-mic"), requested ? 1 : 0);
        // Also called for a user who was just waiting: apart from the row "none", the hand-over
        // closes the microphone whether or not it produces.
        QCOMPARE(media().count("disableMic"), role == "none" ? 0 : 1);
        QCOMPARE(media().count("syncSpeakerQueue"), role == "none" ? 0 : 1);
        QVERIFY(!media().hasActiveMicProducer());
        QCOMPARE(m_room->services.log->count("closeVideo false true"), role == "speaker" ? 1 : 0);
        QCOMPARE(m_room->services.log->count("closeMusic false"), role == "speaker" ? 1 : 0);
    }

    // ---- malformed payloads -------------------------------------------------------------------

    void malformedPayloads_data()
    {
        QTest::addColumn<QString>("event");     // "notice" sends a room notice
        QTest::addColumn<QJsonValue>("payload");
        // The speaker list expected afterwards. A rejected payload leaves u-master, who speaks
        // since entry.
        QTest::addColumn<QStringList>("speakers");
        QTest::newRow("speakers: null") << "update-speakers" << QJsonValue(QJsonValue::Null) << QStringList{"u-master"};
        QTest::newRow("speakers: a map") << "update-speakers" << QJsonValue(QJsonObject{{"a", 1}}) << QStringList{"u-master"};
        // A single text is not taken as a list of one id, so u-admin does not become a speaker.
        QTest::newRow("speakers: text") << "update-speakers" << QJsonValue("u-admin") << QStringList{"u-master"};
        // A list is cleaned entry by entry, not rejected as a whole: the number becomes the text
        // "7", while the object and the null are dropped.
        QTest::newRow("speakers: mixed entries") << "update-speakers" << QJsonValue(QJsonArray{7, QJsonObject{}, "u-x", QJsonValue::Null})
                                                 << QStringList{"7", "u-x"};
        QTest::newRow("time: a list") << "speaker-time-update" << QJsonValue(QJsonArray{1}) << QStringList{"u-master"};
        QTest::newRow("time: ids a map") << "speaker-time-update" << QJsonValue(QJsonObject{{"userId", QJsonObject{}}})
                                         << QStringList{"u-master"};
        QTest::newRow("time: time a map") << "speaker-time-update"
                                          << QJsonValue(QJsonObject{{"userId", "u-master"}, {"timeLeft", QJsonObject{}}})
                                          << QStringList{"u-master"};
        QTest::newRow("muted speakers: text") << "speaker-muted" << QJsonValue(QJsonObject{{"mutedSpeakers", "u-master"}})
                                              << QStringList{"u-master"};
        QTest::newRow("enter: data text") << "notice" << QJsonValue(QJsonObject{{"type", "new-user"}, {"data", "x"}})
                                          << QStringList{"u-master"};
        QTest::newRow("enter: no data") << "notice" << QJsonValue(QJsonObject{{"type", "new-user"}}) << QStringList{"u-master"};
        QTest::newRow("leave: data a list") << "notice" << QJsonValue(QJsonObject{{"type", "dis-user"}, {"data", QJsonArray{}}})
                                            << QStringList{"u-master"};
        QTest::newRow("change: data null") << "notice" << QJsonValue(QJsonObject{{"type", "info-change"}, {"data", QJsonValue::Null}})
                                           << QStringList{"u-master"};
        // The data is well formed here but the toast is text instead of a map of languages.
        QTest::newRow("change: toast text") << "notice"
                                            << QJsonValue(QJsonObject{{"type", "info-change"},
                                                                      {"data", QJsonObject{{"_id", "u-admin"}}},
                                                                      {"toast", "hello"}})
                                            << QStringList{"u-master"};
    }
    void malformedPayloads()
    {
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(QStringList, speakers);
        // Taken before the payload, since a broken enter or leave must neither add a user nor
        // remove one.
        const QStringList usersBefore = joinedIds();
        if (event == "notice")
            notice(payload.toObject());
        else
            m_room->serverEmits(event, payload);
        barrier();
        QTest::qWait(bloc().timings().presenceNoticeMs + 100); // delayed notices too
        QCOMPARE(bloc().speakerQueue, speakers);
        QCOMPARE(joinedIds().size(), usersBefore.size());
        // A bad payload must not cost the connection either.
        QCOMPARE(bloc().connectionState, QString("CONNECTED"));
        QVERIFY(noticeRows(bloc().listRoomMsg).isEmpty());
        // The room goes on.
        control("POST", "/__test/room/play/speakers", QJsonObject{{"speakers", QJsonArray{"u-admin"}}});
        // A valid list sent afterwards is still applied, which shows that the event handling
        // survived the payload and did not merely ignore it.
        QTRY_COMPARE(bloc().speakerQueue, QStringList{"u-admin"});
    }
};

// Runs the private slots as tests, apart from the set-up, clean-up and _data slots. The class is
// declared in a source file, so its moc output has to be included below.
QTEST_MAIN(tst_ChatPresenceMic)
#include "tst_chat_presence_mic.moc"
