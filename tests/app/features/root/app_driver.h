#pragma once
// Driving the whole program's window as a person does, for the whole-program tests: finding shown
// items (popups included), clicks and typing once the page transitions are over, and pictures
// saved to <build>/screens/app_<locale>_<step>.png.

#include "app_export.h"
#include "core/functions/console.h"
#include "quick_probe.h"
#include "test_backend.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

// A step of a whole-program test that goes on from the last: a check that failed inside a helper
// ends the test function there.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace app_driver {

// One step of the whole program: a sanitizer build on a loaded machine may take seconds for it.
constexpr int kStepMs = 15000;

inline QQuickWindow* shellWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->objectName() == QLatin1String("mainWindow"))
            return qobject_cast<QQuickWindow*>(w);
    }
    return nullptr;
}

// The shown item of that name anywhere in the window, popups included.
inline QQuickItem* shown(QQuickWindow* window, const QString& name)
{
    return window ? quick_probe::shown(window->contentItem(), name) : nullptr;
}

// The shown delegates of a list, top to bottom.
inline QList<QQuickItem*> shownIn(QQuickWindow* window, const QString& list, const QString& delegate)
{
    QList<QQuickItem*> out;
    QQuickItem* view = shown(window, list);
    if (!view)
        return out;
    quick_probe::collect(view, delegate, out);
    out.removeIf([](QQuickItem* i) { return !i->isVisible(); });
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    return out;
}

// The program reaches that backend, and keeps its settings key off the desktop keyring (in the
// per-user key file).
inline void pointAt(const TestBackend& backend)
{
    qputenv("MORVEX_BACKEND_HOST", "http://127.0.0.1");
    qputenv("MORVEX_REST_PORT", QByteArray::number(backend.restPort()));
    qputenv("MORVEX_LOG_PORT", QByteArray::number(backend.logPort()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Every run a first start on a machine of its own: the user folders under home.
inline void useHome(const QString& home)
{
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, QDir(home).filePath(QString::fromLatin1(var)).toUtf8());
}

class Driver {
public:
    QQuickWindow* window = nullptr;
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QTemporaryDir> home;

    // initTestCase: one backend for the program, which the program is pointed at, and its console
    // printed.
    void setUp(const QStringList& backendArgs = {})
    {
        backend = std::make_unique<TestBackend>(backendArgs);
        QVERIFY2(backend->isRunning(), qPrintable(backend->errorString()));
        setConsoleSink([](const QString& line) { std::fprintf(stdout, "%s\n", qPrintable(line)); });
        pointAt(*backend);
    }

    // init: every run a first start on a machine of its own, against a backend without state.
    void freshRun()
    {
        home = std::make_unique<QTemporaryDir>();
        useHome(home->path());
        backend->control("POST", QStringLiteral("/__test/reset"));
    }

    // Starts the program and waits for its window, active.
    void start()
    {
        const std::string data = qEnvironmentVariable("MORVEX_DATA_DIR").toStdString();
        QCOMPARE(morvex_app_start(data.c_str(), 0, nullptr), 0);
        QTRY_VERIFY_WITH_TIMEOUT(shellWindow() && shellWindow()->isVisible(), 20000);
        window = shellWindow();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // Stops the program and waits for its window to go.
    void stop()
    {
        morvex_app_stop();
        QTRY_VERIFY_WITH_TIMEOUT(!shellWindow(), kStepMs);
        window = nullptr;
        home.reset();
    }

    // Page transitions over: items are where they are drawn.
    void settle()
    {
        QQuickItem* stack = shown(window, QStringLiteral("pageStack"));
        QTRY_VERIFY_WITH_TIMEOUT(stack && !stack->property("busy").toBool(), kStepMs);
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        settle();
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
    }

    void clickShown(const QString& name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shown(window, name), qPrintable(name), 10000);
        click(shown(window, name));
    }

    // The shown item of that name, tapped once, when it stands still.
    void tapShown(const QString& name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shown(window, name), qPrintable(name), kStepMs);
        settle();
        QVERIFY2(quick_probe::tap(shown(window, name)), qPrintable(name));
    }

    // A user row's menu entry, chosen as a person does: the row tapped, then the entry.
    void chooseRowEntry(const QString& userId, const QString& value)
    {
        const QString row = QStringLiteral("userRow_") + userId;
        tapShown(row);
        if (QTest::currentTestFailed())
            return;
        tapShown(QStringLiteral("menuEntry_") + value);
    }

    // First start in English, the lobby's first room entered under that name: the room window
    // is shown with its title.
    void enterFirstRoom(const QString& name)
    {
        start();
        clickShown(QStringLiteral("languageEnglish"));
        clickShown(QStringLiteral("termsAgree"));
        const QString groups = QStringLiteral("groupList"), group = QStringLiteral("groupCard");
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(window, groups, group).size() > 1, kStepMs);
        click(shownIn(window, groups, group).at(1));
        const QString rooms = QStringLiteral("roomList"), room = QStringLiteral("roomCard");
        QTRY_VERIFY_WITH_TIMEOUT(!shownIn(window, rooms, room).isEmpty(), kStepMs);
        click(shownIn(window, rooms, room).first()->findChild<QQuickItem*>(QStringLiteral("roomName")));
        typeInto(QStringLiteral("userNameField"), name);
        clickShown(QStringLiteral("entryEnter"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(window, QStringLiteral("composerField")), kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(window, QStringLiteral("roomTitle"))
                                     && !shown(window, QStringLiteral("roomTitle"))->property("text").toString().isEmpty(),
                                 kStepMs);
    }

    void typeInto(const QString& name, const QString& text)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shown(window, name), qPrintable(name), 10000);
        QQuickItem* field = shown(window, name);
        click(field);
        QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(name));
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), text, kStepMs);
    }

    void grab(const QString& locale, const QString& step)
    {
        QTest::qWait(300);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(quick_probe::screensDir() + QStringLiteral("/app_") + locale + QLatin1Char('_') + step
                           + QStringLiteral(".png")));
    }

    QAbstractItemModel* shownMessages() const
    {
        QQuickItem* pane = shown(window, QStringLiteral("messagesPane"));
        return pane ? pane->property("model").value<QAbstractItemModel*>() : nullptr;
    }

    // Whether the shown user list has a row for that user.
    bool listed(const QString& userId) const
    {
        QQuickItem* list = shown(window, QStringLiteral("usersList"));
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
        return int(backend->control("GET", QStringLiteral("/__test/received?event=") + event).toArray().size());
    }
};

} // namespace app_driver
