#pragma once
// Base of the room's small view models: follows the room controller that RoomContext provides and
// re-reads everything on each of its states.

#include <QtCore/QObject>
#include <QtCore/QPointer>

class ChatBloc;

class RoomViewModel : public QObject {
    Q_OBJECT
public:
    explicit RoomViewModel(QObject* parent = nullptr);
    ChatBloc* bloc() const;

protected:
    // Runs once at construction and again after every controller state.
    virtual void refresh() = 0;
    // Subclasses call this at the end of their constructor, once their members exist.
    void attach();

private:
    // Held as QObject so that this header needs no controller definition.
    QPointer<QObject> m_bloc;
    ChatBloc* m_raw = nullptr;
};
