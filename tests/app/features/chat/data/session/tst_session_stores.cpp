/*
 * Drives the session singletons for rooms, users, private chats and keyboard or emoji state
 * directly, with no socket or server behind them. Because the stores live as long as the process,
 * init() resets them before every test and data row, and the start values are checked both on
 * first use and after a reset. The table-driven tests cover how entering a meeting keeps the
 * public room, how a linked meeting room takes over the public room's theme, and how settings are
 * changed by key. The last test follows one user record through shared pointers to show which
 * slots share it and which keep the old one.
 */
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"

#include <QtTest/QTest>

namespace {

// The order is part of the expectation: settingKeys() is compared with this list as a whole, and
// the tests address values by index, with SFP at 2 and FES at 10. An entry added in the middle
// shifts those indexes and the ones in kStartValues.
const QStringList kSettingKeys{"RSM", "RSN", "SFP", "RSNT", "TPWPC", "DMWPC", "RRN", "RSMN", "ION", "KSN", "FES", "PSS"};
// Parallel to kSettingKeys, and held as text, not as booleans. Only SFP (index 2) and FES (index
// 10) start as "true".
const QStringList kStartValues{"false", "false", "true", "false", "false", "false", "false", "false", "false", "false", "true", "false"};

// Reads the singleton anew on each call, so the result shows the state after the latest change and
// keeps the order of the store.
QStringList settingValues()
{
    QStringList values;
    for (const SettingModel& s : RoomSession::instance().generalSettings())
        values << s.value;
    return values;
}

QStringList settingKeys()
{
    QStringList keys;
    for (const SettingModel& s : RoomSession::instance().generalSettings())
        keys << s.key;
    return keys;
}

// Uses the id as the name too, so a kept room can be compared with a freshly built room(id) as a
// whole.
RoomModel room(const QString& id, bool meeting = false)
{
    RoomModel r;
    r.id = id;
    r.name = id;
    r.isMeeting = meeting;
    return r;
}

// The base is taken by value, so the shared fixtures stay unchanged. A key in the patch replaces
// the value of the base at the top level only: a patched inside_style would replace the whole
// nested object. A key cannot be removed this way, only set to null.
QJsonObject merged(QJsonObject base, const QJsonObject& patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Each theme value differs from its counterpart in meetingRoomJson(), so a test can tell from the
// result which room it came from. Neither fixture holds meetingRef, parentRef or roomRef; the rows
// add the link they need.
QJsonObject publicRoomJson()
{
    return {
        {"_id", "pub1"}, {"name", "Public"}, {"ad_text", ""}, {"isMeeting", false},
        {"background", "pub-bg.png"}, {"font", "pub-font"},
        {"inside_style", QJsonObject{{"background_1", "1|1|1"}, {"background_2", "2|2|2"}, {"font_color", "3|3|3"}, {"theme_id", 7}}},
        {"welcome", QJsonObject{{"img", "w.png"}, {"text", "hello"}, {"direction", "center"}, {"color", "4|4|4"}}},
        {"allow_full_bg", 0}, {"allow_master_file", 0}, {"profile_entry_effect_enabled", false},
    };
}

// The two switches and the entry effect are the opposite of the public room's: 1, 1 and true here
// against 0, 0 and false there. That makes a value taken over from the public room visible.
QJsonObject meetingRoomJson()
{
    return {
        {"_id", "meet1"}, {"name", "Meeting"}, {"ad_text", ""}, {"isMeeting", true},
        {"background", "meet-bg.png"}, {"font", "meet-font"},
        {"inside_style", QJsonObject{{"background_1", "9|9|9"}, {"background_2", "8|8|8"}, {"font_color", "7|7|7"}, {"theme_id", 3}}},
        {"welcome", QJsonObject{{"img", ""}, {"text", "meeting"}, {"direction", "left"}, {"color", "5|5|5"}}},
        {"allow_full_bg", 1}, {"allow_master_file", 1}, {"profile_entry_effect_enabled", true},
    };
}

// The stores are reset together because one test may touch several of them, and what it leaves
// behind would otherwise reach the next test.
void resetAll()
{
    RoomSession::resetForTests();
    MainUserSession::resetForTests();
    PrivateChatSession::resetForTests();
    KeyboardEmojiSession::resetForTests();
}

} // namespace

class TestSessionStores : public QObject {
    Q_OBJECT

private:
    // Shared by the first-use check and the reset check, so both are held to the same start state.
    // A failing check returns from this helper only: the calling test is marked as failed but goes
    // on.
    static void checkStartValues()
    {
        const RoomSession& r = RoomSession::instance();
        QVERIFY(!r.isMeeting());
        QVERIFY(!r.meetingUiActive);
        QVERIFY(!r.roomModel);
        QVERIFY(!r.meetingRoomModel());
        QVERIFY(!r.publicRoomBeforeMeeting);
        QVERIFY(r.joinedUsers.isEmpty());
        QVERIFY(r.meetingJoinedUsers.isEmpty());
        QVERIFY(r.ignoredUsers.isEmpty());
        QVERIFY(r.meetingIgnoredUsers.isEmpty());
        QVERIFY(r.textFieldEnabled);
        QVERIFY(r.meetingPrivateTextFieldEnabled);
        QCOMPARE(settingKeys(), kSettingKeys);
        QCOMPARE(settingValues(), kStartValues);
        // The literal lists above pin the content. A comparison with defaultGeneralSettings()
        // alone would also pass if the defaults themselves were changed by mistake.
        QCOMPARE(r.generalSettings(), RoomSession::defaultGeneralSettings());
        // The labels are sampled at indexes 0, 2 and 11, which belong to RSM, SFP and PSS, so
        // labels that moved against their keys would show up here.
        QCOMPARE(r.generalSettings().at(0).name, QStringLiteral("تعطيل الرسائل الخاصة"));
        QCOMPARE(r.generalSettings().at(2).name, QStringLiteral("اظهار علم الدولة للاشخاص"));
        QCOMPARE(r.generalSettings().at(11).name, QStringLiteral("الغاء تصوير الشاشة لرسائل الخاصة"));

        QVERIFY(!MainUserSession::instance().user);
        QVERIFY(!MainUserSession::instance().meetingUser);

        QVERIFY(!PrivateChatSession::instance().chat);
        QVERIFY(PrivateChatSession::instance().chats.isEmpty());
        QVERIFY(PrivateChatSession::instance().messages.isEmpty());

        QVERIFY(!KeyboardEmojiSession::instance().emojiPanelVisible);
        QVERIFY(!KeyboardEmojiSession::instance().keyboardVisible);
    }

private slots:
    // Qt Test runs this slot before the first init(), which is why the stores are still untouched
    // here. Moved into an ordinary slot, the check would only test the result of resetAll().
    void initTestCase()
    {
        // First use, before any reset: the stores must come up with their start values.
        checkStartValues();
        // Compares addresses, not contents: two calls must give the same object, or state written
        // through one reference would be lost to the next caller.
        QCOMPARE(&RoomSession::instance(), &RoomSession::instance());
        QCOMPARE(&MainUserSession::instance(), &MainUserSession::instance());
    }

    // Runs before each test function and before each row of a table, so rows do not build on each
    // other.
    void init() { resetAll(); }

    // Moves the stores away from their start values first; without that, a reset that does nothing
    // would pass.
    void resetRestoresStartValues()
    {
        RoomSession& r = RoomSession::instance();
        // The public room has to be current before setIsMeeting(true), because that call is what
        // fills publicRoomBeforeMeeting. In the other order nothing would be kept and its reset
        // would go untested.
        r.roomModel = room("pub1");
        r.setIsMeeting(true);
        r.setMeetingRoomModel(room("meet1", true));
        r.meetingUiActive = true;
        r.joinedUsers << RemoteUser::isStrong(5, {}, 1);
        r.ignoredUsers << RemoteUser::empty();
        r.textFieldEnabled = false;
        r.meetingPrivateTextFieldEnabled = false;
        // One setting goes from false to true and the other from true to false, so the reset has
        // to restore values in both directions.
        r.syncGeneralSettings({{{}, "RSM", "true"}, {{}, "FES", "false"}});
        // update() fills both user and meetingUser, so this one call gives the reset two slots to
        // clear.
        MainUserSession::instance().update(RemoteUser::empty());
        PrivateChatSession::instance().chat = PrivateChatModel{};
        PrivateChatSession::instance().chats << PrivateChatModel{};
        PrivateChatSession::instance().messages << HomeModel{};
        KeyboardEmojiSession::instance().emojiPanelVisible = true;
        KeyboardEmojiSession::instance().keyboardVisible = true;

        resetAll();
        checkStartValues();
    }

    // Each row is a small script of steps that the test carries out in order. The rule behind the
    // table: the first public room is kept until setIsMeeting(false) forgets it, and the flag-only
    // setter touches nothing but the flag.
    void isMeetingKeepsPublicRoom_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("keptId"); // empty: nothing kept
        QTest::addColumn<bool>("flag");

        QTest::newRow("true keeps the public room") << QStringList{"room:pub1", "meeting:on"} << "pub1" << true;
        // The first "meeting:on" keeps pub1. When the second one runs, pub2 is current, but a room
        // is already kept, so pub1 stays.
        QTest::newRow("true twice keeps the first room")
            << QStringList{"room:pub1", "meeting:on", "room:pub2", "meeting:on"} << "pub1" << true;
        // Here "meeting:off" empties the slot in between, so the second "meeting:on" finds it free
        // and keeps pub2.
        QTest::newRow("false then true keeps the room current then")
            << QStringList{"room:pub1", "meeting:on", "meeting:off", "room:pub2", "meeting:on"} << "pub2" << true;
        QTest::newRow("false forgets the kept room") << QStringList{"room:pub1", "meeting:on", "meeting:off"} << "" << false;
        // A current room that is itself a meeting room is not kept as the public one, although the
        // flag still turns on.
        QTest::newRow("true over a meeting room keeps nothing") << QStringList{"meeting-room:m1", "meeting:on"} << "" << true;
        QTest::newRow("true without a room keeps nothing") << QStringList{"meeting:on"} << "" << true;
        QTest::newRow("a meeting room after the public one changes nothing")
            << QStringList{"room:pub1", "meeting:on", "meeting-room:m1", "meeting:on"} << "pub1" << true;
        QTest::newRow("flag only keeps nothing") << QStringList{"room:pub1", "flag:on"} << "" << true;
        QTest::newRow("flag only forgets nothing") << QStringList{"room:pub1", "meeting:on", "flag:off"} << "pub1" << false;
        // Capturing is a step of its own here because the flag-only setter does not keep the room.
        // It has to come before the meeting room replaces roomModel, or pub1 would be gone.
        QTest::newRow("meeting window load: capture, then the flag, then the meeting room")
            << QStringList{"room:pub1", "capture", "flag:on", "meeting-room:m1"} << "pub1" << true;
        QTest::newRow("capture twice keeps the first room")
            << QStringList{"room:pub1", "capture", "room:pub2", "capture"} << "pub1" << false;
        QTest::newRow("capture without a room keeps nothing") << QStringList{"capture"} << "" << false;
    }

    void isMeetingKeepsPublicRoom()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, keptId);
        QFETCH(bool, flag);

        RoomSession& r = RoomSession::instance();
        for (const QString& step : steps) {
            // Takes what follows the first colon: "room:pub1" gives "pub1", and "capture" gives an
            // empty string that no branch uses.
            const QString arg = step.section(':', 1);
            // "meeting-room:m1" does not begin with "room:", so the order of these two branches
            // does not matter.
            if (step.startsWith("room:"))
                r.roomModel = room(arg);
            else if (step.startsWith("meeting-room:"))
                r.roomModel = room(arg, true);
            else if (step == "meeting:on")
                r.setIsMeeting(true);
            else if (step == "meeting:off")
                r.setIsMeeting(false);
            else if (step == "flag:on")
                r.setIsMeetingFlagOnly(true);
            else if (step == "flag:off")
                r.setIsMeetingFlagOnly(false);
            else if (step == "capture")
                r._capturePublicRoomBeforeMeeting();
            else
                QFAIL(qPrintable("unknown step " + step));
        }

        QCOMPARE(r.isMeeting(), flag);
        if (keptId.isEmpty()) {
            QVERIFY(!r.publicRoomBeforeMeeting);
        } else {
            // Has to come before the dereference below: QVERIFY leaves the test when the optional
            // is empty.
            QVERIFY(r.publicRoomBeforeMeeting);
            QCOMPARE(*r.publicRoomBeforeMeeting, room(keptId));
        }
    }

    // Two rooms are linked when the public meetingRef equals the meeting id, when the meeting's
    // parentRef equals the public id, or when both have the same roomRef. The values are trimmed
    // before they are compared, and blank ones never match. Without a link the meeting room keeps
    // its own values.
    void meetingRoomTakesPublicTheme_data()
    {
        QTest::addColumn<QJsonObject>("publicPatch");
        QTest::addColumn<QJsonObject>("meetingPatch");
        QTest::addColumn<bool>("keepPublic");
        QTest::addColumn<QString>("storedMeetingId"); // a meeting room stored before; empty: none
        QTest::addColumn<bool>("themed");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("font");
        QTest::addColumn<qint64>("allowMasterFile");
        QTest::addColumn<bool>("entryEffect");

        const QJsonObject linked{{"meetingRef", "meet1"}};
        QTest::newRow("public meetingRef names the meeting")
            << linked << QJsonObject{} << true << "" << true << "pub-bg.png" << "pub-font" << qint64(0) << false;
        QTest::newRow("meetingRef with spaces")
            << QJsonObject{{"meetingRef", "  meet1 "}} << QJsonObject{} << true << "" << true << "pub-bg.png" << "pub-font" << qint64(0) << false;
        QTest::newRow("meeting parentRef with spaces names the public room")
            << QJsonObject{} << QJsonObject{{"parentRef", " pub1  "}} << true << "" << true << "pub-bg.png" << "pub-font" << qint64(0) << false;
        QTest::newRow("shared roomRef")
            << QJsonObject{{"roomRef", "r9"}} << QJsonObject{{"roomRef", " r9"}} << true << "" << true << "pub-bg.png" << "pub-font" << qint64(0) << false;
        QTest::newRow("blank roomRefs do not link")
            << QJsonObject{{"roomRef", " "}} << QJsonObject{{"roomRef", ""}} << true << "" << false << "meet-bg.png" << "meet-font" << qint64(1) << true;
        QTest::newRow("blank meetingRef does not match a blank id")
            << QJsonObject{{"meetingRef", "  "}} << QJsonObject{{"_id", ""}} << true << "" << false << "meet-bg.png" << "meet-font" << qint64(1) << true;
        QTest::newRow("unrelated public room")
            << QJsonObject{{"meetingRef", "other"}, {"roomRef", "a"}} << QJsonObject{{"parentRef", "pub2"}, {"roomRef", "b"}}
            << true << "" << false << "meet-bg.png" << "meet-font" << qint64(1) << true;
        QTest::newRow("no public room kept")
            << linked << QJsonObject{} << false << "" << false << "meet-bg.png" << "meet-font" << qint64(1) << true;
        // Blank after trimming counts as not set: three spaces and an empty string both leave
        // "meet-bg.png" and "meet-font" in place, while the rest of the theme is still taken over.
        QTest::newRow("blank public background and font leave the meeting's own")
            << merged(linked, {{"background", "   "}, {"font", ""}}) << QJsonObject{} << true << "" << true << "meet-bg.png" << "meet-font" << qint64(0) << false;
        QTest::newRow("public background and font are trimmed")
            << merged(linked, {{"background", "  pub-bg.png \n"}, {"font", " f "}}) << QJsonObject{} << true << "" << true << "pub-bg.png" << "f" << qint64(0) << false;
        // Storing meet1 the first time gives the public value 0, as the first row shows. Storing
        // it again gives 1, so this value comes from the record passed in the second call, not
        // from the public room and not from what was stored.
        QTest::newRow("the same meeting stored again keeps its master-file choice")
            << linked << QJsonObject{} << true << "meet1" << true << "pub-bg.png" << "pub-font" << qint64(1) << false;
        QTest::newRow("the same meeting by trimmed id")
            << linked << QJsonObject{} << true << " meet1 " << true << "pub-bg.png" << "pub-font" << qint64(1) << false;
        QTest::newRow("another meeting stored before takes the public master-file choice")
            << linked << QJsonObject{} << true << "meet0" << true << "pub-bg.png" << "pub-font" << qint64(0) << false;
        // Null replaces the false of the public fixture. With no choice made there, the result is
        // true, which is also the meeting's own value.
        QTest::newRow("public room without an entry-effect switch")
            << merged(linked, {{"profile_entry_effect_enabled", QJsonValue::Null}}) << QJsonObject{} << true << "" << true << "pub-bg.png" << "pub-font" << qint64(0) << true;
    }

    // Both rooms are built through fromJson(), so the reading of the link fields is tested along
    // with the rule that uses them.
    void meetingRoomTakesPublicTheme()
    {
        QFETCH(QJsonObject, publicPatch);
        QFETCH(QJsonObject, meetingPatch);
        QFETCH(bool, keepPublic);
        QFETCH(QString, storedMeetingId);
        QFETCH(bool, themed);
        QFETCH(QString, background);
        QFETCH(QString, font);
        QFETCH(qint64, allowMasterFile);
        QFETCH(bool, entryEffect);

        const RoomModel publicRoom = RoomModel::fromJson(merged(publicRoomJson(), publicPatch));
        const RoomModel meeting = RoomModel::fromJson(merged(meetingRoomJson(), meetingPatch));
        RoomSession& r = RoomSession::instance();
        // Keeps the public room the way the application does, through setIsMeeting(true), instead
        // of writing publicRoomBeforeMeeting directly.
        if (keepPublic) {
            r.roomModel = publicRoom;
            r.setIsMeeting(true);
            QVERIFY(r.publicRoomBeforeMeeting);
        }
        if (!storedMeetingId.isEmpty())
            r.setMeetingRoomModel(RoomModel::fromJson(merged(meetingRoomJson(), {{"_id", storedMeetingId}})));

        // The call returns the room as it was stored, which may differ from the one passed in. The
        // next checks make sure that the return value and the stored one agree.
        const std::optional<RoomModel> stored = r.setMeetingRoomModel(meeting);
        QVERIFY(stored);
        QCOMPARE(r.meetingRoomModel(), stored);
        // An unlinked meeting room has to be stored unchanged in every field, so one comparison of
        // the whole record replaces the checks below.
        if (!themed) {
            QCOMPARE(*stored, meeting);
            return;
        }
        // Identity stays with the meeting: only the look and the switches checked further down
        // come from the public room.
        QCOMPARE(stored->id, meeting.id);
        QCOMPARE(stored->name, meeting.name);
        QVERIFY(stored->isMeeting);
        QCOMPARE(stored->insideStyle, publicRoom.insideStyle);
        QCOMPARE(stored->welcome, publicRoom.welcome);
        QCOMPARE(stored->background, background);
        QCOMPARE(stored->font, font);
        QCOMPARE(stored->allowFullBg, publicRoom.allowFullBg);
        QCOMPARE(stored->allowMasterFile, allowMasterFile);
        QCOMPARE(stored->profileEntryEffectEnabled, std::optional<bool>(entryEffect));
    }

    // A linked public room is set up first, so there is a theme to apply. An absent meeting room
    // must still give an absent result, not a room made of theme values alone.
    void absentMeetingRoomStaysAbsent()
    {
        RoomSession& r = RoomSession::instance();
        r.roomModel = RoomModel::fromJson(merged(publicRoomJson(), {{"meetingRef", "meet1"}}));
        r.setIsMeeting(true);
        r.setMeetingRoomModel(RoomModel::fromJson(meetingRoomJson()));
        QVERIFY(r.meetingRoomModel());

        QVERIFY(!r._applyPublicThemeToMeetingRoom(std::nullopt));
        QVERIFY(!r.setMeetingRoomModel(std::nullopt));
        QVERIFY(!r.meetingRoomModel());
        QVERIFY(r.publicRoomBeforeMeeting); // leaving the meeting room does not forget the public room
    }

    // Records are written as name, key, value. Only the key selects an entry and only the value is
    // taken over; unknown keys are listed in "ignored" because each of them must cause a warning.
    void syncGeneralSettings_data()
    {
        QTest::addColumn<QList<SettingModel>>("given");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("ignored");

        QStringList sfpOff = kStartValues;
        sfpOff[2] = "false";
        QTest::newRow("SFP off leaves the other 11") << QList<SettingModel>{{"another label", "SFP", "false"}} << sfpOff << QStringList{};
        QTest::newRow("unknown key changes nothing") << QList<SettingModel>{{"x", "XYZ", "true"}} << kStartValues << QStringList{"XYZ"};
        QTest::newRow("keys are matched exactly") << QList<SettingModel>{{"x", "rsm", "true"}, {"x", " RSM", "true"}}
                                                  << kStartValues << QStringList{"rsm", " RSM"};

        QStringList mixed = kStartValues;
        mixed[0] = "true";
        mixed[10] = "false";
        QTest::newRow("unknown key among known ones")
            << QList<SettingModel>{{"", "RSM", "true"}, {"", "NEW", "true"}, {"", "FES", "false"}} << mixed << QStringList{"NEW"};

        // RSN goes to "true" and then back to "false", so the expected list equals the start
        // values. If the first record won, index 1 would be "true".
        QStringList repeated = kStartValues;
        repeated[1] = "false";
        QTest::newRow("a repeated key ends with its last value")
            << QList<SettingModel>{{"", "RSN", "true"}, {"", "RSN", "false"}} << repeated << QStringList{};

        // Builds the opposite of every start value. The expected list stays in store order while
        // the given one is reversed afterwards, so matching by position instead of by key would
        // fail.
        QStringList all;
        QList<SettingModel> flipped;
        for (qsizetype i = 0; i < kSettingKeys.size(); ++i) {
            all << (kStartValues.at(i) == "true" ? "false" : "true");
            flipped.append({"", kSettingKeys.at(i), all.last()});
        }
        std::reverse(flipped.begin(), flipped.end()); // the given order does not move entries
        QTest::newRow("all 12 in another order") << flipped << all << QStringList{};
        QTest::newRow("empty list") << QList<SettingModel>{} << kStartValues << QStringList{};
    }

    void syncGeneralSettings()
    {
        QFETCH(QList<SettingModel>, given);
        QFETCH(QStringList, values);
        QFETCH(QStringList, ignored);

        // Has to be set up before the call that warns. Qt Test also fails the test when an
        // announced message does not appear, so this proves that each unknown key is reported.
        for (const QString& key : ignored)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Ignored unknown general setting \"%1\"").arg(key)));
        RoomSession::instance().syncGeneralSettings(given);

        QCOMPARE(settingKeys(), kSettingKeys);
        QCOMPARE(settingValues(), values);
        // Names are the store's own, whatever the given records say.
        for (qsizetype i = 0; i < kSettingKeys.size(); ++i)
            QCOMPARE(RoomSession::instance().generalSettings().at(i).name, RoomSession::defaultGeneralSettings().at(i).name);
        QCOMPARE(RoomSession::instance().generalSettingValue("SFP"), std::optional<QString>(values.at(2)));
    }

    // An unknown or empty key gives nullopt, which differs from a setting that is "false". Writing
    // to such a key returns false and adds no entry, so the list stays at 12.
    void settingByKey()
    {
        RoomSession& r = RoomSession::instance();
        QCOMPARE(r.generalSettingValue("FES"), std::optional<QString>("true"));
        QCOMPARE(r.generalSettingValue("KSN"), std::optional<QString>("false"));
        QCOMPARE(r.generalSettingValue("MISSING"), std::nullopt);
        QCOMPARE(r.generalSettingValue(""), std::nullopt);

        QVERIFY(r.setGeneralSettingValue("KSN", "true"));
        QCOMPARE(r.generalSettingValue("KSN"), std::optional<QString>("true"));
        QVERIFY(!r.setGeneralSettingValue("MISSING", "true"));
        QVERIFY(!r.setGeneralSettingValue("", "true"));
        QCOMPARE(r.generalSettings().size(), 12);
        QCOMPARE(settingKeys(), kSettingKeys);
    }

    void updateSharesOneUserRecord()
    {
        MainUserSession& s = MainUserSession::instance();
        RemoteUser publicUser = RemoteUser::empty();
        publicUser.id = "u-public";
        s.user = std::make_shared<RemoteUser>(publicUser);
        // Copies the pointer, not the record. If update() wrote into the existing record instead
        // of installing a new one, the id seen through this pointer would change to "u-meeting".
        const std::shared_ptr<RemoteUser> keptPublic = s.user; // as the meeting window keeps it

        RemoteUser meetingUser = RemoteUser::empty();
        meetingUser.id = "u-meeting";
        meetingUser.username = "Sam";
        s.update(meetingUser);

        QVERIFY(s.user);
        // Compares the pointers themselves, because equal contents would also pass with two
        // separate records. The write to canPrivateChat below then shows the effect: it is made
        // through one slot and read through the other.
        QCOMPARE(s.user.get(), s.meetingUser.get());
        QCOMPARE(s.user->username, QStringLiteral("Sam"));
        s.user->canPrivateChat = true;
        QVERIFY(s.meetingUser->canPrivateChat);
        QCOMPARE(keptPublic->id, QStringLiteral("u-public")); // the kept public record is untouched
        QVERIFY(!keptPublic->canPrivateChat);

        // Putting the public record back leaves the meeting slot alone.
        s.user = keptPublic;
        QCOMPARE(s.user->id, QStringLiteral("u-public"));
        QCOMPARE(s.meetingUser->id, QStringLiteral("u-meeting"));
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSessionStores)
#include "tst_session_stores.moc"
