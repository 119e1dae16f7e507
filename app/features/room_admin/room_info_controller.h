#pragma once
// The room information page's controller: the facts of the room record as texts, the status
// text, the status picture and the master-file switch (privileged viewers only), and the room's
// banned-country codes for the country-ban dialog.

#include "features/room_admin/progress_view.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "features/room_admin/room_setting_controller.h"

class RoomInfoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int masterFileStatus READ masterFileStatus NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QStringList bannedCountries READ bannedCountries NOTIFY changed)
    Q_PROPERTY(bool privileged READ privileged NOTIFY changed)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
public:
    static inline const QString kOwnerOnly = QStringLiteral("هذه الإجراء متاح لمالك  الغرفة فقط");
    static inline const QString kFailed = QStringLiteral("حدث خطا لدا تنفيذ الامر");

    explicit RoomInfoController(QObject* parent = nullptr);
    ~RoomInfoController() override;

    // The controller of the shown room information page, or nullptr.
    static RoomInfoController* active();

    Q_INVOKABLE void setup(const QVariantMap& roomRecord, const QString& roomId, const QVariantMap& user);
    Q_INVOKABLE void onInit();

    int masterFileStatus() const;
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    QStringList bannedCountries() const { return m_bannedCountries; }
    bool privileged() const;
    ProgressView* progress() { return &m_progress; }

    // The facts of a record as the page shows them.
    Q_INVOKABLE static QVariantMap facts(const QVariantMap& roomRecord);
    // The record's room icon as an address ("" when it has none or it is no remote picture).
    Q_INVOKABLE static QString iconAddress(const QVariantMap& roomRecord);
    // The master-file value of a record: an integer, or a text read as one; 1 otherwise.
    static int masterFileOf(const QJsonObject& record);

    void updateBannedCountries(const QJsonArray& countries);

    // Each change: false (and the owner-only alert) for an acting user who is not privileged.
    QFuture<void> toggleMasterFile(RoomSettingController* hub);
    Q_INVOKABLE bool toggleMasterFileFor(RoomSettingController* hub);
    QFuture<void> changeDescription(RoomSettingController* hub);
    Q_INVOKABLE bool changeDescriptionFor(RoomSettingController* hub);
    // The picked picture (a local file address; empty when the pick was cancelled).
    QFuture<void> uploadIcon(RoomSettingController* hub, const QUrl& file);
    Q_INVOKABLE void uploadIconFor(RoomSettingController* hub, const QUrl& file) { uploadIcon(hub, file); }
    // Deletes the picture; the page closes its dialog when this answers true.
    QFuture<bool> deleteIcon(RoomSettingController* hub);
    Q_INVOKABLE void deleteIconFor(RoomSettingController* hub);
    // Tells the owner-only alert when the user may not change the room; true when allowed.
    Q_INVOKABLE bool mayChange(const QColor& mainColor, const QColor& fontColor);
    Q_INVOKABLE void copySerial(const QVariantMap& roomRecord);

    // The picture to send: a ".gif" as picked, anything else re-encoded as JPEG into the
    // program's temporary folder as "<base>_compressed.jpg".
    static std::optional<QString> prepareIcon(const QString& path);
    static QFuture<bool> setRoomIcon(const QString& file, const QString& roomId, const QString& token);
    static QFuture<bool> deleteImg(const QString& roomId, const QString& token);
    // The room-update request with a JSON body: a failure text or true.
    static QFuture<bool> setRoomDetails(const QJsonObject& info, const QString& roomId, const QString& token);

signals:
    void changed();
    // The picture was deleted; the page closes its dialog.
    void iconDeleted();

private:
    QString token() const { return m_user.value(QStringLiteral("token")).toString(); }

    QJsonObject m_record;
    QString m_roomId;
    QJsonObject m_user;
    QString m_description;
    QStringList m_bannedCountries;
    QColor m_alertColor = Qt::black;
    QColor m_alertTextColor = Qt::white;
    ProgressView m_progress;
};
