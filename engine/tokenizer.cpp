#include "engine/tokenizer.h"

#include "engine/error.h"

namespace virno::engine {

namespace {

bool isWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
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
    char at(size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }

    bool skipBlanksAndComments() {
        for (;;) {
            while (pos_ < sql_.size() && isSpace(sql_[pos_]))
                ++pos_;
            if (at(pos_) == '-' && at(pos_ + 1) == '-') {
                while (pos_ < sql_.size() && sql_[pos_] != '\n')
                    ++pos_;
            } else if (at(pos_) == '/' && at(pos_ + 1) == '*') {
                const size_t end = sql_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? sql_.size() : end + 2;
            } else {
                return pos_ < sql_.size();
            }
        }
    }

    void add(TokenKind kind, std::string text, size_t start) {
        tokens_.push_back(Token{kind, std::move(text), start});
    }

    std::string quoted(char quote, int errorCode, const char* errorText) {
        const size_t start = pos_;
        std::string text;
        ++pos_;
        for (;;) {
            if (pos_ >= sql_.size())
                raise(errorCode, errorText, "at offset " + std::to_string(start));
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
            add(TokenKind::String, quoted('\'', 1756, "quoted string not properly terminated"),
                start);
        } else if (c == '"') {
            add(TokenKind::QuotedName, quoted('"', 1740, "missing double quote in identifier"),
                start);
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

    // "(+)" with optional blanks inside.
    bool outerMarkFollows() {
        size_t i = pos_ + 1;
        while (isSpace(at(i)))
            ++i;
        if (at(i) != '+') return false;
        ++i;
        while (isSpace(at(i)))
            ++i;
        if (at(i) != ')') return false;
        pos_ = i + 1;
        return true;
    }

    void scanNumber() {
        const size_t start = pos_;
        while (isDigit(at(pos_)))
            ++pos_;
        if (at(pos_) == '.' && at(pos_ + 1) != '.') {
            ++pos_;
            while (isDigit(at(pos_)))
                ++pos_;
        }
        if ((at(pos_) == 'e' || at(pos_) == 'E') &&
            (isDigit(at(pos_ + 1)) ||
             ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && isDigit(at(pos_ + 2))))) {
            pos_ += 2;
            while (isDigit(at(pos_)))
                ++pos_;
        }
        add(TokenKind::Number, std::string(sql_.substr(start, pos_ - start)), start);
    }

    void scanSymbol() {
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

bool isOperatorSymbol(const Token& t) {
    return t.kind == TokenKind::Symbol && t.text != "(" && t.text != ")" && t.text != "," &&
           t.text != "." && t.text != ";";
}

}  // namespace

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
    return Scanner(sql).run();
}

Position positionOf(std::string_view sql, size_t offset) {
    Position p{1, 1};
    for (size_t i = 0; i < offset && i < sql.size(); ++i) {
        if (sql[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

std::string emit(const std::vector<Token>& tokens) {
    std::string out;
    const Token* previous = nullptr;
    for (const Token& t : tokens) {
        if (previous) {
            const bool wordish = t.kind != TokenKind::Symbol;
            const bool bothOperators = isOperatorSymbol(*previous) && isOperatorSymbol(t);
            const bool bothWordish = previous->kind != TokenKind::Symbol && wordish;
            const bool afterGroup = previous->isSymbol(")") && wordish;
            const bool star = (previous->isSymbol("*") && wordish) ||
                              (t.isSymbol("*") && previous->kind == TokenKind::Word);
            if (bothOperators || bothWordish || afterGroup || star) out += ' ';
        }
        switch (t.kind) {
            case TokenKind::String: {
                out += '\'';
                for (char c : t.text) {
                    out += c;
                    if (c == '\'') out += '\'';
                }
                out += '\'';
                break;
            }
            case TokenKind::QuotedName: {
                out += '"';
                for (char c : t.text) {
                    out += c;
                    if (c == '"') out += '"';
                }
                out += '"';
                break;
            }
            case TokenKind::Parameter:
                out += ':';
                out += t.text;
                break;
            default:
                out += t.text;
        }
        previous = &t;
    }
    return out;
}

std::vector<std::string> splitScript(std::string_view script) {
    std::vector<std::string> statements;
    auto flush = [&](size_t from, size_t to) {
        std::string_view text = script.substr(from, to - from);
        if (!tokenize(text).empty()) statements.emplace_back(text);
    };
    const std::vector<Token> tokens = tokenize(script);
    size_t statementStart = 0;
    size_t first = 0;  // index of the statement's first token
    int blockDepth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // A "/" alone on its line ends the statement too.
        if (t.isSymbol("/")) {
            const size_t lineStart = script.rfind('\n', t.offset);
            const size_t lineEnd = script.find('\n', t.offset);
            std::string_view line =
                script.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1,
                              (lineEnd == std::string_view::npos ? script.size() : lineEnd) -
                                  (lineStart == std::string_view::npos ? 0 : lineStart + 1));
            if (line.find_first_not_of(" \t\r/") == std::string_view::npos) {
                flush(statementStart, t.offset);
                statementStart = t.offset + 1;
                first = i + 1;
                blockDepth = 0;
                continue;
            }
        }
        if (i == first && (t.isWord("BEGIN") || t.isWord("DECLARE"))) blockDepth = 1;
        if (blockDepth > 0 && i > first && t.isWord("BEGIN")) ++blockDepth;
        if (t.isSymbol(";")) {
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
    flush(statementStart, script.size());
    return statements;
}

}  // namespace virno::engine
