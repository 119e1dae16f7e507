// The app-wide shared-video holder: the server's events, the owner's requests and the meeting's
// set-aside slots.

#include "../music/fake_music_env.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Drives a DesktopYoutubeLinkCubit without a window or network and checks what it shows, sends and
// sets aside. Events enter through a fake repository's deliver(), the owner's actions are direct
// calls on the cubit, and requests going out are read back from the repository's sent list.
// Results are read from the record in view, its kind, the number of stateChanged signals and two
// optional slots, the last and the deferred public-room state. RoomSession's meetingUiActive is
// the switch shared by all of this: while it is true, public-room changes go to the slots and
// leave the view alone. Each test therefore has to set the flag and share its first video in the
// right order.
const QString kOld = QStringLiteral("https://www.vids.test/watch?v=old");
const QString kNew = QStringLiteral("https://www.vids.test/watch?v=new");

// The key "link" occurs at two levels: the outer one holds the whole record, the inner one the
// address. An event payload thus reads {link: {link: address, userId: ...}}.
QJsonObject wrap(const QJsonObject& inner)
{
    return QJsonObject{{QStringLiteral("link"), inner}};
}

// The address and the paused flag are raw JSON values, not a string and a bool, so that a test can
// pass a wrong type, such as 42 for the link or "yes" for paused.
QJsonObject record(const QJsonValue& link, const QJsonValue& paused = false, const QString& user = QStringLiteral("u1"))
{
    return QJsonObject{{QStringLiteral("link"), link},
                       {QStringLiteral("userId"), user},
                       {QStringLiteral("paused"), paused},
                       {QStringLiteral("isAudioOnly"), true},
                       {QStringLiteral("startedAt"), QJsonValue(qint64(1'700'000'000'000))},
                       {QStringLiteral("pausePosition"), 12}};
}

// The order of the members matters: the cubit is built from the repository and the spy from the
// cubit. Destruction runs the other way, so the spy goes before the object it listens to.
struct Env {
    std::shared_ptr<FakeChatRepo> repo = std::make_shared<FakeChatRepo>();
    std::unique_ptr<DesktopYoutubeLinkCubit> cubit =
        std::make_unique<DesktopYoutubeLinkCubit>(repo, std::make_shared<ServiceManager>(repo));
    QSignalSpy spy{cubit.get(), &DesktopYoutubeLinkCubit::stateChanged};

    // A video of u0 the server already announced.
    void shareOld() { cubit->setYoutubeLink(kOld, QStringLiteral("u0"), false, false, false, 5, std::nullopt); }
    QString link() const { return cubit->youtubeState().link.value_or(QString()); }
    // An absent slot and a record without a link both come out as an empty string. A test that
    // must tell them apart has to check the optional itself, as meetingBracket does for the
    // deferred slot.
    QString slot(const std::optional<YoutubeStateModel>& s) const { return s ? s->link.value_or(QString()) : QString(); }
};

} // namespace

class TstYoutubeState : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row, not just once per function. RoomSession is a single shared
    // instance, so a meetingUiActive left true by one row, for instance after a failed check,
    // would otherwise leak into the next.
    void init() { RoomSession::resetForTests(); }

    // The public room's three events, with and without a meeting window over the room.
    void regularEvents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("meetingShown");
        QTest::addColumn<int>("emissions");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("deferred");
        const int initial = int(DesktopYoutubeLinkCubit::Kind::YoutubeLinkInitial);
        const int paused = int(DesktopYoutubeLinkCubit::Kind::YoutubePaused);
        // The columns after the payload are the meeting flag, the expected signal count, the link
        // in view, the kind, and the links in the last and deferred slots. Here one signal puts
        // kNew both in view and in the last slot, and nothing is deferred.
        QTest::newRow("shared") << "youtube-link-shared" << wrap(record(kNew)) << false << 1 << kNew << initial << kNew << "";
        QTest::newRow("paused") << "youtube-paused" << wrap(record(kNew, true)) << false << 1 << kNew << paused << kNew << "";
        QTest::newRow("empty link clears") << "youtube-link-shared" << wrap(record(QString())) << false << 1 << "" << initial << "" << "";
        QTest::newRow("no inner record clears") << "youtube-link-shared" << QJsonObject{{QStringLiteral("link"), QJsonValue::Null}}
                                                << false << 1 << "" << initial << "" << "";
        // A wrong type is not treated like an empty link: the event is ignored whole, so the old
        // video stays in view and in the last slot, with no signal.
        QTest::newRow("link of another type is dropped") << "youtube-link-shared" << wrap(record(42)) << false << 0 << kOld
                                                         << initial << kOld << "";
        QTest::newRow("paused of another type is dropped") << "youtube-paused" << wrap(record(kNew, QStringLiteral("yes")))
                                                           << false << 0 << kOld << initial << kOld << "";
        QTest::newRow("mic-off clears") << "mic-off" << QJsonObject{} << false << 1 << "" << initial << "" << "";
        // Under the meeting window the view keeps kOld and no signal goes out, but both slots
        // already hold kNew, ready for the return to the room.
        QTest::newRow("meeting shown: kept aside") << "youtube-link-shared" << wrap(record(kNew)) << true << 0 << kOld
                                                   << initial << kNew << kNew;
        // Clearing also works on the slots alone: both end empty while kOld is still in view, so a
        // video closed during the meeting cannot come back after it.
        QTest::newRow("meeting shown: empty link empties the slots") << "youtube-paused" << wrap(record(QString()))
                                                                     << true << 0 << kOld << initial << "" << "";
        QTest::newRow("meeting shown: mic-off empties the slots") << "mic-off" << QJsonObject{} << true << 0 << kOld
                                                                  << initial << "" << "";
    }
    void regularEvents()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, payload);
        QFETCH(bool, meetingShown);
        QFETCH(int, emissions);
        QFETCH(QString, link);
        QFETCH(int, kind);
        QFETCH(QString, last);
        QFETCH(QString, deferred);
        Env env;
        // The first share comes before the flag is set. With the meeting window already active it
        // would be deferred, and the rows that expect kOld in view would start from an empty one.
        env.shareOld();
        // Drops the signals of the setup share, so that the count below belongs to the delivered
        // event alone.
        env.spy.clear();
        RoomSession::instance().meetingUiActive = meetingShown;
        // deliver() has to return true for the dropped records too, so its result says nothing
        // about whether the state changed; the checks below do that.
        QVERIFY(env.repo->deliver(name, false, payload));
        QCOMPARE(env.spy.size(), emissions);
        QCOMPARE(env.link(), link);
        QCOMPARE(int(env.cubit->kind()), kind);
        QCOMPARE(env.slot(env.cubit->lastRegularRoomState()), last);
        QCOMPARE(env.slot(env.cubit->deferredRegularRoomState()), deferred);
    }

    void eventRecordKeepsItsFieldsAndSeconds()
    {
        Env env;
        QJsonObject inner = record(kNew, true);
        // insert() replaces the number that record() put there. A start time of the wrong type is
        // read as absent and does not cost the event its other fields, unlike a wrong link or
        // paused flag.
        inner.insert(QStringLiteral("startedAt"), QStringLiteral("1700000000000")); // text: absent
        env.repo->deliver(QStringLiteral("youtube-paused"), false, wrap(inner));
        const YoutubeStateModel& r = env.cubit->youtubeState();
        QVERIFY(r.isServer);
        QVERIFY(!r.isMeeting);
        QVERIFY(r.isAudioOnly);
        QCOMPARE(r.userId, QStringLiteral("u1"));
        QVERIFY(!r.startedAt);
        QCOMPARE(r.pausePosition, 12.0);
        // For this paused record the position is the stored pausePosition: 12 goes in and 12.0
        // comes out, with no scaling from or to milliseconds.
        QCOMPARE(r.currentPosition(0), 12.0);
    }

    // Pause and resume ask the server for its records, and change local records at once.
    void pauseAndResume_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("pause");
        QTest::newRow("server pause") << true << true;
        QTest::newRow("server resume") << true << false;
        QTest::newRow("local pause") << false << true;
        QTest::newRow("local resume") << false << false;
    }
    void pauseAndResume()
    {
        QFETCH(bool, server);
        QFETCH(bool, pause);
        Env env;
        if (server) {
            // The record starts with the opposite flag, so the check after the call proves a
            // change: for the pause row it arrives with paused false and must end with true.
            env.repo->deliver(QStringLiteral("youtube-link-shared"), false, wrap(record(kNew, !pause)));
        } else {
            // A record that never came from the server.
            QVERIFY(!env.cubit->youtubeState().isServer);
        }
        env.spy.clear();
        pause ? env.cubit->pauseVideo() : env.cubit->resumeVide();
        // The flag must have its new value straight away in both branches. What differs is the
        // signal: a server record changes without one and sends a request, a local record signals
        // once and sends nothing.
        QCOMPARE(env.cubit->youtubeState().paused, std::optional<bool>(pause));
        QCOMPARE(int(env.cubit->kind()), int(DesktopYoutubeLinkCubit::Kind::YoutubeLinkInitial));
        if (server) {
            QCOMPARE(env.spy.size(), 0);
            QCOMPARE(env.repo->sent.size(), 1);
            // Resuming is expected under the same event name as pausing; both server rows run this
            // check.
            QCOMPARE(env.repo->sent[0].event, QStringLiteral("pause-youtube"));
            QVERIFY(!env.repo->sent[0].isMeeting);
            const QJsonObject p = env.repo->sent[0].payload.toObject();
            // The timestamp must be present as an explicit null. A key left out would read as
            // undefined, which isNull() does not accept.
            QVERIFY(p.contains(QStringLiteral("timestamp")) && p.value(QStringLiteral("timestamp")).isNull());
            QCOMPARE(p.value(QStringLiteral("isAudioOnly")), QJsonValue(true));
            QCOMPARE(env.link(), kNew);
        } else {
            QCOMPARE(env.spy.size(), 1);
            QVERIFY(env.repo->sent.isEmpty());
        }
    }

    void closeVideo_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("linkAfter");
        QTest::newRow("nothing from the server") << false << false << false << "";
        QTest::newRow("server record") << true << false << true << "";
        // The meeting variant sends its request but leaves kNew in view, while the ordinary close
        // empties the view at once.
        QTest::newRow("meeting variant keeps the state") << true << true << true << kNew;
    }
    void closeVideo()
    {
        QFETCH(bool, server);
        QFETCH(bool, meeting);
        QFETCH(bool, sends);
        QFETCH(QString, linkAfter);
        Env env;
        if (server)
            env.repo->deliver(QStringLiteral("youtube-link-shared"), false, wrap(record(kNew)));
        env.repo->sent.clear();
        env.cubit->closeVideo(meeting, true);
        QCOMPARE(env.link(), linkAfter);
        QCOMPARE(env.repo->sent.size(), sends ? 1 : 0);
        if (sends) {
            QCOMPARE(env.repo->sent[0].event, QStringLiteral("share-youtube-link"));
            QCOMPARE(env.repo->sent[0].isMeeting, meeting);
            // Closing has no event of its own: it is a share with an empty link. The extra
            // parentheses keep the commas inside the braces from being taken as further macro
            // arguments.
            QCOMPARE(env.repo->sent[0].payload.toObject(),
                     (QJsonObject{{QStringLiteral("link"), QString()}, {QStringLiteral("isAudioOnly"), true}}));
        }
        if (!meeting)
            QVERIFY(!env.cubit->lastRegularRoomState());
    }

    // A meeting window covers the room: its video is set aside and comes back after the meeting
    // only while its owner holds the microphone.
    void meetingBracket_data()
    {
        QTest::addColumn<bool>("ownerSpeaksBefore");
        QTest::addColumn<bool>("newDuringMeeting");
        QTest::addColumn<bool>("newPaused");
        QTest::addColumn<bool>("ownerSpeaksAfter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("kind");
        const int initial = int(DesktopYoutubeLinkCubit::Kind::YoutubeLinkInitial);
        const int paused = int(DesktopYoutubeLinkCubit::Kind::YoutubePaused);
        QTest::newRow("owner speaks throughout") << true << false << false << true << kOld << initial;
        // The speakers at the moment of suspension count as well: u0 is back on the microphone
        // after the meeting, yet the video stays gone because it was not kept when the meeting
        // began.
        QTest::newRow("owner left the mic before") << false << false << false << true << "" << initial;
        QTest::newRow("owner left the mic during") << true << false << false << false << "" << initial;
        QTest::newRow("new video during the meeting") << true << true << false << true << kNew << initial;
        // The new video arrives through the shared event, not the paused one, so the paused kind
        // after the meeting has to come from the flag in the kept record.
        QTest::newRow("new paused video during the meeting") << true << true << true << true << kNew << paused;
        QTest::newRow("new video whose owner is gone") << true << true << false << false << "" << initial;
    }
    void meetingBracket()
    {
        QFETCH(bool, ownerSpeaksBefore);
        QFETCH(bool, newDuringMeeting);
        QFETCH(bool, newPaused);
        QFETCH(bool, ownerSpeaksAfter);
        QFETCH(QString, shown);
        QFETCH(int, kind);
        Env env;
        env.shareOld();
        const QStringList before = ownerSpeaksBefore ? QStringList{QStringLiteral("u0")} : QStringList{};
        // Suspending empties the view in each row, whether or not the owner is speaking; the
        // speaker list only decides whether the video may return.
        env.cubit->suspendRegularRoomPlaybackForMeeting(before);
        QCOMPARE(env.link(), QString());
        RoomSession::instance().meetingUiActive = true;
        if (newDuringMeeting) {
            // The owner is given as u0 because the speaker lists below contain only u0. With the
            // default u1 the new video would never match and could not come back.
            QJsonObject inner = record(kNew, newPaused, QStringLiteral("u0"));
            env.repo->deliver(QStringLiteral("youtube-link-shared"), false, wrap(inner));
            QCOMPARE(env.link(), QString());
        }
        // Still inside the meeting: nothing comes back.
        env.cubit->resumeRegularRoomPlaybackAfterMeeting({QStringLiteral("u0")});
        QCOMPARE(env.link(), QString());
        RoomSession::instance().meetingUiActive = false;
        env.cubit->resumeRegularRoomPlaybackAfterMeeting(ownerSpeaksAfter ? QStringList{QStringLiteral("u0")}
                                                                          : QStringList{});
        QCOMPARE(env.link(), shown);
        QCOMPARE(int(env.cubit->kind()), kind);
        // A video that is not brought back is forgotten too: the last slot ends equal to what is
        // shown, and the deferred slot is used up in each case.
        QCOMPARE(env.slot(env.cubit->lastRegularRoomState()), shown);
        QVERIFY(!env.cubit->deferredRegularRoomState());
    }

    // The public room's controller still hears its room under the meeting window: a video shared
    // there waits for the return instead of replacing the meeting's video in view.
    void publicShareUnderTheMeetingWindow()
    {
        Env env;
        RoomSession::instance().meetingUiActive = true;
        // The fourth argument marks the record as the meeting's own, which is why it reaches the
        // view although the meeting window is active. The public share below passes false there
        // and is deferred.
        env.cubit->setYoutubeLink(kOld, QStringLiteral("u-meeting"), false, true, false, 5, std::nullopt);
        env.spy.clear();
        env.cubit->setYoutubeLink(kNew, QStringLiteral("u0"), false, false, false, 9, std::nullopt);
        QCOMPARE(env.spy.size(), 0);
        QCOMPARE(env.link(), kOld);
        QVERIFY(env.cubit->youtubeState().isMeeting);
        QCOMPARE(env.slot(env.cubit->deferredRegularRoomState()), kNew);

        RoomSession::instance().meetingUiActive = false;
        // The return replaces the meeting's video still in view with the deferred public one, so
        // the record stops being a meeting record.
        env.cubit->resumeRegularRoomPlaybackAfterMeeting({QStringLiteral("u0")});
        QCOMPARE(env.link(), kNew);
        QVERIFY(!env.cubit->youtubeState().isMeeting);
    }

    // The meeting socket's events need link, userId and paused with their types.
    void meetingEvents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("inner");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("kind");
        const int initial = int(DesktopYoutubeLinkCubit::Kind::YoutubeLinkInitial);
        const int paused = int(DesktopYoutubeLinkCubit::Kind::YoutubePaused);
        QJsonObject noUser = record(kNew);
        noUser.remove(QStringLiteral("userId"));
        QJsonObject noPaused = record(kNew);
        noPaused.remove(QStringLiteral("paused"));
        QTest::newRow("shared") << "meeting-youtube-link-shared" << record(kNew) << kNew << initial;
        QTest::newRow("paused") << "meeting-youtube-paused" << record(kNew, true) << kNew << paused;
        QTest::newRow("no user is dropped") << "meeting-youtube-link-shared" << noUser << kOld << initial;
        QTest::newRow("no paused flag is dropped") << "meeting-youtube-paused" << noPaused << kOld << initial;
        // The public video from shareOld() is in view here, and an empty link on the paused event
        // clears it. The same empty record on the shared event leaves a public video alone, as
        // closedMeetingShare checks.
        QTest::newRow("paused without a link clears") << "meeting-youtube-paused" << record(QString()) << "" << initial;
    }
    void meetingEvents()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, inner);
        QFETCH(QString, link);
        QFETCH(int, kind);
        Env env;
        env.shareOld();
        QVERIFY(env.repo->deliver(name, true, wrap(inner)));
        QCOMPARE(env.link(), link);
        QCOMPARE(int(env.cubit->kind()), kind);
        if (link == kNew) {
            QVERIFY(env.cubit->youtubeState().isMeeting);
            // The public room's slots are not the meeting's.
            QCOMPARE(env.slot(env.cubit->lastRegularRoomState()), kOld);
        }
    }

    // A closed meeting share arrives without a record or with an empty link: it ends the meeting's
    // video, never a public room's video in view; the owner's pause goes on the meeting socket.
    void closedMeetingShare_data()
    {
        QTest::addColumn<bool>("meetingVideo");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("link");
        // The outer key is there but holds null where the record would be, the other form in which
        // a closed share arrives.
        const QJsonObject none{{QStringLiteral("link"), QJsonValue::Null}};
        QTest::newRow("meeting video, no record") << true << none << "";
        QTest::newRow("meeting video, empty link") << true << wrap(record(QString())) << "";
        QTest::newRow("public video, no record") << false << none << kOld;
        QTest::newRow("public video, empty link") << false << wrap(record(QString())) << kOld;
    }
    void closedMeetingShare()
    {
        QFETCH(bool, meetingVideo);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, link);
        Env env;
        if (meetingVideo) {
            QVERIFY(env.repo->deliver(QStringLiteral("meeting-youtube-link-shared"), true, wrap(record(kOld))));
            // Only the owner's pause should be counted, so anything sent while the share was
            // delivered is dropped first.
            env.repo->sent.clear();
            env.cubit->pauseVideo();
            QCOMPARE(env.repo->sent.size(), 1);
            QCOMPARE(env.repo->sent[0].event, QStringLiteral("pause-youtube"));
            QVERIFY(env.repo->sent[0].isMeeting);
        } else {
            env.shareOld();
        }
        QVERIFY(env.repo->deliver(QStringLiteral("meeting-youtube-link-shared"), true, payload));
        QCOMPARE(env.link(), link);
        // The ended meeting video leaves an empty record that still counts as the meeting's, and a
        // public video is not turned into a meeting one by the event.
        QCOMPARE(env.cubit->youtubeState().isMeeting, meetingVideo);
    }

    void meetingMicOffClosesOnTheMeetingSocket()
    {
        Env env;
        env.repo->deliver(QStringLiteral("meeting-youtube-link-shared"), true, wrap(record(kNew)));
        env.repo->sent.clear();
        // This event is delivered with false, unlike the other meeting events here, yet the
        // closing request must go out marked as a meeting one. The audio-only flag expected below
        // matches the one in the shared record.
        QVERIFY(env.repo->deliver(QStringLiteral("meeting-mic-off"), false, QJsonObject{}));
        QCOMPARE(env.repo->sent.size(), 1);
        QCOMPARE(env.repo->sent[0].event, QStringLiteral("share-youtube-link"));
        QVERIFY(env.repo->sent[0].isMeeting);
        QCOMPARE(env.repo->sent[0].payload.toObject().value(QStringLiteral("isAudioOnly")), QJsonValue(true));
    }
};

// Makes a main() with a core application only, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstYoutubeState)
#include "tst_youtube_state.moc"
