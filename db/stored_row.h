#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/value.h"

// Before a cached change of a row reaches the database, the row as it stands there is read
// and compared with the row as the query read it: another user's change or delete made since
// then must not be overwritten unseen. The row is found by the change's own statement: an
// UPDATE or DELETE of one table whose WHERE part names the row (by :OLD_ parameters).

namespace virno::db {

// "SELECT * FROM <table> WHERE <condition>" for an UPDATE or DELETE statement of one table
// with a WHERE part; nothing for any other statement (an INSERT, a block, a statement without
// WHERE), whose row cannot be read back this way. Parameters of the condition stay as they are
// written. Throws engine::DatabaseError when the text cannot be read as SQL.
std::optional<std::string> storedRowSelect(std::string_view changeSql);

// Whether a value read now is the value read before: numbers compare by their value whatever
// their kind (the database may hand a whole number back as an integer), other kinds as equal.
bool sameStoredValue(const engine::Value& before, const engine::Value& now);

}  // namespace virno::db
