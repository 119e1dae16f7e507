#pragma once
// REST client of the moments endpoints: one asynchronous operation per endpoint, no state between
// calls. Every operation ends with a result: a transport failure, an error status or a refusal
// comes back as a failure with the server's Arabic message (possibly empty), never as success.

#include "core/functions/result.h"
#include "features/moments/profile_moment.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

class HttpClient;
struct HttpRequest;

class ProfileMomentsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxImages = 4;
    static inline const QString kConnectionFailure = QStringLiteral("حدث خطأ في الاتصال");

    explicit ProfileMomentsService(QObject* parent = nullptr);

    // Longest wait for an answer; tests shorten it.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    QFuture<Result<QList<ProfileMoment>>> fetchMoments(const QString& memberId, const QString& roomId,
                                                       const QString& token);
    QFuture<Result<QList<ProfileMoment>>> fetchGlobalMoments(const QString& roomId, const QString& token);
    // newImages are local file paths; at most the first four are sent.
    QFuture<Result<ProfileMoment>> createMoment(const QStringList& newImages, const QString& memberId,
                                                const QString& roomId, const QString& text, const QString& token,
                                                const QString& visibility);
    // Refuses (without a request) more kept paths than the service takes, so that no kept picture
    // is ever dropped; new files fill only the places the kept ones leave.
    QFuture<Result<ProfileMoment>> updateMoment(const QStringList& newImages, const QStringList& keptImages,
                                                const QString& memberId, const QString& momentId,
                                                const QString& roomId, const QString& text, const QString& token);
    QFuture<Result<bool>> deleteMoment(const QString& memberId, const QString& momentId, const QString& roomId,
                                       const QString& token);
    QFuture<Result<ProfileMomentModerationDeleteResult>> adminDeleteMoment(const QString& momentId,
                                                                           const QString& roomId,
                                                                           const QString& token);
    QFuture<Result<bool>> sendMomentWarning(const QString& warning, const QString& roomId,
                                            const QString& targetRoomId, const QString& token,
                                            const QString& targetUserId);
    QFuture<Result<ProfileMomentActionResult>> toggleLike(const QString& memberId, const QString& momentId,
                                                          const QString& roomId, const QString& token);
    QFuture<Result<ProfileMomentActionResult>> recordView(const QString& memberId, const QString& momentId,
                                                          const QString& roomId, const QString& token);
    QFuture<Result<QList<ProfileMomentComment>>> fetchComments(const QString& memberId, const QString& momentId,
                                                                const QString& roomId, const QString& token);
    QFuture<Result<ProfileMomentCommentResult>> createComment(const QString& memberId, const QString& momentId,
                                                              const QString& parentCommentId,
                                                              const QString& roomId, const QString& text,
                                                              const QString& token);
    QFuture<Result<QList<ProfileMomentComment>>> fetchReplies(const QString& commentId, const QString& memberId,
                                                              const QString& roomId, const QString& token);
    QFuture<Result<ProfileMomentComment>> updateComment(const QString& commentId, const QString& memberId,
                                                        const QString& roomId, const QString& text,
                                                        const QString& token);
    QFuture<Result<ProfileMomentDeleteCommentResult>> deleteComment(const QString& commentId,
                                                                    const QString& memberId,
                                                                    const QString& roomId, const QString& token);

    // The file name a multipart part carries: the text after the last "/" or "\".
    static QString uploadFileName(const QString& localPath);

    struct Answer {
        int status = 0;
        QJsonObject body;
        bool ok() const { return moments_read::isTrue(body.value(QStringLiteral("ok"))); }
    };

private:
    QFuture<Result<Answer>> call(HttpRequest request);
    HttpRequest jsonRequest(const QByteArray& method, const QString& path, const QStringList& segments,
                            const QString& roomId, const QString& token) const;

    HttpClient* m_client;
    int m_timeoutMs = 15000;
};
