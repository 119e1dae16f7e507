#pragma once
// Base of the room's small view models: follows the room controller that RoomContext provides and
// re-reads everything after its states (once for a burst of them).

#include "core/functions/coalesced_call.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

class ChatBloc;

// True when a property that signal announces differs from last, which then takes the new values.
// Views emit only real changes, so a burst of controller states re-evaluates no bindings.
bool announcedValuesChanged(const QObject* object, const QMetaMethod& signal, QVariantList& last);

class RoomViewModel : public QObject {
    Q_OBJECT
public:
    explicit RoomViewModel(QObject* parent = nullptr);
    ChatBloc* bloc() const;

protected:
    // Runs once at construction and again after the controller's states, once per burst.
    virtual void refresh() = 0;
    // Subclasses call this at the end of their constructor, once their members exist.
    void attach();
    // Emits signal when a property it announces changed since the model last announced it; a
    // model announces all its refreshes through one signal.
    template <typename Model>
    void announceChanges(void (Model::*signal)())
    {
        if (announcedValuesChanged(this, QMetaMethod::fromSignal(signal), m_announced))
            emit(static_cast<Model*>(this)->*signal)();
    }

private:
    // Held as QObject so that this header needs no controller definition.
    QPointer<QObject> m_bloc;
    ChatBloc* m_raw = nullptr;
    QVariantList m_announced;
    CoalescedCall m_refresh{this, [this] { refresh(); }};
};
