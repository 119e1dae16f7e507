#pragma once
// A room window's tie to the floating billiards button: it lends the window as the place the
// button floats in, shows the button after the window's first frame when the room's entry answer
// says a match is running, and removes it when the minimised game ends or the window goes. The
// meeting window's link opens the meeting's match and, when it goes, hands the place back to the
// public room window underneath.

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>

class BilliardsCubit;

class BilliardsRoomLink : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Whether the room's entry answer said a match is running. Read from the room's controller
    // unless set before the link is complete.
    Q_PROPERTY(bool gameOnEntry READ gameOnEntry WRITE setGameOnEntry NOTIFY gameOnEntryChanged)
    // Whether the window shows a meeting. Read from the room's controller unless set before the
    // link is complete.
    Q_PROPERTY(bool meeting READ meeting WRITE setMeeting NOTIFY meetingChanged)
public:
    explicit BilliardsRoomLink(QQuickItem* parent = nullptr);
    ~BilliardsRoomLink() override;

    bool gameOnEntry() const { return m_gameOnEntry; }
    void setGameOnEntry(bool running);
    bool meeting() const { return m_meeting; }
    void setMeeting(bool meeting);
    // The game's state holder whose end removes the button; the app's one unless set.
    void setCubit(std::shared_ptr<BilliardsCubit> cubit);

    // What the button reopens: the room's billiards screen, online, medium level.
    static void openOnlineGame(bool isMeeting);

signals:
    void gameOnEntryChanged();
    void meetingChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void watchFirstFrame();
    void firstFrame();

    bool m_gameOnEntry = false;
    bool m_gameOnEntrySet = false;
    bool m_firstFrameSeen = false;
    bool m_meeting = false;
    bool m_meetingSet = false;
    // The window the button floated in before this one opened over it (the public room's under a
    // meeting); it is the place again once this one goes.
    QPointer<QQuickItem> m_previousContext;
    std::shared_ptr<BilliardsCubit> m_cubit;
    QMetaObject::Connection m_cubitEnded;
    QMetaObject::Connection m_frame;
};
