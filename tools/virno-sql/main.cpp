// virno-sql: runs statements of the suite's SQL dialect against a database file.
//
//   virno-sql DATABASE [STATEMENT]   run STATEMENT, or the statements read from standard input
//   virno-sql --new-demo FILE        create FILE as a new demo database
//
// Rows print one a line, columns separated by a tab, after a header line of column names.
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/error.h"
#include "engine/tokenizer.h"
#include "suitedb/suitedb.h"

namespace {

using virno::engine::Connection;
using virno::engine::Statement;
using virno::engine::Value;
using virno::engine::ValueKind;

std::string display(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Blob:
            return "<BLOB " + std::to_string(value.asBlob().size()) + " bytes>";
        case ValueKind::DateTime: {
            const auto d = value.asDateTime();
            char text[32];
            std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month,
                          d.year, d.hour, d.minute, d.second);
            return text;
        }
        default: {
            // A tab or line break inside a value would break the row apart.
            std::string text = value.asText();
            for (char& c : text) {
                if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            }
            return text;
        }
    }
}

void run(Connection& connection, const std::string& sql) {
    Statement statement = connection.prepare(sql);
    const int columns = statement.columnCount();
    if (columns > 0) {
        for (int i = 0; i < columns; ++i)
            std::cout << (i ? "\t" : "") << statement.columnName(i);
        std::cout << '\n';
    }
    while (statement.step()) {
        for (int i = 0; i < columns; ++i)
            std::cout << (i ? "\t" : "") << display(statement.column(i));
        std::cout << '\n';
    }
    if (columns == 0 && statement.kind() != virno::engine::StatementKind::Block) {
        std::cerr << statement.rowsChanged() << " row(s) changed.\n";
    }
}

// Statements from standard input: ended by ";" or a "/" line; without any such end, one a line.
std::vector<std::string> readStatements(std::istream& in) {
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> statements = virno::engine::splitScript(text);
    if (statements.size() > 1 || text.find(';') != std::string::npos) return statements;
    statements.clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) statements.push_back(line);
    }
    return statements;
}

int usage() {
    std::cerr << "usage: virno-sql DATABASE [STATEMENT]\n       virno-sql --new-demo FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage();
    const std::string first = argv[1];
    try {
        if (first == "--new-demo") {
            if (argc != 3) return usage();
            if (std::filesystem::exists(argv[2])) {
                std::cerr << argv[2] << " exists already\n";
                return 1;
            }
            virno::suitedb::open(argv[2], virno::suitedb::OpenMode::CreateDemo);
            return 0;
        }
        auto connection = virno::suitedb::open(first, virno::suitedb::OpenMode::Existing);
        if (argc == 3) {
            run(*connection, argv[2]);
            return 0;
        }
        int failures = 0;
        for (const std::string& statement : readStatements(std::cin)) {
            try {
                run(*connection, statement);
            } catch (const virno::engine::DatabaseError& e) {
                std::cerr << e.what() << '\n';
                ++failures;
            }
        }
        return failures ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
