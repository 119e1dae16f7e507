#pragma once
// The secondary-window mode: "multi_window", a window id and a JSON object whose "name" picks the
// one page the window shows. Reading is strict: every field the page needs must be there with its
// type, colours as one 32-bit ARGB integer; anything else is refused with its reason. A token or a
// user record is never taken from the command line.

#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

struct SecondaryPage {
    QString name;          // "room_setting", "user_profile" or "setting"
    QString windowId;
    QUrl view;             // the page's QML file
    QVariantMap properties; // the page's initial properties
};

class SecondaryWindow {
public:
    static inline const QString kMode = QStringLiteral("multi_window");

    // True when the first entry argument is "multi_window".
    static bool isRequested(const QStringList& arguments);

    // The page of the arguments; a failure (with the reason) for a missing or unreadable third
    // argument, an unknown "name" or a field of the wrong type.
    static Result<SecondaryPage> read(const QStringList& arguments);

    // The QML file of each page (see MyApp::pageView); empty for other names.
    static QUrl viewFor(const QString& name);

    // A colour field: an integral JSON number from 0 to 0xFFFFFFFF, alpha in the top byte.
    static Result<QColor> readColor(const QJsonObject& json, const QString& key);
    // "#aarrggbb", as the log shows a colour.
    static QString colorText(const QColor& color);
};
