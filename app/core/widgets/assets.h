#pragma once
// Where the program's own pictures and sounds are: the assets/ folder inside the data folder that
// the host hands to the application. Views ask the QML singleton Assets for the address of an
// asset path such as "assets/images/window_close.svg".

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class Assets : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Assets)
    QML_SINGLETON
public:
    // Set once at start-up; without it $MORVEX_DATA_DIR is used (tests), else the working folder.
    static void setDataDir(const QString& dataDir);
    static QString dataDir();

    // The file of an asset path ("assets/images/x.svg"); leading slashes are ignored. A path that
    // climbs out of the data folder ("..") gives "".
    static QString filePath(const QString& assetPath);
    // The same as a file address, empty when filePath is.
    Q_INVOKABLE static QUrl url(const QString& assetPath);

    static Assets* create(QQmlEngine*, QJSEngine*);

private:
    explicit Assets(QObject* parent = nullptr) : QObject(parent) {}
};
