#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tokenizer.h"

// The engine's statement rewriting: a statement of the server's dialect rewritten into the SQL of
// the driver underneath (SQLite or PostgreSQL), with what the driver must do besides (block steps,
// sequences, foreign keys). engine::Connection calls it once per statement text and keeps the
// result.

namespace virno::engine {

// The longest statement text taken (ORA-64621 past it). The rewrite holds a statement as a tree
// of about a hundred bytes a token, a few times over, so the length of a statement bounds the
// memory its rewrite takes. The suite's statements are a few kilobytes; a list of 100,000 values
// fits.
inline constexpr size_t kMaxStatementBytes = 1024 * 1024;

// The SQL that a translation is written in: the embedded engine's, or PostgreSQL's.
enum class TranslationTarget { Sqlite, Postgres };

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    Block,           // BEGIN ... END;
    CreateTable,     // column kinds become checks; primary key name and foreign keys recorded
    CreateSequence,  // kept in the engine's sequence table
    AddForeignKey,   // ALTER TABLE ... FOREIGN KEY or REFERENCES: enforced by triggers
    Transaction,     // COMMIT, ROLLBACK, SAVEPOINT
    Other,           // other DDL, passed on after name resolution
};

// One step of an anonymous block: a statement, or a call of a stored procedure.
struct BlockStep {
    StatementKind kind = StatementKind::Other;
    std::string sql;        // the step's statement, or "SELECT arg1, arg2" for a call
    std::string procedure;  // upper-case routine name for a call; empty for a statement
    Position position{1, 1};
    // PostgreSQL: the step's own binds, $1, $2... in this order (the server cannot type a bind
    // that a statement does not use, so a step numbers only its own).
    std::vector<std::string> parameters;
};

struct SequenceDefinition {
    std::string name;  // SCHEMA.NAME
    long long startWith = 1;
    long long incrementBy = 1;
};

struct ForeignKeyDefinition {
    std::string name;  // SCHEMA.NAME, in the child's schema; empty: the engine names it
    std::string childTable;
    std::vector<std::string> childColumns;
    std::string parentTable;
    std::vector<std::string> parentColumns;  // empty: the parent's primary key
};

struct Translation {
    StatementKind kind = StatementKind::Other;
    std::string sql;                      // the statement for the embedded engine
    std::vector<std::string> parameters;  // upper-case names, each once, in order of first use
    // Widths of result columns that are RPAD or LPAD to a fixed width (0 for the others), as
    // the server describes such a column.
    std::vector<int> columnSizes;
    // Quoted names of the text that are not all upper case ("valido"): a result column of such a
    // name keeps its case where the server reports every other name in lower case.
    std::vector<std::string> caseKeptNames;
    std::vector<BlockStep> steps;
    SequenceDefinition sequence;
    std::vector<ForeignKeyDefinition> foreignKeys;  // AddForeignKey: one; CreateTable: declared
    std::string primaryKeyName;  // CreateTable: SCHEMA.PK_NAME, empty when unnamed
    std::string tableName;       // CreateTable: SCHEMA.TABLE
};

// What the translator needs to know of the database, by upper-case dotted name: whether it is
// a stored routine (VIRNO.PKG_VIRNO.GET_EMPRESA), and whether it is a table, view or sequence.
struct CatalogLookup {
    std::function<bool(const std::string& upperName)> isRoutine;
    std::function<bool(const std::string& upperName)> isObject;
};

// The schemas of the suite; SCHEMA.OBJECT names one object of the single database file.
bool isSchemaName(std::string_view upperName);

// Rewrites one statement of the server's dialect into the SQL of `target`. Throws
// DatabaseError for a statement or construct that cannot be translated.
//
// For PostgreSQL: names are the server's lower-case names (VIRNO_PDV.PDV is virno_pdv.pdv),
// binds are $1, $2... in the order of Translation::parameters, and the dialect's functions are
// those of the schema virno_dialect (kPostgresDialectScript). A block's steps number their own
// binds (BlockStep::parameters); its procedure calls are steps "SELECT routine(arguments)" with
// an empty `procedure`. CreateTable, CreateSequence and
// AddForeignKey come as the whole text to run (several statements, the schema made first).
Translation translate(std::string_view sql, const CatalogLookup& catalog,
                      TranslationTarget target = TranslationTarget::Sqlite);

// The PostgreSQL function of a stored routine: SCHEMA.PACKAGE.ROUTINE is schema.package$routine,
// SCHEMA.ROUTINE is schema.routine.
std::string postgresRoutineName(std::string_view upperDotted);

// The script that installs the schema virno_dialect (the table DUAL and the functions the
// PostgreSQL translations call) in a database. Running it again changes nothing.
extern const std::string_view kPostgresDialectScript;

}  // namespace virno::engine
