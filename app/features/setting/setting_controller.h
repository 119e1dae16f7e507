#pragma once
// Holds and stores what the settings page edits: the 11 general switches (local table, mirrored
// into the room session), the chat text style (protected store), the interface language choice
// and the user's own microphone entry sound (picked locally, uploaded to the room's backend).
// Every change is followed by changed(), on which the page's sections rebuild.

#include "core/functions/result.h"
#include "core/general_info/general_info.h"
#include "core/model/setting_model.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

class AudioLengthProbe;
class GeneralSettingStore;
class HttpClient;

class SettingController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMicSoundSeconds = 15;
    static constexpr int kPickDelayMs = 300;
    static inline const QString kTooLongToast = QStringLiteral("يجب استخدام بصمة لا تزيد عن 15 ثانية");
    static inline const QString kErrorToast = QStringLiteral("حدث خطأ ما الرجاء المحاولة مرة أخرى");

    struct Dependencies {
        std::shared_ptr<GeneralSettingStore> store;  // default: the local database
        std::shared_ptr<AudioLengthProbe> probe;     // default: libmpv
        // Tells the entry-effect player that the sound switches changed; default: the room's.
        std::function<void()> soundPreferenceChanged;
        int pickDelayMs = kPickDelayMs;
    };

    explicit SettingController(QObject* parent = nullptr);
    explicit SettingController(Dependencies deps, QObject* parent = nullptr);
    ~SettingController() override;

    // The instance registered for the page: the one still registered (with its values), else a
    // new one, registered and initialised.
    static std::shared_ptr<SettingController> obtain();
    static std::shared_ptr<SettingController> registered();
    static void registerInstance(std::shared_ptr<SettingController> controller);
    static void unregister();

    // The 11 switches in their fixed order with the controller's defaults.
    static QList<SettingModel> defaultSettings();

    // Once: starts the switch and style loads without waiting and sets the language choice.
    void onInit();
    QFuture<VoidResult> syncLocalTextSettings();
    // Errors are printed and dropped; the values loaded before them stay.
    QFuture<VoidResult> fetchSetting();
    // A switch of the general section: takes effect in the room session at once.
    void applyGeneralSetting(const QString& key, bool on);
    // The switches (database and room session) and the text style; not the microphone sound.
    QFuture<VoidResult> save();

    // Starts picking a microphone sound: after a short pause asks the view for its file picker
    // (filePickerRequested); the view answers with audioPicked or audioPickCancelled.
    void pickAudio();
    // Checks the first file's length; a file over 15 whole seconds, or one whose length cannot be
    // measured, is refused with a toast. Completes when the check is over.
    QFuture<void> audioPicked(const QList<QUrl>& files);
    void audioPickCancelled();

    // The session token goes in the "token" header. The answer body on 200, "" on another 2xx.
    QFuture<Result<QString>> uploadUserAudio(const QString& filePath, const QString& userId, const QString& roomId,
                                             const QString& token);
    // The answer's "message".
    QFuture<Result<QString>> deleteUserAudio(const QString& userId, const QString& roomId, const QString& token);

    // --- observable values ---
    const QList<SettingModel>& settings() const { return m_settings; }
    std::optional<QString> settingValue(const QString& key) const;
    double fontSize() const { return m_fontSize; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    bool underline() const { return m_underline; }
    QColor textColor() const { return m_textColor; }
    int languageChoice() const { return m_languageChoice; }
    bool privateMessagesRefused() const { return m_privateRefused; }
    const std::optional<QString>& micPath() const { return m_micPath; }
    const std::optional<QString>& savedMicPath() const { return m_savedMicPath; }
    bool initialised() const { return m_initialised; }

    // Direct edits of the page; each notifies.
    void setFontSize(double size);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setTextColor(const QColor& color);
    void setLanguageChoice(int choice);
    // Also sets the "RSM" switch.
    void setPrivateMessagesRefused(bool refused);
    // Changes only the controller's record (for "RSMN" and "PSS").
    void setSettingValue(const QString& key, bool on);
    void setMicPath(const std::optional<QString>& path);
    // The sound now stored (after its upload or deletion), so that a later save of the same
    // choice sends nothing again.
    void markMicPathSaved(const QString& path);

signals:
    void changed();
    void filePickerRequested();

private:
    void notifySoundPreference();

    Dependencies m_deps;
    GeneralInfo m_info;
    std::unique_ptr<HttpClient> m_http;
    QList<SettingModel> m_settings;
    double m_fontSize = 14.0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    QColor m_textColor = QColor(Qt::white);
    int m_languageChoice = 0;
    bool m_privateRefused = false;
    std::optional<QString> m_micPath;
    std::optional<QString> m_savedMicPath;
    bool m_initialised = false;
};
