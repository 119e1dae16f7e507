#pragma once
// Where a floating media frame sits inside the room's message area and how big it is: kept 8 px
// inside the area, moved by drags, and (for video frames) resized by its edges and corners within
// fixed limits. Distances are from the area's top and right edges, so a frame stays put on the
// right when the window grows.

#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

class DraggableMediaGeometry {
public:
    static constexpr double kMargin = 8;
    static constexpr double kHandle = 10;
    static constexpr double kFloorWidth = 160;
    static constexpr double kFloorHeight = 140;

    // Which sides a resize handle holds.
    enum Edge { Top = 1, Bottom = 2, Left = 4, Right = 8 };

    struct Config {
        double initialTop = 8;
        double initialRight = 12;
        double width = 48; // extent of a frame that is not resizable
        double height = 40;
        bool resizable = false;
        std::optional<double> initialWidth;
        std::optional<double> initialHeight;
        double minWidth = 360;
        double minHeight = 245;
        double maxWidth = 760;
        double maxHeight = 560;
    };

    explicit DraggableMediaGeometry(Config config) : m_config(config) {}

    // The frame in an area of that size: x and y from the area's top left.
    QRectF frameIn(const QSizeF& area) const;
    QSizeF sizeIn(const QSizeF& area) const;

    void moveBy(const QSizeF& area, double dx, double dy);
    void resizeBy(const QSizeF& area, int edges, double dx, double dy);

    const Config& config() const { return m_config; }

private:
    struct Limits {
        double minW, maxW, minH, maxH;
    };
    Limits limitsIn(const QSizeF& area) const;

    Config m_config;
    std::optional<double> m_top;
    std::optional<double> m_right;
    std::optional<double> m_width;
    std::optional<double> m_height;
};
