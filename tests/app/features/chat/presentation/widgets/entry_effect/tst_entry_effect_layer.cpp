// The entry-effect layer over a message-list stand-in: a video effect of this room plays over
// libmpv and covers the area while clicks still reach the list, follows the effect-sound switch and
// stops when its effect ends; a picture effect covers the area; effects of another room leave it
// empty; a change cross-fades with both contents stacked. Pictures in English and Arabic.

#include "core/constants/api_url.h"
#include "core/localization/localization.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/profile_entry_effect_coordinator.h"
#include "features/chat/presentation/widgets/entry_effect/entry_effect_layer.h"

#include "quick_probe.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

// Drives a QML effect layer through a real coordinator, with fake media and audio, and checks what
// the window shows. A test enqueues a payload, the coordinator resolves and fetches its media from
// local files, and the layer exposes the current effect through its content key, which the tests
// poll along with item properties and grabbed pixels. The room session, the current localization
// and the layer's default coordinator are global state, so set-up fills them before the scene
// exists and clean-up takes the scene down before the coordinator.
Q_IMPORT_QML_PLUGIN(Morvex_EntryEffectPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)

using namespace Qt::StringLiterals;

namespace {

// Effects' media come from files the test made: address → local file.
class FileMedia : public ProfileEntryEffectMedia {
public:
    // Keys are full addresses as built by url(), while payloads carry relative paths such as
    // fx/red.png, so a lookup matches only after the path has been resolved the same way.
    QHash<QString, QString> files;
    QFuture<Result<QString>> download(const QString& address) override
    {
        // The future is already finished when returned, so a fetch adds no delay of its own, and
        // an address without an entry yields a failure result instead of a wait.
        return QtFuture::makeReadyFuture(files.contains(address) ? Result<QString>::success(files.value(address))
                                                                 : Result<QString>::failure(u"HTTP 404"_s));
    }
    QFuture<Result<QUrl>> loadImage(const QString& address) override
    {
        return QtFuture::makeReadyFuture(files.contains(address)
                                             ? Result<QUrl>::success(QUrl::fromLocalFile(files.value(address)))
                                             : Result<QUrl>::failure(u"HTTP 404"_s));
    }
};

// Reports success for loading and stopping without making a sound, so no effect is held up by
// audio; the volume checks read the video item instead.
class SilentAudio : public ProfileEntryEffectAudio {
public:
    QFuture<VoidResult> load(const QString&, bool) override { return QtFuture::makeReadyFuture(VoidResult::success({})); }
    void play() override {}
    VoidResult stop() override { return VoidResult::success({}); }
};

// The effect layer is declared after the mouse area and fills the same rectangle, so it is painted
// above it and meets clicks first. The click counter therefore rises only if the layer lets them
// through. The layer's room is fixed to room-1, whatever room the session shows.
const QByteArray kScene = R"(
import QtQuick
import Morvex.EntryEffect
import Morvex.Localization

Rectangle {
    id: area
    property int clicks: 0
    width: 480
    height: 320
    color: "#ECEFF1"
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
    Text {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        text: Loc.rightToLeft ? "مرحبا بالجميع" : "Hello everybody"
    }
    MouseArea {
        objectName: "messageList"
        anchors.fill: parent
        onClicked: area.clicks++
    }
    ProfileEntryEffectBackground {
        objectName: "effectLayer"
        anchors.fill: parent
        roomId: "room-1"
    }
}
)";

// Runs the pipeline to its end and returns true only for exit code 0 within 60 seconds; a program
// that cannot start makes waitForFinished return false, so the exit code is not consulted.
bool runGst(const QStringList& pipeline)
{
    QProcess gst;
    gst.start(u"gst-launch-1.0"_s, QStringList{u"-q"_s} + pipeline);
    return gst.waitForFinished(60000) && gst.exitCode() == 0;
}

// Tolerates a difference of up to 63 per channel, since video encoding and colour conversion shift
// values slightly. The green (0, 192, 0) still stands apart from the area's #ECEFF1, whose red is
// 236.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 64 && qAbs(a.green() - b.green()) < 64 && qAbs(a.blue() - b.blue()) < 64;
}

QJsonObject payload(const QString& id, const QString& room, const QString& media, int durationMs)
{
    return {{"event_id", id}, {"room_id", room}, {"media_url", media}, {"duration_ms", durationMs}};
}

// Replaces the session's whole room model with a fresh one that has only its id set, so nothing
// else from an earlier room remains.
void showRoom(const QString& id)
{
    RoomModel room;
    room.id = id;
    RoomSession::instance().roomModel = room;
}

} // namespace

class TstEntryEffectLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Set before any test creates a player, so playback needs no sound device on the machine.
        MpvVideoItem::playerOptions().audioOutput = u"null"_s;
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(u"green.webm"_s);
        // Sixty frames at 30 per second give a two-second clip. The colour 0xff00c000 is opaque
        // ARGB, that is (0, 192, 0), the value the pixel checks look for.
        QVERIFY(runGst({u"videotestsrc"_s, u"num-buffers=60"_s, u"pattern=solid-color"_s,
                        u"foreground-color=0xff00c000"_s, u"!"_s, u"video/x-raw,width=320,height=240,framerate=30/1"_s,
                        u"!"_s, u"vp8enc"_s, u"deadline=1"_s, u"!"_s, u"webmmux"_s, u"!"_s, u"filesink"_s,
                        u"location="_s + m_video}));
        m_picture = m_dir.filePath(u"red.png"_s);
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(QColor(200, 30, 40));
        QVERIFY(red.save(m_picture));
        m_broken = m_dir.filePath(u"broken.webm"_s);
        QFile broken(m_broken);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // These bytes form no valid container, yet the .webm name still leads the layer to create
        // a video item, which then has to report the failure.
        broken.write(QByteArray(2048, 'x'));

        // Localization receives a plain pointer to these settings, so they must outlive it; the
        // member order ensures that, as members are destroyed in reverse.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath(u"prefs.ini"_s), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_localization.get());
    }

    // Clears the global pointer while the localization object still exists, since the fixture's
    // members are destroyed only later.
    void cleanupTestCase() { Localization::setCurrent(nullptr); }

    void init()
    {
        // The session is a singleton shared by the tests, so it is reset first and given its room
        // afterwards.
        RoomSession::resetForTests();
        showRoom(u"room-1"_s);
        auto media = std::make_shared<FileMedia>();
        media->files.insert(url(u"fx/green.webm"_s), m_video);
        media->files.insert(url(u"fx/red.png"_s), m_picture);
        media->files.insert(url(u"fx/broken.webm"_s), m_broken);
        m_coordinator = std::make_unique<ProfileEntryEffectCoordinator>(media, std::make_shared<SilentAudio>());
        // Has to be in place before the scene is created below, because the layer in it is given
        // no coordinator by the QML text.
        EntryEffectLayer::defaultCoordinator() = m_coordinator.get();

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(m_engine.get());
        component.setData(kScene, QUrl(u"qrc:/effect_scene.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(480, 320);
        m_area = qobject_cast<QQuickItem*>(component.create());
        QVERIFY(m_area);
        // Sets only the visual parent. QObject ownership stays with the fixture, which is why
        // cleanup deletes the area itself.
        m_area->setParentItem(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Goes from user to used: the items first, then the window and the engine, and the
        // coordinator last, after the global pointer to it is cleared. Freeing the coordinator
        // earlier would leave a live layer pointing at it.
        delete m_area;
        m_window.reset();
        m_engine.reset();
        EntryEffectLayer::defaultCoordinator() = nullptr;
        m_coordinator.reset();
    }

    void aVideoEffectPlaysOverTheList()
    {
        m_coordinator->enqueuePayload(payload(u"v1"_s, u"room-1"_s, u"fx/green.webm"_s, 8000), u"room-1"_s, false);
        // The content key joins room id and event id with a colon, so it tells which effect is
        // showing.
        QTRY_COMPARE(layerKey(), u"room-1:v1"_s);
        auto* video = qobject_cast<MpvVideoItem*>(find(u"entryEffectVideo"_s));
        QVERIFY(video);
        QCOMPARE(video->source(), QUrl::fromLocalFile(m_video)); // the downloaded file, not the address
        // Waits for drawn frames as well as the playing state, because a player can report playing
        // before there is a picture to grab.
        QTRY_VERIFY_WITH_TIMEOUT(video->framesDrawn() >= 3 && video->isPlaying(), 15000);
        QTRY_VERIFY(near(m_window->grabWindow().pixelColor(240, 160), QColor(0, 192, 0)));

        // Clicks go through the layer to the list.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(240, 160));
        QTRY_COMPARE(m_area->property("clicks").toInt(), 1);

        // The effect-sound switch: off mutes at once, on gives 100 again.
        QCOMPARE(video->volume(), 100);
        QVERIFY(RoomSession::instance().setGeneralSettingValue(u"FES"_s, u"false"_s));
        // The test notifies the coordinator by hand after changing the setting, then polls the
        // volume of the video that is already running.
        m_coordinator->onSoundPreferenceChanged();
        QTRY_COMPARE(video->volume(), 0);
        QVERIFY(RoomSession::instance().setGeneralSettingValue(u"FES"_s, u"true"_s));
        m_coordinator->onSoundPreferenceChanged();
        QTRY_COMPARE(video->volume(), 100);

        // The effect ends: the layer turns empty and the video stops while it fades away.
        QPointer<MpvVideoItem> leaving = video;
        QTRY_COMPARE_WITH_TIMEOUT(layerKey(), u"no-entry-effect"_s, 12000);
        // Right after the key changes the item may be gone, stopped or inactive, and any of these
        // counts as stopped. The next line waits for its deletion.
        QVERIFY(!leaving || !leaving->isPlaying() || !leaving->active());
        QTRY_VERIFY(!leaving);
        QTRY_VERIFY(!near(m_window->grabWindow().pixelColor(240, 160), QColor(0, 192, 0)));
    }

    void aPictureEffectThenTheNextCrossFade()
    {
        m_coordinator->enqueuePayload(payload(u"p1"_s, u"room-1"_s, u"fx/red.png"_s, 2000), u"room-1"_s, false);
        // Queued directly behind the picture, so it has to wait until the picture's 2000 ms are
        // over.
        m_coordinator->enqueuePayload(payload(u"v2"_s, u"room-1"_s, u"fx/green.webm"_s, 2000), u"room-1"_s, false);
        QTRY_COMPARE(layerKey(), u"room-1:p1"_s);
        // These two points lie near the side edges on purpose. Fitted whole, the 64 x 48 picture
        // would be about 427 wide in the 480 x 320 area, leaving bands of about 27 at the sides; x
        // = 20 and x = 460 would then show the background.
        QTRY_VERIFY(near(m_window->grabWindow().pixelColor(20, 300), QColor(200, 30, 40)));
        QTRY_VERIFY(near(m_window->grabWindow().pixelColor(460, 20), QColor(200, 30, 40)));
        // The next effect of the room: both contents stacked for the change, the new one on top.
        QTRY_COMPARE_WITH_TIMEOUT(layerKey(), u"room-1:v2"_s, 6000);
        // Collected at once after the key changes, while the fade still runs; a wait here could
        // miss the moment when both contents exist.
        const QList<QQuickItem*> contents = all(u"entryEffectContent"_s);
        QVERIFY(contents.size() >= 2);
        const auto top = std::max_element(contents.begin(), contents.end(),
                                          [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        QCOMPARE((*top)->property("key").toString(), u"room-1:v2"_s);
        // The outgoing content is removed when the fade ends, and the one left must belong to the
        // current key.
        QTRY_COMPARE(all(u"entryEffectContent"_s).size(), 1);
        QCOMPARE(all(u"entryEffectContent"_s).first()->property("key").toString(), layerKey());
    }

    void otherRoomsAndFailuresLeaveItEmpty_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("media");
        QTest::newRow("another room's effect") << u"room-2"_s << u"fx/red.png"_s;
        QTest::newRow("a video that cannot play") << u"room-1"_s << u"fx/broken.webm"_s;
    }
    void otherRoomsAndFailuresLeaveItEmpty()
    {
        QFETCH(QString, room);
        QFETCH(QString, media);
        // The session moves to the row's room while the layer stays on room-1. For room-2 the
        // coordinator thus accepts the effect and the layer has to ignore it.
        showRoom(room);
        m_coordinator->enqueuePayload(payload(u"x1"_s, room, media, 3000), room, false);
        // Proves that the coordinator really holds an effect, since an empty layer would otherwise
        // pass without anything having been tried.
        QTRY_VERIFY(m_coordinator->hasEffect());
        if (room == u"room-1"_s) {
            QTRY_VERIFY(find(u"entryEffectVideo"_s));
            QTRY_VERIFY_WITH_TIMEOUT(find(u"entryEffectVideo"_s)->property("failed").toBool(), 10000);
            QVERIFY(!find(u"entryEffectVideo"_s)->isVisible());
        } else {
            QCOMPARE(layerKey(), u"no-entry-effect"_s);
            QVERIFY(!find(u"entryEffectVideo"_s));
        }
        // Gives a wrongly started fade time to become visible before the exact comparison with the
        // background colour.
        QTest::qWait(400);
        QCOMPARE(m_window->grabWindow().pixelColor(240, 160), QColor("#ECEFF1"));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("ar") << u"ar"_s;
    }
    void pictures()
    {
        QFETCH(QString, lang);
        QVERIFY(m_localization->setLocale(lang));
        m_coordinator->enqueuePayload(payload(u"g-"_s + lang, u"room-1"_s, u"fx/green.webm"_s, 8000), u"room-1"_s, false);
        QTRY_VERIFY_WITH_TIMEOUT(find(u"entryEffectVideo"_s) && find(u"entryEffectVideo"_s)->property("framesDrawn").toInt() > 3, 15000);
        QTest::qWait(400); // past the fade-in
        // Only the saving is checked; the image is meant to be looked at, not compared.
        QVERIFY(m_window->grabWindow().save(QDir(quick_probe::screensDir()).filePath(u"entry-effect-video-"_s + lang + u".png"_s)));
        // The localization object is shared by the whole run, so the language is put back for
        // whatever follows.
        QVERIFY(m_localization->setLocale(u"en"_s));
    }

private:
    static QString url(const QString& path) { return ApiUrl::mediaUrl(path); }
    // Returns an empty string when the layer or its model is missing, so polling checks simply try
    // again.
    QString layerKey() const
    {
        QQuickItem* layer = find(u"effectLayer"_s);
        QObject* model = layer ? layer->property("effects").value<QObject*>() : nullptr;
        return model ? model->property("contentKey").toString() : QString();
    }
    // Walks the item tree afresh on every call, because contents come and go during a fade and a
    // kept list could hold deleted items.
    QList<QQuickItem*> all(const QString& name) const
    {
        QList<QQuickItem*> found;
        quick_probe::collect(m_window->contentItem(), name, found);
        return found;
    }
    QQuickItem* find(const QString& name) const
    {
        const QList<QQuickItem*> found = all(name);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Declared first and so destroyed last, after the settings that write into this directory.
    QTemporaryDir m_dir;
    QString m_video, m_picture, m_broken;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<ProfileEntryEffectCoordinator> m_coordinator;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_area = nullptr;
};

QTEST_MAIN(TstEntryEffectLayer)
#include "tst_entry_effect_layer.moc"
