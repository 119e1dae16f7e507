// Reading the server's billiards payloads: lenient scalars, strict list types, defaults.

#include "features/games/billiards/billiards_game_model.h"

#include <QtTest/QtTest>

namespace {

// Feeds JSON to the billiards readers and checks both what they accept and what they refuse.
// Scalars of the wrong type fall back to a default and the read still succeeds, while a list of
// the wrong type or geometry out of range makes the whole read fail with an error text. Most slots
// run over rows of payloads, some written as raw JSON so that the number and text forms reach the
// reader as they would from a server. The last slots cover writing a ball back and counting potted
// balls by group.
QJsonObject parse(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestBilliardsRecords : public QObject {
    Q_OBJECT

private slots:
    // An empty object is a valid game, not an error. Two neighbouring flags have opposite
    // defaults: the cue ball counts as placed, while ball in hand is off.
    void emptyGameTakesDefaults()
    {
        const auto r = BilliardsGameModel::fromJson({});
        QVERIFY(r.isSuccess());
        const BilliardsGameModel& g = r.value();
        QCOMPARE(g.id, QString());
        QCOMPARE(g.status, QStringLiteral("idle"));
        QCOMPARE(g.phase, QStringLiteral("lobby"));
        QVERIFY(g.players.isEmpty());
        QVERIFY(g.balls.isEmpty());
        QVERIFY(g.cueBallPlaced);
        QVERIFY(!g.ballInHand);
        QCOMPARE(g.viewersCount, 0);
        // These fields stay empty instead of taking 0 or an empty text, so pocket 0 can be told
        // apart from no pocket.
        QVERIFY(!g.turnPlayerId && !g.nominatedPocket && !g.winnerId && !g.shotClockEndsAt);
        QCOMPARE(g.tableConfig, BilliardsTableConfig::defaultTable());
        QCOMPARE(g.tableConfig.pockets.size(), 6);
        QCOMPARE(g.tableConfig.pockets[1], (BilliardsPocketModel{1, 0, -4.13}));
    }

    // The same odd value is read into a plain field and an optional one: the plain one falls back
    // to 0, the optional one to empty. Text counts only when all of it is a whole number, so "12"
    // is read but "3.0" and "x12" are not. A fraction is dropped, not rounded: 12.5 gives 0, not
    // 12. Values beyond a 32-bit int, such as 1e12, fall back too instead of wrapping.
    void integerFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("viewers");
        QTest::addColumn<int>("pocket"); // -1: none
        QTest::newRow("number") << QByteArray(R"({"viewersCount": 12, "nominatedPocket": 3})") << 12 << 3;
        QTest::newRow("text") << QByteArray(R"({"viewersCount": "12", "nominatedPocket": "4"})") << 12 << 4;
        // Qt cannot tell 12.0 from 12; a JavaScript server never sends the former.
        QTest::newRow("integral real") << QByteArray(R"({"viewersCount": 12.0})") << 12 << -1;
        QTest::newRow("fraction") << QByteArray(R"({"viewersCount": 12.5, "nominatedPocket": 2.5})") << 0 << -1;
        QTest::newRow("unparseable") << QByteArray(R"({"viewersCount": "x12", "nominatedPocket": "x"})") << 0 << -1;
        QTest::newRow("real in text") << QByteArray(R"({"viewersCount": "3.0", "nominatedPocket": "3.0"})") << 0 << -1;
        QTest::newRow("boolean") << QByteArray(R"({"viewersCount": true, "nominatedPocket": false})") << 0 << -1;
        QTest::newRow("null") << QByteArray(R"({"viewersCount": null, "nominatedPocket": null})") << 0 << -1;
        QTest::newRow("object") << QByteArray(R"({"viewersCount": {}, "nominatedPocket": []})") << 0 << -1;
        QTest::newRow("too large") << QByteArray(R"({"viewersCount": 1e12, "nominatedPocket": "99999999999"})") << 0 << -1;
    }
    void integerFields()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, viewers);
        QFETCH(int, pocket);
        const auto r = BilliardsGameModel::fromJson(QJsonDocument::fromJson(payload).object());
        QVERIFY(r.isSuccess());
        QCOMPARE(r.value().viewersCount, viewers);
        // Minus one stands for an empty field, so a single int column can hold both outcomes.
        QCOMPARE(r.value().nominatedPocket.value_or(-1), pocket);
    }

    // Two readings of a flag are compared. The strict one is true only for a JSON true, the
    // lenient one is false only for a JSON false. Everything between them, even the text "false"
    // and the number 0, is therefore off in the strict fields and on in the lenient ones.
    void flags_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<bool>("lenient");
        QTest::newRow("true") << QJsonValue(true) << true << true;
        QTest::newRow("false") << QJsonValue(false) << false << false;
        QTest::newRow("text true") << QJsonValue(QStringLiteral("true")) << false << true;
        QTest::newRow("text false") << QJsonValue(QStringLiteral("false")) << false << true;
        QTest::newRow("one") << QJsonValue(1) << false << true;
        QTest::newRow("zero") << QJsonValue(0) << false << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << true;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << true;
    }
    void flags()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, strict);
        QFETCH(bool, lenient);
        QJsonObject game;
        QJsonObject player;
        QJsonObject ball{{QStringLiteral("number"), 3}};
        // For the missing row no key is written at all, so it tests absence separately from an
        // explicit null.
        if (!value.isUndefined()) {
            game.insert(QStringLiteral("ballInHand"), value);
            game.insert(QStringLiteral("cueBallPlaced"), value);
            player.insert(QStringLiteral("isConnected"), value);
            ball.insert(QStringLiteral("pocketed"), value);
        }
        // One value reaches four fields in three kinds of record, so the game, its players and its
        // balls are held to the same two rules.
        game.insert(QStringLiteral("players"), QJsonArray{player});
        game.insert(QStringLiteral("balls"), QJsonArray{ball});
        const auto r = BilliardsGameModel::fromJson(game);
        QVERIFY(r.isSuccess());
        QCOMPARE(r.value().ballInHand, strict);
        QCOMPARE(r.value().balls.at(0).pocketed, strict);
        QCOMPARE(r.value().cueBallPlaced, lenient);
        QCOMPARE(r.value().players.at(0).isConnected, lenient);
    }

    // A list may be missing or null and then counts as empty, but any other type in its place
    // refuses the game. Inside a list the rule is softer: elements that are not objects are
    // skipped and the rest keep their order, so 2, 7, "x", null, 9 yields balls 2 and 9.
    void listFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("players");
        QTest::addColumn<QList<int>>("ballNumbers");
        QTest::addColumn<int>("pockets");
        QTest::newRow("mixed elements") << QByteArray(R"({"balls": [{"number": 2}, 7, "x", null, {"number": 9}]})") << true
                                        << 0 << QList<int>{2, 9} << 6;
        QTest::newRow("null lists") << QByteArray(R"({"players": null, "balls": null})") << true << 0 << QList<int>{} << 6;
        QTest::newRow("players object") << QByteArray(R"({"players": {"userId": "a"}})") << false << 0 << QList<int>{} << 0;
        QTest::newRow("balls text") << QByteArray(R"({"balls": "[]"})") << false << 0 << QList<int>{} << 0;
        QTest::newRow("balls number") << QByteArray(R"({"balls": 3})") << false << 0 << QList<int>{} << 0;
        QTest::newRow("pockets object") << QByteArray(R"({"tableConfig": {"pockets": {}}})") << false << 0 << QList<int>{} << 0;
        // A table object that leaves out its pockets has none, whereas a table that is no object
        // at all is replaced by the default one with six.
        QTest::newRow("table without pockets") << QByteArray(R"({"tableConfig": {"width": 30}})") << true << 0
                                               << QList<int>{} << 0;
        QTest::newRow("table not an object") << QByteArray(R"({"tableConfig": [1, 2]})") << true << 0 << QList<int>{} << 6;
        QTest::newRow("players kept in order")
            << QByteArray(R"({"players": [{"userId": "a"}, 1, {"userId": "b"}]})") << true << 2 << QList<int>{} << 6;
    }
    void listFields()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, ok);
        QFETCH(int, players);
        QFETCH(QList<int>, ballNumbers);
        QFETCH(int, pockets);
        const auto r = BilliardsGameModel::fromJson(QJsonDocument::fromJson(payload).object());
        QCOMPARE(r.isSuccess(), ok);
        // A refused game has no value to read, so the slot ends here. The remaining columns of
        // those rows are only fillers.
        if (!ok) {
            QVERIFY(!r.error().isEmpty());
            return;
        }
        QCOMPARE(r.value().players.size(), players);
        QList<int> numbers;
        for (const auto& b : r.value().balls)
            numbers.append(b.number);
        QCOMPARE(numbers, ballNumbers);
        QCOMPARE(r.value().tableConfig.pockets.size(), pockets);
    }

    // A full state with numbers given partly as text, as in "x": "-5.15" and "maxX": "8". Both
    // forms must land in the same typed fields.
    void fullStateAndPlayers()
    {
        const auto r = BilliardsGameModel::fromJson(parse(R"({
            "id": "g1", "status": "active", "phase": "simulating", "turnPlayerId": "u2",
            "players": [{"userId": "u1", "name": "A", "avatar": "/a.png", "billiardsPoints": "40", "group": "solid"},
                        {"userId": "u2", "name": "B", "isConnected": false, "reconnectDeadline": 1765770000000, "isActive": true}],
            "balls": [{"number": 0, "x": "-5.15", "y": 0, "vx": 1.5, "vy": -2, "pocketed": true}],
            "lastFoul": "cue", "winnerId": null, "finishReason": "timeout", "shotClockEndsAt": "1765770001234",
            "activeShotId": "s1", "hostId": "u1", "viewer": {"userId": "u3"},
            "tableConfig": {"width": 20, "height": 10, "minX": -8, "maxX": "8", "minY": -4, "maxY": 4,
                            "ballRadius": 0.3, "pocketRadius": 0.5, "pockets": [{"id": 7, "x": 1, "y": "2"}]}})"));
        QVERIFY(r.isSuccess());
        const BilliardsGameModel& g = r.value();
        // The status decides between lobby, active and finished. The moving balls come from the
        // phase, which is "simulating" here.
        QVERIFY(g.isActive() && !g.isLobby() && !g.isFinished() && g.ballsMoving());
        QCOMPARE(g.players.size(), 2);
        QCOMPARE(g.players[0].billiardsPoints, 40);
        QCOMPARE(g.players[0].group, std::optional<QString>(QStringLiteral("solid")));
        // The first player's record has no connection flag and counts as connected. The second one
        // says false outright.
        QVERIFY(g.players[0].isConnected);
        QVERIFY(!g.players[1].isConnected);
        // Deadlines are milliseconds and need 64 bits: this one is far beyond the 32-bit limit of
        // 2147483647.
        QCOMPARE(g.players[1].reconnectDeadline, std::optional<qint64>(1765770000000));
        QCOMPARE(g.shotClockEndsAt, std::optional<qint64>(1765770001234));
        QCOMPARE(g.balls[0], (BilliardsBallModel{0, -5.15, 0, 1.5, -2, true}));
        QCOMPARE(g.tableConfig.maxX, 8.0);
        QCOMPARE(g.tableConfig.pockets, (QList<BilliardsPocketModel>{{7, 1, 2}}));
        QVERIFY(!g.winnerId);
        QCOMPARE(g.playerById(QStringLiteral("u2"))->name, QStringLiteral("B"));
        QVERIFY(!g.playerById(QStringLiteral("u9")));
        // Looking up no id finds nobody, so an optional id such as the turn player's can be passed
        // on without a check first.
        QVERIFY(!g.playerById(std::nullopt));
    }

    // The coordinates are exact in binary, so writing and reading them must give back an equal
    // ball without any tolerance.
    void ballRoundTrip()
    {
        const BilliardsBallModel b{11, 1.25, -3.5, 0.5, 0, true};
        const QJsonObject json = b.toJson();
        QCOMPARE(json.keys().size(), 6);
        // The reader takes only a real JSON true as pocketed. Written as 1 or as text, a potted
        // ball would come back onto the table.
        QVERIFY(json.value(QStringLiteral("pocketed")).isBool());
        QCOMPARE(BilliardsBallModel::fromJson(json), b);
    }

    // Snapshots share the rules of the full state: the tick may be text, missing coordinates are
    // allowed, and a ball list of the wrong type fails the read.
    void snapshot()
    {
        const auto ok = BilliardsSnapshotModel::fromJson(
            parse(R"({"gameId": "g", "shotId": "s", "tick": "5", "balls": [{"number": 1, "x": 2}]})"));
        QVERIFY(ok.isSuccess());
        QCOMPARE(ok.value().tick, 5);
        QCOMPARE(ok.value().balls.size(), 1);
        QVERIFY(BilliardsSnapshotModel::fromJson(parse(R"({"balls": {}})")).isFailure());
    }

    // Positions, speeds and table sizes go into the float physics engine and size the drawings:
    // anything non-finite or out of range refuses the whole state (the holder keeps its last one).
    void outOfRangeGeometry_data()
    {
        QTest::addColumn<QByteArray>("ball");  // one ball's keys, also read in a snapshot
        QTest::addColumn<QByteArray>("table"); // the tableConfig's keys
        QTest::addColumn<bool>("ok");
        QTest::newRow("finite") << QByteArray(R"("x": -8.5, "y": "3.9", "vx": 19.5, "vy": -0.25)")
                                << QByteArray(R"("width": 30, "ballRadius": "0.3", "pocketRadius": 0.6)") << true;
        // The limit of 1000 is itself allowed, in both signs. The row with 1000.5 shows that
        // anything above it is not.
        QTest::newRow("at the bound") << QByteArray(R"("x": 1000, "vy": -1000)") << QByteArray(R"("width": 1000)") << true;
        QTest::newRow("huge x") << QByteArray(R"("x": 1e300)") << QByteArray() << false;
        // The largest float is about 3.4e38, so this value is a fine double but would become
        // infinite in the physics engine.
        QTest::newRow("beyond float") << QByteArray(R"("y": -3.5e38)") << QByteArray() << false;
        QTest::newRow("just over") << QByteArray(R"("vx": 1000.5)") << QByteArray() << false;
        QTest::newRow("huge speed") << QByteArray(R"("vy": 1e20)") << QByteArray() << false;
        QTest::newRow("text inf") << QByteArray(R"("x": "inf")") << QByteArray() << false;
        QTest::newRow("text -inf") << QByteArray(R"("vx": "-inf")") << QByteArray() << false;
        QTest::newRow("text nan") << QByteArray(R"("y": "nan")") << QByteArray() << false;
        QTest::newRow("text Infinity") << QByteArray(R"("vy": "Infinity")") << QByteArray() << false;
        QTest::newRow("text -Infinity") << QByteArray(R"("x": " -Infinity ")") << QByteArray() << false;
        QTest::newRow("text NaN") << QByteArray(R"("x": "NaN")") << QByteArray() << false;
        // "Infinite" is not a number in any spelling, so it is treated like other unreadable text
        // and takes the default. "inf" and "nan" do read as numbers and are refused for their
        // value.
        QTest::newRow("unparseable text takes the fallback") << QByteArray(R"("x": "Infinite")") << QByteArray() << true;
        QTest::newRow("negative radius") << QByteArray() << QByteArray(R"("ballRadius": -0.285)") << false;
        QTest::newRow("zero radius") << QByteArray() << QByteArray(R"("ballRadius": 0)") << false;
        QTest::newRow("huge radius") << QByteArray() << QByteArray(R"("ballRadius": 1e6)") << false;
        // A radius of 2 is positive and far below the general limit. It is refused only in
        // relation to the size of the table.
        QTest::newRow("radius too big for the table") << QByteArray() << QByteArray(R"("ballRadius": 2)") << false;
        QTest::newRow("text radius inf") << QByteArray() << QByteArray(R"("ballRadius": "inf")") << false;
        QTest::newRow("huge width") << QByteArray() << QByteArray(R"("width": 1e300)") << false;
        QTest::newRow("negative height") << QByteArray() << QByteArray(R"("height": -10)") << false;
        QTest::newRow("pocket radius nan") << QByteArray() << QByteArray(R"("pocketRadius": "nan")") << false;
        // Equal bounds leave a play area of width 5 - 5 = 0, which has no room for a ball.
        QTest::newRow("empty play area") << QByteArray() << QByteArray(R"("minX": 5, "maxX": 5)") << false;
        QTest::newRow("bound beyond float") << QByteArray() << QByteArray(R"("maxY": 1e39)") << false;
        QTest::newRow("pocket far away") << QByteArray()
                                         << QByteArray(R"("pockets": [{"id": 0, "x": 1e300, "y": 0}])") << false;
    }
    void outOfRangeGeometry()
    {
        QFETCH(QByteArray, ball);
        QFETCH(QByteArray, table);
        QFETCH(bool, ok);
        // The row's keys are pasted into the second ball, after a correct first one, so a single
        // bad ball must refuse the whole list. The "huge x" row becomes [{"number": 0}, {"number":
        // 3, "x": 1e300}].
        const QByteArray balls = ball.isEmpty() ? "[]" : R"([{"number": 0}, {"number": 3, )" + ball + "}]";
        const auto game = BilliardsGameModel::fromJson(parse(R"({"id": "g", "status": "active", "balls": )" + balls
                                                             + R"(, "tableConfig": {)" + table + "}}"));
        QCOMPARE(game.isSuccess(), ok);
        // The same balls are read again as a snapshot. In the "negative radius" row the ball text
        // is empty, so the game fails while the snapshot, with an empty list, succeeds.
        const auto snapshot = BilliardsSnapshotModel::fromJson(parse(R"({"shotId": "s", "balls": )" + balls + "}"));
        // A snapshot carries no table: only its balls can refuse it.
        QCOMPARE(snapshot.isSuccess(), ok || ball.isEmpty());
        if (!ok)
            QVERIFY(!game.error().isEmpty());
    }

    // Solids are 1 to 7 and stripes 9 to 15; the eight belongs to neither, and a repeated number
    // counts once. From 1, 1, 3, 8, 9 the solids are 1 and 3, and the only stripe is 9. The edges
    // row keeps 9 and 15 and drops 0, 7 and 16.
    void pocketedCount_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("count");
        const QList<int> numbers{1, 1, 3, 8, 9};
        QTest::newRow("solid") << numbers << "solid" << 2;
        QTest::newRow("stripe") << numbers << "stripe" << 1;
        QTest::newRow("other group") << numbers << "eight" << 0;
        QTest::newRow("no group") << numbers << QString() << 0;
        QTest::newRow("edges") << QList<int>{0, 7, 9, 15, 16} << "stripe" << 2;
    }
    void pocketedCount()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(QString, group);
        QFETCH(int, count);
        // A null text in the row becomes an empty optional, the state of a player who has no group
        // yet, and the count is then 0.
        QCOMPARE(billiardsPocketedCount(numbers, group.isNull() ? std::nullopt : std::optional<QString>(group)), count);
    }
};

QTEST_GUILESS_MAIN(TestBilliardsRecords)
#include "tst_billiards_records.moc"
