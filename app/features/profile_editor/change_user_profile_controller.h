#pragma once
// The state of the profile editor: the personal texts, the password fields, the privacy flags, the
// girl status, the three colours, the entry-effect choice and the chosen or removed pictures, read
// from the member information and written back by save (three requests, one after the other) and
// savePass (the password change). One controller per editor page.

#include "features/profile_editor/profile_entry_option.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ProfileApi;

class ChangeUserProfileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs, fixed once start() ran.
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY inputsChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY inputsChanged)
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap info READ info WRITE setInfo NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY inputsChanged)
    Q_PROPERTY(QColor mainColor READ mainColor WRITE setMainColor NOTIFY inputsChanged)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor NOTIFY inputsChanged)

    // The nine personal texts by their keys ("nickname", "gender", ...).
    Q_PROPERTY(QVariant texts READ textsValue NOTIFY textsChanged)
    Q_PROPERTY(QString oldPassword READ oldPassword WRITE setOldPassword NOTIFY passwordsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY passwordsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY passwordsChanged)
    Q_PROPERTY(QString fileCode READ fileCode WRITE setFileCode NOTIFY passwordsChanged)

    Q_PROPERTY(bool statusTextStopped MEMBER m_statusTextStopped NOTIFY changed)
    Q_PROPERTY(bool showCountry MEMBER m_showCountry NOTIFY changed)
    Q_PROPERTY(bool flash MEMBER m_flash NOTIFY changed)
    Q_PROPERTY(bool acceptPhotos MEMBER m_acceptPhotos NOTIFY changed)
    Q_PROPERTY(bool screenshot MEMBER m_screenshot NOTIFY changed)
    Q_PROPERTY(bool fullBackground MEMBER m_fullBackground NOTIFY changed)
    Q_PROPERTY(bool shaderBanner MEMBER m_shaderBanner NOTIFY changed)
    Q_PROPERTY(bool entryEffectEnabled MEMBER m_entryEffectEnabled NOTIFY changed)
    Q_PROPERTY(int girlStatus MEMBER m_girlStatus NOTIFY changed)
    Q_PROPERTY(int selectedSlot READ selectedSlot WRITE setSelectedSlot NOTIFY changed)
    Q_PROPERTY(QVariantList entryOptions READ entryOptions NOTIFY changed)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY changed)
    Q_PROPERTY(QColor statusBgColor READ statusBgColor NOTIFY changed)
    Q_PROPERTY(QColor backgroundImgColor READ backgroundImgColor NOTIFY changed)
    Q_PROPERTY(bool profileImageRemoved READ profileImageRemoved NOTIFY changed)
    Q_PROPERTY(bool backgroundImageRemoved READ backgroundImageRemoved NOTIFY changed)
    Q_PROPERTY(QString chosenProfileImage READ chosenProfileImage NOTIFY changed)
    Q_PROPERTY(QString chosenBackgroundImage READ chosenBackgroundImage NOTIFY changed)
    // What the picture views show: the default picture, the chosen file or the server's picture.
    Q_PROPERTY(QUrl profileImageSource READ profileImageSource NOTIFY changed)
    Q_PROPERTY(QUrl backgroundImageSource READ backgroundImageSource NOTIFY changed)

    // Which options the member's settings allow, and the master's girl choice.
    Q_PROPERTY(QVariant allowed READ allowedValue NOTIFY inputsChanged)
    Q_PROPERTY(bool isMasterType READ isMasterType NOTIFY inputsChanged)
    // Whether the room lets the full-background box change.
    Q_PROPERTY(bool fullBackgroundChangeable READ fullBackgroundChangeable NOTIFY inputsChanged)

    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool changingPassword READ changingPassword NOTIFY busyChanged)

public:
    // The picture chooser: answers once with a local path, "" when cancelled.
    using Picker = std::function<void(std::function<void(const QString&)> done)>;

    static inline const QString kInfoFailed = QStringLiteral("فشل في حفظ معلومات الملف الشخصي");
    static inline const QString kIconFailed = QStringLiteral("فشل في حفظ صورة الملف الشخصي");
    static inline const QString kBackgroundFailed = QStringLiteral("فشل في حفظ صورة الخلفية");
    static inline const QString kSaved = QStringLiteral("تم حفظ الملف الشخصي بنجاح");
    static inline const QString kNewPasswordMissing = QStringLiteral("يجب إدخال كلمة السر الجديدة");
    static inline const QString kPasswordMismatch = QStringLiteral("كلمة السر غير متطابقة");
    static inline const QString kPasswordChanged = QStringLiteral("تم تغيير كلمة السر بنجاح");
    static inline const QString kPasswordUnreadable = QStringLiteral("فشل في تغيير كلمة السر: ");
    static inline const QString kCompressFailed = QStringLiteral("فشل في ضغط الصورة: ");
    static inline const QString kFullBackgroundLocked = QStringLiteral("الميزة مقفلة من إدارة الغرفة");
    // The keys of the personal texts, in the order the update body sends them.
    static const QStringList& textKeys();

    explicit ChangeUserProfileController(QObject* parent = nullptr);
    ~ChangeUserProfileController() override;

    QString memberId() const { return m_memberId; }
    void setMemberId(const QString& v);
    QString token() const { return m_token; }
    void setToken(const QString& v);
    QString roomId() const { return m_roomId; }
    void setRoomId(const QString& v);
    QVariantMap info() const { return m_info.toVariantMap(); }
    void setInfo(const QVariantMap& v);
    QVariantMap user() const { return m_user; }
    void setUser(const QVariantMap& v);
    QColor mainColor() const { return m_mainColor; }
    void setMainColor(const QColor& v);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& v);

    QVariantMap texts() const { return m_texts; }
    QVariant textsValue() const { return m_texts; }
    QString oldPassword() const { return m_oldPassword; }
    void setOldPassword(const QString& v);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& v);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString& v);
    QString fileCode() const { return m_fileCode; }
    void setFileCode(const QString& v);

    int selectedSlot() const { return m_selectedSlot; }
    void setSelectedSlot(int slot);
    QVariantList entryOptions() const;
    QList<ProfileEntryOption> entryOptionList() const { return m_entryOptions; }
    QColor nameColor() const { return m_nameColor; }
    QColor statusBgColor() const { return m_statusBgColor.value_or(QColor(Qt::black)); }
    bool hasStatusBgColor() const { return m_statusBgColor.has_value(); }
    QColor backgroundImgColor() const { return m_backgroundImgColor; }
    bool profileImageRemoved() const { return m_profileImageRemoved; }
    bool backgroundImageRemoved() const { return m_backgroundImageRemoved; }
    QString chosenProfileImage() const { return m_chosenProfileImage; }
    QString chosenBackgroundImage() const { return m_chosenBackgroundImage; }
    QUrl profileImageSource() const;
    QUrl backgroundImageSource() const;

    QVariantMap allowed() const;
    QVariant allowedValue() const { return allowed(); }
    bool isMasterType() const;
    bool fullBackgroundChangeable() const;
    bool saving() const { return m_saving; }
    bool changingPassword() const { return m_changingPassword; }

    // The settings that decide which options show: the data's "settings", else the member record's.
    QJsonObject profileSettings() const;
    // A setting allows its option when it is true, 1, or its text form is "true".
    bool canSetting(const QString& key) const;
    // The data's "type", else the member record's; none when it is no integer.
    std::optional<int> memberType() const;

    // Lenient flag: null gives none; numbers other than 0 and "1", "true", "on" give true.
    static std::optional<bool> readOptionalBool(const QJsonValue& value);
    // "r|g|b" (each the low eight bits of a decimal integer); none when fewer than three parts parse.
    static std::optional<QColor> parseColorFromString(const QString& text);
    static QString colorText(const QColor& color);

    // The body of the information update, built from the current state.
    QJsonObject updateBody() const;

    // Tests: a picker and the request time limit.
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    void setTimeoutMs(int ms);

    // Reads the texts and then the flags, colours and entry options from the info. Once.
    Q_INVOKABLE void start();
    // The editor inside a room window: the inputs handed over by the profile page and the room's
    // colours, then start().
    Q_INVOKABLE void startFromHandOver();
    Q_INVOKABLE void setText(const QString& key, const QString& text);
    Q_INVOKABLE void setFlag(const QString& name, bool value);
    // 0 the name colour, 1 the status background colour, 2 the album background colour.
    Q_INVOKABLE void setColor(int index, const QColor& color);
    Q_INVOKABLE QColor colorAt(int index) const;
    // 0 the profile picture, any other value the background picture.
    Q_INVOKABLE void getImg(int which);
    Q_INVOKABLE void removeImage(int which);
    // Stores a prepared picture (a GIF as it is, anything else re-encoded first).
    Q_INVOKABLE void useImage(int which, const QString& pickedFile);
    Q_INVOKABLE void save();
    Q_INVOKABLE void savePass();
    // The title bar's back arrow: the member's profile panel shows again in place of the editor.
    Q_INVOKABLE void back();
    // A tap on the locked full-background box.
    Q_INVOKABLE void fullBackgroundLocked();

signals:
    void inputsChanged();
    void textsChanged();
    void passwordsChanged();
    void changed();
    void busyChanged();
    // One save or password change came to its end (ok: the server took it).
    void saveFinished(bool ok);
    void passwordFinished(bool ok);

private:
    void readInfo();
    QJsonObject data() const { return m_info.value(QStringLiteral("data")).toObject(); }
    void openLoadingView();
    void closeLoadingView();
    void showError(const QString& text);
    void setSaving(bool v);
    void setChangingPassword(bool v);
    void saveStep(int step, const QJsonObject& body);
    void finishSave(bool ok, const QString& error);
    ProfileApi& api();

    QString m_memberId, m_token, m_roomId;
    QJsonObject m_info;
    QVariantMap m_user;
    QColor m_mainColor = Qt::black;
    QColor m_fontColor = Qt::white;
    bool m_started = false;

    QVariantMap m_texts;
    QString m_oldPassword, m_newPassword, m_confirmPassword, m_fileCode;

    bool m_statusTextStopped = false;
    bool m_showCountry = false;
    bool m_flash = false;
    bool m_acceptPhotos = false;
    bool m_screenshot = false;
    bool m_fullBackground = false;
    bool m_shaderBanner = false;
    bool m_entryEffectEnabled = true;
    int m_girlStatus = 0;
    int m_selectedSlot = 0;
    QList<ProfileEntryOption> m_entryOptions;
    QColor m_nameColor = Qt::white;
    std::optional<QColor> m_statusBgColor;
    QColor m_backgroundImgColor = Qt::black;
    QString m_chosenProfileImage, m_chosenBackgroundImage;
    bool m_profileImageRemoved = false;
    bool m_backgroundImageRemoved = false;

    bool m_saving = false;
    bool m_changingPassword = false;
    int m_timeoutMs = 0;
    Picker m_picker;
    ProfileApi* m_api = nullptr;
    QPointer<QObject> m_loadingView;
};
