#include "room_view_model.h"

#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"

#include <QtCore/QMetaProperty>

bool announcedValuesChanged(const QObject* object, const QMetaMethod& signal, QVariantList& last)
{
    QVariantList values;
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal() && property.notifySignal() == signal)
            values << property.read(object);
    }
    if (values == last)
        return false;
    last = std::move(values);
    return true;
}

RoomViewModel::RoomViewModel(QObject* parent) : QObject(parent), m_raw(RoomContext::current())
{
    m_bloc = m_raw;
}

ChatBloc* RoomViewModel::bloc() const { return m_bloc ? m_raw : nullptr; }

void RoomViewModel::attach()
{
    if (m_bloc)
        connect(m_raw, &BlocBase::stateChanged, this, [this] { m_refresh.schedule(); });
    else
        qWarning("room view made without a room controller");
    m_refresh.runNow();
}
