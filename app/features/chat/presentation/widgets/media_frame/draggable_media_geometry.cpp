/*
 * Works out the frame from a stored top, right, width and height, each falling back on the
 * configuration until a drag sets it. frameIn() fits these to the area it is given and stores
 * nothing, so a frame squeezed by a small window regains its place when the window grows. moveBy()
 * and resizeBy() start from the fitted frame and store the result.
 */
#include "features/chat/presentation/widgets/media_frame/draggable_media_geometry.h"

#include <algorithm>

namespace {

// In an area too small for the frame the upper limit falls below the lower one: the lower wins,
// so the frame sticks to the top or right margin.
double clampTo(double v, double lo, double hi)
{
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

} // namespace

DraggableMediaGeometry::Limits DraggableMediaGeometry::limitsIn(const QSizeF& area) const
{
    // With the default limits, an area 1000 wide allows 360 to 760. At 300 wide the maximum is 284
    // and the minimum drops to it; at 100 wide the floor of 160 wins and the frame is wider than
    // the area.
    const double maxW = std::max(kFloorWidth, std::min(m_config.maxWidth, area.width() - 2 * kMargin));
    const double maxH = std::max(kFloorHeight, std::min(m_config.maxHeight, area.height() - 2 * kMargin));
    return {std::min(m_config.minWidth, maxW), maxW, std::min(m_config.minHeight, maxH), maxH};
}

QSizeF DraggableMediaGeometry::sizeIn(const QSizeF& area) const
{
    if (!m_config.resizable)
        return {m_config.width, m_config.height};
    const Limits l = limitsIn(area);
    const double w = m_width.value_or(m_config.initialWidth.value_or(m_config.minWidth));
    const double h = m_height.value_or(m_config.initialHeight.value_or(m_config.minHeight));
    return {clampTo(w, l.minW, l.maxW), clampTo(h, l.minH, l.maxH)};
}

QRectF DraggableMediaGeometry::frameIn(const QSizeF& area) const
{
    const QSizeF size = sizeIn(area);
    const double maxTop = std::max(kMargin, area.height() - size.height() - kMargin);
    const double maxRight = std::max(kMargin, area.width() - size.width() - kMargin);
    const double top = clampTo(m_top.value_or(m_config.initialTop), kMargin, maxTop);
    const double right = clampTo(m_right.value_or(m_config.initialRight), kMargin, maxRight);
    // The distance from the right becomes x: area 1000, right 12 and width 48 give 940.
    return {area.width() - right - size.width(), top, size.width(), size.height()};
}

void DraggableMediaGeometry::moveBy(const QSizeF& area, double dx, double dy)
{
    const QRectF frame = frameIn(area);
    // Moving right by dx shortens the distance to the right edge, hence the minus sign below.
    const double right = area.width() - frame.right();
    const double maxTop = std::max(kMargin, area.height() - frame.height() - kMargin);
    const double maxRight = std::max(kMargin, area.width() - frame.width() - kMargin);
    m_top = clampTo(frame.top() + dy, kMargin, maxTop);
    m_right = clampTo(right - dx, kMargin, maxRight);
}

void DraggableMediaGeometry::resizeBy(const QSizeF& area, int edges, double dx, double dy)
{
    if (!m_config.resizable)
        return;
    const Limits l = limitsIn(area);
    const QRectF frame = frameIn(area);
    double left = frame.left();
    double rightSide = frame.right();
    double top = frame.top();
    double bottom = frame.bottom();
    if (edges & Left)
        left += dx;
    if (edges & Right)
        rightSide += dx;
    if (edges & Top)
        top += dy;
    if (edges & Bottom)
        bottom += dy;
    // Edges stop at the margins before the size is taken, so a pull beyond the area adds no width
    // or height.
    left = clampTo(left, kMargin, area.width() - kMargin);
    rightSide = clampTo(rightSide, kMargin, area.width() - kMargin);
    top = clampTo(top, kMargin, area.height() - kMargin);
    bottom = clampTo(bottom, kMargin, area.height() - kMargin);
    const double w = clampTo(rightSide - left, l.minW, l.maxW);
    const double h = clampTo(bottom - top, l.minH, l.maxH);
    // The dragged side yields to the size limits and the opposite one stays: left 400 and right
    // 900, dragged by 300, leave 200, which is raised to 360, so left becomes 540.
    if ((edges & Left) && !(edges & Right))
        left = rightSide - w;
    if ((edges & Top) && !(edges & Bottom))
        top = bottom - h;
    left = clampTo(left, kMargin, area.width() - w - kMargin);
    top = clampTo(top, kMargin, area.height() - h - kMargin);
    m_width = w;
    m_height = h;
    m_top = top;
    m_right = clampTo(area.width() - left - w, kMargin, area.width() - kMargin);
}
