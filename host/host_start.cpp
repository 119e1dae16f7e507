#include "host_start.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>

namespace host {

namespace {

// The system OpenGL's renderer name, nothing when no context can be made.
std::optional<QByteArray> openGlRenderer()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer = text ? QByteArray(text) : QByteArray();
    context.doneCurrent();
    return renderer;
}

bool windowlessPlatform(const QString& platform)
{
    return platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"));
}

// Whether this start may probe and choose: a renderer the user named stands, and a platform
// without windows or without a display has nothing to choose.
bool rendererChoiceApplies()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return false;
    if (windowlessPlatform(qEnvironmentVariable("QT_QPA_PLATFORM")))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// What a renderer learnt belongs to: the platform asked for and the display shown on.
QString displayKey()
{
    return QStringList{qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("XDG_SESSION_TYPE"),
                       qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY")}
        .join(QLatin1Char('|'));
}

// One line per display: key, a tab, the renderer's name (empty: no OpenGL there).
constexpr int kKeptDisplays = 8;

QByteArray oneLine(QByteArray text)
{
    text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    return text.left(200).trimmed();
}

std::optional<QByteArray> knownRenderer(const QString& file, const QString& key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = oneLine(key.toUtf8()) + '\t';
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

void keepRenderer(const QString& file, const QString& key, const QByteArray& renderer)
{
    const QByteArray prefix = oneLine(key.toUtf8()) + '\t';
    QByteArrayList lines{prefix + oneLine(renderer)};
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : in.readAll().split('\n')) {
            if (!line.isEmpty() && !line.startsWith(prefix) && lines.size() < kKeptDisplays)
                lines.append(line);
        }
        in.close();
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(lines.join('\n') + '\n');
        out.commit();
    }
}

// The probe's answer from a finished process: the renderer's name, empty for no OpenGL, nothing
// when the probe did not answer.
std::optional<QByteArray> probeAnswer(QProcess& process)
{
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (process.exitCode() == 1)
        return QByteArray();
    if (process.exitCode() != 0)
        return std::nullopt;
    const QByteArray renderer = oneLine(process.readAllStandardOutput().split('\n').value(0));
    return renderer.isEmpty() ? std::nullopt : std::optional<QByteArray>(renderer);
}

constexpr int kProbeWaitMs = 5000;

} // namespace

std::vector<std::string> entryArguments(int argc, const char* const* argv)
{
    std::vector<std::string> out;
    for (int i = 1; i < argc && argv; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        // Invalid, overlong or surrogate sequences come back changed from a round trip.
        const QByteArray bytes(arg);
        out.push_back(QString::fromUtf8(bytes).toUtf8() == bytes ? bytes.toStdString() : std::string());
    }
    return out;
}

QString dataDir(const QString& executableDir)
{
    return QDir(QDir(executableDir).absolutePath()).filePath(QStringLiteral("data"));
}

QString applicationLibraryPath(const QString& dataDir)
{
    return QDir(QDir(dataDir).absolutePath()).filePath(QStringLiteral("libmorvex_app.so"));
}

StartFn loadApplication(const QString& dataDir, QString* error)
{
    // Stays loaded for the rest of the process: the application's code runs until exit.
    auto* library = new QLibrary(applicationLibraryPath(dataDir));
    if (!library->load()) {
        if (error)
            *error = library->errorString();
        delete library;
        return nullptr;
    }
    auto start = reinterpret_cast<StartFn>(library->resolve("morvex_app_start"));
    if (!start && error)
        *error = QStringLiteral("the application library has no start function");
    return start;
}

void prepareProcess()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    // A fixed threshold: blocks of 4 MiB and more are mapped on their own and given back when
    // freed. The library's moving threshold grows with each large block freed, after which such
    // blocks come from the heaps and stay resident.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool isSoftwareRasterizer(const QByteArray& glRenderer)
{
    const QByteArray name = glRenderer.toLower();
    for (const char* marker : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render driver"})
        if (name.contains(marker))
            return true;
    return false;
}

std::optional<int> answerRendererProbe(int argc, char** argv)
{
    if (argc != 2 || qstrcmp(argv[1], kRendererProbeArgument) != 0)
        return std::nullopt;
    QGuiApplication app(argc, argv);
    const std::optional<QByteArray> renderer = openGlRenderer();
    if (!renderer)
        return 1;
    std::printf("%s\n", oneLine(*renderer).constData());
    std::fflush(stdout);
    return 0;
}

Command ownRendererProbe()
{
    return {QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {QString::fromLatin1(kRendererProbeArgument)}};
}

QString rendererCacheFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("Morvex/renderer"));
}

RendererStart::RendererStart(Command probe, QString cacheFile)
    : m_probe(std::move(probe)), m_cacheFile(std::move(cacheFile)), m_key(displayKey()), m_applies(rendererChoiceApplies())
{
    if (!m_applies)
        return;
    std::optional<QByteArray> renderer = knownRenderer(m_cacheFile, m_key);
    m_fromCache = renderer.has_value();
    if (!renderer && !m_probe.program.isEmpty()) {
        QProcess process;
        process.start(m_probe.program, m_probe.arguments);
        if (process.waitForStarted(kProbeWaitMs) && !process.waitForFinished(kProbeWaitMs)) {
            process.kill();
            process.waitForFinished(kProbeWaitMs);
        } else {
            renderer = probeAnswer(process);
        }
        if (renderer)
            keepRenderer(m_cacheFile, m_key, *renderer);
    }
    if (renderer)
        choose(*renderer);
}

void RendererStart::choose(const QByteArray& renderer)
{
    m_known = true;
    m_renderer = renderer;
    if (!isSoftwareRasterizer(renderer))
        return;
    // Read by Qt Quick when it makes its first window, and by the browser engine's set-up.
    qputenv("QT_QUICK_BACKEND", "software");
    m_setVariables.append("QT_QUICK_BACKEND");
    // Only X's integration loads OpenGL when the application object is made; elsewhere the
    // variable is not read.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION") && (platform.isEmpty() || platform.startsWith(QLatin1String("xcb")))) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        m_setVariables.append("QT_XCB_GL_INTEGRATION");
        m_withoutOpenGl = true;
    }
}

QByteArray RendererStart::afterApplication(int refreshDelayMs)
{
    if (!m_applies)
        return {};
    if (!m_known) {
        // The probe did not answer: asked here, at the cost of the driver staying loaded; only Qt
        // Quick's renderer can still be chosen.
        if (windowlessPlatform(QGuiApplication::platformName()))
            return {};
        const QByteArray renderer = openGlRenderer().value_or(QByteArray());
        keepRenderer(m_cacheFile, m_key, renderer);
        if (isSoftwareRasterizer(renderer))
            qputenv("QT_QUICK_BACKEND", "software");
        return renderer;
    }
    if (m_fromCache && !m_probe.program.isEmpty())
        QTimer::singleShot(refreshDelayMs, qApp, [probe = m_probe, file = m_cacheFile, key = m_key, set = m_setVariables] {
            auto* process = new QProcess(qApp);
            // The probe sees the system as this program found it, before the choice above.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QByteArray& name : set)
                env.remove(QString::fromLatin1(name));
            process->setProcessEnvironment(env);
            process->setStandardErrorFile(QProcess::nullDevice());
            QObject::connect(process, &QProcess::finished, process, [process, file, key] {
                if (const std::optional<QByteArray> renderer = probeAnswer(*process))
                    keepRenderer(file, key, *renderer);
                process->deleteLater();
            });
            QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    process->deleteLater();
            });
            QTimer::singleShot(kProbeWaitMs * 2, process, [process] { process->kill(); });
            process->start(probe.program, probe.arguments);
        });
    return m_renderer;
}

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
}

} // namespace host
