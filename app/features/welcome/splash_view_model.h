#pragma once
// What the splash shows and where it goes: drives SplashBloc (icons, then app info, with retries)
// and then MainBloc (language, then agreement), and opens the home window or the terms agreement
// through the navigation service. The page only draws these properties.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <variant>

class MainBloc;
class SplashBloc;

class SplashViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl splashImage READ splashImage CONSTANT)
    Q_PROPERTY(QUrl welcomeImage READ welcomeImage CONSTANT)
    Q_PROPERTY(QUrl logoImage READ logoImage CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT)
    // The status line: the server's loading text once both fetches succeeded, else a spinner.
    Q_PROPERTY(bool loadingTextShown READ loadingTextShown NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    Q_PROPERTY(QColor loadingColor READ loadingColor NOTIFY changed)
    // The snack bar of a failed fetch ("" when none) and its action.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
    // The first-run language choice.
    Q_PROPERTY(bool languageChoiceOpen READ languageChoiceOpen NOTIFY changed)
    Q_PROPERTY(QString languageTitle READ languageTitle CONSTANT)
    Q_PROPERTY(QString languageHint READ languageHint CONSTANT)
    Q_PROPERTY(QString languageHintArabic READ languageHintArabic CONSTANT)
    Q_PROPERTY(QString englishLabel READ englishLabel CONSTANT)
    Q_PROPERTY(QString arabicLabel READ arabicLabel CONSTANT)

public:
    static constexpr QRgb kBackground = 0xFF2196F3;

    explicit SplashViewModel(QObject* parent = nullptr);
    ~SplashViewModel() override;

    // Starts the sequence (once): fetch the icons, load the emoji set in the background.
    Q_INVOKABLE void start();
    // The snack bar's action: the failed fetch again.
    Q_INVOKABLE void retry();
    // "en" or "ar" from the language choice: stored, made the current locale, choice closed.
    Q_INVOKABLE void chooseLanguage(const QString& code);

    QUrl splashImage() const;
    QUrl welcomeImage() const;
    QUrl logoImage() const;
    QColor backgroundColor() const { return QColor::fromRgba(kBackground); }
    bool loadingTextShown() const;
    QString loadingText() const;
    QColor loadingColor() const;
    QString failureText() const { return m_failureText; }
    QString retryLabel() const { return QStringLiteral("retry"); }
    bool languageChoiceOpen() const { return m_languageChoiceOpen; }
    QString languageTitle() const { return QStringLiteral("select language, اختر لغة"); }
    QString languageHint() const { return QStringLiteral("select a language from below list"); }
    QString languageHintArabic() const { return QStringLiteral("اختر لغة من القائمة بالأسفل"); }
    QString englishLabel() const { return QStringLiteral("English"); }
    QString arabicLabel() const { return QStringLiteral("العربية"); }

    // The loading colour of the app info: three decimal numbers joined by "|", each taken modulo
    // 256; absent counts as "0|0|0", anything else unreadable gives black.
    static QColor loadingColorFrom(const std::optional<QString>& text);
    static QString defaultLoadingText() { return QStringLiteral("جاري التحميل ..."); }

signals:
    void changed();

private:
    void onSplashState();
    void onMainState();
    void showFailure(const QString& text, bool icons);

    std::shared_ptr<SplashBloc> m_splash;
    std::shared_ptr<MainBloc> m_main;
    bool m_started = false;
    bool m_left = false; // the splash has navigated away and stops reacting
    QString m_failureText;
    bool m_retryIcons = true;
    bool m_languageChoiceOpen = false;
};
