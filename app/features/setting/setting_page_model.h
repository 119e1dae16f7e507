#pragma once
// What the settings page shows and does: the values of the registered SettingController ready to
// draw, the safety section's blocked users and links, the colour dialogs' pending colour, and the
// page's save and close actions (upload or delete of the microphone sound inside a room).

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class BlockedUsersModel;
class GeneralTileModel;
class SettingController;
class UserModerationService;

class SettingPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor mainColor READ mainColor WRITE setMainColor NOTIFY framingChanged)
    Q_PROPERTY(QColor secondColor READ secondColor WRITE setSecondColor NOTIFY framingChanged)
    Q_PROPERTY(QString windowId READ windowId WRITE setWindowId NOTIFY framingChanged)
    Q_PROPERTY(bool showBack READ showBack NOTIFY framingChanged)
    // Inks that stay readable on whatever main colour the look gives: on the header's gradient
    // (mainColor to headerEnd) and its tags, on buttons filled with the main colour, and for text
    // in the main colour on the page's light cards.
    Q_PROPERTY(QColor headerEnd READ headerEnd NOTIFY framingChanged)
    Q_PROPERTY(QColor headerTagGround READ headerTagGround CONSTANT)
    Q_PROPERTY(QColor headerInk READ headerInk NOTIFY framingChanged)
    Q_PROPERTY(QColor accentInk READ accentInk NOTIFY framingChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY framingChanged)

    Q_PROPERTY(double fontSize READ fontSize NOTIFY valuesChanged)
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY valuesChanged)
    Q_PROPERTY(bool bold READ bold NOTIFY valuesChanged)
    Q_PROPERTY(bool italic READ italic NOTIFY valuesChanged)
    Q_PROPERTY(bool underline READ underline NOTIFY valuesChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY valuesChanged)
    Q_PROPERTY(bool privateRefused READ privateRefused NOTIFY valuesChanged)
    Q_PROPERTY(bool privateSoundOff READ privateSoundOff NOTIFY valuesChanged)
    Q_PROPERTY(bool preventScreenshots READ preventScreenshots NOTIFY valuesChanged)
    Q_PROPERTY(QString micFileName READ micFileName NOTIFY valuesChanged)
    Q_PROPERTY(bool hasMicPath READ hasMicPath NOTIFY valuesChanged)
    Q_PROPERTY(int languageChoice READ languageChoice NOTIFY valuesChanged)
    Q_PROPERTY(GeneralTileModel* generalTiles READ generalTiles CONSTANT)

    Q_PROPERTY(int blockedCount READ blockedCount NOTIFY blockedChanged)
    Q_PROPERTY(QString blockedSubtitle READ blockedSubtitle NOTIFY blockedChanged)
    Q_PROPERTY(BlockedUsersModel* blockedUsers READ blockedUsers CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString supportNotice READ supportNotice CONSTANT)

    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString buildText READ buildText CONSTANT)
    Q_PROPERTY(QVariantList presetColors READ presetColors CONSTANT)

    Q_PROPERTY(QColor pickerColor READ pickerColor NOTIFY pickerChanged)
    Q_PROPERTY(double pickerHue READ pickerHue NOTIFY pickerChanged)
    Q_PROPERTY(double pickerSaturation READ pickerSaturation NOTIFY pickerChanged)
    Q_PROPERTY(double pickerValue READ pickerValue NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerRgbText READ pickerRgbText NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerHsvText READ pickerHsvText NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerHslText READ pickerHslText NOTIFY pickerChanged)

    Q_PROPERTY(bool uploading READ uploading NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)

public:
    static inline const QString kUpdatedToast = QStringLiteral("updated");

    // Uses the registered controller (registering a new one when none is) and the moderation
    // service of the run.
    explicit SettingPageModel(QObject* parent = nullptr);
    // For tests: a given controller and moderation service.
    SettingPageModel(std::shared_ptr<SettingController> controller, UserModerationService* moderation,
                     QObject* parent = nullptr);
    ~SettingPageModel() override;

    QColor mainColor() const { return m_mainColor; }
    void setMainColor(const QColor& c);
    QColor secondColor() const { return m_secondColor; }
    void setSecondColor(const QColor& c);
    QColor headerEnd() const;
    static QColor headerTagGround() { return QColor::fromRgba(0x33ffffff); }
    QColor headerInk() const;
    QColor accentInk() const;
    QColor accentText() const;
    // The light grounds of the page's cards, on which text in the main colour stands.
    static QList<QColor> cardGrounds();
    QString windowId() const { return m_windowId; }
    void setWindowId(const QString& id);
    bool showBack() const { return m_windowId.isEmpty(); }

    double fontSize() const;
    QString fontSizeText() const;
    bool bold() const;
    bool italic() const;
    bool underline() const;
    QColor textColor() const;
    bool privateRefused() const;
    bool privateSoundOff() const;
    bool preventScreenshots() const;
    QString micFileName() const;
    bool hasMicPath() const;
    int languageChoice() const;
    GeneralTileModel* generalTiles() const { return m_tiles; }

    int blockedCount() const;
    QString blockedSubtitle() const;
    BlockedUsersModel* blockedUsers() const { return m_blocked; }
    static QString supportEmail();
    static QString supportPhone();
    QString supportNotice() const;

    static QString versionText();
    static QString buildText();
    static QVariantList presetColors();

    QColor pickerColor() const { return m_pickerColor; }
    double pickerHue() const;
    double pickerSaturation() const;
    double pickerValue() const;
    QString pickerRgbText() const;
    QString pickerHsvText() const;
    QString pickerHslText() const;

    bool uploading() const { return m_uploading; }
    bool saving() const { return m_saving; }

    SettingController* controller() const { return m_controller.get(); }

    Q_INVOKABLE void setFontSize(double size);
    Q_INVOKABLE void toggleBold();
    Q_INVOKABLE void toggleItalic();
    Q_INVOKABLE void toggleUnderline();
    Q_INVOKABLE void choosePrivateMessages(bool refuse);
    Q_INVOKABLE void setPrivateSoundOff(bool on);
    Q_INVOKABLE void setPreventScreenshots(bool on);
    Q_INVOKABLE void toggleGeneral(const QString& key, bool on);
    Q_INVOKABLE void pickAudio();
    Q_INVOKABLE void audioPicked(const QUrl& file);
    Q_INVOKABLE void audioPickCancelled();
    Q_INVOKABLE void deleteAudio();
    Q_INVOKABLE void selectLanguage(int choice);

    Q_INVOKABLE void refreshBlockedUsers();
    Q_INVOKABLE void unblock(const QString& userId);
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void contactSupport();
    Q_INVOKABLE void writeSupportEmail();

    Q_INVOKABLE void startPicker(const QColor& color);
    Q_INVOKABLE void setPickerHsv(double hue, double saturation, double value);
    Q_INVOKABLE void acceptPicker();

    Q_INVOKABLE void save() { saveSettings(); }
    Q_INVOKABLE void close();
    // The save action: settings and style, then inside a room the microphone sound's upload or
    // deletion, then "updated" and close. The first failure shows its error and keeps the page.
    QFuture<VoidResult> saveSettings();

    // Where links go; only http, https and mailto addresses reach it. Tests replace it.
    static void setLinkOpener(std::function<bool(const QUrl&)> opener);
    static bool openLink(const QUrl& url);

signals:
    void framingChanged();
    void valuesChanged();
    void blockedChanged();
    void pickerChanged();
    void busyChanged();
    void filePickerRequested();

private:
    void connectController();
    void onControllerChanged();
    void setBusy(bool saving, bool uploading);
    void closePage();
    QFuture<VoidResult> finishMicSound();

    std::shared_ptr<SettingController> m_controller;
    UserModerationService* m_moderation;
    GeneralTileModel* m_tiles;
    BlockedUsersModel* m_blocked;
    QColor m_mainColor = Qt::black;
    QColor m_secondColor = Qt::white;
    QString m_windowId;
    QColor m_pickerColor = Qt::white;
    // Kept apart from the colour: a grey has no hue of its own, and the palette must not jump.
    double m_hue = 0, m_saturation = 0, m_value = 1;
    bool m_uploading = false;
    bool m_saving = false;
};
