#include "bloc_base.h"

BlocBase::~BlocBase() = default;

void BlocBase::close()
{
    if (m_closed)
        return;
    m_closed = true;
    onClose();
    emit closed();
}
