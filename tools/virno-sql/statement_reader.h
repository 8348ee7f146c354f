#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// Part of virno-sql, the shell of the suite's SQL dialect (tools/virno-sql): the reader that cuts
// its input into statements as they arrive.

namespace virno::tools {

// Statements read from a stream one at a time, cut as engine::splitScript cuts a script: at ";"
// (kept after a block's END), or at a line holding only "/". Each statement is handed on as soon
// as its end is read, so a shell runs it while the user types the next; a statement longer than
// the limit is not kept as it is read, only counted to its end.
class StatementReader {
  public:
    struct Statement {
        std::string text;   // empty when tooLong
        size_t length = 0;  // bytes read for it
        bool tooLong = false;
    };

    StatementReader(std::istream& in, size_t maxBytes);

    // The next statement; none at the end of the stream. A stream without any ";" or "/" line
    // holds one statement a line.
    std::optional<Statement> next();

  private:
    enum class State { Code, Literal, QuotedName, LineComment, BlockComment };

    bool read(char c);  // true when c ends the statement
    bool code(char c);
    bool endOfLine();
    bool semicolon();
    void finishWord();
    void token();
    void keep(char c);
    std::optional<Statement> take(size_t keptBytes, bool hasToken);
    void restart();
    std::optional<Statement> atEnd();

    std::istream& in_;
    size_t maxBytes_;
    std::vector<Statement> lines_;  // the lines of a stream without any statement end, reversed
    bool sawEnd_ = false;
    std::optional<Statement> ended_;

    // The statement being read
    State state_ = State::Code;
    std::string text_;
    size_t length_ = 0;
    bool tooLong_ = false;
    bool sawToken_ = false;
    std::string word_;  // the word being read, upper case
    bool startsWithBegin_ = false;
    int blockDepth_ = 0;
    bool afterEnd_ = false;  // the last token was the word END
    char pending_ = '\0';    // a "-" or "/" that may open a comment
    char previous_ = '\0';   // in a block comment, the character before

    // The line being read
    size_t lineStart_ = 0;  // in text_
    bool lineStartedInCode_ = true;
    bool lineOnlySlashes_ = true;
    bool lineHasSlash_ = false;
    bool tokenBeforeLine_ = false;
};

}  // namespace virno::tools
