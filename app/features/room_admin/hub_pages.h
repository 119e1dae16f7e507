#pragma once
// The settings hub's page table, in page-view order: hub index, strip icon and page type. Only
// pages that exist are listed, so the strip never offers an empty slot; a new page is one row here
// and one Component in RoomSettingPage.qml.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

struct HubPage {
    int index;      // the hub's index (0 filters ... 7 room info)
    QString icon;   // asset path of the strip icon
    QString page;   // QML type of the page
};

class HubPages : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HubPages)
    QML_SINGLETON
    Q_PROPERTY(QVariantList pages READ pageMaps CONSTANT)
public:
    static const QList<HubPage>& table();
    // The page-view position of a hub index; -1 when that page is not offered.
    Q_INVOKABLE static int rowOf(int index);
    static QVariantList pageMaps();

    static HubPages* create(QQmlEngine*, QJSEngine*);

private:
    explicit HubPages(QObject* parent = nullptr) : QObject(parent) {}
};
