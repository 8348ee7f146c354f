#pragma once

#include <stdexcept>
#include <string>

// The data-access layer's own errors: a misuse of a data set or a connection, and a cached change
// that would overwrite another user's. Failures of the database itself reach the callers as the
// engine's DatabaseError (engine/error.h).

namespace virno::db {

// A misuse of the data-access layer (a data set not in edit mode, an unknown field, a database
// name that no connection has). Failures of the database itself are engine::DatabaseError.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace virno::db

namespace virno::db {

// A cached change that would overwrite what another user did: the row it changes or deletes
// was changed or deleted in the database since the query read it. Nothing was written.
class RowChangedError : public std::runtime_error {
  public:
    enum class Reason { Changed, Deleted };
    explicit RowChangedError(Reason reason)
        : std::runtime_error(reason == Reason::Changed
                                 ? "The row was changed by another user since it was read"
                                 : "The row was deleted by another user since it was read"),
          reason_(reason) {}
    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

}  // namespace virno::db
