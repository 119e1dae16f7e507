/*
 * Joins the view's area and pointer movements to a DraggableMediaGeometry that does the
 * arithmetic. The area is passed in at each call, so a new size needs no rebuild, whereas the
 * settings are copied once, when geometry() first runs.
 */
#include "features/chat/presentation/widgets/media_frame/draggable_media_frame.h"

DraggableMediaFrame::DraggableMediaFrame(QObject* parent) : QObject(parent)
{
    // A setting changed before the first movement still counts; after it, the frame keeps its place.
    connect(this, &DraggableMediaFrame::configChanged, this, [this] {
        // Dropping the geometry makes the next read build it from the new settings. After a
        // movement it stays, old limits included, as a rebuild would lose the stored place.
        if (m_geometry && !m_moved)
            m_geometry.reset();
        emit changed();
    });
}

void DraggableMediaFrame::setAreaWidth(double width)
{
    if (qFuzzyCompare(m_areaWidth, width))
        return;
    m_areaWidth = width;
    emit changed();
}

void DraggableMediaFrame::setAreaHeight(double height)
{
    if (qFuzzyCompare(m_areaHeight, height))
        return;
    m_areaHeight = height;
    emit changed();
}

DraggableMediaGeometry& DraggableMediaFrame::geometry() const
{
    if (!m_geometry) {
        DraggableMediaGeometry::Config c;
        c.initialTop = m_initialTop;
        c.initialRight = m_initialRight;
        c.width = m_fixedWidth;
        c.height = m_fixedHeight;
        c.resizable = m_resizable;
        // Zero leaves the optional unset, and the geometry then starts a resizable frame at
        // minWidth, 360 by default.
        if (m_initialWidth > 0)
            c.initialWidth = m_initialWidth;
        if (m_initialHeight > 0)
            c.initialHeight = m_initialHeight;
        c.minWidth = m_minWidth;
        c.minHeight = m_minHeight;
        c.maxWidth = m_maxWidth;
        c.maxHeight = m_maxHeight;
        m_geometry = std::make_unique<DraggableMediaGeometry>(c);
    }
    return *m_geometry;
}

QRectF DraggableMediaFrame::rect() const
{
    return geometry().frameIn(area());
}

void DraggableMediaFrame::moveBy(double dx, double dy)
{
    geometry().moveBy(area(), dx, dy);
    m_moved = true;
    emit changed();
}

void DraggableMediaFrame::resizeBy(int edges, double dx, double dy)
{
    geometry().resizeBy(area(), edges, dx, dy);
    m_moved = true;
    emit changed();
}
