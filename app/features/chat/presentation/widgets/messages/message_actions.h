#pragma once
// What a secondary click on a bubble offers and does: the content menu, the sender menu, the
// supervisor menu and the user-information request; also a tap on a notice, a tapped link and the
// room header's copy. Entries are maps {"value", "label", "translate" (the label is a translation
// key), "enabled", "separator"}; the view draws them and hands the chosen value back.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ChatBloc;
struct RemoteUser;
struct RoomVariant;

class MessageActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userInfoState READ userInfoState NOTIFY userInfoChanged)
    Q_PROPERTY(QString userInfoError READ userInfoError NOTIFY userInfoChanged)
    Q_PROPERTY(QStringList userInfoLines READ userInfoLines NOTIFY userInfoChanged)
public:
    explicit MessageActions(QObject* parent = nullptr);

    // The bubble's row values (RoomMessagesModel's "row") decide the entries.
    Q_INVOKABLE QVariantList contentMenu(const QVariantMap& row) const;
    Q_INVOKABLE QVariantList senderMenu(const QVariantMap& row) const;
    Q_INVOKABLE QVariantList supervisorMenu(const QVariantMap& row) const;

    Q_INVOKABLE void chooseContent(const QString& value, const QVariantMap& row);
    Q_INVOKABLE void chooseSender(const QString& value, const QVariantMap& row);
    Q_INVOKABLE void chooseSupervisor(const QString& value, const QVariantMap& row);
    // The ban durations that the supervisor menu's "3" opens, and the choice of one: "ban" for the
    // row's sender with that duration.
    Q_INVOKABLE QVariantList banMenu() const;
    Q_INVOKABLE void chooseBan(const QString& value, const QVariantMap& row);
    // Whatever closed the content menu: the composer loses its focus.
    Q_INVOKABLE void menuClosed();

    // A tap on a notice row; true when it changed the composer.
    Q_INVOKABLE bool tapNotice(const QVariantMap& row);
    // Opens a link of a message through the system: http, https and mailto only.
    Q_INVOKABLE bool openLink(const QString& link);

    // The user-information dialog's state: "", "loading", "failed" or "done".
    QString userInfoState() const { return m_userInfoState; }
    QString userInfoError() const { return m_userInfoError; }
    QStringList userInfoLines() const { return m_userInfoLines; }
    // Starts the request for the sender of the row.
    Q_INVOKABLE void requestUserInfo(const QVariantMap& row);
    Q_INVOKABLE void closeUserInfo();

    // The menus act for the room whose window made them (RoomContext's controller at that
    // moment), also while another room's window is the current one.
    void setChatBloc(ChatBloc* bloc);
    // Tests replace the system's opener and the clipboard.
    std::function<bool(const QUrl&)> urlOpener;
    std::function<void(const QString&)> clipboardWriter;

signals:
    void userInfoChanged();
    // The sender menu's "4": the view opens the supervisor menu for the same row.
    void supervisorMenuRequested(const QVariantMap& row);
    // The supervisor menu's "3": the view opens the ban durations for the same row.
    void banMenuRequested(const QVariantMap& row);
    // The supervisor menu's "1": the view shows the user-information dialog, at once or, where it
    // waits for the answer, once the answer has come.
    void userInfoRequested();

private:
    ChatBloc* bloc() const;
    // Whether the supervisor menu on the row's sender offers the value, enabled, right now.
    bool supervisorOffers(const QString& value, const QVariantMap& row) const;
    // The room of the bubbles: its own user, ignore list and menu rules.
    const RoomVariant& variant() const;
    RemoteUser ownRecord() const;
    bool entriesEnabled(const RemoteUser& own) const;
    bool publicPage() const;

    QPointer<ChatBloc> m_bloc;
    bool m_bound = false;
    QString m_userInfoState;
    QString m_userInfoError;
    QStringList m_userInfoLines;
    int m_userInfoGeneration = 0;
};
