/*
 * Keeps a list of recipes keyed by type and turns each into a shared instance on demand. Lookups
 * and createAtOnce() both go through create(), which stores what it makes in the entry, so later
 * calls return the same object. Nothing here locks, so calls must not overlap across threads.
 */
#include "features/root/root_providers.h"

#include "core/functions/console.h"

#include <exception>

RootProviders& RootProviders::instance()
{
    static RootProviders providers;
    return providers;
}

void RootProviders::add(const QString& name, std::type_index type, Creation creation,
                        std::function<std::shared_ptr<void>()> make)
{
    for (Entry& e : m_entries) {
        if (e.type == type) {
            // Replacing in place keeps the provider's position in names() but drops its old
            // instance; code already holding that one keeps it.
            e = Entry{name, type, creation, std::move(make), {}};
            return;
        }
    }
    m_entries.push_back(Entry{name, type, creation, std::move(make), {}});
}

std::shared_ptr<void> RootProviders::create(Entry& entry)
{
    if (entry.instance)
        return entry.instance;
    try {
        // make() must not add or clear providers, since entry refers into the vector. A throw or a
        // null leaves instance empty, so the next lookup tries again.
        entry.instance = entry.make();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Provider of ") + entry.name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        return {};
    }
    if (!entry.instance)
        consolePrint(QStringLiteral("Provider of ") + entry.name + QStringLiteral(" is not available: it is not registered"));
    return entry.instance;
}

void RootProviders::createAtOnce()
{
    for (Entry& e : m_entries) {
        if (e.creation == Creation::AtOnce)
            create(e);
    }
}

std::shared_ptr<void> RootProviders::lookup(std::type_index type)
{
    for (Entry& e : m_entries) {
        if (e.type == type)
            return create(e);
    }
    consolePrint(QStringLiteral("No provider for ") + QString::fromUtf8(type.name()));
    return {};
}

QStringList RootProviders::names() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out.append(e.name);
    return out;
}

bool RootProviders::isCreated(const QString& name) const
{
    for (const Entry& e : m_entries) {
        if (e.name == name)
            return e.instance != nullptr;
    }
    return false;
}

void RootProviders::clear() { m_entries.clear(); }
