#pragma once
// Text helpers the moment views call.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class MomentFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A comment as styled text: the member it answers first, bold in that colour. Only the
    // colour's name and escaped texts go into the markup.
    Q_INVOKABLE static QString commentHtml(const QString& recipient, const QString& body, const QColor& color)
    {
        const QString lead = recipient.isEmpty()
            ? QString()
            : QStringLiteral("<b><font color=\"%1\">%2، </font></b>").arg(color.name(), recipient.toHtmlEscaped());
        return lead + body.toHtmlEscaped();
    }
};
