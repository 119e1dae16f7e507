// The floating music player's view: the owner's bar and a member's indicator shown together over a
// message area, their taps reaching the socket, and pictures in English and Arabic.

#include "fake_music_env.h"

#include "core/localization/localization.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_floating_model.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include "quick_probe.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

Q_IMPORT_QML_PLUGIN(Morvex_RoomMusicPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

using namespace Qt::StringLiterals;

namespace {

// Both players share one area, each with its own model. The models start as null and are set from
// C++ once the scene exists. Mirroring is inherited by the children, so in Arabic the left and
// right anchors swap and the two players change sides.
const QByteArray kScene = R"(
import QtQuick
import Morvex.RoomMusic
import Morvex.Localization

Rectangle {
    id: area
    property MusicFloatingModel ownerModel: null
    property MusicFloatingModel memberModel: null
    color: "#ECEFF1"
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
    Text {
        anchors.centerIn: parent
        text: Loc.rightToLeft ? "مرحبا بالجميع" : "Hello everybody"
    }
    MusicFloatingPlayer { objectName: "ownerPlayer"; model: area.ownerModel; anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 8 }
    MusicFloatingPlayer { objectName: "memberPlayer"; model: area.memberModel; anchors.left: parent.left; anchors.top: parent.top; anchors.margins: 8 }
}
)";

// A record as the server would send it, used to build the answer to the pause request. Its link is
// the one the test shares, so the answer concerns the song already playing.
MusicStateModel shared(const QString& owner, bool paused = false)
{
    MusicStateModel m;
    m.link = u"http://h/a.mp3"_s;
    m.userId = owner;
    m.paused = paused;
    m.startTime = 1;
    m.pausePosition = 0;
    m.isServer = true;
    return m;
}

} // namespace

class TstMusicFloatingView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::shared_ptr<FakeChatRepo> m_repo;
    // One holder serves both members here, so a change made by the owner reaches both controllers
    // through the same signal.
    std::shared_ptr<DesktopMusicLinkCubit> m_cubit;
    FakeClock m_clock;
    // Borrowed: the controller inside the owner's model owns the player, so the pointer is good
    // only as long as that model lives.
    FakeMusicPlayer* m_ownerPlayer = nullptr;
    QStringList m_searches; // whose search button opened the picker

    // Builds one member's model around a fake player and hands the player out through the second
    // parameter. The holder must already have the song, because the controller starts from its
    // current state.
    std::unique_ptr<MusicFloatingModel> model(const QString& me, FakeMusicPlayer** out)
    {
        auto player = std::make_unique<FakeMusicPlayer>();
        *out = player.get();
        MusicFloatingController::Hooks h;
        // Time and delayed calls come from the fake clock, so nothing in the controller depends on
        // real waiting.
        h.now = [this] { return m_clock.nowMs; };
        h.after = m_clock.scheduler();
        // The user id is what makes the two models differ: the one whose id matches the song's
        // sharer gets the owner's bar.
        h.currentUserId = [me](bool) { return std::optional<QString>(me); };
        // Notes who asked instead of opening a picker.
        h.pickSong = [this, me](auto) { m_searches.append(me); };
        auto m = std::make_unique<MusicFloatingModel>();
        m->attach(std::make_unique<MusicFloatingController>(std::move(player), m_cubit, h, m_cubit->widgetMusicState(),
                                                            false),
                  m_cubit);
        // The controller is the connection's context, so the connection ends with it and the raw
        // pointer in the lambda is not used afterwards.
        QObject::connect(m_cubit.get(), &DesktopMusicLinkCubit::stateChanged, m->controller(),
                         [c = m->controller(), cubit = m_cubit] { c->update(cubit->widgetMusicState()); });
        return m;
    }

    // Gives null when no such item is shown, so the test uses it to check absence as well as
    // presence.
    QQuickItem* shown(const QString& name) { return quick_probe::shown(m_window->contentItem(), name); }

    void grab(const QString& name)
    {
        // Gives the scene time to redraw after a change of language or state before the picture is
        // taken.
        QTest::qWait(100);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(quick_probe::screensDir()).filePath(name + u".png"_s)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale(u"en"_s));
        Localization::setCurrent(m_localization.get());
        m_engine = std::make_unique<QQmlEngine>();
        // Must be set before the scene is loaded, so that its imports are looked up among the
        // modules in the resources.
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
    }

    void cleanupTestCase()
    {
        // The window owns items created by the engine, so it goes first.
        m_window.reset();
        m_engine.reset();
        Localization::setCurrent(nullptr);
    }

    void ownerBarAndMemberIndicator()
    {
        // The session and the queue store are single instances that outlive a test, so they are
        // emptied first.
        RoomSession::resetForTests();
        MusicPlaybackQueueStore::instance().resetForTests();
        m_repo = std::make_shared<FakeChatRepo>();
        // The holder and the service manager get the same repo, so requests from either end up in
        // one sent list.
        m_cubit = std::make_shared<DesktopMusicLinkCubit>(m_repo, std::make_shared<ServiceManager>(m_repo));
        // The start lies four seconds before the fake clock's now, so the song is already under
        // way when the players join.
        m_cubit->setMusicLink(u"http://h/a.mp3"_s, u"owner"_s, false, m_clock.nowMs - 4000, 0, false);

        FakeMusicPlayer* memberPlayer = nullptr;
        auto owner = model(u"owner"_s, &m_ownerPlayer);
        auto member = model(u"member"_s, &memberPlayer);
        owner->setMainColor(QColor(u"#6A1B9A"_s));
        // Building the model has requested the load that is finished here. A length of 60 seconds
        // keeps the song, four seconds in, far from its end.
        m_ownerPlayer->finishLoad(std::nullopt, 60000);
        memberPlayer->finishLoad(std::nullopt, 60000);

        QQmlComponent component(m_engine.get());
        component.setData(kScene, QUrl(u"qrc:/test/View.qml"_s));
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(component.create());
        QVERIFY(root);
        root->setProperty("ownerModel", QVariant::fromValue(owner.get()));
        root->setProperty("memberModel", QVariant::fromValue(member.get()));
        m_window = std::make_unique<QQuickWindow>();
        // The parent item puts the scene into the window; the QObject parent set next gives the
        // window ownership, so resetting the window deletes the scene.
        root->setParentItem(m_window->contentItem());
        root->setParent(m_window.get());
        root->setSize(QSizeF(360, 120));
        m_window->resize(360, 120);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        // The owner sees the bar and no indicator; the member the indicator and no bar.
        QQuickItem* ownerView = shown(u"ownerPlayer"_s);
        QQuickItem* memberView = shown(u"memberPlayer"_s);
        QVERIFY(ownerView && memberView);
        QVERIFY(quick_probe::shown(ownerView, u"musicOwnerBar"_s));
        QVERIFY(!quick_probe::shown(ownerView, u"musicIndicator"_s));
        QVERIFY(quick_probe::shown(memberView, u"musicIndicator"_s));
        QVERIFY(!quick_probe::shown(memberView, u"musicOwnerBar"_s));
        QVERIFY(owner->playing());

        // The language is switched on the running scene, so the pictures also show that texts and
        // sides follow it without a reload.
        for (const char* lang : {"en", "ar"}) {
            QVERIFY(m_localization->setLocale(QString::fromLatin1(lang)));
            grab(u"music-floating-playing-"_s + QString::fromLatin1(lang));
        }
        QVERIFY(m_localization->setLocale(u"en"_s));

        // The owner's pause: the own player stops at once and the request names the position.
        m_ownerPlayer->position = 4321;
        QQuickItem* pause = quick_probe::shown(ownerView, u"musicPlayPause"_s);
        QVERIFY(pause);
        // The click needs window coordinates, so the button's centre is mapped from its own.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, pause->mapToScene(pause->boundingRect().center()).toPoint());
        QVERIFY(!m_ownerPlayer->isPlaying);
        QTRY_VERIFY(!owner->playing());
        // Exactly one request may have gone out by now; the check also guards the index used
        // below.
        QCOMPARE(m_repo->sent.size(), 1);
        QCOMPARE(m_repo->sent[0].event, u"pause-music"_s);
        QCOMPARE(m_repo->sent[0].payload.toObject().value("pausePosition"_L1).toInt(), 4321);
        // The member's indicator changes only with the server's answer.
        QVERIFY(!member->sharedPaused());
        // deliver() returning true also proves that the holder subscribed to this event for rooms.
        // The record travels under the key "link".
        QVERIFY(m_repo->deliver(u"music-paused"_s, false,
                                QJsonObject{{"link"_L1, shared(u"owner"_s, true).toJson()}}));
        QTRY_VERIFY(member->sharedPaused());
        QVERIFY(!memberPlayer->isPlaying);
        auto* indicator = quick_probe::shown(memberView, u"musicIndicator"_s);
        QVERIFY(indicator->property("source").toUrl().toString().contains("music_player-pause"_L1));
        for (const char* lang : {"en", "ar"}) {
            QVERIFY(m_localization->setLocale(QString::fromLatin1(lang)));
            grab(u"music-floating-paused-"_s + QString::fromLatin1(lang));
        }
        // Back to English for the remaining steps.
        QVERIFY(m_localization->setLocale(u"en"_s));

        // Search: only the owner has it, and it opens the picker for the owner's player.
        QVERIFY(!quick_probe::shown(memberView, u"musicSearch"_s));
        QQuickItem* search = quick_probe::shown(ownerView, u"musicSearch"_s);
        QVERIFY(search);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, search->mapToScene(search->boundingRect().center()).toPoint());
        // Comparing the whole list shows that one tap asked once, and for the owner.
        QCOMPARE(m_searches, QStringList{u"owner"_s});

        // Close: the request goes out and both players stop.
        QQuickItem* close = quick_probe::shown(ownerView, u"musicClose"_s);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, close->mapToScene(close->boundingRect().center()).toPoint());
        // The last entry is read because the pause request is still in the list.
        QCOMPARE(m_repo->sent.last().event, u"share-music"_s);
        QVERIFY(m_ownerPlayer->calls.contains(u"stop"_s));
        // No server answer is delivered after the close, so the member's stop comes from the
        // change in the shared holder.
        QVERIFY(memberPlayer->calls.contains(u"stop"_s));
        // The scene goes while both models, which are locals of this function, still exist.
        m_window.reset();
    }
};

QTEST_MAIN(TstMusicFloatingView)
#include "tst_music_floating_view.moc"
