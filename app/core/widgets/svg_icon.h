#pragma once
// A one-colour icon drawn from an SVG file of the program's assets: the drawing's shape painted in
// `color`. Works on the software renderer (no shader effects).

#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <memory>

class QSvgRenderer;

class SvgIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // False when the file is missing or not a drawing.
    Q_PROPERTY(bool valid READ valid NOTIFY sourceChanged)
public:
    explicit SvgIcon(QQuickItem* parent = nullptr);
    ~SvgIcon() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool valid() const;

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void colorChanged();

private:
    QUrl m_source;
    QColor m_color = Qt::black;
    std::unique_ptr<QSvgRenderer> m_renderer;
};
