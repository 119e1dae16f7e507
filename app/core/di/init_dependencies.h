#pragma once
// Fills appServiceLocator() in five steps: localisation, fetchers, repos (opens the local
// database), use cases and state holders. Each later feature adds its registrations here.

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <memory>

class AppDatabase;

// Completes with the first failure of a step; registrations made before it stay in place.
QFuture<VoidResult> initDependencies(const QString& dataDir);

// The database that the repos step opened (null before, or when it failed).
std::shared_ptr<AppDatabase> openedDatabase();

// Releases the container's instances while Qt still runs (the database closes its file).
void releaseDependencies();
