#pragma once
// The draggable frame's rules for its view: the view hands in the area's size and the pointer's
// movements, and draws the frame where x, y, frameWidth and frameHeight say. Settings are read
// when the first movement or layout needs them; the place lives as long as this object does.

#include "features/chat/presentation/widgets/media_frame/draggable_media_geometry.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class DraggableMediaFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double areaWidth MEMBER m_areaWidth WRITE setAreaWidth NOTIFY changed)
    Q_PROPERTY(double areaHeight MEMBER m_areaHeight WRITE setAreaHeight NOTIFY changed)
    Q_PROPERTY(double initialTop MEMBER m_initialTop NOTIFY configChanged)
    Q_PROPERTY(double initialRight MEMBER m_initialRight NOTIFY configChanged)
    Q_PROPERTY(double fixedWidth MEMBER m_fixedWidth NOTIFY configChanged)
    Q_PROPERTY(double fixedHeight MEMBER m_fixedHeight NOTIFY configChanged)
    Q_PROPERTY(bool resizable MEMBER m_resizable NOTIFY configChanged)
    // 0 or less: none given.
    Q_PROPERTY(double initialWidth MEMBER m_initialWidth NOTIFY configChanged)
    Q_PROPERTY(double initialHeight MEMBER m_initialHeight NOTIFY configChanged)
    Q_PROPERTY(double minWidth MEMBER m_minWidth NOTIFY configChanged)
    Q_PROPERTY(double minHeight MEMBER m_minHeight NOTIFY configChanged)
    Q_PROPERTY(double maxWidth MEMBER m_maxWidth NOTIFY configChanged)
    Q_PROPERTY(double maxHeight MEMBER m_maxHeight NOTIFY configChanged)
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double y READ y NOTIFY changed)
    Q_PROPERTY(double frameWidth READ frameWidth NOTIFY changed)
    Q_PROPERTY(double frameHeight READ frameHeight NOTIFY changed)
public:
    enum Edge { Top = DraggableMediaGeometry::Top, Bottom = DraggableMediaGeometry::Bottom,
                Left = DraggableMediaGeometry::Left, Right = DraggableMediaGeometry::Right };
    Q_ENUM(Edge)

    explicit DraggableMediaFrame(QObject* parent = nullptr);

    void setAreaWidth(double width);
    void setAreaHeight(double height);
    double x() const { return rect().x(); }
    double y() const { return rect().y(); }
    double frameWidth() const { return rect().width(); }
    double frameHeight() const { return rect().height(); }

    Q_INVOKABLE void moveBy(double dx, double dy);
    // edges: a combination of Edge.
    Q_INVOKABLE void resizeBy(int edges, double dx, double dy);

signals:
    void changed();
    void configChanged();

private:
    QRectF rect() const;
    DraggableMediaGeometry& geometry() const;
    QSizeF area() const { return {m_areaWidth, m_areaHeight}; }

    double m_areaWidth = 0;
    double m_areaHeight = 0;
    double m_initialTop = 8;
    double m_initialRight = 12;
    double m_fixedWidth = 48;
    double m_fixedHeight = 40;
    bool m_resizable = false;
    double m_initialWidth = 0;
    double m_initialHeight = 0;
    double m_minWidth = 360;
    double m_minHeight = 245;
    double m_maxWidth = 760;
    double m_maxHeight = 560;
    // Built from the settings on first use, so that QML's property order does not matter.
    mutable std::unique_ptr<DraggableMediaGeometry> m_geometry;
    bool m_moved = false;
};
