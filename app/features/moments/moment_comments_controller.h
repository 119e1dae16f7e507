/*
 * Holds the state and calls behind a comments view: QML reads the properties, writes the draft
 * text and calls the invokable methods. The two-level thread and its rules live in a MomentThread
 * value, and MomentThreadModel offers rows of it to a single list view. The moment is held through
 * a shared_ptr, so whatever is written to it here is also seen by the feed that opened the page.
 * Loading, sending and reply-target properties share the changed signal, while the draft text and
 * the moment have signals of their own.
 */
#pragma once
// The comments page of one moment: loads the thread, sends comments and replies, edits and
// deletes, and keeps the moment's comment count (the feed's own record) as the server last gave
// it. The thread is flattened into rows for one list view.

#include "features/moments/moment_thread.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ProfileMomentsService;

// Each row is a finished QVariantMap, so a delegate needs to know nothing of roots and replies.
class MomentThreadModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        // Custom roles start above Qt::UserRole because Qt keeps the lower values for its own
        // roles.
        KindRole = Qt::UserRole + 1, IdRole, RootIdRole, NameRole, AvatarRole, TimeRole, BodyRole,
        RecipientRole, CanEditRole, CanDeleteRole, RoomChipRole, LastBranchRole, StemRole, LabelRole, ExpandedRole
    };
    using QAbstractListModel::QAbstractListModel;
    // A flat list has no children, so a valid parent must report 0 rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<QVariantMap> rows);
    // QList::value gives an empty map for an index out of range, so callers need no bounds check.
    QVariantMap row(int i) const { return m_rows.value(i); }

private:
    QList<QVariantMap> m_rows;
};

class MomentCommentsController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool viewerHasFile READ viewerHasFile CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString replyTargetName READ replyTargetName NOTIFY changed)
    Q_PROPERTY(QString replyTargetBody READ replyTargetBody NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QVariantMap moment READ momentView NOTIFY momentChanged)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
public:
    // The viewerHasFile property is CONSTANT, so bindings are never told of a change after
    // construction.
    MomentCommentsController(QString memberId, QString roomId, QString token, std::shared_ptr<ProfileMoment> moment,
                             bool viewerHasFile, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString loadError() const { return m_loadError; }
    bool sending() const { return m_sending; }
    bool viewerHasFile() const { return m_viewerHasFile; }
    QString text() const { return m_text; }
    void setText(const QString& t);
    QString replyTargetName() const;
    QString replyTargetBody() const;
    QString hint() const;
    QVariantMap momentView() const;
    QAbstractListModel* rows() const { return m_model; }
    MomentThreadModel* threadModel() const { return m_model; }
    const MomentThread& thread() const { return m_thread; }
    ProfileMomentsService* service() const { return m_service; }
    // Reads the shared record at the time of the call, which requires a non-null moment.
    qint64 commentsCount() const { return m_moment->commentsCount; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void toggleReplies(const QString& rootId);
    Q_INVOKABLE void startReply(const QString& commentId);
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void send();
    Q_INVOKABLE QString bodyOf(const QString& commentId) const;
    Q_INVOKABLE void edit(const QString& commentId, const QString& newText);
    Q_INVOKABLE void remove(const QString& commentId);
    // Leaves the page: gives the moment's comment count and ends this controller.
    Q_INVOKABLE int close();

signals:
    void changed();
    void textChanged();
    void momentChanged();
    // The composer should take the input focus.
    void focusComposer();

private:
    void loadReplies(const QString& rootId);
    void rebuild();
    QVariantMap rowFor(const ProfileMomentComment& c, const ProfileMomentComment* root, const QString& kind) const;

    QString m_memberId, m_roomId, m_token;
    // Shared with the feed's list; it stays alive here even when a reload replaces the feed's
    // rows.
    std::shared_ptr<ProfileMoment> m_moment;
    bool m_viewerHasFile;
    // Starts true, so a new page reads as loading before load() is called.
    bool m_loading = true;
    QString m_loadError;
    bool m_sending = false;
    QString m_text;
    MomentThread m_thread;
    MomentThreadModel* m_model;
    ProfileMomentsService* m_service;
};
