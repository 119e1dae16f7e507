#pragma once
// The procedural background of a decorated room theme: a vertical gradient in the theme's tints,
// a white glow and the theme's pattern of translucent shapes. Static and deterministic: the same
// theme and size always paint the same picture; the default theme paints nothing.

#include "core/theme/room_theme_preset.h"

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class QPainter;

// Paints one preset into a rectangle of the given size; no state beyond the preset.
class RoomThemePainter {
public:
    explicit RoomThemePainter(RoomThemePreset preset) : m_preset(std::move(preset)) {}

    // Gradient, glow and pattern; nothing for the default preset or an empty area.
    void paint(QPainter& painter, const QSizeF& size) const;
    // Whether a painter for that preset draws something other than this one.
    bool shouldRepaint(const RoomThemePainter& old) const { return old.m_preset.id() != m_preset.id(); }

    // The seed of a random pattern: the theme id times the pattern's multiplier (0: no draws).
    static quint32 seedFor(const RoomThemePreset& preset);

private:
    void paintAmbientGlow(QPainter& p, double w, double h, double s) const;
    void paintPattern(QPainter& p, double w, double h, double s) const;

    RoomThemePreset m_preset;
};

class RoomThemeBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int themeId READ themeId WRITE setThemeId NOTIFY themeIdChanged)
    Q_PROPERTY(bool painting READ painting NOTIFY themeIdChanged)
    Q_PROPERTY(int paintCount READ paintCount NOTIFY painted)
public:
    explicit RoomThemeBackground(QQuickItem* parent = nullptr);

    int themeId() const { return m_preset.id(); }
    void setThemeId(int id);
    // False for the default theme, which shows nothing.
    bool painting() const { return m_preset.hasPattern(); }
    int paintCount() const { return m_paintCount; }

    void paint(QPainter* painter) override;

signals:
    void themeIdChanged();
    void painted();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void holdPictureOnlyWhileShown();

    RoomThemePreset m_preset;
    int m_paintCount = 0;
};
