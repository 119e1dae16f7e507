// The shared music inside the real room window: another member's music shows the indicator in a
// draggable frame at the top right of the message area and plays; the frame moves with the
// pointer and keeps its place; the user's own music shows the owner's bar, whose pause button
// reaches the other member as "music-paused". Pictures in English and Arabic.

#include "room_window_fixture.h"

#include "music_member.h"
#include "tone_wav.h"

#include "features/chat/presentation/widgets/music/music_floating_model.h"
#include "features/chat/presentation/widgets/music/room_music_host.h"

#include <QtCore/QTemporaryDir>

// Plays a really uploaded song in the room window while a second member, Bee, holds its own socket
// and music cubit. The fixture f owns the backend, room, page and window; init enters the room,
// binds a music cubit to it, brings Bee in and uploads the song with Bee's token. Each test then
// calls f.load, shares the link from one side and polls for the effect on the other. cleanup tears
// the window down first and clears the shared cubit after it.
Q_IMPORT_QML_PLUGIN(Morvex_RoomMusicPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MediaFramePlugin)

class TstRoomWindowMusic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before the backend, a room or a player exists, so that whatever reads it finds the
        // "null" output from the start.
        qputenv("MORVEX_AUDIO_OUTPUT", "null");
        f.startBackend();
        QVERIFY(m_dir.isValid());
        // The song is written once for the class and uploaded again for each row by init.
        QVERIFY(writeTone(m_dir.filePath(QStringLiteral("song.wav")), 30, 440));
    }

    void init()
    {
        f.prepare();
        f.enter();
        // prepare and enter return nothing, so a check that failed inside them shows only in
        // QtTest's own state. Returning here keeps the rest from running on a room that was not
        // entered.
        QVERIFY(!QTest::currentTestFailed());
        m_music = std::make_shared<DesktopMusicLinkCubit>(f.room->repo, std::make_shared<ServiceManager>(f.room->repo));
        // Installed before a test calls f.load, so the page finds the cubit that listens on the
        // window member's socket.
        DesktopMusicLinkCubit::setInstance(m_music);
        m_b = std::make_unique<Member>();
        QVERIFY(m_b->enter(QStringLiteral("Bee")));
        // An empty link means that the upload timed out or failed, and the test is not started
        // with it.
        m_link = upload(m_b->token);
        QVERIFY(!m_link.isEmpty());
    }

    void cleanup()
    {
        // The window goes before Bee and the music cubit, so no visible item is left showing a
        // cubit that is being released.
        f.tearDown();
        m_b.reset();
        DesktopMusicLinkCubit::setInstance(nullptr);
        m_music.reset();
    }

    void othersMusicInAFrame_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void othersMusicInAFrame()
    {
        QFETCH(QString, locale);
        // The locale changes before load, so the page is laid out from the start in the row's
        // direction.
        QVERIFY(f.loc->setLocale(locale));
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        QQuickItem* player = f.item(QStringLiteral("roomMusicPlayer"));
        // The frame may be missing altogether or present but hidden; both count as no music.
        QVERIFY(!player || !player->isVisible());

        m_b->services->shareMusic(QJsonObject{{QStringLiteral("link"), m_link},
                                              {QStringLiteral("playbackMode"), QStringLiteral("single")}}, false);
        // The assignment sits inside the polled condition because the item may appear only after
        // the share; each try looks it up again, and the last result stays in player.
        QTRY_VERIFY_WITH_TIMEOUT((player = f.item(QStringLiteral("roomMusicPlayer"))) && player->isVisible(), 10000);
        QQuickItem* indicator = f.item(QStringLiteral("musicIndicator"));
        QQuickItem* bar = f.item(QStringLiteral("musicOwnerBar"));
        QVERIFY(indicator && indicator->isVisible());
        QVERIFY(!bar || !bar->isVisible());
        auto* host = f.page->findChild<RoomMusicHost*>();
        QVERIFY(host && host->shown());
        // Waits for the player itself, which shows that the shared link could be opened and not
        // just that the frame is visible.
        QTRY_VERIFY_WITH_TIMEOUT(host->model()->controller()->player()->playing(), 15000);

        // At 8 from the top and 12 from the right of the message area, in both languages.
        QQuickItem* area = f.item(QStringLiteral("messageArea"));
        QVERIFY(area);
        // Measured relative to the message area, so the size of the panes around it plays no part.
        // The frame is 48 wide with 12 to its right: in an area 600 wide its left edge has to be
        // at 540.
        QRectF frame = placeIn(area, player);
        QCOMPARE(frame.top(), 8.0);
        QCOMPARE(area->width() - 12 - 48, frame.left());
        f.grab(QStringLiteral("room_music_%1_member").arg(locale));

        // Dragged down and left it stays there, also when the record changes.
        const QPoint from = player->mapToScene(QPointF(20, 20)).toPoint();
        QTest::mousePress(f.window.get(), Qt::LeftButton, {}, from);
        // Ten small moves make a drag instead of a jump. The last one is at (-200, 100), the same
        // offset as the release, so letting go adds no further movement.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(f.window.get(), from + QPoint(-20 * i, 10 * i), 5);
        QTest::mouseRelease(f.window.get(), Qt::LeftButton, {}, from + QPoint(-200, 100), 5);
        // The frame has to follow the pointer by the full distance: from top 8 it goes to 108, and
        // its left edge moves 200 to the left.
        QTRY_COMPARE(placeIn(area, player).topLeft(), QPointF(frame.left() - 200, frame.top() + 100));
        m_b->cubit->pauseMusic(2000, false);
        QTRY_VERIFY_WITH_TIMEOUT(m_music->widgetMusicState().isPaused(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!host->model()->controller()->player()->playing(), 5000);
        // Checked again after the pause has arrived and playback has stopped, since a changed
        // record must not send the frame back to its corner.
        QCOMPARE(placeIn(area, player).topLeft(), QPointF(frame.left() - 200, frame.top() + 100));
        f.grab(QStringLiteral("room_music_%1_member_paused").arg(locale));
    }

    void ownMusicBarPausesForTheOthers()
    {
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        f.room->bloc->serviceManager().shareMusic(QJsonObject{{QStringLiteral("link"), m_link},
                                                              {QStringLiteral("playbackMode"), QStringLiteral("single")}},
                                                  false);
        QQuickItem* bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = f.item(QStringLiteral("musicOwnerBar"))) && bar->isVisible(), 10000);
        // Bee's cubit has to name the window's member as the sharer before the pause is tried;
        // from then on both sides hold the same record.
        QTRY_COMPARE_WITH_TIMEOUT(m_b->cubit->widgetMusicState().userId, f.room->ownId, 10000);
        auto* host = f.page->findChild<RoomMusicHost*>();
        QVERIFY(host && host->model()->owner());
        QTRY_VERIFY_WITH_TIMEOUT(host->model()->playing(), 15000);

        QQuickItem* pause = f.item(QStringLiteral("musicPlayPause"));
        QVERIFY(pause);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, pause->mapToScene(QPointF(16, 16)).toPoint());
        // The window's own model stops first; the next line waits for the same pause to come out
        // at Bee's end.
        QTRY_VERIFY(!host->model()->playing());
        QTRY_VERIFY_WITH_TIMEOUT(m_b->cubit->widgetMusicState().isPaused(), 10000);
        QCOMPARE(m_b->cubit->kindName(), QStringLiteral("MusicPaused"));
        f.grab(QStringLiteral("room_music_en_owner_paused"));

        // Close ends the music for everybody and removes the frame.
        QQuickItem* close = f.item(QStringLiteral("musicClose"));
        QVERIFY(close);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, close->mapToScene(QPointF(16, 16)).toPoint());
        // Closing is seen from both ends: Bee's record loses its link, and the window's host no
        // longer shows the frame.
        QTRY_VERIFY_WITH_TIMEOUT(!m_b->cubit->widgetMusicState().hasLink(), 10000);
        QTRY_VERIFY(!host->shown());
    }

private:
    // The position is in the area's coordinates and the size is the item's own, so the result can
    // be compared before and after a drag.
    static QRectF placeIn(QQuickItem* area, QQuickItem* item)
    {
        return QRectF(item->mapToItem(area, QPointF(0, 0)), item->size());
    }

    // Returns the uploaded file's link, or an empty string on a timeout of 20 seconds or a failed
    // upload. The failure is looked at only once the future has finished, because the left side of
    // the condition is tested first.
    QString upload(const QString& token)
    {
        ChatFetcherImpl fetcher;
        auto future = fetcher.uploadMusic({}, {}, m_dir.filePath(QStringLiteral("song.wav")), token);
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000) || future.result().isFailure())
            return {};
        return future.result().value();
    }

    RoomWindowFixture f;
    QTemporaryDir m_dir;
    std::shared_ptr<DesktopMusicLinkCubit> m_music;
    std::unique_ptr<Member> m_b;
    // The link of this row's upload, which either member may share.
    QString m_link;
};

QTEST_MAIN(TstRoomWindowMusic)
#include "tst_room_window_music.moc"
