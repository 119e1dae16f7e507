// The shared video in the real room window, with a second member B: the window's user A opens the
// share menu's video tile, picks a watch page of the stand-in site in the picker and presses its
// button; the room hears the closing message and then the link, A's window shows the player with
// the owner's bar in its draggable frame, and B's player plays the video near the place A's record
// implies. A's pause and close in the window reach B. Pictures in English and Arabic. The browser
// engine is loaded only once the first video is shown.

#include "room_window_fixture.h"

#include "scene_window.h"
#include "youtube_member.h"

#include "core/model/file_model.h"
#include "core/services/custom_alert.h"
#include "core/widgets/dialog_registry.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/widgets/composer/composer_share.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"
#include "features/chat/presentation/widgets/youtube/room_youtube_host.h"
#include "features/chat/presentation/widgets/youtube/video_site_engine.h"
#include "features/chat/presentation/widgets/youtube/youtube_picker.h"
#include "features/chat/presentation/widgets/youtube/youtube_share_action.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtGui/QGuiApplication>

Q_IMPORT_QML_PLUGIN(Morvex_RoomMusicPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_MediaFramePlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomYoutubePlugin)

using namespace Qt::StringLiterals;

namespace {

// B's player alone, as B's room window would place it.
const QByteArray kMemberScene = R"(
import QtQuick
import Morvex.RoomYoutube

Rectangle {
    id: area
    required property RoomYoutubeHost host
    width: 540
    height: 360
    color: "#ECEFF1"
    YoutubeFloatingPlayer {
        host: area.host
        availableWidth: 520
        availableHeight: 340
        x: 10
        y: 10
    }
}
)";

} // namespace

class TstRoomWindowYoutube : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        f.startBackend();
        const QJsonObject site = f.backend->control("GET", u"/__test/video-site"_s).toObject();
        m_home = site.value(u"home"_s).toString();
        QVERIFY(m_home.startsWith(u"http://127.0.0.1:"_s));
        qputenv("MORVEX_VIDEO_SITE_HOME", m_home.toUtf8());
        youtube_share::installInComposer();
        AttachmentMenuController::openDelayMs = 0;
        // The dialogs the flow asks for: the picker opens in the room window, as the program's
        // dialog host would open it.
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    m_dialogs.append(name);
                    m_dialogObjects.append(args.value(u"dialog"_s).value<QObject*>());
                    if (name == YoutubePickerRequest::kDialogName)
                        openInWindow(name, args);
                });
    }

    void init()
    {
        m_dialogs.clear();
        m_dialogObjects.clear();
        f.prepare();
        f.enter();
        QVERIFY(!QTest::currentTestFailed());
        auto services = std::make_shared<ServiceManager>(f.room->repo);
        DesktopYoutubeLinkCubit::setInstance(std::make_shared<DesktopYoutubeLinkCubit>(f.room->repo, services));
        DesktopMusicLinkCubit::setInstance(std::make_shared<DesktopMusicLinkCubit>(f.room->repo, services));
        SpotifyLinkCubit::setInstance(std::make_shared<SpotifyLinkCubit>(f.room->repo, services));
        // A registered member whose file may open a video for everybody, on the microphone.
        FileModel file;
        file.type = 0;
        MainUserSession::instance().user->member = file;
        f.room->bloc->add(UpdateSpeakerQueue{QJsonObject{{u"speaker-queue"_s, QJsonArray{f.room->ownId}}}});
        QTRY_VERIFY(f.room->bloc->speakerQueue.contains(f.room->ownId));
        m_b = std::make_unique<YoutubeMember>();
        QVERIFY(m_b->enter(u"Bee"_s));
    }

    void cleanup()
    {
        m_bWindow.reset();
        m_bHost.reset();
        f.tearDown();
        m_b.reset();
        DesktopYoutubeLinkCubit::setInstance(nullptr);
        DesktopMusicLinkCubit::setInstance(nullptr);
        SpotifyLinkCubit::setInstance(nullptr);
    }

    // The browser engine is no part of the room window: it comes with the first video shown, and
    // that video plays. First of the functions, while nothing has shown a web view yet.
    void theBrowserEngineComesWithTheFirstVideo()
    {
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(browserEngineFiles(), QStringList());

        // B, a speaker, shares a video: A's window shows its player, and with it the engine.
        f.room->bloc->add(UpdateSpeakerQueue{QJsonObject{{u"speaker-queue"_s, QJsonArray{f.room->ownId, m_b->id}}}});
        QTRY_VERIFY(f.room->bloc->speakerQueue.contains(m_b->id));
        const QString link = m_home + u"watch?v=standinClip01"_s;
        m_b->services->shareYoutubeLink(QJsonObject{{u"link"_s, link}}, false);
        QQuickItem* frame = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((frame = f.item(u"roomYoutubePlayer"_s)) && frame->isVisible(), 20000);
        auto* aHost = f.page->findChild<RoomYoutubeHost*>();
        QVERIFY(aHost && aHost->shown() && !aHost->isOwner());
        QCOMPARE(aHost->link(), link);
        QTRY_VERIFY_WITH_TIMEOUT(aHost->isPlaying(), 30000);
        QVERIFY(!browserEngineFiles().isEmpty());

        // Its page keeps the site's stored sign-in.
        QQuickItem* web = f.item(u"youtubePlayerWeb"_s);
        QVERIFY(web);
        QObject* profile = web->property("profile").value<QObject*>();
        QVERIFY(profile);
        QCOMPARE(profile->property("storageName").toString(), u"videoSite"_s);
        QCOMPARE(profile->property("offTheRecord").toBool(), false);
        QVERIFY(profile->property("persistentStoragePath").toString().endsWith(u"/videoSite"_s));
        QCOMPARE(profile->property("persistentCookiesPolicy").toInt(), 1); // cookies are kept
    }

    void aVideoFromTheShareMenuReachesTheOtherMember_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("ar") << u"ar"_s;
    }
    void aVideoFromTheShareMenuReachesTheOtherMember()
    {
        QFETCH(QString, locale);
        QVERIFY(f.loc->setLocale(locale));
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        QQuickItem* frame = f.item(u"roomYoutubePlayer"_s);
        QVERIFY(!frame || !frame->isVisible());

        // The share menu shows the video tiles; the video tile opens the picker on the site's home.
        composer_share::shareTapped(*f.room->bloc, 0);
        auto* menu = lastDialog<AttachmentMenuController>(AttachmentMenuController::kDialogName);
        QVERIFY(menu);
        QVERIFY(menu->showSharedMedia());
        menu->youtube();
        QTRY_VERIFY_WITH_TIMEOUT(lastDialog<YoutubePickerRequest>(YoutubePickerRequest::kDialogName), 5000);
        QQuickItem* web = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((web = f.item(u"youtubePickerWeb"_s)) && web->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), u"Videos"_s, 20000);
        QCOMPARE(web->property("url").toUrl(), QUrl(m_home));
        QObject* const pickerProfile = web->property("profile").value<QObject*>();
        QVERIFY(pickerProfile);
        QCOMPARE(pickerProfile->property("storageName").toString(), u"videoSite"_s);
        QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, u"document.getElementById('standinClip01').click()"_s));
        QQuickItem* choose = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choose = f.item(u"youtubePickerChoose"_s)) && choose->isVisible(), 20000);
        f.grab(u"room_youtube_picker_"_s + locale, 500);
        const qint64 pressedAt = QDateTime::currentMSecsSinceEpoch();
        // One press of the choose button: the room hears the closing message, then the link, from A.
        const QString link = m_home + u"watch?v=standinClip01"_s;
        QVERIFY(quick_probe::tap(choose));
        QTRY_COMPARE_WITH_TIMEOUT(m_b->cubit->youtubeState().link, std::optional<QString>(link), 20000);
        const QList<QJsonObject> shares = youtubeEvents(u"youtube-link-shared"_s);
        QCOMPARE(shares.size(), 2);
        QVERIFY(shares[0].value(u"link"_s).isNull());
        const QJsonObject record = shares[1].value(u"link"_s).toObject();
        QCOMPARE(record.value(u"link"_s).toString(), link);
        QCOMPARE(record.value(u"userId"_s).toString(), f.room->ownId);
        QCOMPARE(record.value(u"isAudioOnly"_s).toBool(), false);
        QVERIFY2(record.value(u"startedAt"_s).toDouble() - pressedAt >= youtube_share::kReplaceDelayMs - 50,
                 "the link came before the closing message's pause");

        // A's window: the player with the owner's bar in a 520 x 340 frame at the top right.
        QTRY_VERIFY_WITH_TIMEOUT((frame = f.item(u"roomYoutubePlayer"_s)) && frame->isVisible(), 10000);
        auto* aHost = f.page->findChild<RoomYoutubeHost*>();
        QVERIFY(aHost && aHost->isOwner());
        QQuickItem* area = f.item(u"messageArea"_s);
        QVERIFY(area);
        const QRectF box = frame->parentItem()->mapRectToItem(area, frame->parentItem()->boundingRect());
        QCOMPARE(box.size(), QSizeF(520, 340));
        QCOMPARE(box.top(), 8.0);
        QCOMPARE(area->width() - box.right(), 12.0);
        QTRY_VERIFY_WITH_TIMEOUT(aHost->isPlaying(), 30000);
        QVERIFY(f.item(u"youtubeClose"_s) && f.item(u"youtubeSearch"_s));
        // The picker and the player share the one stored profile of the site.
        QQuickItem* playerWeb = f.item(u"youtubePlayerWeb"_s);
        QVERIFY(playerWeb);
        QCOMPARE(playerWeb->property("profile").value<QObject*>(), pickerProfile);

        // B's player plays near where A's record says the video is.
        m_bHost = std::make_unique<RoomYoutubeHost>();
        // B's own player in this program: B is its signed-in user.
        RoomYoutubeHost::Hooks asB = RoomYoutubeHost::defaultHooks();
        asB.ownUser = [b = m_b.get()] { return std::optional<std::pair<QString, QString>>({b->id, u"Bee"_s}); };
        m_bHost->bindTo(nullptr, m_b->cubit, asB);
        QVERIFY(m_bHost->shown() && !m_bHost->isOwner());
        m_bWindow = showScene(*f.engine, kMemberScene, {{u"host"_s, QVariant::fromValue(m_bHost.get())}});
        QVERIFY(m_bWindow);
        QTRY_VERIFY_WITH_TIMEOUT(m_bHost->isPlaying(), 30000);
        QQuickItem* bPlayer = quick_probe::shown(m_bWindow->contentItem(), u"youtubePlayer"_s);
        QVERIFY(bPlayer);
        const qint64 startedAt = qint64(record.value(u"startedAt"_s).toDouble());
        const auto implied = [&] { return double(QDateTime::currentMSecsSinceEpoch() - startedAt) / 1000.0; };
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(bPlayer->property("position").toDouble() - implied()) < 2.5, 10000);
        f.grab(u"room_youtube_owner_"_s + locale, 500);

        // A pauses in the window: the room is told, and B's player stops with the server's record.
        QQuickItem* playPause = f.item(u"youtubePlayPause"_s);
        QVERIFY(playPause);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, playPause->mapToScene(playPause->boundingRect().center()).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!aHost->isPlaying(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_b->cubit->youtubeState().paused, std::optional<bool>(true), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bHost->isPlaying(), 10000);
        const QList<QJsonObject> pauses = youtubeEvents(u"youtube-paused"_s);
        QVERIFY(!pauses.isEmpty());
        QCOMPARE(pauses.last().value(u"link"_s).toObject().value(u"paused"_s).toBool(), true);
        QCOMPARE(pauses.last().value(u"link"_s).toObject().value(u"userId"_s).toString(), f.room->ownId);

        // A closes it: the room's record goes, and both players with it.
        QQuickItem* close = f.item(u"youtubeClose"_s);
        QVERIFY(close);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, close->mapToScene(close->boundingRect().center()).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!m_bHost->shown(), 10000);
        QTRY_VERIFY(!aHost->shown());
        QTRY_VERIFY(!quick_probe::shown(f.root(), u"roomYoutubePlayer"_s));
        const QJsonObject kept = f.backend->control("GET", u"/__test/share/music"_s).toObject();
        QVERIFY(kept.value(u"youtube"_s).toObject().value(u"room"_s).isNull());
    }

    // A member whose file may not open a video for everybody gets the alert, and no picker opens.
    void aMemberWithoutTheRightGetsTheAlert()
    {
        MainUserSession::instance().user->member.reset();
        f.load();
        QVERIFY(!QTest::currentTestFailed());
        composer_share::shareTapped(*f.room->bloc, 0);
        auto* menu = lastDialog<AttachmentMenuController>(AttachmentMenuController::kDialogName);
        QVERIFY(menu);
        menu->youtube();
        QTRY_COMPARE(m_dialogs.last(), CustomAlert::kDialogName);
        QVERIFY(!m_dialogs.contains(YoutubePickerRequest::kDialogName));
        QVERIFY(youtubeEvents(u"youtube-link-shared"_s).isEmpty());
    }

private:
    void openInWindow(const QString& name, const QVariantMap& args)
    {
        if (!f.engine || !f.root())
            return;
        QQmlComponent component(f.engine.get(), DialogRegistry::instance().viewFor(name));
        if (!component.isReady()) {
            qWarning() << component.errors();
            return;
        }
        QVariantMap properties = args;
        properties.insert(u"parent"_s, QVariant::fromValue<QQuickItem*>(f.root()));
        QObject* popup = component.createWithInitialProperties(properties);
        if (!popup) {
            qWarning() << component.errors();
            return;
        }
        popup->setParent(f.root());
        QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
    }

    // The browser engine's libraries mapped into this process.
    static QStringList browserEngineFiles()
    {
        QFile maps(u"/proc/self/maps"_s);
        if (!maps.open(QIODevice::ReadOnly))
            return {u"/proc/self/maps unreadable"_s};
        QStringList out;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash >= 0 && line.contains("WebEngine")) {
                const QString path = QString::fromUtf8(line.mid(slash));
                if (!out.contains(path))
                    out.append(path);
            }
        }
        return out;
    }

    // The payloads of the room's video announcements of that name, in the order they went out.
    QList<QJsonObject> youtubeEvents(const QString& event) const
    {
        QList<QJsonObject> out;
        const QJsonObject kept = f.backend->control("GET", u"/__test/share/music"_s).toObject();
        for (const QJsonValue& e : kept.value(u"events"_s).toArray()) {
            const QJsonObject entry = e.toObject();
            if (entry.value(u"event"_s).toString() == event && !entry.value(u"isMeeting"_s).toBool())
                out.append(entry.value(u"payload"_s).toObject());
        }
        return out;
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

    RoomWindowFixture f;
    QString m_home;
    std::unique_ptr<YoutubeMember> m_b;
    std::unique_ptr<RoomYoutubeHost> m_bHost;
    std::unique_ptr<QQuickWindow> m_bWindow;
    QStringList m_dialogs;
    QList<QPointer<QObject>> m_dialogObjects;
};

int main(int argc, char** argv)
{
    // The browser engine's settings, before the application object.
    video_site_engine::prepare();
    QGuiApplication app(argc, argv);
    TstRoomWindowYoutube test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_room_window_youtube.moc"
