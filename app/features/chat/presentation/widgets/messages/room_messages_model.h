#pragma once
// The rows of the room's public chat, or of one private chat, ready to draw. Pushes of the room
// controller are applied as row inserts, removals, moves and in-place replacements (a row keeps
// its place and its delegate when a record with the same identity replaces it), so the list does
// not jump. With an empty chatKey the model follows the public list; with a chat key it keeps the
// rows of that private chat from the private-chat and room controllers' states.

#include "core/model/home_model.h"
#include "features/chat/presentation/bloc/row_list_stream.h"
#include "message_rows.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class ChatBloc;
class PrivateChatBloc;
struct PrivateChatModel;

class RoomMessagesModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString chatKey READ chatKey WRITE setChatKey NOTIFY chatKeyChanged)
    Q_PROPERTY(bool decorated READ decorated NOTIFY lookChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString partnerName READ partnerName NOTIFY chatKeyChanged)
    // The list's background: the theme's canvas, white for the default theme.
    Q_PROPERTY(QColor canvasTop READ canvasTop NOTIFY lookChanged)
    Q_PROPERTY(QColor canvasBottom READ canvasBottom NOTIFY lookChanged)
    // The room's first background and font colours (private chat header).
    Q_PROPERTY(QColor headerColor READ headerColor NOTIFY lookChanged)
    Q_PROPERTY(QColor headerTextColor READ headerTextColor NOTIFY lookChanged)
    Q_PROPERTY(QColor menuSurface READ menuSurface NOTIFY lookChanged)
public:
    enum Roles { KindRole = Qt::UserRole + 1, RowKeyRole, RowRole };

    explicit RoomMessagesModel(QObject* parent = nullptr);
    ~RoomMessagesModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString chatKey() const { return m_chatKey; }
    void setChatKey(const QString& key);
    bool decorated() const;
    bool loaded() const { return m_loaded; }
    QString partnerName() const;
    QColor canvasTop() const;
    QColor canvasBottom() const;
    QColor headerColor() const;
    QColor headerTextColor() const;
    QColor menuSurface() const;

    // Follows this controller (the current room's when none is given before start()).
    void setChatBloc(ChatBloc* bloc);
    // Connects to the controllers and takes the current rows; called by QML on completion.
    Q_INVOKABLE void start();

    // Makes the list equal to rows with the fewest row changes.
    void applyRows(const QList<HomeModel>& rows);
    // The same for a push that says what changed since the previous one: an append at the end or
    // an in-place replacement is applied alone when the held rows agree with it, else the whole
    // list is compared.
    void applyRowsChange(const QList<HomeModel>& rows, RowListChange change);
    const QList<HomeModel>& records() const { return m_records; }
    // The pushes of the room's public list are taken in at the end of the event-loop turn that
    // made them, all at once: a burst of messages is one insertion and one layout, not one each.
    void queueRowsChange(const QList<HomeModel>& rows, RowListChange change);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void chatKeyChanged();
    void lookChanged();
    void loadedChanged();
    // The list grew or a row was replaced at the end: the view scrolls to the newest row.
    void scrollToEnd();

private:
    MessageRowContext context() const;
    void refreshLook();
    void onChatState();
    void onPrivateState();
    void setLoaded(bool loaded);
    bool applyChange(const QList<HomeModel>& rows, RowListChange change);
    void applyQueued();

    QString m_chatKey;
    QPointer<ChatBloc> m_bloc;
    QList<HomeModel> m_records;
    QList<MessageRowDisplay> m_rows;
    mutable QSet<QString> m_sharedTexts; // texts the rows repeat, kept once
    std::optional<QList<HomeModel>> m_queued; // the newest push not taken in yet
    bool m_queuedOwnList = false;             // that push was the controller's list, read when taken in
    RowListChange m_queuedChange;             // what the queued pushes changed together
    bool m_applyScheduled = false;
    QList<QMetaObject::Connection> m_links;
    QString m_lookSignature;
    bool m_loaded = false;
    bool m_started = false;
};
