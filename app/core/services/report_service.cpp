#include "core/services/report_service.h"

#include "core/constants/api_url.h"
#include "core/functions/json_read.h"

#include "http_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <memory>

namespace {

VoidResult readAnswer(const HttpResponse& response)
{
    if (response.status == 0)
        return VoidResult::failure(response.error.isEmpty() ? ReportService::kFailureText : response.error);
    const QJsonObject body = json::parseObject(response.body);
    if (response.status == 200 && body.value(QStringLiteral("ok")) == QJsonValue(true))
        return VoidResult::success({});
    const QString message = json::toString(body.value(QStringLiteral("message")));
    return VoidResult::failure(message.isEmpty() ? ReportService::kFailureText : message);
}

} // namespace

QFuture<VoidResult> ReportService::send(const QVariantMap& fields, const QList<PickedFile>& files,
                                        const QString& token, int timeoutMs)
{
    QList<HttpMultipartField> parts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.value().isNull())
            continue;
        const QString text = it.value().toString();
        if (text.isEmpty())
            continue;
        parts.append({it.key(), text.toUtf8(), {}, {}});
    }
    for (const PickedFile& file : files)
        parts.append({QStringLiteral("images"), file.bytes, file.name, QByteArray("application/octet-stream")});

    HttpRequest request = HttpRequest::post(ApiUrl::endpoint(QStringLiteral("/global/report")));
    request.header("token", token.toUtf8());
    request.parts(std::move(parts));
    request.connectTimeoutMs = timeoutMs;
    request.readTimeoutMs = timeoutMs;

    // A client of its own, closed when the report is over, whichever way it ends.
    auto* client = new HttpClient;
    auto promise = std::make_shared<QPromise<VoidResult>>();
    promise->start();
    auto finish = [client, promise](const VoidResult& result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(result);
        promise->finish();
        client->deleteLater(); // aborts a request still under way
    };

    // The client's own limits restart on every chunk; this one bounds the whole exchange.
    auto* deadline = new QTimer(client);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, client, [finish, timeoutMs] {
        finish(VoidResult::failure(QStringLiteral("The report was not answered within %1 s").arg(timeoutMs / 1000.0)));
    });
    deadline->start(timeoutMs);

    client->send(std::move(request)).then(client, [finish](const HttpResponse& response) {
        finish(readAnswer(response));
    });
    return promise->future();
}
