#pragma once

// The module's own helpers for the text of statements: what a user or a caller gives becomes
// data (a quoted literal) or a checked name before it is written into a statement, and the
// blank-trimming and case rules that the windows apply to what is typed. The shared connection's
// name lives here too, since every statement of the module goes to it.
#include <string>
#include <string_view>

namespace virno::common {

// The name by which every query of the module finds the shared connection of the data module
// (looked up without regard to case).
inline constexpr const char* kDataBase = "Data_Base";

// The text without its leading and trailing blanks (and control characters).
std::string TrimBlanks(std::string_view text);
// The letters a to z in upper or lower case; every other character (accented letters too) stays
// as it is. For names of the database (ROWID), which are ASCII.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
// Every letter in upper or lower case, accented ones too ("ação" -> "AÇÃO"), as the database's
// UPPER and LOWER change them: for text that is shown raised or compared with a raised column.
std::string TextUpper(std::string_view text);
std::string TextLower(std::string_view text);

// A text as a text literal of a statement: in single quotes, a single quote inside doubled, so
// that whatever it holds stays one literal.
std::string SqlTextLiteral(std::string_view text);

// What a name of the database is, for the refusal of one that is not.
enum class NameKind { Table, Column, Sequence };

// `name` without its leading and trailing blanks, when it is a name of the database: one or
// more unquoted identifiers joined by dots (SCHEMA.TABLE), each a letter followed by letters,
// digits, "_", "$" or "#". Anything else would change the statement it is written into, and is
// refused with the server's error for such a name: ORA-00903 for a table, ORA-00904 for a column,
// ORA-02289 for a sequence (engine::DatabaseError).
std::string CheckedName(std::string_view name, NameKind kind);

}  // namespace virno::common
