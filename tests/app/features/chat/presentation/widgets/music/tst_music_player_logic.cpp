// The floating music player's logic with a fake player, a fake clock and fake uploads: where
// playback starts, what updates do, and the owner's play-all sequencing.

#include "fake_music_env.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include <QtTest/QtTest>

namespace {

// The id that the currentUserId hook reports for the local user. A record owned by kMe puts the
// rig in the owner's seat, and any other owner makes it a plain member.
const QString kMe = QStringLiteral("me");

// Builds a room record field by field. The defaults describe a running song in single mode owned
// by somebody else, so a test names only what it cares about. A startTime of std::nullopt and one
// of 0 are different inputs, and startPosition covers both.
MusicStateModel rec(const QString& link, std::optional<qint64> startTime, qint64 pausePosition = 0,
                    bool paused = false, MusicPlaybackMode mode = MusicPlaybackMode::single,
                    const QString& owner = QStringLiteral("other"))
{
    MusicStateModel m;
    m.link = link;
    m.userId = owner;
    m.paused = paused;
    m.startTime = startTime;
    m.pausePosition = pausePosition;
    m.isServer = true;
    m.playbackMode = mode;
    return m;
}

// A captured upload request. The done callback is kept and not called, so the test decides when
// the upload ends, with what result, or that it never ends.
struct Upload {
    QString path;
    MusicFloatingController::UploadDone done;
};

// One player with everything it talks to.
struct Rig {
    // Both the now hook and the scheduler come from this clock, so delayed work runs only when a
    // test calls advance(), and limits can be checked to the millisecond.
    FakeClock clock;
    std::shared_ptr<FakeChatRepo> repo = std::make_shared<FakeChatRepo>();
    // The cubit and its ServiceManager share the one fake repository, so whatever either of them
    // sends ends up in repo->sent.
    std::shared_ptr<DesktopMusicLinkCubit> cubit =
        std::make_shared<DesktopMusicLinkCubit>(repo, std::make_shared<ServiceManager>(repo));
    // Borrowed pointer: start() hands ownership to the controller, so this dangles once the
    // controller is reset. It is null before start().
    FakeMusicPlayer* player = nullptr;
    std::unique_ptr<MusicFloatingController> controller;
    // Playlist uploads that are still open, oldest first. An entry leaves only through
    // finishUpload(), so the size also tells how many are running.
    QList<Upload> uploads;
    QList<QJsonObject> shared;
    QList<QPair<QString, double>> levels;
    QStringList lines;
    // The speakerQueue hook returns the present content of this list at each call. Changing it
    // notifies nobody; the controller sees the change when it next asks.
    QStringList speakers;
    // Read at each hook call, so it may change after start(). A missing token can take two forms,
    // and tests use both: no value at all after reset(), or a value holding an empty string.
    std::optional<QString> token = QStringLiteral("tok");
    // Set this before start(), which uses it to decide whether the shareMusic hook exists at all.
    bool haveServiceManager = true;
    // The search button's picker and its uploads (with the token each was given), and the notices.
    QList<std::function<void(const std::optional<MusicSelectionResult>&)>> picks;
    // Uploads started by the search button arrive through a different hook than the playlist ones
    // and are kept apart, so a test can tell which path asked for a file.
    QList<QPair<Upload, QString>> searchUploads;
    QStringList toasts;

    // The player logs and reports while it is disposed, into the lists above.
    ~Rig() { controller.reset(); }

    // Builds the controller with every hook bound to this rig. The lambdas capture this, so the
    // rig has to stay where it is and outlive the controller. The first load is requested during
    // construction; nothing plays until the test calls player->finishLoad().
    void start(const MusicStateModel& record, bool speakerOff = false)
    {
        auto fake = std::make_unique<FakeMusicPlayer>();
        // Taken before the unique_ptr is moved into the controller on the last line, because
        // afterwards the local pointer is empty.
        player = fake.get();
        MusicFloatingController::Hooks h;
        h.now = [this] { return clock.nowMs; };
        h.after = clock.scheduler();
        h.currentUserId = [](bool) { return std::optional<QString>(kMe); };
        h.currentUsername = [](bool) { return std::optional<QString>(QStringLiteral("meName")); };
        h.currentToken = [this](bool) { return token; };
        h.speakerQueue = [this](bool) { return speakers; };
        // Derives a name from the id, so a test can see whose name was looked up: id u7 gives
        // u7Name.
        h.usernameOf = [](bool, const QString& id) { return std::optional<QString>(id + QStringLiteral("Name")); };
        h.upload = [this](const QString& path, const QString&, const QVariantMap&,
                          MusicFloatingController::UploadDone done) { uploads.append({path, std::move(done)}); };
        // The payload is stored as sent, which lets tests compare the whole object and notice an
        // extra or missing key.
        h.shareMusic = [this](const QJsonObject& payload, bool) {
            if (haveServiceManager)
                shared.append(payload);
        };
        // A missing service manager is shown to the controller as an empty hook, not as one that
        // does nothing, so the controller has to test the hook before calling it.
        if (!haveServiceManager)
            h.shareMusic = nullptr;
        h.volumeChange = [this](const QString& who, double level) { levels.append({who, level}); };
        h.log = [this](const QString& line) { lines.append(line); };
        // Opening the picker only stores the callback. The test answers it later with a selection,
        // or with std::nullopt for a closed picker.
        h.pickSong = [this](std::function<void(const std::optional<MusicSelectionResult>&)> done) {
            picks.append(std::move(done));
        };
        // Unlike the upload hook, this one is handed the token by the controller, so it is
        // recorded next to the request and can be checked.
        h.uploadWithProgress = [this](const QString& path, const QString& tok, const QVariantMap&,
                                      MusicFloatingController::UploadDone done) {
            searchUploads.append({Upload{path, std::move(done)}, tok});
        };
        h.toast = [this](const QString& text) { toasts.append(text); };
        controller = std::make_unique<MusicFloatingController>(std::move(fake), cubit, std::move(h), record, speakerOff);
    }
    // Ends the oldest open upload with success. At least one must be open, since takeFirst() needs
    // a non-empty list. The entry is removed before its callback runs, so an upload started from
    // inside the callback is appended to a consistent list.
    void finishUpload(const QString& url)
    {
        Upload u = uploads.takeFirst();
        u.done(Result<QString>::success(url));
    }
    // Matches a part of a line, so a test does not depend on any prefix or detail around the text
    // it looks for.
    bool logged(const QString& text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    }
};

// Puts a play-all queue for kMe into the shared store, replacing an earlier one. The selected
// index also picks the current file, so path and index always agree. The session returned belongs
// to the store. Call it before finishLoad(), because the upload of the next file starts when the
// track begins.
MusicPlaybackQueueSession* configureQueue(const QStringList& files, int selected = 0)
{
    return MusicPlaybackQueueStore::instance().configure(
        false, kMe, MusicSelectionResult(files.value(selected), MusicPlaybackMode::playAll, files, selected));
}

} // namespace

// Makes the record usable as a test data column in updates_data(). The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MusicStateModel)

class TstMusicPlayerLogic : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row. The room session
    // and the queue store are process-wide, so without the reset a queue from one row would still
    // be there in the next.
    void init()
    {
        RoomSession::resetForTests();
        MusicPlaybackQueueStore::instance().resetForTests();
    }

    // Valid positions run from 0 up to, but not including, the duration. With 10000 ms, 9999 stays
    // and 10000 becomes 0. Only repeat-one wraps: 25000 % 10000 = 5000, while play-all gives 0 for
    // the same input. Without a duration there is no upper limit, so 25000 passes unchanged.
    void safePosition_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("duration"); // 0: unknown
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("expected");
        const int single = int(MusicPlaybackMode::single), one = int(MusicPlaybackMode::repeatOne),
                  all = int(MusicPlaybackMode::playAll);
        QTest::newRow("negative") << single << qint64(10000) << qint64(-5) << qint64(0);
        QTest::newRow("inside") << single << qint64(10000) << qint64(9999) << qint64(9999);
        QTest::newRow("at the end") << single << qint64(10000) << qint64(10000) << qint64(0);
        QTest::newRow("play-all past the end") << all << qint64(10000) << qint64(25000) << qint64(0);
        QTest::newRow("repeat wraps") << one << qint64(10000) << qint64(25000) << qint64(5000);
        QTest::newRow("unknown duration") << single << qint64(0) << qint64(25000) << qint64(25000);
    }
    void safePosition()
    {
        QFETCH(int, mode);
        QFETCH(qint64, duration);
        QFETCH(qint64, ms);
        QFETCH(qint64, expected);
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), 0, 0, false, MusicPlaybackMode(mode)));
        // A duration of 0 in the table becomes std::nullopt here, so the player reports no length
        // instead of a length of zero.
        rig.player->finishLoad(std::nullopt, duration > 0 ? std::optional<qint64>(duration) : std::nullopt);
        QCOMPARE(rig.controller->_safePlaybackPosition(ms), expected);
    }

    // Where a member who opens the room starts: the record's position plus the time since its
    // start, wrapped or restarted past the end; from the start without a start time.
    void startPosition_data()
    {
        QTest::addColumn<qint64>("startAgo"); // -1: no startTime, -2: startTime 0
        QTest::addColumn<qint64>("pausePosition");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("seek"); // -1: no seek
        QTest::addColumn<bool>("plays");
        const int single = int(MusicPlaybackMode::single), one = int(MusicPlaybackMode::repeatOne);
        // Position 2000 plus 5000 ms since the start gives 7000. The paused row below has the same
        // times but stays at 2000, because time does not count while paused.
        QTest::newRow("running") << qint64(5000) << qint64(2000) << false << single << qint64(7000) << true;
        QTest::newRow("paused") << qint64(5000) << qint64(2000) << true << single << qint64(2000) << false;
        // 2000 + 60000 = 62000 lies past the 58000 ms file, so single mode restarts at 0. In the
        // next row repeat-one wraps instead: 62000 % 58000 = 4000.
        QTest::newRow("past the end") << qint64(60000) << qint64(2000) << false << single << qint64(0) << true;
        QTest::newRow("past the end, repeat") << qint64(60000) << qint64(2000) << false << one << qint64(4000) << true;
        // Without a start time the pause position and even the paused flag are ignored: no seek,
        // and the song plays. The next row shows that a start time of 0 counts as having none.
        QTest::newRow("no start time") << qint64(-1) << qint64(2000) << true << single << qint64(-1) << true;
        QTest::newRow("start time 0") << qint64(-2) << qint64(2000) << false << single << qint64(-1) << true;
    }
    void startPosition()
    {
        QFETCH(qint64, startAgo);
        QFETCH(qint64, pausePosition);
        QFETCH(bool, paused);
        QFETCH(int, mode);
        QFETCH(qint64, seek);
        QFETCH(bool, plays);
        Rig rig;
        std::optional<qint64> start;
        // Turns the table's markers into the optional: -1 leaves it empty, -2 stores 0, and other
        // values become a time that many milliseconds before the fake now.
        if (startAgo >= 0)
            start = rig.clock.nowMs - startAgo;
        else if (startAgo == -2)
            start = 0;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), start, pausePosition, paused, MusicPlaybackMode(mode)));
        QCOMPARE(rig.player->loads.size(), 1);
        QCOMPARE(rig.player->loads[0].url, QStringLiteral("http://h/a.mp3"));
        QVERIFY(rig.player->calls.isEmpty()); // nothing before the file is there
        // The length is shorter than the 60000 ms that the two past-the-end rows let go by, which
        // is what brings them over the end.
        rig.player->finishLoad(std::nullopt, 58000);
        // The whole list is compared, so a second seek fails the row just as a wrong one does, and
        // -1 demands that there was no seek at all.
        QCOMPARE(rig.player->seeks, seek >= 0 ? QList<qint64>{seek} : QList<qint64>{});
        QCOMPARE(rig.player->calls.contains(QStringLiteral("play")), plays);
        QCOMPARE(rig.player->calls.contains(QStringLiteral("loop:1")), mode == int(MusicPlaybackMode::repeatOne));
        QCOMPARE(rig.controller->isPlayingFlag(), plays);
        QVERIFY(rig.controller->isInit());
    }

    // Records that arrive during the first load are held; the newest one is read when it ends.
    void pendingDuringFirstLoad()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs - 1000, 0));
        // The held record differs in position and in the paused flag, so the result shows which
        // one was read: the first record would seek to 1000 and play, this one seeks to 4000 and
        // stays paused.
        rig.controller->update(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs - 1000, 4000, true));
        QVERIFY(rig.controller->hasPendingState());
        QVERIFY(!rig.controller->isInit());
        QVERIFY(rig.player->calls.isEmpty());
        rig.player->finishLoad(std::nullopt, 60000);
        QVERIFY(!rig.controller->hasPendingState());
        QCOMPARE(rig.player->seeks, QList<qint64>{4000});
        QVERIFY(!rig.player->calls.contains(QStringLiteral("play")));
        // A finished load leaves the list, so 0 means that the held record, which has the same
        // link, did not ask for the file again.
        QCOMPARE(rig.player->loads.size(), 0);
    }

    // A new link that arrived during the first load is loaded once the first load ends.
    void newLinkDuringFirstLoadIsNotLost()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs, 0));
        rig.controller->update(rec(QStringLiteral("http://h/b.mp3"), rig.clock.nowMs, 0));
        rig.player->finishLoad(std::nullopt, 60000);
        // The load of a.mp3 has just left the list, so the single entry is the new request for
        // b.mp3.
        QCOMPARE(rig.player->loads.size(), 1);
        QCOMPARE(rig.player->loads[0].url, QStringLiteral("http://h/b.mp3"));
        QCOMPARE(rig.controller->currentUrl(), QStringLiteral("http://h/b.mp3"));
    }

    void updates_data()
    {
        QTest::addColumn<MusicStateModel>("next");
        QTest::addColumn<QList<qint64>>("seeks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("loaded");
        // Written out because no rig exists while the table is built. With a fake clock that
        // starts at 1,700,000,000,000 this is the start time of the record that updates() begins
        // with, so rows using plain t leave the start time unchanged.
        const qint64 t = 1'700'000'000'000 - 1000;
        // Each row is compared with a song that runs from position 1000. Here only the start time
        // moves, by 9 seconds, and the player must not jump.
        QTest::newRow("start time alone") << rec(QStringLiteral("http://h/a.mp3"), t - 9000, 1000) << QList<qint64>{}
                                          << QStringList{} << QString();
        QTest::newRow("paused") << rec(QStringLiteral("http://h/a.mp3"), t, 3000, true) << QList<qint64>{3000}
                                << QStringList{"pause"} << QString();
        // A changed position is taken as it stands. The seek goes to 8000, without adding the
        // second since the start time, which would give 9000.
        QTest::newRow("new position while playing") << rec(QStringLiteral("http://h/a.mp3"), t, 8000)
                                                    << QList<qint64>{8000} << QStringList{} << QString();
        QTest::newRow("mode") << rec(QStringLiteral("http://h/a.mp3"), t, 1000, false, MusicPlaybackMode::repeatOne)
                              << QList<qint64>{} << QStringList{"loop:1"} << QString();
        // An empty record means that the music was closed: looping is switched off first, then the
        // player stops, and no file is loaded.
        QTest::newRow("closed") << MusicStateModel::empty() << QList<qint64>{} << QStringList{"loop:0", "stop"}
                                << QString();
        // The new file starts at its pause position; its start time is not used.
        QTest::newRow("new link, paused") << rec(QStringLiteral("http://h/b.mp3"), t - 99000, 1500, true)
                                          << QList<qint64>{1500} << QStringList{"loop:0", "pause"} << "http://h/b.mp3";
        // The start time lies 100 seconds back, yet the expected seek is 1500. Adding the elapsed
        // time would give 101500, which is past the end of the file.
        QTest::newRow("new link") << rec(QStringLiteral("http://h/b.mp3"), t - 99000, 1500) << QList<qint64>{1500}
                                  << QStringList{"loop:0"} << "http://h/b.mp3";
    }
    void updates()
    {
        QFETCH(MusicStateModel, next);
        QFETCH(QList<qint64>, seeks);
        QFETCH(QStringList, calls);
        QFETCH(QString, loaded);
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs - 1000, 1000));
        rig.player->finishLoad(std::nullopt, 60000);
        // Drops what the first load caused, so the lists compared below hold only the effects of
        // the update.
        rig.player->seeks.clear();
        rig.player->calls.clear();
        rig.controller->update(next);
        // Rows with a new link need their second load finished before comparing, because the seek
        // is made only once the file is there. In the other rows an empty list proves that the
        // file was kept.
        if (!loaded.isEmpty()) {
            QCOMPARE(rig.player->loads.size(), 1);
            QCOMPARE(rig.player->loads[0].url, loaded);
            rig.player->finishLoad(std::nullopt, 60000);
        } else {
            QCOMPARE(rig.player->loads.size(), 0);
        }
        // Both comparisons cover order and completeness, so an unexpected play or pause fails a
        // row as well.
        QCOMPARE(rig.player->seeks, seeks);
        QCOMPARE(rig.player->calls, calls);
    }

    // The song is loaded paused at 2000 and then resumed by a record with another position.
    // Playing alone is not enough: the last seek must be 2600, or this member would continue from
    // the old spot.
    void resumeAfterPauseSeeksAndPlays()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs - 1000, 2000, true));
        rig.player->finishLoad(std::nullopt, 60000);
        QVERIFY(!rig.player->isPlaying);
        rig.controller->update(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs, 2600, false));
        QVERIFY(rig.player->isPlaying);
        QCOMPARE(rig.player->seeks.last(), 2600);
    }

    void speakerVolume_data()
    {
        QTest::addColumn<bool>("speakerOff");
        QTest::addColumn<bool>("onMic");
        QTest::addColumn<double>("volume");
        QTest::newRow("speaker on") << false << false << 1.0;
        QTest::newRow("speaker off, listener") << true << false << 0.0;
        QTest::newRow("speaker off, on the microphone") << true << true << 1.0;
    }
    void speakerVolume()
    {
        QFETCH(bool, speakerOff);
        QFETCH(bool, onMic);
        QFETCH(double, volume);
        Rig rig;
        // Filled before start(), so the first volume decision after the load already sees the user
        // on the microphone.
        if (onMic)
            rig.speakers = QStringList{kMe};
        rig.start(rec(QStringLiteral("http://h/a.mp3"), 0), speakerOff);
        rig.player->finishLoad(std::nullopt, 60000);
        QCOMPARE(rig.player->vol, volume);
        // Coming onto the microphone with the speaker off brings the music back.
        rig.speakers = QStringList{kMe};
        // Changing the list alone tells the controller nothing; this call makes it ask again. In
        // the listener row the volume goes from 0.0 to 1.0 although the speaker is still off.
        rig.controller->setSpeakerOff(true);
        QCOMPARE(rig.player->vol, 1.0);
    }

    void ownerPauseTap()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), rig.clock.nowMs - 3000, 0, false, MusicPlaybackMode::single, kMe));
        // start() gives the record to the controller only, so the cubit is told about the same
        // song and owner before the taps.
        rig.cubit->setMusicLink(QStringLiteral("http://h/a.mp3"), kMe, false, rig.clock.nowMs - 3000, 0, false);
        rig.player->finishLoad(std::nullopt, 60000);
        QVERIFY(rig.controller->hasControl());
        // The pause event must carry the position of the player at the moment of the tap, so this
        // value comes back as pausePosition. The record would suggest 3000, the time since its
        // start.
        rig.player->position = 3210;
        rig.controller->playPauseTapped();
        QVERIFY(!rig.player->isPlaying);
        QVERIFY(!rig.controller->isPlayingFlag());
        QCOMPARE(rig.repo->sent.size(), 1);
        QCOMPARE(rig.repo->sent[0].event, QStringLiteral("pause-music"));
        QCOMPARE(rig.repo->sent[0].payload.toObject(),
                 (QJsonObject{{QStringLiteral("pausePosition"), 3210}, {QStringLiteral("paused"), true}}));
        // The second tap reverses the first: the player runs again and a second event goes out
        // with paused set to false.
        rig.controller->playPauseTapped();
        QVERIFY(rig.player->isPlaying);
        QCOMPARE(rig.repo->sent[1].payload.toObject().value(QStringLiteral("paused")), QJsonValue(false));
    }

    // The owner's avatar pulses every 300 ms while the music plays and falls silent when it stops.
    void ownerPulse()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/a.mp3"), 0, 0, false, MusicPlaybackMode::single, QStringLiteral("u7")));
        rig.player->finishLoad(std::nullopt, 60000);
        // The first level is sent as soon as playback begins, without waiting for the timer. The
        // lookup by value() yields a default pair if the list is empty, so the test fails instead
        // of crashing.
        QCOMPARE(rig.levels.value(0), qMakePair(QStringLiteral("u7Name"), 0.5));
        rig.levels.clear();
        // Three steps of 300 ms alternate from the 0.5 already sent: 0.0, then 0.5, then 0.0.
        rig.clock.advance(900);
        QCOMPARE(rig.levels.size(), 3);
        QCOMPARE(rig.levels[0].second, 0.0);
        QCOMPARE(rig.levels[1].second, 0.5);
        // Paused on the player itself, not through a tap, so the pulse has to follow the player's
        // own state. A further 3000 ms would make ten more steps if the timer were still running.
        rig.player->pause();
        QCOMPARE(rig.levels.last().second, 0.0);
        const int after = int(rig.levels.size());
        rig.clock.advance(3000);
        QCOMPARE(int(rig.levels.size()), after);
    }

    // Play-all: the next file uploads while a track plays and is shared one second after the end.
    void playAllAdvances_data()
    {
        // The next index is (current + 1) % files: 0 of 3 goes to 1, 2 of 3 goes to 0, and with
        // one file (0 + 1) % 1 stays at 0, so the same file is uploaded again.
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<QString>("nextPath");
        QTest::newRow("middle") << 3 << 0 << "/m/1.mp3";
        QTest::newRow("last wraps to first") << 3 << 2 << "/m/0.mp3";
        QTest::newRow("one file re-shares itself") << 1 << 0 << "/m/0.mp3";
    }
    void playAllAdvances()
    {
        QFETCH(int, files);
        QFETCH(int, startIndex);
        QFETCH(QString, nextPath);
        QStringList list;
        for (int i = 0; i < files; ++i)
            list.append(QStringLiteral("/m/%1.mp3").arg(i));
        configureQueue(list, startIndex);
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/cur.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::playAll, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        QCOMPARE(rig.uploads.size(), 1);
        QCOMPARE(rig.uploads[0].path, nextPath);
        // The upload ends before the track does, so the one-second delay after completion is all
        // that is left to wait for.
        rig.finishUpload(QStringLiteral("http://h/next.mp3"));
        rig.player->complete();
        // Stops one millisecond short of the delay; the next step of 1 ms completes it. Together
        // they fix the delay at exactly 1000 ms.
        rig.clock.advance(999);
        QVERIFY(rig.shared.isEmpty());
        rig.clock.advance(1);
        QCOMPARE(rig.shared.size(), 1);
        QCOMPARE(rig.shared[0], (QJsonObject{{QStringLiteral("link"), QStringLiteral("http://h/next.mp3")},
                                             {QStringLiteral("playbackMode"), QStringLiteral("play_all")}}));
        auto* s = MusicPlaybackQueueStore::instance().sessionFor(false, kMe);
        // The queue has already moved on when the track is shared, but the advancing mark stays
        // until a record with the new link arrives.
        QCOMPARE(s->currentIndex, list.indexOf(nextPath));
        QVERIFY(s->isAdvancing);
        // The server shows the new track: the next round starts and the advancing mark is lifted.
        rig.controller->update(rec(QStringLiteral("http://h/next.mp3"), rig.clock.nowMs, 0, false,
                                   MusicPlaybackMode::playAll, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        QVERIFY(!s->isAdvancing);
        QCOMPARE(rig.uploads.size(), 1);
        // The following upload shows that the queue goes on from its new place. In the middle row
        // it moved to index 1, so (1 + 1) % 3 asks for /m/2.mp3.
        QCOMPARE(rig.uploads[0].path, list.value((list.indexOf(nextPath) + 1) % files));
    }

    void twoCompletionsAdvanceOnce()
    {
        configureQueue({QStringLiteral("/m/0.mp3"), QStringLiteral("/m/1.mp3")});
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/cur.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::playAll, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        rig.finishUpload(QStringLiteral("http://h/next.mp3"));
        rig.player->complete();
        rig.player->complete();
        // Covers the 1000 ms delay and the 5000 ms guard after the share, so the advancing mark no
        // longer holds anything back when the third completion comes. That one is refused because
        // this track has already advanced the queue.
        rig.clock.advance(6000);
        QCOMPARE(rig.shared.size(), 1);
        rig.player->complete(); // the same track again, still the same queue
        rig.clock.advance(6000);
        QCOMPARE(rig.shared.size(), 1);
    }

    // The end comes while the advance upload runs: sharing waits for it in 250 ms steps, for 30 s
    // at most; the 5 s guard lifts the advancing mark when the server never shows the new track.
    void advanceWaitsForUpload_data()
    {
        QTest::addColumn<int>("readyAfterMs"); // -1: never
        QTest::newRow("ready after 2 s") << 2000;
        // The waiting starts 1000 ms after the end and checks every 250 ms. An upload that ends
        // after 29900 ms of waiting is picked up by the check at 30000, the last one.
        QTest::newRow("ready just before giving up") << 29900;
        QTest::newRow("never ready") << -1;
    }
    void advanceWaitsForUpload()
    {
        QFETCH(int, readyAfterMs);
        configureQueue({QStringLiteral("/m/0.mp3"), QStringLiteral("/m/1.mp3")});
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/cur.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::playAll, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        QCOMPARE(rig.uploads.size(), 1);
        // The track ends while its successor is still uploading, so there is no link to share when
        // the one-second delay is over.
        rig.player->complete();
        rig.clock.advance(1000);
        auto* s = MusicPlaybackQueueStore::instance().sessionFor(false, kMe);
        QVERIFY(s->isAdvancing);
        QCOMPARE(rig.uploads.size(), 1); // the running upload is waited for, not started again
        if (readyAfterMs >= 0) {
            rig.clock.advance(readyAfterMs);
            QVERIFY(rig.shared.isEmpty());
            rig.finishUpload(QStringLiteral("http://h/next.mp3"));
            // Shared at the next step of the wait.
            rig.clock.advance(250);
            QCOMPARE(rig.shared.size(), 1);
            // The guard counts from the share, not from the end of the track. At most 250 ms have
            // passed since the share, so after 4700 more it is still below 5000; another 300
            // reaches 5000 in both rows.
            rig.clock.advance(4700);
            QVERIFY(s->isAdvancing);
            rig.clock.advance(300);
            QVERIFY(!s->isAdvancing);
        } else {
            // 120 steps of 250 ms make 30000 ms. One millisecond earlier the queue is still
            // advancing, and on the last step it gives up and lifts the mark.
            rig.clock.advance(120 * 250 - 1);
            QVERIFY(s->isAdvancing);
            rig.clock.advance(1);
            QVERIFY(!s->isAdvancing);
            QVERIFY(rig.shared.isEmpty());
            QVERIFY(rig.logged(QStringLiteral("No prepared playlist track is available after completion")));
        }
    }

    // A new pick during an advance replaces the queue: the old advance sends nothing and its late
    // upload result does not reach the new queue.
    void replacedQueueIsDropped()
    {
        configureQueue({QStringLiteral("/m/0.mp3"), QStringLiteral("/m/1.mp3")});
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/cur.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::playAll, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        rig.player->complete();
        // Half of the one-second delay, so the old advance is already scheduled but has not acted
        // yet.
        rig.clock.advance(500);
        auto* fresh = configureQueue({QStringLiteral("/n/0.mp3"), QStringLiteral("/n/1.mp3")});
        // The old upload ends only after the queue was replaced. Its link belongs to the old list;
        // stored in the new session, it would be shared as that queue's next track.
        rig.finishUpload(QStringLiteral("http://h/stale.mp3"));
        QVERIFY(!fresh->preparedNextUrl);
        QVERIFY(!fresh->isAdvancing);
        // Longer than the delay, the full wait and the guard together, 1 + 30 + 5 seconds, so
        // nothing left over from the old advance can still be pending.
        rig.clock.advance(40000);
        QVERIFY(rig.shared.isEmpty());
    }

    void advanceWithoutTokenOrServiceManager_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("serviceManager");
        QTest::addColumn<QString>("line");
        QTest::newRow("no token") << false << true << "Skipping playlist preload: missing token";
        QTest::newRow("no service manager") << true << false << "Cannot share next playlist track: missing service manager";
    }
    void advanceWithoutTokenOrServiceManager()
    {
        QFETCH(bool, token);
        QFETCH(bool, serviceManager);
        QFETCH(QString, line);
        configureQueue({QStringLiteral("/m/0.mp3"), QStringLiteral("/m/1.mp3")});
        Rig rig;
        // Both settings are made before start(): the token is read when the preload begins, and
        // the share hook is fixed during construction.
        if (!token)
            rig.token.reset();
        rig.haveServiceManager = serviceManager;
        rig.start(rec(QStringLiteral("http://h/cur.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::playAll, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        // Without a token no upload was started, so there is nothing to finish, and finishUpload()
        // would take from an empty list.
        if (token)
            rig.finishUpload(QStringLiteral("http://h/next.mp3"));
        QVERIFY(rig.uploads.isEmpty());
        rig.player->complete();
        rig.clock.advance(2000);
        QVERIFY(rig.shared.isEmpty());
        QVERIFY(rig.logged(line));
        // Only 2000 ms have passed since the end, well before the wait limit or the guard could
        // act. The mark must therefore be lifted by the failure itself, so the queue does not stay
        // stuck as advancing.
        QVERIFY(!MusicPlaybackQueueStore::instance().sessionFor(false, kMe)->isAdvancing);
    }

    // The owner's search: the picked song is uploaded with the user's token and shared with its
    // mode; the player keeps what it plays until the room's record brings the new link. Every way
    // it can stop shares nothing and drops the owner's new queue.
    void searchPicksUploadsAndShares_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("sharedMode");
        QTest::newRow("repeat one") << "shared" << int(MusicPlaybackMode::repeatOne) << "repeat_one";
        QTest::newRow("play all") << "shared" << int(MusicPlaybackMode::playAll) << "play_all";
        // The mode of this row is never read, because the test returns before it builds a
        // selection.
        QTest::newRow("picker closed") << "cancelled" << 0 << "";
        QTest::newRow("upload fails") << "failed" << int(MusicPlaybackMode::repeatOne) << "";
        QTest::newRow("no token") << "no token" << int(MusicPlaybackMode::repeatOne) << "";
        QTest::newRow("no service manager") << "no service manager" << int(MusicPlaybackMode::playAll) << "";
    }
    void searchPicksUploadsAndShares()
    {
        QFETCH(QString, outcome);
        QFETCH(int, mode);
        QFETCH(QString, sharedMode);
        Rig rig;
        // The token is present but empty here, unlike the playlist test, where it is absent.
        // Search has to treat an empty token as missing as well.
        if (outcome == u"no token")
            rig.token = QString();
        rig.haveServiceManager = outcome != u"no service manager";
        const QString current = QStringLiteral("http://h/current.mp3");
        rig.start(rec(current, rig.clock.nowMs, 0, false, MusicPlaybackMode::single, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        // Taken after the first load has ended, so the later comparison shows whether the search
        // itself made the player load something.
        const int loads = rig.player->loads.size();

        rig.controller->searchTapped();
        QCOMPARE(rig.picks.size(), 1);
        if (outcome == u"cancelled") {
            rig.picks.takeFirst()(std::nullopt);
            QVERIFY(rig.searchUploads.isEmpty());
            QVERIFY(!MusicPlaybackQueueStore::instance().sessionFor(false, kMe));
            QVERIFY(!rig.controller->isUploading());
            return;
        }
        const QStringList folder{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")};
        // Picks the second file of two, so path and index have to agree and a mix-up with the
        // first file would show.
        rig.picks.takeFirst()(MusicSelectionResult(folder[1], MusicPlaybackMode(mode), folder, 1));
        if (outcome == u"no token") {
            QVERIFY(rig.searchUploads.isEmpty());
            QVERIFY(!MusicPlaybackQueueStore::instance().sessionFor(false, kMe));
            QVERIFY(!rig.controller->isUploading());
            QVERIFY(rig.shared.isEmpty());
            return;
        }
        // The queue is the new pick's while it uploads.
        MusicPlaybackQueueSession* queue = MusicPlaybackQueueStore::instance().sessionFor(false, kMe);
        QVERIFY(queue);
        // A queue is set up for repeat-one picks too, so its presence alone does not mean
        // play-all; the mode decides.
        QCOMPARE(queue->mode, MusicPlaybackMode(mode));
        QCOMPARE(rig.searchUploads.size(), 1);
        QCOMPARE(rig.searchUploads[0].first.path, folder[1]);
        QCOMPARE(rig.searchUploads[0].second, QStringLiteral("tok"));
        QVERIFY(rig.controller->isUploading());

        // Taken out of the list before the callback runs. On a failure the callback drops the
        // queue, so the queue pointer above must not be used after this point.
        Upload upload = rig.searchUploads.takeFirst().first;
        if (outcome == u"failed")
            upload.done(Result<QString>::failure(QStringLiteral("boom")));
        else
            upload.done(Result<QString>::success(QStringLiteral("http://h/new.mp3")));
        QVERIFY(!rig.controller->isUploading());
        // Even a successful upload leaves the player alone. The owner changes songs the way the
        // members do, through the room's record.
        QCOMPARE(rig.player->loads.size(), loads);
        QCOMPARE(rig.controller->currentUrl(), std::optional<QString>(current));
        if (outcome == u"shared") {
            QCOMPARE(rig.shared.size(), 1);
            QCOMPARE(rig.shared[0], (QJsonObject{{QStringLiteral("link"), QStringLiteral("http://h/new.mp3")},
                                                 {QStringLiteral("playbackMode"), sharedMode}}));
            QVERIFY(MusicPlaybackQueueStore::instance().sessionFor(false, kMe));
            QVERIFY(rig.toasts.isEmpty());
            return;
        }
        QVERIFY(rig.shared.isEmpty());
        QVERIFY(!MusicPlaybackQueueStore::instance().sessionFor(false, kMe));
        // Only a failed upload shows a notice: the Arabic text says that the upload failed and
        // ends with the error from the result. A missing service manager ends without one.
        QCOMPARE(rig.toasts, outcome == u"failed" ? QStringList{QStringLiteral("فشل الرفع: boom")} : QStringList());
    }

    // A second search while the first upload runs opens nothing; once it is done, search works again.
    void searchDuringUploadIsIgnored()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/current.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::single, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        rig.controller->searchTapped();
        rig.picks.takeFirst()(MusicSelectionResult(QStringLiteral("/m/a.mp3"), MusicPlaybackMode::repeatOne, {}, 0));
        QCOMPARE(rig.searchUploads.size(), 1);
        // The first pick has already been answered and removed, so an empty list after this tap
        // means that no second picker was opened.
        rig.controller->searchTapped();
        QVERIFY(rig.picks.isEmpty());
        QCOMPARE(rig.searchUploads.size(), 1);
        rig.searchUploads.takeFirst().first.done(Result<QString>::success(QStringLiteral("http://h/new.mp3")));
        rig.controller->searchTapped();
        QCOMPARE(rig.picks.size(), 1);
    }

    // The music closes while the new song uploads: the share still goes out, and nothing touches
    // the player that is gone.
    void searchUploadOutlivesThePlayer()
    {
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/current.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode::single, kMe));
        rig.player->finishLoad(std::nullopt, 60000);
        rig.controller->searchTapped();
        rig.picks.takeFirst()(MusicSelectionResult(QStringLiteral("/m/a.mp3"), MusicPlaybackMode::repeatOne, {}, 0));
        // Destroys the fake player too, since the controller owns it, so rig.player must not be
        // used from here on. The callback kept in searchUploads remains and is called next.
        rig.controller.reset();
        rig.searchUploads.takeFirst().first.done(Result<QString>::success(QStringLiteral("http://h/new.mp3")));
        // The share hook writes into the rig, which is still alive, so the payload arrives
        // although the controller is gone. Losing it would drop a song that was already uploaded.
        QCOMPARE(rig.shared.size(), 1);
        QCOMPARE(rig.shared[0].value(QStringLiteral("link")).toString(), QStringLiteral("http://h/new.mp3"));
    }

    // Other members and the owner's other modes never advance.
    void noAdvance_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("mode");
        QTest::newRow("member") << "other" << int(MusicPlaybackMode::playAll);
        QTest::newRow("repeat one") << kMe << int(MusicPlaybackMode::repeatOne);
        QTest::newRow("single") << kMe << int(MusicPlaybackMode::single);
    }
    void noAdvance()
    {
        QFETCH(QString, owner);
        QFETCH(int, mode);
        // The queue is there and in play-all mode in each row, so the refusal has to come from the
        // record's owner or mode and not from a missing session.
        configureQueue({QStringLiteral("/m/0.mp3"), QStringLiteral("/m/1.mp3")});
        Rig rig;
        rig.start(rec(QStringLiteral("http://h/cur.mp3"), rig.clock.nowMs, 0, false, MusicPlaybackMode(mode), owner));
        rig.player->finishLoad(std::nullopt, 60000);
        // Not even the upload ahead of time may start, since its result would never be shared.
        QVERIFY(rig.uploads.isEmpty());
        rig.player->complete();
        // Outlasts the delay, the longest wait and the guard, so a late share would be seen as
        // well.
        rig.clock.advance(40000);
        QVERIFY(rig.shared.isEmpty());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The include after it brings in
// the generated meta-object code, which a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TstMusicPlayerLogic)
#include "tst_music_player_logic.moc"
