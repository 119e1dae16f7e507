#pragma once
// The entry name rules for views (singleton EntryNameRules), e.g. whether the typed name is the
// room's master name.

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class EntryNameRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString sanitizeInput(const QString& text);
    Q_INVOKABLE static QString normalizeForSubmission(const QString& text);
    Q_INVOKABLE static bool hasOnlyAllowedCharacters(const QString& text);
    Q_INVOKABLE static bool isWithinValidLength(const QString& text);
    Q_INVOKABLE static bool isMasterName(const QString& text);
};
