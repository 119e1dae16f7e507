/*
 * Holds the one container, constructed on the first call for it.
 */
#include "core/di/service_locator.h"

void ServiceLocator::reset() { m_entries.clear(); }

ServiceLocator& appServiceLocator()
{
    static ServiceLocator locator;
    return locator;
}
