#pragma once
// The room window offscreen over a room joined in the test backend, for the room view tests: one
// backend per test program, and per test fresh stores, providers, preferences, translations, a
// joined room that the window binds to, and the window itself. Header-only, because it builds on
// the room controller fixture (joined_room.h) that each room test already compiles in.

#include "joined_room.h"
#include "quick_probe.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/screens/chat/room_view.h"
#include "features/root/root_providers.h"

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>

// The QML modules of the room window (one test file per program includes this header).
Q_IMPORT_QML_PLUGIN(Morvex_RoomPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace room_window {

// Chooses an entry of a user's row menu as a person does: the row pressed once with the button
// that opens its menu (the secondary one where the menu opens at the pointer), then the entry
// tapped. False when the row, the menu or the entry is not shown.
inline bool chooseRowEntry(QQuickItem* root, const QString& userId, const QString& value,
                           Qt::MouseButton opens = Qt::LeftButton)
{
    QQuickItem* row = nullptr;
    if (!QTest::qWaitFor([&] { return (row = quick_probe::shown(root, QStringLiteral("userRow_") + userId)); }, 5000))
        return false;
    quick_probe::scrollIntoView(row);
    if (!quick_probe::tap(row, opens))
        return false;
    QQuickItem* entry = nullptr;
    if (!QTest::qWaitFor([&] { return (entry = quick_probe::shown(root, QStringLiteral("menuEntry_") + value)); }, 5000))
        return false;
    quick_probe::scrollIntoView(entry);
    return quick_probe::tap(entry);
}

} // namespace room_window

class RoomWindowFixture {
public:
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<Localization> loc;
    std::unique_ptr<JoinedRoom> room;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QPointer<QQuickItem> page;
    // The room's supervisor commands go to the backend (they are not sent without it).
    bool withAdminCommands = false;

    // initTestCase: the backend of the whole program and the fonts.
    void startBackend()
    {
        backend = std::make_unique<TestBackend>();
        QVERIFY2(backend->isRunning(), qPrintable(backend->errorString()));
        Fonts::install();
    }

    // A backend and stores without state, fresh room providers, and English translations over
    // preferences of this test only. The room is not entered yet.
    void prepare()
    {
        backend->control("POST", "/__test/reset");
        JoinedRoom::resetStores();
        JoinedRoom::pointAt(*backend);
        RootProviders& providers = RootProviders::instance();
        providers.clear();
        providers.fresh<IsLeftCubit>(QStringLiteral("IsLeftCubit"));
        providers.fresh<RoomReqCubit>(QStringLiteral("RoomReqCubit"));
        providers.fresh<RoomTitleCubit>(QStringLiteral("RoomTitleCubit"));
        dir = std::make_unique<QTemporaryDir>();
        prefs = std::make_unique<QSettings>(dir->filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), prefs.get());
        QVERIFY(loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(loc.get());
    }

    // Enters the backend's room under that name and makes it the views' room.
    void enter(ChatBloc::Timings timings = JoinedRoom::fastTimings(), const QString& name = QStringLiteral("Tester"))
    {
        room = std::make_unique<JoinedRoom>(*backend);
        room->withAdminCommands = withAdminCommands;
        QVERIFY(room->enter(timings, name));
        RoomContext::setCurrent(room->bloc.get());
    }

    // The room window in a window of that size.
    void load(QSize size = QSize(1002, 644))
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        createWindow(window, page, size);
    }

    // Another room window beside the first, bound to that controller: it is made the views'
    // controller while the window loads and stays so, as the meeting flow leaves it.
    void openWindowFor(ChatBloc& bloc, std::unique_ptr<QQuickWindow>& other, QPointer<QQuickItem>& otherPage,
                       QSize size = QSize(1002, 644))
    {
        RoomContext::setCurrent(&bloc);
        createWindow(other, otherPage, size);
    }

    // A room window for the views' current controller, shown in a window of that size.
    void createWindow(std::unique_ptr<QQuickWindow>& into, QPointer<QQuickItem>& intoPage, QSize size)
    {
        into = std::make_unique<QQuickWindow>();
        into->resize(size);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        intoPage = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(intoPage, qPrintable(component.errorString()));
        intoPage->setParentItem(into->contentItem());
        into->show();
        QVERIFY(intoPage->findChild<RoomView*>());
    }

    void unload()
    {
        delete page;
        window.reset();
        engine.reset();
    }

    // cleanup: the window, the room (left on the backend) and everything prepare made.
    void tearDown()
    {
        unload();
        NavigationService::instance().closeDialogs();
        RoomContext::setCurrent(nullptr);
        if (room)
            room->leave();
        room.reset();
        RootProviders::instance().clear();
        Localization::setCurrent(nullptr);
        loc.reset();
        prefs.reset();
        dir.reset();
    }

    QQuickItem* root() const { return window ? window->contentItem() : nullptr; }
    RoomView* view() const { return page ? page->findChild<RoomView*>() : nullptr; }

    // An item by object name: a child of the page, else anywhere in the scene (delegates have no
    // QObject parent).
    template <typename T = QQuickItem>
    T* item(const QString& name) const
    {
        if (!page)
            return nullptr;
        if (T* found = page->findChild<T*>(name))
            return found;
        QList<QQuickItem*> all;
        quick_probe::collect(root(), name, all);
        return all.isEmpty() ? nullptr : qobject_cast<T*>(all.first());
    }

    // <build>/screens/<name>.png of the first window unless another is named, after waitMs for
    // its pictures: a screenshot for a person to look at, not a result a test waits for.
    void grab(const QString& name, int waitMs = 300, QQuickWindow* of = nullptr)
    {
        QTest::qWait(waitMs);
        const QImage image = (of ? of : window.get())->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(quick_probe::screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};
