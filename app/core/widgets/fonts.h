#pragma once
// The typefaces of the program in one place. Views take family names from the QML singleton Fonts;
// install() registers the fonts that fontconfig does not list and the fallbacks every family
// shares (Arabic letters and colour emoji), once at start-up.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class Fonts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fonts)
    QML_SINGLETON
    Q_PROPERTY(QString condensed READ condensed CONSTANT)
    Q_PROPERTY(QString roboto READ roboto CONSTANT)
    Q_PROPERTY(QString rubik READ rubik CONSTANT)
    Q_PROPERTY(QString tahoma READ tahoma CONSTANT)
    Q_PROPERTY(QString arabic READ arabic CONSTANT)
    Q_PROPERTY(QString emoji READ emoji CONSTANT)

public:
    // Tahoma-metric faces that are not in fontconfig's folders.
    static inline const QStringList kTahomaFiles = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                                    QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};
    static inline const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");
    static inline const QString kArabicFamily = QStringLiteral("Noto Sans Arabic");

    // Registers the extra faces and the shared fallbacks. Safe to call more than once.
    static void install();

    // The family that stands for each name the views use; a stand-in when the face is missing.
    static QString condensedFamily();
    static QString robotoFamily();
    static QString rubikFamily();
    static QString tahomaFamily();

    // What a missing glyph is looked up in, after the family itself.
    static QStringList fallbacks() { return {kArabicFamily, kEmojiFamily}; }

    QString condensed() const { return condensedFamily(); }
    QString roboto() const { return robotoFamily(); }
    QString rubik() const { return rubikFamily(); }
    QString tahoma() const { return tahomaFamily(); }
    QString arabic() const { return kArabicFamily; }
    QString emoji() const { return kEmojiFamily; }

    static Fonts* create(QQmlEngine*, QJSEngine*);

private:
    explicit Fonts(QObject* parent = nullptr) : QObject(parent) {}
    // The first of the candidates that the font database knows, else the last one.
    static QString firstAvailable(const QStringList& candidates);
};
