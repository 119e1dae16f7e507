#pragma once
// One step of the database schema from `startVersion` to `endVersion`. New schema versions append
// their steps to the builder's migration list; each step runs inside one transaction.

#include "core/functions/result.h"

#include <functional>

class SqliteSession;

struct Migration {
    int startVersion = 0;
    int endVersion = 0;
    std::function<VoidResult(SqliteSession&)> migrate;
};
