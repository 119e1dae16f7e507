#pragma once
// The app-wide state holders that every screen shares, in their fixed order. Each is created once,
// on first lookup (or when the root is built, for those marked AtOnce), and the same instance is
// handed out for the rest of the run. A holder comes either from the service container (a factory
// registration then gives this provider an instance of its own) or is made here in its initial
// state. A holder whose registration is missing is simply not provided: its lookup gives null.
//
// Views reach a holder through a QML singleton whose create() calls RootProviders::instance().get<T>().

#include "core/di/service_locator.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class RootProviders {
public:
    enum class Creation { Lazily, AtOnce };

    static RootProviders& instance();

    // A holder taken from the service container.
    template <typename T>
    void fromContainer(const QString& name, Creation creation = Creation::Lazily)
    {
        add(name, std::type_index(typeid(T)), creation, [] {
            auto& locator = appServiceLocator();
            if (!locator.isRegistered<T>())
                return std::shared_ptr<void>();
            return std::static_pointer_cast<void>(locator.get<T>());
        });
    }

    // A holder made here, in its initial state.
    template <typename T>
    void fresh(const QString& name, Creation creation = Creation::Lazily)
    {
        add(name, std::type_index(typeid(T)), creation, [] { return std::static_pointer_cast<void>(std::make_shared<T>()); });
    }

    // Creates the AtOnce holders; one that cannot be made is reported and left for a later lookup.
    void createAtOnce();

    // The holder of type T, created on the first call. Null (with a console line) when no provider
    // is listed for T or its container registration is missing.
    template <typename T>
    std::shared_ptr<T> get()
    {
        return std::static_pointer_cast<T>(lookup(std::type_index(typeid(T))));
    }

    // The listed holders, in order.
    QStringList names() const;
    // Whether the named holder has been made.
    bool isCreated(const QString& name) const;

    // Drops every provider and instance (the end of the run, and tests).
    void clear();

private:
    struct Entry {
        QString name;
        std::type_index type;
        Creation creation;
        std::function<std::shared_ptr<void>()> make;
        std::shared_ptr<void> instance;
    };

    void add(const QString& name, std::type_index type, Creation creation, std::function<std::shared_ptr<void>()> make);
    std::shared_ptr<void> lookup(std::type_index type);
    std::shared_ptr<void> create(Entry& entry);

    std::vector<Entry> m_entries;
};
