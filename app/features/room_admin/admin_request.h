#pragma once
// The one routine behind every room-administration request: the address (REST base, fixed
// endpoint, every id a percent-encoded segment, "?page=" for lists), the "token" header, the JSON
// or multipart body, the answer envelope and its status tests, and the language of a refusal.

#include "http_client.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

// One answer of the backend as the pages read it.
struct AdminAnswer {
    int status = 0;          // 0: no answer (transport error)
    QJsonObject body;        // the decoded object; empty when the body is not a JSON object
    bool decoded = false;    // the body was a JSON object
    QString transportError;  // set when no answer came
    bool timedOut = false;   // no answer within AdminRequest::timeLimitMs and totalLimitMs

    // 200, or also 302 where a command accepts it.
    bool done(bool accept302 = false) const { return status == 200 || (accept302 && status == 302); }
    // done() and the envelope's "ok" is true: a 200 that says "ok": false is a refusal.
    bool accepted(bool accept302 = false) const;
    // The envelope's "data" (an object), empty when missing.
    QJsonObject dataObject() const;
    // The refusal text: "msg_ar" for the Arabic locale (or always, for arabicOnly), else "msg_en";
    // the fallback when that message is missing or blank.
    QString message(const QString& locale, const QString& fallback, bool arabicOnly = false) const;

    static AdminAnswer from(const HttpResponse& response);
};

class AdminRequest {
public:
    // "room_admin/<room>/..." and "room_cmd/<room>/...".
    enum class Scope { RoomAdmin, RoomCommand };

    // Scope, room id and further segments, each percent-encoded, with "?page=N" when asked.
    static QUrl address(Scope scope, const QString& roomId, const QStringList& segments = {},
                        std::optional<int> page = std::nullopt);

    // Every request carries "token"; JSON requests (and body-less ones) also "Content-Type:
    // application/json". A multipart request carries its own form-data type instead.
    static HttpRequest json(const QByteArray& method, const QUrl& url, const QString& token,
                            const std::optional<QJsonObject>& body = std::nullopt);
    static HttpRequest multipart(const QUrl& url, const QString& token, QList<HttpMultipartField> parts);

    // The administrator commands' limit, for the wait for an answer and each silence in it: a
    // server that never answers must not hold a page (and its progress view) for good. Tests
    // shorten it.
    static inline int timeLimitMs = 15000;
    // The whole exchange, however slowly it trickles in: a server that sends a byte now and then
    // would otherwise hold the request past every silence limit. Long enough for a picture upload
    // on a slow line. Tests shorten it.
    static inline int totalLimitMs = 60000;
    // Shown when the limit passed without an answer, as the administrator commands say it.
    static inline const QString kNoAnswerText = QStringLiteral("حدث خطأ في الاتصال");

    // Sends through the administration's own client (redirects are never followed) within
    // timeLimitMs and totalLimitMs, telling the user when no answer came in time; the future
    // always finishes.
    static QFuture<AdminAnswer> send(HttpRequest request);

    // The process-wide client of the administration pages (made on first use, on the UI thread).
    static HttpClient& client();
};
