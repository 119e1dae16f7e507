#pragma once
// The tab row of the room window: the room tab ("all", never closed) and one tab per private chat,
// keyed by the partner's "_id". Keeps the selection, the unread flags and the 650 ms blink of
// private tabs with unread messages. The private chats themselves stay in PrivateChatSession.

#include "features/chat/data/models/private_chat_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class RoomTabsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RoomView")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool blinking READ blinking NOTIFY blinkingChanged)
public:
    // ChatKeyRole: the stored chat's key for a private tab ("" for the room tab and a tab without
    // a stored chat); the window shows that chat's messages under the tab.
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, ImageRole, ClosableRole, UnreadRole, BlinkRedRole, ChatKeyRole };

    static constexpr int kBlinkIntervalMs = 650;
    static inline const QString kRoomTabValue = QStringLiteral("all");

    // What the tab row asks of its window: the page shown, a chat deleted on close, the sound of
    // a message in a tab not shown, the chat that becomes the shown chat (none: forget it).
    struct Hooks {
        std::function<void(int page)> pageChanged;
        std::function<void(const PrivateChatModel& chat)> deleteChat;
        std::function<void()> playPrivateSound;
        std::function<void(const std::optional<PrivateChatModel>& chat)> showChat;
    };

    explicit RoomTabsModel(QObject* parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The room tab's label for the locale: "  الجميع  " for "ar", "  Main  " otherwise.
    static QString roomTabLabel(const QString& locale);
    void setRoomTabLabel(const QString& label);

    // Short tab title of a partner's name: trimmed, white-space runs folded, at most two words
    // followed by "..".
    static QString privateTabTitle(const QString& name);
    // The other party of a chat for the own user's id.
    static RemoteUser partnerOf(const PrivateChatModel& chat, const QString& ownId);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentIndex() const { return m_current; }
    bool blinking() const { return m_timer.isActive(); }
    bool blinkPhase() const { return m_phase; }
    QString valueAt(int index) const;
    int indexOfValue(const QString& value) const;
    bool isUnread(const QString& partnerId) const { return m_unread.value(partnerId, false); }

    // Tabs for the stored chats that have none; a chat with unread messages starts blinking.
    void createTabsForNewChats();
    // Opens or focuses the chat's tab and marks the chat read (its unread count goes to 0).
    void openTab(const PrivateChatModel& chat);
    // A message for a stored chat: its tab (made when it has none) blinks and the sound plays
    // unless the tab is shown.
    void onNewPrivateMessage(const PrivateChatModel& chat);
    // Selection from the tab row; a private tab without a stored chat keeps the shown page.
    Q_INVOKABLE void select(int index);
    // The close rule: the room tab never closes; a private tab closes (deleting its chat when
    // the store has one). Answers whether it closed.
    Q_INVOKABLE bool close(int index);
    void setUnread(const QString& partnerId, bool unread);
    // Drops every tab but the room tab and stops the blink (the window goes away).
    void clear();

    // The store the tab row reads (PrivateChatSession's list) and the own user's id.
    std::function<QList<PrivateChatModel>&()> chats;
    std::function<QString()> ownId;
    // The meeting's window takes a closed chat off the list before its delete is sent.
    bool removeChatBeforeDelete = false;

signals:
    void currentIndexChanged();
    void blinkingChanged();

private:
    struct Tab {
        QString label;
        QString value;
        QString img;
    };
    Tab privateTab(const RemoteUser& partner) const;
    void setCurrent(int index);
    void syncBlinkTimer();
    void applyBlink();
    QList<PrivateChatModel>::iterator findChat(const QString& partnerId);

    QList<Tab> m_tabs;
    int m_current = 0;
    QHash<QString, bool> m_unread;
    bool m_phase = false;
    QTimer m_timer;
    Hooks m_hooks;
    QList<PrivateChatModel> m_noChats;
};
