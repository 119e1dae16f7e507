// The held streaming track: server events, their checks, closing, and which room it counts in.

#include "fake_music_env.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Feeds socket events by hand into a cubit over a fake repository and reads back its state, its
// change signal and what it sent, without a backend or a window. track builds the payload and
// takes raw JSON values, so a row can put a text or null where a proper event has another type. A
// good event changes the state and sets the room it counts in, while a malformed one leaves the
// cubit as it was. Closing depends on that history: before a server event it changes the local
// state only, and after one it only sends.
QJsonObject track(const QJsonValue& uri, const QJsonValue& user, const QJsonValue& paused)
{
    return QJsonObject{{QStringLiteral("track"), QJsonObject{{QStringLiteral("uri"), uri},
                                                              {QStringLiteral("userId"), user},
                                                              {QStringLiteral("paused"), paused}}}};
}

} // namespace

class TstSpotifyLink : public QObject {
    Q_OBJECT
private slots:
    void events_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("applied");
        // Compared only when the event is applied, so the 0 in the refused rows has no meaning.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("activeInPublic");
        QTest::addColumn<bool>("activeInMeeting");
        const QJsonObject good = track(QStringLiteral("spotify:track:1"), QStringLiteral("u1"), false);
        QTest::newRow("shared") << "spotify-track-shared" << good << true << int(SpotifyLinkCubit::Kind::SpotifyLinkInitial) << true << false;
        QTest::newRow("paused") << "spotify-paused" << track(QStringLiteral("spotify:track:1"), QStringLiteral("u1"), true)
                                << true << int(SpotifyLinkCubit::Kind::SpotifyPaused) << true << false;
        // The same payload as in the first row; the event's name alone moves the track from the
        // public room to the meeting.
        QTest::newRow("meeting") << "meeting-spotify-track-shared" << good << true
                                 << int(SpotifyLinkCubit::Kind::SpotifyLinkInitial) << false << true;
        // paused is the text "false" here and not a boolean. The whole event is refused; the value
        // is not converted.
        QTest::newRow("paused as text") << "spotify-track-shared" << track(QStringLiteral("x"), QStringLiteral("u1"), QStringLiteral("false"))
                                        << false << 0 << false << false;
        // The default QJsonValue is null, so the key is there but holds no user, and that is
        // enough to refuse the event.
        QTest::newRow("user missing") << "spotify-paused" << track(QStringLiteral("x"), QJsonValue(), false) << false << 0
                                      << false << false;
    }
    void events()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(bool, applied);
        QFETCH(int, kind);
        QFETCH(bool, activeInPublic);
        QFETCH(bool, activeInMeeting);
        auto repo = std::make_shared<FakeChatRepo>();
        SpotifyLinkCubit cubit(repo, std::make_shared<ServiceManager>(repo));
        QSignalSpy spy(&cubit, &SpotifyLinkCubit::stateChanged);
        // The fake reports delivery for refused payloads too, so a refusal shows only in the
        // cubit's signal and state below.
        QVERIFY(repo->deliver(event, false, payload));
        // An applied event gives exactly one change signal; a refused one gives none, so listeners
        // are not woken for nothing.
        QCOMPARE(spy.count(), applied ? 1 : 0);
        QCOMPARE(cubit.spotifyState().isServer, applied);
        if (applied)
            QCOMPARE(int(cubit.kind()), kind);
        QCOMPARE(cubit.isActiveIn(false), activeInPublic);
        QCOMPARE(cubit.isActiveIn(true), activeInMeeting);
    }

    void pausedThenShared()
    {
        auto repo = std::make_shared<FakeChatRepo>();
        SpotifyLinkCubit cubit(repo, std::make_shared<ServiceManager>(repo));
        QVERIFY(repo->deliver(QStringLiteral("spotify-paused"), false, track(QStringLiteral("t"), QStringLiteral("u"), true)));
        // Taken by value before the second event, to be compared with the cubit's new state at the
        // end.
        const SpotifyStateModel pausedState = cubit.spotifyState();
        QVERIFY(repo->deliver(QStringLiteral("spotify-track-shared"), false, track(QStringLiteral("t"), QStringLiteral("u"), false)));
        QCOMPARE(cubit.kind(), SpotifyLinkCubit::Kind::SpotifyLinkInitial);
        QCOMPARE(cubit.spotifyState().paused, std::optional<bool>(false));
        QCOMPARE(pausedState.paused, std::optional<bool>(true)); // a state handed out earlier stays as it was
    }

    void closing_data()
    {
        QTest::addColumn<bool>("afterServerEvent");
        QTest::addColumn<bool>("isMeeting");
        QTest::newRow("before any server event") << false << false;
        QTest::newRow("after a server event") << true << false;
        QTest::newRow("after a server event, meeting") << true << true;
    }
    // Both branches call closePlayer the same way; only the server event before it differs.
    void closing()
    {
        QFETCH(bool, afterServerEvent);
        QFETCH(bool, isMeeting);
        auto repo = std::make_shared<FakeChatRepo>();
        SpotifyLinkCubit cubit(repo, std::make_shared<ServiceManager>(repo));
        if (afterServerEvent)
            QVERIFY(repo->deliver(QStringLiteral("spotify-track-shared"), false, track(QStringLiteral("t"), QStringLiteral("u"), false)));
        // Created after the delivery, so the change made by the server event is not counted and 0
        // means that closing itself changed nothing.
        QSignalSpy spy(&cubit, &SpotifyLinkCubit::stateChanged);
        cubit.closePlayer(isMeeting);
        if (afterServerEvent) {
            QCOMPARE(spy.count(), 0);
            // Closing leaves the held track alone at this point: the uri is still "t", and just
            // the message below has gone out.
            QCOMPARE(cubit.spotifyState().uri, QStringLiteral("t"));
            QCOMPARE(repo->sent.size(), 1);
            QCOMPARE(repo->sent[0].event, QStringLiteral("spotify-track-shared"));
            QCOMPARE(repo->sent[0].isMeeting, isMeeting);
            const QJsonObject t = repo->sent[0].payload.toObject().value(QStringLiteral("track")).toObject();
            // The closing message is a shared track with an empty text as uri and a null user. A
            // missing userId would read as undefined, not null, so the key has to be in the
            // message.
            QCOMPARE(t.value(QStringLiteral("uri")), QJsonValue(QString()));
            QVERIFY(t.value(QStringLiteral("userId")).isNull());
        } else {
            // With no track from the server there is nothing to end for others: the state changes
            // once locally and nothing is sent.
            QCOMPARE(spy.count(), 1);
            QVERIFY(repo->sent.isEmpty());
            QCOMPARE(cubit.spotifyState().uri, QString());
        }
    }

    // The track was shared in the public room, yet the meeting's microphone event sends its
    // closing message with the meeting flag. The event needs no payload.
    void micOffCloses()
    {
        auto repo = std::make_shared<FakeChatRepo>();
        SpotifyLinkCubit cubit(repo, std::make_shared<ServiceManager>(repo));
        QVERIFY(repo->deliver(QStringLiteral("spotify-track-shared"), false, track(QStringLiteral("t"), QStringLiteral("u"), false)));
        QVERIFY(repo->deliver(QStringLiteral("meeting-mic-off"), false, QJsonValue()));
        QCOMPARE(repo->sent.size(), 1);
        QVERIFY(repo->sent[0].isMeeting);
    }
};

// Needs no display: only a core application is created, as nothing here draws.
QTEST_GUILESS_MAIN(TstSpotifyLink)
#include "tst_spotify_link.moc"
