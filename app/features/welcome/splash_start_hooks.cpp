/*
 * Keeps named callbacks in one list shared by the whole process and runs them in order on the
 * caller's thread, so a slow hook delays the ones behind it.
 */
#include "features/welcome/splash_start_hooks.h"

#include "core/functions/console.h"

#include <QtCore/QList>
#include <QtCore/QPair>

#include <exception>

namespace SplashStartHooks {

namespace {
QList<QPair<QString, std::function<void()>>>& hooks()
{
    static QList<QPair<QString, std::function<void()>>> list;
    return list;
}
} // namespace

void set(const QString& name, std::function<void()> hook)
{
    auto& list = hooks();
    for (auto& entry : list) {
        if (entry.first == name) {
            // Replacing in place keeps the hook's original position in the running order.
            entry.second = std::move(hook);
            return;
        }
    }
    list.append({name, std::move(hook)});
}

void runAll()
{
    // Iterates over a copy, so a hook may call set() or clear() without disturbing this loop; such
    // changes count from the next run.
    const auto all = hooks();
    for (const auto& [name, hook] : all) {
        if (!hook)
            continue;
        try {
            hook();
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("The splash could not start %1: %2").arg(name, QString::fromUtf8(e.what())));
        }
    }
}

void clear()
{
    hooks().clear();
}

} // namespace SplashStartHooks
