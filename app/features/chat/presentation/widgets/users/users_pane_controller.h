#pragma once
// The view-model of the room's users pane: it keeps the user list's rows in step with the room
// controller, offers the row menu, the member card's double tap and the supervisor menu with its
// submenus, and turns the chosen entries into room-controller events, socket events and dialogs.

#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/widgets/users/user_menus.h"
#include "features/chat/presentation/widgets/users/user_row_view.h"
#include "features/chat/presentation/widgets/users/users_list_model.h"

#include "core/functions/coalesced_call.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ChatBloc;

class UsersPaneController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UsersListModel* users READ users CONSTANT)
    Q_PROPERTY(QColor background1 READ background1 NOTIFY colorsChanged)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY colorsChanged)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY colorsChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY colorsChanged)
    // The meeting's rows: the menu opens at the pointer on a secondary click, and a double click
    // opens the private chat on every row (on member cards only in a room).
    Q_PROPERTY(bool menusAtPointer READ menusAtPointer NOTIFY colorsChanged)
    Q_PROPERTY(bool doubleClickOpensChat READ doubleClickOpensChat NOTIFY colorsChanged)
    Q_PROPERTY(bool shadeOnHover READ shadeOnHover NOTIFY colorsChanged)
    // This room's camera lists, as the camera manager's room state holds them.
    Q_PROPERTY(QStringList broadcastingCameras READ broadcastingCameras NOTIFY camerasChanged)
    Q_PROPERTY(QStringList pausedCameras READ pausedCameras NOTIFY camerasChanged)
    // The menu shown by the pane: the supervisor menu or one of its submenus ([] when none).
    Q_PROPERTY(QVariantList adminEntries READ adminEntries NOTIFY adminMenuChanged)
    Q_PROPERTY(QString adminMenu READ adminMenu NOTIFY adminMenuChanged)
public:
    // The user-information fetch (key, token, room id); replaceable for tests.
    using UserInfoFetcher = std::function<QFuture<Result<QJsonObject>>(const QString& key, const QString& token,
                                                                       const QString& roomId)>;
    // Opens the report form; replaceable for tests.
    using ReportOpener = std::function<void(const QString& roomId, const QString& roomName, const QString& token,
                                            const std::optional<QString>& memberId, const QString& userName,
                                            const QString& userId)>;

    // Binds to the room controller of RoomContext (none: an empty pane).
    explicit UsersPaneController(QObject* parent = nullptr);
    UsersPaneController(ChatBloc* bloc, QObject* parent);
    ~UsersPaneController() override;

    UsersListModel* users() { return &m_model; }
    QColor background1() const;
    QColor background2() const;
    QColor fontColor() const;
    bool rightToLeft() const { return arabic(); }
    QStringList broadcastingCameras() const;
    QStringList pausedCameras() const;
    QVariantList adminEntries() const { return users_pane::toVariantList(m_adminEntries); }
    QString adminMenu() const { return m_adminMenu; }

    bool menusAtPointer() const { return variant().features.menusOpenAtPointer; }
    bool doubleClickOpensChat() const { return variant().features.rowDoubleClickOpensPrivateChat; }
    bool shadeOnHover() const { return variant().features.rowsShadeOnHover; }
    // Rebuilds the rows from the stores and the controller's lists.
    Q_INVOKABLE void refresh();
    // Rebuilds them once on the next event-loop turn, however often it is asked before.
    void scheduleRefresh();
    // colorsChanged, only when a colour or the direction changed.
    void announceColors();

    // The row menu of a user, built now; [] for an unknown user.
    Q_INVOKABLE QVariantList rowMenu(const QString& userId) const;
    QList<MenuEntry> rowMenuEntries(const QString& userId) const;
    // Runs a chosen row-menu entry; separators, disabled and unknown entries do nothing.
    Q_INVOKABLE void chooseRowEntry(const QString& userId, const QString& value);
    // The member card's double tap: a private chat with anybody but oneself.
    Q_INVOKABLE void doubleTap(const QString& userId);

    // The supervisor menu on the user (from the row menu's "4").
    Q_INVOKABLE void openSupervisorMenu(const QString& userId);
    // Runs an entry of the menu now shown (adminMenu "main", "mic" or "ban").
    Q_INVOKABLE void chooseAdminEntry(const QString& value);
    Q_INVOKABLE void dismissAdminMenu();

    void setUserInfoFetcher(UserInfoFetcher fetcher) { m_userInfoFetcher = std::move(fetcher); }
    void setReportOpener(ReportOpener opener) { m_reportOpener = std::move(opener); }

    // The context the rows are built from (tests read it).
    UserRowContext context() const;

    static bool arabic();
    static QString translated(const QString& key);

signals:
    void colorsChanged();
    void camerasChanged();
    void adminMenuChanged();
    // The row's name went into the composer's text.
    void composerTextChanged(const QString& text);
    // The vote dialog of the room is to open (the "99" entries).
    void voteCreateRequested();

private:
    void bind(ChatBloc* bloc);
    std::optional<RemoteUser> findUser(const QString& userId) const;
    std::optional<RemoteUser> viewer() const;
    // The room or meeting the bound controller acts for: its member list and the room id that
    // requests carry.
    const RoomVariant& variant() const;
    QList<RemoteUser>& members() const;
    QString requestRoomId() const;
    void sendCommand(const QString& type, const QString& userId, const QString& msg = {},
                     std::optional<qint64> hours = std::nullopt, bool joker = false);
    void runMainEntry(const QString& value);
    void runMicEntry(const QString& value);
    void runBanEntry(const QString& value);
    void showAdminMenu(const QString& which, const QList<MenuEntry>& entries);
    void openPrivateChat(const RemoteUser& user);
    users_pane::SupervisorInput supervisorInput() const;
    void delayedToast(const QString& text);

    QPointer<ChatBloc> m_bloc;
    UsersListModel m_model;
    QList<QVariant> m_shownColors;  // as colorsChanged last announced them
    // The supervisor menu's actor and target, read once when it opens.
    std::optional<RemoteUser> m_actor;
    std::optional<RemoteUser> m_target;
    QList<MenuEntry> m_adminEntries;
    QString m_adminMenu;
    UserInfoFetcher m_userInfoFetcher;
    ReportOpener m_reportOpener;
    QList<QMetaObject::Connection> m_connections;
    void rebuild();
    CoalescedCall m_refresh{this, [this] { rebuild(); }};
};
