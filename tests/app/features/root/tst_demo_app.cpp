// The whole program as a new user meets it, against the test backend, in English and in Arabic:
// first start with the language choice and the terms, the lobby, a room card, the entry dialog with
// a name, the room window with users, speakers and messages, a public message that stays single,
// a private chat opened from a user's row, join and leave notices, and the leave. Every step goes
// through the real pages and dialogs; each is grabbed to <build>/screens/app_<locale>_<step>.png.

#include "core/functions/console.h"

#include "app_driver.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <string>
#include <vector>

using namespace app_driver;

class TstDemoApp : public QObject {
    Q_OBJECT

    Driver d;

private slots:
    void initTestCase() { d.setUp(); }
    void init() { d.freshRun(); }
    void cleanup() { d.stop(); }

    void cleanupTestCase() { setConsoleSink({}); }

    void firstStartToRoomAndOut_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("publicText");
        QTest::addColumn<QString>("privateText");
        QTest::newRow("en") << "en" << "Sami" << "Hello everyone مرحبا" << "A private word";
        QTest::newRow("ar") << "ar" << "سامي" << "مرحبا بالجميع Hello" << "كلمة خاصة";
    }

    void firstStartToRoomAndOut()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QFETCH(QString, publicText);
        QFETCH(QString, privateText);

        d.start();

        // First start: the language, then the terms.
        d.clickShown(locale == QLatin1String("ar") ? QStringLiteral("languageArabic") : QStringLiteral("languageEnglish"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("termsAgree")), 15000);
        d.grab(locale, QStringLiteral("1_terms"));
        d.clickShown(QStringLiteral("termsAgree"));

        // The lobby: a country's rooms, then a room card opens the entry dialog.
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(d.window, QStringLiteral("groupList"), QStringLiteral("groupCard")).size() > 1, 15000);
        d.click(shownIn(d.window, QStringLiteral("groupList"), QStringLiteral("groupCard")).at(1));
        QTRY_VERIFY_WITH_TIMEOUT(!shownIn(d.window, QStringLiteral("roomList"), QStringLiteral("roomCard")).isEmpty(), kStepMs);
        d.grab(locale, QStringLiteral("2_lobby"));
        QQuickItem* card = shownIn(d.window, QStringLiteral("roomList"), QStringLiteral("roomCard")).first();
        d.click(card->findChild<QQuickItem*>(QStringLiteral("roomName")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("entryEnter")), 10000);
        d.typeInto(QStringLiteral("userNameField"), name);
        d.grab(locale, QStringLiteral("3_entry"));
        d.clickShown(QStringLiteral("entryEnter"));

        // The room window: users, speakers and the opening rows.
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("composerField")), 15000);
        QVERIFY(!shown(d.window, QStringLiteral("entryEnter")));
        QTRY_VERIFY_WITH_TIMEOUT(d.listed(QStringLiteral("u-master")) && d.listed(QStringLiteral("u-admin")), kStepMs);
        d.grab(locale, QStringLiteral("4_room"));
        QTRY_VERIFY_WITH_TIMEOUT(d.shownMessages() && d.shownMessages()->rowCount() > 0, kStepMs);
        QAbstractItemModel* publicRows = d.shownMessages();
        QVERIFY(!shown(d.window, QStringLiteral("stopServerBar")));
        d.grab(locale, QStringLiteral("4_room"));

        // A public message shows at once and stays single when the server's copy comes back.
        d.typeInto(QStringLiteral("composerField"), publicText);
        d.clickShown(QStringLiteral("composerSend"));
        QTRY_COMPARE_WITH_TIMEOUT(quick_probe::rowsMentioning(publicRows, publicText), 1, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(d.received(QStringLiteral("send-msg")), 1, kStepMs);
        QTest::qWait(500);
        QCOMPARE(quick_probe::rowsMentioning(publicRows, publicText), 1);
        QVERIFY(shown(d.window, QStringLiteral("composerField"))->property("text").toString().isEmpty());

        // A private chat from a user's row menu, under a tab of its own.
        d.click(shownIn(d.window, QStringLiteral("usersList"), QStringLiteral("userRow_u-admin")).value(0));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("menuEntry_5")), kStepMs);
        d.grab(locale, QStringLiteral("5_row_menu"));
        d.clickShown(QStringLiteral("menuEntry_5"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("privateChatView")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(d.shownMessages() && d.shownMessages() != publicRows, kStepMs);
        d.typeInto(QStringLiteral("composerField"), privateText);
        d.clickShown(QStringLiteral("composerSend"));
        QTRY_COMPARE_WITH_TIMEOUT(d.received(QStringLiteral("send-msg-private")), 1, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(quick_probe::rowsMentioning(d.shownMessages(), privateText), 1, kStepMs);
        QCOMPARE(quick_probe::rowsMentioning(publicRows, privateText), 0);
        d.grab(locale, QStringLiteral("6_private"));

        // Back on the room tab, members come and go with notices.
        d.clickShown(QStringLiteral("tab_all"));
        QTRY_COMPARE_WITH_TIMEOUT(d.shownMessages(), publicRows, kStepMs);
        const int before = publicRows->rowCount();
        d.backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "visitor"}});
        QTRY_COMPARE_WITH_TIMEOUT(publicRows->rowCount(), before + 1, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(d.listed(QStringLiteral("u-visitor")), kStepMs);
        d.backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "dis-user"}, {"user", "visitor"}});
        QTRY_COMPARE_WITH_TIMEOUT(publicRows->rowCount(), before + 2, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(!d.listed(QStringLiteral("u-visitor")), kStepMs);
        d.grab(locale, QStringLiteral("7_notices"));

        // The leave, confirmed, sends one acknowledged leave and returns to the lobby. One press
        // of the exit control asks, although the keyboard flag is up since the typing.
        d.clickShown(QStringLiteral("composerExit"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("leaveConfirmAgree")), kStepMs);
        QVERIFY(shown(d.window, QStringLiteral("leaveConfirmDecline")));
        d.grab(locale, QStringLiteral("8_leave")); // also lets the dialog's opening finish
        d.clickShown(QStringLiteral("leaveConfirmAgree"));
        QTRY_COMPARE_WITH_TIMEOUT(d.received(QStringLiteral("explicit-leave-room")), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(d.window, QStringLiteral("composerField")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, QStringLiteral("homePage")), kStepMs);
        QTest::qWait(300);
        QCOMPARE(d.received(QStringLiteral("explicit-leave-room")), 1);
    }
};

QTEST_MAIN(TstDemoApp)
#include "tst_demo_app.moc"
