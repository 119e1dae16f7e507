#pragma once
// The floating ludo button over every page of the window while the ludo sheet is minimised, at most
// one at a time: a new show replaces the old button. A tap removes it and then reopens the sheet.
// Only static operations; UI thread only.

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>

// The button itself (its look is FloatingLudoIcon.qml): a start place, free dragging and a tap.
class LudoFloatingIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LudoFloatingIcon(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    // Against the right edge with a 16-pixel margin, centred vertically.
    Q_INVOKABLE static QPointF startPosition(QSizeF window);

signals:
    void tapped();
};

class LudoOverlayManager {
public:
    // Shows the button over context's window, replacing any shown one; nothing is shown when
    // context has no window. meeting: the game is the meeting's, and goes when the meeting is left.
    static void show(QQuickItem* context, std::function<void()> reopen, bool meeting = false);
    static void remove();
    // Removes the button when its game is the meeting's.
    static void removeMeetingButton();
    // The button shown now, or null.
    static QQuickItem* shown();
};
