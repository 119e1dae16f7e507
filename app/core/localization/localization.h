#pragma once
// The localisation layer: the current locale ("ar" or "en"), its translated-text table and the
// translation of a key. Views bind to it, so a locale switch re-reads every text at once.

#include "core/functions/result.h"
#include "core/localization/codegen_loader.h"

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <map>

class QSettings;
class QQmlEngine;
class QJSEngine;

class Localization : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Loc)
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    // Changes with every locale switch; QML bindings pass it to tr() so that they re-run.
    Q_PROPERTY(int revision READ revision NOTIFY localeChanged)
    // True in Arabic: views that set their own direction follow it.
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)

public:
    // The preference that keeps the user's chosen locale across runs.
    static constexpr const char* kPreferenceKey = "locale";
    static QString fallbackLocale() { return QStringLiteral("en"); }

    // dataDir holds assets/translations. preferences: where the chosen locale is kept (the user's
    // preference file when null).
    explicit Localization(const QString& dataDir, QSettings* preferences = nullptr, QObject* parent = nullptr);

    // The locale at start: the one saved by an earlier run when it is supported, else the system's
    // when its language is Arabic or English, else the fallback "en".
    static QString startLocale(const QString& saved, const QLocale& system);

    // Reads the saved choice and the system locale and loads the start locale's table. A failure
    // (unreadable table) leaves that locale current with no texts, so every key shows itself.
    VoidResult initialize(const QLocale& system = QLocale::system());

    // Makes "ar" or "en" current and keeps it as the user's choice. False, with nothing changed,
    // for any other locale or when its table cannot be read.
    Q_INVOKABLE bool setLocale(const QString& locale);

    QString locale() const { return m_locale; }
    int revision() const { return m_revision; }
    bool rightToLeft() const { return m_locale == QLatin1String("ar"); }

    // The text of the key in the current locale's table; a missing key gives the key itself and a
    // console warning. There is no fallback to the other locale.
    QString translate(const QString& key) const;

    // For views: text: loc.tr("Settings", loc.revision).
    Q_INVOKABLE QString tr(const QString& key, int revision = 0) const;
    // QObject's own static tr(const char*) would otherwise win for a C++ call with a literal and
    // return the key untranslated; C++ callers use translate().
    QString tr(const char* key) const = delete;

    // The instance that views see as the singleton Loc; set once at start-up.
    static void setCurrent(Localization* current);
    static Localization* current();
    static Localization* create(QQmlEngine*, QJSEngine*);

signals:
    void localeChanged();

private:
    const TranslationTable* tableFor(const QString& locale);
    void storeChoice(const QString& locale);

    QString m_assetsPath;
    QSettings* m_preferences;
    QString m_locale = fallbackLocale();
    int m_revision = 0;
    // Each table is read once: they are constant for the run. std::map keeps m_current valid.
    std::map<QString, TranslationTable> m_tables;
    const TranslationTable* m_current = nullptr;
};
