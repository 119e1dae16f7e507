/*
 * Holds the fixed list of settings pages, finds a page's row by its index, and hands the list to
 * QML as maps. The list is built on first use and shared by the lookups.
 */
#include "features/room_admin/hub_pages.h"

#include <QtCore/QVariantMap>

const QList<HubPage>& HubPages::table()
{
    static const QList<HubPage> pages{
        {0, QStringLiteral("assets/images/icons/filter.png"), QStringLiteral("FilterWordPage")},
        {1, QStringLiteral("assets/images/icons/File_management_icon.png"), QStringLiteral("RoomFilesPage")},
        {2, QStringLiteral("assets/images/icons/reports.png"), QStringLiteral("AdminReportsPage")},
        {3, QStringLiteral("assets/images/icons/log.png"), QStringLiteral("RoomLogPage")},
        {4, QStringLiteral("assets/images/icons/banned.png"), QStringLiteral("BlockedPage")},
        {5, QStringLiteral("assets/images/icons/room_settings.png"), QStringLiteral("MainSettingPage")},
        {6, QStringLiteral("assets/images/icons/account_manage.png"), QStringLiteral("AccountManagerPage")},
        {7, QStringLiteral("assets/images/icons/room_info.png"), QStringLiteral("RoomInfoPage")},
    };
    return pages;
}

// Returns the position in the table, not the index itself. The two agree at present, so 4 gives 4,
// but the search keeps working if rows are reordered. An unknown index such as 8 gives -1, which
// callers must check before using it as a position.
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

// Each call makes a new object and keeps no pointer to it, so its lifetime is up to the receiver.
HubPages* HubPages::create(QQmlEngine*, QJSEngine*) { return new HubPages; }
