/*
 * Checks how the core records are read from JSON and written back, using fixtures kept as text in
 * the code. The strict reader, tryFromJson, must give either a record or an error that names the
 * offending key, while the lenient reader, fromJson, must still hand back a record from the same
 * input. Several tests are tables that take a small valid object, replace or remove one key and
 * look at what a reader makes of it. Each test builds its own values, so the tests may run alone
 * and in any order.
 */
#include "core/model/country_to_ban.h"
#include "core/model/fav_room_model.h"
#include "core/model/file_model.h"
#include "core/model/room_model.h"
#include "core/model/saving_user_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtTest/QTest>

namespace {

// A syntax error ends the whole run through qFatal, so a broken fixture cannot pass for a reader
// that refuses its input. Only syntax is checked: a text whose top level is a list would come back
// as an empty object.
QJsonObject parse(const char* text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &err);
    if (err.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(err.errorString()));
    return doc.object();
}

// The smallest room answer that reads strictly.
QJsonObject minimalRoom()
{
    // The empty ad_text has to stay. A present but empty text reads strictly, while the table in
    // roomStrictRefusesMalformed_data removes the key and expects a failure.
    return parse(R"({"_id": "r1", "name": "Cairo", "ad_text": "",
                     "inside_style": {"background_1": "1|2|3", "background_2": "4|5|6", "font_color": "#ffffff"}})");
}

// Values differ from the defaults where a skipped field would otherwise go unnoticed:
// allow_full_bg is 0 here but 1 by default, and profile_entry_effect_enabled is false here but
// holds no value by default.
QJsonObject fullRoom()
{
    return parse(R"({
      "_id": "r1", "name": "Cairo", "country_name": "Egypt", "country_icon": "flags/eg.png", "icon": "rooms/1.png",
      "ad_text": "welcome all", "description": "d", "serial": "77", "mainChat": "chat-r1", "roomRef": "rr",
      "lock_msg": "closed", "background": "bg", "isGold": true, "isMeeting": false, "font": "f",
      "meetingRef": "m1", "parentRef": "p1", "isSpecial": true, "users_count": 42, "private_status": 2,
      "lock_status": 1,
      "chats": [{"name": "main", "_id": "c1"}, {"name": "side", "_id": "c2"}],
      "inside_style": {"background_1": "1|2|3", "background_2": "4|5|6", "font_color": "#ffffff",
                       "border_1": "9|9|9", "theme_id": 7},
      "welcome": {"img": "w.png", "text": "hello", "direction": "left", "color": "255|0|0"},
      "mic": {"mic_setting": 2, "shared_mic_capacity": 4}, "camera": {"on": true},
      "allow_send_imgs": 1, "allow_full_bg": 0, "allow_master_file": 0,
      "profile_entry_effect_enabled": false
    })");
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row, so the two names must change
// together.
class TestCoreModel : public QObject {
    Q_OBJECT
private slots:
    void roomReadsEveryFieldAndRoundTrips()
    {
        const auto read = RoomModel::tryFromJson(fullRoom());
        // The message expression may be evaluated on success too, so error() is asked for only
        // after a failed read.
        QVERIFY2(read.isSuccess(), qPrintable(read.isFailure() ? read.error() : QString()));
        const RoomModel& room = read.value();
        QCOMPARE(room.id, QStringLiteral("r1"));
        QCOMPARE(room.mainChat, QStringLiteral("chat-r1"));
        QCOMPARE(room.usersCount, 42);
        QCOMPARE(room.lockStatus, 1);
        QVERIFY(room.isGold && room.isSpecial && !room.isMeeting);
        QCOMPARE(room.chats.size(), 2);
        QCOMPARE(room.chats.at(1).id, QStringLiteral("c2"));
        // Compared as an optional, which tells theme 7 from no theme at all.
        QCOMPARE(room.insideStyle.themeId, std::optional<qint64>(7));
        QCOMPARE(room.insideStyle.border1, QStringLiteral("9|9|9"));
        QCOMPARE(room.welcome.direction, QStringLiteral("left"));
        QCOMPARE(room.mic.value("shared_mic_capacity").toInt(), 4);
        QCOMPARE(room.allowFullBg, 0);
        // A stored false has to stay false here; an empty optional would mean that the room said
        // nothing about the effect.
        QCOMPARE(room.profileEntryEffectEnabled, std::optional<bool>(false));

        // What toJson writes reads back to the same record, strictly.
        const auto again = RoomModel::tryFromJson(room.toJson());
        QVERIFY(again.isSuccess());
        QVERIFY(again.value() == room);
        // On well-formed input the lenient reader must agree with the strict one field for field.
        QCOMPARE(RoomModel::fromJson(room.toJson()), room);
    }

    void roomDefaults()
    {
        const auto read = RoomModel::tryFromJson(minimalRoom());
        QVERIFY(read.isSuccess());
        const RoomModel& room = read.value();
        QCOMPARE(room.allowSendImgs, 0);
        // The three switches do not share a default: a missing allow_send_imgs reads as 0, while a
        // missing allow_full_bg or allow_master_file reads as 1.
        QCOMPARE(room.allowFullBg, 1);
        QCOMPARE(room.allowMasterFile, 1);
        QCOMPARE(room.welcome, WelcomeModel{});
        QVERIFY(room.chats.isEmpty());
        QVERIFY(room.mic.isEmpty());
        QVERIFY(!room.insideStyle.themeId);
        QVERIFY(!room.profileEntryEffectEnabled);

        const QJsonObject written = room.toJson();
        // A value that is not set is written as null and not left out. The check proves this,
        // because a missing key gives an undefined value, for which isNull() is false.
        QVERIFY(written.value("profile_entry_effect_enabled").isNull());
        QVERIFY(written.value("inside_style").toObject().value("theme_id").isNull());
        QCOMPARE(written.value("welcome").toObject().value("color").toString(), QString());
        QCOMPARE(written.value("allow_full_bg").toInt(), 1);
        // The four keys that were read become thirty, since defaults are written out too. A key
        // added to or dropped from toJson has to change this number.
        QCOMPARE(written.size(), 30);
    }

    // Each row gives a key of the minimal room, the value to put there and a text that the strict
    // error must contain. An undefined value means that the key is taken out.
    void roomStrictRefusesMalformed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("errorMentions");
        const QJsonValue remove = QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no inside_style") << "inside_style" << remove << "inside_style";
        QTest::newRow("inside_style null") << "inside_style" << QJsonValue(QJsonValue::Null) << "inside_style";
        QTest::newRow("inside_style text") << "inside_style" << QJsonValue("x") << "inside_style";
        // The error must name the inner key that is missing, not just the inside_style object
        // around it.
        QTest::newRow("inside_style without font_color")
            << "inside_style" << QJsonValue(QJsonObject{{"background_1", "a"}, {"background_2", "b"}}) << "font_color";
        // The minimal room has no welcome and still reads, but a welcome that is present must be
        // complete: without color the whole room is refused.
        QTest::newRow("welcome without color")
            << "welcome" << QJsonValue(QJsonObject{{"img", ""}, {"text", "hi"}, {"direction", "center"}}) << "color";
        QTest::newRow("no _id") << "_id" << remove << "_id";
        QTest::newRow("name null") << "name" << QJsonValue(QJsonValue::Null) << "name";
        QTest::newRow("no ad_text") << "ad_text" << remove << "ad_text";
        // The strict reader does not convert between types. The same 1 is read as true by the
        // lenient reader in roomLenientReadsLooseTypes.
        QTest::newRow("number for boolean") << "isGold" << QJsonValue(1) << "isGold";
        QTest::newRow("text for integer") << "users_count" << QJsonValue("5") << "users_count";
        // A number with a real fraction is refused, while 12.0 passes as the integer 12 in
        // roomLenientReadsLooseTypes.
        QTest::newRow("fraction for integer") << "lock_status" << QJsonValue(2.5) << "lock_status";
        QTest::newRow("number for text") << "mainChat" << QJsonValue(12) << "mainChat";
        QTest::newRow("text for map") << "mic" << QJsonValue("on") << "mic";
        QTest::newRow("map for list") << "chats" << QJsonValue(QJsonObject{}) << "chats";
        // For a list the error also gives the position of the bad entry, counted from 0.
        QTest::newRow("chat not a map") << "chats" << QJsonValue(QJsonArray{QJsonValue("c1")}) << "chats[0]";
        QTest::newRow("chat without _id")
            << "chats" << QJsonValue(QJsonArray{QJsonObject{{"name", "main"}}}) << "_id";
    }
    void roomStrictRefusesMalformed()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, errorMentions);
        QJsonObject json = minimalRoom();
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        const auto strict = RoomModel::tryFromJson(json);
        QVERIFY(strict.isFailure());
        QVERIFY2(strict.error().contains(errorMentions), qPrintable(strict.error()));
        // The lenient reader still gives a record, keeping what it could read.
        const RoomModel lenient = RoomModel::fromJson(json);
        // One row sets the name itself to null, so there is nothing to compare there. In the other
        // rows the damage to one key must not cost the room its name.
        if (key != QLatin1String("name"))
            QCOMPARE(lenient.name, QStringLiteral("Cairo"));
    }

    // Shows the conversions that only the lenient reader makes: the text "5" becomes 5, the number
    // 1 becomes true and the number 12 becomes the text "12".
    void roomLenientReadsLooseTypes()
    {
        QJsonObject json = minimalRoom();
        json.insert("users_count", "5");
        json.insert("isGold", 1);
        json.insert("mainChat", 12);
        // An entry that is not a map is dropped without losing its neighbours, so two entries give
        // a list of one chat.
        json.insert("chats", QJsonArray{QJsonValue("junk"), QJsonObject{{"name", "main"}, {"_id", "c1"}}});
        // Text cannot be turned into a map, so mic ends up empty instead of failing the room.
        json.insert("mic", "on");
        // The strict reader refuses a welcome without color; here the part that is present is
        // kept.
        json.insert("welcome", QJsonObject{{"text", "hi"}});
        const RoomModel room = RoomModel::fromJson(json);
        QCOMPARE(room.usersCount, 5);
        QVERIFY(room.isGold);
        QCOMPARE(room.mainChat, QStringLiteral("12"));
        QCOMPARE(room.chats.size(), 1);
        QCOMPARE(room.chats.first().id, QStringLiteral("c1"));
        QVERIFY(room.mic.isEmpty());
        QCOMPARE(room.welcome.text, QStringLiteral("hi"));

        // Integral numbers count as integers, also when the server wrote them with a fraction of 0.
        json = minimalRoom();
        json.insert("users_count", 12.0);
        QCOMPARE(RoomModel::tryFromJson(json).value().usersCount, 12);

        // Nothing at all still gives a record of defaults.
        const RoomModel empty = RoomModel::fromJson(QJsonObject{});
        QCOMPARE(empty.id, QString());
        QCOMPARE(empty.allowFullBg, 1);
    }

    void themeId_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected"); // -1: no theme
        QTest::newRow("integer") << QJsonValue(7) << qint64(7);
        QTest::newRow("text") << QJsonValue("7") << qint64(7);
        QTest::newRow("text with blanks") << QJsonValue(" 12 ") << qint64(12);
        // Text is accepted only if it holds a number. Anything else gives no theme instead of an
        // error or a 0.
        QTest::newRow("not a number") << QJsonValue("seven") << qint64(-1);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(-1);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(-1);
        // The fraction is not cut off: 7.5 gives no theme, not theme 7.
        QTest::newRow("fraction") << QJsonValue(7.5) << qint64(-1);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(-1);
        QTest::newRow("empty text") << QJsonValue("") << qint64(-1);
    }
    void themeId()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QJsonObject style{{"background_1", "a"}, {"background_2", "b"}, {"font_color", "c"}};
        // The key is left out only in the "absent" row; the "null" row really stores a null.
        if (!value.isUndefined())
            style.insert("theme_id", value);
        // An unusable theme number never fails the record.
        const auto read = InsideStyleModel::tryFromJson(style);
        QVERIFY(read.isSuccess());
        // A negative expectation stands for an empty optional, so the table cannot describe a
        // theme number below 0.
        const std::optional<qint64> want = expected < 0 ? std::nullopt : std::optional<qint64>(expected);
        QCOMPARE(read.value().themeId, want);
    }

    // Pins the exact text form: an unset border shows as nothing after its colon, and a missing
    // theme as the word null.
    void insideStyleText()
    {
        InsideStyleModel style;
        style.background1 = "1|2|3";
        style.background2 = "4|5|6";
        style.fontColor = "#000000";
        QCOMPARE(style.toString(),
                 QStringLiteral("InsideStyleModel{background_1: 1|2|3, background_2: 4|5|6, font_color: #000000, "
                                "border_1: , theme_id: null}"));
        style.themeId = 3;
        QVERIFY(style.toString().endsWith(QStringLiteral("theme_id: 3}")));
    }

    // The same value goes through two readers that answer differently. A room keeps three states
    // (none, false and true), while a member file has only false and true and falls back to true
    // when the value says nothing usable.
    void entryEffectSwitch_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("room");     // -1 none, 0 false, 1 true
        QTest::addColumn<bool>("member");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << -1 << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1 << true;
        QTest::newRow("true") << QJsonValue(true) << 1 << true;
        QTest::newRow("false") << QJsonValue(false) << 0 << false;
        QTest::newRow("zero") << QJsonValue(0) << 0 << false;
        QTest::newRow("two") << QJsonValue(2) << 1 << true;
        // Letter case and surrounding blanks do not count, as the " ON" row shows as well.
        QTest::newRow("Enabled with a space") << QJsonValue("Enabled ") << 1 << true;
        // The one row where the readers disagree on a value that the room understands: it is false
        // for a room, but the member file keeps its default of true.
        QTest::newRow("disabled") << QJsonValue("disabled") << 0 << true;
        QTest::newRow("off") << QJsonValue("off") << 0 << false;
        QTest::newRow("ON") << QJsonValue(" ON") << 1 << true;
        QTest::newRow("text 0") << QJsonValue("0") << 0 << false;
        QTest::newRow("nonsense") << QJsonValue("maybe") << -1 << true;
        QTest::newRow("map") << QJsonValue(QJsonObject{{"a", 1}}) << -1 << true;
    }
    void entryEffectSwitch()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, room);
        QFETCH(bool, member);
        QJsonObject roomJson = minimalRoom();
        QJsonObject memberJson;
        // In the "absent" row memberJson stays empty, so the row also shows that a member file
        // needs no key at all to read strictly.
        if (!value.isUndefined()) {
            roomJson.insert("profile_entry_effect_enabled", value);
            memberJson.insert("profile_entry_effect_enabled", value);
        }
        const auto readRoom = RoomModel::tryFromJson(roomJson);
        QVERIFY(readRoom.isSuccess());
        const std::optional<bool> want = room < 0 ? std::nullopt : std::optional<bool>(room == 1);
        QCOMPARE(readRoom.value().profileEntryEffectEnabled, want);
        const auto readMember = FileModel::tryFromJson(memberJson);
        QVERIFY(readMember.isSuccess());
        QCOMPARE(readMember.value().profileEntryEffectEnabled, member);
    }

    void memberFile()
    {
        const QJsonObject json = parse(R"({"_id": "f1", "img": "a.png", "bio": "b", "job": "j", "gender": "m",
            "birthDate": "2000", "type": 100, "is_flash": true, "password": "s3cret", "likes": 3,
            "settings": {"can_flash": true}, "is_spy": true})");
        const auto read = FileModel::tryFromJson(json);
        QVERIFY(read.isSuccess());
        const FileModel& file = read.value();
        QCOMPARE(file.type, 100);
        QVERIFY(file.settings.value("can_flash").toBool());
        QVERIFY(file.profileEntryEffectEnabled);

        const QJsonObject written = file.toJson();
        // is_spy is read and type-checked, as memberFileStrict shows, but it must never be written
        // back.
        QVERIFY(!written.contains("is_spy"));
        QCOMPARE(written.size(), 28);
        // The record that was read from a text with is_spy equals the one read back without it, so
        // the dropped key must play no part in equality.
        QCOMPARE(FileModel::fromJson(written), file);

        const QString text = file.toString();
        // The exact text lists what may be printed. The password is part of the record and of its
        // JSON, but it must stay out of this text, which the check below keeps true even if the
        // expected text grows.
        QCOMPARE(text, QStringLiteral("FileModel{id: f1, img: a.png, birthDate: 2000, bio: b, job: j, gender: m, "
                                      "type: 100, is_flash: true}"));
        QVERIFY(!text.contains("s3cret"));
    }

    // The last column says whether the strict reader accepts the value.
    void memberFileStrict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reads");
        QTest::newRow("is_spy text") << "is_spy" << QJsonValue("yes") << false;
        QTest::newRow("is_spy boolean") << "is_spy" << QJsonValue(false) << true;
        QTest::newRow("is_spy null") << "is_spy" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("type as text") << "type" << QJsonValue("100") << false;
        QTest::newRow("likes as fraction") << "likes" << QJsonValue(1.5) << false;
        QTest::newRow("settings as list") << "settings" << QJsonValue(QJsonArray{}) << false;
        QTest::newRow("bio as number") << "bio" << QJsonValue(3) << false;
        // Null counts as absent for a member file's text, unlike the name of a room, where null is
        // refused.
        QTest::newRow("bio null") << "bio" << QJsonValue(QJsonValue::Null) << true;
    }
    void memberFileStrict()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        // The key from the table must not be _id, or the object would hold only one of the two
        // values and the id check at the end would lose its meaning.
        const QJsonObject json{{"_id", "f1"}, {key, value}};
        const auto read = FileModel::tryFromJson(json);
        QCOMPARE(read.isSuccess(), reads);
        if (!reads)
            QVERIFY2(read.error().contains(key), qPrintable(read.error()));
        // Checked for accepted and refused rows alike: the lenient reader keeps the id whatever
        // happens to the other key.
        QCOMPARE(FileModel::fromJson(json).id, QStringLiteral("f1"));
    }

    void countryToBan()
    {
        const auto ok = CountryToBan::tryFromJson({{"code", "EG"}, {"nameAr", "مصر"}});
        QVERIFY(ok.isSuccess());
        QVERIFY(!ok.value().isGloballyBanned);
        // code alone is not enough, nameAr is required. isGloballyBanned may be missing and is
        // then false, but if it is there the strict reader wants a real boolean, while the lenient
        // one takes the text "true".
        QVERIFY(CountryToBan::tryFromJson({{"code", "EG"}}).isFailure());
        QVERIFY(CountryToBan::tryFromJson({{"code", "EG"}, {"nameAr", "x"}, {"isGloballyBanned", "true"}}).isFailure());
        QVERIFY(CountryToBan::fromJson({{"code", "EG"}, {"nameAr", "x"}, {"isGloballyBanned", "true"}}).isGloballyBanned);
    }

    void savedAccountKeys()
    {
        // The members are filled by position, so reordering them in the struct would move these
        // texts to other keys.
        const QJsonObject json = SavingUserModel{"ali", "star", "rpw", "upw"}.toJson();
        QCOMPARE(json, (QJsonObject{{"name", "ali"}, {"icon", "star"}, {"rp", "rpw"}, {"up", "upw"}}));
    }

    void favouritePairsKeyedByRoom()
    {
        const QJsonObject roomA{{"_id", "a"}, {"name", "A"}};
        const QJsonObject roomB{{"_id", "b"}, {"name", "B"}};
        QSet<FavRoomModel> set;
        set.insert({QJsonObject{{"_id", "eg"}}, roomA});
        // Same room as the pair before with a different first object, so the set treats it as a
        // duplicate: three inserts leave two entries. Hash and equality both have to look at the
        // room alone for this to hold.
        set.insert({QJsonObject{{"_id", "sa"}}, roomA});
        set.insert({QJsonObject{{"_id", "eg"}}, roomB});
        QCOMPARE(set.size(), 2);
        // The additional parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        QVERIFY((FavRoomModel{QJsonObject{{"_id", "x"}}, roomA} == FavRoomModel{QJsonObject{}, roomA}));
        QVERIFY(!(FavRoomModel{QJsonObject{}, roomA} == FavRoomModel{QJsonObject{}, roomB}));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCoreModel)
#include "tst_core_model.moc"
