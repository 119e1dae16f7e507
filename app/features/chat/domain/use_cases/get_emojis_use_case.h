#pragma once
// The server's emoji catalogue, for the emoji panel; a failure is also written to the console.

#include "core/functions/result.h"
#include "features/chat/data/models/emoji_response.h"
#include "features/chat/data/remote/chat_fetcher.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <memory>

class GetEmojisUseCase {
public:
    explicit GetEmojisUseCase(std::shared_ptr<ChatFetcher> fetcher) : m_fetcher(std::move(fetcher)) {}

    QFuture<Result<QList<EmojiResponse>>> operator()() const;

private:
    std::shared_ptr<ChatFetcher> m_fetcher;
};
