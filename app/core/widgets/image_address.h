#pragma once
// Reading picture addresses for CustomImage: whether an address names an SVG drawing, also when
// the file name is hidden in a URL-safe Base64 path segment.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// True when the trimmed address's path ends with ".svg" (any case), or its last path segment,
// cut at the first ".", decodes (URL-safe Base64, padding optional) to UTF-8 text that ends with
// ".svg". Empty, undecodable or segment-less addresses give false.
bool isSvgImageUrl(const QString& address);

class ImageAddress : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageAddress)
    QML_SINGLETON
public:
    Q_INVOKABLE static bool isSvg(const QString& address) { return isSvgImageUrl(address); }
    Q_INVOKABLE static QString trimmed(const QString& address) { return address.trimmed(); }

    static ImageAddress* create(QQmlEngine*, QJSEngine*);

private:
    explicit ImageAddress(QObject* parent = nullptr) : QObject(parent) {}
};
