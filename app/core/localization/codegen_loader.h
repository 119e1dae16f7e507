#pragma once
// Reads the translated-text tables (assets/translations/<locale>.json, key → text). Only the two
// locales of the program have a table; any other locale gives none.

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

using TranslationTable = QHash<QString, QString>;

class CodegenLoader {
public:
    // "ar" and "en", in that order.
    static QStringList supportedLocales();

    // The folder of the tables inside the data folder: <dataDir>/assets/translations.
    static QString assetsPath(const QString& dataDir);

    // The table of "ar" or "en" from assetsPath; none for any other locale, and none (with a
    // console warning) when the file is missing or is not a JSON object of texts.
    static QFuture<std::optional<TranslationTable>> load(const QString& assetsPath, const QString& locale);

    // The same, for callers that need the table at once.
    static std::optional<TranslationTable> read(const QString& assetsPath, const QString& locale);
};
