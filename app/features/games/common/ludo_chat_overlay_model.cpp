/*
 * Turns new rows of a room's chat list into short-lived name and text entries for a view. A 500 ms
 * poll, joined by the source's stateChanged() signal if it has one at start, compares the row
 * count with the last one seen and converts what was added. Each new entry shows the panel and
 * restarts the hide timer. When that timer ends only the shown flag drops; the entries stay until
 * the view reports through fadeOutFinished(), so the text remains readable while it fades.
 */
#include "features/games/common/ludo_chat_overlay_model.h"

#include "core/constants/api_url.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/message_text_pieces.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/emoji_image_provider.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/root/root_providers.h"

namespace {

// Notices whose text carries the sender's name on its first line.
bool namedInText(const QString& type)
{
    static const QStringList types = {
        QStringLiteral("public-msg"),     QStringLiteral("like-msg"),         QStringLiteral("gift-msg"),
        QStringLiteral("view-msg"),       QStringLiteral("moment-msg"),       QStringLiteral("moment-published-msg"),
        QStringLiteral("moment-like-msg"), QStringLiteral("new-comment")};
    return types.contains(type);
}

QString escaped(QStringView text)
{
    // Escaping comes before the line breaks are replaced; the other way round the inserted br tags
    // would be escaped too and appear as text.
    return text.toString().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

LudoChatOverlayModel::LudoChatOverlayModel(QObject* parent) : QAbstractListModel(parent)
{
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, &LudoChatOverlayModel::checkForNewMessages);
    m_hide.setSingleShot(true);
    // The quiet time is over: the view fades the panel out and then reports back.
    connect(&m_hide, &QTimer::timeout, this, [this] { setShown(false); });
}

LudoChatOverlayModel::~LudoChatOverlayModel() = default;

int LudoChatOverlayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LudoChatOverlayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& e = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return e.name;
    case TextRole:
        return e.text;
    case RichTextRole: {
        const QString body = richText(e.text, [this](const QString& name) { return emojiPath(name); });
        // The body is already HTML, so only the name is escaped here. Both values go into one
        // arg() call because chained calls would treat a "%2" inside a name as a placeholder.
        return e.name.isEmpty() ? body : QStringLiteral("<b>%1</b>&nbsp;&nbsp;%2").arg(escaped(e.name), body);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LudoChatOverlayModel::roleNames() const
{
    return {{NameRole, "name"}, {TextRole, "text"}, {RichTextRole, "richText"}};
}

void LudoChatOverlayModel::setIsMeeting(bool isMeeting)
{
    if (isMeeting == m_isMeeting)
        return;
    m_isMeeting = isMeeting;
    emit variantChanged();
}

void LudoChatOverlayModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit variantChanged();
}

void LudoChatOverlayModel::setChatBloc(ChatBloc* bloc)
{
    if (!bloc) {
        setSource(nullptr, {});
        return;
    }
    // The controller of the room the game was opened from keeps that room's rows, the meeting's
    // controller the meeting's.
    setSource(bloc, [bloc] { return &bloc->listRoomMsg; });
}

void LudoChatOverlayModel::setSource(QObject* owner, std::function<const QList<HomeModel>*()> rows)
{
    m_owner = owner;
    m_rows = std::move(rows);
}

void LudoChatOverlayModel::componentComplete() { start(); }

// Works once: the flag keeps a second call from connecting the signal twice or moving the
// baseline. A source set beforehand is kept, otherwise the current room's is taken.
void LudoChatOverlayModel::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_owner)
        setChatBloc(RoomContext::current());
    // Nothing said before the overlay appeared is shown.
    const auto* list = rows();
    // Without a list the baseline is 0, so rows in a list that turns up later count as new.
    m_lastSeenCount = list ? list->size() : 0;
    // The owner is known only as a QObject, so the signal is looked up by name at run time; a
    // source lacking it is served by the poll alone.
    if (m_owner && m_owner->metaObject()->indexOfSignal("stateChanged()") >= 0)
        connect(m_owner, SIGNAL(stateChanged()), this, SLOT(checkForNewMessages()));
    m_poll.start();
}

const QList<HomeModel>* LudoChatOverlayModel::rows() const
{
    return m_owner && m_rows ? m_rows() : nullptr;
}

void LudoChatOverlayModel::checkForNewMessages()
{
    const auto* list = rows();
    const qsizetype n = list ? list->size() : 0;
    // A cleared or shortened list starts the count again.
    if (n < m_lastSeenCount)
        m_lastSeenCount = n;
    // For example, with 10 rows seen and the list cut to 4, the count drops to 4 and nothing is
    // added; growth to 6 then adds rows 4 and 5.
    if (n == m_lastSeenCount)
        return;
    const qsizetype from = m_lastSeenCount;
    // Moved forward before the loop, because add() emits signals and a check started from one of
    // them must not add the same rows again.
    m_lastSeenCount = n;
    for (qsizetype i = from; i < n; ++i) {
        if (const auto entry = entryFor(list->at(i)))
            add(*entry);
    }
}

// Chat messages and get-in-and-get-out notices give an entry; other rows give none, yet the caller
// still counts them as seen.
std::optional<LudoChatOverlayModel::Entry> LudoChatOverlayModel::entryFor(const HomeModel& row)
{
    Entry e;
    if (row.message) {
        e.name = row.message->name;
        e.text = row.message->msg.msg;
    } else if (row.view.value(row_view::kKind).toString() == row_view::kGetInAndGetOut) {
        const QString type = row.view.value(QStringLiteral("type")).toString();
        const QString msg = row.view.value(QStringLiteral("text")).toString();
        e.name = row.view.value(QStringLiteral("name")).toString();
        if (namedInText(type)) {
            const QStringList parts = msg.split(QLatin1Char('\n'));
            // The first line replaces the row's own name: "A\nB\nC" gives name "A" and text
            // "B\nC", while a lone "A" gives no name and the text "A".
            e.name = parts.size() >= 2 ? parts.first() : QString();
            e.text = parts.size() >= 2 ? parts.mid(1).join(QLatin1Char('\n')) : msg;
        } else if (type == QLatin1String("new-user") || type == QLatin1String("newUser")) {
            e.text = QStringLiteral("انضم للغرفة");
        } else if (type == QLatin1String("dis-user") || type == QLatin1String("disUser")) {
            e.text = QStringLiteral("غادر الغرفة");
        } else if (type == QLatin1String("ludo-room-created")) {
            e.text = QStringLiteral("قام بإنشاء غرفة لودو");
        } else if (type == QLatin1String("billiards-room-created")) {
            e.text = QStringLiteral("أنشأ مباراة بلياردو داخل الغرفة");
        } else {
            e.text = msg;
        }
    } else {
        return std::nullopt;
    }
    if (e.name.isEmpty() && e.text.isEmpty())
        return std::nullopt;
    return e;
}

void LudoChatOverlayModel::add(const Entry& entry)
{
    const int at = int(m_entries.size());
    beginInsertRows({}, at, at);
    m_entries.append(entry);
    endInsertRows();
    // The oldest entries go once the limit is passed. The insertion is finished first, since each
    // begin and end pair must match the list at that moment; the last removed index is inclusive,
    // hence the minus one.
    const qsizetype extra = m_entries.size() - maxMessages();
    if (extra > 0) {
        beginRemoveRows({}, 0, int(extra) - 1);
        m_entries.remove(0, extra);
        endRemoveRows();
    }
    setShown(true);
    // Starting a running timer restarts it, so the delay counts from the latest entry.
    m_hide.start(hideDelayMs());
}

void LudoChatOverlayModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void LudoChatOverlayModel::fadeOutFinished()
{
    // An entry that came during the fade-out brought the panel back: nothing is cleared.
    if (m_shown || m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

// The first emoji with this name wins; an empty result makes richText() leave the code as written.
QString LudoChatOverlayModel::emojiPath(const QString& name) const
{
    const auto cubit = RootProviders::instance().get<EmojiCubit>();
    if (!cubit)
        return {};
    for (const auto& group : cubit->emojiPages) {
        for (const EmojiModel& emoji : group) {
            if (emoji.emojiName == name)
                return emoji.emojiExt;
        }
    }
    return {};
}

QString LudoChatOverlayModel::richText(const QString& text, const std::function<QString(const QString&)>& lookup)
{
    QString out;
    qsizetype done = 0;
    for (const auto& range : message_text::emojiCodes(text)) {
        // The range includes one delimiter at each end and its end is exclusive: 3 to 10 gives the
        // five characters from 4 to 8.
        const QString code = text.mid(range.start + 1, range.end - range.start - 2);
        const QString path = lookup ? lookup(code) : QString();
        const QString url = path.isEmpty() ? QString() : ApiUrl::remoteMediaUrl(path);
        if (url.isEmpty())
            continue; // stays text, written out with what follows
        // Since a skipped code leaves done alone, an unknown code at 2 to 5 followed by a known
        // one at 8 to 11 puts characters 0 to 7 out as one escaped piece before the picture.
        out += escaped(QStringView(text).mid(done, range.start - done));
        // Only the part after the last slash is the key, so "a/b" gives "b" and a code without a
        // slash is used whole.
        const QString key = code.section(QLatin1Char('/'), -1);
        out += QStringLiteral("<img src=\"%1\" width=\"24\" height=\"24\" align=\"middle\">")
                   .arg(EmojiImageProvider::sourceFor(key, url).toString(QUrl::FullyEncoded).toHtmlEscaped());
        done = range.end;
    }
    out += escaped(QStringView(text).mid(done));
    return out;
}
