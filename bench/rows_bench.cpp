// Message rows benchmark: the heap a room's message rows hold and the time to make them, without
// a backend or a window. 5,000 messages from 500 senders are made into row records the way the
// room controller makes them, then taken in by the message list model in one burst; the figures
// are the heap the records hold, the heap the model's rows add on top, the same rows held as the
// row components' maps (what the model kept per row before), and the time to take the burst in
// and to read every row's map as the views do. Heap figures are the allocator's own count
// (the sanitizer's when built with it, else malloc's), so they are bytes asked for, not pages.
//
//   build/dev/bench/rows_bench [messages] [senders]

#include "core/model/file_model.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/widgets/messages/message_rows.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#if defined(MORVEX_SANITIZED)
// The address sanitizer's own count of the bytes its allocator holds for the program.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

double heapBytes()
{
#if defined(MORVEX_SANITIZED)
    return double(__sanitizer_get_current_allocated_bytes());
#else
    return double(mallinfo2().uordblks);
#endif
}

RemoteUser sender(int i)
{
    RemoteUser u;
    u.id = QStringLiteral("64f0c0ffee%1").arg(i, 14, 10, QLatin1Char('0'));
    u.username = QStringLiteral("Member number %1").arg(i);
    u.img = QStringLiteral("uploads/avatars/%1.png").arg(u.id);
    u.token = QStringLiteral("token-%1-0123456789abcdef0123456789abcdef").arg(i);
    u.userColor = QStringLiteral("12|34|56");
    u.permissions = QStringLiteral("00000000000000000");
    u.enterDate = QStringLiteral("2026-12-15T10:00:00.000Z");
    if (i % 3 == 0) {
        u.gameNumber = QString::number(i % 100);
        u.gameNumberColor = QStringLiteral("200|30|30");
    }
    if (i % 5 == 0) {
        FileModel m;
        m.id = QStringLiteral("m-") + u.id;
        m.type = 10;
        u.member = m;
    }
    return u;
}

QList<HomeModel> records(int messages, int senders)
{
    QList<RemoteUser> users;
    for (int i = 0; i < senders; ++i)
        users << sender(i);
    QList<HomeModel> rows;
    rows.reserve(messages);
    for (int i = 0; i < messages; ++i) {
        const RemoteUser& user = users.at(i % senders);
        MsgModel msg(QStringLiteral("public"),
                     QStringLiteral("message %1 of the burst, with a few words as people write them").arg(i),
                     QStringLiteral("15|000|0|0|0|1"), QStringLiteral("10:%1:00").arg(i / 100 % 60, 2, 10, QLatin1Char('0')),
                     QStringLiteral("msg"));
        const QString id = QStringLiteral("65a1%1").arg(i, 20, 10, QLatin1Char('0'));
        msg.id = id;
        msg.clientId = QStringLiteral("c-%1").arg(i);
        msg.user = user;
        MsgControllerOptions options;
        options.id = id;
        rows << HomeModel{id, id, msg.clientId, {}, msgControllerRecord(user.img, msg, user.username, user, options)};
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    // No window is shown: the default platform needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int messages = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5000;
    const int senders = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 500;

    const double start = heapBytes();
    const QList<HomeModel> rows = records(messages, senders);
    const double recordBytes = heapBytes() - start;

    QList<QVariantMap> maps;
    maps.reserve(messages);
    double before = heapBytes();
    for (const HomeModel& row : rows)
        maps << message_rows::build(row, {});
    const double mapBytes = heapBytes() - before;
    maps.clear();
    maps.squeeze();

    RoomMessagesModel model;
    before = heapBytes();
    QElapsedTimer clock;
    clock.start();
    model.applyRowsChange(rows, RowListChange::appended(0));
    const double takeMs = clock.nsecsElapsed() / 1e6;
    const double rowBytes = heapBytes() - before;

    clock.restart();
    qsizetype keys = 0;
    for (int i = 0; i < model.rowCount(); ++i)
        keys += model.data(model.index(i), RoomMessagesModel::RowRole).toMap().size();
    const double readMs = clock.nsecsElapsed() / 1e6;

    std::printf("rows_bench: %d messages from %d senders (%lld row keys read)\n", messages, senders,
                static_cast<long long>(keys));
    std::printf("  records held:            %8.1f KiB, %6.0f B a row\n", recordBytes / 1024, recordBytes / messages);
    std::printf("  rows held as maps:       %8.1f KiB, %6.0f B a row\n", mapBytes / 1024, mapBytes / messages);
    std::printf("  rows held by the model:  %8.1f KiB, %6.0f B a row\n", rowBytes / 1024, rowBytes / messages);
    std::printf("  burst taken in:          %8.1f ms, %6.1f us a row\n", takeMs, takeMs * 1000 / messages);
    std::printf("  every row's map read:    %8.1f ms, %6.1f us a row\n", readMs, readMs * 1000 / messages);
    return model.rowCount() == messages ? 0 : 1;
}
