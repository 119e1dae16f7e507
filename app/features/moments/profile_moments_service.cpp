/*
 * Talks to the moments endpoints and hands every outcome back as a future of a Result, never as an
 * exception of its own. Each operation builds a request, passes it to call, which sets the
 * timeouts and sorts transport and HTTP failures from answers, and then reads the decoded body
 * into the record it promises. Failures travel down the chain as text meant for display. An HTTP
 * success can still carry a refusal in its body, so the operations check for that themselves; two
 * of them, adminDeleteMoment and toggleLike, report it inside a successful Result instead of as a
 * failure. Counts and ids missing from an answer arrive as 0 and empty text.
 */
#include "features/moments/profile_moments_service.h"

#include "core/constants/api_url.h"

#include "http_client.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using Answer = ProfileMomentsService::Answer;
using moments_read::asText;
using moments_read::extractMessage;
using moments_read::isTrue;
using moments_read::toInt;

namespace {

// The result type cannot be deduced from the answer, so callers name it. The failure text is empty
// when the answer gives no reason.
template <typename T>
Result<T> refused(const Answer& a)
{
    return Result<T>::failure(extractMessage(a.body));
}

// The data list; a "data" that is present but no list is a malformed answer.
Result<QJsonArray> dataList(const Answer& a)
{
    const QJsonValue data = a.body.value(QStringLiteral("data"));
    // No data at all reads as an empty list, so a caller cannot tell it from a list the server
    // sent empty.
    if (data.isUndefined() || data.isNull())
        return Result<QJsonArray>::success({});
    if (!data.isArray())
        return Result<QJsonArray>::failure(QStringLiteral("تعذر قراءة الرد"));
    return Result<QJsonArray>::success(data.toArray());
}

// The object counterpart of dataList. Absent or null data gives an empty object, from which every
// later field read yields its default; a list or a text under "data" is a failure.
Result<QJsonObject> dataObject(const Answer& a)
{
    const QJsonValue data = a.body.value(QStringLiteral("data"));
    if (data.isUndefined() || data.isNull())
        return Result<QJsonObject>::success({});
    if (!data.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("تعذر قراءة الرد"));
    return Result<QJsonObject>::success(data.toObject());
}

// Works for any record with a static fromJson taking an object. Only the boolean false refuses: a
// missing "ok", or the text "false", lets the list be read.
template <typename T>
Result<QList<T>> readList(const Answer& a)
{
    // An answer that says no is a refusal, not an empty list.
    if (a.body.value(QStringLiteral("ok")) == QJsonValue(false))
        return refused<QList<T>>(a);
    const Result<QJsonArray> list = dataList(a);
    if (list.isFailure())
        return Result<QList<T>>::failure(list.error());
    QList<T> out;
    // Entries that are no objects are dropped, so the result can be shorter than the answer's
    // list.
    for (const QJsonValue& v : list.value()) {
        if (v.isObject())
            out << T::fromJson(v.toObject());
    }
    return Result<QList<T>>::success(out);
}

// Copies the verdict and the counts but leaves the message empty; a caller that wants it fills it
// in, as toggleLike does.
ProfileMomentActionResult readAction(const Answer& a, const QJsonObject& data)
{
    ProfileMomentActionResult r;
    r.ok = a.ok();
    r.liked = isTrue(data.value(QStringLiteral("liked")));
    r.likesCount = toInt(data.value(QStringLiteral("likes_count")));
    r.commentsCount = toInt(data.value(QStringLiteral("comments_count")));
    r.viewsCount = toInt(data.value(QStringLiteral("views_count")));
    return r;
}

} // namespace

ProfileMomentsService::ProfileMomentsService(QObject* parent)
    : QObject(parent), m_client(new HttpClient(this))
{
}

QString ProfileMomentsService::uploadFileName(const QString& localPath)
{
    // Both separators are looked for, whatever the platform, and the later one wins:
    // "C:\pics\a.png" cuts at 7 and gives "a.png". Without a separator both searches give -1, the
    // cut plus one is 0, and the whole path is returned.
    const qsizetype cut = std::max(localPath.lastIndexOf(QLatin1Char('/')), localPath.lastIndexOf(QLatin1Char('\\')));
    return localPath.mid(cut + 1);
}

HttpRequest ProfileMomentsService::jsonRequest(const QByteArray& method, const QString& path,
                                               const QStringList& segments, const QString& roomId,
                                               const QString& token) const
{
    // The common head of the requests that are not multipart. It sets no body; callers that need
    // one assign it afterwards. The room travels as a header, not in the path.
    HttpRequest r;
    r.method = method;
    r.url = ApiUrl::endpoint(path, segments);
    r.header("Content-Type", "application/json");
    r.header("token", token.toUtf8());
    r.header("room_id", roomId.toUtf8());
    return r;
}

QFuture<Result<Answer>> ProfileMomentsService::call(HttpRequest request)
{
    // The timeouts are set here so that every request gets the same ones, replacing whatever the
    // caller put in its copy.
    request.connectTimeoutMs = m_timeoutMs;
    request.readTimeoutMs = m_timeoutMs;
    // Bound to this service: the continuation runs in the service's thread, and if the service is
    // destroyed first the future is cancelled and no Result arrives.
    return m_client->send(std::move(request)).then(this, [](const HttpResponse& response) {
        // Status 0 stands for no HTTP answer, so there is no body worth decoding for a message.
        if (response.status == 0)
            return Result<Answer>::failure(kConnectionFailure);
        Answer a{response.status, moments_read::decodeBody(response.body)};
        // A redirect or an error page carries no moments data; it is a failure, whatever its body.
        if (!response.ok()) {
            // The server's own words are preferred. An HTML error page decodes to an empty object,
            // gives no message and falls back to the connection text, so a failure from this
            // branch is not blank.
            const QString message = extractMessage(a.body);
            return Result<Answer>::failure(message.isEmpty() ? kConnectionFailure : message);
        }
        // Success means only that the HTTP exchange went well. The caller still has to look at the
        // answer's own verdict.
        return Result<Answer>::success(a);
    });
}

// Lists one member's moments. Transport failures pass through with their text unchanged; a refusal
// in the body is turned into a failure by readList.
QFuture<Result<QList<ProfileMoment>>> ProfileMomentsService::fetchMoments(const QString& memberId,
                                                                          const QString& roomId,
                                                                          const QString& token)
{
    return call(jsonRequest("GET", QStringLiteral("/public-member"), {memberId, QStringLiteral("moments")}, roomId, token))
        .then([](const Result<Answer>& a) {
            return a.isFailure() ? Result<QList<ProfileMoment>>::failure(a.error()) : readList<ProfileMoment>(a.value());
        });
}

// The same reading as fetchMoments, but no member in the path; the room goes along only in the
// header.
QFuture<Result<QList<ProfileMoment>>> ProfileMomentsService::fetchGlobalMoments(const QString& roomId,
                                                                                const QString& token)
{
    return call(jsonRequest("GET", QStringLiteral("/global/moments"), {}, roomId, token))
        .then([](const Result<Answer>& a) {
            return a.isFailure() ? Result<QList<ProfileMoment>>::failure(a.error()) : readList<ProfileMoment>(a.value());
        });
}

namespace {

// Shared by createMoment and updateMoment, both of which expect the stored moment back.
Result<ProfileMoment> readStoredMoment(const Result<Answer>& a)
{
    if (a.isFailure())
        return Result<ProfileMoment>::failure(a.error());
    // Stricter than call: any status other than exactly 200 is refused even if call let it
    // through, so a 201 does not count as stored.
    if (a.value().status != 200 || !a.value().ok())
        return refused<ProfileMoment>(a.value());
    const Result<QJsonObject> data = dataObject(a.value());
    if (data.isFailure())
        return Result<ProfileMoment>::failure(data.error());
    // With no "data" in the answer this is still a success, holding a moment with an empty id and
    // the current time as its date.
    return Result<ProfileMoment>::success(ProfileMoment::fromJson(data.value()));
}

// A future that is already finished, so that a problem found before sending reaches the caller the
// same way as a server's failure.
template <typename T>
QFuture<Result<T>> failedNow(const QString& message)
{
    return QtFuture::makeReadyFuture(Result<T>::failure(message));
}

} // namespace

QFuture<Result<ProfileMoment>> ProfileMomentsService::createMoment(const QStringList& newImages, const QString& memberId,
                                                                   const QString& roomId, const QString& text,
                                                                   const QString& token, const QString& visibility)
{
    // Plain fields leave the last two members empty; the image parts below fill them with a file
    // name and a content type.
    QList<HttpMultipartField> parts{{QStringLiteral("text"), text.toUtf8(), {}, {}},
                                    {QStringLiteral("visibility"), visibility.toUtf8(), {}, {}}};
    // Images past kMaxImages are left out without a failure. The files are read whole into memory
    // before anything is sent, and the first one that cannot be opened ends the operation, so no
    // moment is stored with some of its pictures missing for that reason.
    for (const QString& path : newImages.mid(0, kMaxImages)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failedNow<ProfileMoment>(QStringLiteral("تعذر قراءة الصورة"));
        parts.append({QStringLiteral("images"), file.readAll(), uploadFileName(path), "application/octet-stream"});
    }
    // jsonRequest is not used because its JSON content type would be wrong for a multipart body,
    // which needs a type naming its boundary. The token and room headers are therefore repeated
    // here.
    HttpRequest r = HttpRequest::post(ApiUrl::endpoint(QStringLiteral("/member"), {memberId, QStringLiteral("moments")}));
    r.header("token", token.toUtf8());
    r.header("room_id", roomId.toUtf8());
    r.parts(std::move(parts));
    return call(std::move(r)).then(readStoredMoment);
}

QFuture<Result<ProfileMoment>> ProfileMomentsService::updateMoment(const QStringList& newImages,
                                                                   const QStringList& keptImages,
                                                                   const QString& memberId, const QString& momentId,
                                                                   const QString& roomId, const QString& text,
                                                                   const QString& token)
{
    // Too many kept images are refused, whereas surplus new ones are just cut. The check also
    // guards the subtraction below: with a limit of 4 and 5 kept, the length would be -1, which
    // mid takes as everything to the end.
    if (keptImages.size() > kMaxImages)
        return failedNow<ProfileMoment>(QStringLiteral("لا يمكن حفظ أكثر من 4 صور؛ احذف بعض الصور أولاً"));
    // The kept paths go as one field holding a compact JSON list, such as ["a.png","b.png"]. With
    // nothing kept the field is still sent, as [].
    QList<HttpMultipartField> parts{
        {QStringLiteral("text"), text.toUtf8(), {}, {}},
        {QStringLiteral("keep_images"), QJsonDocument(QJsonArray::fromStringList(keptImages)).toJson(QJsonDocument::Compact), {}, {}}};
    // New images get only the places the kept ones leave: with a limit of 4 and 3 kept, one new
    // image is taken; with 4 kept, none are.
    for (const QString& path : newImages.mid(0, kMaxImages - keptImages.size())) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failedNow<ProfileMoment>(QStringLiteral("تعذر قراءة الصورة"));
        parts.append({QStringLiteral("images"), file.readAll(), uploadFileName(path), "application/octet-stream"});
    }
    // The same headers as a creation, but PUT and with the moment's id closing the path.
    HttpRequest r = HttpRequest::put(ApiUrl::endpoint(QStringLiteral("/member"), {memberId, QStringLiteral("moments"), momentId}));
    r.header("token", token.toUtf8());
    r.header("room_id", roomId.toUtf8());
    r.parts(std::move(parts));
    return call(std::move(r)).then(readStoredMoment);
}

// The answer's data is not read; its verdict alone decides. A refusal becomes a failure, so a
// successful Result here holds true.
QFuture<Result<bool>> ProfileMomentsService::deleteMoment(const QString& memberId, const QString& momentId,
                                                          const QString& roomId, const QString& token)
{
    return call(jsonRequest("DELETE", QStringLiteral("/member"), {memberId, QStringLiteral("moments"), momentId}, roomId, token))
        .then([](const Result<Answer>& a) {
            if (a.isFailure())
                return Result<bool>::failure(a.error());
            return a.value().ok() ? Result<bool>::success(true) : refused<bool>(a.value());
        });
}

// Deletes by moment id alone, with no member in the path, and returns whom a warning would go to.
QFuture<Result<ProfileMomentModerationDeleteResult>> ProfileMomentsService::adminDeleteMoment(const QString& momentId,
                                                                                              const QString& roomId,
                                                                                              const QString& token)
{
    using R = Result<ProfileMomentModerationDeleteResult>;
    return call(jsonRequest("DELETE", QStringLiteral("/global/moments"), {momentId}, roomId, token))
        .then([](const Result<Answer>& a) {
            if (a.isFailure())
                return R::failure(a.error());
            ProfileMomentModerationDeleteResult r;
            // A refusal is not turned into a failure here: it arrives as a successful Result with
            // ok false and the server's message. Callers must test ok as well as the Result.
            r.ok = a.value().ok();
            r.message = extractMessage(a.value().body);
            // Read leniently, unlike dataObject: data of another type gives two empty ids and no
            // failure, so the deletion's outcome still gets through. Check the ids before passing
            // them to sendMomentWarning.
            const QJsonObject data = a.value().body.value(QStringLiteral("data")).toObject();
            r.ownerUserId = asText(data.value(QStringLiteral("owner_user_id")));
            r.targetRoomId = asText(data.value(QStringLiteral("target_room_id")));
            return R::success(r);
        });
}

QFuture<Result<bool>> ProfileMomentsService::sendMomentWarning(const QString& warning, const QString& roomId,
                                                               const QString& targetRoomId, const QString& token,
                                                               const QString& targetUserId)
{
    // Two rooms are involved: roomId goes into the header like in the other requests, targetRoomId
    // into the body.
    HttpRequest r = jsonRequest("POST", QStringLiteral("/global/moments/warning"), {}, roomId, token);
    // Written by hand so that the keys keep their order.
    const auto quoted = [](const QString& s) { return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1); };
    // QJsonObject would sort the keys and put "msg" first. Each value is escaped by writing it as
    // a one-element list and cutting off the brackets: ["a\"b"] becomes "a\"b" with its quotes, so
    // quotes or line breaks in the warning cannot break the body.
    r.body = "{\"target_room_id\":" + quoted(targetRoomId) + ",\"user_id\":" + quoted(targetUserId)
             + ",\"msg\":" + quoted(warning) + "}";
    return call(std::move(r)).then([](const Result<Answer>& a) {
        if (a.isFailure())
            return Result<bool>::failure(a.error());
        return a.value().ok() ? Result<bool>::success(true) : refused<bool>(a.value());
    });
}

// Sends no wanted state; whether the moment is now liked is known only from the answer. Repeating
// a call is therefore not the same as making it once.
QFuture<Result<ProfileMomentActionResult>> ProfileMomentsService::toggleLike(const QString& memberId,
                                                                             const QString& momentId,
                                                                             const QString& roomId,
                                                                             const QString& token)
{
    using R = Result<ProfileMomentActionResult>;
    return call(jsonRequest("POST", QStringLiteral("/public-member"),
                            {memberId, QStringLiteral("moments"), momentId, QStringLiteral("like")}, roomId, token))
        .then([](const Result<Answer>& a) {
            if (a.isFailure())
                return R::failure(a.error());
            // There is no refusal check before this, so a refusal with readable or absent data
            // comes back as a successful Result with ok false and its message filled in. Its liked
            // flag and counts may then be mere defaults and should not be shown.
            const Result<QJsonObject> data = dataObject(a.value());
            if (data.isFailure())
                return R::failure(data.error());
            ProfileMomentActionResult r = readAction(a.value(), data.value());
            r.message = extractMessage(a.value().body);
            return R::success(r);
        });
}

// Reports one view and returns the new counts. It does not filter repeats; a caller that wants one
// view per moment has to keep track itself.
QFuture<Result<ProfileMomentActionResult>> ProfileMomentsService::recordView(const QString& memberId,
                                                                             const QString& momentId,
                                                                             const QString& roomId,
                                                                             const QString& token)
{
    using R = Result<ProfileMomentActionResult>;
    return call(jsonRequest("POST", QStringLiteral("/public-member"),
                            {memberId, QStringLiteral("moments"), momentId, QStringLiteral("view")}, roomId, token))
        .then([](const Result<Answer>& a) {
            if (a.isFailure())
                return R::failure(a.error());
            // Tested before the data is read, because a refusal may carry its reason as a text
            // under "data"; dataObject would replace that reason with the unreadable-answer
            // message.
            if (!a.value().ok())
                return refused<ProfileMomentActionResult>(a.value());
            const Result<QJsonObject> data = dataObject(a.value());
            if (data.isFailure())
                return R::failure(data.error());
            ProfileMomentActionResult r = readAction(a.value(), data.value());
            // Whatever the answer says about liking is dropped, so false here does not mean the
            // viewer dislikes or has unliked the moment. Only the counts are to be used.
            r.liked = false;
            return R::success(r);
        });
}

// Reads the comments of one moment. Replies nested in a comment come along through
// ProfileMomentComment::fromJson; fetchReplies asks for them separately.
QFuture<Result<QList<ProfileMomentComment>>> ProfileMomentsService::fetchComments(const QString& memberId,
                                                                                  const QString& momentId,
                                                                                  const QString& roomId,
                                                                                  const QString& token)
{
    return call(jsonRequest("GET", QStringLiteral("/public-member"),
                            {memberId, QStringLiteral("moments"), momentId, QStringLiteral("comments")}, roomId, token))
        .then([](const Result<Answer>& a) {
            return a.isFailure() ? Result<QList<ProfileMomentComment>>::failure(a.error())
                                 : readList<ProfileMomentComment>(a.value());
        });
}

QFuture<Result<ProfileMomentCommentResult>> ProfileMomentsService::createComment(const QString& memberId,
                                                                                 const QString& momentId,
                                                                                 const QString& parentCommentId,
                                                                                 const QString& roomId,
                                                                                 const QString& text,
                                                                                 const QString& token)
{
    using R = Result<ProfileMomentCommentResult>;
    HttpRequest r = jsonRequest("POST", QStringLiteral("/public-member"),
                                {memberId, QStringLiteral("moments"), momentId, QStringLiteral("comments")}, roomId, token);
    QJsonObject body{{QStringLiteral("body"), text}};
    // An empty parent id makes a comment directly on the moment, and both keys are left out. For a
    // reply the same id fills both, so the comment answered is also named as the parent.
    if (!parentCommentId.isEmpty()) {
        body.insert(QStringLiteral("parent_comment_id"), parentCommentId);
        body.insert(QStringLiteral("reply_to_comment_id"), parentCommentId);
    }
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return call(std::move(r)).then([](const Result<Answer>& a) {
        if (a.isFailure())
            return R::failure(a.error());
        // As in recordView, the refusal has to be settled before dataObject sees the answer.
        if (!a.value().ok())
            return refused<ProfileMomentCommentResult>(a.value());
        const Result<QJsonObject> data = dataObject(a.value());
        if (data.isFailure())
            return R::failure(data.error());
        ProfileMomentCommentResult out;
        // The optional is set on every success. If "comment" is missing or no object, it holds a
        // comment with an empty id, so test the id and not just the optional.
        out.comment = ProfileMomentComment::fromJson(data.value().value(QStringLiteral("comment")).toObject());
        // The two counts lie at different depths: the moment's total under "counts", the replies'
        // number directly in the data.
        out.commentsCount = toInt(data.value().value(QStringLiteral("counts")).toObject().value(QStringLiteral("comments_count")));
        out.repliesCount = toInt(data.value().value(QStringLiteral("replies_count")));
        return R::success(out);
    });
}

// The path names the member and the comment but not the moment, so a comment id is enough to load
// its replies.
QFuture<Result<QList<ProfileMomentComment>>> ProfileMomentsService::fetchReplies(const QString& commentId,
                                                                                 const QString& memberId,
                                                                                 const QString& roomId,
                                                                                 const QString& token)
{
    return call(jsonRequest("GET", QStringLiteral("/public-member"),
                            {memberId, QStringLiteral("moments"), QStringLiteral("comments"), commentId, QStringLiteral("replies")},
                            roomId, token))
        .then([](const Result<Answer>& a) {
            return a.isFailure() ? Result<QList<ProfileMomentComment>>::failure(a.error())
                                 : readList<ProfileMomentComment>(a.value());
        });
}

// Replaces a comment's text; as with fetchReplies, no moment id is needed.
QFuture<Result<ProfileMomentComment>> ProfileMomentsService::updateComment(const QString& commentId,
                                                                           const QString& memberId,
                                                                           const QString& roomId,
                                                                           const QString& text,
                                                                           const QString& token)
{
    using R = Result<ProfileMomentComment>;
    HttpRequest r = jsonRequest("PUT", QStringLiteral("/public-member"),
                                {memberId, QStringLiteral("moments"), QStringLiteral("comments"), commentId}, roomId, token);
    // The document writer does the escaping, so the text may hold quotes and line breaks.
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("body"), text}}).toJson(QJsonDocument::Compact);
    return call(std::move(r)).then([](const Result<Answer>& a) {
        if (a.isFailure())
            return R::failure(a.error());
        if (!a.value().ok())
            return refused<ProfileMomentComment>(a.value());
        const Result<QJsonObject> data = dataObject(a.value());
        if (data.isFailure())
            return R::failure(data.error());
        // The comment is read from the answer and not rebuilt from the text sent. If the answer
        // leaves it out, the result has an empty id and body, which should not overwrite the
        // comment on display.
        return R::success(ProfileMomentComment::fromJson(data.value().value(QStringLiteral("comment")).toObject()));
    });
}

// Removes a comment and returns what a view needs to correct itself: the new counts, the parent,
// and the ids that went with it.
QFuture<Result<ProfileMomentDeleteCommentResult>> ProfileMomentsService::deleteComment(const QString& commentId,
                                                                                       const QString& memberId,
                                                                                       const QString& roomId,
                                                                                       const QString& token)
{
    using R = Result<ProfileMomentDeleteCommentResult>;
    return call(jsonRequest("DELETE", QStringLiteral("/public-member"),
                            {memberId, QStringLiteral("moments"), QStringLiteral("comments"), commentId}, roomId, token))
        .then([](const Result<Answer>& a) {
            if (a.isFailure())
                return R::failure(a.error());
            if (!a.value().ok())
                return refused<ProfileMomentDeleteCommentResult>(a.value());
            const Result<QJsonObject> data = dataObject(a.value());
            if (data.isFailure())
                return R::failure(data.error());
            ProfileMomentDeleteCommentResult out;
            // A reference into data, which lives until the lambda returns; out takes its own
            // copies.
            const QJsonObject& d = data.value();
            out.commentsCount = toInt(d.value(QStringLiteral("comments_count")));
            // Empty when the answer names no parent; repliesCount is then no guide to any
            // comment's replies.
            out.parentCommentId = asText(d.value(QStringLiteral("parent_comment_id")));
            out.repliesCount = toInt(d.value(QStringLiteral("replies_count")));
            // One request can report several ids. A missing list gives an empty one and still
            // counts as success, so an empty list does not prove that nothing was deleted.
            for (const QJsonValue& v : d.value(QStringLiteral("deleted_comment_ids")).toArray())
                out.deletedCommentIds << asText(v);
            return R::success(out);
        });
}
