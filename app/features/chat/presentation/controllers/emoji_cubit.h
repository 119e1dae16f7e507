#pragma once
// The emoji panel's holder: the server's catalogue as pages (one per category, then the
// favourites page), the favourites from the local database and the shown page. Tapping an emoji
// appends ":" code "." to the message input.

#include "cubit.h"
#include "emoji_state.h"
#include "emoji_text_target.h"

#include "core/database/emoji.h"
#include "core/functions/result.h"
#include "features/chat/data/models/emoji_model.h"
#include "features/chat/domain/use_cases/get_emojis_use_case.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;

class EmojiCubit : public Cubit<EmojiState> {
public:
    static constexpr int kStartPage = 4;
    static constexpr int kPageAnimationMs = 200;

    using DatabaseOpener = std::function<QFuture<Result<std::shared_ptr<AppDatabase>>>()>;

    // The opener defaults to AppDatabaseFactory::databaseBuilder().build().
    explicit EmojiCubit(GetEmojisUseCase getEmojis, DatabaseOpener openDatabase = {}, QObject* parent = nullptr);

    // Opens the local database, empties the catalogue and starts the catalogue fetch without
    // waiting for it. The returned future ends when the database is open.
    QFuture<void> loadEmoji();
    // Fetches the catalogue and builds the pages; GetEmojisFailure leaves them as they are.
    QFuture<void> fetchEmojisFromBE();
    // Replaces the favourites with the rows of "Emoji" in the order read; emits FavEmojiLoaded.
    QFuture<void> loadFavEmoji();
    // Shows another page; the pager follows in kPageAnimationMs.
    void updateNumber(int page);

    // Appends ":" code "." at the end of the input and puts the caret after it. The code is the
    // emoji's name, or else the code of a favourite's stored path (codeFromStoredPath); no code
    // leaves the input as it is. closeDrawer, when given, runs afterwards.
    void putEmojiInTextField(const std::function<void()>& closeDrawer, EmojiTextTarget& input,
                             const std::optional<EmojiModel>& emoji,
                             const std::optional<QString>& allName = std::nullopt) const;
    // The code of a stored picture path: the catalogue entry with that path, else the file name
    // before its first "."; a path without "/" gives none.
    std::optional<QString> codeFromStoredPath(const QString& allName) const;

    // Counts one use of the emoji in the favourites, then reloads them.
    QFuture<void> putEmojiInDb(const QString& path);

    // The picture address of an emoji path: the REST base, "/" and the path.
    static QString pictureUrl(const QString& path);
    // Columns of a page's grid: 6 for category "5", 8 otherwise (favourites included).
    static int columnsFor(const QList<EmojiModel>& page);

    // The favourites page is always the last page, whatever number of categories came.
    int favouritesPage() const { return emojiPages.isEmpty() ? -1 : int(emojiPages.size()) - 1; }
    int categoryCount() const { return emojiPages.isEmpty() ? 0 : int(emojiPages.size()) - 1; }

    int currentPage = kStartPage;
    std::shared_ptr<AppDatabase> appDatabase;
    QList<QList<EmojiModel>> emojiPages; // the categories, then one empty page for the favourites
    QList<Emoji> favEmojis;

private:
    QFuture<Result<QList<Emoji>>> readFavEmojis();

    GetEmojisUseCase m_getEmojis;
    DatabaseOpener m_openDatabase;
};
