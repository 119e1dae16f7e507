/*
 * Checks how RoomDetails and RoomDetailsResponse turn JSON into records and back. Each table row
 * starts from a known payload, usually the complete one with a single key changed, reads it with
 * the lenient fromJson or fromJsonValue, and compares what toJson writes with an expected value.
 * The same payload then goes to the strict tryFromJson, which may refuse what the lenient reader
 * replaced with a fallback. The payloads are built afresh and passed by value, so the tests share
 * no state and can run in any order.
 */
#include "features/chat/data/models/room_details.h"
#include "features/chat/data/models/room_details_response.h"

#include <QtTest/QTest>

namespace {

// JSON null, which the tables keep apart from QJsonValue::Undefined: null means the key is there
// without a value, Undefined means there is no key.
const QJsonValue kNull(QJsonValue::Null);

// Takes the object by value, so the caller's base stays as it was and can serve the next row. A
// key that already exists gets the new value; a new key is added.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v)
{
    o.insert(key, v);
    return o;
}

// Works on its own copy like with(). Removing the key gives a different case from setting it to
// null, and the tables try both.
QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}

// A details answer with every key, as the room-information endpoint sends it.
QJsonObject fullDetails()
{
    // Holds 30 top-level keys, five of them nested records that the writer may leave out: owner,
    // outside_style, inside_style, welcome and colors. The null under color "300" is deliberate:
    // it shows that an empty entry inside a record survives the round trip. bannedCountries is
    // absent, so the round trip also proves that the writer does not add it.
    return QJsonObject{
        {"name", "Cafe"}, {"serial", "S-1"}, {"title", "Welcome"}, {"description", "about"}, {"group_name", "Egypt"},
        {"icon", "icons/r.png"}, {"type", "1"}, {"owner", QJsonObject{{"name", "Owner"}, {"email", "o@example.org"}}},
        {"isGold", true}, {"isSpecial", false},
        {"outside_style", QJsonObject{{"background", "1|2|3"}, {"font_color", "4|5|6"}}},
        {"inside_style", QJsonObject{{"background_1", "1|1|1"}, {"background_2", "2|2|2"}, {"border_1", "3|3|3"},
                             {"font_color", "4|4|4"}, {"theme_id", 7}}},
        {"lock_status", 0}, {"lock_msg", "closed"},
        {"welcome", QJsonObject{{"img", "w.png"}, {"text", "hi"}, {"direction", "top"}, {"color", "9|9|9"}}},
        {"startDate", "2024-01-01"}, {"endDate", "2025-01-01"}, {"subscribeDays", 365}, {"remainingDays", 30},
        {"capacity", 200}, {"master_count", 1}, {"super_admin_count", 2}, {"admin_count", 3}, {"member_count", 4},
        {"mic", QJsonObject{{"mic_permission", 1}, {"talk_dur", QJsonArray{130, 300}}}},
        {"camera", QJsonObject{{"camera_permission", 0}}},
        {"colors", QJsonObject{{"0", "0|0|0"}, {"1", "1|1|1"}, {"5", "5|5|5"}, {"10", "10|10|10"}, {"15", "15|15|15"},
                       {"20", "20|20|20"}, {"100", "100|100|100"}, {"200", "200|200|200"}, {"300", kNull}}},
        {"allow_send_imgs", 1}, {"allow_full_bg", 0}, {"allow_master_file", 0},
    };
}

} // namespace

class TestRoomDetails : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryValue()
    {
        const QJsonObject server = fullDetails();
        const auto strict = RoomDetails::tryFromJson(server);
        // The conditional keeps error() from being called on a successful result.
        QVERIFY2(strict.isSuccess(), qPrintable(strict.isFailure() ? strict.error() : QString()));
        const RoomDetails d = strict.value();
        QCOMPARE(d.insideStyle->themeId, std::optional<qint64>(7));
        QCOMPARE(d.colors->type15, std::optional<QString>(QStringLiteral("15|15|15")));
        QCOMPARE(d.colors->type300, std::optional<QString>());
        // Compares the whole object, so a lost key, an added key or a null that turned into a
        // missing key fails here.
        QCOMPARE(d.toJson(), server);
        // Sends the writer's output through the lenient reader as well, so both readers have to
        // agree on a complete answer.
        QCOMPARE(RoomDetails::fromJson(d.toJson()).toJson(), server);
    }

    // What a single odd value reads as, seen through the writer; and whether the strict reader
    // would have refused the answer.
    void oddValues_data()
    {
        // Four columns: the payload, the one key that is odd in it, the value the writer must give
        // for that key after a lenient read, and whether the strict reader accepts the payload.
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("written"); // Undefined: the key is not written at all
        QTest::addColumn<bool>("strictOk");
        const QJsonObject base = fullDetails();
        const QJsonValue notWritten(QJsonValue::Undefined);
        // The base holds 0 here, so a written 1 can only come from the fallback. A missing
        // allow_send_imgs, by contrast, stays null.
        QTest::newRow("no allow_full_bg") << without(base, "allow_full_bg") << "allow_full_bg" << QJsonValue(1) << true;
        QTest::newRow("allow_full_bg null") << with(base, "allow_full_bg", kNull) << "allow_full_bg" << QJsonValue(1) << true;
        QTest::newRow("no allow_master_file") << without(base, "allow_master_file") << "allow_master_file" << QJsonValue(1)
                                              << true;
        QTest::newRow("no allow_send_imgs") << without(base, "allow_send_imgs") << "allow_send_imgs" << kNull << true;
        QTest::newRow("allow_send_imgs as text") << with(base, "allow_send_imgs", "1") << "allow_send_imgs" << QJsonValue(1)
                                                 << false;
        // Text that is no number falls back to 1 like a missing key, but the strict reader refuses
        // it, while it accepts the missing key.
        QTest::newRow("allow_full_bg garbage") << with(base, "allow_full_bg", "yes") << "allow_full_bg" << QJsonValue(1)
                                               << false;
        // mic and camera fall back to an empty object, whereas the nested records below are left
        // out of the output altogether.
        QTest::newRow("no mic") << without(base, "mic") << "mic" << QJsonValue(QJsonObject{}) << true;
        QTest::newRow("mic null") << with(base, "mic", kNull) << "mic" << QJsonValue(QJsonObject{}) << true;
        QTest::newRow("mic a text") << with(base, "mic", "on") << "mic" << QJsonValue(QJsonObject{}) << false;
        QTest::newRow("camera a list") << with(base, "camera", QJsonArray{1}) << "camera" << QJsonValue(QJsonObject{})
                                       << false;
        QTest::newRow("no owner") << without(base, "owner") << "owner" << notWritten << true;
        QTest::newRow("owner a text") << with(base, "owner", "bob") << "owner" << notWritten << false;
        QTest::newRow("welcome a list") << with(base, "welcome", QJsonArray{}) << "welcome" << notWritten << false;
        QTest::newRow("colors null") << with(base, "colors", kNull) << "colors" << notWritten << true;
        QTest::newRow("no name") << without(base, "name") << "name" << kNull << true;
        // A number is turned into its text, 12 into "12", but a map has no text form and becomes
        // null. The strict reader refuses both.
        QTest::newRow("name a number") << with(base, "name", 12) << "name" << QJsonValue("12") << false;
        QTest::newRow("name a map") << with(base, "name", QJsonObject{}) << "name" << kNull << false;
        QTest::newRow("lock_status as text") << with(base, "lock_status", "2") << "lock_status" << QJsonValue(2) << false;
        // JSON has a single number type, so 12.0 counts as the integer 12 even for the strict
        // reader.
        QTest::newRow("capacity 12.0") << with(base, "capacity", 12.0) << "capacity" << QJsonValue(12) << true;
        QTest::newRow("isGold as text") << with(base, "isGold", "true") << "isGold" << QJsonValue(true) << false;
        QTest::newRow("isGold garbage") << with(base, "isGold", "gold") << "isGold" << kNull << false;
        QTest::newRow("banned countries kept") << with(base, "bannedCountries", QJsonArray{"eg", "jo"}) << "bannedCountries"
                                               << QJsonValue(QJsonArray{"eg", "jo"}) << true;
        // The one wrong type in this table that the strict reader lets pass: the text is dropped
        // and the answer still accepted.
        QTest::newRow("banned countries a text") << with(base, "bannedCountries", "eg") << "bannedCountries" << notWritten
                                                 << true;
    }
    void oddValues()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, key);
        QFETCH(QJsonValue, written);
        QFETCH(bool, strictOk);
        const QJsonObject out = RoomDetails::fromJson(payload).toJson();
        if (written.isUndefined()) {
            QVERIFY2(!out.contains(key), qPrintable(key));
        } else {
            // Presence is checked first, so that a missing key is reported by its name and not as
            // a plain mismatch of values.
            QVERIFY2(out.contains(key), qPrintable(key));
            QCOMPARE(out.value(key), written);
        }
        const auto strict = RoomDetails::tryFromJson(payload);
        QCOMPARE(strict.isSuccess(), strictOk);
        // A refusal has to name the offending key, so that the error text leads to the field.
        if (!strictOk)
            QVERIFY2(strict.error().contains(key), qPrintable(strict.error()));
    }

    void themeNumber_data()
    {
        // Integral values in number or text form are read as 7. Fractions are not rounded, and a
        // bool does not count as 1; both end as null.
        QTest::addColumn<QJsonValue>("themeId");
        QTest::addColumn<QJsonValue>("written");
        QTest::newRow("integer") << QJsonValue(7) << QJsonValue(7);
        QTest::newRow("integral 7.0") << QJsonValue(7.0) << QJsonValue(7);
        QTest::newRow("text 7") << QJsonValue("7") << QJsonValue(7);
        QTest::newRow("text of letters") << QJsonValue("seven") << kNull;
        QTest::newRow("null") << kNull << kNull;
        QTest::newRow("real 7.5") << QJsonValue(7.5) << kNull;
        QTest::newRow("text 7.5") << QJsonValue("7.5") << kNull;
        QTest::newRow("a map") << QJsonValue(QJsonObject{{"id", 7}}) << kNull;
        QTest::newRow("a bool") << QJsonValue(true) << kNull;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << kNull;
    }
    void themeNumber()
    {
        QFETCH(QJsonValue, themeId);
        QFETCH(QJsonValue, written);
        QJsonObject style{{"background_1", "1|1|1"}};
        // Undefined stands for the missing key, so nothing is inserted for that row.
        if (!themeId.isUndefined())
            style.insert("theme_id", themeId);
        const QJsonObject payload{{"inside_style", style}};
        // A missing key would read as Undefined here and not equal null, so the null rows also
        // prove that theme_id is written even when it has no value.
        QCOMPARE(RoomDetails::fromJson(payload).toJson().value("inside_style").toObject().value("theme_id"), written);
        // An unreadable theme number is no reason to refuse the answer.
        QVERIFY(RoomDetails::tryFromJson(payload).isSuccess());
    }

    void nestedRecordsWriteEveryKey()
    {
        // An empty nested object is not the same as an absent one: the record exists, and its
        // fields are written as null.
        const RoomDetails d = RoomDetails::fromJson(
            QJsonObject{{"owner", QJsonObject{}}, {"inside_style", QJsonObject{}}, {"welcome", QJsonObject{{"text", "t"}}},
                {"outside_style", QJsonObject{}}, {"colors", QJsonObject{}}});
        const QJsonObject out = d.toJson();
        QCOMPARE(out.value("owner"), QJsonValue(QJsonObject{{"name", kNull}, {"email", kNull}}));
        QCOMPARE(out.value("welcome"),
            QJsonValue(QJsonObject{{"img", kNull}, {"text", "t"}, {"direction", kNull}, {"color", kNull}}));
        // QJsonObject returns its keys sorted, so the expected lists are in alphabetical order.
        QCOMPARE(out.value("inside_style").toObject().keys(),
            (QStringList{"background_1", "background_2", "border_1", "font_color", "theme_id"}));
        QCOMPARE(out.value("outside_style").toObject().keys(), (QStringList{"background", "font_color"}));
        // One entry for each of the color keys 0, 1, 5, 10, 15, 20, 100, 200 and 300, though the
        // payload gave none.
        QCOMPARE(out.value("colors").toObject().size(), 9);
        // Every top-level field but the five nested records is always written.
        QCOMPARE(RoomDetails::fromJson({}).toJson().size(), 25);
        // The 25 fields that are written in any case plus the five records given above.
        QCOMPARE(out.size(), 30);
    }

    void response_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QJsonObject>("written");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<bool>("strictOk");
        const QJsonObject details = fullDetails();
        QTest::newRow("ok without data") << QJsonValue(QJsonObject{{"ok", true}}) << QJsonObject{{"ok", true}} << false
                                         << true;
        QTest::newRow("data null") << QJsonValue(QJsonObject{{"ok", true}, {"data", kNull}}) << QJsonObject{{"ok", true}}
                                   << false << true;
        // The lenient reader drops data of the wrong type and keeps ok; the strict reader refuses
        // the whole answer.
        QTest::newRow("data a text") << QJsonValue(QJsonObject{{"ok", false}, {"data", "room"}})
                                     << QJsonObject{{"ok", false}} << false << false;
        QTest::newRow("with data") << QJsonValue(QJsonObject{{"ok", true}, {"data", details}})
                                   << QJsonObject{{"ok", true}, {"data", details}} << true << true;
        // A fault deep inside data makes the strict read of the outer answer fail too. The lenient
        // one repairs mic to an empty object and writes the missing ok as null.
        QTest::newRow("bad value inside data") << QJsonValue(QJsonObject{{"data", with(details, "mic", "on")}})
                                               << QJsonObject{{"ok", kNull}, {"data", with(details, "mic", QJsonObject{})}}
                                               << true << false;
        QTest::newRow("not a map") << QJsonValue(QJsonArray{1, 2}) << QJsonObject{{"ok", kNull}} << false << false;
        QTest::newRow("a text") << QJsonValue("ok") << QJsonObject{{"ok", kNull}} << false << false;
    }
    void response()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(QJsonObject, written);
        QFETCH(bool, hasData);
        QFETCH(bool, strictOk);
        const RoomDetailsResponse r = RoomDetailsResponse::fromJsonValue(payload);
        QCOMPARE(r.data.has_value(), hasData);
        QCOMPARE(r.toJson(), written);
        // tryFromJson takes an object, so other payloads count as refused before it is called.
        // toObject() alone would turn a list into an empty object and hide the difference.
        const bool strict = payload.isObject() && RoomDetailsResponse::tryFromJson(payload.toObject()).isSuccess();
        QCOMPARE(strict, strictOk);
    }
};

// Reading and writing JSON needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestRoomDetails)
#include "tst_room_details.moc"
