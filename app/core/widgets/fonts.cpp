#include "core/widgets/fonts.h"

#include "core/functions/console.h"

#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtQml/QJSEngine>

namespace {
// Wanted faces first, then free stand-ins with close metrics.
const QStringList kCondensed = {QStringLiteral("Roboto Condensed"), QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("DejaVu Sans")};
const QStringList kRoboto = {QStringLiteral("Roboto"), QStringLiteral("DejaVu Sans")};
// Rubik is not packaged; Manrope is the closest geometric sans that is.
const QStringList kRubik = {QStringLiteral("Rubik"), QStringLiteral("Manrope"), QStringLiteral("Roboto"),
                            QStringLiteral("DejaVu Sans")};
const QStringList kTahoma = {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
} // namespace

void Fonts::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        for (const QString& file : kTahomaFiles) {
            if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) < 0)
                consolePrint(QStringLiteral("Font could not be loaded: ") + file);
        }
    }
    for (const QString& family : {condensedFamily(), robotoFamily(), rubikFamily(), tahomaFamily()})
        QFont::insertSubstitutions(family, fallbacks());
}

QString Fonts::firstAvailable(const QStringList& candidates)
{
    const QStringList known = QFontDatabase::families();
    for (const QString& c : candidates) {
        if (known.contains(c))
            return c;
    }
    return candidates.last();
}

QString Fonts::condensedFamily() { return firstAvailable(kCondensed); }
QString Fonts::robotoFamily() { return firstAvailable(kRoboto); }
QString Fonts::rubikFamily() { return firstAvailable(kRubik); }
QString Fonts::tahomaFamily() { return firstAvailable(kTahoma); }

Fonts* Fonts::create(QQmlEngine*, QJSEngine*)
{
    install();
    static auto* fonts = new Fonts;
    QJSEngine::setObjectOwnership(fonts, QJSEngine::CppOwnership);
    return fonts;
}
