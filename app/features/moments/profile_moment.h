#pragma once
// Moment records as the moments endpoints send them, and the three lenient readers every moments
// answer goes through.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace moments_read {
// An answer body as an object: blank, non-JSON or non-object text gives an empty object. Numbers
// written with a fraction or an exponent (3.0, 1e3) are read as their written text.
QJsonObject decodeBody(const QByteArray& body);
// An integer, or integral text; every other value gives 0 (3.0 too: decodeBody keeps it as text).
qint64 toInt(const QJsonValue& value);
// The Arabic failure text of an answer: "msg"."ar", "msg_ar", "error", a text "data", else "".
QString extractMessage(const QJsonObject& answer);
// A value as text: strings unchanged, numbers and booleans in their text form; absent/null "".
QString asText(const QJsonValue& value);
// Exactly the JSON boolean true.
inline bool isTrue(const QJsonValue& value) { return value.isBool() && value.toBool(); }
} // namespace moments_read

struct ProfileMomentOwner {
    QString userId;
    QString username;
    QString avatar;
    static ProfileMomentOwner fromJson(const QJsonObject& o);
};

struct ProfileMoment {
    QString id;
    QString memberId;
    QString visibility = QStringLiteral("private");
    QString roomName;
    QString creationDate;
    ProfileMomentOwner owner;
    QString text;
    QStringList images;
    qint64 likesCount = 0;
    qint64 commentsCount = 0;
    qint64 viewsCount = 0;
    bool likedByViewer = false;
    bool viewerIsOwner = false;

    // `now` stands in for a missing creation date (the current local time by default).
    static ProfileMoment fromJson(const QJsonObject& o, const QDateTime& now = QDateTime::currentDateTime());
};

struct ProfileMomentComment {
    QString id;
    QString parentId;
    QString replyToId;
    QString body;
    QString creationDate;
    QString roomName;
    bool viewerCanEdit = false;
    bool viewerCanDelete = false;
    std::optional<QJsonObject> userRef;
    qint64 repliesCount = 0;
    QList<ProfileMomentComment> replies;
    std::shared_ptr<ProfileMomentComment> replyTo;

    static ProfileMomentComment fromJson(const QJsonObject& o, const QDateTime& now = QDateTime::currentDateTime());
    // The author's display name, "مستخدم" when nothing names them.
    QString userName() const;
    // The author's picture path (not yet an address), "" when none.
    QString avatarPath() const;
};

struct ProfileMomentActionResult {
    bool ok = false;
    QString message;
    bool liked = false;
    qint64 likesCount = 0;
    qint64 commentsCount = 0;
    qint64 viewsCount = 0;
};

struct ProfileMomentCommentResult {
    std::optional<ProfileMomentComment> comment;
    qint64 commentsCount = 0;
    qint64 repliesCount = 0;
    QString message;
};

struct ProfileMomentDeleteCommentResult {
    qint64 commentsCount = 0;
    QString parentCommentId;
    qint64 repliesCount = 0;
    QStringList deletedCommentIds;
};

struct ProfileMomentModerationDeleteResult {
    bool ok = false;
    QString message;
    QString ownerUserId;
    QString targetRoomId;
};
