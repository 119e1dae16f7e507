#pragma once
// The modal waiting view of a page's commands (a centred indicator over black at 26 %). Each
// command opens it through a ticket; closing a ticket closes the view exactly once, and only while
// that ticket's opening is still the one shown, however the command ends (done, refused, failed,
// the page gone). The user may always leave it; the command then ends unseen.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ProgressView;

// Held by the running command; closes the view when closed or when the last copy goes away.
class ProgressTicket {
public:
    ProgressTicket() = default;
    void close();
    bool isOpen() const;

private:
    friend class ProgressView;
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};

class ProgressView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The platform's back action may close this view only when the page allows it.
    Q_PROPERTY(bool backCloses READ backCloses WRITE setBackCloses NOTIFY backClosesChanged)
public:
    explicit ProgressView(QObject* parent = nullptr);

    bool shown() const { return m_openings > 0; }
    bool backCloses() const { return m_backCloses; }
    void setBackCloses(bool value);

    // Shows the view until the ticket (every copy of it) is closed.
    ProgressTicket open();
    // How many times the view has been closed since it was made (for tests of "exactly once").
    int closeCount() const { return m_closeCount; }

    // The back action: closes every opening when backCloses is set; their tickets then close
    // nothing more.
    Q_INVOKABLE bool back();
    // The user leaves the view (its close control, Escape): as back(), whatever the page allows,
    // so that a command that takes long never holds the window.
    Q_INVOKABLE void leave();

signals:
    void shownChanged();
    void backClosesChanged();

private:
    friend class ProgressTicket;
    void release();
    void closeAll();

    int m_openings = 0;
    int m_closeCount = 0;
    quint64 m_epoch = 0; // bumped by back(): tickets of an earlier epoch close nothing
    bool m_backCloses = false;
};
