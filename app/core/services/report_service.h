#pragma once
// Sends a content report, with optional pictures, to the backend's report endpoint.

#include "core/functions/result.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

// A picked file with its content already in memory.
struct PickedFile {
    QString name;
    QByteArray bytes;
};

class ReportService {
public:
    static constexpr int kTimeoutMs = 90000;
    static inline const QString kFailureText = QStringLiteral("تعذر إرسال البلاغ، حاول مجدداً");

    // A multipart POST to <REST base>/global/report with the header "token": one text part per
    // field whose value is present and not empty as text, one "images" part per file. Succeeds on
    // status 200 with "ok" true; otherwise fails with the answer's "message" or kFailureText, or
    // with the transport error. timeoutMs bounds the whole exchange.
    static QFuture<VoidResult> send(const QVariantMap& fields, const QList<PickedFile>& files, const QString& token,
                                    int timeoutMs = kTimeoutMs);
};
