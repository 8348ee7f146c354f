#include "db/list_statement.h"

#include <string_view>

namespace virno::db {

namespace {

// Where a character of a statement stands: in the statement itself, in a quoted text or name,
// or in a block comment. A "--" comment ends with its line, so no line starts inside one.
enum class Inside { Code, Text, Name, BlockComment };

// The state at the end of `line` when it starts in `state`.
Inside ScanLine(std::string_view line, Inside state) {
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        switch (state) {
            case Inside::Code:
                if (c == '\'') {
                    state = Inside::Text;
                } else if (c == '"') {
                    state = Inside::Name;
                } else if (c == '/' && next == '*') {
                    state = Inside::BlockComment;
                    ++i;
                } else if (c == '-' && next == '-') {
                    // A line of a list may itself hold line breaks; the comment ends at the first.
                    i = line.find('\n', i);
                    if (i == std::string_view::npos) return Inside::Code;
                }
                break;
            case Inside::Text:
                if (c == '\'') state = Inside::Code;  // a doubled quote opens the text again
                break;
            case Inside::Name:
                if (c == '"') state = Inside::Code;
                break;
            case Inside::BlockComment:
                if (c == '*' && next == '/') {
                    state = Inside::Code;
                    ++i;
                }
                break;
        }
    }
    return state;
}

std::string_view WithoutBlanks(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

enum class Marker { None, Where, OrderBy };

// The marker that each line is, by the rule of ListStatement::split.
std::vector<Marker> MarkerLines(const std::vector<std::string>& lines) {
    std::vector<Marker> markers(lines.size(), Marker::None);
    Inside state = Inside::Code;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && state == Inside::Code) {
            const std::string_view content = WithoutBlanks(lines[i]);
            if (content == kWhereMarker) markers[i] = Marker::Where;
            if (content == kOrderByMarker) markers[i] = Marker::OrderBy;
        }
        state = ScanLine(lines[i], state);
    }
    return markers;
}

std::vector<std::string> Slice(const std::vector<std::string>& lines, size_t from, size_t to) {
    return {lines.begin() + static_cast<std::ptrdiff_t>(from),
            lines.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace

ListStatement ListStatement::split(const std::vector<std::string>& lines) {
    const std::vector<Marker> markers = MarkerLines(lines);
    std::optional<size_t> where;
    std::optional<size_t> order;
    for (size_t i = 0; i < lines.size() && !order; ++i) {
        if (markers[i] == Marker::Where && !where) where = i;
        if (markers[i] == Marker::OrderBy) order = i;
    }
    const size_t end = order.value_or(lines.size());
    ListStatement parts(Slice(lines, 0, where.value_or(end)));
    if (where) {
        size_t whereEnd = end;
        if (order && *order > *where + 1 && markers[*order - 1] == Marker::Where) {
            parts.whereMarkerBeforeOrder_ = true;
            --whereEnd;
        }
        parts.where_ = Slice(lines, *where + 1, whereEnd);
    }
    if (order) parts.order_ = Slice(lines, *order + 1, lines.size());
    return parts;
}

const std::vector<std::string>& ListStatement::whereLines() const {
    static const std::vector<std::string> kNone;
    return where_ ? *where_ : kNone;
}

const std::vector<std::string>& ListStatement::orderLines() const {
    static const std::vector<std::string> kNone;
    return order_ ? *order_ : kNone;
}

std::vector<std::string> ListStatement::linesWithoutOrder() const {
    std::vector<std::string> lines = base_;
    if (where_) {
        lines.emplace_back(kWhereMarker);
        lines.insert(lines.end(), where_->begin(), where_->end());
    }
    return lines;
}

std::vector<std::string> ListStatement::lines() const {
    std::vector<std::string> lines = linesWithoutOrder();
    if (!order_) return lines;
    if (whereMarkerBeforeOrder_) lines.emplace_back(kWhereMarker);
    lines.emplace_back(kOrderByMarker);
    lines.insert(lines.end(), order_->begin(), order_->end());
    return lines;
}

}  // namespace virno::db
