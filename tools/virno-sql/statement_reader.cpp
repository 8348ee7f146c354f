#include "tools/virno-sql/statement_reader.h"

#include <sstream>
#include <utility>

namespace virno::tools {

namespace {

bool isWordCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || u >= 0x80;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the words BEGIN, DECLARE and END matter; a longer one is kept no further.
constexpr size_t kLongestKeyword = 7;

}  // namespace

StatementReader::StatementReader(std::istream& in, size_t maxBytes)
    : in_(in), maxBytes_(maxBytes) {}

std::optional<StatementReader::Statement> StatementReader::next() {
    std::streambuf* input = in_.rdbuf();
    for (;;) {
        if (!lines_.empty()) {
            Statement line = std::move(lines_.back());
            lines_.pop_back();
            return line;
        }
        const int c = input ? input->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) return atEnd();
        if (read(static_cast<char>(c))) return std::exchange(ended_, std::nullopt);
    }
}

bool StatementReader::read(char c) {
    ++length_;
    keep(c);
    if (c != '\n' && c != ' ' && c != '\t' && c != '\r' && c != '/') lineOnlySlashes_ = false;
    if (c == '/') lineHasSlash_ = true;
    switch (state_) {
        case State::Code:
            return code(c);
        case State::Literal:
            if (c == '\'') state_ = State::Code;  // a doubled quote leaves and comes back
            break;
        case State::QuotedName:
            if (c == '"') state_ = State::Code;
            break;
        case State::LineComment:
            if (c == '\n') {
                state_ = State::Code;
                return endOfLine();
            }
            return false;
        case State::BlockComment:
            if (previous_ == '*' && c == '/') {
                state_ = State::Code;
                previous_ = '\0';
            } else {
                previous_ = c;
            }
            break;
    }
    if (c == '\n') return endOfLine();
    return false;
}

bool StatementReader::code(char c) {
    if (pending_ != '\0') {
        const char opener = std::exchange(pending_, '\0');
        if (opener == '-' && c == '-') {
            state_ = State::LineComment;
            return false;
        }
        if (opener == '/' && c == '*') {
            state_ = State::BlockComment;
            previous_ = '\0';
            return false;
        }
        // A "/" alone on its line ends the statement rather than being part of it.
        if (!(opener == '/' && c == '\n' && lineOnlySlashes_)) token();
    }
    if (isWordCharacter(c)) {
        if (word_.size() <= kLongestKeyword) word_ += upper(c);
        return false;
    }
    finishWord();
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
            return false;
        case '\n':
            return endOfLine();
        case '\'':
            token();
            state_ = State::Literal;
            return false;
        case '"':
            token();
            state_ = State::QuotedName;
            return false;
        case '-':
        case '/':
            pending_ = c;
            return false;
        case ';':
            return semicolon();
        default:
            token();
            return false;
    }
}

void StatementReader::finishWord() {
    if (word_.empty()) return;
    const std::string word = std::exchange(word_, {});
    if (!sawToken_ && (word == "BEGIN" || word == "DECLARE")) {
        blockDepth_ = 1;
        startsWithBegin_ = word == "BEGIN";
    } else if (blockDepth_ > 0 && word == "BEGIN") {
        ++blockDepth_;
    }
    sawToken_ = true;
    afterEnd_ = word == "END";
}

void StatementReader::token() {
    sawToken_ = true;
    afterEnd_ = false;
}

// A ";" ends a statement outside a block, and a block at its own END; (which it keeps).
bool StatementReader::semicolon() {
    const bool endsBlock = std::exchange(afterEnd_, false);
    if (blockDepth_ > 0 && endsBlock) --blockDepth_;
    if (blockDepth_ > 0) {
        sawToken_ = true;
        return false;
    }
    sawEnd_ = true;
    const bool keepSemicolon = endsBlock || startsWithBegin_;
    ended_ = take(text_.size() - (keepSemicolon ? 0 : 1), sawToken_);
    restart();
    return ended_.has_value();
}

bool StatementReader::endOfLine() {
    const bool slashLine = lineStartedInCode_ && lineHasSlash_ && lineOnlySlashes_;
    const size_t lineStart = lineStart_;
    const bool hasToken = tokenBeforeLine_;
    lineStart_ = text_.size();
    lineStartedInCode_ = state_ == State::Code;
    lineOnlySlashes_ = true;
    lineHasSlash_ = false;
    tokenBeforeLine_ = sawToken_;
    if (!slashLine) return false;
    sawEnd_ = true;
    ended_ = take(lineStart, hasToken);
    restart();
    return ended_.has_value();
}

void StatementReader::keep(char c) {
    if (tooLong_) return;
    text_ += c;
    if (text_.size() <= maxBytes_) return;
    tooLong_ = true;
    std::string().swap(text_);  // the memory goes back at once
}

std::optional<StatementReader::Statement> StatementReader::take(size_t keptBytes, bool hasToken) {
    if (!hasToken) return std::nullopt;
    Statement statement;
    statement.length = length_;
    statement.tooLong = tooLong_;
    if (!tooLong_) statement.text = text_.substr(0, keptBytes);
    return statement;
}

void StatementReader::restart() {
    state_ = State::Code;
    text_.clear();
    length_ = 0;
    tooLong_ = false;
    sawToken_ = false;
    word_.clear();
    startsWithBegin_ = false;
    blockDepth_ = 0;
    afterEnd_ = false;
    pending_ = '\0';
    lineStart_ = 0;
    tokenBeforeLine_ = false;
}

std::optional<StatementReader::Statement> StatementReader::atEnd() {
    if (state_ == State::Code && !text_.empty() && text_.back() != '\n') {
        if (endOfLine()) return std::exchange(ended_, std::nullopt);
    }
    finishWord();
    if (pending_ != '\0') token();
    std::optional<Statement> last = take(text_.size(), sawToken_);
    restart();
    if (!last || sawEnd_ || last->tooLong) return last;
    // No statement ended anywhere in the stream: each line is one.
    std::istringstream lines(last->text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines_.insert(lines_.begin(), Statement{line, line.size(), false});
    }
    sawEnd_ = true;
    return next();
}

}  // namespace virno::tools
