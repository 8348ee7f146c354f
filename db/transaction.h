#pragma once

#include <utility>

#include "db/session.h"
#include "engine/cleanup.h"

// The data-access layer's transaction scope: work on a named connection that commits as a whole, or
// rolls back and undoes what it did in memory. The detail window's save and delete run in it.

namespace virno::db {

// Runs `work` inside a transaction of `database`: one is started when none is in progress, and
// the one in progress when the work is done is committed. Should the work or the commit fail,
// the transaction still in progress is rolled back, then `undo` runs, and the error goes on.
template <typename Work, typename Undo>
void runInTransaction(Database& database, Work&& work, Undo&& undo) {
    if (!database.inTransaction()) database.startTransaction();
    engine::onFailure(
        [&] {
            std::forward<Work>(work)();
            if (database.inTransaction()) database.commit();
        },
        [&] {
            if (database.inTransaction()) database.rollback();
            std::forward<Undo>(undo)();
        });
}

}  // namespace virno::db
