#pragma once
// The room chat followed from inside a game: the newest entries of the room's (or meeting's)
// public list, shown while something is being said and hidden after a quiet spell. It only reads
// the list; it never sends and never changes it. Entries said before the overlay appeared are not
// shown.

#include "core/model/home_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ChatBloc;

class LudoChatOverlayModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool isMeeting READ isMeeting WRITE setIsMeeting NOTIFY variantChanged)
    // The small variant shown over the billiards table.
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY variantChanged)
    // The panel is shown or fading in; cleared when the quiet time is over (the view fades out).
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int maxMessages READ maxMessages NOTIFY variantChanged)
    Q_PROPERTY(int hideDelayMs READ hideDelayMs NOTIFY variantChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, TextRole, RichTextRole };
    struct Entry {
        QString name;
        QString text;
        bool operator==(const Entry&) const = default;
    };

    explicit LudoChatOverlayModel(QObject* parent = nullptr);
    ~LudoChatOverlayModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isMeeting() const { return m_isMeeting; }
    void setIsMeeting(bool isMeeting);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    bool shown() const { return m_shown; }
    int maxMessages() const { return m_compact ? 3 : 5; }
    int hideDelayMs() const { return m_compact ? 6000 : 10000; }
    const QList<Entry>& entries() const { return m_entries; }

    // Follows this controller instead of the current room's (before start()).
    void setChatBloc(ChatBloc* bloc);
    // Any list of rows: owner holds it (and may announce changes with a stateChanged() signal);
    // rows gives the list, or null for none.
    void setSource(QObject* owner, std::function<const QList<HomeModel>*()> rows);
    // Takes the list as it is now as already seen and starts following it.
    Q_INVOKABLE void start();
    // The view's fade-out ran to its end: the entries go, unless an entry came back meanwhile.
    Q_INVOKABLE void fadeOutFinished();

    // The entry a row stands for, or none for rows that are not said by anybody (title card,
    // pictures) and rows with neither name nor text.
    static std::optional<Entry> entryFor(const HomeModel& row);
    // A message text as styled text: the text escaped, each known emoji code an inline picture.
    // lookup gives the picture path of an emoji name, or "" for none.
    static QString richText(const QString& text, const std::function<QString(const QString&)>& lookup);

    void classBegin() override {}
    void componentComplete() override;

public slots:
    // Looks at the rows added since the last look.
    void checkForNewMessages();

signals:
    void variantChanged();
    void shownChanged();

private:
    const QList<HomeModel>* rows() const;
    void add(const Entry& entry);
    void setShown(bool shown);
    QString emojiPath(const QString& name) const;

    QPointer<QObject> m_owner;
    std::function<const QList<HomeModel>*()> m_rows;
    bool m_isMeeting = false;
    bool m_compact = false;
    bool m_started = false;
    bool m_shown = false;
    qsizetype m_lastSeenCount = 0;
    QList<Entry> m_entries;
    QTimer m_poll;
    QTimer m_hide;
};
