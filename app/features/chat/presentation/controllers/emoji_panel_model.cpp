/*
 * Mirrors the state of EmojiCubit into list models for QML and sends taps back to it. Every state
 * change runs rebuild(), which replaces the pages after a catalogue load, refills the favourites
 * grid after a favourites load and otherwise just moves the current page. EmojiPanelModel owns one
 * EmojiPagesModel for its whole life, while the grids inside it are replaced with the pages. Taps
 * and swipes don't edit these models directly; they call the cubit, and the views follow when its
 * state changes.
 */
#include "emoji_panel_model.h"

#include "emoji_image_provider.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/services/emoji_cache_manager.h"
#include "core/widgets/assets.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>

#include <exception>

namespace {

// The composer's text item seen through its "text" and "cursorPosition" properties.
class QObjectTextTarget : public EmojiTextTarget {
public:
    // Keeps a bare pointer, so a target must not outlive the item. tapEmoji() creates one on its
    // stack for a single call.
    explicit QObjectTextTarget(QObject* item) : m_item(item) {}
    QString text() const override { return m_item->property("text").toString(); }
    void setText(const QString& text) override { m_item->setProperty("text", text); }
    void setCursorPosition(int position) override
    {
        // Looked up first because not every text item has deselect(), and invoking a missing
        // method logs a warning.
        if (m_item->metaObject()->indexOfMethod("deselect()") >= 0)
            QMetaObject::invokeMethod(m_item, "deselect");
        m_item->setProperty("cursorPosition", position);
    }

private:
    QObject* m_item;
};

} // namespace

// --- EmojiGridModel ---

void EmojiGridModel::setEntries(QList<Entry> entries)
{
    // Compared before the move below, which replaces the old list.
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (countChanges)
        emit countChanged();
    // Copied by value, so a later setEntries() can't change the list under the pending timer.
    // mid() simply returns fewer entries when the page has under 20.
    QList<Entry> first = m_entries.mid(0, kPreloadCount);
    // Runs once control is back in the event loop, so filling many pages in a row isn't held up by
    // cache work. With this model as context, the call is dropped if the grid is deleted first.
    QTimer::singleShot(0, this, [first] {
        EmojiCacheManager& cache = EmojiCacheManager::instance();
        for (const Entry& e : first) {
            // The returned future is ignored on purpose: the aim is to start the load early, and
            // the image provider asks the cache again when a picture is shown.
            if (!cache.getCachedStaticEmoji(e.cacheKey))
                cache.getOrLoadStaticEmoji(e.cacheKey, EmojiCubit::pictureUrl(e.path));
        }
    });
}

int EmojiGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant EmojiGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& e = m_entries.at(index.row());
    switch (role) {
    case CodeRole:
        return e.code;
    case SourceRole:
        return e.source;
    case PathRole:
        return e.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> EmojiGridModel::roleNames() const
{
    return {{CodeRole, "code"}, {SourceRole, "source"}, {PathRole, "path"}};
}

// --- EmojiPagesModel ---

void EmojiPagesModel::setPages(const QList<Page>& pages, int currentPage)
{
    const bool countChanges = pages.size() != m_pages.size();
    beginResetModel();
    // The old grids are released after the reset, when the views have let go of the old rows, and
    // through deleteLater() because QML may still be evaluating bindings on them. The new pages
    // must therefore bring new grids; one reused from the old list would be deleted here.
    const QList<Page> old = m_pages;
    m_pages = pages;
    m_current = currentPage;
    endResetModel();
    for (const Page& p : old) {
        if (p.emojis)
            p.emojis->deleteLater();
    }
    if (countChanges)
        emit countChanged();
}

void EmojiPagesModel::setCurrentPage(int currentPage)
{
    if (currentPage == m_current)
        return;
    const int before = m_current;
    m_current = currentPage;
    // Both the tab losing the mark and the one gaining it must repaint: going from 2 to 5 signals
    // rows 2 and 5. The initial -1, or a page beyond the list, has no row to signal.
    for (int row : {before, currentPage}) {
        if (row >= 0 && row < m_pages.size())
            emit dataChanged(index(row), index(row), {IsCurrentRole});
    }
}

int EmojiPagesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant EmojiPagesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Page& p = m_pages.at(index.row());
    switch (role) {
    case PageIndexRole:
        return index.row();
    case TabSourceRole:
        return p.tabSource;
    case IsCurrentRole:
        return index.row() == m_current;
    case IsFavouritesRole:
        return p.favourites;
    case ColumnsRole:
        return p.columns;
    case EmojisRole:
        return QVariant::fromValue<QObject*>(p.emojis);
    default:
        return {};
    }
}

QHash<int, QByteArray> EmojiPagesModel::roleNames() const
{
    return {{PageIndexRole, "pageIndex"}, {TabSourceRole, "tabSource"},   {IsCurrentRole, "isCurrent"},
            {IsFavouritesRole, "isFavourites"}, {ColumnsRole, "columns"}, {EmojisRole, "emojis"}};
}

// --- EmojiPanelModel ---

EmojiPanelModel::EmojiPanelModel(QObject* parent) : QObject(parent), m_pages(new EmojiPagesModel(this)) {}

EmojiPanelModel::EmojiPanelModel(std::shared_ptr<EmojiCubit> cubit, QObject* parent)
    : QObject(parent), m_cubit(std::move(cubit)), m_pages(new EmojiPagesModel(this))
{
    attach();
}

EmojiPanelModel::~EmojiPanelModel()
{
    // The cubit is shared and can outlive this panel, so the link is cut before any member is
    // destroyed.
    QObject::disconnect(m_stateConnection);
}

void EmojiPanelModel::componentComplete()
{
    EmojiImageProvider::installOn(qmlEngine(this));
    // A cubit given to the constructor is already attached; attaching again would run rebuild()
    // twice for each state.
    if (m_cubit)
        return;
    try {
        m_cubit = appServiceLocator().get<EmojiCubit>();
    } catch (const std::exception& e) {
        // The panel then stays usable but empty: shown() is false, favouritesPage() is -1 and taps
        // do nothing.
        consolePrint(QStringLiteral("The emoji panel has no EmojiCubit: ") + QString::fromUtf8(e.what()));
        return;
    }
    attach();
}

void EmojiPanelModel::attach()
{
    // Needs a non-null m_cubit. The rebuild that follows picks up whatever state the cubit reached
    // before this connection existed.
    m_stateConnection = QObject::connect(m_cubit.get(), &BlocBase::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

bool EmojiPanelModel::shown() const
{
    if (!m_cubit)
        return false;
    const EmojiState& s = m_cubit->state();
    return std::holds_alternative<EmojiLoadingSuccess>(s) || std::holds_alternative<FavEmojiLoaded>(s)
           || std::holds_alternative<UpdateCurrentPage>(s);
}

int EmojiPanelModel::currentPage() const { return m_cubit ? m_cubit->currentPage : 0; }

int EmojiPanelModel::favouritesPage() const { return m_cubit ? m_cubit->favouritesPage() : -1; }

void EmojiPanelModel::setTextInput(QObject* input)
{
    if (m_textInput == input)
        return;
    m_textInput = input;
    emit textInputChanged();
}

// Works in three steps whose order matters: build the pages if needed, put the favourites into
// their grid, then set the current page. The notify signals come last, so bindings that read the
// models during them see the finished result.
void EmojiPanelModel::rebuild()
{
    if (!m_cubit)
        return;
    const EmojiState& s = m_cubit->state();
    // A panel created late may find the cubit already past EmojiLoadingSuccess, for instance in
    // UpdateCurrentPage. The differing page count then triggers the build that it missed.
    const bool pagesDiffer = m_pages->pages().size() != m_cubit->emojiPages.size();
    if (std::holds_alternative<EmojiLoadingSuccess>(s) || pagesDiffer) {
        QList<EmojiPagesModel::Page> pages;
        const int favourites = m_cubit->favouritesPage();
        for (int i = 0; i < m_cubit->emojiPages.size(); ++i) {
            const QList<EmojiModel>& catalogue = m_cubit->emojiPages.at(i);
            EmojiPagesModel::Page page;
            page.favourites = i == favourites;
            page.columns = page.favourites ? 8 : EmojiCubit::columnsFor(catalogue);
            // Parented to the pages model, which frees it at the latest with itself; setPages()
            // frees it sooner when the pages are replaced.
            page.emojis = new EmojiGridModel(m_pages);
            if (page.favourites) {
                page.tabSource = Assets::url(kClockIcon);
            } else if (!catalogue.isEmpty()) {
                const EmojiModel& first = catalogue.first();
                page.tabSource = EmojiImageProvider::sourceFor(first.emojiName, EmojiCubit::pictureUrl(first.emojiExt));
            }
            QList<EmojiGridModel::Entry> entries;
            for (const EmojiModel& e : catalogue)
                entries.append({e.emojiName, e.emojiName, e.emojiExt,
                                EmojiImageProvider::sourceFor(e.emojiName, EmojiCubit::pictureUrl(e.emojiExt))});
            page.emojis->setEntries(entries);
            pages.append(page);
        }
        m_pages->setPages(pages, m_cubit->currentPage);
    }
    // After a full load this overwrites what the loop above put in the favourites grid. After
    // FavEmojiLoaded alone the existing grid is refilled in place, so the other pages and their
    // views are left untouched. A favourite's name serves as code, cache key and picture path at
    // once.
    if (std::holds_alternative<FavEmojiLoaded>(s) || std::holds_alternative<EmojiLoadingSuccess>(s)) {
        const int favourites = m_cubit->favouritesPage();
        if (favourites >= 0 && favourites < m_pages->pages().size()) {
            QList<EmojiGridModel::Entry> entries;
            for (const Emoji& fav : m_cubit->favEmojis)
                entries.append({fav.name, fav.name, fav.name,
                                EmojiImageProvider::sourceFor(fav.name, EmojiCubit::pictureUrl(fav.name))});
            m_pages->pages().at(favourites).emojis->setEntries(entries);
        }
    }
    m_pages->setCurrentPage(m_cubit->currentPage);
    emit changed();
    emit currentPageChanged();
}

void EmojiPanelModel::selectTab(int page)
{
    if (!m_cubit)
        return;
    m_cubit->updateNumber(page);
    if (page == m_cubit->favouritesPage())
        m_cubit->loadFavEmoji();
}

void EmojiPanelModel::swipedTo(int page)
{
    // A pager that settles on the page already current, as after a tab tap moved it, sends nothing
    // back.
    if (m_cubit && page != m_cubit->currentPage)
        m_cubit->updateNumber(page);
}

void EmojiPanelModel::tapEmoji(int page, int index)
{
    // Both indexes come from QML and may refer to rows from before a rebuild, so they are checked
    // against the present models.
    if (!m_cubit || page < 0 || page >= m_pages->pages().size())
        return;
    const EmojiGridModel* grid = m_pages->pages().at(page).emojis;
    if (!grid || index < 0 || index >= grid->entries().size())
        return;
    emit userIsTyping();
    // The input may be unset or already destroyed, which QPointer reports as null. A catalogue tap
    // is still passed to putEmojiInDb() then; just the text insertion is skipped.
    std::optional<QObjectTextTarget> input;
    if (m_textInput)
        input.emplace(m_textInput);
    // A favourite has no EmojiModel here, so its stored path is passed instead, and the tap isn't
    // passed to putEmojiInDb().
    if (page == m_cubit->favouritesPage()) {
        if (input)
            m_cubit->putEmojiInTextField({}, *input, std::nullopt, grid->entries().at(index).path);
        return;
    }
    const QList<EmojiModel>& catalogue = m_cubit->emojiPages.at(page);
    // The grid was filled from an earlier reading of the cubit's list, which may have become
    // shorter since.
    if (index >= catalogue.size())
        return;
    // A copy, so no reference into the cubit's list is held across the calls into the cubit.
    const EmojiModel emoji = catalogue.at(index);
    if (input)
        m_cubit->putEmojiInTextField({}, *input, emoji);
    m_cubit->putEmojiInDb(emoji.emojiExt);
}
