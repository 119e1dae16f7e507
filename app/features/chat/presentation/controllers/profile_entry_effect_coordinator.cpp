#include "features/chat/presentation/controllers/profile_entry_effect_coordinator.h"

#include "core/functions/console.h"
#include "features/chat/presentation/controllers/profile_entry_effect_media.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QPromise>
#include <QtQml/QJSEngine>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString kLogPrefix = QStringLiteral("[PROFILE_ENTRY_EFFECT] ");

void log(const QString& line) { consolePrint(kLogPrefix + line); }

// Calls done with the future's result, with a failure when it is cancelled, or with a time-out
// failure after timeoutMs, whichever comes first; never after context is gone.
template <typename T, typename Done>
void awaitWithin(QFuture<Result<T>> future, int timeoutMs, QObject* context, Done done)
{
    auto finished = std::make_shared<bool>(false);
    auto* watcher = new QFutureWatcher<Result<T>>(context);
    auto* timer = new QTimer(context);
    auto complete = [finished, watcher, timer, done](const Result<T>& result) {
        if (*finished)
            return;
        *finished = true;
        watcher->deleteLater();
        timer->deleteLater();
        done(result);
    };
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, complete] {
        const QFuture<Result<T>> f = watcher->future();
        if (f.isCanceled() || f.resultCount() == 0)
            complete(Result<T>::failure(QStringLiteral("cancelled")));
        else
            complete(f.result());
    });
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [complete, timeoutMs] {
        complete(Result<T>::failure(QStringLiteral("timed out after %1 ms").arg(timeoutMs)));
    });
    timer->start(timeoutMs);
    watcher->setFuture(future);
}

} // namespace

ProfileEntryEffectCoordinator& ProfileEntryEffectCoordinator::instance()
{
    static auto* coordinator = new ProfileEntryEffectCoordinator(std::make_shared<ProfileEntryEffectNetworkMedia>(),
                                                                 std::make_shared<ProfileEntryEffectMpvAudio>());
    return *coordinator;
}

ProfileEntryEffectCoordinator* ProfileEntryEffectCoordinator::create(QQmlEngine*, QJSEngine*)
{
    ProfileEntryEffectCoordinator* coordinator = &instance();
    QJSEngine::setObjectOwnership(coordinator, QJSEngine::CppOwnership);
    return coordinator;
}

ProfileEntryEffectCoordinator::ProfileEntryEffectCoordinator(std::shared_ptr<ProfileEntryEffectMedia> media,
                                                             std::shared_ptr<ProfileEntryEffectAudio> audio,
                                                             ProfileEntryEffectTimings timings, QObject* parent)
    : QObject(parent), m_media(std::move(media)), m_audio(std::move(audio)), m_timings(timings)
{
    m_showTimer.setSingleShot(true);
    // An effect stays its whole duration; a coarse timer may end it up to 5 % early.
    m_showTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_showTimer, &QTimer::timeout, this, &ProfileEntryEffectCoordinator::endShown);
}

ProfileEntryEffectCoordinator::~ProfileEntryEffectCoordinator() = default;

QUrl ProfileEntryEffectCoordinator::mediaSource() const
{
    if (!m_currentEffect)
        return {};
    if (m_currentEffect->mediaType == ProfileEntryMediaType::image)
        return m_currentEffect->imageProvider.value_or(QUrl(m_currentEffect->mediaUrl));
    if (!m_currentEffect->localMediaPath.isEmpty())
        return QUrl::fromLocalFile(m_currentEffect->localMediaPath);
    return QUrl(m_currentEffect->mediaUrl);
}

void ProfileEntryEffectCoordinator::enqueuePayload(const QJsonValue& payload, const std::optional<QString>& roomId,
                                                   bool isInitialEntry)
{
    const std::optional<ProfileEntryEffect> effect = profileEntryEffectFromPayload(payload);
    const QString room = roomId.value_or(QString()).trimmed();
    if (!effect || room.isEmpty() || effect->roomId != room)
        return;
    if (!isInitialEntry && !isProfileEntryEffectRoomVisible(effect->roomId))
        return;
    const QString key = effect->roomId + QLatin1Char(':') + effect->eventId;
    if (m_seen.contains(key))
        return;
    m_seen.insert(key);
    m_seenOrder.enqueue(key);
    while (m_seenOrder.size() > kMaxSeenKeys)
        m_seen.remove(m_seenOrder.dequeue());

    auto entry = std::make_shared<Entry>();
    entry->effect = *effect;
    entry->isInitialEntry = isInitialEntry;
    entry->preparation = prepare(*effect);
    m_queue.enqueue(entry);
    drain();
}

QFuture<std::optional<ProfileEntryEffectCoordinator::Prepared>>
ProfileEntryEffectCoordinator::prepare(const ProfileEntryEffect& effect)
{
    struct State {
        QPromise<std::optional<Prepared>> promise;
        Prepared prepared;
        bool mediaUsable = true;
        int pending = 0;
    };
    auto state = std::make_shared<State>();
    state->promise.start();
    state->prepared.effect = effect;
    const bool image = effect.mediaType == ProfileEntryMediaType::image;
    state->prepared.separateSound = image && isProfileEntryEffectSoundEnabled() && !effect.soundUrl.isEmpty();
    state->pending = state->prepared.separateSound ? 2 : 1;

    auto stepDone = [state] {
        if (--state->pending > 0)
            return;
        state->promise.addResult(state->mediaUsable ? std::optional<Prepared>(state->prepared) : std::nullopt);
        state->promise.finish();
    };
    QFuture<std::optional<Prepared>> result = state->promise.future();

    if (image) {
        awaitWithin(m_media->loadImage(effect.mediaUrl), m_timings.mediaTimeoutMs, this,
                    [state, stepDone, eventId = effect.eventId](const Result<QUrl>& loaded) {
                        if (loaded.isSuccess()) {
                            state->prepared.effect = state->prepared.effect.withImageProvider(loaded.value());
                        } else {
                            log(QStringLiteral("image preload failed for ") + eventId + QStringLiteral(": ") +
                                loaded.error());
                            state->mediaUsable = false;
                        }
                        stepDone();
                    });
    } else {
        awaitWithin(m_media->download(effect.mediaUrl), m_timings.mediaTimeoutMs, this,
                    [state, stepDone, eventId = effect.eventId](const Result<QString>& file) {
                        if (file.isSuccess()) {
                            state->prepared.effect = state->prepared.effect.withLocalMediaPath(file.value());
                        } else {
                            log(QStringLiteral("video preload failed for ") + eventId +
                                QStringLiteral("; falling back to streaming: ") + file.error());
                        }
                        stepDone();
                    });
    }
    if (state->prepared.separateSound) {
        awaitWithin(m_media->download(effect.soundUrl), m_timings.mediaTimeoutMs, this,
                    [state, stepDone](const Result<QString>& file) {
                        if (file.isSuccess())
                            state->prepared.localSoundPath = file.value();
                        else
                            log(QStringLiteral("sound preload failed: ") + file.error());
                        stepDone();
                    });
    }
    return result;
}

void ProfileEntryEffectCoordinator::drain()
{
    if (m_draining)
        return;
    m_draining = true;
    next();
}

void ProfileEntryEffectCoordinator::next()
{
    if (m_queue.isEmpty()) {
        m_current.reset();
        m_draining = false;
        return;
    }
    EntryPtr entry = m_queue.dequeue();
    m_current = entry;
    auto* watcher = new QFutureWatcher<std::optional<Prepared>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, entry] {
        watcher->deleteLater();
        const auto f = watcher->future();
        onPrepared(entry, f.isCanceled() || f.resultCount() == 0 ? std::nullopt : f.result());
    });
    watcher->setFuture(entry->preparation);
}

bool ProfileEntryEffectCoordinator::roomStillWanted(const EntryPtr& entry) const
{
    return entry->isInitialEntry || isProfileEntryEffectRoomVisible(entry->effect.roomId);
}

void ProfileEntryEffectCoordinator::onPrepared(const EntryPtr& entry, const std::optional<Prepared>& prepared)
{
    try {
        if (!prepared || entry->skipped || !roomStillWanted(entry)) {
            next();
            return;
        }
        if (!isProfileEntryEffectSoundEnabled() || !prepared->separateSound) {
            onAudioPrepared(entry, *prepared, false);
            return;
        }
        stopAudio();
        const bool cached = prepared->localSoundPath.has_value();
        const QString source = cached ? *prepared->localSoundPath : prepared->effect.soundUrl;
        awaitWithin(m_audio->load(source, cached), m_timings.audioTimeoutMs, this,
                    [this, entry, p = *prepared](const VoidResult& loaded) {
                        if (loaded.isFailure())
                            log(QStringLiteral("audio prepare failed: ") + loaded.error());
                        onAudioPrepared(entry, p, loaded.isSuccess());
                    });
    } catch (const std::exception& e) {
        recover(QString::fromUtf8(e.what()));
    }
}

void ProfileEntryEffectCoordinator::onAudioPrepared(const EntryPtr& entry, const Prepared& prepared, bool audioReady)
{
    try {
        if (entry->skipped || !roomStillWanted(entry)) {
            if (audioReady)
                stopAudio();
            next();
            return;
        }
        show(entry, prepared, audioReady);
    } catch (const std::exception& e) {
        recover(QString::fromUtf8(e.what()));
    }
}

void ProfileEntryEffectCoordinator::show(const EntryPtr&, const Prepared& prepared, bool audioReady)
{
    const bool sound = isProfileEntryEffectSoundEnabled();
    setSoundEnabled(sound);
    setCurrentEffect(prepared.effect);
    if (audioReady && sound)
        m_audio->play();
    else if (audioReady)
        stopAudio();
    m_showing = true;
    m_showTimer.start(std::max(0, int(prepared.effect.durationMs * m_timings.durationScale)));
}

void ProfileEntryEffectCoordinator::endShown()
{
    if (!m_showing)
        return;
    m_showing = false;
    m_showTimer.stop();
    try {
        if (m_current && m_currentEffect && m_currentEffect->eventId == m_current->effect.eventId &&
            m_currentEffect->roomId == m_current->effect.roomId) {
            setCurrentEffect(std::nullopt);
        }
        stopAudio();
        next();
    } catch (const std::exception& e) {
        recover(QString::fromUtf8(e.what()));
    }
}

void ProfileEntryEffectCoordinator::recover(const QString& error)
{
    log(QStringLiteral("show loop failed: ") + error);
    m_current.reset();
    m_draining = false;
    m_showing = false;
    m_showTimer.stop();
    if (!m_queue.isEmpty())
        drain();
}

void ProfileEntryEffectCoordinator::clearRoom(const std::optional<QString>& roomId)
{
    const QString room = roomId.value_or(QString()).trimmed();
    if (room.isEmpty())
        return;
    for (const EntryPtr& entry : std::as_const(m_queue)) {
        if (entry->effect.roomId == room)
            entry->skipped = true;
    }
    m_queue.removeIf([&](const EntryPtr& entry) { return entry->effect.roomId == room; });
    if (m_current && m_current->effect.roomId == room)
        m_current->skipped = true;
    if (m_currentEffect && m_currentEffect->roomId == room) {
        setCurrentEffect(std::nullopt);
        stopAudio();
        // The finish signal: the show loop moves on at once.
        if (m_showing)
            QMetaObject::invokeMethod(this, &ProfileEntryEffectCoordinator::endShown, Qt::QueuedConnection);
    }
}

void ProfileEntryEffectCoordinator::onSoundPreferenceChanged()
{
    const bool enabled = isProfileEntryEffectSoundEnabled();
    setSoundEnabled(enabled);
    if (!enabled)
        stopAudio();
}

void ProfileEntryEffectCoordinator::setCurrentEffect(const std::optional<ProfileEntryEffect>& effect)
{
    if (effect == m_currentEffect)
        return;
    m_currentEffect = effect;
    emit currentEffectChanged();
}

void ProfileEntryEffectCoordinator::setSoundEnabled(bool enabled)
{
    if (enabled == m_soundEnabled)
        return;
    m_soundEnabled = enabled;
    emit soundEnabledChanged();
}

void ProfileEntryEffectCoordinator::stopAudio()
{
    const VoidResult stopped = m_audio->stop();
    if (stopped.isFailure())
        log(QStringLiteral("audio stop failed: ") + stopped.error());
}
