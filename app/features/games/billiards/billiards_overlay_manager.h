#pragma once
// The floating billiards button over every page of the window: shown while a game is minimised
// (or a match waits in the room), at most one at a time. A tap removes it and then reopens the
// game. Only static operations; UI thread only.

#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>

// The button itself (its look is FloatingBilliardsIcon.qml): a place kept 8 pixels inside the
// window, moved by dragging, and a tap.
class BilliardsFloatingIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit BilliardsFloatingIcon(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    // Where the button is drawn for a wanted place in a window of this size.
    Q_INVOKABLE static QPointF clampedPosition(QPointF wanted, QSizeF window);
    Q_INVOKABLE static QPointF startPosition(QSizeF window);

signals:
    void tapped();
};

// Whose the button is: the room's or the meeting's, and a match of that room or a game against
// the computer. Leaving a meeting takes only the meeting's button, and the end of a match only
// that match's.
struct BilliardsButtonOwner {
    bool meeting = false;
    bool computer = false;
};

class BilliardsOverlayManager {
public:
    // Shows the button in the floating layer of context's window. An existing button stays (with
    // its own action) unless replaceExisting is set. False when there is no window to float in;
    // a replaced button is gone all the same.
    static bool show(QQuickItem* context, std::function<void()> reopen, bool replaceExisting = false,
                     BilliardsButtonOwner owner = {});
    static void remove();
    // Removes the button when it belongs to the meeting.
    static void removeMeetingButton();
    // Removes the button when it is that side's (the meeting's or the room's), whatever it stands for.
    static void removeButtonOf(bool meeting);
    // The match of that socket (the meeting's or the room's) is over or gone: removes the button
    // when it stands for that match.
    static void matchEnded(bool meeting);
    // The owner of the button shown now (meaningless without one).
    static BilliardsButtonOwner owner();
    // The view a show without context floats in: the open room window's. Cleared when it goes.
    static void setRoomContext(QQuickItem* context);
    static QQuickItem* roomContext();
    // The button shown now, or null.
    static QQuickItem* shown();
};
