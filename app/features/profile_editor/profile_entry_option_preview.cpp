#include "features/profile_editor/profile_entry_option_preview.h"

#include "core/constants/api_url.h"
#include "features/profile/profile_image_files.h"
#include "features/profile_editor/profile_entry_option.h"

ProfileEntryOptionPreview::ProfileEntryOptionPreview(QObject* parent) : QObject(parent) {}

ProfileEntryOptionPreview::~ProfileEntryOptionPreview() { close(); }

MpvPlayer::Options& ProfileEntryOptionPreview::soundOptions()
{
    static MpvPlayer::Options options;
    return options;
}

void ProfileEntryOptionPreview::setOption(const QVariantMap& option)
{
    if (option == m_option)
        return;
    m_option = option;
    emit optionChanged();
}

bool ProfileEntryOptionPreview::isVideo() const
{
    return ProfileEntryOption::isVideoAddress(m_option.value(QStringLiteral("media")).toString());
}

QString ProfileEntryOptionPreview::title() const { return QStringLiteral("معاينة مقطع الدخول ") + QString::number(slot()); }

void ProfileEntryOptionPreview::fail()
{
    if (!m_open)
        return;
    m_error = kPlaybackFailed;
    m_videoSource.clear();
    if (m_sound)
        m_sound->stop();
    emit stateChanged();
}

void ProfileEntryOptionPreview::playbackFailed() { fail(); }

void ProfileEntryOptionPreview::open()
{
    if (m_open)
        return;
    m_open = true;
    m_error.clear();
    const QString media = m_option.value(QStringLiteral("media")).toString();
    const QString sound = m_option.value(QStringLiteral("sound")).toString();
    if (isVideo()) {
        // A video plays with its own sound track; the option's sound is not played.
        const QString address = ApiUrl::remoteMediaUrl(media);
        if (address.isEmpty()) {
            fail();
            return;
        }
        m_videoSource = QUrl(address);
        emit stateChanged();
        return;
    }
    m_pictureSource = QUrl(profile_images::pictureUrl(media));
    emit stateChanged();
    if (sound.isEmpty())
        return;
    const QString soundAddress = ApiUrl::remoteMediaUrl(sound);
    m_sound = std::make_unique<MpvPlayer>();
    if (soundAddress.isEmpty() || !m_sound->initialize(soundOptions()) || !m_sound->openRemote(QUrl(soundAddress))) {
        fail();
        return;
    }
    MpvPlayer* player = m_sound.get();
    connect(player, &MpvPlayer::ended, this, [this](MpvPlayer::EndReason reason, const QString&) {
        if (reason == MpvPlayer::EndReason::Error)
            fail();
        else
            emit stateChanged();
    });
    connect(player, &MpvPlayer::fileLoaded, this, &ProfileEntryOptionPreview::stateChanged);
}

void ProfileEntryOptionPreview::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_sound) {
        m_sound->disconnect(this);
        m_sound->stop();
        m_sound.reset();
    }
    m_videoSource.clear();
    emit stateChanged();
}
