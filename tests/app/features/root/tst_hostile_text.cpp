// Texts of the server and of other members drawn by the whole program, when every one of them is
// markup: group and room names and ad texts in the lobby, the room's name, ad text and welcome
// text, members' names in the user list, a join notice, a message's sender and text, a vote's
// question and creator, a private chat's tab, and a member's profile. Each carries
// <img src> pointing at a listener of this test, <b> and <font size=7>: the listener must receive
// nothing, and every text item that shows one must show it literally (plain text), or escaped
// inside the project's own markup. In English and in Arabic; screens go to
// <build>/screens/app_<locale>_hostile_<step>.png.

#include "core/functions/console.h"

#include "app_driver.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

using namespace app_driver;

namespace {

// Text.PlainText and TextEdit.PlainText.
constexpr int kPlainText = 0;

// What the text items of the scene make of the planted texts.
struct Drawn {
    QSet<QString> present;   // labels whose planted text some item holds, in whatever form
    QSet<QString> literal;   // labels whose whole planted text some item shows as plain text
    QSet<QString> escaped;   // labels whose planted text some item shows escaped in its own markup
    QStringList faults;      // items that would draw a planted text as markup
};

} // namespace

class TstHostileText : public QObject {
    Q_OBJECT

    Driver d;
    QTcpServer m_probe;
    QStringList m_probeHits; // the first line of every request the listener received

    // The planted text of that label: a markup fetching from the listener, bold and huge.
    QString hostile(const QString& label) const
    {
        return QStringLiteral("%1<img src=\"http://127.0.0.1:%2/probe-%1\"><b>B</b><font size=7>F</font>")
            .arg(label)
            .arg(m_probe.serverPort());
    }

    void scan(QQuickItem* item, const QStringList& labels, Drawn& drawn) const
    {
        if (!item)
            return;
        if (item->metaObject()->indexOfProperty("textFormat") >= 0) {
            const QString text = item->property("text").toString();
            const bool plain = item->property("textFormat").toInt() == kPlainText;
            const QString fetch = QStringLiteral("<img src=\"http://127.0.0.1:%1/").arg(m_probe.serverPort());
            if (!plain && text.contains(fetch))
                drawn.faults << QStringLiteral("%1 \"%2\" draws %3").arg(QString::fromLatin1(item->metaObject()->className()),
                                                                          item->objectName(), text);
            for (const QString& label : labels) {
                if (text.contains(hostile(label)) || text.contains(hostile(label).toHtmlEscaped()))
                    drawn.present.insert(label);
                if (plain && text.contains(hostile(label)))
                    drawn.literal.insert(label);
                if (!plain && text.contains(hostile(label).toHtmlEscaped()))
                    drawn.escaped.insert(label);
            }
        }
        for (QQuickItem* child : item->childItems())
            scan(child, labels, drawn);
    }

    Drawn drawn(const QStringList& labels) const
    {
        Drawn out;
        scan(d.window ? d.window->contentItem() : nullptr, labels, out);
        return out;
    }

    // Waits until every label is on screen, then checks that nothing was fetched so far, that
    // nothing on screen would draw a planted text as markup, and that each label is shown
    // literally or escaped.
    void expectDrawn(const QStringList& labels)
    {
        const auto missing = [&] {
            const Drawn now = drawn(labels);
            QStringList out;
            for (const QString& label : labels) {
                if (!now.present.contains(label))
                    out << label;
            }
            return out;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(missing().isEmpty(), qPrintable(missing().join(QLatin1Char(' '))), kStepMs);
        QVERIFY2(m_probeHits.isEmpty(), qPrintable(m_probeHits.join(QLatin1Char('\n'))));
        const Drawn now = drawn(labels);
        QVERIFY2(now.faults.isEmpty(), qPrintable(now.faults.join(QLatin1Char('\n'))));
        for (const QString& label : labels)
            QVERIFY2(now.literal.contains(label) || now.escaped.contains(label), qPrintable(label));
    }

    // The item of that name shows exactly the planted text, as plain text.
    void expectLiteral(const QString& name, const QString& label)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shown(d.window, name), qPrintable(name), kStepMs);
        QQuickItem* item = shown(d.window, name);
        QCOMPARE(item->property("text").toString().trimmed(), hostile(label));
        QCOMPARE(item->property("textFormat").toInt(), kPlainText);
    }

    // A user row's menu entry, pressed once the menu has opened and the entry stands still; the
    // row and the entry each take one press. Done when the item of that name shows.
    void chooseFromRowMenu(const QString& userId, const QString& entry, const QString& opens)
    {
        d.settle();
        QVERIFY(quick_probe::tap(shownIn(d.window, QStringLiteral("usersList"), QStringLiteral("userRow_") + userId).value(0)));
        QTRY_VERIFY2_WITH_TIMEOUT(shown(d.window, entry), qPrintable(entry), kStepMs);
        QVERIFY(quick_probe::tap(shown(d.window, entry)));
        QTRY_VERIFY2_WITH_TIMEOUT(shown(d.window, opens), qPrintable(opens), kStepMs);
    }

    // The lobby's second group (the one a person opens first) and its first room, the room's
    // record with its members, and the profile of one of them, all planted.
    void plant()
    {
        QJsonObject lobby = d.backend->control("GET", "/__test/lobby/rooms").toObject();
        QJsonArray groups = lobby.value("data").toArray();
        QJsonObject group = groups.at(1).toObject();
        group.insert("name", hostile("group"));
        QJsonArray rooms = group.value("rooms").toArray();
        QJsonObject room = rooms.at(0).toObject();
        room.insert("name", hostile("card"));
        room.insert("description", hostile("ad"));
        room.insert("country_name", hostile("country"));
        rooms.replace(0, room);
        group.insert("rooms", rooms);
        groups.replace(1, group);
        QVERIFY(d.backend->control("POST", "/__test/lobby/groups_refresh", QJsonObject{{"data", groups}}).isObject());

        QVERIFY(d.backend
                    ->control("POST", "/__test/room/fixture",
                              QJsonObject{{"room", QJsonObject{{"name", hostile("roomname")},
                                                               {"ad_text", hostile("adtext")},
                                                               {"welcome", QJsonObject{{"text", hostile("welcome")},
                                                                                       {"img", ""},
                                                                                       {"color", "0|0|0"},
                                                                                       {"direction", "rtl"}}}}},
                                          {"users", QJsonArray{QJsonObject{{"_id", "u-master"},
                                                                           {"username", hostile("master")},
                                                                           {"member", QJsonObject{{"_id", "m-master"}}}}}}})
                    .isObject());
        QVERIFY(d.backend
                    ->control("POST", "/__test/profiles/member",
                              QJsonObject{{"id", "m-master"},
                                          {"profile", QJsonObject{{"username", hostile("master")},
                                                                  {"nickname", hostile("nickname")},
                                                                  {"about", hostile("about")}}}})
                    .isObject());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_probe.listen(QHostAddress::LocalHost));
        connect(&m_probe, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_probe.nextPendingConnection()) {
                m_probeHits << QStringLiteral("(connected)");
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_probeHits << QString::fromLatin1(socket->readLine()).trimmed();
                    socket->disconnectFromHost();
                });
            }
        });
        // The listener records what reaches it.
        QTcpSocket check;
        check.connectToHost(QHostAddress::LocalHost, m_probe.serverPort());
        QTRY_VERIFY(!m_probeHits.isEmpty());
        check.abort();

        d.setUp();
    }

    void init()
    {
        d.freshRun();
        m_probeHits.clear();
    }

    void cleanup() { d.stop(); }

    void cleanupTestCase() { setConsoleSink({}); }

    void outsideTextsShowLiterally_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }

    void outsideTextsShowLiterally()
    {
        QFETCH(QString, locale);
        STEP(plant());
        STEP(d.start());

        STEP(d.clickShown(locale == QLatin1String("ar") ? QStringLiteral("languageArabic") : QStringLiteral("languageEnglish")));
        STEP(d.clickShown(QStringLiteral("termsAgree")));

        // The lobby: the group, then its room card.
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(d.window, QStringLiteral("groupList"), QStringLiteral("groupCard")).size() > 1, kStepMs);
        STEP(expectDrawn({QStringLiteral("group")}));
        STEP(d.click(shownIn(d.window, QStringLiteral("groupList"), QStringLiteral("groupCard")).at(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!shownIn(d.window, QStringLiteral("roomList"), QStringLiteral("roomCard")).isEmpty(), kStepMs);
        STEP(expectDrawn({QStringLiteral("card"), QStringLiteral("ad"), QStringLiteral("country")}));
        STEP(expectLiteral(QStringLiteral("roomName"), QStringLiteral("card")));
        STEP(d.grab(locale, QStringLiteral("hostile_1_lobby")));

        // The room: its name, its welcome text and its members.
        QQuickItem* card = shownIn(d.window, QStringLiteral("roomList"), QStringLiteral("roomCard")).first();
        STEP(d.click(card->findChild<QQuickItem*>(QStringLiteral("roomName"))));
        STEP(d.typeInto(QStringLiteral("userNameField"), QStringLiteral("Sami")));
        STEP(d.clickShown(QStringLiteral("entryEnter")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("composerField")), kStepMs);
        STEP(expectDrawn({QStringLiteral("roomname"), QStringLiteral("adtext"), QStringLiteral("welcome"), QStringLiteral("master")}));

        // A member who comes in, and a message of another.
        QJsonObject visitor{{"_id", "u-hostile"}, {"username", hostile("visitor")}, {"type", 0}, {"roomRef", "room-1"}};
        d.backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", visitor}});
        d.backend->control("POST", "/__test/room/message",
                           QJsonObject{{"payload", QJsonObject{{"type", "msg"}, {"msg", hostile("message")},
                                                               {"style", "15|000|0|0|0|1"}, {"key", "m-hostile"},
                                                               {"_id", "m-hostile"}, {"chat", "chat-main-1"},
                                                               {"clientId", "local_hostile"},
                                                               {"user", QJsonObject{{"_id", "u-admin"},
                                                                                    {"username", hostile("sender")}}}}}});
        STEP(expectDrawn({QStringLiteral("visitor"), QStringLiteral("message"), QStringLiteral("sender")}));
        STEP(d.grab(locale, QStringLiteral("hostile_2_room")));

        // A vote of a member.
        d.backend->control("POST", "/__test/emit",
                           QJsonObject{{"event", "vote:started"},
                                       {"args", QJsonArray{QJsonObject{{"id", "vote-hostile"},
                                                                       {"question", hostile("question")},
                                                                       {"createdBy", hostile("creator")}}}}});
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("voteVoting")), kStepMs);
        STEP(expectDrawn({QStringLiteral("question"), QStringLiteral("creator")}));
        STEP(d.grab(locale, QStringLiteral("hostile_3_vote")));
        STEP(d.clickShown(QStringLiteral("voteClose")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(d.window, QStringLiteral("voteVoting")), kStepMs);

        // A private chat with the member: its tab and its title.
        STEP(chooseFromRowMenu(QStringLiteral("u-master"), QStringLiteral("menuEntry_5"), QStringLiteral("privateChatView")));
        // The tab keeps the name's first two words: the markup's start, still plain.
        QQuickItem* tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = shown(d.window, QStringLiteral("tab_u-master"))) != nullptr, kStepMs);
        const QString twoWords = hostile(QStringLiteral("master")).section(QLatin1Char(' '), 0, 1) + QStringLiteral("..");
        QList<QQuickItem*> titles;
        quick_probe::collect(tab, QString(), titles);
        titles.removeIf([&](QQuickItem* i) { return i->property("text").toString() != twoWords; });
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first()->property("textFormat").toInt(), kPlainText);
        STEP(expectDrawn({QStringLiteral("master")}));
        STEP(d.grab(locale, QStringLiteral("hostile_4_private")));
        STEP(d.clickShown(QStringLiteral("tab_all")));

        // The member's profile.
        STEP(chooseFromRowMenu(QStringLiteral("u-master"), QStringLiteral("menuEntry_10"), QStringLiteral("profilePanel")));
        STEP(expectDrawn({QStringLiteral("nickname"), QStringLiteral("about")}));
        STEP(d.grab(locale, QStringLiteral("hostile_5_profile")));

        // Out of the room, as a person leaves it.
        STEP(d.clickShown(QStringLiteral("composerExit")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("leaveConfirmAgree")), kStepMs);
        STEP(d.clickShown(QStringLiteral("leaveConfirmAgree")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("homePage")), kStepMs);

        // Whatever was drawn, nothing was fetched from the planted address.
        QTest::qWait(500);
        QVERIFY2(m_probeHits.isEmpty(), qPrintable(m_probeHits.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstHostileText)
#include "tst_hostile_text.moc"
