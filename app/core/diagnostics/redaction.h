#pragma once
// The one place that keeps secrets out of what leaves the program: the diagnostics log and the
// developer console both go through these, so a password, token or room password never shows.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace redaction {

// What a secret value is replaced with.
inline QString redactedText() { return QStringLiteral("<redacted>"); }

// A key whose value is a secret: lower-cased it contains "password", "token", "secret",
// "signature" or "authorization", or it is "key", "rp", "fp", "mp" (room, forum and meeting
// passwords) or "up" (the account password of a saved account).
bool isSensitiveKey(const QString& key);

// Secrets inside free text: the values of sensitive keys written as key=value (a printed query),
// "key": value (JSON) or key: value (a printed map or header) become "<redacted>".
QString redactText(const QString& text);

// A value made fit to send: nesting beyond 6 levels becomes "<max-depth>", texts are cut to
// 2000 characters (plus "...") and redacted, maps get text keys with sensitive values redacted,
// lists keep their first 60 items, anything else becomes its text form.
QVariant safeValue(const QVariant& value, int depth = 0);

} // namespace redaction
