#include "features/chat/presentation/screens/chat/room_tabs_model.h"

#include "core/constants/api_url.h"

#include <QtCore/QRegularExpression>

RoomTabsModel::RoomTabsModel(QObject* parent) : QAbstractListModel(parent)
{
    m_tabs.append({roomTabLabel(QString()), kRoomTabValue, QString()});
    m_timer.setInterval(kBlinkIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = !m_phase;
        applyBlink();
    });
    chats = [this]() -> QList<PrivateChatModel>& { return m_noChats; };
    ownId = [] { return QString(); };
}

QString RoomTabsModel::roomTabLabel(const QString& locale)
{
    return locale == QLatin1String("ar") ? QStringLiteral("  الجميع  ") : QStringLiteral("  Main  ");
}

void RoomTabsModel::setRoomTabLabel(const QString& label)
{
    if (m_tabs.first().label == label)
        return;
    m_tabs.first().label = label;
    emit dataChanged(index(0), index(0), {LabelRole});
}

QString RoomTabsModel::privateTabTitle(const QString& name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString cleaned = name.trimmed().replace(spaces, QStringLiteral(" "));
    if (cleaned.isEmpty())
        return {};
    const QStringList words = cleaned.split(QLatin1Char(' '));
    if (words.size() > 2)
        return words.at(0) + QLatin1Char(' ') + words.at(1) + QStringLiteral("..");
    return cleaned;
}

RemoteUser RoomTabsModel::partnerOf(const PrivateChatModel& chat, const QString& ownId)
{
    return (!ownId.isEmpty() && chat.user1Ref.id == ownId) ? chat.user2Ref : chat.user1Ref;
}

int RoomTabsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_tabs.size()); }

QVariant RoomTabsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Tab& tab = m_tabs.at(index.row());
    const bool isRoom = index.row() == 0;
    switch (role) {
    case LabelRole: return tab.label;
    case ValueRole: return tab.value;
    case ImageRole: return tab.img;
    case ClosableRole: return !isRoom;
    case UnreadRole: return !isRoom && m_unread.value(tab.value, false);
    case BlinkRedRole:
        // The selected tab keeps its look: it never blinks.
        return !isRoom && index.row() != m_current && m_phase && m_unread.value(tab.value, false);
    case ChatKeyRole: {
        if (isRoom)
            return QString();
        const QString own = ownId();
        for (const PrivateChatModel& chat : chats()) {
            if (partnerOf(chat, own).id == tab.value)
                return chat.key;
        }
        return QString();
    }
    default: return {};
    }
}

QHash<int, QByteArray> RoomTabsModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"},   {ImageRole, "img"},
            {ClosableRole, "closable"}, {UnreadRole, "unread"}, {BlinkRedRole, "blinkRed"},
            {ChatKeyRole, "chatKey"}};
}

QString RoomTabsModel::valueAt(int index) const { return index >= 0 && index < m_tabs.size() ? m_tabs.at(index).value : QString(); }

int RoomTabsModel::indexOfValue(const QString& value) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).value == value)
            return i;
    }
    return -1;
}

RoomTabsModel::Tab RoomTabsModel::privateTab(const RemoteUser& partner) const
{
    // Pictures named by members load only from http(s) or the service's own relative paths.
    return {privateTabTitle(partner.username), partner.id, ApiUrl::remoteMediaUrl(partner.img)};
}

QList<PrivateChatModel>::iterator RoomTabsModel::findChat(const QString& partnerId)
{
    QList<PrivateChatModel>& store = chats();
    const QString own = ownId();
    return std::find_if(store.begin(), store.end(),
                        [&](const PrivateChatModel& c) { return partnerOf(c, own).id == partnerId; });
}

void RoomTabsModel::setCurrent(int index)
{
    if (index < 0 || index >= m_tabs.size())
        index = 0;
    if (index == m_current)
        return;
    const int old = m_current;
    m_current = index;
    if (old >= 0 && old < m_tabs.size())
        emit dataChanged(this->index(old), this->index(old), {BlinkRedRole});
    emit dataChanged(this->index(index), this->index(index), {BlinkRedRole});
    emit currentIndexChanged();
}

void RoomTabsModel::createTabsForNewChats()
{
    const QString own = ownId();
    QList<Tab> added;
    for (const PrivateChatModel& chat : chats()) {
        const RemoteUser partner = partnerOf(chat, own);
        if (partner.id.isEmpty() || indexOfValue(partner.id) >= 0)
            continue;
        bool listed = false;
        for (const Tab& t : std::as_const(added))
            listed = listed || t.value == partner.id;
        if (listed)
            continue;
        m_unread.insert(partner.id, chat.newMsgs > 0);
        added.append(privateTab(partner));
    }
    if (added.isEmpty())
        return;
    beginInsertRows({}, int(m_tabs.size()), int(m_tabs.size() + added.size() - 1));
    m_tabs.append(added);
    endInsertRows();
    syncBlinkTimer();
}

void RoomTabsModel::openTab(const PrivateChatModel& chat)
{
    const RemoteUser partner = partnerOf(chat, ownId());
    if (partner.id.isEmpty())
        return;
    auto stored = findChat(partner.id);
    if (stored != chats().end())
        stored->newMsgs = 0;
    int at = indexOfValue(partner.id);
    if (at >= 0) {
        m_tabs[at] = privateTab(partner);
        emit dataChanged(index(at), index(at));
    } else {
        at = int(m_tabs.size());
        beginInsertRows({}, at, at);
        m_tabs.append(privateTab(partner));
        endInsertRows();
    }
    setUnread(partner.id, false);
    select(at);
}

void RoomTabsModel::onNewPrivateMessage(const PrivateChatModel& chat)
{
    const QString partnerId = partnerOf(chat, ownId()).id;
    int at = indexOfValue(partnerId);
    if (at < 0) {
        // A stored chat that has no tab yet gets one, so the message is seen.
        createTabsForNewChats();
        at = indexOfValue(partnerId);
    }
    if (at < 0 || at == m_current)
        return;
    setUnread(m_tabs.at(at).value, true);
    if (m_hooks.playPrivateSound)
        m_hooks.playPrivateSound();
}

void RoomTabsModel::select(int index)
{
    if (index < 0 || index >= m_tabs.size())
        index = 0;
    if (index > 0) {
        const QString partnerId = m_tabs.at(index).value;
        auto chat = findChat(partnerId);
        if (chat == chats().end())
            return;
        chat->newMsgs = 0;
        setUnread(partnerId, false);
        if (m_hooks.showChat)
            m_hooks.showChat(*chat);
    }
    setCurrent(index);
    if (m_hooks.pageChanged)
        m_hooks.pageChanged(index);
}

bool RoomTabsModel::close(int index)
{
    if (index <= 0 || index >= m_tabs.size())
        return false;
    const QString partnerId = m_tabs.at(index).value;
    auto chat = findChat(partnerId);
    if (chat != chats().end()) {
        const PrivateChatModel closed = *chat;
        if (removeChatBeforeDelete)
            chats().erase(chat);
        if (m_hooks.deleteChat)
            m_hooks.deleteChat(closed);
        // Found again: the delete may have changed the list.
        if (auto again = findChat(partnerId); !removeChatBeforeDelete && again != chats().end())
            chats().erase(again);
    }
    const bool wasSelected = index == m_current;
    beginRemoveRows({}, index, index);
    m_tabs.removeAt(index);
    endRemoveRows();
    m_unread.remove(partnerId);
    if (wasSelected) {
        // Only the closed chat's view is cleared; the room tab comes back.
        if (m_hooks.showChat)
            m_hooks.showChat(std::nullopt);
        m_current = -1;
        setCurrent(0);
        if (m_hooks.pageChanged)
            m_hooks.pageChanged(0);
    } else if (index < m_current) {
        --m_current;
        emit currentIndexChanged();
        if (m_hooks.pageChanged)
            m_hooks.pageChanged(m_current);
    }
    syncBlinkTimer();
    return true;
}

void RoomTabsModel::setUnread(const QString& partnerId, bool unread)
{
    auto it = m_unread.find(partnerId);
    if (it == m_unread.end()) {
        if (indexOfValue(partnerId) <= 0)
            return;
        it = m_unread.insert(partnerId, false);
    }
    if (it.value() == unread)
        return;
    it.value() = unread;
    const int at = indexOfValue(partnerId);
    emit dataChanged(index(at), index(at), {UnreadRole, BlinkRedRole});
    syncBlinkTimer();
}

void RoomTabsModel::syncBlinkTimer()
{
    const bool any = std::any_of(m_unread.cbegin(), m_unread.cend(), [](bool u) { return u; });
    const bool wasActive = m_timer.isActive();
    if (any) {
        m_phase = true;
        if (!wasActive)
            m_timer.start();
    } else {
        m_timer.stop();
        m_phase = false;
    }
    applyBlink();
    if (wasActive != m_timer.isActive())
        emit blinkingChanged();
}

void RoomTabsModel::applyBlink()
{
    if (m_tabs.size() > 1)
        emit dataChanged(index(1), index(int(m_tabs.size()) - 1), {BlinkRedRole});
}

void RoomTabsModel::clear()
{
    const bool wasActive = m_timer.isActive();
    m_timer.stop();
    m_phase = false;
    m_unread.clear();
    if (m_tabs.size() > 1) {
        beginRemoveRows({}, 1, int(m_tabs.size()) - 1);
        m_tabs.erase(m_tabs.begin() + 1, m_tabs.end());
        endRemoveRows();
    }
    setCurrent(0);
    if (wasActive)
        emit blinkingChanged();
}
