/*
 * Turns a chat operation into one HTTP exchange and the answer into a Result. A typical method
 * builds a request with its address, token and body, then hands it to call() with a small reader
 * that maps the response to a value or a failure text. The readers share the helpers below:
 * httpFailure words a failed exchange, while answerMap and readList check the shape of the JSON.
 * Supervisor commands go round call() because they have their own time-out and failure texts. The
 * two uploads load their file into memory before anything is sent, so an unreadable file comes
 * back as an already finished future.
 */
#include "features/chat/data/remote/chat_fetcher_impl.h"

#include "core/constants/api_url.h"
#include "core/diagnostics/music_upload_log.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "features/chat/data/models/room_details_response.h"
#include "features/chat/data/remote/command_failure_text.h"
#include "features/chat/data/remote/map_text.h"
#include "features/chat/data/remote/music_upload_diagnostics.h"

#include "http_client.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <atomic>
#include <chrono>
#include <optional>

namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json");

// The text a call fails with when the exchange itself failed: no answer, or a status outside
// 200-299.
QString httpFailure(const HttpResponse& r)
{
    // Status 0 stands for an exchange without an answer. The client's own error text is preferred,
    // and the fixed sentence keeps the failure from being blank when there is none.
    if (r.status == 0)
        return r.error.isEmpty() ? QStringLiteral("The server did not answer") : r.error;
    // Status 404 with the status text "Not Found" gives "The server answered 404 Not Found".
    // HTTP/2 carries no status text, so the number may stand alone.
    QString text = QStringLiteral("The server answered %1").arg(r.status);
    if (!r.statusText.isEmpty())
        text += QLatin1Char(' ') + QString::fromUtf8(r.statusText);
    return text;
}

// Labels a failed music upload for its diagnostics record. uploadMusic calls it after ok() was
// false, so a status other than 0 means here that the server answered with a failure.
QString errorKind(const HttpResponse& r)
{
    if (r.status != 0)
        return QStringLiteral("badResponse");
    // The time-out flag counts only when no status arrived: an exchange that has both is a
    // "badResponse".
    return r.timedOut ? QStringLiteral("timeout") : QStringLiteral("connectionError");
}

QString statusText(const HttpResponse& r) { return QString::fromUtf8(r.statusText); }

// Any JSON value (a bare text or number included); nothing when the body is not JSON.
std::optional<QJsonValue> parseJsonValue(const QByteArray& body)
{
    QJsonParseError error{};
    // QJsonDocument takes only an array or an object at the top level, so the body is wrapped in
    // brackets: "ok" in quotes becomes a list of one text, and the bare number 12 becomes [12].
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    // The size test covers what the brackets would otherwise let through: an empty body parses as
    // [] with no element, and the body 1,2 as a list of two. Both count as not JSON.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

// Stricter than parseJsonValue: a list, a bare text or an empty body fails here, so the readers
// that use it can look up keys without testing the type again.
Result<QJsonObject> answerMap(const HttpResponse& r)
{
    const auto value = parseJsonValue(r.body);
    if (!value || !value->isObject())
        return Result<QJsonObject>::failure(QStringLiteral("The server's answer is not a JSON map"));
    return Result<QJsonObject>::success(value->toObject());
}

// A text answer: a JSON text, or a body that is not JSON at all (sent as plain text).
Result<QString> answerText(const HttpResponse& r)
{
    const auto value = parseJsonValue(r.body);
    // A quoted body loses its quotes through the JSON parser, while an unquoted a.png is not JSON
    // and is taken as it stands. An empty body ends here too and succeeds as an empty text.
    if (!value)
        return Result<QString>::success(QString::fromUtf8(r.body));
    // Valid JSON of another type is refused instead of being turned into text: the body 12 fails.
    if (!value->isString())
        return Result<QString>::failure(QStringLiteral("The server's answer is not a text"));
    return Result<QString>::success(value->toString());
}

// Reads all entries or none. T must offer a static fromJson taking a QJsonObject; "what" serves
// the failure texts alone.
template <typename T>
Result<QList<T>> readList(const QJsonValue& value, const QString& what)
{
    // A key missing from the answer arrives here as Undefined and fails, whereas an empty list
    // succeeds with no items.
    if (!value.isArray())
        return Result<QList<T>>::failure(QStringLiteral("The server's answer has no list of %1").arg(what));
    QList<T> items;
    for (const QJsonValue& entry : value.toArray()) {
        // One entry of the wrong type fails the whole list, so the caller does not get a shortened
        // list that looks complete.
        if (!entry.isObject())
            return Result<QList<T>>::failure(QStringLiteral("An entry of %1 is not a JSON map").arg(what));
        items.append(T::fromJson(entry.toObject()));
    }
    return Result<QList<T>>::success(std::move(items));
}

HttpRequest requestWithToken(const QByteArray& method, const QUrl& url, const QString& token)
{
    HttpRequest r;
    r.method = method;
    r.url = url;
    // Set for requests without a body as well. adminCommands fills in the body alone and does not
    // go through setJsonBody, so its content type comes from this header.
    r.header("Content-Type", kJsonType);
    r.header("token", token.toUtf8());
    return r;
}

void setJsonBody(HttpRequest& r, const QJsonObject& body)
{
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    r.contentType = kJsonType;
}

// The sender's record as the picture upload carries it: never with a password.
QJsonObject uploadUserMap(const RemoteUser& user)
{
    QJsonObject map = user.toJson();
    map.remove(QStringLiteral("password"));
    map.remove(QStringLiteral("room_password"));
    const QJsonValue member = map.value(QStringLiteral("member"));
    if (member.isObject()) {
        // toObject() returns a copy, so removing the key has no effect on the outer map until the
        // copy is inserted again.
        QJsonObject memberMap = member.toObject();
        memberMap.remove(QStringLiteral("password"));
        map.insert(QStringLiteral("member"), memberMap);
    }
    return map;
}

// Holds the whole file in memory, so the request built from it no longer depends on the file. The
// failure text names the path and the system's reason.
Result<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return Result<QByteArray>::success(file.readAll());
}

} // namespace

ChatFetcherImpl::ChatFetcherImpl(ChatFetcherOptions options)
    : m_options(options)
    // Released by the last call that still waits for an answer; deleteLater keeps that safe
    // when it happens inside the client's own event handling.
    , m_client(new HttpClient, [](HttpClient* client) { client->deleteLater(); })
{
}

ChatFetcherImpl::~ChatFetcherImpl() = default;

template <typename T, typename Read>
QFuture<Result<T>> ChatFetcherImpl::call(HttpRequest request, Read read, bool upload)
{
    // Overwrites whatever time-outs the request came with; a method that needs others has to send
    // by itself, as adminCommands does.
    request.connectTimeoutMs = m_options.connectTimeoutMs;
    request.readTimeoutMs = upload ? m_options.uploadReadTimeoutMs : m_options.readTimeoutMs;
    // The local copy is moved into the continuation and is empty afterwards, which is why the raw
    // pointer is taken first.
    std::shared_ptr<HttpClient> client = m_client;
    HttpClient* context = client.get();
    // Passing the client as context runs the continuation in the client's thread. The captured
    // shared pointer keeps that context object in existence until the answer has been read.
    return context->send(std::move(request))
        .then(context, [client = std::move(client), read = std::move(read)](const HttpResponse& response) {
            return Result<T>(read(response));
        });
}

QFuture<Result<RoomDetails>> ChatFetcherImpl::getRoomDetails(const QString& roomId, const QString& token)
{
    HttpRequest request = requestWithToken("GET", ApiUrl::endpoint(QStringLiteral("room_admin"),
                                                                   {roomId, QStringLiteral("info")}), token);
    // Accepts the whole range 200-299, without the extra test for 200 that the neighbouring
    // methods make. The checks run from the outside in: exchange, JSON map, then the "data" entry.
    return call<RoomDetails>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<RoomDetails>::failure(httpFailure(r));
        const auto map = answerMap(r);
        if (map.isFailure())
            return Result<RoomDetails>::failure(map.error());
        const RoomDetailsResponse answer = RoomDetailsResponse::fromJson(map.value());
        // Must come before the dereference below: an answer without "data" leaves nothing to point
        // to.
        if (!answer.data)
            return Result<RoomDetails>::failure(QStringLiteral("The room information has no \"data\""));
        return Result<RoomDetails>::success(*answer.data);
    });
}

QFuture<Result<QJsonObject>> ChatFetcherImpl::getUserInfo(const QString& userKey, const QString& token,
                                                          const QString& roomId)
{
    HttpRequest request = requestWithToken(
        "GET", ApiUrl::endpoint(QStringLiteral("room_admin"), {roomId, QStringLiteral("users"), userKey}), token);
    // The room goes into the address and into this header; both have to name the same room.
    request.header("room_id", roomId.toUtf8());
    return call<QJsonObject>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<QJsonObject>::failure(httpFailure(r));
        // Reached with the remaining 2xx answers, since the others failed above. A 204 becomes the
        // failure "204: No Content" instead of an attempt to parse an empty body.
        if (r.status != 200)
            return Result<QJsonObject>::failure(QStringLiteral("%1: %2").arg(r.status).arg(statusText(r)));
        return answerMap(r);
    });
}

QFuture<Result<bool>> ChatFetcherImpl::setRoomInfo(const QJsonObject& info, const QString& roomId,
                                                   const QString& token)
{
    HttpRequest request = requestWithToken(
        "POST", ApiUrl::endpoint(QStringLiteral("room_admin"), {roomId, QStringLiteral("update")}), token);
    // The map is sent as the caller built it; no key is checked or added here.
    setJsonBody(request, info);
    return call<bool>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<bool>::failure(httpFailure(r));
        // Success rests on the status alone, as the answer's body is not read. Another 2xx fails
        // with just the status text.
        if (r.status != 200)
            return Result<bool>::failure(statusText(r));
        return Result<bool>::success(true);
    });
}

QFuture<Result<bool>> ChatFetcherImpl::changeMeetingRoomPassword(const QString& roomId, const QString& password,
                                                                 const QString& token)
{
    HttpRequest request = requestWithToken(
        "PUT", ApiUrl::endpoint(QStringLiteral("room_admin"), {roomId, QStringLiteral("change-meeting-password")}),
        token);
    // The room id is repeated in the body, under "roomId" and not the "room_id" spelling used for
    // headers elsewhere.
    setJsonBody(request, QJsonObject{{QStringLiteral("password"), password}, {QStringLiteral("roomId"), roomId}});
    return call<bool>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<bool>::failure(httpFailure(r));
        // Unlike setRoomInfo, a 2xx other than 200 is a successful Result holding false, so the
        // caller has to look at the value as well as at isFailure().
        return Result<bool>::success(r.status == 200);
    });
}

// Chooses the fields by command type and writes them as compact JSON. A "kick" for user u1 gives
// {"user_id":"u1"}. QJsonObject keeps its keys sorted, so the order of the inserts does not show
// in the output.
QByteArray ChatFetcherImpl::adminCommandBody(const AdminCommands& c)
{
    const QString type = c.type;
    const QString userId = QStringLiteral("user_id");
    QJsonObject body;
    if (type == QLatin1String("ban")) {
        body.insert(userId, c.userId);
        // Without a duration the key is left out altogether, in contrast to the flags of "stop",
        // which are sent as null.
        if (c.durationHours)
            body.insert(QStringLiteral("duration_hours"), *c.durationHours);
    } else if (type == QLatin1String("ban-ip") || type == QLatin1String("kick") || type == QLatin1String("unstop")) {
        body.insert(userId, c.userId);
    } else if (type == QLatin1String("alert")) {
        body.insert(userId, c.userId);
        body.insert(QStringLiteral("msg"), c.msg);
    } else if (type == QLatin1String("clear-all")) {
        // an empty map
    } else if (type == QLatin1String("unban")) {
        // This type carries the same field of the command under another key, "_id" instead of
        // "user_id".
        body.insert(QStringLiteral("_id"), c.userId);
    } else if (type == QLatin1String("stop")) {
        // Keeps three states apart: true, false and not given. The key stays in the body in the
        // last case, with null as its value.
        const auto flag = [](const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
        body.insert(userId, c.userId);
        body.insert(QStringLiteral("public_chat"), c.publicChat);
        body.insert(QStringLiteral("private_chat"), flag(c.privateChat));
        body.insert(QStringLiteral("mic"), flag(c.mic));
        body.insert(QStringLiteral("camera"), flag(c.camera));
    } else if (type == QLatin1String("set-joker")) {
        body.insert(userId, c.userId);
        body.insert(QStringLiteral("is_joker"), c.isJoker);
    } else {
        // An unknown type gives zero bytes, which differs from "clear-all", whose empty map is
        // written as {}.
        return {};
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QFuture<Result<bool>> ChatFetcherImpl::adminCommands(const AdminCommands& command)
{
    // The command type is also the last part of the address, so the type decides both the endpoint
    // and the body's fields.
    HttpRequest request = requestWithToken("POST", ApiUrl::endpoint(QStringLiteral("room_cmd"),
                                                                    {command.roomId, command.type}),
                                           command.token);
    request.body = adminCommandBody(command);
    // Both phases get the command time-out. Going through call() would replace these two values
    // with the general ones, so the sending is repeated here.
    request.connectTimeoutMs = m_options.commandTimeoutMs;
    request.readTimeoutMs = m_options.commandTimeoutMs;
    // Same ownership as in call(): the continuation holds the client until it has run.
    std::shared_ptr<HttpClient> client = m_client;
    HttpClient* context = client.get();
    return context->send(std::move(request)).then(context, [client = std::move(client)](const HttpResponse& r) {
        // The body is tested before the status, so a body that is not JSON is reported as a
        // connection failure even with status 200. An empty body is such a case.
        const auto body = r.status == 0 ? std::nullopt : parseJsonValue(r.body);
        if (!body)
            return Result<bool>::failure(command_failure_text::connection());
        // 302 counts as success although it lies outside 200-299; this is why ok() is not
        // consulted here.
        if (r.status == 200 || r.status == 302)
            return Result<bool>::success(true);
        if (r.status == 400) {
            // Gives an empty map when the body is JSON but not a map, so both lookups below miss
            // and the generic text is used.
            const QJsonObject map = body->toObject();
            // The order sets the preference: "msg_ar" wins over "msg" whatever the current
            // language is.
            for (const char* key : {"msg_ar", "msg"}) {
                const QJsonValue v = map.value(QLatin1String(key));
                // A null or missing entry moves on to the next key: {"msg_ar":null,"msg":"Denied"}
                // fails with "Denied". A reason that is not a text is written by mapText, so
                // ["a","b"] shows as [a, b].
                if (!json::isNullish(v))
                    return Result<bool>::failure(v.isString() ? v.toString() : mapText(v));
            }
        }
        // Collects a 400 without a usable reason and the other statuses with a JSON body, such as
        // 403 or 500.
        return Result<bool>::failure(command_failure_text::generic());
    });
}

QString ChatFetcherImpl::uploadFileName(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // lastIndexOf gives -1 for a missing separator, so the larger index is the later one. In
    // /music/a\b.mp3 they stand at 6 and 8, and the name starts at 9: "b.mp3". With neither
    // present, the cut at 0 keeps everything.
    const qsizetype cut = std::max(absolute.lastIndexOf(QLatin1Char('/')), absolute.lastIndexOf(QLatin1Char('\\')));
    return absolute.mid(cut + 1);
}

QString ChatFetcherImpl::newMusicUploadId()
{
    using namespace std::chrono;
    // Taken from the system clock and not a steady one, so the id follows the wall time.
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Base 36 uses digits and lower-case letters, which keeps the id short: 46655 would be written
    // as "zzz".
    return QStringLiteral("music-") + QString::number(micros, 36);
}

QFuture<Result<QString>> ChatFetcherImpl::senImg(const QString& chatId, const QString& imagePath,
                                                 const QString& isPrivate, const QString& key, const QString& style,
                                                 const QString& token, const RemoteUser& user)
{
    const auto bytes = readFile(imagePath);
    // Nothing has been sent yet, so the failure is returned as a finished future and the caller
    // handles it like any other failed call.
    if (bytes.isFailure())
        return QtFuture::makeReadyFuture(Result<QString>::failure(bytes.error()));

    // Does not start from requestWithToken, whose JSON content type would not fit a multipart
    // body.
    HttpRequest request = HttpRequest::post(ApiUrl::endpoint(QStringLiteral("chat/send-img")));
    request.header("token", token.toUtf8());
    request.header("chat_id", chatId.toUtf8());
    // Builds a plain form field: the file name, third in the list, stays empty, while the
    // picture's part below fills it in.
    const auto text = [](const QString& name, const QString& value) {
        return HttpMultipartField{name, value.toUtf8(), {}, {}};
    };
    // "chat_id" travels as a header and as a part. The "user" part is mapText output and not JSON,
    // made from the map whose password entries uploadUserMap has removed.
    request.parts({
        text(QStringLiteral("chat_id"), chatId),
        text(QStringLiteral("is_private"), isPrivate),
        text(QStringLiteral("style"), style),
        text(QStringLiteral("key"), key),
        text(QStringLiteral("user"), mapText(uploadUserMap(user))),
        text(QStringLiteral("type"), QStringLiteral("img")),
        HttpMultipartField{QStringLiteral("img"), bytes.value(), uploadFileName(imagePath), {}},
    });
    // The final argument, true, selects the longer upload time-out for reading.
    return call<QString>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<QString>::failure(httpFailure(r));
        if (r.status != 200)
            return Result<QString>::failure(QStringLiteral("%1, %2").arg(r.status).arg(statusText(r)));
        // The answer may be a quoted JSON text or plain text; answerText gives the same result for
        // both.
        return answerText(r);
    }, true);
}

QFuture<Result<QString>> ChatFetcherImpl::uploadMusic(const QVariantMap& diagnosticsContext, SnapshotProvider snapshot,
                                                      const QString& musicPath, const QString& token,
                                                      ProgressCallback onProgress)
{
    const QUrl url = ApiUrl::endpoint(QStringLiteral("chat/upload-music"));
    // Shared by the progress callback and the reader, because both run after this method has
    // returned; the last of them to go releases it.
    auto diag = std::make_shared<MusicUploadDiagnostics>(diagnosticsContext, std::move(snapshot), newMusicUploadId(),
                                                         MusicUploadLog::fileInfo(musicPath), url.toString(),
                                                         m_options.uploadResponseWaitMs, m_options.musicUploadSink);
    // Recorded before the file is read, so an upload that fails on its file still has a start
    // record. Later records carry the same upload id.
    diag->event(QStringLiteral("request-start"), {{QStringLiteral("hasProgressCallback"), bool(onProgress)}});

    const auto bytes = readFile(musicPath);
    if (bytes.isFailure()) {
        // Comes before the error record so that the elapsed time is fixed at the moment of
        // failure.
        diag->answered();
        diag->error(QStringLiteral("request-failed"), {}, bytes.error());
        return QtFuture::makeReadyFuture(Result<QString>::failure(bytes.error()));
    }
    HttpRequest request = HttpRequest::post(url);
    request.header("token", token.toUtf8());
    // The server receives the id that the local records carry, which lets both sides' entries for
    // one upload be matched.
    request.header("x-upload-diagnostics-id", diag->uploadId().toUtf8());
    request.parts({HttpMultipartField{QStringLiteral("music"), bytes.value(), uploadFileName(musicPath), {}}});
    diag->event(QStringLiteral("multipart-created"));

    request.uploadProgress = [diag, onProgress = std::move(onProgress)](qint64 sent, qint64 total) {
        // The callback is optional, and calling an empty std::function would throw.
        if (onProgress)
            onProgress(sent, total);
        // Runs with or without a caller's callback: the diagnostics need the final byte count to
        // start their wait for the answer.
        diag->progress(sent, total);
    };
    return call<QString>(std::move(request), [diag](const HttpResponse& r) {
        // First step for every outcome: it stops the pending-answer timer and freezes the clock,
        // so the records below report the time until the answer came.
        diag->answered();
        if (!r.ok()) {
            const QString error = httpFailure(r);
            // Without an answer the status entries are kept with a null value, so the record has
            // the same keys in both cases and a reader does not meet a status of 0.
            QVariantMap own{{QStringLiteral("errorType"), errorKind(r)},
                            {QStringLiteral("statusCode"), r.status != 0 ? QVariant(r.status) : QVariant()},
                            {QStringLiteral("statusMessage"), r.status != 0 ? QVariant(statusText(r)) : QVariant()}};
            // The raw body goes into the record alone; the caller's failure text holds just the
            // status.
            if (!r.body.isEmpty())
                own.insert(QStringLiteral("responseData"), QString::fromUtf8(r.body));
            diag->error(QStringLiteral("request-failed"), own, error);
            return Result<QString>::failure(error);
        }
        if (r.status != 200) {
            const QString result = QStringLiteral("%1, %2").arg(r.status).arg(statusText(r));
            // An answer within 2xx but not 200 is logged as a warning, not an error, yet the call
            // still fails for the caller with the same text as in the record.
            diag->warn(QStringLiteral("response-unexpected-status"),
                       {{QStringLiteral("statusCode"), r.status},
                        {QStringLiteral("statusMessage"), statusText(r)},
                        {QStringLiteral("result"), result}});
            return Result<QString>::failure(result);
        }
        const auto map = answerMap(r);
        if (map.isFailure()) {
            diag->error(QStringLiteral("request-failed"), {}, map.error());
            return Result<QString>::failure(map.error());
        }
        const QJsonValue data = map.value().value(QStringLiteral("data"));
        // A missing or null "data" is not a failure: the call succeeds with an empty address, so
        // callers must be ready for one. A value of another type is written out by mapText, so 12
        // becomes "12".
        const QString address = json::isNullish(data) ? QString() : data.isString() ? data.toString() : mapText(data);
        // The closing true asks for an immediate flush, as this is the last record of a successful
        // upload.
        diag->event(QStringLiteral("response-success"),
                    {{QStringLiteral("statusCode"), r.status},
                     {QStringLiteral("hasReturnedUrl"), !address.isEmpty()},
                     {QStringLiteral("returnedUrl"), address}},
                    true);
        return Result<QString>::success(address);
    }, true);
}

QFuture<Result<QList<EmojiResponse>>> ChatFetcherImpl::getEmojis()
{
    // Sent without a token or a room, unlike the other requests of this class.
    return call<QList<EmojiResponse>>(HttpRequest::get(ApiUrl::endpoint(QStringLiteral("admin/emojis"))),
                                      [](const HttpResponse& r) {
        using R = Result<QList<EmojiResponse>>;
        if (!r.ok())
            return R::failure(httpFailure(r));
        if (r.status != 200)
            return R::failure(QStringLiteral("error %1, msg: %2").arg(r.status).arg(statusText(r)));
        const auto map = answerMap(r);
        if (map.isFailure())
            return R::failure(map.error());
        // A missing "data" fails in readList, while an empty list is a valid answer with no
        // emojis.
        return readList<EmojiResponse>(map.value().value(QStringLiteral("data")), QStringLiteral("emojis"));
    });
}

QFuture<Result<QJsonObject>> ChatFetcherImpl::privateChat(const QString& token, const QString& roomId,
                                                          const QString& partnerId)
{
    HttpRequest request = requestWithToken("POST", ApiUrl::endpoint(QStringLiteral("private-chat/create")), token);
    request.header("room_id", roomId.toUtf8());
    setJsonBody(request, QJsonObject{{QStringLiteral("to"), partnerId}});
    // The partner's id is captured by copy, since the reader runs after the caller's reference may
    // have gone.
    return call<QJsonObject>(std::move(request), [partnerId](const HttpResponse& r) {
        // A refusal comes as 403 with the server's reasons, which the caller shows.
        if (r.status == 200 || r.status == 403)
            return answerMap(r);
        // Has to follow the 403 test above: ok() is false for a 403, and its reasons would be lost
        // in a general failure text.
        if (!r.ok())
            return Result<QJsonObject>::failure(httpFailure(r));
        // Another 2xx is a successful Result whose map holds a single "error" entry. The caller
        // therefore has to examine the map, here as for a 403, before treating the chat as
        // created.
        return Result<QJsonObject>::success(QJsonObject{
            {QStringLiteral("error"), QStringLiteral("error in creating new private chat with ") + partnerId}});
    });
}

QFuture<Result<QList<PrivateChatModel>>> ChatFetcherImpl::getPrivateChat(const QString& roomId, const QString& token)
{
    // The room id is part of the address here, so no "room_id" header is added.
    HttpRequest request = requestWithToken("GET", ApiUrl::endpoint(QStringLiteral("private-chat/all"), {roomId}),
                                           token);
    return call<QList<PrivateChatModel>>(std::move(request), [](const HttpResponse& r) {
        using R = Result<QList<PrivateChatModel>>;
        if (!r.ok())
            return R::failure(httpFailure(r));
        if (r.status != 200)
            return R::failure(QStringLiteral("Failed to load chats: ") + statusText(r));
        const auto map = answerMap(r);
        if (map.isFailure())
            return R::failure(map.error());
        // The list stands under "chats", not under "data" as for the emojis.
        return readList<PrivateChatModel>(map.value().value(QStringLiteral("chats")), QStringLiteral("chats"));
    });
}

QFuture<Result<QJsonObject>> ChatFetcherImpl::getUserPrivateMsg(const QString& chatKey, const QString& token,
                                                                const QString& roomId)
{
    HttpRequest request = requestWithToken(
        "GET", ApiUrl::endpoint(QStringLiteral("private-chat/get-msgs"), {chatKey}), token);
    // The chat key is in the address, so the room has to travel in this header.
    request.header("room_id", roomId.toUtf8());
    return call<QJsonObject>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<QJsonObject>::failure(httpFailure(r));
        // Fails before the body is looked at, with the bare status text and no number.
        if (r.status != 200)
            return Result<QJsonObject>::failure(statusText(r));
        return answerMap(r);
    });
}

QFuture<Result<QJsonObject>> ChatFetcherImpl::deleteUserPrivateChat(const QString& chatKey, const QString& token,
                                                                    const QString& roomId)
{
    // Differs from getUserPrivateMsg in the HTTP method and in the address, so a slip between the
    // two would delete the chat instead of reading it.
    HttpRequest request = requestWithToken(
        "DELETE", ApiUrl::endpoint(QStringLiteral("private-chat/delete"), {chatKey}), token);
    request.header("room_id", roomId.toUtf8());
    return call<QJsonObject>(std::move(request), [](const HttpResponse& r) {
        if (!r.ok())
            return Result<QJsonObject>::failure(httpFailure(r));
        // A 204 is treated as a failure too, because the caller is promised the server's map:
        // "error : 204: No Content".
        if (r.status != 200)
            return Result<QJsonObject>::failure(QStringLiteral("error : %1: %2").arg(r.status).arg(statusText(r)));
        return answerMap(r);
    });
}

QFuture<Result<QJsonObject>> ChatFetcherImpl::readUserPrivateMsg(const QString& chatKey, const QString& token,
                                                                 const QString& roomId)
{
    Q_UNUSED(chatKey);
    Q_UNUSED(token);
    Q_UNUSED(roomId);
    // The only private-chat path that takes a chat key besides the messages is the deletion; a read
    // mark must never reach it, so nothing is sent until the server names a read endpoint.
    static std::atomic<bool> told{false};
    // exchange() sets the flag and returns its former value in one step, so even simultaneous
    // calls print the line once. The flag is static and thus shared by all fetchers of the run.
    if (!told.exchange(true))
        consolePrint(QStringLiteral("private chat read marks are not sent: the server has no read endpoint yet"));
    return QtFuture::makeReadyFuture(Result<QJsonObject>::success(QJsonObject{}));
}
