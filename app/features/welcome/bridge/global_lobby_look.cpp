/*
 * Serves the lobby's look from AppLook and refreshes it through the repository. Both reloads share
 * one template that stores a fetched value and reduces the outcome to an enum, so the lobby
 * handles no exceptions from the fetch, and the earlier look stays in place when a fetch brings
 * nothing usable.
 */
#include "features/welcome/bridge/global_lobby_look.h"

#include "features/welcome/app_look.h"

#include "core/functions/console.h"

#include <exception>

namespace {

template <typename T, typename Keep>
QFuture<lobby::LobbyLook::Reload> reload(QFuture<Result<T>> answer, const QString& what, Keep keep)
{
    using Reload = lobby::LobbyLook::Reload;
    return answer
        .then([keep, what](const Result<T>& result) {
            if (result.isFailure()) {
                consolePrint(QStringLiteral("The %1 could not be fetched: %2").arg(what, result.error()));
                return Reload::Failed;
            }
            // Stored before Replaced is returned, so a caller told Replaced already finds the new
            // value in AppLook.
            keep(result.value());
            return Reload::Replaced;
        })
        .onFailed([what](const std::exception& e) {
            // An answer without "data" arrives as an exception, skips the step above and ends
            // here; a status of 500 arrives as a failure result and gives Failed instead.
            consolePrint(QStringLiteral("The %1 could not be read: %2").arg(what, QString::fromUtf8(e.what())));
            return Reload::Unreadable;
        });
}

} // namespace

GlobalLobbyLook::GlobalLobbyLook(std::shared_ptr<GlobalRepository> repository)
    : m_repository(std::move(repository))
{
}

QJsonObject GlobalLobbyLook::appInfo() const
{
    return AppLook::appInfoJson().value_or(QJsonObject());
}

QFuture<lobby::LobbyLook::Reload> GlobalLobbyLook::reloadAppInfo()
{
    return reload(m_repository->getAppInfo(), QStringLiteral("app info"),
        [](const RemoteAppInfoData& info) { AppLook::setAppInfo(info); });
}

QFuture<lobby::LobbyLook::Reload> GlobalLobbyLook::reloadEnterIcons()
{
    return reload(m_repository->getEnterIcons(), QStringLiteral("enter icons"),
        [](const QList<RemoteEnterIconData>& icons) { AppLook::setEnterIcons(icons); });
}
