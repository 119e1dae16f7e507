/*
 * Runs a voice note through recording, stopping and sending. start() gives the recorder a new path
 * and starts the timer; stopAndSend(), called from outside or by tick() at the limit, ends the
 * recording, and the recorder's callback passes the file to send(). send() puts a placeholder row
 * in the private chat's pending list and sends the bytes under the same temporary id, which
 * settlePlaceholder() later looks up to decide what becomes of the row and the file. The
 * recording, stopping and sending flags guard the entry to these stages, and m_bloc is
 * dereferenced only while m_blocGuard is non-null.
 */
#include "voice_note_controller.h"

#include "core/constants/constants.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/functions/private_folder.h"
#include "core/model/home_model.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/media_devices/media_devices_bloc.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace {

// Gives an empty id when no media-devices bloc is registered or no input is selected; the
// recorder's sourceFor() turns that into the default microphone.
QString selectedMicrophone()
{
    ServiceLocator& locator = appServiceLocator();
    if (!locator.isRegistered<MediaDevicesBloc>())
        return {};
    const auto& input = locator.get<MediaDevicesBloc>()->state().selectedAudioInput;
    return input ? input->deviceId : QString();
}

} // namespace

VoiceNoteController::VoiceNoteController(QObject* parent)
    : QObject(parent), m_bloc(RoomContext::current()), m_recorder(std::make_unique<VoiceNoteRecorder>())
{
    // m_bloc is a raw pointer, so this QPointer to the same object tells later calls whether the
    // room controller still exists.
    m_blocGuard = m_bloc;
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &VoiceNoteController::tick);
}

// A recording in progress is abandoned with the composer: nothing is sent, the file stays.
VoiceNoteController::~VoiceNoteController() = default;

void VoiceNoteController::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit changed();
}

QString VoiceNoteController::counterText() const
{
    return QString::number(m_seconds) + QStringLiteral("s / ") + QString::number(kMaxSeconds) + QStringLiteral("s");
}

// The millisecond stamp makes the name, so 1500 gives "voice_note_1500.m4a". A failure to get the
// folder is passed on unchanged, and start() then records nothing.
Result<QString> VoiceNoteController::newRecordingPath(qint64 nowMs)
{
    const Result<QString> folder = private_folder::forRun(QStringLiteral("voice-notes"));
    if (folder.isFailure())
        return folder;
    return Result<QString>::success(QDir(folder.value()).filePath(QStringLiteral("voice_note_") + QString::number(nowMs)
                                                                  + QStringLiteral(".m4a")));
}

// The row's id is the temporary id that travels with the note, which is how settlePlaceholder()
// finds it again. "sending" and "failed" are opposites, so a row has exactly one of the two looks.
HomeModel VoiceNoteController::placeholderRow(const QString& tempId, const QString& chatKey, const QString& localPath,
                                              bool failed)
{
    HomeModel row;
    row.id = tempId;
    row.key = chatKey;
    row.view = {{QStringLiteral("kind"), kRowKind},
                {QStringLiteral("localPath"), localPath},
                {QStringLiteral("sending"), !failed},
                {QStringLiteral("failed"), failed}};
    return row;
}

bool VoiceNoteController::available() const
{
    // Without a room the recorder still records (nothing can be sent).
    return m_page != 0 && (!m_blocGuard || m_bloc->variant().features.voiceNotes);
}

void VoiceNoteController::start()
{
    // m_recording stays true until the recorder has finished the file, so this also refuses a new
    // start while the last note is still being stopped.
    if (m_recording || !available())
        return;
    // The desktop asks no permission for the microphone; a refusal shows as a failure to start.
    const Result<QString> path = newRecordingPath(QDateTime::currentMSecsSinceEpoch());
    if (path.isFailure()) {
        consolePrint(QStringLiteral("Error starting recording: ") + path.error());
        return;
    }
    // A set sourceProvider wins over both the selected microphone and the run's media settings,
    // because sourceFor() is then not called.
    const QString source = sourceProvider ? sourceProvider() : VoiceNoteRecorder::sourceFor(selectedMicrophone());
    if (!m_recorder->start(path.value(), source)) {
        consolePrint(QStringLiteral("Error starting recording: ") + m_recorder->errorString());
        return;
    }
    // State changes only after the recorder has really started; the failure paths above leave the
    // counter, the overlay and the timer as they were.
    m_recording = true;
    m_seconds = 0;
    m_overlay = true;
    // The interval is read again for each recording, so a change to the static tickMs made after
    // construction takes effect here.
    m_timer.setInterval(tickMs);
    m_timer.start();
    emit changed();
}

void VoiceNoteController::tick()
{
    ++m_seconds;
    emit changed();
    // With one tick a second and a limit of 30, the thirtieth tick shows "30s / 30s" and then
    // sends the note as if the user had asked for it.
    if (m_seconds >= kMaxSeconds) {
        m_timer.stop();
        stopAndSend();
    }
}

// Does not emit changed() itself; both callers do so once the rest of their state is set.
void VoiceNoteController::hideOverlay()
{
    m_overlay = false;
    m_timer.stop();
}

void VoiceNoteController::stopAndSend()
{
    // The timer and the user can both ask for the stop, and the recorder answers later, so a
    // second request in between must not send the note twice.
    if (m_sending || m_stopping) {
        consolePrint(QStringLiteral("[VOICE NOTE DESKTOP] Already sending, ignoring duplicate call"));
        return;
    }
    hideOverlay();
    // With nothing recorded the call only takes the overlay away.
    if (!m_recording) {
        emit changed();
        return;
    }
    m_stopping = true;
    emit changed();
    // The recorder answers from a later event-loop turn, so the callback checks that the
    // controller is still there before touching it.
    QPointer<VoiceNoteController> self(this);
    m_recorder->stop([self](const QString& path) {
        if (!self)
            return;
        // The flags and the counter are reset and announced before sending, so the button can
        // return even when send() gives up early. An empty path means there was no recording to
        // finish.
        self->m_stopping = false;
        self->m_recording = false;
        self->m_seconds = 0;
        emit self->changed();
        if (!path.isEmpty())
            self->send(path);
    });
}

void VoiceNoteController::send(const QString& path)
{
    // The page is checked again because it may have been switched to the public chat while the
    // note was being recorded.
    if (m_page == 0) {
        Constants::showCustomToast(QStringLiteral("Voice notes are only available in private chat for now"), false);
        return;
    }
    // This is a copy, so the row, the request and the later timer use the key of the same chat
    // even if the session moves to another one meanwhile.
    const std::optional<PrivateChatModel> chat = PrivateChatSession::instance().chat;
    PrivateChatBloc* privateChats = m_blocGuard ? m_bloc->privateChatBloc() : nullptr;
    if (!chat || !privateChats) {
        consolePrint(QStringLiteral("Error stopping recording: no private chat is open"));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        consolePrint(QStringLiteral("Error stopping recording: ") + file.errorString());
        return;
    }
    m_sending = true;
    emit changed();
    const QString tempId = kTempIdPrefix + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The row is appended before the event is added, so that whoever handles the event can already
    // find it in the pending list.
    privateChats->pendingMsgs.append(placeholderRow(tempId, chat->key, path, false));
    privateChats->add(UpdatePrivateChat{chat});

    const QByteArray bytes = file.readAll();
    consolePrint(QStringLiteral("[VOICE NOTE DESKTOP] Recording stopped, file size: ") + QString::number(bytes.size())
                 + QStringLiteral(" bytes"));
    QJsonArray values;
    // The file goes out as a JSON array with one number per byte. The cast to unsigned char keeps
    // the numbers in 0 to 255: byte 0xFF becomes 255, where a signed char would give -1.
    for (const char byte : bytes)
        values.append(int(static_cast<unsigned char>(byte)));
    m_bloc->serviceManager().sendVoicePrivate({{QStringLiteral("key"), chat->key},
                                               {QStringLiteral("file"), values},
                                               {QStringLiteral("style"), kStyle},
                                               {QStringLiteral("tempId"), tempId}},
                                              m_bloc->variant().socketIsMeeting);
    consolePrint(QStringLiteral("[VOICE NOTE DESKTOP] sendVoicePrivate called"));
    m_sending = false;
    emit changed();

    QPointer<VoiceNoteController> self(this);
    const QString chatKey = chat->key;
    // The timer works with copies of the id, the key and the path, since further notes may be sent
    // before it fires. Each note has its own timer.
    QTimer::singleShot(failAfterMs, this, [self, tempId, chatKey, path] {
        if (self)
            self->settlePlaceholder(tempId, chatKey, path);
    });
}

void VoiceNoteController::settlePlaceholder(const QString& tempId, const QString& chatKey, const QString& path)
{
    // Looked up anew because the room may have closed during the wait; without it there is no row
    // to settle and the file is left alone.
    PrivateChatBloc* privateChats = m_blocGuard ? m_bloc->privateChatBloc() : nullptr;
    if (!privateChats)
        return;
    auto& pending = privateChats->pendingMsgs;
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const HomeModel& r) { return r.id.value_or(QString()) == tempId; });
    // A missing id is read as confirmation. A row that is still there is replaced in place, so it
    // keeps its position in the list.
    if (it == pending.end()) {
        // The confirmation replaced the placeholder: the note now plays from the service, and
        // nothing refers to the recording any more.
        QFile::remove(path);
        return;
    }
    // Unconfirmed: the failed player plays the recording, so it stays.
    *it = placeholderRow(tempId, chatKey, path, true);
    privateChats->add(UpdatePrivateChat{PrivateChatSession::instance().chat});
}

// The recorder lets go of the file before it is deleted, so the pipeline is no longer writing to
// it. The path is empty when nothing was being recorded, and then no file is touched.
void VoiceNoteController::cancel()
{
    hideOverlay();
    const QString path = m_recorder->abandon();
    m_recording = false;
    m_stopping = false;
    m_seconds = 0;
    emit changed();
    if (!path.isEmpty() && QFile::exists(path) && QFile::remove(path))
        consolePrint(QStringLiteral("[VOICE NOTE DESKTOP] Recording cancelled and file deleted"));
}
