#pragma once
// The user's own, local block and hide lists: users whose messages the user does not want to see
// and content the user reported. Kept in the plain preference store; views follow changeCounter.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

class UserModerationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int changeCounter READ changeCounter NOTIFY changeCounterChanged)
public:
    static inline const QString kBlockedIdsKey = QStringLiteral("app_blocked_user_ids");
    static inline const QString kBlockedNamesKey = QStringLiteral("app_blocked_user_names");
    static inline const QString kReportedIdsKey = QStringLiteral("app_reported_content_ids");
    static inline const QString kNameSeparator = QStringLiteral(":::");

    // The process-wide service over the user's preference file.
    static UserModerationService& instance();

    // settingsFile: an INI file to use instead of the user's preference file.
    explicit UserModerationService(const QString& settingsFile = {}, QObject* parent = nullptr);

    // Reads the three lists once per run; true once they are loaded. A read failure is printed and
    // leaves the service not loaded, so the next call tries again.
    bool init();
    bool isLoaded() const { return m_loaded; }

    // Each answers false for an empty id, and also when the lists could not be saved (the change
    // still holds in memory for this run).
    Q_INVOKABLE bool blockUser(const QString& userId, const QString& name);
    Q_INVOKABLE bool unblockUser(const QString& userId);
    Q_INVOKABLE bool reportAndHideContent(const QString& contentId);

    Q_INVOKABLE bool isUserBlocked(const QString& userId) const;
    Q_INVOKABLE bool isContentReported(const QString& contentId) const;

    // Copies, in insertion order.
    QStringList blockedUserIds() const { return m_blockedIds; }
    QList<QPair<QString, QString>> blockedUserNames() const;
    QStringList reportedContentIds() const { return m_reportedIds; }

    int changeCounter() const { return m_changeCounter; }

    // One names entry: "id:::name", or, when that would not read back as the same pair (a ":::"
    // inside), the percent-encoded id and name joined by ":::" twice.
    static QString encodeNameEntry(const QString& id, const QString& name);
    // The pair of an entry in either form; false for an entry that is neither.
    static bool decodeNameEntry(const QString& entry, QString* id, QString* name);

signals:
    void changeCounterChanged(int value);

private:
    bool save();
    bool commit(); // save, then raise the counter
    void setName(const QString& id, const QString& name);

    QString m_settingsFile;
    bool m_loaded = false;
    QStringList m_blockedIds;
    QSet<QString> m_blockedSet;
    QStringList m_nameOrder;
    QHash<QString, QString> m_names;
    QStringList m_reportedIds;
    QSet<QString> m_reportedSet;
    int m_changeCounter = 0;
};
