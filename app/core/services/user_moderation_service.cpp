#include "core/services/user_moderation_service.h"

#include "core/functions/console.h"

#include <QtCore/QSettings>
#include <QtCore/QUrl>

#include <memory>

namespace {

std::unique_ptr<QSettings> openSettings(const QString& file)
{
    if (file.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::AccessError: return QStringLiteral("the preference file could not be accessed");
    case QSettings::FormatError: return QStringLiteral("the preference file is malformed");
    default: return QStringLiteral("no error");
    }
}

QString encodePart(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString decodePart(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

} // namespace

UserModerationService& UserModerationService::instance()
{
    static auto* service = new UserModerationService;
    return *service;
}

UserModerationService::UserModerationService(const QString& settingsFile, QObject* parent)
    : QObject(parent), m_settingsFile(settingsFile)
{
}

QString UserModerationService::encodeNameEntry(const QString& id, const QString& name)
{
    const QString plain = id + kNameSeparator + name;
    const QStringList parts = plain.split(kNameSeparator);
    if (parts.size() == 2 && parts[0] == id && parts[1] == name)
        return plain;
    // Percent-encoding removes every ":", so the entry splits into exactly three parts with an
    // empty middle, which a plain entry never does.
    return encodePart(id) + kNameSeparator + kNameSeparator + encodePart(name);
}

bool UserModerationService::decodeNameEntry(const QString& entry, QString* id, QString* name)
{
    const QStringList parts = entry.split(kNameSeparator);
    if (parts.size() == 2) {
        *id = parts[0];
        *name = parts[1];
        return true;
    }
    if (parts.size() == 3 && parts[1].isEmpty()) {
        *id = decodePart(parts[0]);
        *name = decodePart(parts[2]);
        return true;
    }
    return false;
}

bool UserModerationService::init()
{
    if (m_loaded)
        return true;
    const auto settings = openSettings(m_settingsFile);
    if (settings->status() != QSettings::NoError) {
        consolePrint(QStringLiteral("Error initializing UserModerationService: ") + statusText(settings->status()));
        return false;
    }
    const QStringList blocked = settings->value(kBlockedIdsKey).toStringList();
    const QStringList names = settings->value(kBlockedNamesKey).toStringList();
    const QStringList reported = settings->value(kReportedIdsKey).toStringList();

    m_blockedIds.clear();
    m_blockedSet.clear();
    for (const QString& id : blocked) {
        if (!m_blockedSet.contains(id)) {
            m_blockedSet.insert(id);
            m_blockedIds.append(id);
        }
    }
    m_names.clear();
    m_nameOrder.clear();
    for (const QString& entry : names) {
        QString id, name;
        if (decodeNameEntry(entry, &id, &name))
            setName(id, name);
    }
    m_reportedIds.clear();
    m_reportedSet.clear();
    for (const QString& id : reported) {
        if (!m_reportedSet.contains(id)) {
            m_reportedSet.insert(id);
            m_reportedIds.append(id);
        }
    }
    m_loaded = true;
    return true;
}

void UserModerationService::setName(const QString& id, const QString& name)
{
    if (!m_names.contains(id))
        m_nameOrder.append(id);
    m_names.insert(id, name);
}

bool UserModerationService::blockUser(const QString& userId, const QString& name)
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return false;
    init();
    if (!m_blockedSet.contains(id)) {
        m_blockedSet.insert(id);
        m_blockedIds.append(id);
    }
    if (!name.isEmpty())
        setName(id, name);
    return commit();
}

bool UserModerationService::unblockUser(const QString& userId)
{
    const QString id = userId.trimmed();
    if (id.isEmpty())
        return false;
    init();
    if (m_blockedSet.remove(id))
        m_blockedIds.removeOne(id);
    if (m_names.remove(id))
        m_nameOrder.removeOne(id);
    return commit();
}

bool UserModerationService::reportAndHideContent(const QString& contentId)
{
    if (contentId.isEmpty())
        return false;
    init();
    const QString id = contentId.trimmed();
    if (!m_reportedSet.contains(id)) {
        m_reportedSet.insert(id);
        m_reportedIds.append(id);
    }
    return commit();
}

bool UserModerationService::isUserBlocked(const QString& userId) const
{
    return !userId.isEmpty() && m_blockedSet.contains(userId.trimmed());
}

bool UserModerationService::isContentReported(const QString& contentId) const
{
    return !contentId.isEmpty() && m_reportedSet.contains(contentId.trimmed());
}

QList<QPair<QString, QString>> UserModerationService::blockedUserNames() const
{
    QList<QPair<QString, QString>> list;
    list.reserve(m_nameOrder.size());
    for (const QString& id : m_nameOrder)
        list.append({id, m_names.value(id)});
    return list;
}

bool UserModerationService::commit()
{
    const bool saved = save();
    ++m_changeCounter;
    emit changeCounterChanged(m_changeCounter);
    return saved;
}

bool UserModerationService::save()
{
    if (!m_loaded) {
        // The stored lists could not be read: writing now would replace them with what this run
        // happens to hold.
        consolePrint(QStringLiteral("Error saving moderation settings: the stored lists were not loaded"));
        return false;
    }
    QStringList names;
    names.reserve(m_nameOrder.size());
    for (const QString& id : m_nameOrder)
        names.append(encodeNameEntry(id, m_names.value(id)));

    const auto settings = openSettings(m_settingsFile);
    settings->setValue(kBlockedIdsKey, m_blockedIds);
    settings->setValue(kBlockedNamesKey, names);
    settings->setValue(kReportedIdsKey, m_reportedIds);
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        consolePrint(QStringLiteral("Error saving moderation settings: ") + statusText(settings->status()));
        return false;
    }
    return true;
}
