#pragma once
// A ChatBloc that entered the test backend's room over a real socket, with recording stand-ins
// for the neighbouring subsystems and a recording media client. One per test: made in init(),
// dropped in cleanup().

#include "core/constants/system_settings.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/domain/use_cases/admin_commands_use_case.h"
#include "features/chat/domain/use_cases/change_room_meeting_password.h"
#include "features/chat/domain/use_cases/set_room_details_use_case.h"
#include "features/chat/domain/use_cases/send_img_use_case.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/recording_room_services.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/room/recording_room_client_repository.h"

#include "test_backend.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include <functional>
#include <memory>

class JoinedRoom {
public:
    explicit JoinedRoom(TestBackend& backend) : m_backend(backend) {}

    // Starts every test from empty stores and a backend without state.
    static void resetStores()
    {
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        PrivateChatSession::resetForTests();
        KeyboardEmojiSession::resetForTests();
    }

    static void pointAt(const TestBackend& backend)
    {
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(backend.restPort());
        settings.setLogPort(backend.logPort());
        SystemSettings::setInstance(settings);
    }

    // Makes the controller and enters the room; false when "started" did not come.
    bool enter(ChatBloc::Timings timings = fastTimings(), const QString& name = QStringLiteral("Tester"))
    {
        repo = std::make_shared<RealChatRepoImpl>();
        volume = std::make_shared<VolumeBloc>();
        page = std::make_shared<CurrentPageCubit>();
        speaker = std::make_shared<SpeakerCubit>();
        youtube = std::make_shared<RecordingYoutubeLinkCubit>(services.log);
        sharedVideo = sharedVideoFor ? sharedVideoFor(repo) : nullptr;
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        privateChats = makePrivateChats(chatRepo);
        bloc = std::make_unique<ChatBloc>(volume, withPictureUploads ? std::make_shared<SendImgUseCase>(chatRepo) : nullptr,
                                          meetingPasswordChanges(chatRepo),
                                          withAdminCommands ? std::make_shared<AdminCommandsUseCase>(chatRepo) : nullptr,
                                          roomDetailsUpdates(chatRepo), page, repo, videoHolder(), speaker,
                                          privateChats, roomServices(), timings);
        bloc->micHandOverPauseMs = 20;
        QObject::connect(bloc.get(), &BlocBase::stateChanged, [this] {
            if (recordStates)
                states.append(bloc->state());
        });

        bool started = false;
        bloc->serviceConnectRaw(entryQuery(name), [&started](const QJsonValue&) { started = true; });
        // The room listeners are registered right after the caller's action.
        if (!QTest::qWaitFor([&] { return started && bloc->connectionState == QLatin1String("CONNECTED"); }, 10000))
            return false;
        if (!MainUserSession::instance().user)
            return false;
        ownId = MainUserSession::instance().user->id;
        socketId = ownId.mid(2); // the backend names visitors "u-<socket id>"

        media = std::make_shared<RecordingRoomClientRepository>();
        media->setPresenceIntervalMs(100);
        bloc->setRoomClientRepository(media);
        // Sounds load from the stand-in UI; wait for them so that sound checks see the paths.
        if (!QTest::qWaitFor([&] { return !bloc->talkSound.isEmpty(); }, 5000))
            return false;
        return drained(*bloc);
    }

    // True once the events the controller queued so far were handled: the entry queues the
    // room's start, which sets the waiting list, queues and mutes, and a test that sets them
    // itself must not see it land later.
    static bool drained(QObject& controller)
    {
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(&controller, [done] { *done = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&] { return *done; }, 5000);
    }

    static std::shared_ptr<PrivateChatBloc> makePrivateChats(const std::shared_ptr<ChatRepoImpl>& chatRepo)
    {
        return std::make_shared<PrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
    }

    // Enters the meeting beside the room, on the same socket owner as the public controller (enter()
    // first). Waits for "started" unless expectStart is false; false when it did not come.
    bool enterMeeting(const QString& password = {}, bool expectStart = true, const QString& name = QStringLiteral("Tester"))
    {
        auto chatRepo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
        meetingPrivateChats = std::make_shared<MeetingPrivateChatBloc>(
            CreatePrivateChatUSeCase(chatRepo), DeleteUserPrivateChatUseCase(chatRepo), GetPrivateChatUseCase(chatRepo),
            GetUserPrivateChatMsgUseCase(chatRepo), ReadUserPrivateMessageUseCase(chatRepo));
        meeting = std::make_unique<MeetingBloc>(volume, nullptr, meetingPasswordChanges(chatRepo),
                                                withAdminCommands ? std::make_shared<AdminCommandsUseCase>(chatRepo) : nullptr,
                                                roomDetailsUpdates(chatRepo), page, repo, videoHolder(), speaker,
                                                meetingPrivateChats, roomServices(), fastTimings());
        QObject::connect(meeting.get(), &BlocBase::stateChanged, [this] { meetingStates.append(meeting->state()); });
        meetingStarted = 0;
        SocketQuery query = entryQuery(name);
        for (auto& [key, value] : query) {
            if (key == QLatin1String("roomId"))
                value = QStringLiteral("meeting-1");
            else if (key == QLatin1String("mp"))
                value = password;
        }
        meeting->serviceConnectRaw(query, [this](const QJsonValue&) { ++meetingStarted; });
        if (!expectStart)
            return true;
        if (!QTest::qWaitFor([&] { return meetingStarted > 0 && meeting->connectionState == QLatin1String("CONNECTED"); }, 10000))
            return false;
        const auto& own = MainUserSession::instance().meetingUser;
        if (!own)
            return false;
        meetingOwnId = own->id;
        meetingSocketId = meetingOwnId.mid(2);
        return drained(*meeting);
    }

    static ChatBloc::Timings fastTimings()
    {
        ChatBloc::Timings t;
        t.presenceNoticeMs = 150;
        t.micWatchdogMs = 100;
        t.ownEntryEffectMs = 10;
        t.typingStartMs = 50;
        t.typingIdleMs = 80;
        t.cameraAnswerMs = 20;
        return t;
    }

    void leave()
    {
        meeting.reset();
        bloc.reset();
        if (media)
            media->setMicPresenceCallback({});
        repo.reset();
    }

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend.control(method, path, body);
    }

    // What this client sent under that event name, oldest first.
    QJsonArray received(const QString& event)
    {
        return control("GET", QStringLiteral("/__test/received?event=") + QString::fromUtf8(QUrl::toPercentEncoding(event)))
            .toArray();
    }
    int receivedCount(const QString& event) { return int(received(event).size()); }

    // The server emits this event to every room socket.
    void serverEmits(const QString& event, const QJsonValue& payload)
    {
        QJsonObject body{{QStringLiteral("event"), event}};
        if (!payload.isUndefined())
            body.insert(QStringLiteral("args"), QJsonArray{payload});
        control("POST", QStringLiteral("/__test/emit"), body);
    }

    // Playing calls of the room-sound player.
    QStringList soundsPlayed() const
    {
        QStringList played;
        for (const QString& line : services.log->calls) {
            if (line.startsWith(QLatin1String("player.play ")))
                played << line.mid(12);
        }
        return played;
    }
    void forgetCalls() { services.log->calls.clear(); }

    // Sets general settings from "KEY=value" pairs joined by commas.
    static void applySettings(const QString& pairs)
    {
        for (const QString& pair : pairs.split(QLatin1Char(','), Qt::SkipEmptyParts))
            RoomSession::instance().setGeneralSettingValue(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }

    template <typename S>
    int stateCount() const
    {
        return int(std::count_if(states.cbegin(), states.cend(), [](const ChatState& s) { return std::holds_alternative<S>(s); }));
    }

    static SocketQuery entryQuery(const QString& name)
    {
        return {{QStringLiteral("name"), name},          {QStringLiteral("icon"), QStringLiteral("uploads/enter-icons/icon1.png")},
                {QStringLiteral("time"), 1712345678},    {QStringLiteral("img"), QJsonValue::Null},
                {QStringLiteral("roomName"), QStringLiteral("room")}, {QStringLiteral("roomId"), QStringLiteral("room-1")},
                {QStringLiteral("status"), 0},           {QStringLiteral("device"), QStringLiteral("desktop-uuid-1")},
                {QStringLiteral("key"), QStringLiteral("dev-key-1")}, {QStringLiteral("rp"), QString()},
                {QStringLiteral("fp"), QString()},       {QStringLiteral("ps"), false},
                {QStringLiteral("mp"), QJsonValue::Null}, {QStringLiteral("inv"), false},
                {QStringLiteral("version"), QStringLiteral("1.0.0")}, {QStringLiteral("os"), QStringLiteral("windows")}};
    }

    // The stand-ins, with the real camera manager instead of the recording one when it is set.
    RoomServices roomServices()
    {
        RoomServices s = services.services();
        if (cameras)
            s.cameras = cameras;
        return s;
    }

    RecordingRoomServices services;
    std::shared_ptr<CameraBroadcastManager> cameras;
    // Set before enter(): pictures sent through the controller are uploaded to the backend.
    bool withPictureUploads = false;
    // Set before enter(): makes, on the socket client, the shared-video holder both controllers
    // use instead of the recording one.
    std::function<std::shared_ptr<YoutubeLinkCubit>(const std::shared_ptr<RealChatRepoImpl>&)> sharedVideoFor;
    std::shared_ptr<YoutubeLinkCubit> sharedVideo;
    std::shared_ptr<YoutubeLinkCubit> videoHolder() const
    {
        return sharedVideo ? sharedVideo : std::shared_ptr<YoutubeLinkCubit>(youtube);
    }
    // Set before enter(): both controllers post supervisors' commands to the backend.
    bool withAdminCommands = false;
    // Set before enter(): both controllers can send meeting-password changes and room settings.
    bool withRoomRequests = false;
    std::shared_ptr<ChangeRoomMeetingPassword> meetingPasswordChanges(const std::shared_ptr<ChatRepoImpl>& chatRepo) const
    {
        return withRoomRequests ? std::make_shared<ChangeRoomMeetingPassword>(chatRepo) : nullptr;
    }
    std::shared_ptr<SetRoomDetailsUseCase> roomDetailsUpdates(const std::shared_ptr<ChatRepoImpl>& chatRepo) const
    {
        return withRoomRequests ? std::make_shared<SetRoomDetailsUseCase>(chatRepo) : nullptr;
    }
    std::shared_ptr<RealChatRepoImpl> repo;
    std::shared_ptr<VolumeBloc> volume;
    std::shared_ptr<CurrentPageCubit> page;
    std::shared_ptr<SpeakerCubit> speaker;
    std::shared_ptr<RecordingYoutubeLinkCubit> youtube;
    std::shared_ptr<PrivateChatBloc> privateChats;
    std::unique_ptr<ChatBloc> bloc;
    std::shared_ptr<MeetingPrivateChatBloc> meetingPrivateChats;
    std::unique_ptr<MeetingBloc> meeting;
    QList<ChatState> meetingStates;
    int meetingStarted = 0;
    QString meetingOwnId;
    QString meetingSocketId;
    std::shared_ptr<RecordingRoomClientRepository> media;
    QList<ChatState> states;
    // Benchmarks turn the record off: it would be measured with the room.
    bool recordStates = true;
    QString ownId;
    QString socketId;

private:
    TestBackend& m_backend;
};
