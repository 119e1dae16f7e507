/*
 * Saves a room's details through one use case and reads them back through the other, with an
 * in-memory store between them. Both share a single key that holds JSON text, and problems come
 * back as failed results, never as a default room.
 */
#include "root_test_support.h"

#include "features/root/get_current_room.h"
#include "features/root/store_current_room.h"

#include <QtCore/QJsonDocument>

class TestCurrentRoom : public QObject {
    Q_OBJECT

private slots:
    void nothingStoredIsAFailure()
    {
        auto db = std::make_shared<FakeKeyValueDB>();
        QVERIFY(await(GetCurrentRoom(db)()).isFailure());
    }

    void storedRoomReadsBackEqual()
    {
        auto db = std::make_shared<FakeKeyValueDB>();
        const QJsonObject json = QJsonDocument::fromJson(R"({
            "name": "Lounge", "serial": "77", "lock_status": 2, "lock_msg": "members only",
            "inside_style": {"background_1": "10|20|30", "theme_id": 4},
            "welcome": {"text": "أهلا", "direction": "center"},
            "capacity": 50, "allow_send_imgs": 1
        })").object();
        const RoomDetails room = RoomDetails::fromJson(json);
        const Result<RoomDetails> stored = await(StoreCurrentRoom(db)(room));
        QVERIFY(stored.isSuccess());
        // Storing returns the record it was given, so a caller can go on with it without reading
        // again.
        QCOMPARE(stored.value().toJson(), room.toJson());

        // One entry under the key with a space, holding the record's JSON text.
        QCOMPARE(db->values.keys(), QStringList({QStringLiteral("current room")}));
        // Parsed objects are compared, not texts, so the order of keys and the spacing don't
        // matter.
        QCOMPARE(QJsonDocument::fromJson(db->values.value("current room").toUtf8()).object(), room.toJson());

        const Result<RoomDetails> read = await(GetCurrentRoom(db)());
        QVERIFY(read.isSuccess());
        QCOMPARE(read.value().toJson(), room.toJson());
        QCOMPARE(read.value().name, std::optional<QString>(QStringLiteral("Lounge")));
    }

    // The first text can't be parsed; the other two are valid JSON values but not objects, so
    // parsing alone isn't enough.
    void unreadableValueIsAFailure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{name: Lounge";
        QTest::newRow("a list") << "[1, 2]";
        QTest::newRow("a text") << "\"Lounge\"";
    }
    void unreadableValueIsAFailure()
    {
        QFETCH(QString, text);
        auto db = std::make_shared<FakeKeyValueDB>();
        db->values.insert(QStringLiteral("current room"), text);
        QVERIFY(await(GetCurrentRoom(db)()).isFailure());
    }

    void storeFailureIsReturned()
    {
        auto db = std::make_shared<FakeKeyValueDB>();
        // Makes the fake store refuse its work. The store's own error text must reach the caller
        // unchanged.
        db->broken = true;
        const Result<RoomDetails> stored = await(StoreCurrentRoom(db)(RoomDetails{}));
        QVERIFY(stored.isFailure());
        QCOMPARE(stored.error(), QStringLiteral("store unavailable"));
        QVERIFY(await(GetCurrentRoom(db)()).isFailure());
    }
};

QTEST_GUILESS_MAIN(TestCurrentRoom)
#include "tst_current_room.moc"
