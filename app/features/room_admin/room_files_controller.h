#pragma once
// The member-files page's controller: the page-password gate (privileged viewers skip it), the
// room's member files and the edit of a file's name and entry password. Every operation answers a
// result map {"ok", "msg_ar", "msg_en"}; the kept page password lives only in this object.

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "features/room_admin/progress_view.h"

#include "http_client.h"

#include <optional>

// One member file of the room.
struct RoomManagedFile {
    QString id;
    QString username;
    QString password; // "file_password", else "room_password", else "password"
    QString code;
    QString img;
    int type = 0;
    std::optional<QDateTime> endDate;

    static RoomManagedFile fromJson(const QJsonObject& json);
    static std::optional<QDateTime> parseDate(const QJsonValue& value);
    static QString kindLabel(int type);
    // The expiry as the edit dialog shows it, counted in calendar days from today.
    QString expirationInfo(const QDate& today = QDate::currentDate()) const;
    QVariantMap toMap() const;
};

class RoomFilesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(bool privileged READ privileged NOTIFY changed)
    Q_PROPERTY(QVariantList files READ fileMaps NOTIFY changed)
    // A file or the page password is being saved: one save at a time.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The waiting layer of a save; the user may leave it while the save goes on.
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
public:
    explicit RoomFilesController(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void setup(const QString& roomId, const QVariantMap& user, const QColor& mainColor, const QColor& fontColor);
    // A privileged viewer starts unlocked and loads at once; anyone else sees the gate.
    Q_INVOKABLE void onInit();

    bool loading() const { return m_loading; }
    bool unlocked() const { return m_unlocked; }
    bool saving() const { return m_saving; }
    ProgressView* progress() { return &m_progress; }
    bool privileged() const;
    const QList<RoomManagedFile>& files() const { return m_files; }
    QVariantList fileMaps() const;

    QFuture<QVariantMap> getFiles(const std::optional<QString>& password = std::nullopt);
    // Keeps the trimmed gate text (also when it proves wrong) and loads with it.
    QFuture<QVariantMap> unlock(const QString& gateText);
    // The name is required; an empty password keeps the stored one (only the name is sent).
    QFuture<QVariantMap> updateFile(const RoomManagedFile& file, const QString& password, const QString& username);
    QFuture<QVariantMap> changePagePassword(const QString& text);

    // The page's actions: the alert on failure, the toast on success.
    Q_INVOKABLE void unlockFromGate(const QString& gateText);
    Q_INVOKABLE void saveFile(const QString& fileId, const QString& password, const QString& username);
    Q_INVOKABLE void savePagePassword(const QString& text);
    Q_INVOKABLE void reload() { getFiles(); }

signals:
    void changed();
    void fileSaved();

private:
    // The request with "file-management-password" when a non-empty password is at hand.
    HttpRequest request(const QByteArray& method, const QStringList& segments, const std::optional<QJsonObject>& body,
                               const std::optional<QString>& password) const;
    void alert(const QString& message) const;
    void setSaving(bool saving);

    QString m_roomId;
    QString m_token;
    QJsonObject m_user;
    std::optional<QString> m_pagePassword;
    QList<RoomManagedFile> m_files;
    QColor m_mainColor;
    QColor m_fontColor;
    bool m_loading = false;
    bool m_unlocked = false;
    bool m_saving = false;
    ProgressView m_progress;
};
