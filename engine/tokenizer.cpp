/*
 * Turns SQL text into tokens, writes tokens back as text, and cuts scripts into statements.
 * tokenize rejects a NUL, then Scanner alternately skips blanks and comments and scans one token,
 * recording each token's starting offset in the text. TokenWriter rebuilds text from tokens,
 * putting a single blank only where two tokens would merge or read badly, and emit drives it over
 * a whole list. splitScript tokenizes the script once and uses the token offsets, with SlashLines,
 * to cut the original text at semicolons or lone "/" lines, keeping BEGIN...END blocks whole.
 * PositionCursor and SlashLines only move forward, so they must be asked offsets in increasing
 * order.
 */
#include "engine/tokenizer.h"

#include "engine/error.h"
#include "engine/errors.h"

namespace virno::engine {

namespace {

// Bytes from 0x80 up start and continue words, so every byte of a multi-byte UTF-8 character stays
// inside a name instead of becoming a symbol.
bool isWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
// Digits, "$" and "#" continue a word but never start one: "1abc" scans as the number 1 and then
// the word abc.
bool isWordChar(unsigned char c) {
    return isWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

class Scanner {
  public:
    explicit Scanner(std::string_view sql) : sql_(sql) {}

    std::vector<Token> run() {
        while (skipBlanksAndComments())
            scanToken();
        return std::move(tokens_);
    }

  private:
    // Past the end this yields '\0', so lookaheads need no bounds checks; a real NUL never reaches
    // the scanner because tokenize rejects it first.
    char at(size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }

    // The offset of the first character from `i` on that is neither a blank nor in a comment.
    size_t afterBlanksAndComments(size_t i) const {
        for (;;) {
            while (i < sql_.size() && isSpace(sql_[i]))
                ++i;
            // The newline that ends a line comment is not consumed here; the next pass of the loop
            // skips it as a blank.
            if (at(i) == '-' && at(i + 1) == '-') {
                while (i < sql_.size() && sql_[i] != '\n')
                    ++i;
            } else if (at(i) == '/' && at(i + 1) == '*') {
                const size_t end = sql_.find("*/", i + 2);
                i = end == std::string_view::npos ? sql_.size() : end + 2;
            } else {
                return i;
            }
        }
    }

    bool skipBlanksAndComments() {
        pos_ = afterBlanksAndComments(pos_);
        return pos_ < sql_.size();
    }

    void add(TokenKind kind, std::string text, size_t start) {
        tokens_.push_back(Token{kind, std::move(text), start});
    }

    // Called with pos_ on the opening quote; returns the contents without the quotes, a doubled
    // quote giving one: 'it''s' yields it's. Leaves pos_ just past the closing quote.
    std::string quoted(char quote, const ServerError& unterminated) {
        const size_t start = pos_;
        std::string text;
        ++pos_;
        for (;;) {
            // The error names the offset of the opening quote, not of the end of the text.
            if (pos_ >= sql_.size()) raise(unterminated, "at offset " + std::to_string(start));
            if (sql_[pos_] == quote) {
                if (at(pos_ + 1) != quote) break;
                ++pos_;
            }
            text += sql_[pos_++];
        }
        ++pos_;
        return text;
    }

    void scanToken() {
        const size_t start = pos_;
        const char c = sql_[pos_];
        if (c == '\'') {
            add(TokenKind::String, quoted('\'', kQuotedStringNotTerminated), start);
        } else if (c == '"') {
            add(TokenKind::QuotedName, quoted('"', kMissingDoubleQuote), start);
        } else if (isDigit(c) || (c == '.' && isDigit(at(pos_ + 1)))) {
            scanNumber();
        } else if (isWordStart(static_cast<unsigned char>(c))) {
            while (pos_ < sql_.size() && isWordChar(static_cast<unsigned char>(sql_[pos_])))
                ++pos_;
            add(TokenKind::Word, std::string(sql_.substr(start, pos_ - start)), start);
        } else if (c == ':' && isWordChar(static_cast<unsigned char>(at(pos_ + 1)))) {
            ++pos_;
            while (pos_ < sql_.size() && isWordChar(static_cast<unsigned char>(sql_[pos_])))
                ++pos_;
            add(TokenKind::Parameter, std::string(sql_.substr(start + 1, pos_ - start - 1)), start);
        } else if (c == '(' && outerMarkFollows()) {
            add(TokenKind::OuterMark, "(+)", start);
        } else {
            scanSymbol();
        }
    }

    // "(+)" with optional blanks (and comments, as anywhere else) inside: written with a blank
    // or a comment anywhere, the three characters are still the mark.
    bool outerMarkFollows() {
        size_t i = afterBlanksAndComments(pos_ + 1);
        if (at(i) != '+') return false;
        i = afterBlanksAndComments(i + 1);
        if (at(i) != ')') return false;
        pos_ = i + 1;
        return true;
    }

    void scanNumber() {
        const size_t start = pos_;
        while (isDigit(at(pos_)))
            ++pos_;
        // A point followed by another point is left alone, so "1..10" scans as 1, ".", ".", 10;
        // "1." with nothing after is the number "1.".
        if (at(pos_) == '.' && at(pos_ + 1) != '.') {
            ++pos_;
            while (isDigit(at(pos_)))
                ++pos_;
        }
        // The exponent is taken only when a digit follows, after an optional sign: "2E-3" is one
        // number, while "1e" is the number 1 and the word e.
        if ((at(pos_) == 'e' || at(pos_) == 'E') &&
            (isDigit(at(pos_ + 1)) ||
             ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && isDigit(at(pos_ + 2))))) {
            // Skips the "e" and either the sign or the first digit; the loop below takes the
            // remaining digits.
            pos_ += 2;
            while (isDigit(at(pos_)))
                ++pos_;
        }
        add(TokenKind::Number, std::string(sql_.substr(start, pos_ - start)), start);
    }

    void scanSymbol() {
        // Two-character operators are tried before single characters; "^=" is stored as "<>". Any
        // other character, even an unknown one, becomes a one-character symbol.
        static constexpr std::string_view kTwoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", ":="};
        const size_t start = pos_;
        for (std::string_view two : kTwoChar) {
            if (sql_.substr(pos_, 2) == two) {
                pos_ += 2;
                add(TokenKind::Symbol, two == "^=" ? "<>" : std::string(two), start);
                return;
            }
        }
        ++pos_;
        add(TokenKind::Symbol, std::string(1, sql_[start]), start);
    }

    std::string_view sql_;
    size_t pos_ = 0;
    std::vector<Token> tokens_;
};

// Brackets, comma, point and semicolon are punctuation, not operators, so they never force a blank
// in TokenWriter.
bool isOperatorSymbol(const Token& t) {
    return t.kind == TokenKind::Symbol && t.text != "(" && t.text != ")" && t.text != "," &&
           t.text != "." && t.text != ";";
}

// The first character that a token is written with.
char firstWrittenChar(const Token& t) {
    switch (t.kind) {
        case TokenKind::String:
            return '\'';
        case TokenKind::QuotedName:
            return '"';
        case TokenKind::Parameter:
            return ':';
        default:
            return t.text.empty() ? ' ' : t.text.front();
    }
}

// Whether `next`, written right after `out`, would be read back as part of what stands before
// it: a name or number running on, ":" and a name becoming a parameter, or a number taking a
// point.
bool runsOn(const std::string& out, TokenKind previousKind, const Token& next) {
    if (out.empty()) return false;
    const auto last = static_cast<unsigned char>(out.back());
    const auto first = static_cast<unsigned char>(firstWrittenChar(next));
    return (isWordChar(last) && isWordChar(first)) || (last == ':' && isWordChar(first)) ||
           (last == '.' && isDigit(static_cast<char>(first))) ||
           (previousKind == TokenKind::Number && first == '.');
}

// The inverse of Scanner::quoted: the quote character inside the text is doubled again.
void appendQuoted(std::string& out, const std::string& text, char quote) {
    out += quote;
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
}

// The server refuses a NUL anywhere in a statement, inside a literal too; the embedded engine
// would read the text only up to it and run what stands before.
void rejectNulCharacter(std::string_view sql) {
    const size_t at = sql.find('\0');
    if (at == std::string_view::npos) return;
    // The offset becomes a line and column only for the error message.
    const Position p = positionOf(sql, at);
    raise(kInvalidCharacter, "NUL character at line " + std::to_string(p.line) + ", column " +
                                 std::to_string(p.column));
}

// Whether the line holding an offset holds nothing but "/" and blanks. Offsets are asked in
// increasing order, so each line is found and read once.
class SlashLines {
  public:
    explicit SlashLines(std::string_view script) : script_(script) { enter(0); }

    // Moves line by line until the line holding the offset is current; the offset of a newline
    // belongs to the line it ends.
    bool onlySlashes(size_t offset) {
        while (lineEnd_ < offset)
            enter(lineEnd_ + 1);
        return onlySlashes_;
    }

  private:
    void enter(size_t lineStart) {
        const size_t end = script_.find('\n', lineStart);
        lineEnd_ = end == std::string_view::npos ? script_.size() : end;
        const std::string_view line = script_.substr(lineStart, lineEnd_ - lineStart);
        // Any mix of "/" and blanks counts, so "//" alone on a line counts too.
        onlySlashes_ = line.find_first_not_of(" \t\r/") == std::string_view::npos;
    }

    std::string_view script_;
    size_t lineEnd_ = 0;
    bool onlySlashes_ = false;
};

}  // namespace

// Compares with ASCII case folded only, so upperWord must be given in upper case; quoted names
// never match.
bool Token::isWord(std::string_view upperWord) const {
    if (kind != TokenKind::Word || text.size() != upperWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperWord[i]) return false;
    }
    return true;
}

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string Token::upper() const {
    return asciiUpper(text);
}

std::vector<Token> tokenize(std::string_view sql) {
    rejectNulCharacter(sql);
    return Scanner(sql).run();
}

Position PositionCursor::at(size_t offset) {
    // Counts from where the previous call stopped; an offset before it returns the position
    // already reached, and offsets past the end stop at the end.
    for (; offset_ < offset && offset_ < sql_.size(); ++offset_) {
        if (sql_[offset_] == '\n') {
            ++position_.line;
            position_.column = 1;
        } else {
            ++position_.column;
        }
    }
    return position_;
}

Position positionOf(std::string_view sql, size_t offset) {
    return PositionCursor(sql).at(offset);
}

void TokenWriter::write(const Token& t) {
    if (started_) {
        // A blank is put only where needed. SELECT, *, FROM, t gives "SELECT * FROM t" through the
        // star rule; count, (, *, ) gives "count(*)"; a, +, b gives "a+b"; "=" then "-" gives "=
        // -" through the operator rule; ")" then AND gives ") AND".
        const bool wordish = t.kind != TokenKind::Symbol;
        const bool bothOperators = previousIsOperator_ && isOperatorSymbol(t);
        const bool bothWordish = previousKind_ != TokenKind::Symbol && wordish;
        const bool afterGroup = previousIsClose_ && wordish;
        const bool star =
            (previousIsStar_ && wordish) || (t.isSymbol("*") && previousKind_ == TokenKind::Word);
        if (bothOperators || bothWordish || afterGroup || star || runsOn(out_, previousKind_, t))
            out_ += ' ';
    }
    // Strings and quoted names get their quotes back with inner quotes doubled; parameters get
    // their colon back.
    switch (t.kind) {
        case TokenKind::String:
            appendQuoted(out_, t.text, '\'');
            break;
        case TokenKind::QuotedName:
            appendQuoted(out_, t.text, '"');
            break;
        case TokenKind::Parameter:
            out_ += ':';
            out_ += t.text;
            break;
        default:
            out_ += t.text;
    }
    started_ = true;
    previousKind_ = t.kind;
    previousIsOperator_ = isOperatorSymbol(t);
    previousIsClose_ = t.isSymbol(")");
    previousIsStar_ = t.isSymbol("*");
}

std::string emit(const std::vector<Token>& tokens) {
    TokenWriter writer;
    for (const Token& t : tokens)
        writer.write(t);
    return writer.take();
}

std::vector<std::string> splitScript(std::string_view script) {
    std::vector<std::string> statements;
    // Pieces holding only blanks or comments give no statement.
    auto flush = [&](size_t from, size_t to) {
        std::string_view text = script.substr(from, to - from);
        if (!tokenize(text).empty()) statements.emplace_back(text);
    };
    const std::vector<Token> tokens = tokenize(script);
    SlashLines slashLines(script);
    size_t statementStart = 0;
    size_t first = 0;  // index of the statement's first token
    int blockDepth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // A "/" alone on its line ends the statement too.
        if (t.isSymbol("/") && slashLines.onlySlashes(t.offset)) {
            flush(statementStart, t.offset);
            statementStart = t.offset + 1;
            first = i + 1;
            blockDepth = 0;
            continue;
        }
        // A statement whose first token is BEGIN or DECLARE is a block; each later BEGIN inside it
        // opens one more level.
        if (i == first && (t.isWord("BEGIN") || t.isWord("DECLARE"))) blockDepth = 1;
        if (blockDepth > 0 && i > first && t.isWord("BEGIN")) ++blockDepth;
        if (t.isSymbol(";")) {
            // Only a ";" right after END closes a level, so "END IF;" does not. Blocks and
            // statements starting with BEGIN keep their final ";"; others lose it. "select 1;
            // begin x; end;" gives "select 1" and " begin x; end;", the leading blank kept.
            const bool endsBlock = i > first && tokens[i - 1].isWord("END");
            if (blockDepth > 0 && endsBlock) --blockDepth;
            if (blockDepth == 0) {
                flush(statementStart, endsBlock || (i > first && tokens[first].isWord("BEGIN"))
                                          ? t.offset + 1
                                          : t.offset);
                statementStart = t.offset + 1;
                first = i + 1;
            }
        }
    }
    // Whatever follows the last terminator is kept, so a last statement without ";" is not lost.
    flush(statementStart, script.size());
    return statements;
}

}  // namespace virno::engine
