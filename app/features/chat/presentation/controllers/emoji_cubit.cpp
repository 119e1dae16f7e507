#include "emoji_cubit.h"

#include "core/constants/api_url.h"
#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/emoji_dao.h"
#include "core/functions/console.h"
#include "core/functions/url_join.h"

#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <algorithm>

namespace {

template <typename T>
QFuture<T> readyFuture(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

QFuture<void> readyVoid()
{
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

} // namespace

EmojiCubit::EmojiCubit(GetEmojisUseCase getEmojis, DatabaseOpener openDatabase, QObject* parent)
    : Cubit(EmojiInitial{}, parent), m_getEmojis(std::move(getEmojis)), m_openDatabase(std::move(openDatabase))
{
    if (!m_openDatabase)
        m_openDatabase = [] { return AppDatabaseFactory::databaseBuilder().build(); };
}

QFuture<void> EmojiCubit::loadEmoji()
{
    QPointer<EmojiCubit> self(this);
    return m_openDatabase().then(this, [self](const Result<std::shared_ptr<AppDatabase>>& opened) {
        if (!self)
            return;
        if (opened.isFailure())
            consolePrint(QStringLiteral("error opening the emoji favourites: ") + opened.error());
        else
            self->appDatabase = opened.value();
        self->emojiPages.clear();
        self->fetchEmojisFromBE();
    });
}

QFuture<void> EmojiCubit::fetchEmojisFromBE()
{
    QPointer<EmojiCubit> self(this);
    return m_getEmojis().then(this, [self](const Result<QList<EmojiResponse>>& fetched) {
        if (!self)
            return;
        if (fetched.isFailure()) {
            self->emitState(GetEmojisFailure{});
            return;
        }
        // Groups keep the server's order inside; groups are ordered by name, greatest first.
        QList<QList<EmojiModel>> groups;
        for (const EmojiResponse& response : fetched.value()) {
            const EmojiModel model = EmojiModel::fromResponse(response);
            auto group = std::find_if(groups.begin(), groups.end(), [&](const QList<EmojiModel>& g) {
                return g.first().emojiGroup == model.emojiGroup;
            });
            if (group == groups.end())
                groups.append(QList<EmojiModel>{model});
            else
                group->append(model);
        }
        std::stable_sort(groups.begin(), groups.end(), [](const QList<EmojiModel>& a, const QList<EmojiModel>& b) {
            return QString::compare(a.first().emojiGroup, b.first().emojiGroup, Qt::CaseSensitive) > 0;
        });
        const int categories = int(groups.size());
        groups.append(QList<EmojiModel>{}); // the favourites page, always last
        self->emojiPages = groups;
        // The pager opens on the category whose name sorts first (page 4 of five categories).
        self->currentPage = categories > 0 ? categories - 1 : 0;
        self->emitState(EmojiLoadingSuccess{});
    });
}

QFuture<Result<QList<Emoji>>> EmojiCubit::readFavEmojis()
{
    using R = Result<QList<Emoji>>;
    if (!appDatabase)
        return readyFuture(R::failure(QStringLiteral("the local database is not open")));
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    auto subscription = std::make_shared<LiveQuerySubscription>();
    auto done = std::make_shared<bool>(false);
    QPointer<EmojiCubit> self(this);
    *subscription = appDatabase->emojiDao().getFavEmojis().listen(this, [self, promise, subscription, done](const R& rows) {
        if (*done)
            return;
        *done = true;
        promise->addResult(rows);
        promise->finish();
        // Only the first answer is wanted; the relay that delivers it cannot be released inside
        // its own delivery.
        if (self)
            QMetaObject::invokeMethod(self, [subscription] { subscription->cancel(); }, Qt::QueuedConnection);
    });
    return promise->future();
}

QFuture<void> EmojiCubit::loadFavEmoji()
{
    QPointer<EmojiCubit> self(this);
    return readFavEmojis().then(this, [self](const Result<QList<Emoji>>& rows) {
        if (!self)
            return;
        if (rows.isFailure()) {
            consolePrint(QStringLiteral("error loading the favourite emoji: ") + rows.error());
            self->favEmojis.clear();
        } else {
            self->favEmojis = rows.value();
        }
        self->emitState(FavEmojiLoaded{});
    });
}

void EmojiCubit::updateNumber(int page)
{
    currentPage = page;
    emitState(UpdateCurrentPage{});
}

std::optional<QString> EmojiCubit::codeFromStoredPath(const QString& allName) const
{
    if (!allName.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QList<EmojiModel>& page : emojiPages) {
        for (const EmojiModel& emoji : page) {
            if (emoji.emojiExt == allName)
                return emoji.emojiName;
        }
    }
    // Not in the catalogue: the file name stands for the code.
    const QString file = allName.section(QLatin1Char('/'), -1);
    const QString code = file.section(QLatin1Char('.'), 0, 0);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

void EmojiCubit::putEmojiInTextField(const std::function<void()>& closeDrawer, EmojiTextTarget& input,
                                     const std::optional<EmojiModel>& emoji,
                                     const std::optional<QString>& allName) const
{
    std::optional<QString> code;
    if (emoji)
        code = emoji->emojiName;
    else if (allName)
        code = codeFromStoredPath(*allName);
    if (!code)
        return;
    const QString text = input.text() + QLatin1Char(':') + *code + QLatin1Char('.');
    input.setText(text);
    input.setCursorPosition(int(text.size()));
    if (closeDrawer)
        closeDrawer();
}

QFuture<void> EmojiCubit::putEmojiInDb(const QString& path)
{
    QPointer<EmojiCubit> self(this);
    return readFavEmojis()
        .then(this, [self, path](const Result<QList<Emoji>>& rows) {
            if (!self)
                return readyVoid();
            if (rows.isFailure() || !self->appDatabase) {
                consolePrint(QStringLiteral("error counting a favourite emoji: ")
                             + (rows.isFailure() ? rows.error() : QStringLiteral("the local database is not open")));
                return self->loadFavEmoji();
            }
            EmojiDao& dao = self->appDatabase->emojiDao();
            const auto found = std::find_if(rows.value().cbegin(), rows.value().cend(),
                                            [&](const Emoji& e) { return e.name == path; });
            // Issued without waiting: the database runs them in order, before the reload below.
            if (found != rows.value().cend()) {
                dao.deleteEmoji(*found);
                dao.insertEmoji(Emoji{path, found->order + 1});
            } else {
                dao.insertEmoji(Emoji{path, 0});
            }
            return self->loadFavEmoji();
        })
        .unwrap();
}

QString EmojiCubit::pictureUrl(const QString& path)
{
    return urlJoin(QUrl(ApiUrl::restBase()), path).toString();
}

int EmojiCubit::columnsFor(const QList<EmojiModel>& page)
{
    return !page.isEmpty() && page.first().emojiGroup == QLatin1String("5") ? 6 : 8;
}
