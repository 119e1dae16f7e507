#pragma once
// The settings hub's controller: loads the room's settings record, turns its colours into the
// frame colours of every administration page and keeps the highlighted page. At most one hub is
// open at a time; the pages and dialogs find it through active().

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RoomSettingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY changed)
    Q_PROPERTY(QVariantMap roomRecord READ roomRecordMap NOTIFY changed)
    Q_PROPERTY(QColor mainColor READ mainColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(QColor secondColor READ secondColor NOTIFY changed)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY changed)
    Q_PROPERTY(QColor welcomeColor READ welcomeColor NOTIFY changed)
    // The room model's private-chat rule, shared with the main settings page.
    Q_PROPERTY(int privateStatus READ privateStatus WRITE setPrivateStatus NOTIFY privateStatusChanged)
    // Inputs, set by the view before start().
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap user READ userMap WRITE setUserMap NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap roomModel READ roomModelMap WRITE setRoomModelMap NOTIFY inputsChanged)
public:
    // Loads the room record: a failure text or the record's JSON form.
    using DetailsLoader = std::function<QFuture<Result<QJsonObject>>(const QString& roomId, const QString& token)>;

    explicit RoomSettingController(QObject* parent = nullptr);
    ~RoomSettingController() override;

    // The open hub, or nullptr.
    static RoomSettingController* active();
    // Replaces how the record is loaded (tests); an empty function restores the default, which
    // uses the room-details use case of the service container, else the same request directly.
    static void setDetailsLoader(DetailsLoader loader);

    static constexpr int kInfoPage = 7;

    // The record's colour text as parts: ["0", "0", "0"] without three "|"-separated parts.
    static QStringList parseRGB(const QJsonValue& text);
    // An opaque colour of the first three parts, each read as a decimal integer (0 when not one)
    // and cut to its low 8 bits.
    static QColor parseColor(const QJsonValue& text);

    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    QString errorText() const { return m_errorText; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    const QJsonObject& roomRecord() const { return m_roomRecord; }
    QVariantMap roomRecordMap() const { return m_roomRecord.toVariantMap(); }
    QColor mainColor() const { return m_mainColor; }
    QColor borderColor() const { return m_borderColor; }
    QColor secondColor() const { return m_secondColor; }
    QColor fontColor() const { return m_fontColor; }
    QColor welcomeColor() const { return m_welcomeColor; }
    int privateStatus() const;
    void setPrivateStatus(int status);

    QString roomId() const { return m_roomId; }
    void setRoomId(const QString& id);
    QString token() const { return m_user.value(QStringLiteral("token")).toString(); }
    const QJsonObject& user() const { return m_user; }
    QVariantMap userMap() const { return m_user.toVariantMap(); }
    void setUserMap(const QVariantMap& user);
    const QJsonObject& roomModel() const { return m_roomModel; }
    QVariantMap roomModelMap() const { return m_roomModel.toVariantMap(); }
    void setRoomModelMap(const QVariantMap& model);
    // Writes one value into the room model (the master-file switch).
    void setRoomModelValue(const QString& key, const QJsonValue& value);
    // Writes one value into the record (pages that changed the room before its reload).
    void setRecordValue(const QString& key, const QJsonValue& value);

    // Registers the hub, highlights the room info page and starts the first load.
    Q_INVOKABLE void start();
    // Loads the record again; the future finishes once the answer was applied (or refused).
    QFuture<void> getRoomDetails();
    Q_INVOKABLE void reload() { getRoomDetails(); }
    // After a reload: the record (changed or not).
    QFuture<QJsonObject> reloadRoomDetails();

signals:
    void changed();
    void inputsChanged();
    void privateStatusChanged();

private:
    void apply(const QJsonObject& record);

    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_started = false;
    QString m_errorText;
    int m_currentIndex = kInfoPage;
    QString m_roomId;
    QJsonObject m_user;
    QJsonObject m_roomModel;
    QJsonObject m_roomRecord;
    QColor m_mainColor = Qt::black;
    QColor m_borderColor = Qt::black;
    QColor m_secondColor = Qt::black;
    QColor m_fontColor = Qt::white;
    QColor m_welcomeColor = Qt::black;
};
