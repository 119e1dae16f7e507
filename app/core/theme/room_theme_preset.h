/*
 * Defines the value types that carry theme colours to the views. A preset stores only its id,
 * base, pattern and label, and computes the rest through its getters; chromeColors bundles five of
 * those results into a RoomThemeChromeColors. Both classes are gadgets, so QML reads them as plain
 * values without change signals.
 */
#pragma once
// One of the 24 room themes: an id and a single base colour from which every colour the room
// views draw is derived, plus the procedural background pattern (absent for the default theme).

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// Names only the shape; the colours come from the preset, so themes can share a pattern, as 2 and
// 7 share arcs.
enum class RoomThemePattern {
    bubbles,
    arcs,
    diamonds,
    ribbons,
    constellation,
    sparkles,
    panels,
    waves,
    mosaic,
    petals,
    chevrons,
    lattice,
    orbit,
};

// The five colours of a room's chrome, in this order.
class RoomThemeChromeColors {
    Q_GADGET
    Q_PROPERTY(QColor background1Color MEMBER background1Color CONSTANT)
    Q_PROPERTY(QColor background2Color MEMBER background2Color CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)
    Q_PROPERTY(QColor fontColor MEMBER fontColor CONSTANT)
    Q_PROPERTY(QColor welcomeColor MEMBER welcomeColor CONSTANT)
public:
    // The member order is what brace initialisation in chromeColors and resolveChrome relies on.
    // Swapping two members would still compile, but would exchange their colours.
    QColor background1Color;
    QColor background2Color;
    QColor borderColor;
    QColor fontColor;
    QColor welcomeColor;

    bool operator==(const RoomThemeChromeColors& o) const
    {
        return background1Color == o.background1Color && background2Color == o.background2Color
            && borderColor == o.borderColor && fontColor == o.fontColor && welcomeColor == o.welcomeColor;
    }
};

class RoomThemePreset {
    Q_GADGET
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(QColor baseColor READ baseColor CONSTANT)
    Q_PROPERTY(bool hasPattern READ hasPattern CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QColor fontColor READ fontColor CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(QColor welcomeColor READ welcomeColor CONSTANT)
    Q_PROPERTY(RoomThemeChromeColors chromeColors READ chromeColors CONSTANT)
    Q_PROPERTY(QColor canvasTopColor READ canvasTopColor CONSTANT)
    Q_PROPERTY(QColor canvasBottomColor READ canvasBottomColor CONSTANT)
    Q_PROPERTY(QColor softShapeColor READ softShapeColor CONSTANT)
    Q_PROPERTY(QColor accentShapeColor READ accentShapeColor CONSTANT)
    Q_PROPERTY(QColor notificationBackgroundColor READ notificationBackgroundColor CONSTANT)
    Q_PROPERTY(QColor notificationBorderColor READ notificationBorderColor CONSTANT)
    Q_PROPERTY(QColor notificationShadowColor READ notificationShadowColor CONSTANT)
    Q_PROPERTY(QColor notificationSecondaryTextColor READ notificationSecondaryTextColor CONSTANT)
public:
    // Gives the default theme's id and base with no pattern and an empty label. It equals the
    // catalogue's default preset under ==, yet is a separate object.
    RoomThemePreset() = default;
    // baseColor is 0xAARRGGBB and needs FF in front to be opaque. Neither the id nor the colour is
    // checked.
    RoomThemePreset(int id, QRgb baseColor, std::optional<RoomThemePattern> pattern, QString label = {})
        : m_id(id), m_base(baseColor), m_pattern(pattern), m_label(std::move(label))
    {
    }

    int id() const { return m_id; }
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    QColor baseColor() const { return QColor::fromRgba(m_base); }
    // Empty for a theme without a pattern, so test hasPattern before reading the value.
    std::optional<RoomThemePattern> pattern() const { return m_pattern; }
    bool hasPattern() const { return m_pattern.has_value(); }
    // Only the default theme has a label.
    QString label() const { return m_label; }

    // Derived colours, recomputed on every read.
    QColor fontColor() const;
    QColor borderColor() const;
    QColor welcomeColor() const;
    // Uses the preset's own colours only; a room's stored colours are merged in by
    // RoomThemeCatalog::resolveChrome.
    RoomThemeChromeColors chromeColors() const;
    QColor canvasTopColor() const;
    QColor canvasBottomColor() const;
    QColor softShapeColor() const;
    QColor accentShapeColor() const;
    QColor notificationBackgroundColor() const;
    QColor notificationBorderColor() const;
    QColor notificationShadowColor() const;
    QColor notificationSecondaryTextColor() const;

    // Compares ids alone: two presets with the same id but different bases or labels are equal.
    bool operator==(const RoomThemePreset& o) const { return m_id == o.m_id; }

private:
    // The shared ink decision behind the font and welcome colours and the notification border,
    // shadow and secondary text. Changing it shifts all of them together.
    bool fontIsWhite() const;

    // This id and the base below repeat the catalogue's default preset and must be kept in step
    // with it.
    int m_id = 19;
    QRgb m_base = 0xFFE7E7E7;
    std::optional<RoomThemePattern> m_pattern;
    QString m_label;
};

// Lets both types travel in a QVariant.
Q_DECLARE_METATYPE(RoomThemeChromeColors)
Q_DECLARE_METATYPE(RoomThemePreset)
