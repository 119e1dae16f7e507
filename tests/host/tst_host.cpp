// The host program's start-up: DPI scaling, entry arguments, where the application library is
// found, plug-in order, the window kit, and the program started from another folder.

#include "host_start.h"
#include "plugin_registrant.h"
#include "window_kit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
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

// Environment variables set (or, given no value, removed) for one scope.
class ScopedEnv {
public:
    explicit ScopedEnv(const QMap<QByteArray, std::optional<QByteArray>>& values)
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            m_old.insert(it.key(), qEnvironmentVariableIsSet(it.key().constData()) ? std::optional(qgetenv(it.key().constData()))
                                                                                 : std::nullopt);
            set(it.key(), it.value());
        }
    }
    ~ScopedEnv()
    {
        for (auto it = m_old.begin(); it != m_old.end(); ++it)
            set(it.key(), it.value());
    }

private:
    static void set(const QByteArray& name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    QMap<QByteArray, std::optional<QByteArray>> m_old;
};

std::optional<QByteArray> env(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
using EnvValues = QMap<QByteArray, std::optional<QByteArray>>;
Q_DECLARE_METATYPE(EnvValues)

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

    // The renderer chosen before the application object, from what an earlier start learnt of the
    // display or from the probe process: the variables it leaves for Qt, whether the probe was
    // asked, and what is kept for the next start.
    void rendererStart_data()
    {
        QTest::addColumn<EnvValues>("environment");
        QTest::addColumn<QByteArray>("cached"); // the cache file's text
        QTest::addColumn<QByteArray>("probe");  // the probe's shell script
        QTest::addColumn<std::optional<QByteArray>>("quickBackend");
        QTest::addColumn<std::optional<QByteArray>>("xcbIntegration");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<QByteArray>("keptAfter"); // the cache's text after, "" for unchanged

        const EnvValues onX{{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", ":5"}, {"XDG_SESSION_TYPE", "x11"},
                            {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QUICK_BACKEND", std::nullopt},
                            {"QSG_RHI_BACKEND", std::nullopt}, {"QT_XCB_GL_INTEGRATION", std::nullopt}};
        const QByteArray key = "|x11|:5|\t";
        const QByteArray llvmpipe = "printf 'llvmpipe (LLVM 15.0.6, 256 bits)\\n'";
        const QByteArray soft = "software";
        const QByteArray none = "none";
        const std::optional<QByteArray> unset;

        QTest::newRow("known rasterizer: OpenGL left out")
            << onX << key + "llvmpipe (LLVM 15.0.6, 256 bits)\n" << llvmpipe << std::optional(soft) << std::optional(none) << false << QByteArray();
        QTest::newRow("known graphics card")
            << onX << key + "NVIDIA GeForce GTX 1060/PCIe/SSE2\n" << llvmpipe << unset << unset << false << QByteArray();
        QTest::newRow("known without OpenGL") << onX << key + "\n" << llvmpipe << unset << unset << false << QByteArray();
        QTest::newRow("nothing known: the probe's rasterizer kept")
            << onX << QByteArray() << llvmpipe << std::optional(soft) << std::optional(none) << true
            << key + "llvmpipe (LLVM 15.0.6, 256 bits)\n";
        QTest::newRow("nothing known: the probe's card kept")
            << onX << QByteArray() << QByteArray("printf 'Mesa Intel(R) UHD Graphics 620\\n'") << unset << unset << true
            << key + "Mesa Intel(R) UHD Graphics 620\n";
        QTest::newRow("nothing known: no OpenGL kept")
            << onX << QByteArray() << QByteArray("exit 1") << unset << unset << true << key + "\n";
        QTest::newRow("the probe fails: nothing kept")
            << onX << QByteArray() << QByteArray("exit 3") << unset << unset << true << QByteArray();
        QTest::newRow("the probe crashes: nothing kept")
            << onX << QByteArray() << QByteArray("kill -SEGV $$") << unset << unset << true << QByteArray();
        QTest::newRow("another display's renderer is not this one's")
            << onX << QByteArray("|x11|:6|\tllvmpipe\n") << QByteArray("printf 'AMD Radeon RX 6600\\n'") << unset << unset
            << true << key + "AMD Radeon RX 6600\n|x11|:6|\tllvmpipe\n";

        EnvValues named = onX;
        named.insert("QT_QUICK_BACKEND", "rhi");
        QTest::newRow("the user's renderer stands")
            << named << key + "llvmpipe\n" << llvmpipe << std::optional<QByteArray>("rhi") << unset << false << QByteArray();
        EnvValues rhi = onX;
        rhi.insert("QSG_RHI_BACKEND", "opengl");
        QTest::newRow("the user's graphics interface stands") << rhi << QByteArray() << llvmpipe << unset << unset << false << QByteArray();
        EnvValues integration = onX;
        integration.insert("QT_XCB_GL_INTEGRATION", "xcb_egl");
        QTest::newRow("the user's OpenGL integration stands")
            << integration << key + "llvmpipe\n" << llvmpipe << std::optional(soft) << std::optional<QByteArray>("xcb_egl") << false
            << QByteArray();
        EnvValues offscreen = onX;
        offscreen.insert("QT_QPA_PLATFORM", "offscreen");
        QTest::newRow("offscreen") << offscreen << QByteArray() << llvmpipe << unset << unset << false << QByteArray();
        EnvValues noDisplay = onX;
        noDisplay.insert("DISPLAY", std::nullopt);
        QTest::newRow("no display") << noDisplay << QByteArray() << llvmpipe << unset << unset << false << QByteArray();
        EnvValues wayland = onX;
        wayland.insert("QT_QPA_PLATFORM", "wayland");
        wayland.insert("WAYLAND_DISPLAY", "wayland-0");
        wayland.insert("XDG_SESSION_TYPE", "wayland");
        QTest::newRow("Wayland: only the software renderer")
            << wayland << QByteArray() << llvmpipe << std::optional(soft) << unset << true
            << QByteArray("wayland|wayland|:5|wayland-0\tllvmpipe (LLVM 15.0.6, 256 bits)\n");
    }
    void rendererStart()
    {
        QFETCH(EnvValues, environment);
        QFETCH(QByteArray, cached);
        QFETCH(QByteArray, probe);
        QFETCH(std::optional<QByteArray>, quickBackend);
        QFETCH(std::optional<QByteArray>, xcbIntegration);
        QFETCH(bool, probed);
        QFETCH(QByteArray, keptAfter);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString cache = dir.filePath(q("Morvex/renderer"));
        const QString marker = dir.filePath(q("probed"));
        if (!cached.isEmpty()) {
            QVERIFY(QDir().mkpath(dir.filePath(q("Morvex"))));
            QFile f(cache);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(cached) == cached.size());
        }
        ScopedEnv scope(environment);
        {
            const host::RendererStart start({q("/bin/sh"), {q("-c"), q("echo >> '%1'; %2").arg(marker, QString::fromUtf8(probe))}}, cache);
            QCOMPARE(env("QT_QUICK_BACKEND"), quickBackend);
            QCOMPARE(env("QT_XCB_GL_INTEGRATION"), xcbIntegration);
            QCOMPARE(start.withoutOpenGl(), xcbIntegration == std::optional<QByteArray>("none"));
        }
        QCOMPARE(QFile::exists(marker), probed);
        QCOMPARE(readAll(cache), keptAfter.isEmpty() ? cached : keptAfter);
    }

    // A start that used what it knew asks the probe again later, in the system's environment as
    // the program found it, and keeps the answer for the next start.
    void rendererAskedAgainForTheNextStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString cache = dir.filePath(q("renderer"));
        {
            QFile f(cache);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("||:5|\tllvmpipe\n") > 0);
        }
        ScopedEnv scope({{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", ":5"}, {"XDG_SESSION_TYPE", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QUICK_BACKEND", std::nullopt},
                         {"QSG_RHI_BACKEND", std::nullopt}, {"QT_XCB_GL_INTEGRATION", std::nullopt}});
        host::RendererStart start({q("/bin/sh"), {q("-c"), q("echo \"NVIDIA ${QT_QUICK_BACKEND:-unset} ${QT_XCB_GL_INTEGRATION:-unset}\"")}},
                                  cache);
        QVERIFY(start.withoutOpenGl());
        QCOMPARE(start.afterApplication(0), QByteArray("llvmpipe"));
        QTRY_COMPARE_WITH_TIMEOUT(readAll(cache), QByteArray("||:5|\tNVIDIA unset unset\n"), 10000);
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

    // The program on an X display whose OpenGL is a software rasterizer (the X server's own):
    // the first start asks its own probe process and leaves OpenGL out of itself; a start that
    // knows of a graphics card loads OpenGL as before.
    void programOnADisplayWithoutAGraphicsCard()
    {
        QProcess xserver;
        xserver.start(q("Xvfb"), {q("-displayfd"), q("1"), q("-screen"), q("0"), q("640x480x24"), q("-nolisten"), q("tcp")});
        QVERIFY2(xserver.waitForStarted(10000), "Xvfb is needed for this test");
        QVERIFY(QTest::qWaitFor([&] { return xserver.canReadLine(); }, 20000));
        const QByteArray display = ":" + xserver.readLine().trimmed();
        const auto stop = qScopeGuard([&] {
            xserver.terminate();
            xserver.waitForFinished(5000);
        });

        QTemporaryDir install, cache;
        QVERIFY(install.isValid() && cache.isValid());
        const QString exe = install.filePath(q("morvex"));
        QVERIFY(copyFile(q(MORVEX_HOST_EXE), exe));
        QVERIFY(copyFile(q(MORVEX_FAKE_APP), install.filePath(q("data/libmorvex_app.so"))));
        const auto run = [&](QByteArray* out) {
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_XCB_GL_INTEGRATION",
                                     "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"})
                e.remove(q(name));
            e.insert(q("DISPLAY"), QString::fromLatin1(display));
            e.insert(q("XDG_CACHE_HOME"), cache.path());
            p.setProcessEnvironment(e);
            p.start(exe, {});
            if (!p.waitForFinished(60000))
                return -1;
            *out = p.readAllStandardOutput();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        };
        const QString kept = cache.filePath(q("Morvex/renderer"));

        QByteArray out;
        QCOMPARE(run(&out), 7);
        const QByteArray learnt = readAll(kept);
        QVERIFY2(learnt.startsWith("||" + display + "|\t") && host::isSoftwareRasterizer(learnt), learnt.constData());
        QVERIFY2(out.contains("quick=[software] xcbgl=[none] gldriver=0\n"), out.constData());

        QFile card(kept);
        QVERIFY(card.open(QIODevice::WriteOnly) && card.write("||" + display + "|\tNVIDIA GeForce GTX 1060/PCIe/SSE2\n") > 0);
        card.close();
        QCOMPARE(run(&out), 7);
        QVERIFY2(out.contains("quick=[] xcbgl=[] gldriver=1\n"), out.constData());
    }
};

QTEST_MAIN(tst_Host)
#include "tst_host.moc"
