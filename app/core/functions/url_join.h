#pragma once
// Building request addresses from the REST base: exactly one "/" between the base and the path,
// and every path segment that comes from outside percent-encoded, so that an id cannot change
// which endpoint is called.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

// Percent-encodes one path segment ("/", "?", "#", "%" and spaces included).
QString urlSegment(const QString& raw);

// Joins the base and a path that is already safe (a fixed endpoint, possibly built with
// urlSegment); a query in the path ("?a=b") is kept as the query of the result.
QUrl urlJoin(const QUrl& base, const QString& path);

// Joins the base, a fixed endpoint and outside segments, each encoded: urlJoin(base, "/room", {id}).
// An empty URL when a segment is "." or "..": no encoding keeps those from being taken as a step
// within the path (Qt decodes "%2E" and removes dot segments before sending), and an id must never
// turn a request on an item into one on its parent.
QUrl urlJoin(const QUrl& base, const QString& path, const QStringList& segments);
