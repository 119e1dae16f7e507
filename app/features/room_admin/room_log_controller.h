#pragma once
// The entry log's controller: pages through the room's stays, and from an entry copies its
// details, lifts a stop on its user or bans it; a user of type 100 clears the log.

#include "features/room_admin/paged_list_controller.h"
#include "features/room_admin/progress_view.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

class RoomLogController : public PagedListController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
public:
    using PagedListController::PagedListController;

    int permissionPosition() const override;
    QString listPath() const override { return QStringLiteral("entry-logs"); }

    // Rows with "reasonText", "nameColor", "stayText", "enterText", "exitText" and "menu" (the
    // values of the row menu's items, in order) ready to draw.
    QVariantList items() const { return m_items; }
    ProgressView* progress() { return &m_progress; }

    // The row menu's values for an entry: "1" clear, "2" copy, "4" unstop, "31"/"32"/"3" bans.
    QStringList menuFor(const QJsonObject& entry) const;
    bool canBanEntry(const QJsonObject& entry) const;
    bool canUnstop(const QJsonObject& entry) const;

    QFuture<bool> entryBan(std::optional<int> hours, const QString& entryId) const;
    QFuture<bool> entryIpBan(const QString& entryId) const;
    QFuture<std::optional<QJsonObject>> deleteEnterLog() const;
    QFuture<bool> unstop(const QString& userId) const;

    // Runs a menu value on an entry; every value but copying ends by loading page 1 behind the
    // progress view. A value the entry's menu does not offer does nothing.
    QFuture<void> runAction(const QString& value, const QJsonObject& entry);
    Q_INVOKABLE void act(const QString& value, const QVariantMap& entry) { runAction(value, QJsonObject::fromVariantMap(entry)); }

protected:
    void pageArrived() override;

private:
    QVariantList m_items;
    ProgressView m_progress;
};
