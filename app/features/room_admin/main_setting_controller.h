#pragma once
// The editable main settings of one room while its page is shown: filled from the hub's room
// record, changed by the page, sent at once as one multipart update.

#include "features/room_admin/progress_view.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "features/room_admin/room_setting_controller.h"

class MainSettingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int micAccess READ micAccess WRITE setMicAccess NOTIFY changed)
    Q_PROPERTY(int cameraAccess READ cameraAccess WRITE setCameraAccess NOTIFY changed)
    Q_PROPERTY(int privateChatAccess READ privateChatAccess WRITE setPrivateChatAccess NOTIFY changed)
    Q_PROPERTY(QVariantList talkDurations READ talkDurationList NOTIFY changed)
    Q_PROPERTY(QVariantList micSwitches READ micSwitchList NOTIFY changed)
    Q_PROPERTY(int sharedMicLimit READ sharedMicLimit NOTIFY changed)
    Q_PROPERTY(int sendImagesFlag READ sendImagesFlag WRITE setSendImagesFlag NOTIFY changed)
    Q_PROPERTY(int fullBackgroundFlag READ fullBackgroundFlag WRITE setFullBackgroundFlag NOTIFY changed)
    Q_PROPERTY(int chosenThemeId READ chosenThemeId NOTIFY changed)
    Q_PROPERTY(QString themeLabel READ themeLabel NOTIFY changed)
    Q_PROPERTY(QColor firstColor READ firstColor NOTIFY changed)
    Q_PROPERTY(QColor secondColor READ secondColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor welcomeMsgColor READ welcomeMsgColor NOTIFY changed)
    Q_PROPERTY(QColor firstColorTest READ firstColorTest NOTIFY changed)
    Q_PROPERTY(QString direction READ direction WRITE setDirection NOTIFY changed)
    Q_PROPERTY(QString roomName READ roomName WRITE setRoomName NOTIFY changed)
    Q_PROPERTY(QString roomWelcome READ roomWelcome WRITE setRoomWelcome NOTIFY changed)
    Q_PROPERTY(QStringList durationTexts READ durationTexts NOTIFY changed)
    Q_PROPERTY(QString micCapacity READ micCapacity NOTIFY changed)
    Q_PROPERTY(QUrl welcomeImage READ welcomeImage NOTIFY changed)
    Q_PROPERTY(bool welcomeImageDeleted READ welcomeImageDeleted NOTIFY changed)
    Q_PROPERTY(ProgressView* progress READ progress CONSTANT)
    // The acting user holds the room-settings right.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
public:
    static inline const QString kOwnerOnly = QStringLiteral("هذه الإجراء متاح لمالك  الغرفة فقط");

    // Colour kinds of the colour dialogs.
    enum ColorKind { TopFrame = 0, BottomFrame = 1, Text = 2, WelcomeText = 3, Frame = 4 };
    Q_ENUM(ColorKind)

    explicit MainSettingController(QObject* parent = nullptr);

    // The hub's record and colours, the room id and the acting user's token. The private-chat
    // rule is the hub's own value when a hub is given.
    Q_INVOKABLE void setup(const QVariantMap& roomRecord, const QColor& mainColor, const QColor& secondColor,
                           const QColor& borderColor, const QColor& fontColor, const QColor& welcomeColor,
                           const QString& roomId, const QString& token, RoomSettingController* hub = nullptr);
    Q_INVOKABLE void onInit();
    // The acting user (its "permissions" decide canEdit; its "token" authenticates the update).
    Q_INVOKABLE void setActingUser(const QVariantMap& user);
    bool canEdit() const { return m_canEdit; }
    // True when the user may edit; otherwise shows the owner-only alert in these colours.
    Q_INVOKABLE bool allow(const QColor& buttonColor, const QColor& buttonTextColor);

    int micAccess() const { return m_micAccess; }
    void setMicAccess(int v);
    int cameraAccess() const { return m_cameraAccess; }
    void setCameraAccess(int v);
    int privateChatAccess() const;
    void setPrivateChatAccess(int v);
    const QList<qint64>& talkDurations() const { return m_talkDurations; }
    QVariantList talkDurationList() const;
    const QList<bool>& micSwitches() const { return m_micSwitches; }
    QVariantList micSwitchList() const;
    Q_INVOKABLE void setMicSwitch(int index, bool on);
    int sharedMicLimit() const { return m_sharedMicLimit; }
    int sendImagesFlag() const { return m_sendImagesFlag; }
    void setSendImagesFlag(int v);
    int fullBackgroundFlag() const { return m_fullBackgroundFlag; }
    void setFullBackgroundFlag(int v);
    int chosenThemeId() const { return m_chosenThemeId; }
    QString themeLabel() const;
    QColor firstColor() const { return m_colors[TopFrame]; }
    QColor secondColor() const { return m_colors[BottomFrame]; }
    QColor borderColor() const { return m_colors[Frame]; }
    QColor textColor() const { return m_colors[Text]; }
    QColor welcomeMsgColor() const { return m_colors[WelcomeText]; }
    QColor firstColorTest() const { return m_firstColorTest; }
    QString direction() const { return m_direction; }
    void setDirection(const QString& d);
    QString roomName() const { return m_roomName; }
    void setRoomName(const QString& v);
    QString roomWelcome() const { return m_roomWelcome; }
    void setRoomWelcome(const QString& v);
    QStringList durationTexts() const { return m_durationTexts; }
    QString micCapacity() const { return m_micCapacity; }
    QUrl welcomeImage() const;
    bool welcomeImageDeleted() const { return m_welcomeImageDeleted; }
    ProgressView* progress() { return &m_progress; }

    // The 30 swatches of the colour dialog and the theme chooser's tiles (id, colour, label,
    // whether the check mark is white), default theme first.
    Q_INVOKABLE static QVariantList swatches();
    Q_INVOKABLE static QVariantList themeTiles();
    Q_INVOKABLE QColor colorOf(int kind) const;
    Q_INVOKABLE void setColor(int kind, const QColor& color);
    // Kinds whose colour follows the picker while it moves.
    Q_INVOKABLE static bool followsLive(int kind) { return kind == TopFrame || kind == WelcomeText || kind == Frame; }

    // A speaking-time field was edited; gives the text the field keeps.
    Q_INVOKABLE QString editDuration(int index, const QString& text);
    // The capacity field was edited; gives the text the field keeps (a refused value above 6 shows
    // the snack bar).
    Q_INVOKABLE QString editCapacity(const QString& text);
    // The two input filters: the value to keep, given the old and the new text.
    static QString filterDuration(const QString& oldText, const QString& newText);
    // tooLarge is set when the new text was refused for being above 6.
    static QString filterCapacity(const QString& oldText, const QString& newText, bool* tooLarge = nullptr);

    Q_INVOKABLE void applyThemePreset(int themeId);
    Q_INVOKABLE void applyDefaultTheme();
    // The picked welcome image (a local file address); an empty address was a cancelled pick.
    Q_INVOKABLE void pickWelcomeImage(const QUrl& file);
    Q_INVOKABLE void deleteWelcomeImage();

    // Validates, uploads and reports; the future finishes when the report is shown.
    QFuture<void> save(RoomSettingController* hub);
    Q_INVOKABLE void saveTo(RoomSettingController* hub) { save(hub); }

    // The text parts of the update, in order.
    QList<QPair<QString, QString>> settingsParts() const;
    // The JPEG copy of a picked picture in the program's temporary folder; a GIF is sent as it
    // was picked. Nothing when the picture cannot be read or written.
    static std::optional<QString> prepareWelcomeImage(const QString& path);
    // The picture re-encoded as JPEG into the program's temporary folder as
    // "<base>_compressed.jpg", whatever dots the picked name has; nothing when it cannot be done.
    static std::optional<QString> jpegCopy(const QString& path);
    // Sends the update; true when it was accepted (200 or 302 with "ok" true).
    static QFuture<bool> setRoomInfo(const std::optional<QString>& file, const QList<QPair<QString, QString>>& settings,
                                     bool deleteImage, const QString& roomId, const QString& token);

    static QString colorText(const QColor& c);
    static int parseThemeId(const QJsonValue& v);

signals:
    void changed();

private:
    void notify() { emit changed(); }

    QJsonObject m_record;
    QColor m_hubColors[5];
    QString m_roomId;
    QString m_token;
    QPointer<RoomSettingController> m_hub;

    int m_micAccess = 1;
    int m_cameraAccess = 1;
    int m_privateChatAccess = 1;
    QList<qint64> m_talkDurations{300, 300, 300, 300, 300};
    QList<bool> m_micSwitches{false, true, true, false, false};
    int m_sharedMicLimit = 3;
    int m_sendImagesFlag = 0;
    int m_fullBackgroundFlag = 1;
    int m_chosenThemeId = 0;
    QColor m_colors[5];
    QColor m_defaults[5];
    QColor m_firstColorTest;
    QString m_direction;
    QString m_roomName;
    QString m_roomWelcome;
    QStringList m_durationTexts{"3", "3", "3", "3", "3"};
    QString m_micCapacity = QStringLiteral("6");
    QString m_pickedWelcomeImage;
    bool m_welcomeImageDeleted = false;
    bool m_canEdit = false;
    ProgressView m_progress;
};
