// The shared video's record, the video site's address rules and a late joiner's catch-up.

#include "fake_clock.h"

#include "features/chat/presentation/widgets/youtube/youtube_catch_up.h"
#include "features/chat/presentation/widgets/youtube/youtube_site.h"
#include "features/chat/presentation/widgets/youtube/youtube_state_model.h"

#include <QtTest/QtTest>

// Checks the shared video's logic without a window, a browser or a network: reading its record,
// judging addresses, and the delayed seek of a late joiner. Qt Test runs a slot once for each row
// of the slot with the same name plus "_data", so a new case is usually just a new row. Time is
// handed in, either as a fixed number or from a FakeClock that the test moves by hand, so no test
// waits.
class TstYoutubeLogic : public QObject {
    Q_OBJECT
private slots:
    void fromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("hasStartedAt");
        QTest::addColumn<double>("pausePosition"); // -1: absent
        QTest::newRow("integers") << QJsonObject{{"startedAt", 1000}, {"pausePosition", 12}} << true << 12.0;
        QTest::newRow("real position") << QJsonObject{{"startedAt", 1000}, {"pausePosition", 12.5}} << true << 12.5;
        // A start time with a fraction is dropped, not rounded, while the position in the row
        // above may have one.
        QTest::newRow("real start time") << QJsonObject{{"startedAt", 1000.5}} << false << -1.0;
        // Numbers sent as text are not converted; both fields stay absent.
        QTest::newRow("texts") << QJsonObject{{"startedAt", "1000"}, {"pausePosition", "3"}} << false << -1.0;
    }
    void fromJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, hasStartedAt);
        QFETCH(double, pausePosition);
        const YoutubeStateModel m = YoutubeStateModel::fromJson(json);
        QCOMPARE(m.startedAt.has_value(), hasStartedAt);
        QCOMPARE(m.pausePosition.value_or(-1), pausePosition);
        // No row carries either flag, so these two lines check that a missing flag reads as false.
        QVERIFY(!m.isServer);
        QVERIFY(!m.isAudioOnly);
    }

    void currentPosition_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<double>("pausePosition"); // -1: absent
        QTest::addColumn<qint64>("startedAgoMs");  // -1: absent
        QTest::addColumn<double>("position");
        QTest::newRow("running") << false << -1.0 << qint64(95400) << 95.4;
        // The stored 30.5 wins over the 95.4 s that have passed since the start.
        QTest::newRow("paused") << true << 30.5 << qint64(95400) << 30.5;
        QTest::newRow("paused without a position runs on") << true << -1.0 << qint64(4000) << 4.0;
        QTest::newRow("no start") << false << -1.0 << qint64(-1) << 0.0;
    }
    void currentPosition()
    {
        QFETCH(bool, paused);
        QFETCH(double, pausePosition);
        QFETCH(qint64, startedAgoMs);
        QFETCH(double, position);
        const qint64 now = 1'700'000'000'000;
        YoutubeStateModel m;
        m.paused = paused;
        // The -1 of the table must leave the field unset; storing it would test a negative
        // position instead of an absent one.
        if (pausePosition >= 0)
            m.pausePosition = pausePosition;
        if (startedAgoMs >= 0)
            m.startedAt = now - startedAgoMs;
        QCOMPARE(m.currentPosition(now), position);
    }

    // The picker follows only the site and its subdomains, by host; only watch pages are shared.
    void siteRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("navigates");
        // This flag follows the text of the address, not its host, so it can be true where
        // navigation is refused. Neither of the two implies the other.
        QTest::addColumn<bool>("watchFlag");
        QTest::addColumn<bool>("shareable");
        QTest::newRow("watch page") << "https://www.vids.test/watch?v=abc_D-1" << true << true << true;
        QTest::newRow("mobile watch page") << "https://m.vids.test/watch?v=abc" << true << true << true;
        QTest::newRow("bare domain") << "http://vids.test/watch?v=abc&t=3" << true << true << true;
        QTest::newRow("empty id") << "https://www.vids.test/watch?v=" << true << false << false;
        QTest::newRow("id with a bad character") << "https://www.vids.test/watch?v=%20x" << true << false << false;
        QTest::newRow("home") << "https://www.vids.test/" << true << false << false;
        QTest::newRow("name inside another host") << "https://vids.test.evil.example/watch?v=abc" << false << false << false;
        // The text holds "vids.test/watch?v=abc", which is enough for the flag, but the host is
        // evil.example.
        QTest::newRow("name in the path") << "https://evil.example/vids.test/watch?v=abc" << false << true << false;
        // The host ends in "vids.test" without a dot before it, so it is no subdomain.
        QTest::newRow("look-alike host") << "https://notvids.test/watch?v=abc" << false << true << false;
        QTest::newRow("with a port") << "http://vids.test:8080/watch?v=abc" << true << true << true;
        // The flag's text match wants digits after the colon, whereas the host is still vids.test,
        // so the page may be shared. Sharing is therefore not simply the other two columns
        // combined.
        QTest::newRow("port without digits") << "http://vids.test:/watch?v=abc" << true << false << true;
        QTest::newRow("other scheme") << "file://www.vids.test/watch?v=abc" << false << true << false;
    }
    void siteRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, navigates);
        QFETCH(bool, watchFlag);
        QFETCH(bool, shareable);
        const YoutubeSite site(QStringLiteral("vids.test"), QUrl(QStringLiteral("https://www.vids.test/")));
        QCOMPARE(site.allowsNavigation(QUrl(url)), navigates);
        QCOMPARE(site.containsWatchPage(url), watchFlag);
        QCOMPARE(site.isShareableWatchUrl(url), shareable);
    }

    void home_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("home");
        QTest::newRow("www") << "https://www.vids.test/" << true;
        QTest::newRow("bare, no path") << "https://vids.test" << true;
        QTest::newRow("upper case host") << "https://WWW.VIDS.TEST/" << true;
        // A subdomain may be browsed, yet it does not count as the home page.
        QTest::newRow("mobile") << "https://m.vids.test/" << false;
        QTest::newRow("a page") << "https://www.vids.test/feed" << false;
        QTest::newRow("not a url") << "::" << false;
    }
    void home()
    {
        QFETCH(QString, url);
        QFETCH(bool, home);
        const YoutubeSite site(QStringLiteral("vids.test"), QUrl(QStringLiteral("https://www.vids.test/")));
        QCOMPARE(site.isHome(url), home);
    }

    void settingsNeedAnAddress()
    {
        qputenv("MORVEX_VIDEO_SITE_HOME", "https://www.vids.test/");
        auto site = YoutubeSite::fromSettings({QStringLiteral("morvex")});
        QVERIFY(site);
        QCOMPARE(site->domain(), QStringLiteral("vids.test"));
        // The variable is still set here, so this shows that the command line wins over the
        // environment.
        site = YoutubeSite::fromSettings({QStringLiteral("morvex"), QStringLiteral("--video-site-home"),
                                          QStringLiteral("http://127.0.0.1:9/")});
        QCOMPARE(site->domain(), QStringLiteral("127.0.0.1"));
        qputenv("MORVEX_VIDEO_SITE_HOME", "javascript:alert(1)");
        QVERIFY(!YoutubeSite::fromSettings({}));
        // The environment belongs to the whole process, so the value would otherwise outlast this
        // test.
        qunsetenv("MORVEX_VIDEO_SITE_HOME");
    }

    // A late joiner seeks 2 s after its player is ready to where the room then is, cut to whole
    // seconds; not for 1 s or less, not for a record that is not the server's.
    void catchUp_data()
    {
        QTest::addColumn<qint64>("startedAgoMs");
        QTest::addColumn<bool>("isServer");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("seekTo"); // -1: no seek
        // The seek comes 2 s after ready: 95.4 + 2 = 97.4, cut to 97.
        QTest::newRow("95.4 s in") << qint64(95400) << true << false << 97;
        // By the time of the seek the room would be at 2.8 s, so the 1 s limit applies to the
        // position at ready, not to the later one.
        QTest::newRow("0.8 s in") << qint64(800) << true << false << -1;
        QTest::newRow("exactly 1 s") << qint64(1000) << true << false << -1;
        QTest::newRow("not the server's") << qint64(95400) << false << false << -1;
        // A paused position does not move during the wait, and 40.7 is cut to 40, not rounded to
        // 41.
        QTest::newRow("paused at 40.7 s") << qint64(95400) << true << true << 40;
    }
    void catchUp()
    {
        QFETCH(qint64, startedAgoMs);
        QFETCH(bool, isServer);
        QFETCH(bool, paused);
        QFETCH(int, seekTo);
        FakeClock clock;
        YoutubeStateModel r;
        r.link = QStringLiteral("https://www.vids.test/watch?v=abc");
        r.isServer = isServer;
        r.paused = paused;
        r.startedAt = clock.nowMs - startedAgoMs;
        if (paused)
            r.pausePosition = 40.7;
        QList<int> seeks;
        // The record is read through a callback, and the callbacks capture locals by reference, so
        // the clock, record and list must outlive this object.
        YoutubeCatchUp c{[&] { return clock.nowMs; }, clock.scheduler(), [&] { return r; },
                         [&](int s) { seeks.append(s); }};
        auto alive = std::make_shared<bool>(true);
        // The return value is known at once, before the wait, and is true only for a paused record
        // of the server's.
        QCOMPARE(c.onControllerReady(alive), paused && isServer);
        // Stopping 1 ms short and then adding it pins the delay to exactly 2000 ms.
        clock.advance(1999);
        QVERIFY(seeks.isEmpty());
        clock.advance(1);
        // Comparing the whole list also catches a second seek, which a check of the last value
        // would miss.
        QCOMPARE(seeks, seekTo >= 0 ? QList<int>{seekTo} : QList<int>{});
    }

    void catchUpDroppedWhenThePlayerIsGone()
    {
        FakeClock clock;
        YoutubeStateModel r;
        r.isServer = true;
        // The same 95.4 s that lead to a seek in the table above, so the zero below can only come
        // from the reset.
        r.startedAt = clock.nowMs - 95400;
        int seeks = 0;
        YoutubeCatchUp c{[&] { return clock.nowMs; }, clock.scheduler(), [&] { return r; }, [&](int) { ++seeks; }};
        auto alive = std::make_shared<bool>(true);
        c.onControllerReady(alive);
        // This drops the test's own reference to the token. A pending seek that held a strong one
        // would keep it alive and still fire.
        alive.reset();
        clock.advance(5000);
        QCOMPARE(seeks, 0);
    }
};

QTEST_GUILESS_MAIN(TstYoutubeLogic)
#include "tst_youtube_logic.moc"
