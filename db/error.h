#pragma once

#include <stdexcept>
#include <string>

namespace virno::db {

// A misuse of the data-access layer (a data set not in edit mode, an unknown field, a database
// name that no connection has). Failures of the database itself are engine::DatabaseError.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace virno::db
