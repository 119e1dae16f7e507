#pragma once
// Text colours that stay readable on whatever ground the server's look gives: the contrast ratio
// of two colours (relative luminance, 1 to 21) and the ink to draw on one or several grounds.

#include <QtCore/QList>
#include <QtGui/QColor>

namespace readable_colors {

// Body text needs this ratio against its ground.
inline constexpr double kBodyText = 4.5;

// (L1 + 0.05) / (L2 + 0.05) of the lighter and the darker colour; alpha is not considered.
double contrastRatio(const QColor& a, const QColor& b);
// The colour `over` drawn with its alpha on the opaque `under`.
QColor composite(const QColor& over, const QColor& under);
// The preferred ink when it reaches the ratio on every ground; else black or white, whichever
// stands out more on the worst of them. An invalid preferred colour counts as unreadable.
QColor inkOn(const QList<QColor>& grounds, const QColor& preferred, double ratio = kBodyText);
inline QColor inkOn(const QColor& ground, const QColor& preferred, double ratio = kBodyText)
{
    return inkOn(QList<QColor>{ground}, preferred, ratio);
}

} // namespace readable_colors
