// The room code change against the test backend: the form's checks, the request (address, body,
// no session token), success, refusal in each language, an answer that is not JSON, no answer;
// the form offscreen in both languages.

#include "features/entry_dialog/accounts/change_pass_state.h"

#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"

#include "test_backend.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Statically linked QML plugins have to be named in the program, or the linker may drop them and
// the form's imports would fail at run time.
Q_IMPORT_QML_PLUGIN(Morvex_EntryAccountsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// Replaces the global settings with a fresh object that points at the local host and the given
// port. noAnswer() uses it to aim at a dead port, so init() calls it before every test.
void useRestPort(quint16 port)
{
    SystemSettings settings;
    settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
    settings.setRestPort(port);
    SystemSettings::setInstance(settings);
}

// The folder "screens" beside the data directory, created if needed: data in /x/data gives
// /x/screens.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// The trailing space belongs to the text and is compared too. Both texts are expected in Arabic
// even though the tests that use them run with the locale "en".
const QString kNotFilled = QStringLiteral("يجب ملئ كل الخانات ");
const QString kMismatch = QStringLiteral("كلمة السر الجديدة غير متوافقة مع التاكيد");

} // namespace

// Tests ChangePassState in two ways: directly, by calling save() and watching its signals and the
// NavigationService's toasts and alerts, and through the real QML form in form(). The outcome is
// also read back from the backend, which lists its rooms and the requests it received. Settings,
// localization and navigation are global, so init() sets port, server data and language anew for
// each test.
class TestRoomCodeChange : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Declared before the preferences file it holds and the Localization that uses that file, so
    // those two are destroyed first.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;

    QJsonObject control() { return m_backend->control("GET", "/__test/room_code").toObject(); }
    QJsonArray requests() { return control().value("requests").toArray(); }
    // Asks the backend anew on each call, so it shows the password in force now. An unknown room
    // gives an empty string.
    QString roomPassword(const QString& id)
    {
        for (const QJsonValue room : control().value("rooms").toArray())
            if (room["room_id"].toString() == id)
                return room["password"].toString();
        return {};
    }

private slots:
    void initTestCase()
    {
        Fonts::install();
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        m_prefs = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        // The global keeps a plain pointer to an object this class owns; cleanupTestCase() clears
        // it before that object is destroyed.
        Localization::setCurrent(m_loc.get());
    }
    void init()
    {
        useRestPort(m_backend->restPort());
        // The tests change shared server data: success() leaves "fresh-pass" behind, while
        // refusal() expects "old-pass" again.
        m_backend->control("POST", "/__test/reset");
        QVERIFY(m_loc->setLocale("en"));
    }
    void cleanupTestCase() { Localization::setCurrent(nullptr); }

    // An empty field is not always reported as such: with the new password empty and the
    // confirmation filled, the form reports the mismatch.
    void incompleteForm_data()
    {
        QTest::addColumn<QStringList>("fields"); // old, new, confirmation, code
        QTest::addColumn<QString>("toast");
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << kNotFilled;
        QTest::newRow("code empty") << QStringList{"old", "new", "new", ""} << kNotFilled;
        QTest::newRow("old empty") << QStringList{"", "new", "new", "4821"} << kNotFilled;
        QTest::newRow("confirmation differs") << QStringList{"old", "new", "other", "4821"} << kMismatch;
        QTest::newRow("new empty, confirmation filled") << QStringList{"old", "", "new", "4821"} << kMismatch;
    }
    void incompleteForm()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, toast);
        ChangePassState form;
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        form.save("room-code-1", fields[0], fields[1], fields[2], fields[3]);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), toast);
        // Gives a request sent by mistake time to arrive; without the wait, the count of 0 would
        // prove little.
        QTest::qWait(100);
        QCOMPARE(requests().size(), 0);
    }

    void success()
    {
        ChangePassState form;
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QSignalSpy closed(&form, &ChangePassState::closeRequested);
        QSignalSpy done(&form, &ChangePassState::finished);
        form.save("room-code-1", "old-pass", "fresh-pass", "fresh-pass", "4821");
        // The request runs in the background, so the test waits for finished() before it looks at
        // the other signals.
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(done.first().first().toBool());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(toasts.size(), 1);
        // The toast shows the server's answer as raw text after the prefix, not just its msg
        // value.
        QCOMPARE(toasts.first().at(0).toString(),
                 QStringLiteral("تم التغيير: ") + R"({"ok":true,"msg":"room password changed"})");
        QCOMPARE(toasts.first().at(2).toString(), QColor(Constants::kToastGreen).name());
        QCOMPARE(roomPassword("room-code-1"), QStringLiteral("fresh-pass"));

        const QJsonObject request = requests().first().toObject();
        // The confirmation is compared only in the form and is not part of the request.
        QCOMPARE(request["body"].toObject(), (QJsonObject{{"room_id", "room-code-1"}, {"code", "4821"},
                                                          {"old_password", "old-pass"}, {"new_password", "fresh-pass"}}));
        const QJsonObject headers = request["headers"].toObject();
        // Only the start is compared, since a charset may follow the type.
        QVERIFY(headers["content-type"].toString().startsWith("application/json"));
        QVERIFY2(!headers.contains("token"), "the lobby has no session: no token goes out");
    }

    void refusal_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("ar") << "ar" << QStringLiteral("كود الغرفة أو كلمة السر القديمة غير صحيحة");
        QTest::newRow("en") << "en" << QStringLiteral("Wrong room code or old password");
    }
    // A refusal opens an alert with the text in the current language and a translated button,
    // instead of a toast. The form stays open for another try and the server's password is
    // unchanged.
    void refusal()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QVERIFY(m_loc->setLocale(locale));
        ChangePassState form;
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QSignalSpy closed(&form, &ChangePassState::closeRequested);
        QSignalSpy done(&form, &ChangePassState::finished);
        form.save("room-code-1", "wrong-old", "fresh", "fresh", "4821");
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(1).toString(), text);
        QCOMPARE(alerts.first().at(2).toString(), m_loc->translate("Agree"));
        QCOMPARE(closed.size(), 0);
        QCOMPARE(roomPassword("room-code-1"), QStringLiteral("old-pass"));
    }

    void refusalNotJson()
    {
        // Makes the server answer with status 500 and plain text; the alert must then show that
        // body as it is.
        m_backend->control("POST", "/__test/room_code/reply", QJsonObject{{"status", 500}, {"body", "Internal failure"}});
        ChangePassState form;
        QSignalSpy alerts(&NavigationService::instance(), &NavigationService::alertRequested);
        QSignalSpy done(&form, &ChangePassState::finished);
        form.save("room-code-1", "old-pass", "fresh", "fresh", "4821");
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(1).toString(), QStringLiteral("Internal failure"));
    }

    void noAnswer()
    {
        // A port with nothing listening.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // Read before close(), because a server that is not listening reports port 0.
        const quint16 port = probe.serverPort();
        probe.close();
        useRestPort(port);
        ChangePassState form;
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QSignalSpy closed(&form, &ChangePassState::closeRequested);
        QSignalSpy done(&form, &ChangePassState::finished);
        form.save("room-code-1", "old-pass", "fresh", "fresh", "4821");
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("خطا اثناء التحديث"));
        QCOMPARE(toasts.first().at(2).toString(), QColor(Constants::kToastGrey).name());
        // Without an answer the form stays open, so the input is not lost.
        QCOMPARE(closed.size(), 0);
    }

    void form_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    // Runs the whole path once per language: load the form, fill it in, take a picture, click
    // save, then check the password on the server.
    void form()
    {
        QFETCH(QString, locale);
        QVERIFY(m_loc->setLocale(locale));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Declared after the engine and before the popup, so destruction goes from the popup to
        // the window to the engine and nothing outlives what it depends on.
        QQuickWindow window;
        window.resize(1002, 644);
        window.setColor(QColor("#607D8B"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/EntryAccounts/ChangePassWidget.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The properties are set during creation, so the popup already has its parent item and
        // room when its bindings are first evaluated.
        std::unique_ptr<QObject> popup(component.createWithInitialProperties(
            {{"parent", QVariant::fromValue<QObject*>(window.contentItem())},
             {"roomId", "room-code-1"},
             {"mainColor", QColor("#1565C0")},
             {"secondColor", QColor("#64B5F6")},
             {"fontColor", QColor("white")}}));
        QVERIFY2(popup, qPrintable(component.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMetaObject::invokeMethod(popup.get(), "open");
        // Typing and clicking wait until the popup is fully open.
        QTRY_VERIFY(popup->property("opened").toBool());
        const auto find = [&](const char* name) { return popup->findChild<QQuickItem*>(name); };
        QCOMPARE(find("changePassTitle")->property("text").toString(), m_loc->translate("ChangeRoomPass"));

        const auto type = [&](const char* name, const QString& text) {
            find(name)->setProperty("text", text);
        };
        type("oldPassword", "old-pass");
        // The password differs per language, "fresh-en" or "fresh-ar", so the final check can't
        // pass on the other row's result.
        type("newPassword", "fresh-" + locale);
        type("confirmPassword", "fresh-" + locale);
        type("roomCode", "4821");
        // Lets the new texts be drawn before the window is grabbed.
        QTest::qWait(100);
        QImage shot = window.grabWindow();
        QVERIFY(shot.save(screensDir() + "/change_room_code_" + locale + ".png"));

        QQuickItem* save = find("saveButton");
        // The click takes window coordinates, so the button's centre is mapped from its own
        // coordinates to the scene.
        QTest::mouseClick(&window, Qt::LeftButton, {}, save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_COMPARE(roomPassword("room-code-1"), "fresh-" + locale);
        // Puts the old password back, since the form has really changed it and each row types
        // "old-pass".
        m_backend->control("POST", "/__test/room_code/rooms", QJsonObject{{"room_id", "room-code-1"}, {"code", "4821"}, {"password", "old-pass"}});
    }
};

// form() opens a window, so this test needs a GUI application.
QTEST_MAIN(TestRoomCodeChange)
#include "tst_room_code_change.moc"
