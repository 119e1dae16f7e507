#include "features/room_admin/hub_pages.h"

#include <QtCore/QVariantMap>

const QList<HubPage>& HubPages::table()
{
    static const QList<HubPage> pages{
        {5, QStringLiteral("assets/images/icons/room_settings.png"), QStringLiteral("MainSettingPage")},
        {7, QStringLiteral("assets/images/icons/room_info.png"), QStringLiteral("RoomInfoPage")},
    };
    return pages;
}

int HubPages::rowOf(int index)
{
    const QList<HubPage>& pages = table();
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i).index == index)
            return i;
    }
    return -1;
}

QVariantList HubPages::pageMaps()
{
    QVariantList out;
    for (const HubPage& p : table())
        out.append(QVariantMap{{QStringLiteral("index"), p.index}, {QStringLiteral("icon"), p.icon}, {QStringLiteral("page"), p.page}});
    return out;
}

HubPages* HubPages::create(QQmlEngine*, QJSEngine*) { return new HubPages; }
