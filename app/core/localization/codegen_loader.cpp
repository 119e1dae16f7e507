/*
 * Loads the translation file of one locale into a hash from key to text. read() does the work: it
 * checks the locale, opens and parses the file and copies its text entries, while load() wraps the
 * same result in a finished future. A failure gives an empty optional rather than an empty table,
 * so callers can tell an unreadable file from one without texts.
 */
#include "core/localization/codegen_loader.h"

#include "core/functions/console.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

// Localization checks saved and requested locales against this list too, so a new locale needs
// both an entry here and its table file.
QStringList CodegenLoader::supportedLocales() { return {QStringLiteral("ar"), QStringLiteral("en")}; }

QString CodegenLoader::assetsPath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("assets/translations"));
}

std::optional<TranslationTable> CodegenLoader::read(const QString& assetsPath, const QString& locale)
{
    // The locale names the file, so only the known names ever reach the file system.
    if (!supportedLocales().contains(locale))
        return std::nullopt;

    const QString path = QDir(assetsPath).filePath(locale + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        consolePrint(QStringLiteral("Translations of \"%1\" could not be read: %2 (%3)")
                         .arg(locale, path, file.errorString()));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A file whose root is an array parses without an error, so the root type is tested
    // separately.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        consolePrint(QStringLiteral("Translations of \"%1\" are not a JSON object: %2")
                         .arg(locale, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                  : QStringLiteral("wrong type")));
        return std::nullopt;
    }

    TranslationTable table;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One unusable entry does not cost the whole table: from {"a": "x", "b": 5} only a is
        // kept.
        if (!it.value().isString()) {
            consolePrint(QStringLiteral("Translations of \"%1\": key [%2] has no text, ignored").arg(locale, it.key()));
            continue;
        }
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

QFuture<std::optional<TranslationTable>> CodegenLoader::load(const QString& assetsPath, const QString& locale)
{
    // The tables are a few kilobytes: reading them here keeps the result ready for the caller's
    // continuation without a thread hop.
    return QtFuture::makeReadyFuture(read(assetsPath, locale));
}
