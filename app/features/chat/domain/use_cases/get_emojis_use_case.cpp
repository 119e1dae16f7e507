/*
 * Asks the fetcher for the emojis, prints the error text of a failure and passes the result on
 * unchanged to the caller.
 */
#include "features/chat/domain/use_cases/get_emojis_use_case.h"

#include "core/functions/console.h"

QFuture<Result<QList<EmojiResponse>>> GetEmojisUseCase::operator()() const
{
    return m_fetcher->getEmojis().then([](const Result<QList<EmojiResponse>>& result) {
        if (result.isFailure())
            consolePrint(QStringLiteral("error load emojis: ") + result.error());
        return result;
    });
}
