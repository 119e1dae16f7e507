// Pictures and voice notes between two members of the test backend's room: A is this program's
// room controller with the composer's flows, B a second room connection. What the backend
// received, what B was sent and what B gets when it fetches the address are checked.

#include "joined_room.h"

#include "core/constants/api_url.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"
#include "features/chat/presentation/widgets/composer/composer_share.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"
#include "features/chat/presentation/widgets/voice_note/voice_note_controller.h"
#include "quick_probe.h"
#include "mpv_player.h"
#include "socket_io_client.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>

namespace {

const QString kTone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440");

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray fetch(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return {};
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

} // namespace

class TstSharedMediaE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
        QVERIFY(m_dir.isValid());
        // What the dialog host would open: the test keeps the controllers instead.
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [this](const QString& name, const QVariantMap& args) {
                    m_dialogs.append(name);
                    m_dialogObjects.append(args.value(QStringLiteral("dialog")).value<QObject*>());
                });
    }

    void init()
    {
        m_backend->control("POST", QStringLiteral("/__test/reset"));
        JoinedRoom::resetStores();
        m_dialogs.clear();
        m_dialogObjects.clear();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        m_room->withPictureUploads = true;
        QVERIFY(m_room->enter());
        RoomContext::setCurrent(m_room->bloc.get());
        // B enters the same room.
        SocketIoOptions options;
        const SocketQuery query = JoinedRoom::entryQuery(QStringLiteral("Bee"));
        for (const auto& [name, value] : query)
            options.query.append({name, value.isNull() ? std::nullopt : std::optional<QString>(value.toVariant().toString())});
        m_b = std::make_unique<SocketIoClient>(m_backend->restBase(), options);
        m_bEvents.clear();
        m_b->onAny([this](const QString& event, const QJsonArray& args) { m_bEvents.append({event, args}); });
        QVERIFY(QTest::qWaitFor([&] { return eventsNamed(QStringLiteral("started")).size() == 1; }, 10000));
        m_bId = eventsNamed(QStringLiteral("started")).first().toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString();
        QVERIFY(!m_bId.isEmpty());
    }

    void cleanup()
    {
        composer_share::hooks().pickImage = [](std::function<void(const QString&)> done) {
            ImagePickerRequest::show(std::move(done));
        };
        VoiceNoteController::sourceProvider = nullptr;
        VoiceNoteController::failAfterMs = 15000;
        m_b.reset();
        RoomContext::setCurrent(nullptr);
        m_room->leave();
        m_room.reset();
    }

    // A sends a picture on the public page; B is sent the room message and can load the picture.
    void aPictureReachesTheOtherMember()
    {
        const QString png = m_dir.filePath(QStringLiteral("shot one.png"));
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 60));
        QVERIFY(image.save(png));
        int picks = 0;
        composer_share::hooks().pickImage = [&](std::function<void(const QString&)> done) {
            ++picks;
            done(png);
        };

        composer_share::shareTapped(*m_room->bloc, 0);
        QCOMPARE(m_dialogs, QStringList{AttachmentMenuController::kDialogName});
        auto* menu = qobject_cast<AttachmentMenuController*>(m_dialogObjects.last());
        QVERIFY(menu);
        menu->uploadImage();
        QCOMPARE(picks, 1);
        QCOMPARE(m_dialogs.last(), PreviewImageBeforeSend::kDialogName);
        auto* preview = qobject_cast<PreviewImageBeforeSend*>(m_dialogObjects.last());
        QVERIFY(preview);
        QCOMPARE(preview->file(), png);

        // Closing the preview picks again; the second preview sends.
        preview->closePressed();
        QCOMPARE(picks, 2);
        preview = qobject_cast<PreviewImageBeforeSend*>(m_dialogObjects.last());
        QVERIFY(preview);
        preview->sendPressed();

        QJsonArray uploads;
        QVERIFY(QTest::qWaitFor([&] {
            uploads = m_backend->control("GET", QStringLiteral("/__test/chat/received?operation=send-img")).toObject().value(QStringLiteral("received")).toArray();
            return uploads.size() == 1;
        }, 10000));
        const QJsonObject fields = uploads.first().toObject().value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("chat_id")).toString(), RoomSession::instance().roomModel->mainChat);
        QCOMPARE(fields.value(QStringLiteral("is_private")).toString(), QStringLiteral("0"));
        QCOMPARE(fields.value(QStringLiteral("type")).toString(), QStringLiteral("img"));
        QVERIFY2(QRegularExpression(QStringLiteral("^15\\|[01]{3}\\|\\d{1,3}\\|\\d{1,3}\\|\\d{1,3}\\|[01]$"))
                     .match(fields.value(QStringLiteral("style")).toString()).hasMatch(),
                 qPrintable(fields.value(QStringLiteral("style")).toString()));
        const QString key = fields.value(QStringLiteral("key")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(key).hasMatch(), qPrintable(key));
        QCOMPARE(uploads.first().toObject().value(QStringLiteral("files")).toArray().first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("shot one.png"));

        // B: the room's picture message, under the main chat's id.
        const QString mainChat = RoomSession::instance().roomModel->mainChat;
        QVERIFY(QTest::qWaitFor([&] { return !eventsNamed(mainChat).isEmpty(); }, 10000));
        const QJsonObject message = eventsNamed(mainChat).last().toObject();
        QCOMPARE(message.value(QStringLiteral("type")).toString(), QStringLiteral("img"));
        QCOMPARE(message.value(QStringLiteral("key")).toString(), key);
        QCOMPARE(message.value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString(), m_room->ownId);
        const QString path = message.value(QStringLiteral("msg")).toString();
        QVERIFY(!path.isEmpty());
        QImage seen;
        QVERIFY(seen.loadFromData(fetch(QUrl(ApiUrl::remoteMediaUrl(path)))));
        QCOMPARE(seen.size(), image.size());
        QCOMPARE(seen.pixelColor(5, 5), QColor(200, 30, 60));
    }

    void privatePagesAndVisitors()
    {
        PrivateChatModel chat;
        chat.key = QStringLiteral("chat-made-") + m_room->ownId + QLatin1Char('-') + m_bId;
        PrivateChatSession::instance().chat = chat;
        // The room's visitors (type 0) get the alert and no menu on a private page.
        MainUserSession::instance().user->type = 0;
        composer_share::shareTapped(*m_room->bloc, 1);
        QCOMPARE(m_dialogs, QStringList{QStringLiteral("customAlert")});

        // A member gets the menu, whose picture goes to the private chat.
        MainUserSession::instance().user->type = 5;
        composer_share::shareTapped(*m_room->bloc, 1);
        QCOMPARE(m_dialogs.last(), AttachmentMenuController::kDialogName);
        auto* menu = qobject_cast<AttachmentMenuController*>(m_dialogObjects.last());
        QVERIFY(menu);
        QVERIFY(!menu->showLudo());
        const auto model = composer_share::pictureMessage(RoomVariant::publicRoom(), QStringLiteral("/tmp/p.png"), 1, false);
        QVERIFY(model.has_value());
        QCOMPARE(model->chatId, chat.key);
        QCOMPARE(model->isPrivate, QStringLiteral("1"));
        QVERIFY(model->style.endsWith(QStringLiteral("|1")));
        QVERIFY(composer_share::pictureMessage(RoomVariant::publicRoom(), QStringLiteral("/tmp/p.png"), 0, true)->style.endsWith(QStringLiteral("|0")));
        PrivateChatSession::instance().chat.reset();
        QVERIFY(!composer_share::pictureMessage(RoomVariant::publicRoom(), QStringLiteral("/tmp/p.png"), 1, true).has_value());
    }

    void pictureStyles_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("style");
        QTest::newRow("bold black from the right") << true << false << false << QColor(Qt::black) << false << "15|100|0|0|0|1";
        QTest::newRow("all flags, colour, left") << true << true << true << QColor(12, 200, 255) << true << "15|111|12|200|255|0";
        QTest::newRow("plain") << false << false << false << QColor(1, 2, 3) << false << "15|000|1|2|3|1";
    }
    void pictureStyles()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(QColor, color);
        QFETCH(bool, left);
        QFETCH(QString, style);
        QCOMPARE(composer_share::pictureStyle(bold, italic, underline, color, left), style);
    }

    // A records a note from the test tone in a private chat with B; B is sent the note and plays
    // it back at the length it was recorded.
    void aVoiceNoteReachesTheOtherMember()
    {
        PrivateChatModel chat;
        chat.key = QStringLiteral("chat-made-") + m_room->ownId + QLatin1Char('-') + m_bId;
        PrivateChatSession::instance().chat = chat;
        VoiceNoteController::sourceProvider = [] { return kTone; };
        VoiceNoteController::failAfterMs = 1500;
        VoiceNoteController controller;
        controller.setPage(1);

        controller.start();
        QVERIFY(controller.recording());
        QTest::qWait(2000); // the note's length
        controller.stopAndSend();
        controller.stopAndSend(); // a second press sends nothing more
        QVERIFY(QTest::qWaitFor([&] { return !controller.recording(); }, 8000));

        // The placeholder is in the private chat's list at once, in the sending look.
        PrivateChatBloc* privateChats = m_room->bloc->privateChatBloc();
        QCOMPARE(privateChats->pendingMsgs.size(), 1);
        const HomeModel placeholder = privateChats->pendingMsgs.first();
        QVERIFY(placeholder.id->startsWith(VoiceNoteController::kTempIdPrefix));
        QCOMPARE(placeholder.key, chat.key);
        QCOMPARE(placeholder.view.value(QStringLiteral("sending")).toBool(), true);
        const QString localPath = placeholder.view.value(QStringLiteral("localPath")).toString();
        QVERIFY(QFileInfo(localPath).fileName().startsWith(QStringLiteral("voice_note_")));
        QVERIFY(QFile::exists(localPath));
        // Recorded in a folder of its own that only the user can enter, into a file only the user
        // can read; not under a name anyone can guess in the shared temporary folder.
        const QString folder = QFileInfo(localPath).absolutePath();
        QVERIFY(QDir(folder) != QDir::temp());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(localPath), 0600);
        const double recorded = localSeconds(localPath);

        QJsonArray voices;
        QVERIFY(QTest::qWaitFor([&] {
            voices = m_backend->control("GET", QStringLiteral("/__test/share/voice")).toObject().value(QStringLiteral("received")).toArray();
            return !voices.isEmpty();
        }, 10000));
        QTest::qWait(300);
        voices = m_backend->control("GET", QStringLiteral("/__test/share/voice")).toObject().value(QStringLiteral("received")).toArray();
        QCOMPARE(voices.size(), 1);
        const QJsonObject sent = voices.first().toObject();
        QCOMPARE(sent.value(QStringLiteral("key")).toString(), chat.key);
        QCOMPARE(sent.value(QStringLiteral("style")).toString(), QStringLiteral("15|000|0|0|0"));
        QCOMPARE(sent.value(QStringLiteral("tempId")).toString(), *placeholder.id);
        QCOMPARE(qint64(sent.value(QStringLiteral("size")).toInt()), QFileInfo(localPath).size());

        // B hears of it and plays it from the service.
        QVERIFY(QTest::qWaitFor([&] { return !eventsNamed(QStringLiteral("new-private-msg")).isEmpty(); }, 10000));
        const QJsonObject body = eventsNamed(QStringLiteral("new-private-msg")).first().toObject()
                                     .value(QStringLiteral("msg")).toObject().value(QStringLiteral("body")).toObject();
        QCOMPARE(body.value(QStringLiteral("type")).toString(), QStringLiteral("voice"));
        MpvPlayer player;
        MpvPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        QVERIFY(player.initialize(options));
        player.setServiceBaseUrl(QUrl(ApiUrl::restBase() + QLatin1Char('/')));
        QSignalSpy ended(&player, &MpvPlayer::ended);
        QVERIFY(player.openShared(body.value(QStringLiteral("msg")).toString()));
        QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 15000));
        QCOMPARE(ended.first().at(0).value<MpvPlayer::EndReason>(), MpvPlayer::EndReason::Eof);
        QVERIFY2(qAbs(player.duration() - recorded) < 0.2, qPrintable(QStringLiteral("%1 vs %2").arg(player.duration()).arg(recorded)));
        QVERIFY2(qAbs(recorded - 2.0) < 0.5, qPrintable(QString::number(recorded)));

        // No confirmation replaced the placeholder here: it turns to the failed look, in place.
        QTRY_VERIFY_WITH_TIMEOUT(privateChats->pendingMsgs.first().view.value(QStringLiteral("failed")).toBool(), 5000);
        QCOMPARE(privateChats->pendingMsgs.size(), 1);
        QCOMPARE(privateChats->pendingMsgs.first().id, placeholder.id);
        QCOMPARE(privateChats->pendingMsgs.first().view.value(QStringLiteral("sending")).toBool(), false);
        // The failed player still has the file to play.
        QVERIFY(QFile::exists(localPath));
        QTest::qWait(300);
        QVERIFY(QFile::exists(localPath));
        QFile::remove(localPath);
    }

    // A sends a note in the private chat with B that A's messages pane shows: the service's copy
    // comes back to A and takes the placeholder's place, and at the check the recording goes.
    void theServersCopyReplacesThePlaceholder()
    {
        PrivateChatModel chat;
        chat.key = QStringLiteral("chat-made-") + m_room->ownId + QLatin1Char('-') + m_bId;
        PrivateChatSession::instance().chat = chat;
        RoomMessagesModel pane;
        pane.setChatBloc(m_room->bloc.get());
        pane.setChatKey(chat.key);
        pane.start();
        VoiceNoteController::sourceProvider = [] { return kTone; };
        // The check comes well after the service's copy.
        VoiceNoteController::failAfterMs = 3000;
        VoiceNoteController controller;
        controller.setPage(1);

        // The placeholder as the pane is told of it, before anything came back.
        PrivateChatBloc* privateChats = m_room->bloc->privateChatBloc();
        QList<HomeModel> placeholders;
        const auto watch = connect(privateChats, &BlocBase::stateChanged, this, [&] {
            if (placeholders.isEmpty())
                placeholders = privateChats->pendingMsgs;
        }, Qt::DirectConnection);
        const auto unwatch = qScopeGuard([&] { disconnect(watch); });
        controller.start();
        QVERIFY(controller.recording());
        QTest::qWait(500); // the note's length
        controller.stopAndSend();
        QTRY_COMPARE_WITH_TIMEOUT(placeholders.size(), 1, 8000);
        QVERIFY(placeholders.first().id->startsWith(VoiceNoteController::kTempIdPrefix));
        const QString localPath = placeholders.first().view.value(QStringLiteral("localPath")).toString();
        QVERIFY(!localPath.isEmpty());

        // The service keeps the note and sends it to both members; A's pane shows the service's copy.
        QJsonArray voices;
        QTRY_VERIFY_WITH_TIMEOUT(!(voices = m_backend->control("GET", QStringLiteral("/__test/share/voice"))
                                              .toObject().value(QStringLiteral("received")).toArray()).isEmpty(),
                                 10000);
        QCOMPARE(voices.first().toObject().value(QStringLiteral("tempId")).toString(), *placeholders.first().id);
        const QString kept = voices.first().toObject().value(QStringLiteral("path")).toString();
        QTRY_COMPARE_WITH_TIMEOUT(quick_probe::rowsMentioning(&pane, kept), 1, 10000);
        // The placeholder left the pane and the controller's list, and the recording is still there
        // until the check.
        QCOMPARE(quick_probe::rowsMentioning(&pane, VoiceNoteController::kTempIdPrefix), 0);
        QCOMPARE(pane.rowCount(), 1);
        QVERIFY(privateChats->pendingMsgs.isEmpty());

        // The check finds no placeholder: nothing plays the recording any more, so it is removed,
        // and nothing comes back in the failed look.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(localPath), VoiceNoteController::failAfterMs + 10000);
        QVERIFY(privateChats->pendingMsgs.isEmpty());
        QCOMPARE(pane.rowCount(), 1);
    }

private:
    QJsonArray eventsNamed(const QString& name) const
    {
        QJsonArray out;
        for (const auto& [event, args] : m_bEvents) {
            if (event == name)
                out.append(args.isEmpty() ? QJsonValue() : args.first());
        }
        return out;
    }

    static double localSeconds(const QString& path)
    {
        MpvPlayer player;
        MpvPlayer::Options options;
        options.audioOutput = QStringLiteral("null");
        if (!player.initialize(options) || !player.openLocalFile(path, {0, true}))
            return 0;
        return QTest::qWaitFor([&] { return player.duration() > 0; }, 10000) ? player.duration() : 0.0;
    }

    std::unique_ptr<TestBackend> m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<SocketIoClient> m_b;
    QString m_bId;
    QList<QPair<QString, QJsonArray>> m_bEvents;
    QStringList m_dialogs;
    QList<QPointer<QObject>> m_dialogObjects;
};

QTEST_MAIN(TstSharedMediaE2e)
#include "tst_shared_media_e2e.moc"
