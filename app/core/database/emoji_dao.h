#pragma once
// Access to "Emoji": the user's favourite emoji with their use counts.

#include "core/database/emoji.h"
#include "core/database/live_query.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <memory>

class SqliteConnection;

class EmojiDao {
public:
    explicit EmojiDao(std::shared_ptr<SqliteConnection> connection);

    LiveQuery<QList<Emoji>> getFavEmojis() const;
    // Fails with the database's constraint error when the name is already stored.
    QFuture<VoidResult> insertEmoji(const Emoji& emoji) const;
    QFuture<VoidResult> deleteEmoji(const Emoji& emoji) const;

private:
    std::shared_ptr<SqliteConnection> m_connection;
};
