/*
 * Finds libmpv at run time and turns it into a table of function pointers that callers share. The
 * candidate names go in order to the loader, which opens each one, looks up the entry points and
 * keeps the first library that has them all. One mutex guards the table of loaded libraries and is
 * held during the whole search, so a call made while a preload is running waits and then gets the
 * same object.
 */
#include "mpv_library.h"

#include <QtCore/QHash>
#include <QtCore/QLibrary>
#include <QtCore/QMutex>
#include <QtCore/QtGlobal>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Records the failed symbol's name as well as returning false, so the caller can look up
// everything first and report all the gaps at once.
template <typename Fn>
bool resolve(QLibrary& library, const char* symbol, Fn& target, QStringList& missing)
{
    target = reinterpret_cast<Fn>(library.resolve(symbol));
    if (!target)
        missing.append(QString::fromLatin1(symbol));
    return target != nullptr;
}

} // namespace

QStringList MpvLibrary::candidateNames()
{
    QStringList names;
    // A blank value counts as unset.
    const QString fromEnv = qEnvironmentVariable("LIBMPV_LIBRARY_PATH").trimmed();
    if (!fromEnv.isEmpty())
        names.append(fromEnv);
#if defined(Q_OS_WIN)
    names << QStringLiteral("libmpv-2.dll") << QStringLiteral("mpv-2.dll") << QStringLiteral("mpv-1.dll");
#elif defined(Q_OS_MACOS)
    names << QStringLiteral("libmpv.2.dylib") << QStringLiteral("libmpv.1.dylib") << QStringLiteral("libmpv.dylib");
#else
    names << QStringLiteral("libmpv.so.2") << QStringLiteral("libmpv.so.1") << QStringLiteral("libmpv.so");
#endif
    return names;
}

const MpvLibrary* MpvLibrary::instance(QString* error) { return load(candidateNames(), error); }

QFuture<const MpvLibrary*> MpvLibrary::preload()
{
    // The static's initializer runs once, so later calls share this future. No error text is
    // collected here; after a failure, calling instance() with an error pointer searches again and
    // gets it.
    static const QFuture<const MpvLibrary*> started = QtConcurrent::run([] { return instance(); });
    return started;
}

const MpvLibrary* MpvLibrary::load(const QStringList& names, QString* error)
{
    static QMutex mutex;
    static QHash<QString, const MpvLibrary*> loaded;
    const QMutexLocker locker(&mutex);

    // Order is part of the key: the same names in another order are a separate entry.
    const QString key = names.join(QLatin1Char('\n'));
    // Only successes are stored, so a list that failed is tried afresh. A hit leaves *error
    // untouched.
    if (const MpvLibrary* known = loaded.value(key))
        return known;

    QStringList problems;
    for (const QString& name : names) {
        // The handle is deliberately never unloaded (see the class comment).
        QLibrary library;
        library.setFileName(name);
        // Unresolved symbols make load() fail here, where the next candidate can still be tried,
        // not later at a first call.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            problems.append(library.errorString());
            continue;
        }
        auto* lib = new MpvLibrary;
        QStringList missing;
        resolve(library, "mpv_create", lib->create, missing);
        resolve(library, "mpv_initialize", lib->initialize, missing);
        resolve(library, "mpv_set_option_string", lib->setOptionString, missing);
        resolve(library, "mpv_set_property", lib->setProperty, missing);
        resolve(library, "mpv_set_property_string", lib->setPropertyString, missing);
        resolve(library, "mpv_get_property", lib->getProperty, missing);
        resolve(library, "mpv_observe_property", lib->observeProperty, missing);
        resolve(library, "mpv_command", lib->command, missing);
        resolve(library, "mpv_command_async", lib->commandAsync, missing);
        resolve(library, "mpv_wait_event", lib->waitEvent, missing);
        resolve(library, "mpv_set_wakeup_callback", lib->setWakeupCallback, missing);
        resolve(library, "mpv_terminate_destroy", lib->terminateDestroy, missing);
        resolve(library, "mpv_error_string", lib->errorString, missing);
        resolve(library, "mpv_free", lib->free, missing);
        if (!missing.isEmpty()) {
            problems.append(QStringLiteral("%1 lacks %2").arg(library.fileName(), missing.join(QStringLiteral(", "))));
            delete lib;
            // Nothing has been called through the pointers yet, so this copy can still be
            // unloaded.
            library.unload();
            continue;
        }
        lib->m_fileName = library.fileName();
        loaded.insert(key, lib);
        return lib;
    }
    if (error) {
        *error = QStringLiteral("libmpv could not be loaded (tried %1): %2")
                     .arg(names.join(QStringLiteral(", ")), problems.join(QStringLiteral("; ")));
    }
    return nullptr;
}

QString MpvLibrary::describeError(int error) const
{
    // Without usable text, code -5 gives "mpv error -5".
    const char* text = errorString ? errorString(error) : nullptr;
    if (!text || !*text)
        return QStringLiteral("mpv error %1").arg(error);
    return QString::fromUtf8(text);
}
