// The floating media frame's place and size inside the message area, after drags, resizes and
// changes of the area.

#include "features/chat/presentation/widgets/media_frame/draggable_media_geometry.h"

#include <QtTest/QtTest>

namespace {

// Checks frame geometry as plain arithmetic, without a window. A row's steps are replayed on one
// geometry object, with the current area passed into every drag and resize, and the resulting
// rectangle is compared at the end. This configuration stands for the resizable frame; the default
// one serves the rows without handles.
DraggableMediaGeometry::Config videoFrame()
{
    DraggableMediaGeometry::Config c;
    c.resizable = true;
    c.initialWidth = 520;
    c.initialHeight = 340;
    return c;
}

// Letters combine into a bit mask, so TL gives Top | Left and moves two edges in one step.
int edgesOf(const QString& text)
{
    int e = 0;
    if (text.contains(QLatin1Char('T')))
        e |= DraggableMediaGeometry::Top;
    if (text.contains(QLatin1Char('B')))
        e |= DraggableMediaGeometry::Bottom;
    if (text.contains(QLatin1Char('L')))
        e |= DraggableMediaGeometry::Left;
    if (text.contains(QLatin1Char('R')))
        e |= DraggableMediaGeometry::Right;
    return e;
}

} // namespace

class TstDraggableMediaGeometry : public QObject {
    Q_OBJECT
private slots:
    // Steps, separated by ";": "m dx dy" drags, "r EDGES dx dy" resizes by a handle, "a w h" lays
    // the frame out in an area of another size. The area starts at 1000 x 700.
    void geometry_data()
    {
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QRectF>("frame");
        // The start leaves 12 on the right and 8 at the top: 1000 - 520 - 12 = 468.
        QTest::newRow("video starts at its place") << true << "" << QRectF(468, 8, 520, 340);
        QTest::newRow("dragged far right stops 8 from the edge") << true << "m 5000 0" << QRectF(472, 8, 520, 340);
        QTest::newRow("dragged far up-left") << true << "m -5000 -5000" << QRectF(8, 8, 520, 340);
        // The drag stops at the bottom margin, and the smaller area pulls the frame up to 500 -
        // 340 - 8 = 152.
        QTest::newRow("dragged down, then the area shrinks") << true << "m 0 1000; a 1000 500" << QRectF(468, 152, 520, 340);
        QTest::newRow("area smaller than the frame") << true << "a 300 200" << QRectF(8, 8, 284, 184);
        // The size stops shrinking at 160 x 140. The right margin is then kept, 100 - 8 - 160 =
        // -68, while vertically the top margin wins.
        QTest::newRow("area below the floors") << true << "a 100 100" << QRectF(-68, 8, 160, 140);
        // The right side stays at 468 + 520 = 988, so the smallest width of 360 puts the left edge
        // at 628.
        QTest::newRow("left edge in, right side fixed, down to 360") << true << "r L 300 0" << QRectF(628, 8, 360, 340);
        QTest::newRow("left edge out") << true << "r L -100 0" << QRectF(368, 8, 620, 340);
        QTest::newRow("right edge out stops at the margin") << true << "r R 100 0" << QRectF(468, 8, 524, 340);
        QTest::newRow("top-left corner, bottom-right fixed") << true << "m 0 100; r TL 50 50" << QRectF(518, 158, 470, 290);
        // The area would allow 700 - 16 = 684, so it is the limit of 560 that applies.
        QTest::newRow("bottom edge to the largest height") << true << "r B 0 5000" << QRectF(468, 8, 520, 560);
        QTest::newRow("music frame keeps its extent") << false << "" << QRectF(940, 8, 48, 40);
        QTest::newRow("music frame has no handles") << false << "r BR 100 100" << QRectF(940, 8, 48, 40);
        QTest::newRow("music frame dragged to the bottom left") << false << "m -5000 5000" << QRectF(8, 652, 48, 40);
    }
    void geometry()
    {
        QFETCH(bool, resizable);
        QFETCH(QString, steps);
        QFETCH(QRectF, frame);
        DraggableMediaGeometry g(resizable ? videoFrame() : DraggableMediaGeometry::Config{});
        QSizeF area(1000, 700);
        for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = step.trimmed().split(QLatin1Char(' '));
            if (p[0] == QLatin1String("m"))
                g.moveBy(area, p[1].toDouble(), p[2].toDouble());
            else if (p[0] == QLatin1String("r"))
                g.resizeBy(area, edgesOf(p[1]), p[2].toDouble(), p[3].toDouble());
            else
                area = QSizeF(p[1].toDouble(), p[2].toDouble());
        }
        QCOMPARE(g.frameIn(area), frame);
    }
};

QTEST_GUILESS_MAIN(TstDraggableMediaGeometry)
#include "tst_draggable_media_geometry.moc"
