#pragma once
// The account editor's controller: user name, write-only password, role with the master's kind,
// the locked flag and the 17 permission switches of one new or edited account, saved through the
// shown accounts page.

#include "features/room_admin/progress_view.h"
#include "features/room_admin/role_permissions.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class AddAccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username MEMBER m_username NOTIFY changed)
    // Never filled from the account: empty leaves the stored password as it is.
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(bool locked MEMBER m_locked NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QStringList offeredRoles READ offeredRoles NOTIFY changed)
    Q_PROPERTY(QString chosenRole READ chosenRole NOTIFY changed)
    Q_PROPERTY(int masterKind READ masterKind WRITE setMasterKind NOTIFY changed)
    Q_PROPERTY(QColor roleColor READ roleColor NOTIFY changed)
    Q_PROPERTY(QVariantList switches READ switches NOTIFY changed)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
public:
    explicit AddAccountController(QObject* parent = nullptr) : QObject(parent) {}

    // The acting user, the account (an empty map for a new one) and the room record ("colors").
    Q_INVOKABLE void setup(const QVariantMap& user, const QVariantMap& account, const QVariantMap& roomRecord);

    bool isNew() const { return !m_account; }
    QStringList offeredRoles() const { return m_board.offeredRoles(); }
    QString chosenRole() const { return m_board.chosenRole(); }
    int masterKind() const { return m_board.masterKind(); }
    void setMasterKind(int kind);
    QColor roleColor() const { return m_board.roleColor(); }
    // Rows in their fixed order: "label", "position", "on", "editable", "labelColor".
    QVariantList switches() const;
    ProgressView* progress() { return &m_progress; }
    const RoleSwitchBoard& board() const { return m_board; }

    Q_INVOKABLE void chooseRole(const QString& roleName);
    Q_INVOKABLE void toggleSwitch(int position, bool on);
    // The body the save sends.
    QJsonObject body() const;
    // Validates, sends through the accounts page and handles the answer; true when saved.
    QFuture<bool> saveAccount();
    Q_INVOKABLE void save() { saveAccount(); }

signals:
    void changed();
    // The panel closes (after a save, or by the back and cancel controls).
    void closeRequested();

private:
    QColor colorOf(const QString& roleCode) const;

    RoleSwitchBoard m_board;
    QJsonObject m_user;
    std::optional<QJsonObject> m_account;
    QJsonObject m_colors;
    QString m_username;
    QString m_password;
    bool m_locked = false;
    ProgressView m_progress;
};
