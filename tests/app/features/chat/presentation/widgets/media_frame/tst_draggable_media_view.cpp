// The draggable frame as a view over a 1000 × 700 message area: where a music frame and a video
// frame start, pointer drags of the player and of the video frame's handles, the player's own
// clicks still arriving, the frame staying at the right in a right-to-left window, and a picture.

#include "quick_probe.h"

#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

// Builds a small QML scene with the draggable frame in a real window, sends it mouse events and
// compares the frame's rectangle with worked numbers. The window, engine and scene are made anew
// for each test function and data row, so positions and click counts never carry over. Tests set
// properties on the scene's root, find items by object name and wait until the rectangle reaches
// the expected one. The import here links the module's static plugin into the program, so that the
// engine can resolve the scene's import of it.
Q_IMPORT_QML_PLUGIN(Morvex_MediaFramePlugin)

using namespace Qt::StringLiterals;

namespace {

// The player stand-in counts its own clicks; the frame's settings come from the test.
const QByteArray kScene = R"(
import QtQuick
import Morvex.MediaFrame

Rectangle {
    id: area
    property bool video: false
    property bool mirrored: false
    property int clicks: 0
    width: 1000
    height: 700
    color: "#ECEFF1"
    LayoutMirroring.enabled: mirrored
    LayoutMirroring.childrenInherit: true

    DesktopDraggableMediaItem {
        objectName: "frame"
        resizable: area.video
        initialWidth: area.video ? 520 : 0
        initialHeight: area.video ? 340 : 0
        Rectangle {
            objectName: "player"
            width: area.video ? parent.width : 48
            height: area.video ? parent.height : 40
            color: area.video ? "#37474F" : "#5E35B1"
            radius: 6
            MouseArea {
                anchors.fill: parent
                onClicked: area.clicks++
            }
        }
    }
}
)";

} // namespace

class TstDraggableMediaView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        // The module's files are looked up under this resource path, so the import in the scene
        // text needs it before the component is loaded.
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(m_engine.get());
        component.setData(kScene, QUrl(u"qrc:/frame_scene.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1000, 700);
        // Creation is split in two so that the area already has its visual parent when the
        // bindings and completion handlers run in completeCreate.
        m_area = qobject_cast<QQuickItem*>(component.beginCreate(m_engine->rootContext()));
        QVERIFY(m_area);
        m_area->setParentItem(m_window->contentItem());
        component.completeCreate();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // A visual parent does not own its child items, so the area is deleted by hand. It goes
        // first, while the window showing it and the engine that made it still exist.
        delete m_area;
        m_window.reset();
        m_engine.reset();
    }

    // Drags, from a point of the player or of a handle, by a movement; then where the frame is.
    void drags_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QString>("grip");   // "player" or a handle's name
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QRectF>("end");
        // A frame starts 12 px from the right and 8 px from the top, so the music frame's x is
        // 1000 - 12 - 48 = 940. A drag may bring it nearer, up to 8 px from the edge, which is x =
        // 944.
        const QRectF music(1000 - 12 - 48, 8, 48, 40);
        const QRectF video(1000 - 12 - 520, 8, 520, 340);
        QTest::newRow("music: moved") << false << false << u"player"_s << QPoint(-300, 100) << music
                                      << QRectF(640, 108, 48, 40);
        QTest::newRow("music: past the right edge stops 8 px inside") << false << false << u"player"_s << QPoint(400, 0)
                                                                      << music << QRectF(1000 - 8 - 48, 8, 48, 40);
        QTest::newRow("music: past the top stops 8 px inside") << false << false << u"player"_s << QPoint(0, -200)
                                                               << music << music;
        // Mirroring changes neither the start nor the direction of a drag: x goes from 940 to 840
        // and y from 8 to 58, as it would left to right.
        QTest::newRow("music: right to left keeps the right distance") << false << true << u"player"_s
                                                                       << QPoint(-100, 50) << music
                                                                       << QRectF(840, 58, 48, 40);
        QTest::newRow("video: moved far right") << true << false << u"player"_s << QPoint(900, 0) << video
                                                << QRectF(1000 - 8 - 520, 8, 520, 340);
        // The right side is at 468 + 520 = 988. Moving the left handle by 300 would leave 220 px,
        // so the width stops at 360 and x becomes 988 - 360 = 628.
        QTest::newRow("video: left edge shrinks to the least width, right side fixed")
            << true << false << u"mediaFrameHandle_left"_s << QPoint(300, 0) << video
            << QRectF(988 - 360, 8, 360, 340);
        // The 4 px are exactly the room left before the margin: 988 + 4 = 992 = 1000 - 8.
        QTest::newRow("video: bottom-right corner grows both") << true << false << u"mediaFrameHandle_bottomRight"_s
                                                                << QPoint(4, 60) << video
                                                                << QRectF(468, 8, 524, 400);
        // The opposite corner stays at (988, 348): 368 + 620 = 988 and 48 + 300 = 348.
        QTest::newRow("video: top-left corner keeps the bottom-right corner")
            << true << false << u"mediaFrameHandle_topLeft"_s << QPoint(-100, 40) << QRectF(468, 8, 520, 340)
            << QRectF(368, 48, 620, 300);
    }
    void drags()
    {
        QFETCH(bool, video);
        QFETCH(bool, mirrored);
        QFETCH(QString, grip);
        QFETCH(QPoint, move);
        QFETCH(QRectF, start);
        QFETCH(QRectF, end);
        m_area->setProperty("video", video);
        m_area->setProperty("mirrored", mirrored);
        // The start must be settled before the grip's scene position is read, or the press could
        // land beside it.
        QTRY_COMPARE(boxRect(), start);
        QCOMPARE(handles(), video ? 8 : 0);

        QQuickItem* item = find(grip);
        QVERIFY(item);
        drag(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(), move);
        QTRY_COMPARE(boxRect(), end);
        QCOMPARE(m_area->property("clicks").toInt(), 0); // a drag is no click
        // A video frame's player fills the frame.
        if (video)
            QCOMPARE(find(u"player"_s)->size(), end.size());
    }

    // The player's own buttons still take clicks inside the frame.
    void clicksReachThePlayer()
    {
        QQuickItem* player = find(u"player"_s);
        QVERIFY(player);
        // The point is the middle of the 48 × 40 player. A press and release without movement must
        // count one click and leave the frame at its starting place.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, player->mapToScene(QPointF(24, 20)).toPoint());
        QTRY_COMPARE(m_area->property("clicks").toInt(), 1);
        QCOMPARE(boxRect(), QRectF(940, 8, 48, 40));
    }

    // A smaller area keeps the moved frame 8 px inside; a video frame shrinks with it, not below
    // 160 × 140.
    void areaShrinks()
    {
        m_area->setProperty("video", true);
        QQuickItem* frame = find(u"frame"_s);
        QVERIFY(frame);
        // The grip is the middle of the 520 × 340 player. The frame goes from (468, 8) to (68,
        // 308), well away from the edges, so that the later moves come from the shrinking alone.
        drag(find(u"player"_s)->mapToScene(QPointF(260, 170)).toPoint(), QPoint(-400, 300));
        QTRY_COMPARE(boxRect(), QRectF(68, 308, 520, 340));
        m_area->setSize(QSizeF(400, 300));
        // Less 8 px on both sides, 400 × 300 leaves 384 × 284.
        QTRY_COMPARE(boxRect(), QRectF(8, 8, 384, 284));
        m_area->setSize(QSizeF(120, 100));
        // The margins would leave 104 × 84 here, so the least size holds and the frame overflows
        // the area. Its right side and top keep their 8 px, which puts x at -48.
        QTRY_COMPARE(boxRect().size(), QSizeF(160, 140));
        QCOMPARE(boxRect().topLeft(), QPointF(120 - 8 - 160, 8));
    }

    void picture()
    {
        m_area->setProperty("mirrored", true);
        drag(find(u"player"_s)->mapToScene(QPointF(24, 20)).toPoint(), QPoint(-200, 120));
        QTRY_COMPARE(boxRect(), QRectF(740, 128, 48, 40));
        QTest::qWait(50);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(quick_probe::screensDir()).filePath(u"media-frame-music-dragged-ar.png"_s)));
        // The player is drawn where the frame is.
        QCOMPARE(image.pixelColor(740 + 24, 128 + 20), QColor("#5E35B1"));
    }

private:
    QQuickItem* find(const QString& name) const
    {
        QList<QQuickItem*> all;
        quick_probe::collect(m_window->contentItem(), name, all);
        return all.isEmpty() ? nullptr : all.first();
    }
    // The position is relative to the box's parent. A missing box gives an empty rectangle, so a
    // waiting comparison fails with values instead of crashing.
    QRectF boxRect() const
    {
        QQuickItem* box = find(u"mediaFrameBox"_s);
        return box ? QRectF(box->position(), box->size()) : QRectF();
    }
    int handles() const
    {
        int n = 0;
        for (const char* name : {"top", "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight"})
            n += find(u"mediaFrameHandle_"_s + QString::fromLatin1(name)) != nullptr;
        return n;
    }
    // A press, a movement in steps past the drag threshold, and a release.
    void drag(QPoint from, QPoint by)
    {
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        constexpr int kSteps = 10;
        // Multiplying before dividing keeps rounding from adding up, and the tenth step lands
        // exactly on from + by, where the button is released.
        for (int i = 1; i <= kSteps; ++i)
            QTest::mouseMove(m_window.get(), from + by * i / kSteps, 5);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from + by, 5);
    }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_area = nullptr;
};

// A window needs a GUI application, which this macro creates. The moc include below it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstDraggableMediaView)
#include "tst_draggable_media_view.moc"
