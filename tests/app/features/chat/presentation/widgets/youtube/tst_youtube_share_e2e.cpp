// The shared video through the test backend and its stand-in video site, in real web views: the
// picker follows only the site and hands on a watch page; A shares it and B's floating player
// shows the video where the room is; the sound-only pill. Pictures in English and Arabic.

#include "core/constants/system_settings.h"
#include "core/localization/localization.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/youtube/room_youtube_host.h"
#include "features/chat/presentation/widgets/youtube/video_site_engine.h"
#include "features/chat/presentation/widgets/youtube/youtube_picker.h"
#include "features/chat/presentation/widgets/youtube/youtube_site.h"

#include "quick_probe.h"
#include "scene_window.h"
#include "test_backend.h"
#include "youtube_member.h"

#include <QtCore/QDateTime>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(Morvex_RoomYoutubePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace Qt::StringLiterals;

namespace {

const QByteArray kPlayerScene = R"(
import QtQuick
import Morvex.RoomYoutube
import Morvex.Localization

Rectangle {
    id: area
    required property RoomYoutubeHost host
    width: 560
    height: 400
    color: "#ECEFF1"
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
    Text {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: Loc.rightToLeft ? "مرحبا بالجميع" : "Hello everybody"
    }
    YoutubeFloatingPlayer {
        host: area.host
        availableWidth: 480
        availableHeight: 318
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
    }
}
)";

const QByteArray kPickerScene = R"(
import QtQuick
import Morvex.RoomYoutube
import Morvex.Localization

Rectangle {
    id: area
    required property YoutubePickerRequest request
    width: 1000
    height: 700
    color: "#ECEFF1"
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
    YoutubePicker { dialog: area.request }
}
)";

// Share of pixels in the rectangle that are not near black.
double litShare(const QImage& image, const QRect& r)
{
    int lit = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (c.red() + c.green() + c.blue() > 120)
                ++lit;
        }
    }
    return all ? double(lit) / all : 0;
}

} // namespace

class TstYoutubeShareE2e : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    QString m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<QQmlEngine> m_engine;

    std::unique_ptr<QQuickWindow> show(const QByteArray& scene, const QVariantMap& properties)
    {
        return showScene(*m_engine, scene, properties);
    }

    void save(QQuickWindow& window, const QString& name, QImage* out = nullptr)
    {
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(quick_probe::screensDir()).filePath(name + u".png"_s)));
        if (out)
            *out = image;
    }

    static QQuickItem* find(QQuickWindow& window, const QString& name)
    {
        return quick_probe::shown(window.contentItem(), name);
    }

    QString watchUrl(const QString& id) const { return m_home + u"watch?v="_s + id; }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.isRunning(), qPrintable(m_backend.errorString()));
        SystemSettings settings;
        settings.setBackendHost(u"http://127.0.0.1"_s);
        settings.setRestPort(m_backend.restPort());
        settings.setLogPort(m_backend.logPort());
        SystemSettings::setInstance(settings);
        const QJsonObject site = m_backend.control("GET", u"/__test/video-site"_s).toObject();
        m_home = site.value(u"home"_s).toString();
        QVERIFY(m_home.startsWith(u"http://127.0.0.1:"_s));
        qputenv("MORVEX_VIDEO_SITE_HOME", m_home.toUtf8());
        QVERIFY(YoutubeSite::fromSettings({}));

        QVERIFY(m_dir.isValid());
        m_preferences = std::make_unique<QSettings>(m_dir.filePath(u"prefs.ini"_s), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale(u"en"_s));
        Localization::setCurrent(m_localization.get());
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        Localization::setCurrent(nullptr);
    }

    void init()
    {
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        m_backend.control("POST", u"/__test/reset"_s, QJsonObject{});
    }

    // The picker opens on the site's home page, does not follow a link to another site, shows the
    // red button on a watch page and hands that page on once.
    void pickerHandsOnAWatchPage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("label");
        QTest::newRow("en video") << "en" << false << "Play Video";
        QTest::newRow("ar sound") << "ar" << true << "تشغيل الصوت";
    }
    void pickerHandsOnAWatchPage()
    {
        QFETCH(QString, lang);
        QFETCH(bool, audioOnly);
        QFETCH(QString, label);
        QVERIFY(m_localization->setLocale(lang));
        int answers = 0;
        std::optional<QString> chosen;
        auto* request = new YoutubePickerRequest(*YoutubeSite::fromSettings({}), audioOnly,
                                                 [&](const std::optional<QString>& url) {
                                                     ++answers;
                                                     chosen = url;
                                                 });
        QPointer<YoutubePickerRequest> alive(request);
        auto window = show(kPickerScene, {{u"request"_s, QVariant::fromValue(request)}});
        QVERIFY(window);
        QCOMPARE(request->buttonLabel(), label);

        QQuickItem* web = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((web = find(*window, u"youtubePickerWeb"_s)) != nullptr, 10000);
        // The home page's own title: the page has loaded, not just its address been set.
        QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), u"Videos"_s, 20000);
        QCOMPARE(web->property("url").toUrl(), QUrl(m_home));
        QVERIFY(!request->watchPage());
        QVERIFY(!find(*window, u"youtubePickerChoose"_s));

        // A link to another site is not followed.
        QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, u"document.getElementById('elsewhere').click()"_s));
        QTest::qWait(700);
        QCOMPARE(web->property("url").toUrl(), QUrl(m_home));

        // A watch page of the site is.
        QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, u"document.getElementById('standinClip01').click()"_s));
        QTRY_VERIFY_WITH_TIMEOUT(request->watchPage(), 20000);
        QQuickItem* choose = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choose = find(*window, u"youtubePickerChoose"_s)) != nullptr, 5000);
        QCOMPARE(choose->property("text").toString(), label);
        QTest::qWait(500);
        save(*window, u"youtube-picker-"_s + lang);

        // Two presses: one answer, the watch page's address, and the page is left on the home page.
        const QPointF centre = choose->mapToScene(QPointF(choose->width() / 2, choose->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);
        QCOMPARE(chosen, std::optional<QString>(watchUrl(u"standinClip01"_s)));
        QTest::qWait(200);
        QCOMPARE(answers, 1);
        QTRY_VERIFY(!find(*window, u"youtubePickerWeb"_s));
        window.reset();
        delete alive.data();
        QVERIFY(m_localization->setLocale(u"en"_s));
    }

    // The button shows when a watch page starts loading, before the view's own address follows:
    // a press in that moment hands on the page being loaded. What the view reports is fed here
    // directly, in the order the browser engine reports it.
    void pickerPressWhileAWatchPageLoads_data()
    {
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QString>("viewAddress");
        QTest::addColumn<QString>("chosen");   // empty: no choice
        const QString home = u"https://www.vids.test/"_s;
        const QString one = u"https://www.vids.test/watch?v=clipOne"_s;
        const QString two = u"https://www.vids.test/watch?v=clipTwo"_s;
        QTest::newRow("the view shows the watch page") << QStringList{home, one} << one << one;
        QTest::newRow("pressed while it loads") << QStringList{home, one} << home << one;
        QTest::newRow("back on the home page") << QStringList{home, one, home} << home << QString();
        QTest::newRow("never a watch page") << QStringList{home} << home << QString();
        QTest::newRow("the shown watch page wins") << QStringList{one, two} << one << one;
        QTest::newRow("then a watch page of another site") << QStringList{one, u"https://evil.example/vids.test/watch?v=x"_s}
                                                           << home << QString();
    }
    void pickerPressWhileAWatchPageLoads()
    {
        QFETCH(QStringList, reported);
        QFETCH(QString, viewAddress);
        QFETCH(QString, chosen);
        int answers = 0;
        std::optional<QString> answer;
        YoutubePickerRequest request(YoutubeSite(u"vids.test"_s, QUrl(u"https://www.vids.test/"_s)), false,
                                     [&](const std::optional<QString>& url) {
                                         ++answers;
                                         answer = url;
                                     });
        for (const QString& url : reported)
            request.urlReported(url);
        request.choose(viewAddress);
        request.mediaStopped();
        QCOMPARE(answers, 1);
        QCOMPARE(answer, chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
    }

    // An install with no address set uses the public site itself: its watch pages pass, and a
    // video another member shares from it gets a player (the page is not loaded here).
    void defaultSiteIsThePublicOne()
    {
        const QByteArray standIn = qgetenv("MORVEX_VIDEO_SITE_HOME");
        qunsetenv("MORVEX_VIDEO_SITE_HOME");
        const auto restore = qScopeGuard([&] { qputenv("MORVEX_VIDEO_SITE_HOME", standIn); });
        QVERIFY(QSettings().value(u"videoSite/home"_s).toString().isEmpty());
        const auto site = YoutubeSite::fromSettings({u"morvex"_s});
        QVERIFY(site);
        QCOMPARE(site->home(), QUrl(u"https://www.youtube.com/"_s));
        QCOMPARE(site->domain(), u"youtube.com"_s);
        const QString link = u"https://www.youtube.com/watch?v=aqz-KE-bpKQ"_s;
        QVERIFY(site->isShareableWatchUrl(link));

        YoutubeMember a, b;
        QVERIFY(a.enter(u"A"_s));
        QVERIFY(b.enter(u"B"_s));
        a.services->shareYoutubeLink(QJsonObject{{u"link"_s, link}}, false);
        QTRY_COMPARE_WITH_TIMEOUT(b.cubit->youtubeState().link, std::optional<QString>(link), 10000);
        RoomYoutubeHost host;
        host.bindTo(nullptr, b.cubit);
        QVERIFY(host.shown());
        QVERIFY(!host.isOwner());
        QCOMPARE(host.link(), link);
        QCOMPARE(host.playerUrl().toString(QUrl::RemoveQuery), u"https://www.youtube.com/embed/aqz-KE-bpKQ"_s);
    }

    // A shares a watch page; B opens the room later and its player shows the video where the
    // room is: the catch-up seek lands within the record's implied position.
    void memberPlayerCatchesUpWithTheRoom()
    {
        YoutubeMember a, b;
        QVERIFY(a.enter(u"A"_s));
        QVERIFY(b.enter(u"B"_s));
        const QString link = watchUrl(u"standinClip01"_s);
        a.services->shareYoutubeLink(QJsonObject{{u"link"_s, link}}, false);
        QTRY_COMPARE_WITH_TIMEOUT(b.cubit->youtubeState().link, std::optional<QString>(link), 10000);
        const YoutubeStateModel shared = b.cubit->youtubeState();
        QVERIFY(shared.isServer);
        QCOMPARE(shared.userId, std::optional<QString>(a.id));
        QVERIFY(shared.startedAt);

        // B opens the room some seconds into the video.
        QTest::qWait(4000);
        RoomYoutubeHost host;
        host.bindTo(nullptr, b.cubit);
        QVERIFY(host.shown());
        QVERIFY(!host.isOwner());
        QCOMPARE(host.playerUrl().path(), u"/embed/standinClip01"_s);
        auto window = show(kPlayerScene, {{u"host"_s, QVariant::fromValue(&host)}});
        QVERIFY(window);
        // The seek is measured against the record when it is asked for: how long the page then
        // takes to get there depends on the web engine and the machine's load, not on us.
        const auto implied = [&] { return double(QDateTime::currentMSecsSinceEpoch() - *shared.startedAt) / 1000.0; };
        QSignalSpy seeks(&host, &RoomYoutubeHost::seekRequested);
        double impliedAtSeek = -1;
        connect(&host, &RoomYoutubeHost::seekRequested, this, [&] {
            if (impliedAtSeek < 0)
                impliedAtSeek = implied();
        });
        QTRY_VERIFY_WITH_TIMEOUT(host.isPlaying(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, 5000);
        const int seekTo = seeks.at(0).at(0).toInt();
        QVERIFY2(seekTo >= 5 && qAbs(seekTo - impliedAtSeek) < 1.5,
                 qPrintable(u"a seek to %1 s where the record implies %2 s"_s.arg(seekTo).arg(impliedAtSeek)));

        // The player goes there and plays on, not past where the room is.
        QQuickItem* player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = find(*window, u"youtubePlayer"_s)) != nullptr, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player->property("position").toDouble() >= seekTo, 10000);
        QTest::qWait(600);
        const double at = player->property("position").toDouble();
        QVERIFY2(at >= seekTo && at < implied() + 1.5,
                 qPrintable(u"B at %1 s after a seek to %2 s, the record implies %3 s"_s.arg(at).arg(seekTo).arg(implied())));

        // The picture hides a second after the player was ready; the toggle brings it back.
        if (!host.isVideoVisible())
            host.toggleVideo();
        QVERIFY(host.isVideoVisible());
        const QRect picture =
            player->mapRectToScene(QRectF(0, 0, player->width(), player->height())).toRect().adjusted(4, 4, -4, -4);
        QTRY_VERIFY2_WITH_TIMEOUT(litShare(window->grabWindow(), picture) > 0.3, "the picture is blank", 10000);
        save(*window, u"youtube-floating-member-en"_s);
        QVERIFY(find(*window, u"youtubeVideoToggle"_s));
        QVERIFY(!find(*window, u"youtubeClose"_s));
        QVERIFY(!find(*window, u"youtubeSearch"_s));
        QVERIFY(m_localization->setLocale(u"ar"_s));
        QTest::qWait(300);
        save(*window, u"youtube-floating-member-ar"_s);
        QVERIFY(m_localization->setLocale(u"en"_s));

        // A pauses: B's player follows the server's record.
        a.cubit->setYoutubeLink(link, a.id, false, false, false, shared.startedAt, std::nullopt);
        a.cubit->pauseVideo();
        QTRY_COMPARE_WITH_TIMEOUT(b.cubit->kind(), DesktopYoutubeLinkCubit::Kind::YoutubePaused, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!host.isPlaying(), 10000);

        // A closes it: B's player goes.
        a.cubit->closeVideo(false, false);
        QTRY_VERIFY_WITH_TIMEOUT(!host.shown(), 10000);
        QTRY_VERIFY(!find(*window, u"youtubePlayer"_s));
    }

    // A sound-only share: the owner's pill with its controls, everybody else's note image.
    void soundOnlyPill_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void soundOnlyPill()
    {
        QFETCH(QString, lang);
        QVERIFY(m_localization->setLocale(lang));
        YoutubeMember a;
        QVERIFY(a.enter(u"A"_s));
        const QString link = watchUrl(u"standinClip_02"_s);
        a.services->shareYoutubeLink(QJsonObject{{u"link"_s, link}, {u"isAudioOnly"_s, true}}, false);
        QTRY_COMPARE_WITH_TIMEOUT(a.cubit->youtubeState().link, std::optional<QString>(link), 10000);
        QVERIFY(a.cubit->youtubeState().isAudioOnly);
        auto own = std::make_shared<RemoteUser>();
        own->id = a.id;
        own->username = u"A"_s;
        MainUserSession::instance().user = own;

        RoomYoutubeHost host;
        host.bindTo(nullptr, a.cubit);
        QVERIFY(host.isOwner());
        auto window = show(kPlayerScene, {{u"host"_s, QVariant::fromValue(&host)}});
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(host.isPlaying(), 30000);
        QVERIFY(find(*window, u"youtubeAudioPill"_s));
        QVERIFY(!find(*window, u"youtubeAudioIndicator"_s));
        QVERIFY(!find(*window, u"youtubeBar"_s));
        QTest::qWait(300);
        save(*window, u"youtube-pill-owner-"_s + lang);

        // The owner's pause in the pill asks the server; the record comes back paused.
        QQuickItem* playPause = find(*window, u"youtubeAudioPlayPause"_s);
        QVERIFY(playPause);
        const QPointF centre = playPause->mapToScene(QPointF(playPause->width() / 2, playPause->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(a.cubit->youtubeState().paused, std::optional<bool>(true), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!host.isPlaying(), 10000);

        // Somebody else sees the note.
        own->id = u"somebody-else"_s;
        RoomYoutubeHost other;
        other.bindTo(nullptr, a.cubit);
        QVERIFY(!other.isOwner());
        auto otherWindow = show(kPlayerScene, {{u"host"_s, QVariant::fromValue(&other)}});
        QVERIFY(otherWindow);
        QTRY_VERIFY(find(*otherWindow, u"youtubeAudioIndicator"_s));
        QVERIFY(!find(*otherWindow, u"youtubeAudioPill"_s));
        QTest::qWait(300);
        save(*otherWindow, u"youtube-pill-member-"_s + lang);
        QVERIFY(m_localization->setLocale(u"en"_s));
    }
};

int main(int argc, char** argv)
{
    // The browser engine's settings, before the application object.
    video_site_engine::prepare();
    QGuiApplication app(argc, argv);
    TstYoutubeShareE2e test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_youtube_share_e2e.moc"
