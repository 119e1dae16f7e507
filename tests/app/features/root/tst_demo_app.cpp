// The whole program as a new user meets it, against the test backend, in English and in Arabic:
// first start with the language choice and the terms, the lobby, a room card, the entry dialog with
// a name, the room window with users, speakers and messages, a public message that stays single,
// a private chat opened from a user's row, join and leave notices, and the leave. Every step goes
// through the real pages and dialogs; each is grabbed to <build>/screens/app_<locale>_<step>.png.

#include "app_export.h"

#include "core/functions/console.h"

#include "quick_probe.h"
#include "test_backend.h"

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

namespace {

// One step of the whole program: a sanitizer build on a loaded machine may take seconds for it.
constexpr int kStepMs = 15000;

QQuickWindow* shellWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->objectName() == QLatin1String("mainWindow"))
            return qobject_cast<QQuickWindow*>(w);
    }
    return nullptr;
}

using quick_probe::collect;
using quick_probe::rowsMentioning;
using quick_probe::screensDir;

// The shown item of that name anywhere in the window, popups included.
QQuickItem* shown(QQuickWindow* window, const QString& name)
{
    return window ? quick_probe::shown(window->contentItem(), name) : nullptr;
}

// The shown delegates of a list, top to bottom.
QList<QQuickItem*> shownIn(QQuickWindow* window, const QString& list, const QString& delegate)
{
    QList<QQuickItem*> out;
    QQuickItem* view = shown(window, list);
    if (!view)
        return out;
    collect(view, delegate, out);
    out.removeIf([](QQuickItem* i) { return !i->isVisible(); });
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    return out;
}

} // namespace

class TstDemoApp : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_home;
    QQuickWindow* m_window = nullptr;

    // Page transitions over: items are where they are drawn.
    void settle()
    {
        QQuickItem* stack = shown(m_window, QStringLiteral("pageStack"));
        QTRY_VERIFY_WITH_TIMEOUT(stack && !stack->property("busy").toBool(), kStepMs);
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        settle();
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
    }

    void clickShown(const QString& name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shown(m_window, name), qPrintable(name), 10000);
        click(shown(m_window, name));
    }

    void typeInto(const QString& name, const QString& text)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shown(m_window, name), qPrintable(name), 10000);
        QQuickItem* field = shown(m_window, name);
        click(field);
        QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(name));
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), text, kStepMs);
    }

    void grab(const QString& locale, const QString& step)
    {
        QTest::qWait(300);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(screensDir() + QStringLiteral("/app_") + locale + QLatin1Char('_') + step + QStringLiteral(".png")));
    }

    QAbstractItemModel* shownMessages() const
    {
        QQuickItem* pane = shown(m_window, QStringLiteral("messagesPane"));
        return pane ? pane->property("model").value<QAbstractItemModel*>() : nullptr;
    }

    // Whether the shown user list has a row for that user.
    bool listed(const QString& userId) const
    {
        QQuickItem* list = shown(m_window, QStringLiteral("usersList"));
        auto* model = list ? list->property("model").value<QAbstractItemModel*>() : nullptr;
        if (!model)
            return false;
        const int role = model->roleNames().key("userId");
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->data(model->index(i, 0), role).toString() == userId)
                return true;
        }
        return false;
    }

    int received(const QString& event)
    {
        return int(m_backend->control("GET", QStringLiteral("/__test/received?event=") + event).toArray().size());
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        setConsoleSink([](const QString& line) { std::fprintf(stdout, "%s\n", qPrintable(line)); });
        qputenv("MORVEX_BACKEND_HOST", "http://127.0.0.1");
        qputenv("MORVEX_REST_PORT", QByteArray::number(m_backend->restPort()));
        qputenv("MORVEX_LOG_PORT", QByteArray::number(m_backend->logPort()));
        // No desktop keyring: the settings key goes to the per-user key file.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void init()
    {
        // Every run is a first start on a machine of its own.
        m_home = std::make_unique<QTemporaryDir>();
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(var, QDir(m_home->path()).filePath(QString::fromLatin1(var)).toUtf8());
        m_backend->control("POST", QStringLiteral("/__test/reset"));
    }

    void cleanup()
    {
        morvex_app_stop();
        QTRY_VERIFY_WITH_TIMEOUT(!shellWindow(), kStepMs);
        m_window = nullptr;
        m_home.reset();
    }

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

        const std::string data = qEnvironmentVariable("MORVEX_DATA_DIR").toStdString();
        QCOMPARE(morvex_app_start(data.c_str(), 0, nullptr), 0);
        QTRY_VERIFY_WITH_TIMEOUT(shellWindow() && shellWindow()->isVisible(), 20000);
        m_window = shellWindow();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));

        // First start: the language, then the terms.
        clickShown(locale == QLatin1String("ar") ? QStringLiteral("languageArabic") : QStringLiteral("languageEnglish"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("termsAgree")), 15000);
        grab(locale, QStringLiteral("1_terms"));
        clickShown(QStringLiteral("termsAgree"));

        // The lobby: a country's rooms, then a room card opens the entry dialog.
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(m_window, QStringLiteral("groupList"), QStringLiteral("groupCard")).size() > 1, 15000);
        click(shownIn(m_window, QStringLiteral("groupList"), QStringLiteral("groupCard")).at(1));
        QTRY_VERIFY_WITH_TIMEOUT(!shownIn(m_window, QStringLiteral("roomList"), QStringLiteral("roomCard")).isEmpty(), kStepMs);
        grab(locale, QStringLiteral("2_lobby"));
        QQuickItem* card = shownIn(m_window, QStringLiteral("roomList"), QStringLiteral("roomCard")).first();
        click(card->findChild<QQuickItem*>(QStringLiteral("roomName")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("entryEnter")), 10000);
        typeInto(QStringLiteral("userNameField"), name);
        grab(locale, QStringLiteral("3_entry"));
        clickShown(QStringLiteral("entryEnter"));

        // The room window: users, speakers and the opening rows.
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("composerField")), 15000);
        QVERIFY(!shown(m_window, QStringLiteral("entryEnter")));
        QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("u-master")) && listed(QStringLiteral("u-admin")), kStepMs);
        grab(locale, QStringLiteral("4_room"));
        QTRY_VERIFY_WITH_TIMEOUT(shownMessages() && shownMessages()->rowCount() > 0, kStepMs);
        QAbstractItemModel* publicRows = shownMessages();
        QVERIFY(!shown(m_window, QStringLiteral("stopServerBar")));
        grab(locale, QStringLiteral("4_room"));

        // A public message shows at once and stays single when the server's copy comes back.
        typeInto(QStringLiteral("composerField"), publicText);
        clickShown(QStringLiteral("composerSend"));
        QTRY_COMPARE_WITH_TIMEOUT(rowsMentioning(publicRows, publicText), 1, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("send-msg")), 1, kStepMs);
        QTest::qWait(500);
        QCOMPARE(rowsMentioning(publicRows, publicText), 1);
        QVERIFY(shown(m_window, QStringLiteral("composerField"))->property("text").toString().isEmpty());

        // A private chat from a user's row menu, under a tab of its own.
        click(shownIn(m_window, QStringLiteral("usersList"), QStringLiteral("userRow_u-admin")).value(0));
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("menuEntry_5")), kStepMs);
        grab(locale, QStringLiteral("5_row_menu"));
        clickShown(QStringLiteral("menuEntry_5"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("privateChatView")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shownMessages() && shownMessages() != publicRows, kStepMs);
        typeInto(QStringLiteral("composerField"), privateText);
        clickShown(QStringLiteral("composerSend"));
        QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("send-msg-private")), 1, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(rowsMentioning(shownMessages(), privateText), 1, kStepMs);
        QCOMPARE(rowsMentioning(publicRows, privateText), 0);
        grab(locale, QStringLiteral("6_private"));

        // Back on the room tab, members come and go with notices.
        clickShown(QStringLiteral("tab_all"));
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), publicRows, kStepMs);
        const int before = publicRows->rowCount();
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "visitor"}});
        QTRY_COMPARE_WITH_TIMEOUT(publicRows->rowCount(), before + 1, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(listed(QStringLiteral("u-visitor")), kStepMs);
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "dis-user"}, {"user", "visitor"}});
        QTRY_COMPARE_WITH_TIMEOUT(publicRows->rowCount(), before + 2, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(!listed(QStringLiteral("u-visitor")), kStepMs);
        grab(locale, QStringLiteral("7_notices"));

        // The leave, confirmed, sends one acknowledged leave and returns to the lobby. One press
        // of the exit control asks, although the keyboard flag is up since the typing.
        clickShown(QStringLiteral("composerExit"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("leaveConfirmAgree")), kStepMs);
        QVERIFY(shown(m_window, QStringLiteral("leaveConfirmDecline")));
        grab(locale, QStringLiteral("8_leave")); // also lets the dialog's opening finish
        clickShown(QStringLiteral("leaveConfirmAgree"));
        QTRY_COMPARE_WITH_TIMEOUT(received(QStringLiteral("explicit-leave-room")), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(m_window, QStringLiteral("composerField")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_window, QStringLiteral("homePage")), kStepMs);
        QTest::qWait(300);
        QCOMPARE(received(QStringLiteral("explicit-leave-room")), 1);
    }
};

QTEST_MAIN(TstDemoApp)
#include "tst_demo_app.moc"
