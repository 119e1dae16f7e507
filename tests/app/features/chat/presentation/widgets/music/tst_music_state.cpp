// The shared music holder, the sharer's play queue and the folder listing of the audio picker.

#include "fake_music_env.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Builds an event payload in which "link" occurs twice: the outer member holds the whole record,
// the inner one the address. Start time and pause position are fixed, so tests that need them
// missing or malformed edit the returned object.
QJsonObject record(const QString& link, bool paused = false, const QString& user = QStringLiteral("u1"),
                   const QString& mode = QStringLiteral("single"))
{
    return QJsonObject{{QStringLiteral("link"),
                        QJsonObject{{QStringLiteral("link"), link},
                                    {QStringLiteral("userId"), user},
                                    {QStringLiteral("paused"), paused},
                                    {QStringLiteral("startTime"), 1000},
                                    {QStringLiteral("pausePosition"), 2500},
                                    {QStringLiteral("playbackMode"), mode}}}};
}

// The cubit and its ServiceManager share one fake repository: deliver() plays the server's events
// into the cubit, and what the cubit asks for is collected in repo->sent. The repo member has to
// stay first, because the cubit's initialiser reads it.
struct Env {
    std::shared_ptr<FakeChatRepo> repo = std::make_shared<FakeChatRepo>();
    std::unique_ptr<DesktopMusicLinkCubit> cubit =
        std::make_unique<DesktopMusicLinkCubit>(repo, std::make_shared<ServiceManager>(repo));
};

} // namespace

class TstMusicState : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Some tests leave the meeting flag set, and that flag decides whether meeting events are
        // taken at all. The queue store is reset as well because configureQueue expects its
        // session ids to start at 1.
        RoomSession::resetForTests();
        MusicPlaybackQueueStore::instance().resetForTests();
    }

    void modeFromCode_data()
    {
        // The column holds a QJsonValue, not a string, so that a missing code and one of the wrong
        // type can be tested too. Whatever is not a known code falls back to single; the number 2
        // is not taken as an enum value.
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<int>("mode");
        QTest::newRow("repeat") << QJsonValue(QStringLiteral("repeat_one")) << int(MusicPlaybackMode::repeatOne);
        QTest::newRow("all") << QJsonValue(QStringLiteral("play_all")) << int(MusicPlaybackMode::playAll);
        QTest::newRow("single") << QJsonValue(QStringLiteral("single")) << int(MusicPlaybackMode::single);
        QTest::newRow("unknown") << QJsonValue(QStringLiteral("shuffle")) << int(MusicPlaybackMode::single);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << int(MusicPlaybackMode::single);
        QTest::newRow("number") << QJsonValue(2) << int(MusicPlaybackMode::single);
    }
    void modeFromCode()
    {
        QFETCH(QJsonValue, code);
        QFETCH(int, mode);
        QCOMPARE(int(musicPlaybackModeFromCode(code)), mode);
        // Writes the mode back as its code and reads it through a whole record, so the writer and
        // the reader must agree on the spelling.
        const MusicStateModel back = MusicStateModel::fromJson(
            QJsonObject{{QStringLiteral("playbackMode"), musicPlaybackModeCode(MusicPlaybackMode(mode))}});
        QCOMPARE(int(back.playbackMode), mode);
    }

    void jsonFormKeepsNeitherFlag()
    {
        MusicStateModel m;
        m.link = QStringLiteral("http://h/a.mp3");
        m.userId = QStringLiteral("u");
        m.paused = true;
        m.startTime = 5;
        // Both flags are set so that their loss shows. They do not travel in the JSON: whoever
        // receives a record has to set them again from the way it arrived.
        m.pausePosition = 7;
        m.isServer = true;
        m.isMeeting = true;
        m.playbackMode = MusicPlaybackMode::playAll;
        const MusicStateModel back = MusicStateModel::fromJson(m.toJson());
        QCOMPARE(back.link, m.link);
        QCOMPARE(back.pausePosition, m.pausePosition);
        QCOMPARE(int(back.playbackMode), int(MusicPlaybackMode::playAll));
        QVERIFY(!back.isServer);
        QVERIFY(!back.isMeeting);
        // A missing start time stays unset and does not become 0, so absence can still be told
        // from a real value.
        QVERIFY(!MusicStateModel::fromJson({}).startTime.has_value());
    }

    // Public events: what is shown, which kind, and what the two kept slots hold afterwards.
    void regularEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("shownLink");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keptLast");
        QTest::newRow("shared") << "music-shared" << QJsonValue(record(QStringLiteral("http://h/a.mp3")))
                                << "http://h/a.mp3" << "MusicLinkInitial" << true;
        QTest::newRow("paused true") << "music-paused" << QJsonValue(record(QStringLiteral("http://h/a.mp3"), true))
                                     << "http://h/a.mp3" << "MusicPaused" << true;
        // In the public room the kind follows the record's paused flag, not the event's name:
        // "music-paused" with paused false is a resume and gives MusicLinkInitial. Meeting events
        // differ, see meetingEvents.
        QTest::newRow("paused false") << "music-paused" << QJsonValue(record(QStringLiteral("http://h/a.mp3"), false))
                                      << "http://h/a.mp3" << "MusicLinkInitial" << true;
        QTest::newRow("seek") << "music-seek" << QJsonValue(record(QStringLiteral("http://h/b.mp3")))
                              << "http://h/b.mp3" << "MusicLinkInitial" << true;
        // An empty address, a missing "link" and a null "link" all mean that the music was closed.
        // Each clears what is shown and the kept record, and still counts as one state change.
        QTest::newRow("empty inner link") << "music-shared" << QJsonValue(record(QString())) << QString()
                                          << "MusicLinkInitial" << false;
        QTest::newRow("no link member") << "music-shared" << QJsonValue(QJsonObject{}) << QString()
                                        << "MusicLinkInitial" << false;
        QTest::newRow("null link") << "music-shared"
                                   << QJsonValue(QJsonObject{{QStringLiteral("link"), QJsonValue::Null}}) << QString()
                                   << "MusicLinkInitial" << false;
    }
    void regularEvents()
    {
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(QString, shownLink);
        QFETCH(QString, kind);
        QFETCH(bool, keptLast);
        Env env;
        // Something shown first, so that a clearing event must remove it.
        env.cubit->setMusicLink(QStringLiteral("http://h/old.mp3"), QStringLiteral("u0"), false, 1, 0, false);
        // Created after the old link is set, so that the count covers the delivered event alone.
        QSignalSpy spy(env.cubit.get(), &DesktopMusicLinkCubit::stateChanged);
        QVERIFY(env.repo->deliver(event, false, payload));
        QCOMPARE(spy.count(), 1);
        // A cleared record has no link or an empty one; value_or makes both compare equal to the
        // empty string in the table.
        QCOMPARE(env.cubit->widgetMusicState().link.value_or(QString()), shownLink);
        QCOMPARE(env.cubit->kindName(), kind);
        QVERIFY(!env.cubit->widgetMusicState().isMeeting);
        QCOMPARE(env.cubit->lastRegularRoomState().has_value(), keptLast);
        // The deferred slot is for events that come in while the meeting window is up. It is not
        // up here, so the event is shown directly and nothing may be left waiting.
        QVERIFY(!env.cubit->deferredRegularRoomState().has_value());
        if (!shownLink.isEmpty())
            QVERIFY(env.cubit->widgetMusicState().isServer);
    }

    void micOffStopsPublicMusicOfAnyOwner()
    {
        Env env;
        QVERIFY(env.repo->deliver(QStringLiteral("music-shared"), false, record(QStringLiteral("http://h/a.mp3"))));
        // The record belongs to "u1" but the event names "other", so the owner must not be
        // compared. The kept record has to go too, or the stopped music could come back when a
        // meeting closes.
        QVERIFY(env.repo->deliver(QStringLiteral("mic-off"), false, QJsonObject{{QStringLiteral("userId"), "other"}}));
        QVERIFY(!env.cubit->widgetMusicState().hasLink());
        QVERIFY(!env.cubit->lastRegularRoomState());
    }

    // While the meeting window is shown public music is only set aside; closing the window shows
    // the newest kept record, at once or at the re-check 450 ms later.
    void setAsideWhileMeetingShown_data()
    {
        // windowStillClosing is the value of meetingUiActive at the moment the resume is
        // requested. When true, nothing may be shown until the re-check.
        QTest::addColumn<bool>("windowStillClosing");
        QTest::addColumn<bool>("paused");
        QTest::newRow("closed at once") << false << false;
        QTest::newRow("closed at once, paused") << false << true;
        QTest::newRow("closed by the re-check") << true << false;
    }
    void setAsideWhileMeetingShown()
    {
        QFETCH(bool, windowStillClosing);
        QFETCH(bool, paused);
        Env env;
        FakeClock clock;
        QVERIFY(env.repo->deliver(QStringLiteral("music-shared"), false, record(QStringLiteral("http://h/a.mp3"))));
        // Suspending empties what is shown but keeps the last public record, so there is something
        // to return to afterwards.
        env.cubit->suspendRegularRoomPlaybackForMeeting();
        QVERIFY(!env.cubit->widgetMusicState().hasLink());
        QCOMPARE(env.cubit->lastRegularRoomState()->link, QStringLiteral("http://h/a.mp3"));

        // From here on a public event goes to the deferred slot without a stateChanged. That slot
        // now holds b.mp3 while the last shown record was a.mp3; b.mp3 is the newer and must win
        // on return.
        RoomSession::instance().meetingUiActive = true;
        QSignalSpy spy(env.cubit.get(), &DesktopMusicLinkCubit::stateChanged);
        QVERIFY(env.repo->deliver(QStringLiteral("music-paused"), false, record(QStringLiteral("http://h/b.mp3"), paused)));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(env.cubit->deferredRegularRoomState()->link, QStringLiteral("http://h/b.mp3"));

        RoomSession::instance().meetingUiActive = windowStillClosing;
        // The delayed re-check runs on the fake clock, so its exact moment can be tested without
        // real waiting.
        env.cubit->resumeAfterMeetingClosed(clock.scheduler());
        QCOMPARE(spy.count(), windowStillClosing ? 0 : 1);
        // The window counts as gone before time moves on; otherwise the re-check would still find
        // it open. With windowStillClosing the signal count stays 0 up to 449 ms and rises at 450
        // ms.
        RoomSession::instance().meetingUiActive = false;
        clock.advance(449);
        QCOMPARE(spy.count(), windowStillClosing ? 0 : 1);
        clock.advance(1);
        // Not an exact count: if the record was shown at once, the re-check may or may not signal
        // again. What matters is the state checked below.
        QVERIFY(spy.count() >= 1);
        QCOMPARE(env.cubit->widgetMusicState().link, QStringLiteral("http://h/b.mp3"));
        QCOMPARE(env.cubit->kindName(), paused ? QStringLiteral("MusicPaused") : QStringLiteral("MusicLinkInitial"));
        QVERIFY(!env.cubit->deferredRegularRoomState());
    }

    void leavingMeetingWithoutPublicMusic()
    {
        Env env;
        RoomSession::instance().setIsMeetingFlagOnly(true);
        QSignalSpy spy(env.cubit.get(), &DesktopMusicLinkCubit::stateChanged);
        env.cubit->resumeRegularRoomPlaybackAfterMeeting();
        QCOMPARE(spy.count(), 0); // nothing of the meeting was shown
        QVERIFY(env.repo->deliver(QStringLiteral("music-shared"), true, record(QStringLiteral("http://h/m.mp3"))));
        QVERIFY(env.cubit->widgetMusicState().isMeeting);
        // No public record was ever kept, so leaving must clear the meeting's music instead of
        // leaving it on show. The two signals are the delivery and this clearing; the first resume
        // call gave none.
        env.cubit->resumeRegularRoomPlaybackAfterMeeting();
        QCOMPARE(spy.count(), 2);
        QVERIFY(!env.cubit->widgetMusicState().hasLink());
        QVERIFY(!env.cubit->widgetMusicState().isMeeting);
    }

    void meetingEvents_data()
    {
        QTest::addColumn<bool>("inMeeting");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("shownLink"); // "-" means unchanged
        QTest::addColumn<QString>("kind");
        QJsonObject noStart = record(QStringLiteral("http://h/m.mp3"));
        // QJsonObject has value semantics, so toObject() gives a copy. The edited inner object
        // must be inserted again or the payload would stay unchanged.
        QJsonObject inner = noStart.value(QStringLiteral("link")).toObject();
        inner.remove(QStringLiteral("startTime"));
        noStart.insert(QStringLiteral("link"), inner);
        QJsonObject textPos = record(QStringLiteral("http://h/m.mp3"));
        inner = textPos.value(QStringLiteral("link")).toObject();
        inner.insert(QStringLiteral("pausePosition"), QStringLiteral("12"));
        textPos.insert(QStringLiteral("link"), inner);
        QTest::newRow("shared") << true << "music-shared" << QJsonValue(record(QStringLiteral("http://h/m.mp3")))
                                << "http://h/m.mp3" << "MusicLinkInitial";
        // A meeting event is dropped when the session is not in a meeting, even if its record is
        // complete.
        QTest::newRow("not in a meeting") << false << "music-shared"
                                          << QJsonValue(record(QStringLiteral("http://h/m.mp3"))) << "-" << "";
        // Here the event's name decides the kind: "music-paused" gives MusicPaused although the
        // record says paused false. The same payload in the public room gives MusicLinkInitial.
        QTest::newRow("paused false still MusicPaused")
            << true << "music-paused" << QJsonValue(record(QStringLiteral("http://h/m.mp3"), false)) << "http://h/m.mp3"
            << "MusicPaused";
        // Meeting records are checked as a whole: with the start time missing or the position sent
        // as text, the event is ignored and the current music stays.
        QTest::newRow("missing startTime") << true << "music-shared" << QJsonValue(noStart) << "-" << "";
        QTest::newRow("position as text") << true << "music-seek" << QJsonValue(textPos) << "-" << "";
        // A missing link means "closed" only for "music-shared". A seek without one carries
        // nothing to apply and leaves the state alone, as the next row shows.
        QTest::newRow("no link clears") << true << "music-shared" << QJsonValue(QJsonObject{}) << "" << "MusicLinkInitial";
        QTest::newRow("seek without link ignored") << true << "music-seek" << QJsonValue(QJsonObject{}) << "-" << "";
        QTest::newRow("mic-off") << true << "mic-off" << QJsonValue() << "" << "MusicLinkInitial";
    }
    void meetingEvents()
    {
        QFETCH(bool, inMeeting);
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(QString, shownLink);
        QFETCH(QString, kind);
        Env env;
        RoomSession::instance().setIsMeetingFlagOnly(inMeeting);
        // A public record is on show first, so that an ignored event can be told from one that
        // clears: ignored leaves public.mp3 in place, cleared leaves an empty link.
        env.cubit->setMusicLink(QStringLiteral("http://h/public.mp3"), QStringLiteral("u0"), false, 1, 0, false);
        QSignalSpy spy(env.cubit.get(), &DesktopMusicLinkCubit::stateChanged);
        QVERIFY(env.repo->deliver(event, true, payload));
        if (shownLink == QLatin1String("-")) {
            QCOMPARE(spy.count(), 0);
            QCOMPARE(env.cubit->widgetMusicState().link, QStringLiteral("http://h/public.mp3"));
            return;
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(env.cubit->widgetMusicState().link.value_or(QString()), shownLink);
        // Holds for the clearing rows as well: the empty record left by a meeting event is still
        // marked as the meeting's.
        QVERIFY(env.cubit->widgetMusicState().isMeeting);
        QCOMPARE(env.cubit->kindName(), kind);
    }

    // Pause and resume of a server record are requests only; a local record changes at once.
    void pauseAndResume_data()
    {
        QTest::addColumn<bool>("isServer");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("isMeeting");
        QTest::newRow("server pause") << true << true << false;
        QTest::newRow("server resume, meeting") << true << false << true;
        QTest::newRow("local pause") << false << true << false;
        QTest::newRow("local resume") << false << false << false;
    }
    void pauseAndResume()
    {
        QFETCH(bool, isServer);
        QFETCH(bool, pause);
        QFETCH(bool, isMeeting);
        Env env;
        if (isServer) {
            // The record starts in the state opposite to the one requested, so a cubit that
            // changed it locally would be caught by the comparison with "before".
            env.cubit->setMusicLink(QStringLiteral("http://h/a.mp3"), QStringLiteral("u1"), !pause, 10, 20, isMeeting);
        } else {
            // A record read from JSON is not the server's.
            QVERIFY(env.repo->deliver(QStringLiteral("music-shared"), false, record(QStringLiteral("http://h/a.mp3"))));
            // Closing leaves an empty record that is not the server's, which is the local case
            // needed here. Closing a server record sends a request of its own, so the list is
            // emptied to let the check below see only pause or resume.
            env.cubit->closeMusic(false);
            env.repo->sent.clear();
        }
        const MusicStateModel before = env.cubit->widgetMusicState();
        pause ? env.cubit->pauseMusic(61234, isMeeting) : env.cubit->resumeMusic(61234, isMeeting);
        if (isServer) {
            QCOMPARE(env.repo->sent.size(), 1);
            QCOMPARE(env.repo->sent[0].event, QStringLiteral("pause-music"));
            QCOMPARE(env.repo->sent[0].isMeeting, isMeeting);
            // Pause and resume use the same "pause-music" event; only the paused member tells them
            // apart. The position passed in goes out unchanged.
            QCOMPARE(env.repo->sent[0].payload.toObject(),
                     (QJsonObject{{QStringLiteral("pausePosition"), 61234}, {QStringLiteral("paused"), pause}}));
            // The shown record must not move yet, since it changes when the server's event comes
            // back.
            QCOMPARE(env.cubit->widgetMusicState(), before);
        } else {
            QVERIFY(env.repo->sent.isEmpty());
            // Without a server record nothing is sent, and the flag and the position are written
            // straight into the state, even though it has no link.
            QCOMPARE(env.cubit->widgetMusicState().paused, std::optional<bool>(pause));
            QCOMPARE(env.cubit->widgetMusicState().pausePosition, std::optional<qint64>(61234));
        }
    }

    void closeMusic_data()
    {
        QTest::addColumn<bool>("isServer");
        QTest::newRow("server record") << true;
        QTest::newRow("cleared record") << false;
    }
    void closeMusic()
    {
        QFETCH(bool, isServer);
        Env env;
        auto& store = MusicPlaybackQueueStore::instance();
        // The queue belongs to "u1", the same user as the server record below. In the other row
        // the record is empty and names no owner, so closing must not touch this queue.
        store.configure(false, QStringLiteral("u1"),
                        MusicSelectionResult(QStringLiteral("/m/a.mp3"), MusicPlaybackMode::repeatOne, {}, 0));
        if (isServer)
            env.cubit->setMusicLink(QStringLiteral("http://h/a.mp3"), QStringLiteral("u1"), false, 10, 0, false);
        env.cubit->closeMusic(false);
        if (isServer) {
            QCOMPARE(env.repo->sent.size(), 1);
            QCOMPARE(env.repo->sent[0].event, QStringLiteral("share-music"));
            // There is no separate close request: closing is a share with an empty link and no
            // other members.
            QCOMPARE(env.repo->sent[0].payload.toObject(), (QJsonObject{{QStringLiteral("link"), QString()}}));
            QVERIFY(!store.sessionFor(false, QStringLiteral("u1")));
        } else {
            QVERIFY(env.repo->sent.isEmpty());
            QVERIFY(store.sessionFor(false, QStringLiteral("u1"))); // another owner's queue stays
        }
        // Unlike pause and resume, closing takes effect locally at once, without waiting for the
        // server's answer.
        QVERIFY(!env.cubit->widgetMusicState().hasLink());
        QVERIFY(!env.cubit->lastRegularRoomState());
    }

    void selection_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("playlist");
        QTest::addColumn<int>("selected");
        // The path is "x" in all rows. Index 3 is valid for the four entries given, so it is kept
        // although the list shrinks to two. selectedIndex can therefore lie beyond playlist, and
        // whoever uses it has to clamp it.
        QTest::newRow("repeats dropped, index kept") << QStringList{"a", "a", "a", "x"} << 3 << QStringList{"a", "x"} << 3;
        QTest::newRow("blank dropped, path put first")
            << QStringList{"a", "  ", "a", "b"} << 9 << QStringList{"x", "a", "b"} << 0;
        QTest::newRow("index out of range finds path") << QStringList{"a", "x", "b"} << -1 << QStringList{"a", "x", "b"} << 1;
        // Blank entries are dropped, but others are not trimmed, as a leading space can be part of
        // a file name. Index 0 is valid and stays, even though the path "x" stands at 1.
        QTest::newRow("entries kept untrimmed") << QStringList{" a", "x"} << 0 << QStringList{" a", "x"} << 0;
    }
    void selection()
    {
        QFETCH(QStringList, given);
        QFETCH(int, index);
        QFETCH(QStringList, playlist);
        QFETCH(int, selected);
        const MusicSelectionResult r(QStringLiteral("x"), MusicPlaybackMode::playAll, given, index);
        QCOMPARE(r.playlist, playlist);
        QCOMPARE(r.selectedIndex, selected);
    }

    void configureQueue()
    {
        auto& store = MusicPlaybackQueueStore::instance();
        const MusicSelectionResult pick(QStringLiteral("x"), MusicPlaybackMode::playAll, {"a", "a", "a", "x"}, 3);
        MusicPlaybackQueueSession* s = store.configure(false, QStringLiteral("u1"), pick);
        QVERIFY(s);
        // Ids start at 1 after a reset, and each successful configure takes the next one, so a
        // replaced queue can be told from its successor.
        QCOMPARE(s->queueSessionId, 1);
        // The pick carries index 3 for a playlist of two, so it is cut to the last valid index, 1,
        // which is "x".
        QCOMPARE(s->currentIndex, 1); // clamped to the normalised list
        QCOMPARE(s->pathAt(s->currentIndex), QStringLiteral("x"));

        s = store.configure(false, QStringLiteral("u1"),
                            MusicSelectionResult(QStringLiteral("x"), MusicPlaybackMode::repeatOne, {"a", "x"}, 1));
        QCOMPARE(s->queueSessionId, 2);
        // Repeating one track needs no list: the queue shrinks to the chosen path and the index
        // goes from 1 to 0 with it.
        QCOMPARE(s->playlist, QStringList{"x"});
        QCOMPARE(s->currentIndex, 0);

        // A session answers only to the user and the kind of room it was made for; a different
        // user or the meeting gets nothing.
        QVERIFY(!store.sessionFor(false, QStringLiteral("u2")));
        QVERIFY(!store.sessionFor(true, QStringLiteral("u1")));
        // Clearing obeys the same match, so a call for the meeting or with an empty user leaves
        // the public queue of "u1" alone.
        store.clearFor(true, QStringLiteral("u1"));
        QVERIFY(store.sessionFor(false, QStringLiteral("u1")));
        store.clearFor(false, QString());
        QVERIFY(store.sessionFor(false, QStringLiteral("u1")));

        // An empty user is refused with a null result, yet the old session is dropped as well, so
        // a failed configure does not leave the earlier queue running.
        QVERIFY(!store.configure(false, QString(), pick));
        QVERIFY(!store.sessionFor(false, QStringLiteral("u1")));
        // The id is 3, not 4, because the refused call used none up.
        QCOMPARE(store.configure(false, QStringLiteral("u2"), pick)->queueSessionId, 3);
    }

    void nextAndPathAt_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("next");
        // The next index wraps to 0 after the last entry, so a queue of one repeats itself. An
        // empty list also gives 0.
        QTest::newRow("one item") << 1 << 0 << 0;
        QTest::newRow("last of five") << 5 << 4 << 0;
        QTest::newRow("third of five") << 5 << 2 << 3;
        QTest::newRow("empty") << 0 << 0 << 0;
    }
    void nextAndPathAt()
    {
        QFETCH(int, length);
        QFETCH(int, current);
        QFETCH(int, next);
        MusicPlaybackQueueSession s;
        for (int i = 0; i < length; ++i)
            s.playlist.append(QString::number(i));
        s.currentIndex = current;
        QCOMPARE(s.nextIndex(), next);
        // Positions just outside either end give no path. With the empty list, length is 0, so
        // this also covers the 0 that nextIndex() returned: callers must check the path before
        // using it.
        QVERIFY(!s.pathAt(-1));
        QVERIFY(!s.pathAt(length));
    }

    void listAudioFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The files stay empty, so the extension alone decides. The names cover upper and mixed
        // case, a foreign extension and none at all, and they are not created in order, so that
        // sorting is tested too.
        for (const char* name : {"b.MP3", "a.ogg", "notes.txt", "cover", "c.Opus"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A directory with a music extension must not be listed as a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("d.mp3")));
        QCOMPARE(listAudioFilesInDirectory(dir.path()),
                 (QStringList{dir.filePath("a.ogg"), dir.filePath("b.MP3"), dir.filePath("c.Opus")}));
        // A folder that does not exist gives an empty list, just like a folder without music.
        QVERIFY(listAudioFilesInDirectory(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

// No widget is created here, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TstMusicState)
#include "tst_music_state.moc"
