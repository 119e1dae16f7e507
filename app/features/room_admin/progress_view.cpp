/*
 * Counts the openings of a waiting view and ends each one through a slot that all copies of its
 * ticket share. open() stamps the slot with the current epoch, and closing it lowers the count
 * only while the two epochs match. closeAll() raises the epoch, so a ticket from before it cannot
 * take away an opening made afterwards.
 */
#include "features/room_admin/progress_view.h"

struct ProgressTicket::Slot {
    QPointer<ProgressView> view;
    quint64 epoch = 0;
    bool open = true;

    void close()
    {
        if (!open)
            return;
        // Cleared before release(), whose signal may run code that closes this ticket again.
        open = false;
        if (view && view->m_epoch == epoch)
            view->release();
    }
    ~Slot() { close(); }
};

void ProgressTicket::close()
{
    if (m_slot)
        m_slot->close();
}

bool ProgressTicket::isOpen() const { return m_slot && m_slot->open && m_slot->view && m_slot->view->m_epoch == m_slot->epoch; }

ProgressView::ProgressView(QObject* parent) : QObject(parent) {}

void ProgressView::setBackCloses(bool value)
{
    if (m_backCloses == value)
        return;
    m_backCloses = value;
    emit backClosesChanged();
}

ProgressTicket ProgressView::open()
{
    ProgressTicket ticket;
    ticket.m_slot = std::make_shared<ProgressTicket::Slot>();
    ticket.m_slot->view = this;
    ticket.m_slot->epoch = m_epoch;
    if (++m_openings == 1)
        emit shownChanged();
    return ticket;
}

void ProgressView::release()
{
    if (m_openings == 0)
        return;
    // With two openings the first release leaves 1 and stays silent; the second reaches 0 and
    // signals.
    if (--m_openings == 0) {
        ++m_closeCount;
        emit shownChanged();
    }
}

bool ProgressView::back()
{
    if (!m_backCloses || m_openings == 0)
        return false;
    closeAll();
    return true;
}

void ProgressView::leave()
{
    if (m_openings > 0)
        closeAll();
}

void ProgressView::closeAll()
{
    ++m_epoch;
    m_openings = 0;
    ++m_closeCount;
    emit shownChanged();
}
