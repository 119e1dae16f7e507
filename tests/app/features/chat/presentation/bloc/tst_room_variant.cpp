// The room policy: for each point where the meeting acts differently from the public room, both
// instances side by side, read through the real session stores.

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/room_variant.h"

#include <QtTest/QtTest>

namespace {

// Decodes the literal as UTF-8, which the Arabic expectations in texts_data need; going through
// Latin-1 would turn each of their letters into two wrong characters.
QString q(const char* text) { return QString::fromUtf8(text); }

// Gives the username the same value as the id, so one string is enough to recognise a user. The
// remaining fields keep their defaults, and the tests compare nothing but the id.
RemoteUser user(const QString& id)
{
    RemoteUser u;
    u.id = id;
    u.username = id;
    return u;
}

// All three parameters are strings, so swapped arguments still compile: the order is id, main
// chat, meeting reference. Fields not set here keep their defaults.
RoomModel roomRecord(const QString& id, const QString& mainChat, const QString& meetingRef)
{
    RoomModel r;
    r.id = id;
    r.mainChat = mainChat;
    r.meetingRef = meetingRef;
    return r;
}

// Turns the bool column of a data row into the instance under test, so one test body serves both
// rooms.
const RoomVariant& variant(bool meeting) { return meeting ? RoomVariant::meeting() : RoomVariant::publicRoom(); }

using Reaction = RoomVariant::ConnectionReaction;

} // namespace

// Lets a Reaction pass through addColumn and QFETCH in connectionTrouble. The macro specialises a
// template of the global namespace, so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(RoomVariant::ConnectionReaction)

class TstRoomVariant : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row, not just once per test function. Both stores are
    // process-wide singletons, so without the reset the users, lists and flags written by one row
    // of slotsOfTheStores would still be there for the next.
    void init()
    {
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
    }

    // The stores hold a public and a meeting value of each slot at once, as while a meeting runs
    // before its window has taken over the public slot; each variant must read its own.
    void slotsOfTheStores_data()
    {
        // Qt Test pairs this function with slotsOfTheStores by the _data suffix. Each row must
        // stream its values in the order the columns are added here, with the same types.
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("ownUser");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("firstMember");
        QTest::addColumn<QString>("firstIgnored");
        QTest::addColumn<bool>("privateFieldEnabled");
        QTest::newRow("public room") << false << q("u-public") << q("room-1") << q("public-member") << q("public-ignored")
                                     << true;
        QTest::newRow("meeting") << true << q("u-meeting") << q("meeting-1") << q("meeting-member")
                                 << q("meeting-ignored") << false;
    }

    // Fills both sides of each slot with different values before reading through one variant, so a
    // variant that reads the other room's slot yields a wrong value instead of passing by chance.
    // It then writes through the variant and looks at the stores directly.
    void slotsOfTheStores()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, ownUser);
        QFETCH(QString, room);
        QFETCH(QString, firstMember);
        QFETCH(QString, firstIgnored);
        QFETCH(bool, privateFieldEnabled);

        MainUserSession& users = MainUserSession::instance();
        users.user = std::make_shared<RemoteUser>(user(q("u-public")));
        users.meetingUser = std::make_shared<RemoteUser>(user(q("u-meeting")));
        RoomSession& session = RoomSession::instance();
        // The public record's meeting reference equals the meeting record's id. The expected ids
        // still differ, room-1 against meeting-1, so returning the wrong record is noticed.
        session.roomModel = roomRecord(q("room-1"), q("chat-main-1"), q("meeting-1"));
        session.setMeetingRoomModel(roomRecord(q("meeting-1"), q("chat-meeting-1"), QString()));
        // Each list starts with exactly one user. That makes first() unambiguous here and lets the
        // size check further down show that the other room's list was not touched.
        session.joinedUsers = {user(q("public-member"))};
        session.meetingJoinedUsers = {user(q("meeting-member"))};
        session.ignoredUsers = {user(q("public-ignored"))};
        session.meetingIgnoredUsers = {user(q("meeting-ignored"))};
        // The two flags are set to opposite values; with equal ones, reading the wrong flag would
        // go unnoticed.
        session.textFieldEnabled = true;
        session.meetingPrivateTextFieldEnabled = false;

        const RoomVariant& v = variant(meeting);
        // QVERIFY leaves the test function on failure, so the dereference on the next line is
        // never reached with a null user. The check on the room record guards its optional in the
        // same way.
        QVERIFY(v.ownUser(users));
        QCOMPARE(v.ownUser(users)->id, ownUser);
        QVERIFY(v.roomRecord(session).has_value());
        QCOMPARE(v.roomRecord(session)->id, room);
        QCOMPARE(v.joinedUsers(session).first().id, firstMember);
        QCOMPARE(v.ignoredUsers(session).first().id, firstIgnored);
        QCOMPARE(v.privateTextFieldEnabled(session), privateFieldEnabled);

        // The slots are the stores' own: a change through the variant shows in the store.
        v.joinedUsers(session).append(user(q("newcomer")));
        // Assigning through the call works because the accessor returns a reference to the store's
        // flag. The negation guarantees a change: the public row turns true into false, the
        // meeting row false into true.
        v.privateTextFieldEnabled(session) = !privateFieldEnabled;
        // The variant's own list now ends with the newcomer, while the other room's list must
        // still hold its single user. An accessor that returned a copy would fail here, as the
        // append would be lost.
        QCOMPARE((meeting ? session.meetingJoinedUsers : session.joinedUsers).last().id, q("newcomer"));
        QCOMPARE((meeting ? session.joinedUsers : session.meetingJoinedUsers).size(), 1);
        QCOMPARE(meeting ? session.meetingPrivateTextFieldEnabled : session.textFieldEnabled, !privateFieldEnabled);
    }

    void requestRoomId_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("meetingRef");
        QTest::addColumn<QString>("expected");
        // The public record does carry a meeting reference, meeting-1, and the expected result is
        // still room-1: the reference must not influence the public room's requests.
        QTest::newRow("public room: its id") << false << q("room-1") << q("meeting-1") << q("room-1");
        QTest::newRow("meeting: the record's meeting reference") << true << q("meeting-1") << q("meeting-ref-9")
                                                                << q("meeting-ref-9");
        // An absent reference gives an empty string and does not fall back to the record's id,
        // meeting-1. QString compares null and empty as equal, so either form satisfies the row.
        QTest::newRow("meeting without a reference sends none") << true << q("meeting-1") << QString() << QString();
    }

    void requestRoomId()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, id);
        QFETCH(QString, meetingRef);
        QFETCH(QString, expected);
        QCOMPARE(variant(meeting).requestRoomId(roomRecord(id, q("chat"), meetingRef)), expected);
    }

    void sockets_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("partnerIsMember");
        QTest::addColumn<bool>("clientEventsOnMeetingSocket");
        QTest::addColumn<bool>("privateOnMeetingSocket");
        // The partner counts as a member here and the private message still stays off the meeting
        // socket, so membership makes no difference for the public room.
        QTest::newRow("public room") << false << true << false << false;
        QTest::newRow("meeting, partner in the meeting") << true << true << true << true;
        // The two expectations part in this row: client events stay on the meeting socket, while a
        // private message to somebody outside the meeting does not use it.
        QTest::newRow("meeting, partner outside it goes through the room") << true << false << true << false;
    }

    void sockets()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, partnerIsMember);
        QFETCH(bool, clientEventsOnMeetingSocket);
        QFETCH(bool, privateOnMeetingSocket);
        QCOMPARE(variant(meeting).socketIsMeeting, clientEventsOnMeetingSocket);
        QCOMPARE(variant(meeting).privateMessageOnMeetingSocket(partnerIsMember), privateOnMeetingSocket);
    }

    // What is subscribed once "started" has arrived: present in one variant, absent in the other.
    void subscriptions_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("inPublicRoom");
        QTest::addColumn<bool>("inMeeting");
        // Names starting with a dollar sign are placeholders, which the test replaces with the id
        // or main chat of its own record. The other rows are compared as literal event names.
        QTest::newRow("room id") << q("$id") << true << true;
        QTest::newRow("main-chat id") << q("$mainChat") << true << true;
        QTest::newRow("speaker-force-removed") << q("speaker-force-removed") << false << true;
        QTest::newRow("room-update") << q("room-update") << true << false;
        QTest::newRow("mic-off") << q("mic-off") << true << false;
        QTest::newRow("alert-msg") << q("alert-msg") << true << false;
        QTest::newRow("delete-private-msg") << q("delete-private-msg") << true << false;
        QTest::newRow("camera-view-request") << q("camera-view-request") << true << false;
        QTest::newRow("service relay") << q("started_chat_service") << true << false;
        QTest::newRow("votes shown in both") << q("vote:started") << true << true;
        QTest::newRow("invitation in both") << q("invited_to_meeting") << true << true;
        // Guards against a name slipping into either list: both expectations are false, so adding
        // this event to one variant fails the row.
        QTest::newRow("meeting relay names in neither") << q("meeting-new-toast") << false << false;
    }

    // Each row asks both variants about the same name, which is why this table has no meeting
    // column.
    void subscriptions()
    {
        QFETCH(QString, event);
        QFETCH(bool, inPublicRoom);
        QFETCH(bool, inMeeting);
        const RoomModel room = roomRecord(q("r-7"), q("c-7"), q("m-7"));
        // With the record r-7, c-7, m-7, the row "$id" looks for r-7 and "$mainChat" for c-7; any
        // other event is looked up unchanged.
        const QString name = event == q("$id") ? room.id : event == q("$mainChat") ? room.mainChat : event;
        QCOMPARE(RoomVariant::publicRoom().subscriptions(room).contains(name), inPublicRoom);
        QCOMPARE(RoomVariant::meeting().subscriptions(room).contains(name), inMeeting);
    }

    void meetingSubscribesEachNameOnce()
    {
        const QStringList names = RoomVariant::meeting().subscriptions(roomRecord(q("m"), q("c"), QString()));
        // The exact count makes an added or dropped subscription visible, so this number has to
        // change together with the meeting's list.
        QCOMPARE(names.size(), 19);
        // A set drops repeats, so one name listed twice would leave 18 entries against 19 and
        // fail.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // The order matters for the first two entries: the room's id, then its main chat.
        QCOMPARE(names.mid(0, 2), (QStringList{q("m"), q("c")}));
    }

    void errorOnEntry_data()
    {
        QTest::addColumn<bool>("meeting");
        // The column holds a QJsonValue rather than an int so that a number, a text and an absent
        // code remain three distinct inputs.
        QTest::addColumn<QJsonValue>("errorCode");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("public, code 3") << false << QJsonValue(3) << true;
        // The code may arrive as the text "3" as well as the number 3, and the public room must
        // leave in both cases.
        QTest::newRow("public, code 3 as text") << false << QJsonValue(q("3")) << true;
        QTest::newRow("public, another code") << false << QJsonValue(1) << false;
        // Undefined is what QJsonObject gives for a missing key. The public room stays on it,
        // whereas the meeting leaves even without a code.
        QTest::newRow("public, no code") << false << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("meeting, another code") << true << QJsonValue(1) << true;
        QTest::newRow("meeting, no code") << true << QJsonValue(QJsonValue::Undefined) << true;
    }

    void errorOnEntry()
    {
        QFETCH(bool, meeting);
        QFETCH(QJsonValue, errorCode);
        QFETCH(bool, leaves);
        QCOMPARE(variant(meeting).leavesSocketOnError(errorCode), leaves);
    }

    void connectionTrouble_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("notification");
        QTest::addColumn<Reaction>("expected");
        // Members not named in a designated initializer keep their defaults, so each row spells
        // out just the reactions it expects to be on. The names have to follow the declaration
        // order of the struct.
        QTest::newRow("public, connect error") << false << q("connect error") << Reaction{.disableMic = true, .reconnectSockets = true};
        QTest::newRow("public, disconnect") << false << q("disconnect")
                                            << Reaction{.dropOwnSpeaker = true, .disableMic = true, .rejoinMedia = true,
                                                        .reconnectSockets = true};
        // Differs from the disconnect row in two ways: reconnectSockets is no longer expected,
        // while the media devices are resubscribed and sendUReconnect is set.
        QTest::newRow("public, reconnect") << false << q("reconnect")
                                           << Reaction{.dropOwnSpeaker = true, .disableMic = true,
                                                       .resubscribeMediaDevices = true, .rejoinMedia = true,
                                                       .sendUReconnect = true};
        QTest::newRow("meeting, connect error") << true << q("connect error") << Reaction{.disableMic = true};
        // Compared with the public room, the meeting drops its own speaker and disables the
        // microphone but expects neither rejoinMedia nor a socket reconnect.
        QTest::newRow("meeting, disconnect") << true << q("disconnect")
                                             << Reaction{.dropOwnSpeaker = true, .disableMic = true};
        QTest::newRow("meeting, reconnect") << true << q("reconnect")
                                            << Reaction{.dropOwnSpeaker = true, .disableMic = true};
    }

    void connectionTrouble()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, notification);
        QFETCH(Reaction, expected);
        const RoomVariant& v = variant(meeting);
        // Every notification other than the first two ends up at onReconnect, so a misspelt name
        // in a new row would be checked against the reconnect reaction without any complaint.
        const Reaction& got = notification == q("connect error") ? v.onConnectError
                              : notification == q("disconnect") ? v.onDisconnect
                                                                : v.onReconnect;
        QVERIFY(got == expected);
        // Whatever happens in a meeting, the public room's socket is left alone.
        if (meeting) {
            QVERIFY(!got.reconnectSockets);
            QVERIFY(!got.sendUReconnect);
        }
    }

    void sounds_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("meetingWindowOpen");
        QTest::addColumn<QString>("ksn");
        QTest::addColumn<bool>("joinLeaveSilenced");
        QTest::addColumn<bool>("ksnSound");
        // The ksn column is text, not a bool, because ksnSoundAllowed takes the setting as the
        // string "true" or "false".
        QTest::newRow("public, window closed, KSN on") << false << false << q("true") << false << true;
        // In the public room the open meeting window silences join and leave sounds, independently
        // of the KSN value, which decides ksnSound alone.
        QTest::newRow("public, window open, KSN off") << false << true << q("false") << true << false;
        // The meeting reverses both rules: its own open window does not silence join and leave
        // sounds, and the KSN sound stays off even with the setting at "true".
        QTest::newRow("meeting, window open, KSN on") << true << true << q("true") << false << false;
        QTest::newRow("meeting, window closed, KSN off") << true << false << q("false") << false << false;
    }

    void sounds()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, meetingWindowOpen);
        QFETCH(QString, ksn);
        QFETCH(bool, joinLeaveSilenced);
        QFETCH(bool, ksnSound);
        QCOMPARE(variant(meeting).joinLeaveSoundSilenced(meetingWindowOpen), joinLeaveSilenced);
        QCOMPARE(variant(meeting).ksnSoundAllowed(ksn), ksnSound);
    }

    void texts_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("sessionIsMeeting");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("tabTitle");
        // The spaces around the public tab title belong to the expected text; the meeting's titles
        // have none. The locale picks the title's language, while the question is Arabic in every
        // row.
        QTest::newRow("public room") << false << false << q("ar") << q("هل تريد مغادرة الغرفة ؟") << q("  الجميع  ");
        // The question depends on the variant and the session together. A public controller during
        // a meeting session asks with a wording of its own, different from that of the meeting
        // variant two rows below.
        QTest::newRow("public controller inside a meeting")
            << false << true << q("en") << q("هل تريد مغادرة غرفة الاجتماعات؟") << q("  Main  ");
        QTest::newRow("meeting") << true << true << q("ar") << q("هل تود الخروج من غرفة الاجتماع") << q("الجميع");
        // Once the session is public again, the meeting variant asks the same question as the
        // public room, yet keeps its own unpadded tab title.
        QTest::newRow("meeting after the public session came back")
            << true << false << q("en") << q("هل تريد مغادرة الغرفة ؟") << q("Main");
    }

    void texts()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, sessionIsMeeting);
        QFETCH(QString, locale);
        QFETCH(QString, question);
        QFETCH(QString, tabTitle);
        QCOMPARE(variant(meeting).leaveQuestion(sessionIsMeeting), question);
        QCOMPARE(variant(meeting).roomTabTitle(locale), tabTitle);
    }

    void namesAndKeys_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("logArea");
        QTest::addColumn<QString>("tracePrefix");
        QTest::addColumn<QString>("ignoredReason");
        QTest::addColumn<QString>("micLogPrefix");
        QTest::addColumn<QString>("mediaKeyPrefix");
        QTest::addColumn<QString>("welcomeKey");
        // The empty last value stands for "no welcome key", since the test turns a missing
        // optional into an empty string before comparing.
        QTest::newRow("public room") << false << q("desktop-room") << q("[CHAT_PUBLIC_TRACE]") << q("user_ignore_list")
                                     << q("[mic] room-") << q("room_") << QString();
        // The welcome key ends in the user id u-7, which the test passes in, so the notice is
        // keyed per user.
        QTest::newRow("meeting") << true << q("desktop-meeting") << q("[MEETING_PUBLIC_TRACE]")
                                 << q("meeting_user_ignore_list") << q("[mic] meeting-") << q("meeting_")
                                 << q("meeting_self_welcome_u-7");
    }

    void namesAndKeys()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, logArea);
        QFETCH(QString, tracePrefix);
        QFETCH(QString, ignoredReason);
        QFETCH(QString, micLogPrefix);
        QFETCH(QString, mediaKeyPrefix);
        QFETCH(QString, welcomeKey);
        const RoomVariant& v = variant(meeting);
        // These strings are compared exactly, trailing separators included: "room_" and "[mic]
        // room-" are prefixes to which the caller's text is joined directly.
        QCOMPARE(v.logArea, logArea);
        QCOMPARE(v.tracePrefix, tracePrefix);
        QCOMPARE(v.ignoredReason, ignoredReason);
        QCOMPARE(v.micLogPrefix, micLogPrefix);
        QCOMPARE(v.mediaKeyPrefix, mediaKeyPrefix);
        QCOMPARE(v.selfWelcomeKey(q("u-7")).value_or(QString()), welcomeKey);
        // Without an own user there is no welcome notice to key.
        QVERIFY(!v.selfWelcomeKey(QString()).has_value());
    }

    // Which shared records each room's window shows, and how its window meets a new speaker list.
    void sharedMedia_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("recordIsMeeting");
        QTest::addColumn<bool>("meetingWindowOpen");
        QTest::addColumn<bool>("shows");
        QTest::newRow("public room, its record") << false << false << false << true;
        // The public room hides even its own record while the meeting window is open; the same
        // record is shown in the row above, where that window is closed.
        QTest::newRow("public room, its record under a meeting window") << false << false << true << false;
        QTest::newRow("public room, a meeting record") << false << true << true << false;
        QTest::newRow("meeting, its record") << true << true << true << true;
        // With the meeting window open in both meeting rows, the record's origin alone decides:
        // the meeting shows its own and not the public room's.
        QTest::newRow("meeting, the public room's record") << true << false << true << false;
    }

    void sharedMedia()
    {
        QFETCH(bool, meeting);
        QFETCH(bool, recordIsMeeting);
        QFETCH(bool, meetingWindowOpen);
        QFETCH(bool, shows);
        const RoomVariant& v = variant(meeting);
        QCOMPARE(v.showsSharedMedia(recordIsMeeting, meetingWindowOpen), shows);
        // The reaction to a new speaker list depends on the variant and not on the shared record,
        // so it is derived from the meeting flag instead of having a column.
        QCOMPARE(v.speakerQueueReaction, meeting ? RoomVariant::SpeakerQueueReaction::MarkMicOpen
                                                 : RoomVariant::SpeakerQueueReaction::FollowMic);
    }
};


// Starts a QCoreApplication without a GUI, so the tests need no display; anything added here that
// creates windows or items would need a different main macro.
QTEST_GUILESS_MAIN(TstRoomVariant)
#include "tst_room_variant.moc"
