#include "message_row_views.h"

#include <QtCore/QVariant>

QVariantMap msgControllerView(const QString& img, const MsgModel& msg, const QString& name, const RemoteUser& user,
                              const MsgControllerOptions& options)
{
    QVariantMap view;
    view.insert(row_view::kKind, row_view::kMsgController);
    view.insert(QStringLiteral("img"), img);
    view.insert(QStringLiteral("msg"), msg.toJson().toVariantMap());
    view.insert(QStringLiteral("name"), name);
    view.insert(QStringLiteral("user"), user.toJson().toVariantMap());
    view.insert(QStringLiteral("id"), options.id);
    view.insert(QStringLiteral("isLeft"), options.isLeft);
    view.insert(QStringLiteral("itsImg"), options.itsImg);
    view.insert(QStringLiteral("itsMe"), options.itsMe);
    view.insert(QStringLiteral("itsPrivate"), options.itsPrivate);
    view.insert(QStringLiteral("itsReplay"), options.itsReplay);
    view.insert(QStringLiteral("onReplay"), options.onReplay);
    view.insert(QStringLiteral("msg_key"), options.msgKey ? QVariant(*options.msgKey) : QVariant::fromValue(nullptr));
    view.insert(QStringLiteral("replayMsg"), options.replayMsg ? QVariant(options.replayMsg->toJson().toVariantMap())
                                                               : QVariant::fromValue(nullptr));
    return view;
}

QVariantMap getInAndGetOutView(const QString& text, const QString& name, const QString& type,
                               const std::optional<QString>& imageUrl, const QTime& now)
{
    QVariantMap view;
    view.insert(row_view::kKind, row_view::kGetInAndGetOut);
    view.insert(QStringLiteral("text"), text);
    view.insert(QStringLiteral("name"), name);
    view.insert(QStringLiteral("type"), type);
    view.insert(QStringLiteral("imageUrl"), imageUrl ? QVariant(*imageUrl) : QVariant::fromValue(nullptr));
    view.insert(QStringLiteral("time"), now.toString(QStringLiteral("h:mm")));
    return view;
}
