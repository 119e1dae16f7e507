// Shared music started from the share menu of this program's room controller (member A) in the
// test backend's room, with a second member B: the guards before the picker, the picker's two
// dialogs, the upload with its progress, "share-music", B's player in step with A's record, the
// play-all queue moving on, and the room window's player pulsing the owner's avatar and going
// silent with the room speaker off.

#include "joined_room.h"
#include "music_member.h"

#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/widgets/composer/composer_share.h"
#include "features/chat/presentation/widgets/music/audio_picker_screen.h"
#include "features/chat/presentation/widgets/music/music_floating_model.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"
#include "features/chat/presentation/widgets/music/music_share_action.h"
#include "features/chat/presentation/widgets/music/room_music_host.h"
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"

#include "tone_wav.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class TstMusicMenuE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("MORVEX_AUDIO_OUTPUT", "null");
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
        QVERIFY(m_dir.isValid());
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("long.wav")), 30, 440));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("album")));
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("album/t0.wav")), 1.5, 330));
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("album/t1.wav")), 1.5, 550));
        QFile notes(m_dir.filePath(QStringLiteral("album/notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not music");
        music_share::installInComposer();
        AttachmentMenuController::openDelayMs = 0;
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    m_dialogs.append(name);
                    m_dialogObjects.append(args.value(QStringLiteral("dialog")).value<QObject*>());
                    if (auto* progress = qobject_cast<MusicUploadProgress*>(m_dialogObjects.last())) {
                        connect(progress, &MusicUploadProgress::percentChanged, this,
                                [this, progress] { m_percents.append(progress->percent()); });
                    }
                });
        connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                [this](const QString& text) { m_toasts.append(text); });
    }

    void init()
    {
        m_backend->control("POST", QStringLiteral("/__test/reset"));
        JoinedRoom::resetStores();
        MusicPlaybackQueueStore::instance().resetForTests();
        m_dialogs.clear();
        m_dialogObjects.clear();
        m_toasts.clear();
        m_percents.clear();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
        RoomContext::setCurrent(m_room->bloc.get());
        auto services = std::make_shared<ServiceManager>(m_room->repo);
        m_music = std::make_shared<DesktopMusicLinkCubit>(m_room->repo, services);
        DesktopMusicLinkCubit::setInstance(m_music);
        SpotifyLinkCubit::setInstance(std::make_shared<SpotifyLinkCubit>(m_room->repo, services));
        m_b = std::make_unique<Member>();
        QVERIFY(m_b->enter(QStringLiteral("Bee")));
    }

    void cleanup()
    {
        m_host.reset();
        m_b.reset();
        DesktopMusicLinkCubit::setInstance(nullptr);
        SpotifyLinkCubit::setInstance(nullptr);
        m_music.reset();
        RoomContext::setCurrent(nullptr);
        m_room->leave();
        m_room.reset();
    }

    // Before any picker: another member's music blocks with the conflict alert, and a user who is
    // not on the microphone gets the notice. Nothing is picked, uploaded or shared.
    void guardsBeforeThePicker_data()
    {
        QTest::addColumn<bool>("otherMusic");
        QTest::addColumn<bool>("onMic");
        QTest::newRow("not on the microphone") << false << false;
        QTest::newRow("another member's music, on the microphone") << true << true;
        QTest::newRow("another member's music, off the microphone") << true << false;
    }
    void guardsBeforeThePicker()
    {
        QFETCH(bool, otherMusic);
        QFETCH(bool, onMic);
        if (otherMusic) {
            m_b->services->shareMusic(QJsonObject{{QStringLiteral("link"), QStringLiteral("uploads/music/x.mp3")},
                                                  {QStringLiteral("playbackMode"), QStringLiteral("single")}}, false);
            QTRY_VERIFY_WITH_TIMEOUT(m_music->widgetMusicState().isServer && m_music->widgetMusicState().hasLink(), 10000);
        }
        if (onMic)
            putOnMic();
        const int sharesBefore = sharesFrom(m_room->ownId);

        openMusicFromMenu();
        QVERIFY(!m_dialogs.contains(AudioFileRequest::kDialogName));
        if (otherMusic) {
            QCOMPARE(m_dialogs.last(), CustomAlert::kDialogName);
            QVERIFY(m_toasts.isEmpty());
        } else {
            QCOMPARE(m_toasts, QStringList{QString::fromUtf8(music_share::kNotOnMicNotice)});
        }
        QVERIFY(!MusicPlaybackQueueStore::instance().sessionFor(false, m_room->ownId));
        QTest::qWait(300); // a share would have reached the backend by now
        QCOMPARE(sharesFrom(m_room->ownId), sharesBefore);
    }

    // A picks a 30 s song and "repeat the song": the upload shows its progress, the room hears
    // "share-music" with the mode, A's own holder has the song at once, and B's player plays it
    // within half a second of where A's record says it is.
    void aSongFromTheMenuPlaysForTheOtherMember()
    {
        putOnMic();
        openMusicFromMenu();
        answerFile(m_dir.filePath(QStringLiteral("long.wav")));
        auto* chooser = lastDialog<PlaybackModeChooser>(PlaybackModeChooser::kDialogName);
        QVERIFY(chooser);
        chooser->chooseRepeatOne();
        QCOMPARE(m_dialogs.last(), MusicUploadProgress::kDialogName);

        const QString link = QStringLiteral("uploads/music/long.wav");
        QTRY_COMPARE_WITH_TIMEOUT(m_b->cubit->widgetMusicState().link, link, 15000);
        const MusicStateModel shared = m_b->cubit->widgetMusicState();
        QCOMPARE(shared.userId, m_room->ownId);
        QCOMPARE(int(shared.playbackMode), int(MusicPlaybackMode::repeatOne));
        QVERIFY(!m_percents.isEmpty());
        QCOMPARE(m_percents.last(), 100);
        // The sharer's holder plays the song before the server's answer comes back.
        QCOMPARE(m_music->widgetMusicState().link, link);
        QCOMPARE(m_music->widgetMusicState().userId, m_room->ownId);
        MusicPlaybackQueueSession* queue = MusicPlaybackQueueStore::instance().sessionFor(false, m_room->ownId);
        QVERIFY(queue);
        QCOMPARE(queue->playlist, QStringList{m_dir.filePath(QStringLiteral("long.wav"))});

        QTest::qWait(1200);
        m_b->showPlayer(m_backend->restBase());
        MusicAudioPlayer* bp = m_b->player->player();
        QTRY_VERIFY_WITH_TIMEOUT(bp->playing() && bp->positionMs() > 0, 15000);
        QTest::qWait(300); // let the position report settle after the start
        const qint64 implied = QDateTime::currentMSecsSinceEpoch() - *shared.startTime;
        const qint64 heard = bp->positionMs();
        QVERIFY2(qAbs(heard - implied) <= 500,
                 qPrintable(QStringLiteral("B at %1 ms, record implies %2 ms").arg(heard).arg(implied)));
    }

    // "Play all" queues the audio files of the song's folder; A's room player plays the first to
    // its end and shares the next, which B is sent.
    void playAllFromTheMenuMovesOn()
    {
        putOnMic();
        showHost();
        openMusicFromMenu();
        const QString t0 = m_dir.filePath(QStringLiteral("album/t0.wav"));
        answerFile(t0);
        auto* chooser = lastDialog<PlaybackModeChooser>(PlaybackModeChooser::kDialogName);
        QVERIFY(chooser);
        chooser->choosePlayAll();
        MusicPlaybackQueueSession* queue = MusicPlaybackQueueStore::instance().sessionFor(false, m_room->ownId);
        QVERIFY(queue);
        QCOMPARE(queue->playlist, (QStringList{t0, m_dir.filePath(QStringLiteral("album/t1.wav"))}));

        QTRY_COMPARE_WITH_TIMEOUT(m_b->cubit->widgetMusicState().link, QStringLiteral("uploads/music/t0.wav"), 15000);
        QCOMPARE(int(m_b->cubit->widgetMusicState().playbackMode), int(MusicPlaybackMode::playAll));
        QVERIFY(m_host->shown());
        QVERIFY(m_host->model()->owner());
        QTRY_COMPARE_WITH_TIMEOUT(m_b->cubit->widgetMusicState().link, QStringLiteral("uploads/music/t1.wav"), 20000);
        QCOMPARE(m_b->cubit->widgetMusicState().userId, m_room->ownId);
    }

    // A picker cancelled at either step, or a file that cannot be uploaded: nothing is shared and
    // no play queue is left behind; a failed upload says so.
    void cancelledOrFailedPicks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("chooseMode");
        QTest::addColumn<QString>("toast");
        QTest::newRow("file picker cancelled") << QString() << false << QString();
        QTest::newRow("mode chooser dismissed") << QStringLiteral("long.wav") << false << QString();
        QTest::newRow("missing file") << QStringLiteral("gone.wav") << true << QStringLiteral("Upload failed: ");
    }
    void cancelledOrFailedPicks()
    {
        QFETCH(QString, file);
        QFETCH(bool, chooseMode);
        QFETCH(QString, toast);
        putOnMic();
        openMusicFromMenu();
        answerFile(file.isEmpty() ? QString() : m_dir.filePath(file));
        if (!file.isEmpty()) {
            auto* chooser = lastDialog<PlaybackModeChooser>(PlaybackModeChooser::kDialogName);
            QVERIFY(chooser);
            if (chooseMode)
                chooser->chooseRepeatOne();
            else
                chooser->close(); // a tap outside
        }
        if (toast.isEmpty()) {
            QVERIFY(!m_dialogs.contains(MusicUploadProgress::kDialogName));
            QTest::qWait(300);
            QVERIFY(m_toasts.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_toasts.size(), 1, 10000);
            QVERIFY2(m_toasts.first().startsWith(toast), qPrintable(m_toasts.first()));
            // The progress dialog was shown and is gone.
            QVERIFY(m_dialogs.contains(MusicUploadProgress::kDialogName));
            QTRY_VERIFY(!lastDialog<MusicUploadProgress>(MusicUploadProgress::kDialogName));
        }
        QVERIFY(!MusicPlaybackQueueStore::instance().sessionFor(false, m_room->ownId));
        QCOMPARE(sharesFrom(m_room->ownId), 0);
        QVERIFY(!m_music->widgetMusicState().hasLink());
    }

    // B shares; A's room player (not the owner) pulses B's avatar while the music plays, and stops
    // when it goes; with the room speaker off A hears nothing unless A is on the microphone.
    void listenerPulseAndSpeakerOff()
    {
        m_b->services->shareMusic(QJsonObject{{QStringLiteral("link"), uploadAsB(QStringLiteral("long.wav"))},
                                              {QStringLiteral("playbackMode"), QStringLiteral("single")}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(m_music->widgetMusicState().isServer, 10000);
        // The room announces B as it does every member who comes in.
        m_backend->control("POST", QStringLiteral("/__test/room/play/presence"),
                           QJsonObject{{QStringLiteral("type"), QStringLiteral("new-user")},
                                       {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), m_b->id},
                                                                            {QStringLiteral("username"), QStringLiteral("Bee")}}}});
        QTRY_VERIFY(std::any_of(RoomSession::instance().joinedUsers.cbegin(), RoomSession::instance().joinedUsers.cend(),
                                [this](const RemoteUser& u) { return u.id == m_b->id; }));
        showHost();
        QTRY_VERIFY_WITH_TIMEOUT(m_host->shown(), 5000);
        QVERIFY(!m_host->model()->owner());
        MusicAudioPlayer* player = m_host->model()->controller()->player();
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 15000);

        // B's user name carries the level: high and low in turn.
        VolumeBloc* volume = m_room->volume.get();
        const QString bee = QStringLiteral("Bee");
        QTRY_COMPARE_WITH_TIMEOUT(volume->levelOf(bee), 0.5, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(volume->levelOf(bee), 0.0, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(volume->levelOf(bee), 0.5, 2000);

        QCOMPARE(player->volume(), 1.0);
        m_room->speaker->disableSpeaker();
        QTRY_COMPARE(player->volume(), 0.0);
        m_room->speaker->enableSpeaker();
        QTRY_COMPARE(player->volume(), 1.0);
        putOnMic();
        m_room->speaker->disableSpeaker();
        QTest::qWait(100);
        QCOMPARE(player->volume(), 1.0); // a speaker always hears the music

        m_b->services->shareMusic(QJsonObject{{QStringLiteral("link"), QString()}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->shown(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(volume->levelOf(bee), 0.0, 2000);
        QTest::qWait(700);
        QCOMPARE(volume->levelOf(bee), 0.0);
    }

private:
    void putOnMic()
    {
        m_room->bloc->add(UpdateSpeakerQueue{QJsonObject{{QStringLiteral("speaker-queue"), QJsonArray{m_room->ownId}}}});
        QTRY_VERIFY(m_room->bloc->speakerQueue.contains(m_room->ownId));
    }

    void showHost()
    {
        m_host = std::make_unique<RoomMusicHost>();
        m_host->bindTo(m_room->bloc.get(), m_music);
    }

    // The share button, then the menu's music tile.
    void openMusicFromMenu()
    {
        composer_share::shareTapped(*m_room->bloc, 0);
        auto* menu = lastDialog<AttachmentMenuController>(AttachmentMenuController::kDialogName);
        QVERIFY(menu);
        QVERIFY(menu->showMusicPlayer());
        menu->musicPlayer();
        QTRY_VERIFY(m_dialogs.last() != AttachmentMenuController::kDialogName || !m_toasts.isEmpty());
    }

    // Answers the system's file chooser: a path, or "" for cancel.
    void answerFile(const QString& path)
    {
        auto* request = lastDialog<AudioFileRequest>(AudioFileRequest::kDialogName);
        QVERIFY(request);
        if (path.isEmpty())
            request->cancelled();
        else
            request->picked(QUrl::fromLocalFile(path));
    }

    template <typename T>
    T* lastDialog(const QString& name) const
    {
        for (qsizetype i = m_dialogs.size() - 1; i >= 0; --i) {
            if (m_dialogs.at(i) == name)
                return qobject_cast<T*>(m_dialogObjects.at(i).data());
        }
        return nullptr;
    }

    QString uploadAsB(const QString& file)
    {
        ChatFetcherImpl fetcher;
        auto future = fetcher.uploadMusic({}, {}, m_dir.filePath(file), m_b->token);
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000) || future.result().isFailure())
            return {};
        return future.result().value();
    }

    // "music-shared" announcements the backend made for that sharer.
    int sharesFrom(const QString& userId)
    {
        const QJsonObject kept = m_backend->control("GET", QStringLiteral("/__test/share/music")).toObject();
        int shares = 0;
        for (const QJsonValue& e : kept.value(QStringLiteral("events")).toArray()) {
            const QJsonObject event = e.toObject();
            const QJsonObject record = event.value(QStringLiteral("payload")).toObject().value(QStringLiteral("link")).toObject();
            shares += event.value(QStringLiteral("event")).toString() == QLatin1String("music-shared")
                && record.value(QStringLiteral("userId")).toString() == userId;
        }
        return shares;
    }

    std::unique_ptr<TestBackend> m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<JoinedRoom> m_room;
    std::shared_ptr<DesktopMusicLinkCubit> m_music;
    std::unique_ptr<Member> m_b;
    std::unique_ptr<RoomMusicHost> m_host;
    QStringList m_dialogs;
    QList<QPointer<QObject>> m_dialogObjects;
    QStringList m_toasts;
    QList<int> m_percents;
};

QTEST_MAIN(TstMusicMenuE2e)
#include "tst_music_menu_e2e.moc"
