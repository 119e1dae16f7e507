// The host program's start-up: DPI scaling, entry arguments, where the application library is
// found, plug-in order, the window kit, and the program started from another folder.

#include "host_start.h"
#include "plugin_registrant.h"
#include "window_kit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include <optional>

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

// The current folder for one scope.
class WorkingDir {
public:
    explicit WorkingDir(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~WorkingDir() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<bool>)

class tst_Host : public QObject {
    Q_OBJECT

private slots:
    void scaledGeometry_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("96") << 96.0 << QRect(10, 10, 1280, 720);
        QTest::newRow("120 truncates 12.5") << 120.0 << QRect(12, 12, 1600, 900);
        QTest::newRow("144") << 144.0 << QRect(15, 15, 1920, 1080);
        QTest::newRow("100 truncates every side") << 100.0 << QRect(10, 10, 1333, 750);
        QTest::newRow("72") << 72.0 << QRect(7, 7, 960, 540);
    }
    void scaledGeometry()
    {
        QFETCH(double, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(host::scaledGeometry(host::kWindowOrigin, host::kWindowSize, dpi), expected);
    }

    // Renderer strings as drivers report them: the processor's rasterizers choose Qt Quick's
    // software renderer, graphics cards and virtual ones that pass work to the host's card do not.
    void softwareRasterizer_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("old swrast") << QByteArray("Mesa X11 swrast") << true;
        QTest::newRow("named rasterizer") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("swiftshader") << QByteArray("Google SwiftShader") << true;
        QTest::newRow("windows basic driver") << QByteArray("Microsoft Basic Render Driver") << true;
        QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("amd") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)") << false;
        QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
        QTest::newRow("virtual machine passing to the host") << QByteArray("virgl (Mesa Intel(R) Xe Graphics)") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void softwareRasterizer()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(host::isSoftwareRasterizer(renderer), software);
    }

    void entryArguments_data()
    {
        QTest::addColumn<QByteArrayList>("argv");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("no arguments") << QByteArrayList{"morvex"} << QByteArrayList{};
        QTest::newRow("multi_window first") << QByteArrayList{"morvex", "multi_window", "1", "{\"page\":\"setting\"}"}
                                            << QByteArrayList{"multi_window", "1", "{\"page\":\"setting\"}"};
        QTest::newRow("arabic kept as utf-8") << QByteArrayList{"morvex", "غرفة"} << QByteArrayList{"غرفة"};
        QTest::newRow("invalid bytes become empty")
            << QByteArrayList{"morvex", "a", "\xff\xfe", "b"} << QByteArrayList{"a", "", "b"};
        QTest::newRow("overlong form") << QByteArrayList{"morvex", "\xc0\xaf"} << QByteArrayList{""};
        QTest::newRow("encoded surrogate") << QByteArrayList{"morvex", "\xed\xa0\x80"} << QByteArrayList{""};
        QTest::newRow("cut sequence") << QByteArrayList{"morvex", "x\xd8"} << QByteArrayList{""};
    }
    void entryArguments()
    {
        QFETCH(QByteArrayList, argv);
        QFETCH(QByteArrayList, expected);
        std::vector<const char*> pointers;
        for (const QByteArray& a : argv)
            pointers.push_back(a.constData());
        const std::vector<std::string> got = host::entryArguments(int(pointers.size()), pointers.data());
        QByteArrayList gotList;
        for (const std::string& s : got)
            gotList.append(QByteArray::fromStdString(s));
        QCOMPARE(gotList, expected);
    }

    // The library comes from the data folder beside the executable; one planted in the working
    // directory is never loaded.
    void libraryResolution()
    {
        QTemporaryDir exeDir, elsewhere;
        QVERIFY(exeDir.isValid() && elsewhere.isValid());
        const QString fake = q(MORVEX_FAKE_APP);
        QVERIFY(copyFile(fake, elsewhere.filePath(q("libmorvex_app.so"))));
        QVERIFY(copyFile(fake, elsewhere.filePath(q("data/libmorvex_app.so"))));
        WorkingDir cwd(elsewhere.path());

        const QString data = host::dataDir(exeDir.path());
        QCOMPARE(data, QDir(exeDir.path()).filePath(q("data")));
        QString error;
        QVERIFY(!host::loadApplication(data, &error));
        QVERIFY2(error.contains(exeDir.path()), qPrintable(error));

        QVERIFY(copyFile(fake, QDir(data).filePath(q("libmorvex_app.so"))));
        QVERIFY(host::loadApplication(data, &error));
    }

    void pluginOrder()
    {
        HostPluginRegistry registry;
        QVERIFY(!host::WindowKit::instance().isLoaded());
        registerPlugins(registry);
        QCOMPARE(registry.names(),
                 QStringList({q("WindowKitPlugin"), q("FileSelectorPlugin"), q("WebViewPlugin"), q("SecureStorePlugin"),
                              q("WebRtcPlugin"), q("MediaPlayerPlugin"), q("MediaPlayerVideoPlugin"),
                              q("PermissionsPlugin"), q("AudioRecorderPlugin"), q("UrlLauncherPlugin"),
                              q("SystemVolumePlugin"), q("WindowManagerPlugin")}));
        QVERIFY(host::WindowKit::instance().isLoaded());
    }

    void colorScheme_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<bool>>("dark");
        QTest::newRow("dark") << QVariant(1u) << std::optional<bool>(true);
        QTest::newRow("light") << QVariant(2u) << std::optional<bool>(false);
        QTest::newRow("no preference") << QVariant(0u) << std::optional<bool>();
        QTest::newRow("unknown") << QVariant(9u) << std::optional<bool>();
        QTest::newRow("wrapped twice") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))
                                       << std::optional<bool>(true);
        QTest::newRow("text") << QVariant(q("1")) << std::optional<bool>();
        QTest::newRow("nothing") << QVariant() << std::optional<bool>();
    }
    void colorScheme()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(host::darkFromColorScheme(value), dark);
    }

    void windowKit()
    {
        const MorvexWindowKitApi* api = host::WindowKit::api();
        QCOMPARE(host::WindowKit::api(), api);
        QCOMPARE(api->dragAppWindow(), 0); // no window yet
        QVERIFY(!api->appWindow());
        const int live = host::WindowKit::instance().liveWindowCount();

        auto* window = new QWindow;
        api->adoptAppWindow(window);
        QCOMPARE(api->appWindow(), static_cast<void*>(window));
        QCOMPARE(window->title(), q("Morvex"));
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect scaled = host::scaledGeometry(host::kWindowOrigin, host::kWindowSize, screen->logicalDotsPerInch());
        QCOMPARE(window->geometry().size(), scaled.size());
        QCOMPARE(window->geometry().center(), screen->availableGeometry().center());
        QCOMPARE(host::WindowKit::instance().liveWindowCount(), live + 1);
        api->setMinSize(900, 600);
        QCOMPARE(window->minimumSize(), QSize(900, 600));
        api->setMaxSize(0, 700);
        QCOMPARE(window->maximumSize().height(), 700);
        QVERIFY(window->maximumSize().width() > 100000);
        delete window;
        QCOMPARE(host::WindowKit::instance().liveWindowCount(), live);
        QVERIFY(!api->appWindow());
    }

    // The program run from another folder finds its own data folder, hands the arguments over
    // as UTF-8 (an invalid one empty), offers the window kit, and exits with the application's
    // code; with no application library beside it, it exits with 1 although one lies in the
    // working directory.
    void programFromAnotherFolder()
    {
        QTemporaryDir install, elsewhere;
        QVERIFY(install.isValid() && elsewhere.isValid());
        const QString exe = install.filePath(q("morvex"));
        QVERIFY(copyFile(q(MORVEX_HOST_EXE), exe));
        QVERIFY(copyFile(q(MORVEX_FAKE_APP), elsewhere.filePath(q("data/libmorvex_app.so"))));
        QVERIFY(copyFile(q(MORVEX_FAKE_APP), elsewhere.filePath(q("libmorvex_app.so"))));

        const auto run = [&](const QStringList& args, QByteArray* out) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(q("QT_QPA_PLATFORM"), q("offscreen"));
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(elsewhere.path());
            p.start(exe, args);
            if (!p.waitForFinished(30000))
                return -1;
            *out = p.readAllStandardOutput();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        };
        QByteArray out;
        QCOMPARE(run({q("multi_window")}, &out), 1);
        QVERIFY2(!out.contains("argc="), out.constData());

        QVERIFY(copyFile(q(MORVEX_FAKE_APP), install.filePath(q("data/libmorvex_app.so"))));
        const QString arabic = q("غرفة");
        QCOMPARE(run({q("multi_window"), arabic}, &out), 7);
        QVERIFY2(out.contains("data=" + install.filePath(q("data")).toUtf8() + "\n"), out.constData());
        QVERIFY2(out.contains("argc=2\narg=[multi_window]\narg=[" + arabic.toUtf8() + "]\n"), out.constData());
        QVERIFY2(out.contains("kit=1 same=1"), out.constData());
    }
};

QTEST_MAIN(tst_Host)
#include "tst_host.moc"
