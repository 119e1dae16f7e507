#pragma once
// What StatusChooser binds to: the own-user button (enabled, private-message marker, icon) and the
// chooser dialog's twelve statuses and six tools. Choosing a status sends it at once.

#include "room_view_model.h"

#include "core/model/saving_user_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The twelve statuses, every role ready to draw.
class StatusListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NumberRole = Qt::UserRole + 1, LabelRole, IconRole, SelectedRole, SelectableRole };
    struct Row {
        int number = 0;
        QString label;
        QUrl icon;
        bool selected = false;
        bool selectable = true;
        bool operator==(const Row&) const = default;
    };
    explicit StatusListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // Same length every time: rows that differ are announced as changed.
    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

class StatusChooserModel : public RoomViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool privateBlocked READ privateBlocked NOTIFY changed)
    Q_PROPERTY(QUrl ownIcon READ ownIcon NOTIFY changed)
    // The entry icon the arrows and the picker change (GeneralInfo's current icon).
    Q_PROPERTY(QUrl entryIcon READ entryIcon NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QColor background1 READ background1 NOTIFY changed)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY changed)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY changed)
    Q_PROPERTY(bool lockAllowed READ lockAllowed NOTIFY changed)
    Q_PROPERTY(bool adminBoardAllowed READ adminBoardAllowed NOTIFY changed)
    Q_PROPERTY(bool localMessagesAllowed READ localMessagesAllowed NOTIFY changed)
    Q_PROPERTY(bool filesAllowed READ filesAllowed NOTIFY changed)
    // The meeting tool: offered while the current room is not itself a meeting.
    Q_PROPERTY(bool meetingOffered READ meetingOffered NOTIFY changed)
    Q_PROPERTY(StatusListModel* statuses READ statuses CONSTANT)
public:
    explicit StatusChooserModel(QObject* parent = nullptr);

    bool loading() const;
    bool enabled() const;
    bool privateBlocked() const;
    QUrl ownIcon() const;
    QUrl entryIcon() const;
    QString username() const;
    QColor background1() const;
    QColor background2() const;
    QColor fontColor() const;
    bool lockAllowed() const;
    bool adminBoardAllowed() const;
    bool localMessagesAllowed() const;
    bool filesAllowed() const;
    bool meetingOffered() const;
    StatusListModel* statuses() const { return m_statuses; }

    // The button was pressed: false when the chooser may not open. Hides the emoji panel and the
    // keyboard and keeps the own record as it is now for the dialog.
    Q_INVOKABLE bool open();
    // A status cell; false when that status cannot be chosen now.
    Q_INVOKABLE bool choose(int number);
    // A tool by name ("adminBoard", "lockRoom", "meeting", "localMessages", "files", "settings"); true when the
    // dialog closes. The meeting tool opens its dialog above the chooser, which closes when the meeting opens. The
    // files tool shows the own profile with the member file of the entry answer.
    Q_INVOKABLE bool tool(const QString& name);
    // The arrows under the entry icon: the next or previous icon of the catalogue, in memory only;
    // false at either end.
    Q_INVOKABLE bool nextIcon();
    Q_INVOKABLE bool previousIcon();
    // The picker chose an icon (it stores it itself): the dialog shows it.
    Q_INVOKABLE void iconPicked();
    // "SaveC": keeps the entry name, icon and passwords as a saved account and publishes the own
    // icon and status.
    Q_INVOKABLE void save();

    // Where "SaveC" keeps the account: the entry store's saved accounts; replaceable for tests.
    std::function<void(const SavingUserModel&)> saveAccount;

signals:
    void changed();
    // The chooser closes itself (the meeting window opened).
    void closeRequested();

protected:
    void refresh() override;

private:
    bool stepIcon(int step);

    std::optional<RemoteUser> m_openedWith;
    StatusListModel* m_statuses;
};
