#include "core/database/live_query.h"

namespace live_query_detail {

QObject* makeRelay(QObject* context)
{
    auto* relay = new QObject;
    if (relay->thread() != context->thread())
        relay->moveToThread(context->thread());
    return relay;
}

void disposeRelay(QObject* relay)
{
    if (!relay)
        return;
    // Deliveries still queued for it are dropped with it, or see their listener gone.
    if (relay->thread() == QThread::currentThread())
        delete relay;
    else
        relay->deleteLater();
}

bool tableMatches(const QString& watched, const QString& changed)
{
    return watched.compare(changed, Qt::CaseInsensitive) == 0;
}

} // namespace live_query_detail
