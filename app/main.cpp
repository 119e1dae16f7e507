// The application's start function `main`: everything from the system settings to the first screen.

#include "app_export.h"

#include "core/constants/system_settings.h"
#include "core/di/init_dependencies.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/widgets/youtube/video_site_engine.h"
#include "features/chat/background_service/service_chat_manager.h"
#include "core/di/service_locator.h"
#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/functions/memory_release.h"
#include "core/localization/localization.h"
#include "core/services/morvex_audio_player.h"
#include "core/services/user_moderation_service.h"
#include "core/widgets/assets.h"
#include "core/widgets/fonts.h"
#include "features/root/dev_http_overrides.h"
#include "features/root/main_bloc.h"
#include "features/root/my_app.h"
#include "features/root/root_providers.h"
#include "features/root/secondary_window.h"
#include "features/root/window_frame.h"

#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/main_chat_cubit.h"
#include "features/chat/presentation/controllers/preview_image_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/user_change_profile_bloc.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/entry_dialog/dialog/entry_dialog_registration.h"
#include "features/games/billiards/billiards_cubit.h"
#include "features/games/ludo/ludo_cubit.h"
#include "features/games/ludo/ludo_screen_model.h"
#include "features/home/presentation/bloc/home_bloc.h"
#include "features/home/presentation/bloc/room_bloc.h"
#include "features/welcome/splash_bloc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

Q_IMPORT_QML_PLUGIN(Morvex_RootPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WelcomePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_HomePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_SettingPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_EntryDialogPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MeetingEntryPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_EntryAccountsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_BilliardsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LudoPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ProfileEditorPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MomentsPlugin)

namespace {

QString g_dataDir;
QPointer<QQmlApplicationEngine> g_engine;
QPointer<MyApp> g_app;
// Start-up steps still running when the application is stopped do nothing more.
int g_run = 0;

// The app-wide state holders, in their fixed order. Adding one is one line here: fromContainer<T>
// for a holder registered in the service container, fresh<T> for one made in its initial state,
// with Creation::AtOnce for the one made when the root is built. A holder whose class is not
// written yet stays a comment; a listed holder that the container does not register is simply not
// provided.
void provideRootHolders(RootProviders& p)
{
    using C = RootProviders::Creation;
    p.clear();
    p.fromContainer<SplashBloc>(QStringLiteral("SplashBloc"));
    p.fromContainer<lobby::RoomBloc>(QStringLiteral("RoomBloc"));
    p.fromContainer<MainBloc>(QStringLiteral("MainBloc"));
    p.fromContainer<lobby::HomeBloc>(QStringLiteral("HomeBloc"));
    //  5 MediaDevicesBloc        fromContainer
    p.fromContainer<ChatBloc>(QStringLiteral("ChatBloc"));
    p.fromContainer<PrivateChatBloc>(QStringLiteral("PrivateChatBloc"));
    //  8 MeetingPrivateChatBloc  fromContainer
    //  9 MeetingBloc             fromContainer
    p.fromContainer<MainChatCubit>(QStringLiteral("MainChatCubit"));
    p.fromContainer<CurrentPageCubit>(QStringLiteral("CurrentPageCubit"));
    p.fresh<IsLeftCubit>(QStringLiteral("IsLeftCubit"));
    p.fresh<RoomReqCubit>(QStringLiteral("RoomReqCubit"));
    p.fresh<RoomTitleCubit>(QStringLiteral("RoomTitleCubit"));
    p.fromContainer<EmojiCubit>(QStringLiteral("EmojiCubit"));
    p.fresh<UserChangeProfileBloc>(QStringLiteral("UserChangeProfileBloc"));
    p.fromContainer<SpeakerCubit>(QStringLiteral("SpeakerCubit"), C::AtOnce);
    p.fresh<PreviewImageCubit>(QStringLiteral("PreviewImageCubit"));
    // 19 YoutubeLinkCubit        fromContainer
    // 20 MusicLinkCubit          fromContainer
    // 21 MeetingYoutubeLinkCubit fromContainer
    p.fromContainer<VolumeBloc>(QStringLiteral("VolumeBloc"));
    // 23 SpotifyLinkCubit        fromContainer
    p.fromContainer<LudoCubit>(QStringLiteral("LudoCubit"));
    p.fromContainer<BilliardsCubit>(QStringLiteral("BilliardsCubit"));
}

// Builds the providers and the root view, then sets the window up (not for "multi_window").
void runApp(const QStringList& arguments)
{
    provideRootHolders(RootProviders::instance());
    RootProviders::instance().createAtOnce();
    // The room views bind to the provided room controller.
    if (auto chat = RootProviders::instance().get<ChatBloc>())
        RoomContext::setCurrent(chat.get());

    entry_dialog::registerEntryDialog();
    LudoScreenModel::registerDialog();
    g_app = new MyApp(arguments);
    MyApp::setInstance(g_app);
    g_app->initState();

    g_engine = new QQmlApplicationEngine(qApp);
    // Qt 6.4 does not look for the program's own QML modules in the resources by itself.
    g_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    g_engine->setNetworkAccessManagerFactory(DevHttpOverrides::instance());
    g_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Root/Main.qml")));
    auto* window = g_engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QWindow*>(g_engine->rootObjects().first());
    if (!window) {
        consolePrint(QStringLiteral("The first view could not be created"));
        QCoreApplication::exit(1);
        return;
    }
    WindowFrame::applyHostDefaults(window);
    if (SecondaryWindow::isRequested(arguments))
        window->show(); // a secondary window keeps the window as the host made it
    else
        WindowFrame::setUpMainWindow(window);
}

} // namespace

// Where assets/ lives.
QString morvexDataDir() { return g_dataDir; }

extern "C" int morvex_app_start(const char* dataDir, int argc, const char* const* argv)
{
    if (!qApp) {
        consolePrint(QStringLiteral("morvex_app_start: no application object"));
        return 1;
    }
    ServerLog::installConsoleRedaction();
    g_dataDir = QDir(QString::fromUtf8(dataDir)).absolutePath();

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    SystemSettings::setInstance(SystemSettings::load(args));
    ServerLog::initialize();
    Assets::setDataDir(g_dataDir);
    Fonts::install();

    // What loading a room and a burst of messages leave free in the heap goes back to the system.
    MemoryRelease::start(qApp);

    // The media back end of the short sounds; libmpv itself loads on the first sound.
    MorvexAudioPlayer::instance();
    // The browser engine's settings for the shared video; the engine itself loads with the first
    // view that shows the video site.
    video_site_engine::prepare();

    const int run = ++g_run;
    // The background chat service's set-up completes at once on the desktop; no worker starts.
    ServiceChatManager::initializeMobileForegroundService().waitForFinished();
    initDependencies(g_dataDir).then(qApp, [run, args](const VoidResult& result) {
        if (run != g_run)
            return;
        if (result.isFailure())
            consolePrint(QStringLiteral("initDependencies() crashed: ") + result.error());
        // The stored block and hide lists are in force before the first screen.
        if (!UserModerationService::instance().init())
            consolePrint(QStringLiteral("Error initializing UserModerationService: the stored lists could not be read"));
        runApp(args);
    });
    static bool stopsAtQuit = false;
    if (!stopsAtQuit) {
        stopsAtQuit = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { morvex_app_stop(); });
    }
    return 0;
}

namespace {

// No item keeps the keyboard focus while the windows go: Qt Quick otherwise announces the focus
// leaving an item that is being destroyed to a window that has already let go of its scene, which
// crashed the quit in a meeting whose billiards screen had been opened and closed.
void dropFocusOfEveryWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        // Each pass takes the focus from one scope up; a window's chain of scopes is short.
        for (int pass = 0; quick && quick->activeFocusItem() && pass < 64; ++pass)
            quick->activeFocusItem()->setFocus(false);
    }
}

} // namespace

extern "C" void morvex_app_stop()
{
    ++g_run;
    dropFocusOfEveryWindow();
    delete g_engine.data();
    delete g_app.data();
    RootProviders::instance().clear();
    releaseDependencies();
}
