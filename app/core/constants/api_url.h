#pragma once
// The backend's REST base and the addresses built on it: endpoints (through the one URL-join
// helper) and media paths from the server.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

class ApiUrl {
public:
    // "http://127.0.0.1:9600": scheme, backend host and REST port of the system settings, no
    // trailing slash.
    static QString restBase();

    // The REST base followed by a fixed endpoint path and outside segments, each percent-encoded:
    // endpoint("/room_admin", {roomId, "word-filters"}).
    static QUrl endpoint(const QString& path, const QStringList& segments = {});

    // A media path as an address: absolute "http", "https", "file", "data" and "blob" addresses are
    // returned as given (trimmed); anything else is placed under the REST base. Blank gives "", and
    // so does a number or a boolean that arrived in an address field (read as "12345", "false").
    static QString mediaUrl(const QString& path);

    // Whether a media address that came from the server or another member may be loaded: only an
    // http(s) address or a path relative to the REST base. Local files and inline data are refused.
    static bool isSafeRemoteMedia(const QString& path);

    // mediaUrl for a path that passes isSafeRemoteMedia, else "".
    static QString remoteMediaUrl(const QString& path);
};
