// The meeting's media in the real room windows against the test backend with its SFU: the public
// room's window stays open under the meeting's window, both on one shared-video holder. A shared
// video shows only in the window of the room it was shared in, from a speaker of that room; each
// room's speaker list prunes only its own video; the meeting window marks the microphone open
// while the user speaks. End to end: the meeting's own media client, joined to the meeting's media
// room, publishes the granted meeting speaker's tone, which another member's client decodes; a
// video that another member shares in the meeting plays in the meeting window's floating player
// with that member, found in the meeting's member list, as its owner. Screens in both languages.

#include "room_window_fixture.h"

#include "meeting_member.h"
#include "tone_analysis.h"

#include "engine.h"
#include "media_stream.h"
#include "media_stream_track.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/chat/presentation/screens/chat/speaker_strip_model.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"
#include "features/chat/presentation/widgets/youtube/room_youtube_host.h"
#include "features/chat/presentation/widgets/youtube/video_site_engine.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/room/engine_room_media_factory.h"
#include "features/room/room_media_ports.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonArray>
#include <QtGui/QGuiApplication>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Morvex_RoomMusicPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MediaFramePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomYoutubePlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr double kToneHz = 440;
const QString kMeetingRoom = u"meeting-1"_s;
const QString kPublicRoom = u"room-1"_s;
const QString kOwnName = u"Speaker"_s;
const QString kOtherName = u"Bee"_s;

// What one client receives from one peer's microphone.
std::shared_ptr<webrtc::MediaStreamTrack> heardFrom(const RoomClientRepository& client, const QString& peerId)
{
    const PeersBloc* peers = client.peersBloc();
    const Peer* peer = peers ? peers->state().find(peerId) : nullptr;
    if (!peer || !peer->audio || !peer->audio->stream || peer->audio->stream->audioTracks().isEmpty())
        return {};
    return peer->audio->stream->audioTracks().first();
}

} // namespace

class TstMeetingMediaE2e : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    QString m_home;
    std::shared_ptr<MediaDevicesBloc> m_devices;
    std::shared_ptr<DesktopYoutubeLinkCubit> m_video;
    std::unique_ptr<MeetingMember> m_other;
    std::unique_ptr<QQuickWindow> m_meetingWindow;
    QPointer<QQuickItem> m_meetingPage;
    std::shared_ptr<RoomClientRepository> m_ownClient;
    std::shared_ptr<RoomClientRepository> m_otherClient;

    ChatBloc& meeting() { return *f.room->meeting; }
    QString watchLink(int clip) const { return m_home + u"watch?v=standinClip0"_s + QString::number(clip); }

    QQuickItem* inMeeting(const QString& name) const
    {
        QList<QQuickItem*> all;
        if (m_meetingWindow)
            quick_probe::collect(m_meetingWindow->contentItem(), name, all);
        return all.isEmpty() ? nullptr : all.first();
    }
    QQuickItem* inPublic(const QString& name) const
    {
        QList<QQuickItem*> all;
        quick_probe::collect(f.root(), name, all);
        return all.isEmpty() ? nullptr : all.first();
    }
    RoomYoutubeHost* meetingHost() const { return m_meetingPage ? m_meetingPage->findChild<RoomYoutubeHost*>() : nullptr; }
    RoomYoutubeHost* publicHost() const { return f.page ? f.page->findChild<RoomYoutubeHost*>() : nullptr; }
    RoomView* meetingView() const { return m_meetingPage ? m_meetingPage->findChild<RoomView*>() : nullptr; }

    void setSpeakers(const QStringList& ids, bool isMeeting)
    {
        f.backend->control("POST", u"/__test/room/mic"_s,
                           QJsonObject{{u"speakers"_s, QJsonArray::fromStringList(ids)}, {u"meeting"_s, isMeeting}});
    }

    // Events of that name as the backend received them on that socket.
    int receivedOn(const QString& event, const QString& socketId) const
    {
        int n = 0;
        for (const QJsonValue& e : f.room->received(event))
            n += e[u"socketId"_s].toString() == socketId ? 1 : 0;
        return n;
    }

    // The public room's window, then the meeting entered and its window opened over it, as the
    // meeting's entry leaves them; the other member is in both rooms.
    void openWindows(const QString& locale = u"en"_s)
    {
        QVERIFY(f.loc->setLocale(locale));
        f.room = std::make_unique<JoinedRoom>(*f.backend);
        f.room->sharedVideoFor = [this](const std::shared_ptr<RealChatRepoImpl>& repo) {
            auto services = std::make_shared<ServiceManager>(repo);
            m_video = std::make_shared<DesktopYoutubeLinkCubit>(repo, services);
            DesktopYoutubeLinkCubit::setInstance(m_video);
            DesktopMusicLinkCubit::setInstance(std::make_shared<DesktopMusicLinkCubit>(repo, services));
            SpotifyLinkCubit::setInstance(std::make_shared<SpotifyLinkCubit>(repo, services));
            return m_video;
        };
        QVERIFY(f.room->enter(JoinedRoom::fastTimings(), kOwnName));
        RoomContext::setCurrent(f.room->bloc.get());
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(f.room->enterMeeting(QString(), true, kOwnName));

        RoomContext::setCurrent(f.room->meeting.get());
        m_meetingWindow = std::make_unique<QQuickWindow>();
        m_meetingWindow->resize(1002, 644);
        QQmlComponent component(f.engine.get(), QUrl(u"qrc:/qt/qml/Morvex/Room/RoomWindow.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_meetingPage = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(m_meetingPage, qPrintable(component.errorString()));
        m_meetingPage->setParentItem(m_meetingWindow->contentItem());
        m_meetingWindow->show();
        QVERIFY(meetingView() && meetingView()->isMeeting());
        QTRY_VERIFY(RoomSession::instance().meetingUiActive);

        m_other = std::make_unique<MeetingMember>();
        QVERIFY(m_other->enterMeetingAs(kOtherName));
        QVERIFY(m_other->meetingId != m_other->id);
        // The other member joins the meeting's member list (its join is applied after a pause).
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(RoomSession::instance().meetingJoinedUsers.cbegin(),
                                             RoomSession::instance().meetingJoinedUsers.cend(),
                                             [this](const RemoteUser& u) { return u.id == m_other->meetingId; }),
                                 10000);
        // Both hosts bound once the event loop ran.
        QTRY_VERIFY(meetingHost() && publicHost());
    }

    void grabMeeting(const QString& name)
    {
        QTest::qWait(500);
        const QImage image = m_meetingWindow->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(quick_probe::screensDir() + u"/"_s + name + u".png"_s));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(webrtc::Engine::initialize(&error), qPrintable(error));
        webrtc::MediaSettings settings;
        settings.sources = webrtc::MediaSettings::Sources::Test;
        settings.sinks = webrtc::MediaSettings::Sinks::Fake;
        settings.testToneHz = kToneHz;
        webrtc::Engine::instance().setSettings(settings);
        f.backend = std::make_unique<TestBackend>(TestBackend::withMedia());
        QVERIFY2(f.backend->isRunning(), qPrintable(f.backend->errorString()));
        Fonts::install();
        m_home = f.backend->control("GET", u"/__test/video-site"_s).toObject().value(u"home"_s).toString();
        QVERIFY(m_home.startsWith(u"http://127.0.0.1:"_s));
        qputenv("MORVEX_VIDEO_SITE_HOME", m_home.toUtf8());

        // The app-wide devices holder, as the program has it: the test source is the microphone.
        m_devices = std::make_shared<MediaDevicesBloc>();
        m_devices->add(MediaDeviceLoadDevices{});
        QTRY_VERIFY_WITH_TIMEOUT(m_devices->state().selectedAudioInput.has_value(), 10000);
    }

    void init() { f.prepare(); }

    void cleanup()
    {
        for (const auto& client : {m_ownClient, m_otherClient})
            if (client)
                client->dispose();
        if (f.room && f.room->meeting)
            f.room->meeting->setRoomClientRepository(nullptr);
        m_ownClient.reset();
        m_otherClient.reset();
        delete m_meetingPage;
        m_meetingWindow.reset();
        RoomContext::setCurrent(nullptr);
        m_other.reset();
        f.tearDown();
        DesktopYoutubeLinkCubit::setInstance(nullptr);
        DesktopMusicLinkCubit::setInstance(nullptr);
        SpotifyLinkCubit::setInstance(nullptr);
        m_video.reset();
        QTRY_VERIFY_WITH_TIMEOUT(f.backend->sfuPeer(kMeetingRoom, kOwnName).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(f.backend->sfuPeer(kMeetingRoom, kOtherName).isEmpty(), 20000);
    }

    // Each window shows only its own room's records, and only while their owner speaks in that
    // room; the meeting's frames carry the meeting's names.
    void aSharedVideoShowsOnlyInItsOwnRoomsWindow_data()
    {
        QTest::addColumn<bool>("meetingRecord");
        QTest::addColumn<bool>("ownerSpeaks");
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("meetingFrame");
        QTest::newRow("meeting video of a meeting speaker") << true << true << false << u"meeting_youtube_video_desktop_"_s;
        QTest::newRow("meeting sound of a meeting speaker") << true << true << true << u"meeting_youtube_audio_desktop_floating"_s;
        QTest::newRow("meeting video of a member off the microphone") << true << false << false << QString();
        QTest::newRow("public room's video") << false << true << false << QString();
    }
    void aSharedVideoShowsOnlyInItsOwnRoomsWindow()
    {
        QFETCH(bool, meetingRecord);
        QFETCH(bool, ownerSpeaks);
        QFETCH(bool, audioOnly);
        QFETCH(QString, meetingFrame);
        openWindows();
        QVERIFY(!QTest::currentTestFailed());
        ChatBloc& room = meetingRecord ? meeting() : *f.room->bloc;
        const QString owner = meetingRecord ? m_other->meetingId : m_other->id;
        if (ownerSpeaks) {
            setSpeakers({owner}, meetingRecord);
            QTRY_VERIFY_WITH_TIMEOUT(room.speakerQueue.contains(owner), 10000);
        }
        const QString link = watchLink(1);
        m_video->setYoutubeLink(link, owner, false, meetingRecord, audioOnly, QDateTime::currentMSecsSinceEpoch(), std::nullopt);

        const QString frame = meetingFrame.endsWith(u'_') ? meetingFrame + link : meetingFrame;
        QCOMPARE(meetingHost()->shown(), !frame.isEmpty());
        QCOMPARE(meetingHost()->frameKey(), frame);
        if (!frame.isEmpty()) {
            QTRY_VERIFY(inMeeting(frame) && inMeeting(frame)->isVisible());
            QVERIFY(!meetingHost()->isOwner());
            QCOMPARE(meetingHost()->playerKey(), u"meeting_youtube_player_desktop_"_s + link);
        }
        // The public window under the meeting shows nothing while the meeting window is open.
        QVERIFY(!publicHost()->shown());
        QVERIFY(!inPublic(u"room_youtube_video_desktop_"_s + link));
        QVERIFY(!inPublic(u"meeting_youtube_video_desktop_"_s + link));
    }

    // The one holder carries both rooms' videos: a speaker list prunes only its own room's video,
    // and the meeting's pruning leaves the public room's kept video alone (the public room's is
    // kept aside while the meeting window is open and judged by its speakers at the return).
    void eachSpeakerListPrunesOnlyItsOwnRoomsVideo_data()
    {
        QTest::addColumn<bool>("videoInMeeting");
        QTest::addColumn<bool>("listInMeeting");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("meeting video, public list without its owner") << true << false << false;
        QTest::newRow("meeting video, meeting list without its owner") << true << true << true;
        QTest::newRow("public video, meeting list without its owner") << false << true << false;
        QTest::newRow("public video, public list without its owner") << false << false << true;
    }
    void eachSpeakerListPrunesOnlyItsOwnRoomsVideo()
    {
        QFETCH(bool, videoInMeeting);
        QFETCH(bool, listInMeeting);
        QFETCH(bool, cleared);
        openWindows();
        QVERIFY(!QTest::currentTestFailed());
        const QString link = watchLink(2);
        ChatBloc& publicRoom = *f.room->bloc;
        if (!videoInMeeting) {
            publicRoom.add(UpdateSpeakerQueue{QJsonObject{{u"speaker-queue"_s, QJsonArray{u"u-owner"_s}}}});
            QTRY_COMPARE(publicRoom.speakerQueue, QStringList{u"u-owner"_s});
        }
        m_video->setYoutubeLink(link, u"u-owner"_s, false, videoInMeeting, false, std::nullopt, std::nullopt);
        ChatBloc& room = listInMeeting ? meeting() : publicRoom;
        room.add(UpdateSpeakerQueue{QJsonObject{{u"speaker-queue"_s, QJsonArray{u"u-other"_s}}}});
        QTRY_COMPARE(room.speakerQueue, QStringList{u"u-other"_s});
        if (!videoInMeeting) {
            // The meeting window keeps showing the meeting's (here none); the public room's video
            // waits for the return, where it shows only while its owner still speaks there.
            QVERIFY(!m_video->youtubeState().isPlayable());
            RoomSession::instance().meetingUiActive = false;
            m_video->resumeRegularRoomPlaybackAfterMeeting(publicRoom.speakerQueue);
        }
        QCOMPARE(!m_video->youtubeState().isPlayable(), cleared);
        // A cleared record stays the kind of the room that cleared it.
        QCOMPARE(m_video->youtubeState().isMeeting, videoInMeeting);
    }

    // The meeting window marks the microphone open on each speaker list that holds the user, and
    // a further list keeps it open.
    void theMeetingWindowMarksTheMicrophoneOpenWhileSpeaking_data()
    {
        QTest::addColumn<QList<bool>>("listsHoldUser");
        QTest::addColumn<bool>("open");
        QTest::newRow("a list with the user") << QList<bool>{true} << true;
        QTest::newRow("two lists with the user") << QList<bool>{true, true} << true;
        QTest::newRow("a list without the user") << QList<bool>{false} << false;
    }
    void theMeetingWindowMarksTheMicrophoneOpenWhileSpeaking()
    {
        QFETCH(QList<bool>, listsHoldUser);
        QFETCH(bool, open);
        openWindows();
        QVERIFY(!QTest::currentTestFailed());
        const QString me = f.room->meetingOwnId;
        int n = 0;
        for (bool holds : listsHoldUser) {
            const QString other = u"u-other-"_s + QString::number(++n);
            const QJsonArray list = holds ? QJsonArray{me, other} : QJsonArray{other};
            meeting().add(UpdateSpeakerQueue{QJsonObject{{u"speaker-queue"_s, list}}});
            QTRY_VERIFY(meeting().speakerQueue.contains(other));
        }
        // Let the window's own reaction run too.
        QTRY_COMPARE(meeting().isMicOpenFlag, open);
        QTest::qWait(100);
        QCOMPARE(meeting().isMicOpenFlag, open);
        // Nothing went to the public room's controller.
        QVERIFY(!f.room->bloc->isMicOpenFlag);
    }

    // The meeting user's own time running out closes the meeting's video on the meeting socket;
    // time left does not.
    void ownTimeOverInTheMeetingClosesTheVideo_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("shares");
        QTest::newRow("time over") << 0 << 1;
        QTest::newRow("time left") << 30 << 0;
    }
    void ownTimeOverInTheMeetingClosesTheVideo()
    {
        QFETCH(int, left);
        QFETCH(int, shares);
        openWindows();
        QVERIFY(!QTest::currentTestFailed());
        const QString me = f.room->meetingOwnId;
        meeting().add(UpdateSpeakerQueue{QJsonObject{{u"speaker-queue"_s, QJsonArray{me}}}});
        QTRY_VERIFY(meeting().speakerQueue.contains(me));
        const int before = receivedOn(u"share-youtube-link"_s, f.room->meetingSocketId);
        meeting().add(UpdateSpeakerTime{QJsonObject{{u"userId"_s, me}, {u"timeLeft"_s, left}}});
        QTRY_COMPARE(meeting().timeLeft, left);
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(u"share-youtube-link"_s, f.room->meetingSocketId) - before, shares, 5000);
        QTest::qWait(200);
        QCOMPARE(receivedOn(u"share-youtube-link"_s, f.room->meetingSocketId) - before, shares);
        QCOMPARE(receivedOn(u"share-youtube-link"_s, f.room->socketId), 0);
    }

    // The meeting's own media client joins the meeting's media room; once the meeting grants the
    // microphone, the other member's client decodes the speaker's tone. The public media room
    // never sees the speaker.
    void aMeetingSpeakerIsHeardByTheOtherMembersClient()
    {
        openWindows();
        QVERIFY(!QTest::currentTestFailed());
        EngineRoomMediaFactory::Shared shared;
        shared.devices = m_devices;
        shared.ports = std::make_shared<EngineRoomMediaPorts>(
            EngineRoomMediaPorts::Options{f.backend->mediaBase(), f.backend->mediaCaCertificates()});
        std::weak_ptr<VolumeBloc> volume = f.room->volume;
        shared.volumeChange = [volume](const QString& name, double level) {
            if (const auto v = volume.lock())
                v->add(VolumeChange{name, level});
        };
        EngineRoomMediaFactory factory(shared);
        m_ownClient = factory.create(kMeetingRoom, kOwnName);
        meeting().setRoomClientRepository(m_ownClient);
        m_ownClient->join();
        m_otherClient = factory.create(kMeetingRoom, kOtherName);
        m_otherClient->join();
        QTRY_VERIFY_WITH_TIMEOUT(f.backend->sfuPeer(kMeetingRoom, kOwnName).value(u"joined"_s).toBool(), 20000);
        QVERIFY(!m_ownClient->hasActiveMicProducer());

        // The user asks in the meeting; the request goes on the meeting socket only.
        meeting().requestMic();
        QTRY_VERIFY_WITH_TIMEOUT(meeting().speakerQueue.contains(f.room->meetingOwnId), 10000);
        QCOMPARE(receivedOn(u"request-mic"_s, f.room->meetingSocketId), 1);
        QCOMPARE(receivedOn(u"request-mic"_s, f.room->socketId), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_ownClient->hasActiveMicProducer(), 30000);
        QTRY_VERIFY(meeting().isMicOpenFlag);

        std::shared_ptr<webrtc::MediaStreamTrack> heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard = heardFrom(*m_otherClient, kOwnName)), 60000);
        QByteArray pcm;
        connect(heard.get(), &webrtc::MediaStreamTrack::audioSamples, this,
                [&pcm](const QByteArray& chunk, int rate, int channels) {
                    if (rate == 48000 && channels == 1)
                        pcm += chunk;
                });
        heard->setAudioSampleTapEnabled(true);
        // Skip what arrived while the consumer started, then listen for a second.
        QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000, 30000);
        pcm.clear();
        QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000 * 2, 30000);
        heard->setAudioSampleTapEnabled(false);
        const double atTone = medianToneShare(pcm, kToneHz);
        QVERIFY2(atTone > 0.5, qPrintable(QString::number(atTone)));
        QVERIFY2(medianToneShare(pcm, 1000) < 0.05, "another tone");
        QVERIFY(f.backend->sfuPeer(kPublicRoom, kOwnName).isEmpty());

        // For the picture: the speaker in the meeting's strip once the media server reports a level.
        (void)QTest::qWaitFor([this] { return meetingView()->speakers()->rowCount() == 1; }, 10000);
        grabMeeting(u"meeting_speaker_en"_s);
    }

    // Another member shares a video in the meeting: the meeting window plays it in its floating
    // player, owned by that member as the meeting's member list names it; the public window shows
    // nothing; the owner's empty link closes the player.
    void aVideoSharedInTheMeetingPlaysInTheMeetingWindow_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("ar") << u"ar"_s;
    }
    void aVideoSharedInTheMeetingPlaysInTheMeetingWindow()
    {
        QFETCH(QString, locale);
        openWindows(locale);
        QVERIFY(!QTest::currentTestFailed());
        setSpeakers({m_other->meetingId}, true);
        QTRY_VERIFY_WITH_TIMEOUT(meeting().speakerQueue.contains(m_other->meetingId), 10000);
        const QString link = watchLink(1);
        m_other->services->shareYoutubeLink(QJsonObject{{u"link"_s, link}}, true);

        const QString frame = u"meeting_youtube_video_desktop_"_s + link;
        QTRY_VERIFY_WITH_TIMEOUT(inMeeting(frame) && inMeeting(frame)->isVisible(), 20000);
        RoomYoutubeHost* host = meetingHost();
        QCOMPARE(host->link(), link);
        QVERIFY(!host->isOwner());
        QVERIFY(m_video->youtubeState().isMeeting);
        QCOMPARE(m_video->youtubeState().userId, std::optional<QString>(m_other->meetingId));
        QVERIFY(!publicHost()->shown());
        QTRY_VERIFY_WITH_TIMEOUT(host->isPlaying(), 30000);
        // The owner is named from the meeting's member list: the meeting id is not in the public one.
        QCOMPARE(host->ownerName(), std::optional<QString>(kOtherName));
        // Its speaking pulse puts the owner in the meeting's speaker strip.
        QTRY_VERIFY_WITH_TIMEOUT(meetingView()->speakers()->rowCount() == 1, 10000);
        grabMeeting(u"meeting_youtube_"_s + locale);

        m_other->services->shareYoutubeLink(QJsonObject{{u"link"_s, QString()}}, true);
        QTRY_VERIFY_WITH_TIMEOUT(!host->shown(), 10000);
        QVERIFY(!inMeeting(frame) || !inMeeting(frame)->isVisible());
    }
};

int main(int argc, char** argv)
{
    // The browser engine's settings, before the application object.
    video_site_engine::prepare();
    QGuiApplication app(argc, argv);
    TstMeetingMediaE2e test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_meeting_media_e2e.moc"
