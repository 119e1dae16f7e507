/*
 * Holds the current locale with a pointer to its table and answers key lookups for C++ and QML.
 * initialize() picks the start locale and setLocale() switches it; both get the table from
 * tableFor() and, on a change, raise m_revision before emitting localeChanged, so that bindings
 * already see the new number. Until a table has been loaded, translate() gives back the key
 * itself.
 */
#include "core/localization/localization.h"

#include <QtCore/QPointer>
#include <QtQml/QJSEngine>

#include "core/functions/console.h"

#include <QtCore/QSettings>

Localization::Localization(const QString& dataDir, QSettings* preferences, QObject* parent)
    : QObject(parent), m_assetsPath(CodegenLoader::assetsPath(dataDir)), m_preferences(preferences)
{
}

QString Localization::startLocale(const QString& saved, const QLocale& system)
{
    const QStringList supported = CodegenLoader::supportedLocales();
    // Without a saved choice the text is "", which is not in the list, so the system language
    // decides.
    if (supported.contains(saved))
        return saved;
    if (system.language() == QLocale::Arabic)
        return QStringLiteral("ar");
    if (system.language() == QLocale::English)
        return QStringLiteral("en");
    return fallbackLocale();
}

VoidResult Localization::initialize(const QLocale& system)
{
    QString saved;
    if (m_preferences) {
        saved = m_preferences->value(QLatin1String(kPreferenceKey)).toString();
    } else {
        // A default-constructed QSettings finds its storage through the application's organisation
        // and application names, so these must be set before this call.
        QSettings settings;
        saved = settings.value(QLatin1String(kPreferenceKey)).toString();
    }
    const QString start = startLocale(saved, system);
    const TranslationTable* table = tableFor(start);
    // The table is compared as well as the locale: m_locale starts as "en" with no table, so a
    // first start in English still notifies the views.
    const bool changed = start != m_locale || table != m_current;
    m_locale = start;
    m_current = table;
    if (changed) {
        ++m_revision;
        emit localeChanged();
    }
    if (!table)
        return VoidResult::failure(QStringLiteral("The translations of \"%1\" could not be loaded").arg(start));
    return VoidResult::success({});
}

bool Localization::setLocale(const QString& locale)
{
    if (!CodegenLoader::supportedLocales().contains(locale)) {
        consolePrint(QStringLiteral("Unsupported locale \"%1\"").arg(locale));
        return false;
    }
    // Fetched before anything is changed, so that a failure can simply return.
    const TranslationTable* table = tableFor(locale);
    if (!table)
        return false;
    // Stored even when the locale is already current, since that one may have come from the system
    // language and not from a saved choice.
    storeChoice(locale);
    if (locale == m_locale && table == m_current)
        return true;
    m_locale = locale;
    m_current = table;
    ++m_revision;
    emit localeChanged();
    return true;
}

QString Localization::translate(const QString& key) const
{
    if (m_current) {
        // The iterator separates a missing key from an entry with empty text, which is returned as
        // it is.
        const auto it = m_current->constFind(key);
        if (it != m_current->constEnd())
            return it.value();
    }
    consolePrint(QStringLiteral("Localization key [") + key + QStringLiteral("] not found"));
    return key;
}

QString Localization::tr(const QString& key, int revision) const
{
    Q_UNUSED(revision)
    return translate(key);
}

const TranslationTable* Localization::tableFor(const QString& locale)
{
    auto it = m_tables.find(locale);
    if (it == m_tables.end()) {
        // load() gives a ready future: the tables are small files read at once.
        std::optional<TranslationTable> table = CodegenLoader::load(m_assetsPath, locale).result();
        // A failure is not remembered, so the next request tries the file again.
        if (!table)
            return nullptr;
        it = m_tables.emplace(locale, std::move(*table)).first;
    }
    return &it->second;
}

void Localization::storeChoice(const QString& locale)
{
    if (m_preferences) {
        m_preferences->setValue(QLatin1String(kPreferenceKey), locale);
        return;
    }
    QSettings settings;
    settings.setValue(QLatin1String(kPreferenceKey), locale);
}

namespace {
// QPointer turns null when the Localization is destroyed, so current() does not return a dangling
// pointer.
QPointer<Localization>& currentLocalization()
{
    static QPointer<Localization> current;
    return current;
}
} // namespace

void Localization::setCurrent(Localization* current) { currentLocalization() = current; }

Localization* Localization::current() { return currentLocalization(); }

Localization* Localization::create(QQmlEngine*, QJSEngine*)
{
    Localization* loc = currentLocalization();
    if (!loc) {
        // Views loaded without the start-up (tests) still get a working, empty table.
        static Localization* fallback = new Localization(QString());
        loc = fallback;
    }
    // The QML engine would otherwise own the returned singleton and delete it on its own
    // destruction, while this object belongs to C++ and may serve several engines.
    QJSEngine::setObjectOwnership(loc, QJSEngine::CppOwnership);
    return loc;
}
