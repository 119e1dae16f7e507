#include "small_views.h"

#include "room_view_rules.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"

#include <QtCore/QDateTime>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

StopCountdown::StopCountdown(QObject* parent)
    : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &StopCountdown::tick);
}

void StopCountdown::setEndTime(qint64 endTime)
{
    if (m_started)
        return;
    m_started = true;
    m_endTime = endTime;
    emit endTimeChanged();
    m_timer.start();
    tick();
}

void StopCountdown::tick()
{
    const qint64 left = (m_endTime - m_now()) / 1000;
    const QString text = roomview::stopCountdownText(left);
    if (text.isEmpty())
        m_timer.stop();
    if (text != m_text || text.isEmpty()) {
        m_text = text;
        emit textChanged();
    }
}

QString SmallRoomActions::roomSummary(const QString& userWord, int count, const QString& serial, const QString& name)
{
    return userWord + QStringLiteral(" (") + QString::number(count) + QStringLiteral(") (") + serial
           + QStringLiteral(") (") + name + QLatin1Char(')');
}

void SmallRoomActions::copyRoomSummary(int count, const QString& serial, const QString& name)
{
    auto* loc = Localization::current();
    const QString word = loc ? loc->translate(QStringLiteral("User")) : QStringLiteral("User");
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(roomSummary(word, count, serial, name));
    NavigationService::instance().showToast(QStringLiteral("تم النسخ"));
}

void SmallRoomActions::leaveDisconnectedRoom()
{
    ChatBloc* bloc = RoomContext::current();
    if (!bloc)
        return;
    bloc->socketDisconnect();
    bloc->leaveRoom();
    if (auto media = bloc->roomClientRepository) {
        media->close();
        media->dispose();
    }
    NavigationService::instance().pop();
}
