#pragma once
// The room the window benchmarks run in: a test backend, a joined room and its window, set up
// the same way for each of them.

#include "joined_room.h"

#include "core/localization/localization.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/root/root_providers.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace bench {

struct RoomWindow {
    TestBackend backend;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<Localization> loc;
    std::unique_ptr<JoinedRoom> room;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> page;

    // Enters a room of the backend and loads its window (not shown yet) at the given size; empty
    // when it worked, else what failed.
    QString open(const QSize& size)
    {
        if (!backend.isRunning())
            return backend.errorString();
        JoinedRoom::resetStores();
        JoinedRoom::pointAt(backend);
        RootProviders& providers = RootProviders::instance();
        providers.fresh<IsLeftCubit>(QStringLiteral("IsLeftCubit"));
        providers.fresh<RoomReqCubit>(QStringLiteral("RoomReqCubit"));
        providers.fresh<RoomTitleCubit>(QStringLiteral("RoomTitleCubit"));
        prefs = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), prefs.get());
        if (loc->initialize(QLocale(QLocale::English)).isFailure())
            return QStringLiteral("no translations");
        Localization::setCurrent(loc.get());
        Fonts::install();

        room = std::make_unique<JoinedRoom>(backend);
        if (!room->enter(JoinedRoom::fastTimings(), QStringLiteral("Bench")))
            return QStringLiteral("the room was not entered");
        // The fixture records every state for tests; a benchmark would measure that record.
        room->recordStates = false;
        room->states.clear();
        RoomContext::setCurrent(room->bloc.get());

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(size);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml")));
        page.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!page)
            return component.errorString();
        page->setParentItem(window.contentItem());
        return {};
    }
};

} // namespace bench
