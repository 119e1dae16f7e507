#pragma once
// Text helpers the moment views call.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class MomentFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Outside text made safe to place inside styled text.
    Q_INVOKABLE static QString escaped(const QString& text) { return text.toHtmlEscaped(); }
};
