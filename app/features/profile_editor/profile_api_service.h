#pragma once
// The profile editor's four requests: the information update, the profile and background
// pictures (multipart), and the password change. Every answer is reduced to what the editor
// needs; a request that fails prints one console line and gives the failure result.

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

class ProfileApi;

namespace ProfileApiService {

// Whether a multipart picture request succeeded and, when not, why (for the console).
struct Outcome {
    bool ok = false;
    QString error;
};

// POST member/{id}/update with the body: accepted (200 whose JSON does not say "ok": false) or
// a redirect (302).
QFuture<Outcome> setUserProfileInfo(ProfileApi& api, const QJsonObject& body, const QString& memberId);

// POST member/{id}/update-img: the file as the part "img" (named by its base name), else the
// field "delete" = "YES" when removed, else an empty form. Accepted 200 only.
QFuture<Outcome> setUserProfileIcon(ProfileApi& api, const QString& file, bool removed, const QString& memberId);
// The same for the background picture, POST member/{id}/update-background.
QFuture<Outcome> setBackGroundUserProfileIcon(ProfileApi& api, const QString& file, bool removed,
                                              const QString& memberId);

// The password change's answer: "ok" and, when not ok, "msg_ar" and "msg_en". transportError is
// set (and the map empty) when no answer came at all; unreadable when a 200 or 403 carried no JSON
// object.
struct PasswordAnswer {
    QJsonObject body;
    QString transportError;
    bool unreadable = false;
};
// POST member/{id}/update-password with "old_password", "new_password" and "code": the server's
// own answer for 200 and 403, the fixed failure answer for any other status.
QFuture<PasswordAnswer> setUserProfilePass(ProfileApi& api, const QJsonObject& body, const QString& memberId);

inline const QString kPasswordErrorAr = QStringLiteral("حدث خطأ أثناء تغيير كلمة المرور");
inline const QString kPasswordErrorEn = QStringLiteral("Error changing password");

} // namespace ProfileApiService
