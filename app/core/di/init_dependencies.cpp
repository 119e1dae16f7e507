/*
 * Registers the application's objects in the service locator at start-up and drops them at
 * shutdown. initDependencies sets up localization, registers the fetchers, waits for the database
 * to open, then registers repositories, use cases and the long-lived state holders, in that order;
 * the first failure ends the chain and becomes the result. Registration stores creators that look
 * up their arguments when they run, so a creator can name types registered after it. The opened
 * database is kept both in database() and in the repository creators, and releaseDependencies lets
 * go of both.
 */
#include "core/di/init_dependencies.h"

#include "core/di/desktop_room_services.h"
#include "core/di/room_media_registration.h"

#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/value_protector.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/general_info/local_secure_key_value_db_impl.h"
#include "core/general_info/protected_store.h"
#include "core/localization/localization.h"
#include "features/games/billiards/billiards_cubit.h"
#include "features/games/ludo/ludo_cubit.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/domain/use_cases/admin_commands_use_case.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/domain/use_cases/change_room_meeting_password.h"
#include "features/chat/domain/use_cases/create_private_chat_use_case.h"
#include "features/chat/domain/use_cases/delete_user_private_chat_use_case.h"
#include "features/chat/domain/use_cases/get_emojis_use_case.h"
#include "features/chat/domain/use_cases/get_private_chat_use_case.h"
#include "features/chat/domain/use_cases/get_room_details.h"
#include "features/chat/domain/use_cases/get_user_info_use_case.h"
#include "features/chat/domain/use_cases/get_user_private_chat_msg_use_case.h"
#include "features/chat/domain/use_cases/is_fav_room_use_case.h"
#include "features/chat/domain/use_cases/read_user_private_message_use_case.h"
#include "features/chat/domain/use_cases/send_img_use_case.h"
#include "features/chat/domain/use_cases/set_room_details_use_case.h"
#include "features/chat/room_modules/socket_room_fetcher_impl.h"
#include "features/entry_dialog/accounts/saved_accounts_repo.h"
#include "features/entry_dialog/dialog/data/entry_dialog_repo_impl.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/main_chat_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/home/data/remote/room_api_fetcher_impl.h"
#include "features/home/data/repository/room_repo_impl.h"
#include "features/home/domain/use_cases/fav_room_use_cases.h"
#include "features/home/domain/use_cases/get_all_countries_use_case.h"
#include "features/home/domain/use_cases/get_terms_use_case.h"
#include "features/home/presentation/bloc/home_bloc.h"
#include "features/home/presentation/bloc/room_bloc.h"
#include "features/root/create_unique_id_use_case.h"
#include "features/root/get_agreement_use_case.h"
#include "features/root/get_current_room.h"
#include "features/root/get_language_use_case.h"
#include "features/root/main_bloc.h"
#include "features/root/select_language_use_case.h"
#include "features/root/set_agreement_use_case.h"
#include "features/root/store_current_room.h"
#include "features/welcome/bridge/global_lobby_look.h"
#include "features/welcome/bridge/lobby_terms_source.h"
#include "features/welcome/global_fetcher_impl.h"
#include "features/welcome/global_repository_impl.h"
#include "features/welcome/splash_bloc.h"
#include "features/welcome/splash_start_hooks.h"

#include "secure_store.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <exception>

namespace {

// The one slot for the opened database: empty until repos() has opened it and again after
// releaseDependencies. It is returned by reference so that both can change it.
std::shared_ptr<AppDatabase>& database()
{
    static std::shared_ptr<AppDatabase> db;
    return db;
}

// Saved-account passwords are kept with the protected store's key. The database is opened before
// the key is known (a keychain that prompts must not hold the first window back); the database
// thread waits for the key only when a password is read or written.
class StoreValueProtector : public ValueProtector {
public:
    explicit StoreValueProtector(std::shared_ptr<ProtectorHandle> p) : m_handle(std::move(p)) {}
    std::optional<QByteArray> protect(const QByteArray& plain) override
    {
        // Blocks the database thread for at most 15 seconds while there is no key. The handle is
        // asked at each call and the answer is not kept, so a value refused for want of a key can
        // succeed on a later call.
        const auto protector = m_handle->wait(kKeyWaitMs);
        if (!protector)
            return std::nullopt;
        return protector->protect(plain);
    }
    std::optional<QByteArray> unprotect(const QByteArray& value) override
    {
        const auto protector = m_handle->wait(kKeyWaitMs);
        if (!protector)
            return std::nullopt;
        return protector->unprotect(value);
    }

private:
    // Longer than the store's own wait for the keychain, which then settles the handle anyway.
    static constexpr int kKeyWaitMs = 15000;
    std::shared_ptr<ProtectorHandle> m_handle;
};

// Runs one registration step and turns anything it throws into a failed result, so the exception
// does not leave through initDependencies. There is no rollback: what the step registered before
// it threw stays in the locator.
template <typename F>
VoidResult guarded(F&& step)
{
    try {
        step();
        return VoidResult::success({});
    } catch (const std::exception& e) {
        return VoidResult::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        return VoidResult::failure(QStringLiteral("unknown error"));
    }
}

void fetchers()
{
    auto& sl = appServiceLocator();
    sl.registerFactory<GlobalFetcher>([] { return std::make_shared<GlobalFetcherImpl>(); });
    sl.registerFactory<lobby::RoomApiFetcher>([] { return std::make_shared<lobby::RoomApiFetcherImpl>(); });
    sl.registerFactory<LocalKeyValueDB>([] { return std::make_shared<LocalSecureKeyValueDBImpl>(); });
    sl.registerFactory<GeneralInfo>([] { return std::make_shared<GeneralInfo>(); });
    sl.registerFactory<ChatFetcher>([] { return std::make_shared<ChatFetcherImpl>(); });
    sl.registerFactory<SocketFetcher>([] { return std::make_shared<SocketRoomFetcherImpl>(); });
}

// Each creator that needs the database captures its own copy of the shared pointer, so the
// registrations keep the database alive as long as they exist. This is why the step has to wait
// for a successful open, and why releaseDependencies resets the locator first.
void registerRepos(const std::shared_ptr<AppDatabase>& db)
{
    auto& sl = appServiceLocator();
    sl.registerFactory<GlobalRepository>([] { return std::make_shared<GlobalRepositoryImpl>(appServiceLocator().get<GlobalFetcher>()); });
    // The lobby reads and reloads the server-driven look through the global repository.
    sl.registerFactory<lobby::LobbyLook>([] { return std::make_shared<GlobalLobbyLook>(appServiceLocator().get<GlobalRepository>()); });
    sl.registerFactory<lobby::RoomRepo>([] { return std::make_shared<lobby::RoomRepoImpl>(appServiceLocator().get<lobby::RoomApiFetcher>()); });
    sl.registerFactory<ChatRepo>([db] { return std::make_shared<ChatRepoImpl>(appServiceLocator().get<ChatFetcher>(), db); });
    sl.registerFactory<EntryDialogRepo>([db] { return std::make_shared<EntryDialogRepoImpl>(appServiceLocator().get<GeneralInfo>(), db); });
    // A single instance, unlike the repositories around it: whoever asks for RealChatRepo,
    // directly or through a newly made ServiceManager, works on the same one.
    sl.registerLazySingleton<RealChatRepo>([] {
        appServiceLocator().get<SocketFetcher>();
        return std::make_shared<RealChatRepoImpl>();
    });
    sl.registerFactory<ServiceManager>([] { return std::make_shared<ServiceManager>(appServiceLocator().get<RealChatRepo>()); });
    sl.registerFactory<SavedAccountsRepo>([db] { return std::make_shared<SavedAccountsRepo>(db); });
}

// Opens the database and registers the repositories once it is open. The returned future carries
// success only when both have worked.
QFuture<VoidResult> repos()
{
    const std::shared_ptr<SecureStore> store = ProtectedStore::instance();
    // The protector is set before build() starts, so it is in place by the time the database
    // thread can ask for it. It holds a handle and not the key, so nothing waits here.
    AppDatabaseFactory::setValueProtector(std::make_shared<StoreValueProtector>(store->protectorHandle()));
    // Only reports: the future of this continuation is dropped and does not feed the result, so a
    // missing key does not fail the start-up.
    store->protector().then(qApp, [](std::shared_ptr<const DataProtector> protector) {
        if (!protector)
            consolePrint(QStringLiteral("The protected store has no key: saved accounts cannot be stored"));
    });
    return AppDatabaseFactory::databaseBuilder().build().then(qApp, [](const Result<std::shared_ptr<AppDatabase>>& opened) {
        if (opened.isFailure())
            return VoidResult::failure(opened.error());
        // Stored before the registration, so the database stays reachable through openedDatabase
        // even when the registration then fails.
        database() = opened.value();
        return guarded([&] { registerRepos(opened.value()); });
    });
}

void useCases()
{
    auto& sl = appServiceLocator();
    sl.registerFactory<CreateUniqueIDUseCase>([] { return std::make_shared<CreateUniqueIDUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<SelectLanguageUseCase>([] { return std::make_shared<SelectLanguageUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<GetAgreementUseCase>([] { return std::make_shared<GetAgreementUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<SetAgreementUseCase>([] { return std::make_shared<SetAgreementUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<GetLanguageUseCase>([] { return std::make_shared<GetLanguageUseCase>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<lobby::GetAllCountriesUseCase>([] { return std::make_shared<lobby::GetAllCountriesUseCase>(appServiceLocator().get<lobby::RoomRepo>()); });
    sl.registerFactory<lobby::GetTermsUseCase>([] { return std::make_shared<lobby::GetTermsUseCase>(appServiceLocator().get<lobby::RoomRepo>()); });
    sl.registerFactory<lobby::SetFavRoomUSeCase>([] { return std::make_shared<lobby::SetFavRoomUSeCase>(); });
    sl.registerFactory<lobby::IsFavRoomHomeUseCase>([] { return std::make_shared<lobby::IsFavRoomHomeUseCase>(); });
    sl.registerFactory<lobby::GetAllRoomInFavUseCase>([] { return std::make_shared<lobby::GetAllRoomInFavUseCase>(); });
    sl.registerFactory<GetCurrentRoom>([] { return std::make_shared<GetCurrentRoom>(appServiceLocator().get<LocalKeyValueDB>()); });
    sl.registerFactory<StoreCurrentRoom>([] { return std::make_shared<StoreCurrentRoom>(appServiceLocator().get<LocalKeyValueDB>()); });
    // Registers a use case whose constructor takes just the ChatRepo; a type without such a
    // constructor fails to compile. The type cannot be deduced, as the lambda has no parameters,
    // hence the explicit operator() calls. The body calls appServiceLocator() itself because the
    // lambda captures nothing, sl included.
    auto chatUseCase = []<typename T>() {
        appServiceLocator().registerFactory<T>([] { return std::make_shared<T>(appServiceLocator().get<ChatRepo>()); });
    };
    chatUseCase.operator()<GetRoomDetails>();
    chatUseCase.operator()<ChangeRoomMeetingPassword>();
    chatUseCase.operator()<DeleteUserPrivateChatUseCase>();
    chatUseCase.operator()<GetPrivateChatUseCase>();
    chatUseCase.operator()<IsFavRoomUseCase>();
    chatUseCase.operator()<SendImgUseCase>();
    chatUseCase.operator()<GetUserInfoUseCase>();
    chatUseCase.operator()<AdminCommandsUseCase>();
    chatUseCase.operator()<SetRoomDetailsUseCase>();
    chatUseCase.operator()<CreatePrivateChatUSeCase>();
    chatUseCase.operator()<ReadUserPrivateMessageUseCase>();
    chatUseCase.operator()<GetUserPrivateChatMsgUseCase>();
    sl.registerFactory<GetEmojisUseCase>([] { return std::make_shared<GetEmojisUseCase>(appServiceLocator().get<ChatFetcher>()); });
}

// The order of the lines in here does not bind: the terms source names lobby::RoomBloc and the
// splash hook names EmojiCubit, both registered further down, which works because the lookup
// happens when the creator or hook runs. What must hold is that everything a creator names is
// registered by its first lookup.
void blocs()
{
    auto& sl = appServiceLocator();
    sl.registerLazySingleton<SplashBloc>([] { return std::make_shared<SplashBloc>(appServiceLocator().get<GlobalRepository>()); });
    // The terms pages follow the lobby's RoomBloc.
    sl.registerLazySingleton<TermsSource>([] { return std::make_shared<LobbyTermsSource>(appServiceLocator().get<lobby::RoomBloc>()); });
    // The splash starts loading the emoji set and does not wait for it.
    SplashStartHooks::set(QStringLiteral("the emoji set"), [] { appServiceLocator().get<EmojiCubit>()->loadEmoji(); });
    sl.registerLazySingleton<MainBloc>([] {
        auto& l = appServiceLocator();
        // The use cases are passed as objects, not as shared pointers. The pointers returned by
        // get() are temporaries that end with this statement, so MainBloc must not keep references
        // to what they point at. The same holds for the holders below that are given dereferenced
        // lookups.
        return std::make_shared<MainBloc>(*l.get<CreateUniqueIDUseCase>(), *l.get<SelectLanguageUseCase>(),
                                          *l.get<GetLanguageUseCase>(), *l.get<GetAgreementUseCase>(),
                                          *l.get<SetAgreementUseCase>());
    });
    sl.registerLazySingleton<CurrentPageCubit>([] { return std::make_shared<CurrentPageCubit>(); });
    sl.registerLazySingleton<MainChatCubit>([] { return std::make_shared<MainChatCubit>(); });
    sl.registerLazySingleton<SpeakerCubit>([] { return std::make_shared<SpeakerCubit>(); });
    // Built on first lookup (the home page): starts the room list fetch and the lobby channel.
    sl.registerLazySingleton<lobby::HomeBloc>([] {
        auto& l = appServiceLocator();
        return std::make_shared<lobby::HomeBloc>(*l.get<lobby::GetAllCountriesUseCase>(), l.get<lobby::LobbyLook>(),
                                                 *l.get<lobby::SetFavRoomUSeCase>());
    });
    sl.registerLazySingleton<VolumeBloc>([] { return std::make_shared<VolumeBloc>(); });
    // Separate statements fix the lookup order, since C++ leaves open in which order the arguments
    // of one call are evaluated. The constructor's order differs: createPrivateChat is looked up
    // last but passed first.
    sl.registerLazySingleton<PrivateChatBloc>([] {
        auto& l = appServiceLocator();
        // Looked up in this order; constructed in the holder's own argument order.
        auto getPrivateChat = l.get<GetPrivateChatUseCase>();
        auto getUserPrivateChatMsg = l.get<GetUserPrivateChatMsgUseCase>();
        auto readUserPrivateMessage = l.get<ReadUserPrivateMessageUseCase>();
        auto deleteUserPrivateChat = l.get<DeleteUserPrivateChatUseCase>();
        auto createPrivateChat = l.get<CreatePrivateChatUSeCase>();
        return std::make_shared<PrivateChatBloc>(*createPrivateChat, *deleteUserPrivateChat, *getPrivateChat,
                                                 *getUserPrivateChatMsg, *readUserPrivateMessage);
    });
    // The meeting's private chats, beside the public room's.
    sl.registerLazySingleton<MeetingPrivateChatBloc>([] {
        auto& l = appServiceLocator();
        // Takes the same five use case types as PrivateChatBloc, newly made for this holder. Here
        // the lookups are arguments of one call, so their order is up to the compiler.
        return std::make_shared<MeetingPrivateChatBloc>(
            *l.get<CreatePrivateChatUSeCase>(), *l.get<DeleteUserPrivateChatUseCase>(), *l.get<GetPrivateChatUseCase>(),
            *l.get<GetUserPrivateChatMsgUseCase>(), *l.get<ReadUserPrivateMessageUseCase>());
    });
    sl.registerLazySingleton<lobby::RoomBloc>([] {
        auto& l = appServiceLocator();
        return std::make_shared<lobby::RoomBloc>(*l.get<lobby::GetTermsUseCase>(), *l.get<lobby::SetFavRoomUSeCase>());
    });
    registerRoomMedia(sl);
    sl.registerLazySingleton<EmojiCubit>([] { return std::make_shared<EmojiCubit>(*appServiceLocator().get<GetEmojisUseCase>()); });
    // Online billiards: one holder for the whole run, on the same room socket as the room controller.
    sl.registerLazySingleton<BilliardsCubit>([] {
        auto& l = appServiceLocator();
        // The repository given directly and the one inside the new ServiceManager are the same
        // object, as RealChatRepo has one instance.
        return std::make_shared<BilliardsCubit>(l.get<RealChatRepo>(), l.get<ServiceManager>());
    });
    // Ludo: likewise one holder for the whole run.
    sl.registerLazySingleton<LudoCubit>([] {
        auto& l = appServiceLocator();
        return std::make_shared<LudoCubit>(l.get<RealChatRepo>(), l.get<ServiceManager>());
    });
    // The room controller, with the run's one shared-video holder.
    sl.registerFactory<ChatBloc>([] {
        auto& l = appServiceLocator();
        // Every lookup builds a new controller, yet volume, current page, speaker, socket
        // repository, shared video and private chats come from single instances, so two
        // controllers would share that state. makeDesktopRoomServices runs each time too and puts
        // fresh hooks into the one camera manager.
        return std::make_shared<ChatBloc>(l.get<VolumeBloc>(), l.get<SendImgUseCase>(), l.get<ChangeRoomMeetingPassword>(),
                                          l.get<AdminCommandsUseCase>(), l.get<SetRoomDetailsUseCase>(),
                                          l.get<CurrentPageCubit>(), l.get<RealChatRepo>(),
                                          DesktopYoutubeLinkCubit::instance(), l.get<SpeakerCubit>(),
                                          l.get<PrivateChatBloc>(), makeDesktopRoomServices());
    });
    // The meeting's controller: the room controller on the meeting's socket, slots and private chats.
    // One for the run: every entry and the meeting window reach the same one. Its window shows its
    // own page: the public room's window stays open underneath and keeps its own.
    sl.registerLazySingleton<MeetingBloc>([] {
        auto& l = appServiceLocator();
        // Volume, speaker, socket repository and shared video are the very objects ChatBloc gets,
        // so a change made through the meeting reaches the room controller's state too. What
        // differs is the page cubit, made here and not looked up, and the private chats. Building
        // this controller also replaces the hooks of the camera manager it shares with the room.
        return std::make_shared<MeetingBloc>(l.get<VolumeBloc>(), l.get<SendImgUseCase>(), l.get<ChangeRoomMeetingPassword>(),
                                             l.get<AdminCommandsUseCase>(), l.get<SetRoomDetailsUseCase>(),
                                             std::make_shared<CurrentPageCubit>(), l.get<RealChatRepo>(),
                                             DesktopYoutubeLinkCubit::instance(), l.get<SpeakerCubit>(),
                                             l.get<MeetingPrivateChatBloc>(), makeDesktopRoomServices());
    });
}

} // namespace

// Needs the application object to exist, as the continuations run on qApp. A failure in
// localization or the fetchers comes back as an already finished future. Nothing is undone on
// failure; releaseDependencies drops what was registered.
QFuture<VoidResult> initDependencies(const QString& dataDir)
{
    auto& sl = appServiceLocator();
    auto localization = std::make_shared<Localization>(dataDir);
    const VoidResult localized = localization->initialize();
    // Registered and made current before the result is checked, so both are in place even when
    // initialize() failed. setCurrent gets a bare pointer; the shared pointer captured by this
    // creator is what keeps the object alive once this function returns.
    sl.registerLazySingleton<Localization>([localization] { return localization; });
    Localization::setCurrent(localization.get());
    if (localized.isFailure())
        return QtFuture::makeReadyFuture(localized);

    const VoidResult fetched = guarded(fetchers);
    if (fetched.isFailure())
        return QtFuture::makeReadyFuture(fetched);

    return repos().then(qApp, [](const VoidResult& repoResult) {
        if (repoResult.isFailure())
            return repoResult;
        const VoidResult used = guarded(useCases);
        if (used.isFailure())
            return used;
        return guarded(blocs);
    });
}

// Null before the database has opened, after a failed open and after releaseDependencies.
std::shared_ptr<AppDatabase> openedDatabase() { return database(); }

void releaseDependencies()
{
    // The locator goes first because the repository creators hold copies of the database pointer.
    // Clearing the slot then drops the reference kept here; the database object itself ends only
    // when no repository handed out earlier still holds one.
    appServiceLocator().reset();
    database().reset();
}
