// Reading the server's ludo maps: defaults, numbers sent as text, strict fields that refuse the
// whole record, cell lists and the board's bounds.

#include "features/games/ludo/ludo_game_model.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

namespace {

// Turns a literal into the object a test feeds to fromJson. Broken JSON ends the run through
// qFatal, so a typo in a fixture cannot pass for a record the model refused. A top level that is
// not an object comes back as an empty object.
QJsonObject parse(const char* text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &err);
    if (err.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(err.errorString()));
    return doc.object();
}

} // namespace

// The slots share no state; each builds its records from its own JSON. Qt Test pairs a slot with
// its table by name, so a slot and its "_data" function must be renamed together.
class TestLudoRecords : public QObject {
    Q_OBJECT

private slots:
    void gameDefaults()
    {
        const auto g = LudoGameModel::fromJson(QJsonObject{});
        // QVERIFY leaves the function on failure, so the dereferences below run only when a record
        // was read.
        QVERIFY(g);
        QCOMPARE(g->maxPlayers, 4);
        QCOMPARE(g->status, QStringLiteral("idle"));
        QVERIFY(!g->layout);
        QVERIFY(!g->id);
        QVERIFY(!g->isLobby());
    }

    // A game map whose one field decides whether it reads, and what that field gives.
    void gameFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        // Written as "field=value"; the field must be one that gameFields() has a branch for,
        // otherwise the row fails there. Rows that must be refused leave it empty.
        QTest::addColumn<QString>("expect"); // a short description of the field read

        QTest::newRow("dice int") << QByteArray(R"({"diceValue":6})") << true << "dice=6";
        // The dice value is lenient: text or a fraction reads as no dice and the game survives,
        // whereas the same input in "maxPlayers" refuses the record.
        QTest::newRow("dice text") << QByteArray(R"({"diceValue":"6"})") << true << "dice=none";
        QTest::newRow("dice real") << QByteArray(R"({"diceValue":6.5})") << true << "dice=none";
        QTest::newRow("integral real counts") << QByteArray(R"({"maxPlayers":3.0})") << true << "max=3";
        QTest::newRow("maxPlayers 6.5 fails") << QByteArray(R"({"maxPlayers":6.5})") << false << "";
        QTest::newRow("maxPlayers text fails") << QByteArray(R"({"maxPlayers":"2"})") << false << "";
        // Null counts as missing and gives the default of 4; only a present value of the wrong
        // type refuses.
        QTest::newRow("maxPlayers null default") << QByteArray(R"({"maxPlayers":null})") << true << "max=4";
        QTest::newRow("slotsFilled text fails") << QByteArray(R"({"slotsFilled":"1"})") << false << "";
        QTest::newRow("players not a list fails") << QByteArray(R"({"players":{}})") << false << "";
        QTest::newRow("winners text fails") << QByteArray(R"({"winners":"a"})") << false << "";
        // Unusable entries drop out one at a time: "1" is text and 2.5 is no whole number, so 0
        // and 3 remain.
        QTest::newRow("available moves") << QByteArray(R"({"availableMoves":[0,"1",2.5,3]})") << true << "moves=0,3";
        // A null winner is not dropped but becomes the text "null", so later winners keep their
        // rank.
        QTest::newRow("winners with null") << QByteArray(R"({"winners":["u1",null]})") << true << "winners=u1,null";
        // A strict field refuses the whole game even when it sits deep in a player or a piece.
        QTest::newRow("ludoPoints 6.5 fails")
            << QByteArray(R"({"players":[{"userId":"a","ludoPoints":6.5}]})") << false << "";
        QTest::newRow("piece position text fails")
            << QByteArray(R"({"players":[{"pieces":[{"index":0,"position":"3"}]}]})") << false << "";
        QTest::newRow("player order real fails") << QByteArray(R"({"players":[{"order":1.5}]})") << false << "";
        QTest::newRow("non-object players skipped") << QByteArray(R"({"players":[1,"x",{"userId":"a"}]})") << true
                                                    << "players=a";
        QTest::newRow("cell id text fails")
            << QByteArray(R"({"layout":{"coordinates":[{"id":"3","x":1,"y":1,"width":1,"height":1}]}})") << false
            << "";
        // A layout of the wrong type is merely absent, unlike "players", where a non-list refuses
        // the game.
        QTest::newRow("layout not object is absent") << QByteArray(R"({"layout":[1]})") << true << "layout=none";
        QTest::newRow("movement timestamp real fails")
            << QByteArray(R"({"lastMove":{"id":"m","timestamp":1.5}})") << false << "";
    }

    void gameFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QString, expect);
        QString error;
        const auto g = LudoGameModel::fromJson(parse(json.constData()), &error);
        QCOMPARE(bool(g), reads);
        if (!reads) {
            QVERIFY(!error.isEmpty());
            // A refused record holds nothing to dereference, so the field checks must not be
            // reached.
            return;
        }
        // Splits at the first "=": "moves=0,3" gives the field "moves" and the value "0,3".
        const QString field = expect.section(QLatin1Char('='), 0, 0);
        const QString value = expect.section(QLatin1Char('='), 1);
        if (field == QLatin1String("dice"))
            QCOMPARE(g->diceValue ? QString::number(*g->diceValue) : QStringLiteral("none"), value);
        else if (field == QLatin1String("max"))
            QCOMPARE(QString::number(g->maxPlayers), value);
        else if (field == QLatin1String("moves")) {
            QStringList moves;
            for (qint64 m : g->availableMoves)
                moves << QString::number(m);
            QCOMPARE(moves.join(QLatin1Char(',')), value);
        } else if (field == QLatin1String("winners"))
            QCOMPARE(g->winners.join(QLatin1Char(',')), value);
        else if (field == QLatin1String("players")) {
            QStringList ids;
            for (const auto& p : g->players)
                ids << p.userId;
            QCOMPARE(ids.join(QLatin1Char(',')), value);
        } else if (field == QLatin1String("layout"))
            QVERIFY(!g->layout);
        else
            QFAIL("unknown field in row");
    }

    void pieceCells_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("cellId"); // -100 for none
        QTest::addColumn<int>("startCell");

        // Without a start cell of its own the piece takes its current cell as start, so the text
        // "17" gives 17 for both.
        QTest::newRow("boardIndex as text") << QByteArray(R"({"boardIndex":"17"})") << 17 << 17;
        QTest::newRow("nothing") << QByteArray(R"({})") << -100 << -1;
        QTest::newRow("bad startCell falls to cell") << QByteArray(R"({"startCell":"x","cellId":5})") << 5 << 5;
        QTest::newRow("cellId wins over boardIndex") << QByteArray(R"({"cellId":3,"boardIndex":9,"startCellId":70})")
                                                     << 3 << 70;
        QTest::newRow("null cellId takes boardIndex") << QByteArray(R"({"cellId":null,"boardIndex":9})") << 9 << 9;
        // The fraction 2.5 gives no cell, while the text "71" is converted, so the start cell does
        // not need the fallback.
        QTest::newRow("real cell is unparsable") << QByteArray(R"({"cellId":2.5,"startCell":"71"})") << -100 << 71;
    }

    void pieceCells()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, cellId);
        QFETCH(int, startCell);
        const auto p = LudoPieceModel::fromJson(parse(json.constData()));
        QVERIFY(p);
        QCOMPARE(p->cellId.value_or(-100), cellId);
        QCOMPARE(p->startCellId, startCell);
        QCOMPARE(p->position, -1);
        // No row sets a position, so it stays -1 and the start cell is shown even when a cell is
        // known: cell 3 with start 70 shows 70.
        QCOMPARE(p->displayCell(), std::optional<int>(startCell)); // in the start area
    }

    void playerFlags()
    {
        // Null leaves "isActive" at its default of true, and the text "true" is not accepted as a
        // boolean, so auto mode stays off.
        const auto p = LudoPlayerModel::fromJson(parse(R"({"isActive":null,"isAutoMode":"true","hasLeft":true})"));
        QVERIFY(p);
        QVERIFY(p->isActive);
        QVERIFY(!p->isAutoMode);
        QVERIFY(p->hasLeft);
        QVERIFY(!LudoPlayerModel::fromJson(parse(R"({"isActive":false})"))->isActive);
    }

    void movement()
    {
        const auto m = LudoMovementModel::fromJson(parse(
            R"({"id":"m1","playerId":"u","pieceIndex":2,"pathCells":[3,"4",null,-2,"a",7],
                "captured":[{"playerId":"v","pieceIndex":1,"resetCellId":70},"junk"]})"));
        QVERIFY(m);
        // Text that holds a number is converted here, so "4" stays as 4; null, the negative -2 and
        // "a" are dropped without refusing the movement.
        QCOMPARE(m->pathCells, (QList<int>{3, 4, 7}));
        QCOMPARE(m->captured.size(), 1);
        QCOMPARE(m->captured[0].playerId, QStringLiteral("v"));
        QCOMPARE(m->captured[0].pieceIndex, 1);
        QVERIFY(!LudoMovementModel::fromJson(parse(R"({"pathCells":"3,4"})")));
        // The "junk" entry above was skipped, but an object with a mistyped index refuses the
        // whole movement.
        QVERIFY(!LudoMovementModel::fromJson(parse(R"({"captured":[{"pieceIndex":"1"}]})")));
    }

    void layoutBounds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("minLeft");
        QTest::addColumn<double>("minTop");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");

        QTest::newRow("no cells") << QByteArray(R"({})") << 0.0 << 0.0 << 1.0 << 1.0;
        // Coordinates are centres: the top is 5 - 2/2 = 4 and the height 2. The width would be 0
        // and is raised to 1.
        QTest::newRow("one centre, zero width")
            << QByteArray(R"({"coordinates":[{"id":1,"x":5,"y":5,"width":0,"height":2},{"id":2,"x":5,"y":5,"width":0,"height":2}]})")
            << 5.0 << 4.0 << 1.0 << 2.0;
        // Left is 10 - 2 = 8 and right 30 + 2 = 32, so the width is 24; top is 20 - 3 = 17 and
        // bottom 40 + 3 = 43, so the height is 26. The text "30" is accepted for a centre, though
        // not for a cell id.
        QTest::newRow("two cells")
            << QByteArray(R"({"coordinates":[{"id":1,"x":10,"y":20,"width":4,"height":6},{"id":2,"x":"30","y":40,"width":4,"height":6}]})")
            << 8.0 << 17.0 << 24.0 << 26.0;
    }

    void layoutBounds()
    {
        QFETCH(QByteArray, json);
        const auto l = LudoBoardLayout::fromJson(parse(json.constData()));
        QVERIFY(l);
        // QTEST reads the expected value from the column of that name, so the names here must
        // match those in layoutBounds_data().
        QTEST(l->minLeft(), "minLeft");
        QTEST(l->minTop(), "minTop");
        QTEST(l->boardWidth(), "width");
        QTEST(l->boardHeight(), "height");
    }

    void layoutLookupAndTeams()
    {
        // The null "safeCells" counts as missing, and text among the start cells does not refuse
        // the layout.
        const auto l = LudoBoardLayout::fromJson(parse(
            R"({"coordinates":[{"id":7,"x":1,"y":1,"width":1,"height":1},{"id":7,"x":9,"y":9,"width":1,"height":1}],
                "teams":[{"color":"red","entryCell":0,"startCells":[70,"71"],"path":[0,1]}],
                "homeAreas":[{"color":"red","x":0,"y":0,"width":6,"height":6}],"safeCells":null})"));
        QVERIFY(l);
        QCOMPARE(l->cell(7)->x, 9.0); // the later cell of one id wins
        QVERIFY(!l->cell(8));
        QCOMPARE(l->homeAreas().size(), 1);
        // A team's entry cell is strict, so even the numeric text "0" refuses the layout.
        QVERIFY(!LudoBoardLayout::fromJson(parse(R"({"teams":[{"entryCell":"0"}]})")));
        QVERIFY(!LudoBoardLayout::fromJson(parse(R"({"safeCells":5})")));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it supplies the
// meta-object code for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestLudoRecords)
#include "tst_ludo_records.moc"
