#pragma once
// The accounts page's controller: the room's accounts with their role counts and filters, and
// the add, edit, delete and lock requests on "room_admin/<room>/users". The account editor saves
// through the shown page's controller (active()).

#include "features/room_admin/progress_view.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

// How an account save ended: accepted, refused with the server's message, or failed otherwise.
struct AccountSaveResult {
    enum class Outcome { Done, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    QString message;
};

class AccountManagerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(QVariantMap roleCounts READ roleCounts NOTIFY changed)
    Q_PROPERTY(bool superAdminFilter READ superAdminFilter WRITE setSuperAdminFilter NOTIFY changed)
    Q_PROPERTY(bool adminFilter READ adminFilter WRITE setAdminFilter NOTIFY changed)
    Q_PROPERTY(bool memberFilter READ memberFilter WRITE setMemberFilter NOTIFY changed)
    Q_PROPERTY(bool masterFilter READ masterFilter WRITE setMasterFilter NOTIFY changed)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
public:
    static inline const QString kTopRole = QStringLiteral("لا يمكنك تعديل او حذف هذا العضو");
    static inline const QString kNoRight = QStringLiteral("ليس لديك صلاحية التعديل او الحذف لهذا الاسم");
    static inline const QString kSameLevel = QStringLiteral("لا يمكن عمل إجراء على نفس المستوى");
    static inline const QString kUnavailable = QStringLiteral("هذه الميزة غير متاحة");

    explicit AccountManagerController(QObject* parent = nullptr);
    ~AccountManagerController() override;

    // The controller of the shown accounts page, or nullptr.
    static AccountManagerController* active();

    Q_INVOKABLE void setup(const QString& roomId, const QVariantMap& user, const QColor& mainColor, const QColor& fontColor);
    Q_INVOKABLE void onInit() { getAccount(); }

    bool loading() const { return m_loading; }
    // The shown accounts (filtered), each with its texts and state ready to draw.
    QVariantList rows() const;
    int totalCount() const { return int(m_accounts.size()); }
    // Counts by role over every account: "10", "20", "1" (masters 1 and 5) and "15".
    QVariantMap roleCounts() const;
    bool superAdminFilter() const { return m_superAdminFilter; }
    bool adminFilter() const { return m_adminFilter; }
    bool memberFilter() const { return m_memberFilter; }
    bool masterFilter() const { return m_masterFilter; }
    void setSuperAdminFilter(bool on);
    void setAdminFilter(bool on);
    void setMemberFilter(bool on);
    void setMasterFilter(bool on);
    ProgressView* progress() { return &m_progress; }
    // The accounts shown, in order, after the role filters.
    QList<QJsonObject> accountsList() const { return m_accountsList; }

    // GET of the list: the answer's "data" on 200, an empty object otherwise.
    QFuture<QJsonObject> fetchAccount() const;
    // POST (no id: a new account) or PUT (an edit).
    QFuture<AccountSaveResult> setAccount(const std::optional<QString>& accountId, const QJsonObject& body) const;
    // DELETE: the decoded answer on 200 or 403, nothing otherwise.
    QFuture<std::optional<QJsonObject>> deleteAccount(const QString& userId) const;
    QFuture<void> getAccount();

    // The row menu ("1" delete, "2" edit): the refusal alerts, the delete confirmation or the editor.
    Q_INVOKABLE void rowAction(const QString& value, const QVariantMap& account);
    // The confirmed delete, behind the progress view.
    QFuture<void> deleteConfirmed(const QJsonObject& account);
    Q_INVOKABLE void confirmDelete(const QVariantMap& account) { deleteConfirmed(QJsonObject::fromVariantMap(account)); }
    // The lock icon; its control is disabled while its request runs.
    QFuture<void> toggleLock(const QJsonObject& account);
    Q_INVOKABLE void lockTapped(const QVariantMap& account) { toggleLock(QJsonObject::fromVariantMap(account)); }
    Q_INVOKABLE void add();
    bool lockBusy(const QString& accountId) const { return m_lockBusy.contains(accountId); }

    // The message alert of this page (main colour button, font colour text).
    void alert(const QString& message) const;
    static QString serverMessage(const QJsonObject& answer);

signals:
    void changed();
    void deleteRequested(const QVariantMap& account);
    // The account editor: an empty map for a new account.
    void editorRequested(const QVariantMap& account);

private:
    void filterAccount();
    bool holdsAnyManageRight() const;
    bool isStrongerThan(const QJsonObject& account) const;

    QString m_roomId;
    QString m_token;
    QJsonObject m_user;
    QColor m_mainColor;
    QColor m_fontColor;
    QList<QJsonObject> m_accounts;
    QList<QJsonObject> m_accountsList;
    QSet<QString> m_lockBusy;
    bool m_superAdminFilter = false;
    bool m_adminFilter = false;
    bool m_memberFilter = false;
    bool m_masterFilter = false;
    bool m_loading = true;
    ProgressView m_progress;
};
