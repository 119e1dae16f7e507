#pragma once
// The program's one service container: registrations by type, each a factory (a new instance per
// lookup) or a lazy singleton (built on first lookup, then shared for the run).

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

class ServiceLocatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServiceLocator {
public:
    template <typename T>
    using Builder = std::function<std::shared_ptr<T>()>;

    template <typename T>
    void registerFactory(Builder<T> builder)
    {
        put<T>(Entry{[b = std::move(builder)]() -> std::shared_ptr<void> { return b(); }, false, {}});
    }

    template <typename T>
    void registerLazySingleton(Builder<T> builder)
    {
        put<T>(Entry{[b = std::move(builder)]() -> std::shared_ptr<void> { return b(); }, true, {}});
    }

    template <typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) != 0;
    }

    // The instance for T; throws ServiceLocatorError when T is not registered or its builder
    // gave nothing. A builder's own exception reaches the caller of the lookup.
    template <typename T>
    std::shared_ptr<T> get()
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end())
            throw ServiceLocatorError(std::string("ServiceLocator: type is not registered: ") + typeid(T).name());
        Entry& e = it->second;
        if (e.singleton && e.instance)
            return std::static_pointer_cast<T>(e.instance);
        std::shared_ptr<void> made = e.build();
        if (!made)
            throw ServiceLocatorError(std::string("ServiceLocator: builder returned nothing for ") + typeid(T).name());
        if (e.singleton) {
            // The builder may have looked itself up again; keep the first instance made.
            auto again = m_entries.find(std::type_index(typeid(T)));
            if (again->second.instance)
                return std::static_pointer_cast<T>(again->second.instance);
            again->second.instance = made;
        }
        return std::static_pointer_cast<T>(made);
    }

    // As get(), but nothing when T is not registered, for holders that also run without it (a
    // room shown on its own): an exception for that case costs a throw at every such start.
    template <typename T>
    std::shared_ptr<T> find()
    {
        return isRegistered<T>() ? get<T>() : nullptr;
    }

    // Drops every registration and singleton (tests only).
    void reset();

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> build;
        bool singleton = false;
        std::shared_ptr<void> instance;
    };

    template <typename T>
    void put(Entry entry)
    {
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    std::unordered_map<std::type_index, Entry> m_entries;
};

// The application's container.
ServiceLocator& appServiceLocator();
