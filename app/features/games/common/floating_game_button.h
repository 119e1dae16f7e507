#pragma once
// What the games' floating buttons share: the button is made from its QML file as a child of the
// window's root item, so it floats above every page, and is taken out again on request.

#include <QtCore/QUrl>

class QQuickItem;

namespace floating_game_button {

// The button made from qml over context's window; null when context has no engine or window, or
// the file cannot be made (reported on the console).
QQuickItem* make(QQuickItem* context, const QUrl& qml);
// Hides the button at once and deletes it once its events are done.
void drop(QQuickItem* button);

} // namespace floating_game_button
