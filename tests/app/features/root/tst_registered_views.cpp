// Every view that the program names by its qrc: address (the routes of the page stack, the dialog
// registry, the dialogs each controller shows, the floating game buttons) compiles with the
// program's own QML modules: a QML file renamed or moved is found here, not when a user first
// opens that dialog. The addresses are read from the program's sources, as they are written there.

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

namespace {

// The views of the controllers' dialogs that are named by their file alone live in this module.
const QString kChatControllersBase = QStringLiteral("qrc:/qt/qml/Morvex/ChatControllers/");

// Every view address written in the program's C++ sources: a whole literal
// ("qrc:/qt/qml/.../X.qml"), a named base joined with a file (kViews + "X.qml"), and a
// controller's dialog named by its file alone (showAs(name, "X.qml")).
QMap<QString, QString> viewAddresses(const QString& appDir)
{
    static const QRegularExpression whole(QStringLiteral(R"re("(qrc:/qt/qml/[A-Za-z0-9_/]+\.qml)")re"));
    static const QRegularExpression base(
        QStringLiteral(R"re((\w+)\s*=\s*QStringLiteral\("(qrc:/qt/qml/[A-Za-z0-9_/]+/)"\))re"));
    static const QRegularExpression joined(QStringLiteral(R"re((\w+)\s*\+\s*QStringLiteral\("([A-Za-z0-9_]+\.qml)"\))re"));
    static const QRegularExpression bare(
        QStringLiteral(R"re(showAs\(\s*[\w:]+\s*,\s*QStringLiteral\("([A-Za-z0-9_]+\.qml)"\))re"));
    QMap<QString, QString> out; // address -> where it is written
    QDirIterator files(appDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = QDir(appDir).relativeFilePath(path);
        for (auto m = whole.globalMatch(text); m.hasNext();)
            out.insert(m.next().captured(1), where);
        QHash<QString, QString> bases;
        for (auto m = base.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            bases.insert(match.captured(1), match.captured(2));
        }
        for (auto m = joined.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            if (bases.contains(match.captured(1)))
                out.insert(bases.value(match.captured(1)) + match.captured(2), where);
        }
        for (auto m = bare.globalMatch(text); m.hasNext();)
            out.insert(kChatControllersBase + m.next().captured(1), where);
    }
    return out;
}

} // namespace

class TestRegisteredViews : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

private slots:
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    void viewCompiles_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("where");
        const QString appDir = QDir(qEnvironmentVariable("MORVEX_SOURCE_DIR")).filePath(QStringLiteral("app"));
        const QMap<QString, QString> addresses = viewAddresses(appDir);
        QVERIFY2(!addresses.isEmpty(), qPrintable(appDir));
        for (auto it = addresses.cbegin(); it != addresses.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
    }
    void viewCompiles()
    {
        QFETCH(QString, address);
        QFETCH(QString, where);
        QVERIFY2(QFile::exists(QUrl(address).toString().replace(QStringLiteral("qrc:"), QStringLiteral(":"))),
                 qPrintable(QStringLiteral("%1 (named in %2) is not among the program's resources").arg(address, where)));
        QQmlComponent component(&m_engine, QUrl(address), QQmlComponent::PreferSynchronous);
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(where + QStringLiteral(": ") + component.errorString()));
        QVERIFY(component.errors().isEmpty());
    }
};

QTEST_MAIN(TestRegisteredViews)
#include "tst_registered_views.moc"
