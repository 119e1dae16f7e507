#include "room_messages_model.h"

#include "core/general_info/general_info.h"
#include "core/theme/room_theme_catalog.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/emoji_image_provider.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/welcome/app_look.h"

#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

// Voice notes in the rows play through the voice player module; whoever loads the rows gets it.
Q_IMPORT_QML_PLUGIN(Morvex_VoicePlayerPlugin)

#include <algorithm>

namespace {

// Equal rows; a row passed on unchanged shares its view with the held one, which is then not
// compared field by field.
bool sameRow(const HomeModel& a, const HomeModel& b)
{
    if (a.view.isSharedWith(b.view) && a.message == b.message)
        return a.id == b.id && a.key == b.key && a.clientId == b.clientId;
    return a == b;
}

} // namespace

RoomMessagesModel::RoomMessagesModel(QObject* parent) : QAbstractListModel(parent) {}

RoomMessagesModel::~RoomMessagesModel()
{
    for (const auto& link : std::as_const(m_links))
        disconnect(link);
}

int RoomMessagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant RoomMessagesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageRowDisplay& row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind();
    case RowKeyRole:
        return message_rows::identity(m_records.at(index.row()));
    case RowRole:
        // Made on asking: only the rows a view shows need their map.
        return row.toMap();
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomMessagesModel::roleNames() const
{
    return {{KindRole, "kind"}, {RowKeyRole, "rowKey"}, {RowRole, "row"}};
}

void RoomMessagesModel::setChatKey(const QString& key)
{
    if (key == m_chatKey)
        return;
    m_chatKey = key;
    emit chatKeyChanged();
    if (m_started)
        start();
}

bool RoomMessagesModel::decorated() const { return context().decorated(); }

QString RoomMessagesModel::partnerName() const
{
    const RoomVariant& variant = m_bloc ? m_bloc->variant() : RoomVariant::publicRoom();
    for (const PrivateChatModel& chat : variant.privateChats().chats) {
        if (chat.key == m_chatKey)
            return PrivateChatBloc::getPartner(chat, variant).username;
    }
    return {};
}

QColor RoomMessagesModel::canvasTop() const
{
    const MessageRowContext ctx = context();
    return ctx.decorated() ? RoomThemeCatalog::presetForRoom(ctx.room).canvasTopColor() : QColor(Qt::white);
}

QColor RoomMessagesModel::canvasBottom() const
{
    const MessageRowContext ctx = context();
    return ctx.decorated() ? RoomThemeCatalog::presetForRoom(ctx.room).canvasBottomColor() : QColor(Qt::white);
}

QColor RoomMessagesModel::headerColor() const { return m_bloc ? m_bloc->background1Color : QColor(Qt::transparent); }
QColor RoomMessagesModel::headerTextColor() const { return m_bloc ? m_bloc->fontColor : QColor(Qt::black); }

QColor RoomMessagesModel::menuSurface() const { return m_bloc ? m_bloc->background2Color : QColor(Qt::white); }

void RoomMessagesModel::setChatBloc(ChatBloc* bloc) { m_bloc = bloc; }

void RoomMessagesModel::componentComplete()
{
    if (QQmlEngine* engine = qmlEngine(this))
        EmojiImageProvider::installOn(engine);
    start();
}

MessageRowContext RoomMessagesModel::context() const
{
    MessageRowContext ctx;
    // The list draws with its own room's record (the meeting's theme in the meeting window).
    const std::optional<RoomModel>& room = m_bloc ? m_bloc->variant().roomRecord(RoomSession::instance())
                                                  : RoomSession::instance().roomModel;
    ctx.room = room ? &*room : nullptr;
    if (m_bloc) {
        ctx.variant = &m_bloc->variant();
        ctx.background2Color = m_bloc->background2Color;
        ctx.mutedList = m_bloc->mutedList;
    }
    if (const auto& info = AppLook::appInfo())
        ctx.welcomeText = info->welcome_text.value_or(QString());
    ctx.fontSize = GeneralInfo::fontSize;
    ctx.emojiCubit = message_rows::emojiCatalogue();
    ctx.sharedTexts = &m_sharedTexts;
    return ctx;
}

void RoomMessagesModel::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void RoomMessagesModel::start()
{
    for (const auto& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_started = true;
    if (!m_bloc)
        m_bloc = RoomContext::current();
    if (!m_bloc) {
        applyRows({});
        return;
    }
    m_links << connect(m_bloc, &BlocBase::stateChanged, this, &RoomMessagesModel::onChatState);
    // Rows made before the emoji catalogue arrived are drawn again once it is there.
    if (const EmojiCubit* emoji = message_rows::emojiCatalogue())
        m_links << connect(emoji, &BlocBase::stateChanged, this, &RoomMessagesModel::refreshLook);
    if (m_chatKey.isEmpty()) {
        m_links << connect(m_bloc->msgsStream.get(), &RowListStream::rows, this, &RoomMessagesModel::queueRowsChange);
        applyRows(m_bloc->listRoomMsg);
        setLoaded(true);
        return;
    }
    // A private chat: its rows come from the private-chat controller's answer.
    PrivateChatBloc* privateBloc = m_bloc->privateChatBloc();
    applyRows({});
    setLoaded(false);
    if (!privateBloc)
        return;
    m_links << connect(privateBloc, &BlocBase::stateChanged, this, &RoomMessagesModel::onPrivateState);
    for (const PrivateChatModel& chat : m_bloc->variant().privateChats().chats) {
        if (chat.key != m_chatKey)
            continue;
        const std::shared_ptr<RemoteUser> own = m_bloc->ownUser();
        privateBloc->add(GetUserPrivateChatMsg{GetUserPrivateMsgModel{m_chatKey, m_bloc->requestRoomId(),
                                                                      own ? own->token : QString()},
                                               chat});
        break;
    }
}

void RoomMessagesModel::refreshLook()
{
    const MessageRowContext ctx = context();
    // Rows are rebuilt only when something they draw from the room changed.
    const QString signature = ctx.mutedList.join(QLatin1Char(',')) + QLatin1Char('|') + ctx.background2Color.name(QColor::HexArgb)
        + QLatin1Char('|') + QString::number(RoomThemeCatalog::themeIdFromRoom(ctx.room)) + QLatin1Char('|')
        + (ctx.room ? QString::number(ctx.room->allowMasterFile) : QString()) + QLatin1Char('|') + ctx.welcomeText
        + QLatin1Char('|') + QString::number(ctx.emojiCubit ? ctx.emojiCubit->emojiPages.size() : -1);
    if (signature == m_lookSignature)
        return;
    m_lookSignature = signature;
    for (int i = 0; i < m_rows.size(); ++i) {
        MessageRowDisplay built = message_rows::display(m_records.at(i), ctx);
        if (built != m_rows.at(i)) {
            m_rows[i] = std::move(built);
            emit dataChanged(index(i), index(i), {KindRole, RowRole});
        }
    }
    emit lookChanged();
}

void RoomMessagesModel::onChatState()
{
    if (!m_bloc)
        return;
    if (!m_chatKey.isEmpty()) {
        // A copy: the rows applied below may lead the controller to publish its next state.
        const ChatState state = m_bloc->state();
        const HomeModel* row = nullptr;
        bool presence = false;
        if (const auto* s = std::get_if<NewPrivateMessage>(&state))
            row = &s->row;
        else if (const auto* s = std::get_if<UserInOutMessage>(&state))
            row = &s->row, presence = true;
        if (row && row->key.value_or(QString()) == m_chatKey) {
            QList<HomeModel> rows = m_records;
            if (presence) {
                rows.append(*row);
            } else {
                auto pendingVoice = [](const HomeModel& r) {
                    return r.id.value_or(QString()).startsWith(QLatin1String("temp_voice_"));
                };
                rows.removeIf(pendingVoice);
                if (PrivateChatBloc* p = m_bloc->privateChatBloc())
                    p->pendingMsgs.removeIf(pendingVoice);
                auto same = std::find_if(rows.begin(), rows.end(),
                                         [&](const HomeModel& r) { return PrivateChatBloc::replacesRow(r, *row); });
                if (same != rows.end())
                    *same = *row;
                else
                    rows.append(*row);
            }
            applyRows(rows);
            emit scrollToEnd();
            return;
        }
    }
    // Muted marks, room theme and colours follow the controller.
    refreshLook();
}

void RoomMessagesModel::onPrivateState()
{
    PrivateChatBloc* privateBloc = m_bloc ? m_bloc->privateChatBloc() : nullptr;
    if (!privateBloc)
        return;
    const PrivateChatState state = privateBloc->state();
    if (const auto* s = std::get_if<PrivateChatMessagesState>(&state)) {
        if (s->chatKey != m_chatKey)
            return;
        applyRows(s->rows);
        setLoaded(true);
        emit scrollToEnd();
    } else if (const auto* s = std::get_if<DeletePrivateMessageSuccess>(&state)) {
        if (s->chatKey != m_chatKey)
            return;
        QList<HomeModel> rows = m_records;
        rows.removeIf([&](const HomeModel& r) { return r.id.value_or(QString()) == s->msgId; });
        applyRows(rows);
    } else if (const auto* s = std::get_if<DeleteUserPrivateChatSuccess>(&state)) {
        // Only the deleted chat's view empties; the answer names it.
        if (s->chatKey == m_chatKey)
            applyRows({});
    } else if (std::holds_alternative<UpdatePrivateChatSuccess>(state)) {
        QList<HomeModel> rows = m_records;
        rows.removeIf([](const HomeModel& r) { return r.id.value_or(QString()).startsWith(QLatin1String("temp_voice_")); });
        for (const HomeModel& pending : std::as_const(privateBloc->pendingMsgs)) {
            if (pending.key.value_or(QString()) == m_chatKey)
                rows.append(pending);
        }
        applyRows(rows);
        emit scrollToEnd();
    }
}

void RoomMessagesModel::queueRowsChange(const QList<HomeModel>& rows, RowListChange change)
{
    if (!m_queued) {
        m_queuedChange = change;
    } else if (m_queuedChange.kind == RowListChange::Appended && change.kind == RowListChange::Appended) {
        // Appends after appends: everything from the first new row on is new.
        m_queuedChange.index = std::min(m_queuedChange.index, change.index);
    } else {
        // Anything else is checked against the held rows when taken in.
        m_queuedChange = RowListChange{};
    }
    // The controller's own list is read again when taken in: holding a share of it until then
    // would make the controller's next append copy the whole list, once per message of a burst.
    m_queuedOwnList = m_bloc && &rows == &m_bloc->listRoomMsg;
    if (m_queuedOwnList)
        m_queued.emplace();
    else
        m_queued = rows; // shared, not copied
    if (m_applyScheduled)
        return;
    m_applyScheduled = true;
    QMetaObject::invokeMethod(this, &RoomMessagesModel::applyQueued, Qt::QueuedConnection);
}

void RoomMessagesModel::applyQueued()
{
    m_applyScheduled = false;
    if (!m_queued)
        return;
    const QList<HomeModel> rows = m_queuedOwnList && m_bloc ? m_bloc->listRoomMsg : std::move(*m_queued);
    m_queued.reset();
    m_queuedOwnList = false;
    applyRowsChange(rows, m_queuedChange);
}

void RoomMessagesModel::applyRowsChange(const QList<HomeModel>& rows, RowListChange change)
{
    if (!applyChange(rows, change))
        applyRows(rows);
}

bool RoomMessagesModel::applyChange(const QList<HomeModel>& rows, RowListChange change)
{
    qsizetype held = m_records.size();
    // Applied alone only when the held rows are the list the change was made to; anything else (a
    // push that was missed, a list changed in the middle) is diffed in full.
    if (change.kind == RowListChange::Appended || change.kind == RowListChange::Unknown) {
        // The controller keeps the newest rows only: the oldest may have gone from the front.
        qsizetype dropped = 0;
        if (change.kind == RowListChange::Unknown && held > 0 && !rows.isEmpty()
            && !sameRow(m_records.first(), rows.first())) {
            while (dropped < held && !sameRow(m_records.at(dropped), rows.first()))
                ++dropped;
            if (dropped == held)
                return false;
        }
        const qsizetype kept = held - dropped;
        if (rows.size() < kept)
            return false;
        if (change.kind == RowListChange::Appended && change.index == held) {
            if (held > 0 && !sameRow(m_records.last(), rows.at(held - 1)))
                return false;
        } else {
            // Rows appended without a push of their own (room notices): the held rows must be
            // the new list's beginning, which is a cheap comparison of shared rows.
            for (qsizetype i = 0; i < kept; ++i) {
                if (!sameRow(m_records.at(dropped + i), rows.at(i)))
                    return false;
            }
        }
        if (dropped > 0) {
            beginRemoveRows({}, 0, int(dropped - 1));
            m_records.remove(0, dropped);
            m_rows.remove(0, dropped);
            endRemoveRows();
            held = kept;
        }
        if (rows.size() == held) {
            if (!m_chatKey.isEmpty() || !rows.isEmpty())
                emit scrollToEnd();
            return true;
        }
        const MessageRowContext ctx = context();
        beginInsertRows({}, int(held), int(rows.size() - 1));
        for (qsizetype i = held; i < rows.size(); ++i) {
            m_records.append(rows.at(i));
            m_rows.append(message_rows::display(rows.at(i), ctx));
        }
        endInsertRows();
        emit scrollToEnd();
        return true;
    }
    if (change.kind == RowListChange::Replaced) {
        const qsizetype i = change.index;
        if (rows.size() != held || i < 0 || i >= held)
            return false;
        // Replacements are rare (the echo of an own message): the other rows are checked, which
        // costs a pointer comparison each.
        for (qsizetype j = 0; j < held; ++j) {
            if (j != i && !sameRow(m_records.at(j), rows.at(j)))
                return false;
        }
        // A replacement that changes the row's identity is a removal and an insertion.
        if (message_rows::identity(m_records.at(i)) != message_rows::identity(rows.at(i)))
            return false;
        if (!sameRow(m_records.at(i), rows.at(i))) {
            m_records[i] = rows.at(i);
            m_rows[i] = message_rows::display(rows.at(i), context());
            emit dataChanged(index(int(i)), index(int(i)), {KindRole, RowKeyRole, RowRole});
        }
        emit scrollToEnd();
        return true;
    }
    return false;
}

void RoomMessagesModel::applyRows(const QList<HomeModel>& rows)
{
    // A whole list replaces whatever push was still waiting.
    m_queued.reset();
    m_queuedOwnList = false;
    const MessageRowContext ctx = context();
    // Identities of the new list; rows without one are told apart by their content and order.
    auto identities = [](const QList<HomeModel>& list) {
        QStringList ids;
        QHash<QString, int> seen;
        for (const HomeModel& r : list) {
            QString id = message_rows::identity(r);
            if (id.isEmpty())
                id = QStringLiteral("v:") + QString::number(qHash(r.view.value(QStringLiteral("kind")).toString()))
                    + QLatin1Char(':') + r.view.value(QStringLiteral("name")).toString()
                    + QLatin1Char(':') + r.view.value(QStringLiteral("type")).toString()
                    + QLatin1Char(':') + r.view.value(QStringLiteral("text")).toString()
                    + QLatin1Char(':') + r.view.value(QStringLiteral("time")).toString();
            const int n = seen[id]++;
            ids << id + QLatin1Char('#') + QString::number(n);
        }
        return ids;
    };
    const QStringList newIds = identities(rows);
    QStringList oldIds = identities(m_records);
    const QSet<QString> newSet(newIds.cbegin(), newIds.cend());

    // 1. Rows that left, removed from the end so indexes stay valid.
    for (int i = int(oldIds.size()) - 1; i >= 0; --i) {
        if (newSet.contains(oldIds.at(i)))
            continue;
        int first = i;
        while (first > 0 && !newSet.contains(oldIds.at(first - 1)))
            --first;
        beginRemoveRows({}, first, i);
        m_records.remove(first, i - first + 1);
        m_rows.remove(first, i - first + 1);
        oldIds.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    // 2. Walk the new order: keep, move or insert; replace rows whose record changed.
    for (int i = 0; i < newIds.size(); ++i) {
        const QString& id = newIds.at(i);
        if (i < oldIds.size() && oldIds.at(i) == id) {
            if (!sameRow(m_records.at(i), rows.at(i))) {
                m_records[i] = rows.at(i);
                m_rows[i] = message_rows::display(rows.at(i), ctx);
                emit dataChanged(index(i), index(i), {KindRole, RowKeyRole, RowRole});
            }
            continue;
        }
        const qsizetype from = oldIds.indexOf(id, i);
        if (from > i) {
            beginMoveRows({}, int(from), int(from), {}, i);
            m_records.move(from, i);
            m_rows.move(from, i);
            oldIds.move(from, i);
            endMoveRows();
            if (!sameRow(m_records.at(i), rows.at(i))) {
                m_records[i] = rows.at(i);
                m_rows[i] = message_rows::display(rows.at(i), ctx);
                emit dataChanged(index(i), index(i), {KindRole, RowKeyRole, RowRole});
            }
            continue;
        }
        beginInsertRows({}, i, i);
        m_records.insert(i, rows.at(i));
        m_rows.insert(i, message_rows::display(rows.at(i), ctx));
        oldIds.insert(i, id);
        endInsertRows();
    }
    if (!m_chatKey.isEmpty() || !rows.isEmpty())
        emit scrollToEnd();
}
