#pragma once
// The cached entry data of GeneralInfo for views (singleton EntryDataCache): what the entry
// dialog's fields take back when the saved-accounts list closes.

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class EntryDataCache : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString userName();
    Q_INVOKABLE static QString roomPassword();
    Q_INVOKABLE static QString filePassword();
};
