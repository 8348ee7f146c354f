#pragma once

#include <string>
#include <string_view>
#include <vector>

// The first stage of the engine's statement rewriting: a statement of the server's dialect split
// into tokens and written back, byte offsets turned into line and column for error texts, and
// scripts split into statements. The translator builds on it; the layers above and virno-sql use
// its helpers too.

namespace virno::engine {

enum class TokenKind {
    Word,        // unquoted name or keyword; compared in upper case
    QuotedName,  // "Name": text holds the name without quotes
    String,      // 'text': text holds the value without quotes
    Number,
    Parameter,  // :NAME or :1; text holds the name without the colon
    Symbol,     // operators and punctuation: ( ) , . ; + - * / || = <> != < > <= >= etc.
    OuterMark,  // (+)
};

struct Token {
    TokenKind kind;
    std::string text;
    size_t offset = 0;  // byte offset in the statement text, for error positions

    bool isWord(std::string_view upperWord) const;
    bool isSymbol(std::string_view symbol) const {
        return kind == TokenKind::Symbol && text == symbol;
    }
    std::string upper() const;  // ASCII upper case of the text
};

// Splits a statement into tokens; comments and white space are dropped. Throws DatabaseError for
// an unterminated literal or quoted name, and for a NUL character anywhere in the text.
std::vector<Token> tokenize(std::string_view sql);

// Line and column (both from 1) of a byte offset.
struct Position {
    int line;
    int column;
};
Position positionOf(std::string_view sql, size_t offset);

// Positions of offsets asked in increasing order, reading each character of the text once.
class PositionCursor {
  public:
    explicit PositionCursor(std::string_view sql) : sql_(sql) {}
    Position at(size_t offset);

  private:
    std::string_view sql_;
    size_t offset_ = 0;
    Position position_{1, 1};
};

std::string asciiUpper(std::string_view text);

// Writes tokens one after another as SQL text, with blanks only where the tokens need them.
class TokenWriter {
  public:
    void write(const Token& token);
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
    bool started_ = false;
    TokenKind previousKind_ = TokenKind::Symbol;
    bool previousIsOperator_ = false;
    bool previousIsClose_ = false;
    bool previousIsStar_ = false;
};

// Emits tokens as SQL text, with blanks only where the tokens need them.
std::string emit(const std::vector<Token>& tokens);

// Splits a script into statements: a statement ends at ";" (kept for PL/SQL blocks) or at a
// line holding only "/". Blocks (BEGIN or DECLARE ... END;) end at their own END;.
std::vector<std::string> splitScript(std::string_view script);

}  // namespace virno::engine
