#pragma once
// The admin action log's controller: pages through what the room's supervisors did, copies an
// entry, and lets a user of type 100 clear the log.

#include "features/room_admin/paged_list_controller.h"
#include "features/room_admin/progress_view.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>

class AdminReportsController : public PagedListController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool mayClear READ mayClear NOTIFY inputsChanged)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
public:
    using PagedListController::PagedListController;

    int permissionPosition() const override;
    QString listPath() const override { return QStringLiteral("admin-logs"); }

    // Rows with "nameColor", "dateText" and "hasAffected" ready to draw.
    QVariantList items() const { return m_items; }
    bool mayClear() const;
    ProgressView* progress() { return &m_progress; }

    // DELETE of the whole log: the answer's "data" on 200 (empty when absent), nothing otherwise.
    QFuture<std::optional<QJsonObject>> deleteAdminLog() const;
    // Clears (after the page's confirmation) behind the progress view, then reloads page 1.
    QFuture<void> clearLog();
    Q_INVOKABLE void clear() { clearLog(); }
    Q_INVOKABLE static void copyEntry(const QVariantMap& row);

protected:
    bool refusalGivesEmpty() const override { return false; }
    void pageArrived() override;

private:
    QVariantList m_items;
    ProgressView m_progress;
};
