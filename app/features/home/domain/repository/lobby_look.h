#pragma once
// What the lobby needs of the server-driven look: the current app-info texts, and reloads of the
// app info and of the entry icons that replace the kept values as a whole on success.

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace lobby {

class LobbyLook {
public:
    enum class Reload {
        Replaced,   // the new value is kept
        Failed,     // the request failed; the kept value stays
        Unreadable, // the answer could not be read at all; the kept value stays
    };

    virtual ~LobbyLook() = default;

    // The current app info as its JSON keys and texts; empty until the first successful fetch.
    virtual QJsonObject appInfo() const = 0;
    virtual QFuture<Reload> reloadAppInfo() = 0;
    virtual QFuture<Reload> reloadEnterIcons() = 0;

    // One text of the current app info; nothing when absent or not a text.
    std::optional<QString> text(const QString& key) const
    {
        const QJsonValue v = appInfo().value(key);
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
};

} // namespace lobby
