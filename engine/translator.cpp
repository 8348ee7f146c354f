#include "engine/translator.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "engine/error.h"
#include "engine/errors.h"
#include "engine/text.h"

namespace virno::engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Token helpers

Token word(std::string text, size_t offset = 0) {
    return Token{TokenKind::Word, std::move(text), offset};
}
Token symbol(std::string text, size_t offset = 0) {
    return Token{TokenKind::Symbol, std::move(text), offset};
}
Token quotedName(std::string text, size_t offset = 0) {
    return Token{TokenKind::QuotedName, std::move(text), offset};
}

[[noreturn]] void unsupported(const std::string& construct) {
    raise(kUnimplementedFeature.with({construct}));
}

// ---------------------------------------------------------------------------------------------
// Name resolution: schema objects, routines, sequences, SYSDATE, '' as NULL, parameters.

class NameResolver {
  public:
    NameResolver(const std::vector<Token>& in, const CatalogLookup& catalog)
        : in_(in), catalog_(catalog) {}

    std::vector<Token> run() {
        collectAliases();
        for (i_ = 0; i_ < in_.size(); ++i_)
            step();
        return std::move(out_);
    }

  private:
    bool wordAt(size_t i) const { return i < in_.size() && in_[i].kind == TokenKind::Word; }
    bool dotAt(size_t i) const { return i < in_.size() && in_[i].isSymbol("."); }
    bool openAt(size_t i) const { return i < in_.size() && in_[i].isSymbol("("); }
    bool afterDot() const { return i_ > 0 && in_[i_ - 1].isSymbol("."); }

    void step() {
        const Token& t = in_[i_];
        switch (t.kind) {
            case TokenKind::String:
                // The server holds no empty text: '' is NULL.
                out_.push_back(t.text.empty() ? word("NULL", t.offset) : t);
                return;
            case TokenKind::Parameter:
                out_.push_back(Token{TokenKind::Parameter, t.upper(), t.offset});
                return;
            case TokenKind::Symbol:
                out_.push_back(t);
                // The server never divides whole numbers as whole numbers: a / b runs as
                // a / 1.0 / b, which the left-to-right order keeps equal in value.
                if (t.text == "/") {
                    out_.push_back(Token{TokenKind::Number, "1.0", t.offset});
                    out_.push_back(symbol("/", t.offset));
                }
                return;
            case TokenKind::Word:
                wordStep(t);
                return;
            default:
                out_.push_back(t);
        }
    }

    // Aliases given to tables and sub-selects: an alias that happens to be spelt like a schema
    // still names its table.
    void collectAliases() {
        for (size_t i = 0; i + 1 < in_.size(); ++i) {
            const Token& next = in_[i + 1];
            if (next.kind != TokenKind::Word || isReserved(next.upper())) continue;
            const bool afterObject = in_[i].kind == TokenKind::Word && i >= 2 &&
                                     in_[i - 1].isSymbol(".") && wordAt(i - 2);
            const bool afterSubSelect = in_[i].isSymbol(")");
            const bool afterAs = in_[i].isWord("AS");
            if (afterObject || afterSubSelect || afterAs) aliases_.insert(next.upper());
        }
    }

    // A schema name that is also an alias in the statement names the schema only where the
    // object after it exists.
    bool namesSchema(const std::string& schema) const {
        if (!aliases_.contains(schema)) return true;
        const std::string object = schema + "." + in_[i_ + 2].upper();
        const bool routine = dotAt(i_ + 3) && wordAt(i_ + 4) &&
                             catalog_.isRoutine(object + "." + in_[i_ + 4].upper());
        return routine || catalog_.isRoutine(object) || catalog_.isObject(object);
    }

    static bool isReserved(const std::string& upper) {
        static const std::set<std::string, std::less<>> kReserved = {
            "WHERE",   "ORDER",   "GROUP",  "HAVING", "UNION",  "MINUS", "INTERSECT", "EXCEPT",
            "ON",      "SET",     "VALUES", "AND",    "OR",     "LEFT",  "RIGHT",     "INNER",
            "JOIN",    "CONNECT", "START",  "FROM",   "SELECT", "WITH",  "LIMIT",     "FOR",
            "USING",   "NATURAL", "CROSS",  "FULL",   "IS",     "NOT",   "IN",        "LIKE",
            "BETWEEN", "THEN",    "ELSE",   "END",    "WHEN",   "AS",    "ASC",       "DESC"};
        return kReserved.contains(upper);
    }

    void wordStep(const Token& t) {
        const std::string upper = t.upper();
        if (afterDot()) {
            out_.push_back(word(upper, t.offset));
            return;
        }
        if (isSchemaName(upper) && dotAt(i_ + 1) && wordAt(i_ + 2) && namesSchema(upper)) {
            schemaChain(t, upper);
            return;
        }
        if (dotAt(i_ + 1) && wordAt(i_ + 2) &&
            (in_[i_ + 2].isWord("NEXTVAL") || in_[i_ + 2].isWord("CURRVAL"))) {
            sequenceCall(upper, in_[i_ + 2].upper(), t.offset);
            i_ += 2;
            return;
        }
        if (upper == "SYSDATE" && !openAt(i_ + 1)) {
            call("VIRNO_SYSDATE", t.offset);
            return;
        }
        out_.push_back(word(upper, t.offset));
    }

    void schemaChain(const Token& t, const std::string& schema) {
        const std::string object = schema + "." + in_[i_ + 2].upper();
        const bool hasThird = dotAt(i_ + 3) && wordAt(i_ + 4);
        if (hasThird) {
            const std::string member = in_[i_ + 4].upper();
            const std::string routine = object + "." + member;
            if (catalog_.isRoutine(routine)) {
                i_ += 4;
                routineCall(routine, t.offset);
                return;
            }
            if (member == "NEXTVAL" || member == "CURRVAL") {
                i_ += 4;
                sequenceCall(object, member, t.offset);
                return;
            }
            // SCHEMA.TABLE.COLUMN
            i_ += 4;
            out_.push_back(quotedName(object, t.offset));
            out_.push_back(symbol("."));
            out_.push_back(word(member));
            return;
        }
        i_ += 2;
        if (catalog_.isRoutine(object)) {
            routineCall(object, t.offset);
            return;
        }
        out_.push_back(quotedName(object, t.offset));
    }

    // A routine is called with or without parentheses.
    void routineCall(const std::string& name, size_t offset) {
        out_.push_back(quotedName(name, offset));
        if (!openAt(i_ + 1)) {
            out_.push_back(symbol("("));
            out_.push_back(symbol(")"));
        }
    }

    void sequenceCall(const std::string& name, const std::string& member, size_t offset) {
        out_.push_back(word(member == "NEXTVAL" ? "VIRNO_NEXTVAL" : "VIRNO_CURRVAL", offset));
        out_.push_back(symbol("("));
        out_.push_back(Token{TokenKind::String, name, offset});
        out_.push_back(symbol(")"));
    }

    void call(const std::string& function, size_t offset) {
        out_.push_back(word(function, offset));
        out_.push_back(symbol("("));
        out_.push_back(symbol(")"));
    }

    const std::vector<Token>& in_;
    const CatalogLookup& catalog_;
    std::vector<Token> out_;
    std::set<std::string, std::less<>> aliases_;
    size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The statement as a tree of parenthesised groups: each group is its own query level.

struct Node {
    Token token;  // a token, or the "(" of a group
    std::vector<Node> children;
    bool group = false;

    bool isWord(std::string_view w) const { return !group && token.isWord(w); }
    bool isSymbol(std::string_view s) const { return !group && token.isSymbol(s); }
    bool isOuterMark() const { return !group && token.kind == TokenKind::OuterMark; }
};
using Nodes = std::vector<Node>;

// Every walk over the tree recurses once a group, so the nesting is bounded where the tree is
// built: no rewrite, copy or release of a tree can then run off the end of the stack. The
// server's own limit for nested sub-selects is 255 levels; the rewrites add at most a few.
constexpr size_t kMaxNesting = 255;

[[noreturn]] void tooDeep(std::string_view sql, size_t offset) {
    const Position p = positionOf(sql, offset);
    raise(kExpressionTooDeepMaximum.with({std::to_string(kMaxNesting)}),
          "more than " + std::to_string(kMaxNesting) + " nested parentheses at line " +
              std::to_string(p.line) + ", column " + std::to_string(p.column));
}

// Consumes the tokens.
Nodes parseTree(std::vector<Token>&& tokens, std::string_view sql) {
    std::vector<Nodes> stack(1);
    std::vector<Token> opens;
    for (Token& t : tokens) {
        if (t.isSymbol("(")) {
            if (opens.size() == kMaxNesting) tooDeep(sql, t.offset);
            stack.emplace_back();
            opens.push_back(std::move(t));
        } else if (t.isSymbol(")")) {
            if (opens.empty()) raise(kSqlCommandNotProperlyEnded, "unmatched )");
            Node group{std::move(opens.back()), std::move(stack.back()), true};
            stack.pop_back();
            opens.pop_back();
            stack.back().push_back(std::move(group));
        } else {
            stack.back().push_back(Node{std::move(t), {}, false});
        }
    }
    if (!opens.empty()) raise(kMissingRightParenthesis);
    tokens.clear();
    tokens.shrink_to_fit();
    return std::move(stack.front());
}

Nodes parseTree(const std::vector<Token>& tokens, std::string_view sql) {
    return parseTree(std::vector<Token>(tokens), sql);
}

void writeNodes(const Nodes& nodes, TokenWriter& writer) {
    for (const Node& n : nodes) {
        if (!n.group) {
            writer.write(n.token);
            continue;
        }
        writer.write(symbol("(", n.token.offset));
        writeNodes(n.children, writer);
        writer.write(symbol(")"));
    }
}

std::string emitNodes(const Nodes& nodes) {
    TokenWriter writer;
    writeNodes(nodes, writer);
    return writer.take();
}

// Moves the nodes of `from` to the end of `to`.
void moveAppend(Nodes& to, Nodes&& from) {
    if (to.empty()) {
        to.swap(from);
        return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}
void moveAppend(Nodes& to, Nodes& from) {
    moveAppend(to, std::move(from));
}

// Moves the nodes [from, to) out of a range.
Nodes takeRange(Nodes& nodes, size_t from, size_t to) {
    return Nodes(std::make_move_iterator(nodes.begin() + static_cast<long>(from)),
                 std::make_move_iterator(nodes.begin() + static_cast<long>(to)));
}

Node makeGroup(Nodes children) {
    return Node{symbol("("), std::move(children), true};
}

// Splits a range of nodes at top-level separators.
std::vector<Nodes> splitAt(Nodes nodes, const std::function<bool(const Node&)>& isSeparator) {
    std::vector<Nodes> parts(1);
    for (Node& n : nodes) {
        if (isSeparator(n)) {
            parts.emplace_back();
        } else {
            parts.back().push_back(std::move(n));
        }
    }
    return parts;
}

// A group that holds a select of its own is a query level of its own.
bool isSubQuery(const Node& n) {
    return n.group && std::any_of(n.children.begin(), n.children.end(),
                                  [](const Node& c) { return c.isWord("SELECT"); });
}

// The checks of one query level look into its parenthesised expressions and lists but stop at
// its sub-selects: those were rewritten and checked as levels of their own before it, and
// looking into them again from every level around them would cost the depth times the length.
bool anyInLevel(const Nodes& nodes, const std::function<bool(const Node&)>& matches) {
    for (const Node& n : nodes) {
        if (n.group ? !isSubQuery(n) && anyInLevel(n.children, matches) : matches(n)) return true;
    }
    return false;
}

bool containsWord(const Nodes& nodes, std::string_view w) {
    return anyInLevel(nodes, [w](const Node& n) { return n.isWord(w); });
}

bool containsOuterMark(const Nodes& nodes) {
    return anyInLevel(nodes, [](const Node& n) { return n.isOuterMark(); });
}

// The whole tree, sub-selects too: what no level rewrote.
bool outerMarkAnywhere(const Nodes& nodes) {
    for (const Node& n : nodes) {
        if (n.group ? outerMarkAnywhere(n.children) : n.isOuterMark()) return true;
    }
    return false;
}

void removeOuterMarks(Nodes& nodes) {
    std::erase_if(nodes, [](const Node& n) { return n.isOuterMark(); });
    for (Node& n : nodes) {
        if (n.group && !isSubQuery(n)) removeOuterMarks(n.children);
    }
}

// ---------------------------------------------------------------------------------------------
// "||" treats NULL as empty text: a chain a || b || c becomes VIRNO_CONCAT(a, b, c). The
// operands are the primaries that the embedded engine itself binds to "||", which binds tighter
// than any other operator there.

const std::set<std::string, std::less<>> kKeywords = {
    "SELECT", "FROM",  "WHERE", "AND",    "OR",   "NOT",   "IN",     "ON",      "BY",
    "THEN",   "ELSE",  "WHEN",  "CASE",   "AS",   "IS",    "LIKE",   "VALUES",  "SET",
    "EXISTS", "UNION", "ALL",   "HAVING", "INTO", "GROUP", "ORDER",  "END",     "BETWEEN",
    "ESCAPE", "LIMIT", "JOIN",  "LEFT",   "ANY",  "MINUS", "EXCEPT", "DISTINCT"};

bool isFunctionName(const Node& n) {
    if (n.group) return false;
    if (n.token.kind == TokenKind::QuotedName) return true;
    return n.token.kind == TokenKind::Word && !kKeywords.contains(n.token.text);
}

bool isNamePart(const Node& n) {
    return !n.group && (n.token.kind == TokenKind::Word || n.token.kind == TokenKind::QuotedName) &&
           !kKeywords.contains(n.token.text);
}

// First index of the primary that ends at `last` (inclusive).
size_t primaryStart(const Nodes& nodes, size_t last) {
    size_t start = last;
    if (nodes[last].group) {
        if (start > 0 && isFunctionName(nodes[start - 1]))
            --start;
        else
            return start;
    } else if (!isNamePart(nodes[last])) {
        return start;  // literal, number, parameter
    }
    while (start >= 2 && nodes[start - 1].isSymbol(".") && isNamePart(nodes[start - 2]))
        start -= 2;
    return start;
}

// One past the last index of the primary that starts at `first`.
size_t primaryEnd(const Nodes& nodes, size_t first) {
    if (first >= nodes.size()) raise(kMissingExpression);
    size_t end = first + 1;
    if (nodes[first].group || !isNamePart(nodes[first])) return end;
    while (end + 1 < nodes.size() && nodes[end].isSymbol(".") && isNamePart(nodes[end + 1]))
        end += 2;
    if (end < nodes.size() && nodes[end].group) ++end;
    return end;
}

// The embedded engine takes at most 127 arguments in one call: a longer chain becomes calls of
// calls, as flat as that allows, so that its depth stays a handful of levels.
constexpr size_t kConcatArguments = 100;

Nodes concatCall(std::vector<Nodes> operands) {
    while (operands.size() > kConcatArguments) {
        std::vector<Nodes> calls;
        for (size_t first = 0; first < operands.size(); first += kConcatArguments) {
            const size_t last = std::min(operands.size(), first + kConcatArguments);
            std::vector<Nodes> part(
                std::make_move_iterator(operands.begin() + static_cast<long>(first)),
                std::make_move_iterator(operands.begin() + static_cast<long>(last)));
            calls.push_back(concatCall(std::move(part)));
        }
        operands = std::move(calls);
    }
    Nodes arguments;
    for (Nodes& operand : operands) {
        if (!arguments.empty()) arguments.push_back(Node{symbol(","), {}, false});
        moveAppend(arguments, operand);
    }
    return Nodes{Node{word("VIRNO_CONCAT"), {}, false}, makeGroup(std::move(arguments))};
}

void rewriteConcat(Nodes& nodes) {
    Nodes out;
    out.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size();) {
        if (!nodes[i].isSymbol("||")) {
            out.push_back(std::move(nodes[i++]));
            continue;
        }
        if (out.empty()) raise(kMissingExpression);
        std::vector<Nodes> operands;
        operands.push_back(takeRange(out, primaryStart(out, out.size() - 1), out.size()));
        out.resize(out.size() - operands.back().size());
        while (i < nodes.size() && nodes[i].isSymbol("||")) {
            const size_t operandEnd = primaryEnd(nodes, i + 1);
            operands.push_back(takeRange(nodes, i + 1, operandEnd));
            i = operandEnd;
        }
        moveAppend(out, concatCall(std::move(operands)));
    }
    nodes = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// One select of a query level: FROM list, WHERE terms, ROWNUM limits and (+) outer joins.

bool isClauseWord(const Node& n) {
    return n.isWord("WHERE") || n.isWord("GROUP") || n.isWord("HAVING") || n.isWord("ORDER") ||
           n.isWord("CONNECT") || n.isWord("START");
}
bool isCompoundWord(const Node& n) {
    return n.isWord("UNION") || n.isWord("INTERSECT") || n.isWord("MINUS") || n.isWord("EXCEPT");
}

struct TableRef {
    Nodes nodes;
    std::string name;  // the name its columns are qualified with: alias, or the table's own
};

TableRef readTableRef(Nodes nodes) {
    TableRef ref;
    if (nodes.empty()) raise(kInvalidTableName);
    const Node& last = nodes.back();
    if (!last.group &&
        (last.token.kind == TokenKind::Word || last.token.kind == TokenKind::QuotedName)) {
        ref.name =
            last.token.kind == TokenKind::Word ? last.token.text : asciiUpper(last.token.text);
        // "SCHEMA.TABLE" without an alias is qualified by its own name.
    }
    ref.nodes = std::move(nodes);
    return ref;
}

// Column references "Q.C" in a term: the qualifiers, and those that carry (+).
struct TermColumns {
    std::set<std::string> qualifiers;
    std::set<std::string> marked;
    bool unqualifiedMark = false;
};

void collectColumns(const Nodes& nodes, TermColumns& out) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.group) {
            if (!isSubQuery(n)) collectColumns(n.children, out);
            continue;
        }
        if (n.isOuterMark()) {
            const bool qualified = i >= 3 && nodes[i - 2].isSymbol(".") && isNamePart(nodes[i - 3]);
            if (!qualified)
                out.unqualifiedMark = true;
            else
                out.marked.insert(asciiUpper(nodes[i - 3].token.text));
            continue;
        }
        if (isNamePart(n) && i + 2 < nodes.size() && nodes[i + 1].isSymbol(".") &&
            isNamePart(nodes[i + 2]) && !(i > 0 && nodes[i - 1].isSymbol("."))) {
            out.qualifiers.insert(asciiUpper(n.token.text));
        }
    }
}

std::optional<long long> integerLiteral(const Node& n) {
    if (n.group || n.token.kind != TokenKind::Number) return std::nullopt;
    if (n.token.text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // A literal beyond the integer range is as good as the largest integer.
    const std::string& digits = n.token.text;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<long long>::max();
    return value;
}

// A WHERE term "ROWNUM = 1", "ROWNUM <= n", "ROWNUM < n" as a row limit.
std::optional<long long> rownumLimit(const Nodes& term) {
    if (term.size() != 3 || !term[0].isWord("ROWNUM")) return std::nullopt;
    const auto n = integerLiteral(term[2]);
    if (!n) return std::nullopt;
    if (term[1].isSymbol("=")) return *n == 1 ? 1 : 0;
    if (term[1].isSymbol("<=")) return std::max(0LL, *n);
    if (term[1].isSymbol("<")) return std::max(0LL, *n - 1);
    return std::nullopt;
}

std::vector<Nodes> splitWhereTerms(Nodes where) {
    std::vector<Nodes> terms(1);
    bool inBetween = false;
    for (Node& n : where) {
        if (n.isWord("BETWEEN")) inBetween = true;
        if (n.isWord("AND")) {
            if (inBetween) {
                inBetween = false;
            } else {
                terms.emplace_back();
                continue;
            }
        }
        terms.back().push_back(std::move(n));
    }
    return terms;
}

class SelectCore {
  public:
    SelectCore(Nodes nodes, bool levelHasOrderBy, bool partOfCompound)
        : nodes_(std::move(nodes)),
          levelHasOrderBy_(levelHasOrderBy),
          partOfCompound_(partOfCompound) {}

    Nodes rewrite() {
        locateClauses();
        if (whereAt_ == npos) {
            rejectStrayRownum(nodes_);
            if (containsOuterMark(nodes_)) {
                raise(kOuterJoinNotAllowedHere, "the (+) marker stands outside a WHERE condition");
            }
            return std::move(nodes_);
        }
        const bool aggregated = aggregates();
        std::vector<Nodes> terms = splitWhereTerms(takeRange(nodes_, whereAt_ + 1, whereEnd_));
        const std::optional<long long> limit = takeRownum(terms);
        std::vector<Nodes> fromItems = splitAt(takeRange(nodes_, fromAt_ + 1, fromEnd_),
                                               [](const Node& n) { return n.isSymbol(","); });
        Nodes from = outerJoins(fromItems, terms);
        Nodes out = takeRange(nodes_, 0, fromAt_ + 1);
        moveAppend(out, from);
        if (!terms.empty()) {
            out.push_back(Node{word("WHERE"), {}, false});
            for (size_t t = 0; t < terms.size(); ++t) {
                if (t > 0) out.push_back(Node{word("AND"), {}, false});
                moveAppend(out, terms[t]);
            }
        }
        Nodes tail = takeRange(nodes_, whereEnd_, nodes_.size());
        rejectStrayRownum(out);
        rejectStrayRownum(tail);
        if (limit) {
            // The server numbers the rows before it sorts, groups or counts them.
            if (levelHasOrderBy_ || containsTopWord(tail, "GROUP") || aggregated) {
                unsupported(
                    "ROWNUM together with ORDER BY, GROUP BY, DISTINCT or an aggregate at "
                    "the same query level");
            }
            if (partOfCompound_) unsupported("ROWNUM inside a UNION, INTERSECT or MINUS");
        }
        moveAppend(out, tail);
        if (limit) {
            out.push_back(Node{word("LIMIT"), {}, false});
            out.push_back(Node{Token{TokenKind::Number, std::to_string(*limit), 0}, {}, false});
        }
        return out;
    }

  private:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // DISTINCT or an aggregate function in the select list.
    bool aggregates() const {
        static const std::set<std::string, std::less<>> kAggregates = {"COUNT", "SUM", "MIN", "MAX",
                                                                       "AVG"};
        for (size_t i = 0; i < fromAt_; ++i) {
            const Node& n = nodes_[i];
            if (n.isWord("DISTINCT") || n.isWord("UNIQUE")) return true;
            if (!n.group && n.token.kind == TokenKind::Word && kAggregates.contains(n.token.text) &&
                i + 1 < nodes_.size() && nodes_[i + 1].group) {
                return true;
            }
        }
        return false;
    }

    static bool containsTopWord(const Nodes& nodes, std::string_view w) {
        return std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.isWord(w); });
    }

    void locateClauses() {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (fromAt_ == npos && nodes_[i].isWord("FROM")) fromAt_ = i;
            if (nodes_[i].isWord("WHERE")) whereAt_ = i;
        }
        if (whereAt_ == npos) return;
        if (fromAt_ == npos || fromAt_ > whereAt_) raise(kFromKeywordNotFound);
        fromEnd_ = whereAt_;
        whereEnd_ = nodes_.size();
        for (size_t i = whereAt_ + 1; i < nodes_.size(); ++i) {
            if (isClauseWord(nodes_[i])) {
                whereEnd_ = i;
                break;
            }
        }
    }

    static void rejectStrayRownum(const Nodes& nodes) {
        if (containsWord(nodes, "ROWNUM")) {
            unsupported(
                "ROWNUM other than as a condition ROWNUM = 1, ROWNUM <= n or ROWNUM < n "
                "joined by AND to the WHERE clause");
        }
    }

    static std::optional<long long> takeRownum(std::vector<Nodes>& terms) {
        std::optional<long long> limit;
        std::erase_if(terms, [&](const Nodes& term) {
            const auto n = rownumLimit(term);
            if (!n) return false;
            limit = limit ? std::min(*limit, *n) : *n;
            return true;
        });
        return limit;
    }

    // Turns comma-joined tables whose columns carry (+) in WHERE terms into LEFT JOINs.
    Nodes outerJoins(std::vector<Nodes>& fromItems, std::vector<Nodes>& terms) {
        std::vector<TableRef> tables;
        for (Nodes& item : fromItems)
            tables.push_back(readTableRef(std::move(item)));
        auto indexOf = [&](const std::string& name) -> std::optional<size_t> {
            for (size_t t = 0; t < tables.size(); ++t) {
                if (tables[t].name == name) return t;
            }
            return std::nullopt;
        };

        std::map<size_t, std::vector<Nodes>> joinTerms;  // optional table -> its ON terms
        std::map<size_t, std::set<size_t>> dependsOn;    // optional table -> tables it needs
        std::vector<Nodes> remaining;
        for (Nodes& term : terms) {
            if (!containsOuterMark(term)) {
                remaining.push_back(std::move(term));
                continue;
            }
            const size_t optional = optionalTableOf(term, indexOf, dependsOn);
            removeOuterMarks(term);
            joinTerms[optional].push_back(std::move(term));
        }
        terms = std::move(remaining);

        Nodes out;
        std::vector<bool> placed(tables.size(), false);
        for (size_t t = 0; t < tables.size(); ++t) {
            if (joinTerms.contains(t)) continue;
            if (!out.empty()) out.push_back(Node{symbol(","), {}, false});
            moveAppend(out, tables[t].nodes);
            placed[t] = true;
        }
        if (out.empty() && !joinTerms.empty()) {
            raise(kOuterJoinBetweenTwoTables, "every table of the FROM list carries (+)");
        }
        // Each LEFT JOIN after the tables its condition names.
        for (size_t round = 0; round < joinTerms.size(); ++round) {
            for (auto& [t, onTerms] : joinTerms) {
                if (placed[t]) continue;
                const auto& needs = dependsOn[t];
                if (!std::all_of(needs.begin(), needs.end(), [&](size_t n) { return placed[n]; })) {
                    continue;
                }
                out.push_back(Node{word("LEFT"), {}, false});
                out.push_back(Node{word("JOIN"), {}, false});
                moveAppend(out, tables[t].nodes);
                out.push_back(Node{word("ON"), {}, false});
                for (size_t k = 0; k < onTerms.size(); ++k) {
                    if (k > 0) out.push_back(Node{word("AND"), {}, false});
                    out.push_back(makeGroup(std::move(onTerms[k])));
                }
                placed[t] = true;
            }
        }
        if (std::find(placed.begin(), placed.end(), false) != placed.end()) {
            raise(kOuterJoinBetweenTwoTables,
                  "the (+) conditions join tables to each other in a circle");
        }
        return out;
    }

    static size_t optionalTableOf(
        const Nodes& term, const std::function<std::optional<size_t>(const std::string&)>& indexOf,
        std::map<size_t, std::set<size_t>>& dependsOn) {
        if (containsWord(term, "OR") || containsWord(term, "IN")) {
            raise(kOuterJoinInOrOrIn, "condition: " + emitNodes(term));
        }
        TermColumns columns;
        collectColumns(term, columns);
        if (columns.unqualifiedMark) {
            unsupported("(+) on a column not qualified by its table or alias: " + emitNodes(term));
        }
        if (columns.marked.size() != 1) {
            raise(kOuterJoinedMoreThanOneTable, "condition: " + emitNodes(term));
        }
        const std::string& marked = *columns.marked.begin();
        const auto optional = indexOf(marked);
        if (!optional) raise(kInvalidIdentifierNamed.with({marked}));
        for (const std::string& q : columns.qualifiers) {
            if (q == marked) continue;
            const auto other = indexOf(q);
            if (other) dependsOn[*optional].insert(*other);
        }
        if (dependsOn[*optional].size() > 1) {
            raise(kOuterJoinToMoreThanOne, "table: " + marked);
        }
        return *optional;
    }

    Nodes nodes_;
    bool levelHasOrderBy_;
    bool partOfCompound_;
    size_t fromAt_ = npos;
    size_t fromEnd_ = npos;
    size_t whereAt_ = npos;
    size_t whereEnd_ = npos;
};

// ---------------------------------------------------------------------------------------------
// The server compares a text with a number as numbers. A number written in a comparison becomes
// CAST(n AS NUMERIC), which carries numeric affinity, so that the embedded engine reads the
// text side as a number too (and a number column compares as before).

bool isComparison(const Node& n) {
    return n.isSymbol("=") || n.isSymbol("<>") || n.isSymbol("!=") || n.isSymbol("<") ||
           n.isSymbol("<=") || n.isSymbol(">") || n.isSymbol(">=") || n.isWord("BETWEEN");
}

bool isNumber(const Node& n) {
    return !n.group && n.token.kind == TokenKind::Number;
}
bool isSign(const Node& n) {
    return n.isSymbol("-") || n.isSymbol("+");
}

Node numericCast(Nodes number) {
    number.push_back(Node{word("AS"), {}, false});
    number.push_back(Node{word("NUMERIC"), {}, false});
    return makeGroup(std::move(number));
}

// Appends CAST(number AS NUMERIC) for the nodes [at, end) of a range.
void appendCast(Nodes& out, Nodes& nodes, size_t at, size_t end) {
    out.push_back(Node{word("CAST"), {}, false});
    out.push_back(numericCast(takeRange(nodes, at, end)));
}

// Replaces the last nodes of `out`, from `at` on, by their cast.
void castTail(Nodes& out, size_t at) {
    Nodes operand = takeRange(out, at, out.size());
    out.resize(at);
    appendCast(out, operand, 0, operand.size());
}

// Where the signed or plain number at `at` ends, or `at` when none stands there. A sign is the
// number's own only where `signAllowed`, that is where no operand stands before it.
size_t numberEnd(const Nodes& nodes, size_t at, bool signAllowed) {
    if (isNumber(nodes[at])) return at + 1;
    const bool signedNumber =
        signAllowed && isSign(nodes[at]) && at + 1 < nodes.size() && isNumber(nodes[at + 1]);
    return signedNumber ? at + 2 : at;
}

// IN (1, 2, -3): every number of a list of numbers; false for any other list.
bool castNumberList(Nodes& list) {
    const bool numbersOnly =
        !list.empty() && std::all_of(list.begin(), list.end(), [](const Node& c) {
            return isNumber(c) || isSign(c) || c.isSymbol(",");
        });
    if (!numbersOnly) return false;
    Nodes out;
    out.reserve(list.size() * 2);
    for (size_t k = 0; k < list.size();) {
        const size_t end = numberEnd(list, k, true);
        if (end == k) {
            out.push_back(std::move(list[k++]));
            continue;
        }
        appendCast(out, list, k, end);
        k = end;
    }
    list = std::move(out);
    return true;
}

// A list takes the affinity of what stands left of IN: when the list is all numbers, the operand
// that `out` ends with (before IN or NOT IN) becomes numeric too.
void castInOperand(Nodes& out) {
    const size_t in = out.size() - 1;
    const size_t operandEnd = in > 0 && out[in - 1].isWord("NOT") ? in - 1 : in;
    if (operandEnd == 0) return;
    Nodes keywords = takeRange(out, operandEnd, out.size());
    out.resize(operandEnd);
    castTail(out, primaryStart(out, operandEnd - 1));
    moveAppend(out, keywords);
}

void castComparedNumbers(Nodes& nodes) {
    Nodes out;
    out.reserve(nodes.size());
    bool betweenOpen = false;  // after BETWEEN, until its AND
    for (size_t i = 0; i < nodes.size();) {
        // What stands before, as rewritten so far.
        const Node* before = out.empty() ? nullptr : &out.back();
        if (nodes[i].isWord("BETWEEN")) {
            betweenOpen = true;
            out.push_back(std::move(nodes[i++]));
            continue;
        }
        if (nodes[i].group) {
            if (before && before->isWord("IN") && castNumberList(nodes[i].children)) {
                castInOperand(out);
            }
            out.push_back(std::move(nodes[i++]));
            continue;
        }
        const bool betweenBound =
            before && (before->isWord("BETWEEN") || (betweenOpen && before->isWord("AND")));
        if (betweenOpen && before && before->isWord("AND")) betweenOpen = false;
        const bool afterComparison = before && (isComparison(*before) || betweenBound);
        const size_t end = numberEnd(nodes, i, afterComparison);
        const bool beforeComparison = end > i && end < nodes.size() && isComparison(nodes[end]);
        if (end > i && (afterComparison || beforeComparison)) {
            appendCast(out, nodes, i, end);
            i = end;
            continue;
        }
        out.push_back(std::move(nodes[i++]));
    }
    nodes = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// The server sorts NULL as the largest value (last going up, first going down) where the embedded
// engine sorts it as the smallest. Every ORDER BY item that does not say where its NULLs go gets
// the server's place written out: in a select or a compound select, in a sub-select, and in the
// window of an analytic function, since each of those stands at a level of its own.

bool isOrderBy(const Nodes& nodes, size_t i) {
    return nodes[i].isWord("ORDER") && i + 1 < nodes.size() && nodes[i + 1].isWord("BY");
}

// A window's frame (ROWS ... or RANGE ...) follows its ORDER BY items.
bool endsOrderByItems(const Node& n) {
    return n.isWord("ROWS") || n.isWord("RANGE");
}

// Gives the item that `out` ends with, from `itemStart` on, the server's place for its NULLs,
// unless it names one itself.
void appendServerNullsPlace(Nodes& out, size_t itemStart) {
    if (out.size() == itemStart) return;
    if (out.size() - itemStart >= 2 && out[out.size() - 2].isWord("NULLS")) return;
    const bool descending = out.back().isWord("DESC");
    out.push_back(Node{word("NULLS"), {}, false});
    out.push_back(Node{word(descending ? "FIRST" : "LAST"), {}, false});
}

// Only the part of the level from its first ORDER BY on is moved, once.
void placeNullsAsTheServer(Nodes& nodes) {
    size_t orderAt = 0;
    while (orderAt < nodes.size() && !isOrderBy(nodes, orderAt))
        ++orderAt;
    if (orderAt == nodes.size()) return;
    Nodes tail = takeRange(nodes, orderAt, nodes.size());
    nodes.resize(orderAt);
    bool inItems = false;
    size_t itemStart = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        const bool startsItems = isOrderBy(tail, i);
        const bool nextItem = inItems && tail[i].isSymbol(",");
        if (startsItems || nextItem || (inItems && endsOrderByItems(tail[i]))) {
            if (inItems) appendServerNullsPlace(nodes, itemStart);
            inItems = startsItems || nextItem;
        }
        nodes.push_back(std::move(tail[i]));
        if (startsItems) nodes.push_back(std::move(tail[++i]));
        if (startsItems || nextItem) itemStart = nodes.size();
    }
    if (inItems) appendServerNullsPlace(nodes, itemStart);
}

void rewriteSelects(Nodes& nodes);

// A query level and the levels inside it.
void rewriteLevel(Nodes& nodes) {
    for (Node& n : nodes) {
        if (n.group) rewriteLevel(n.children);
    }
    rewriteConcat(nodes);
    rewriteSelects(nodes);
    castComparedNumbers(nodes);
    placeNullsAsTheServer(nodes);
}

// The selects of a level (several in a UNION) and the ORDER BY of the whole level.
void rewriteSelects(Nodes& nodes) {
    const bool hasSelect =
        std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.isWord("SELECT"); });
    if (!hasSelect) return;

    // MINUS is EXCEPT there.
    for (Node& n : nodes) {
        if (n.isWord("MINUS")) n.token.text = "EXCEPT";
    }
    const bool compound = std::any_of(nodes.begin(), nodes.end(), isCompoundWord);
    // The ORDER BY of a compound select orders the whole level.
    size_t orderAt = nodes.size();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].isWord("ORDER")) orderAt = i;
    }
    const bool levelHasOrderBy = orderAt < nodes.size();

    // Split the body before ORDER BY into the leading part (INSERT ... or a CREATE VIEW head),
    // the selects, and the words that join them. The nodes move, one by one, never copied.
    Nodes out;
    size_t i = 0;
    while (i < orderAt && !nodes[i].isWord("SELECT"))
        out.push_back(std::move(nodes[i++]));
    Nodes core;
    auto flushCore = [&] {
        if (core.empty()) return;
        moveAppend(out, SelectCore(std::move(core), levelHasOrderBy, compound).rewrite());
        core = Nodes();
    };
    for (; i < orderAt; ++i) {
        if (isCompoundWord(nodes[i])) {
            flushCore();
            out.push_back(std::move(nodes[i]));
            if (i + 1 < orderAt && nodes[i + 1].isWord("ALL")) out.push_back(std::move(nodes[++i]));
            continue;
        }
        core.push_back(std::move(nodes[i]));
    }
    flushCore();
    moveAppend(out, takeRange(nodes, orderAt, nodes.size()));
    nodes = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL output: the rewritten tree written for the server. Names become its lower-case
// names, binds $n, and the server's functions those of the schema virno_dialect, which mean what
// the embedded engine's functions mean (engine/sql/postgres_dialect.sql).

struct PostgresContext {
    const CatalogLookup& catalog;
    std::map<std::string, int, std::less<>> parameterIndex;  // upper-case name -> $n
};

// The dialect's schema, which qualifies every helper the translated texts call.
constexpr std::string_view kDialectSchema = "virno_dialect.";

Node wordNode(std::string text) {
    return Node{word(std::move(text)), {}, false};
}
Node symbolNode(std::string text) {
    return Node{symbol(std::move(text)), {}, false};
}

std::string dialectName(std::string_view name) {
    return std::string(kDialectSchema) + std::string(name);
}

bool isOrdinaryUpperName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
    });
}

// One part of a name as PostgreSQL spells it: an Oracle name of upper case, digits, "_", "$" and
// "#" is the server's folded lower-case name, written without quotes where the server reads it
// so; any other name keeps its quotes and its case.
std::string postgresNamePart(std::string_view part) {
    if (!isOrdinaryUpperName(part)) {
        std::string quoted = "\"";
        for (char c : part) {
            quoted += c;
            if (c == '"') quoted += '"';
        }
        return quoted + "\"";
    }
    static const std::set<std::string, std::less<>> kReservedOnServer = {
        "ALL",        "AND",     "ANY",        "AS",      "ASC",      "CASE",   "CHECK", "COLUMN",
        "CONSTRAINT", "CREATE",  "DEFAULT",    "DESC",    "DISTINCT", "DO",     "ELSE",  "END",
        "EXCEPT",     "FALSE",   "FOR",        "FOREIGN", "FROM",     "GRANT",  "GROUP", "HAVING",
        "IN",         "INTO",    "LIMIT",      "NOT",     "NULL",     "OFFSET", "ON",    "OR",
        "ORDER",      "PRIMARY", "REFERENCES", "SELECT",  "TABLE",    "THEN",   "TO",    "TRUE",
        "UNION",      "UNIQUE",  "USER",       "USING",   "WHEN",     "WHERE",  "WITH"};
    const bool plain = part.front() < '0' || part.front() > '9';
    const bool needsQuotes = part.find('#') != std::string_view::npos || part.front() == '$' ||
                             !plain || kReservedOnServer.contains(part);
    const std::string lower = asciiLower(part);
    return needsQuotes ? "\"" + lower + "\"" : lower;
}

std::string postgresName(std::string_view dotted) {
    // A quoted name of any other form, dots and all, is one name.
    const bool parts = std::all_of(dotted.begin(), dotted.end(), [](char c) {
        return c == '.' || isOrdinaryUpperName(std::string_view(&c, 1));
    });
    if (!parts || dotted.empty()) return postgresNamePart(dotted);
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t dot = dotted.find('.', from);
        out += postgresNamePart(
            dotted.substr(from, dot == std::string_view::npos ? dotted.npos : dot - from));
        if (dot == std::string_view::npos) return out;
        out += '.';
        from = dot + 1;
    }
}

bool isBind(const Node& n) {
    return !n.group && n.token.kind == TokenKind::Word && n.token.text.starts_with('$');
}
bool isStringLiteral(const Node& n) {
    return !n.group && n.token.kind == TokenKind::String;
}

// Names, binds and DUAL of one level, token by token.
void mapNames(Nodes& nodes, const PostgresContext& pg) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        if (n.group) continue;
        Token& t = n.token;
        const bool afterDot = i > 0 && nodes[i - 1].isSymbol(".");
        if (t.kind == TokenKind::Parameter) {
            t = word("$" + std::to_string(pg.parameterIndex.at(t.text)), t.offset);
        } else if (t.kind == TokenKind::QuotedName) {
            const bool call = i + 1 < nodes.size() && nodes[i + 1].group;
            const bool routine = call && t.text.find('.') != std::string::npos &&
                                 pg.catalog.isRoutine && pg.catalog.isRoutine(t.text);
            t = word(routine ? postgresRoutineName(t.text) : postgresName(t.text), t.offset);
        } else if (t.kind == TokenKind::Word && !afterDot && t.text == "DUAL") {
            t.text = dialectName("dual");
        }
    }
}

// Replaces nodes [from, to) by name(those nodes).
void wrapRange(Nodes& nodes, size_t from, size_t to, const std::string& name) {
    Nodes inner = takeRange(nodes, from, to);
    nodes.erase(nodes.begin() + static_cast<long>(from), nodes.begin() + static_cast<long>(to));
    const Nodes call{wordNode(name), makeGroup(std::move(inner))};
    nodes.insert(nodes.begin() + static_cast<long>(from), call.begin(), call.end());
}

Nodes wrapped(const std::string& name, Nodes inner) {
    Nodes call;
    call.push_back(wordNode(name));
    call.push_back(makeGroup(std::move(inner)));
    return call;
}

// CAST(n AS NUMERIC), as the embedded rewrite writes a number compared.
bool isNumericCast(const Nodes& nodes, size_t from, size_t to) {
    if (to - from != 2 || !nodes[from].isWord("CAST") || !nodes[from + 1].group) return false;
    const Nodes& inner = nodes[from + 1].children;
    return inner.size() >= 2 && inner.back().isWord("NUMERIC") &&
           inner[inner.size() - 2].isWord("AS");
}

bool isSignedNumber(const Nodes& nodes) {
    return (nodes.size() == 1 && isNumber(nodes[0])) ||
           (nodes.size() == 2 && isSign(nodes[0]) && isNumber(nodes[1]));
}

// Whether an operand compared with a number must be read as a number first: a column or an
// expression may be a text. A bind, a literal or NULL takes the type of the other side.
bool needsNumber(const Nodes& nodes, size_t from, size_t to) {
    if (to <= from) return false;
    if (to - from == 1) {
        const Node& n = nodes[from];
        if (isNumber(n) || isStringLiteral(n) || isBind(n) || n.isWord("NULL")) return false;
    }
    return !isNumericCast(nodes, from, to);
}

// A text compared with a number compares as numbers: the server has no operator between the
// two, so the side that is not the number goes through virno_dialect.num, which leaves a number
// as it is (inlined, so an index on it still serves).
void compareAsNumbers(Nodes& nodes) {
    Nodes out;
    out.reserve(nodes.size());
    bool inSet = false;  // UPDATE ... SET column = value, ...: the columns stay as they are
    for (size_t i = 0; i < nodes.size();) {
        if (nodes[i].isWord("SET")) inSet = true;
        if (nodes[i].isWord("WHERE")) inSet = false;
        if (!isComparison(nodes[i]) || out.empty() || i + 1 >= nodes.size()) {
            out.push_back(std::move(nodes[i++]));
            continue;
        }
        const size_t leftStart = primaryStart(out, out.size() - 1);
        const size_t rightEnd = primaryEnd(nodes, i + 1);
        const bool assignment =
            inSet && leftStart > 0 &&
            (out[leftStart - 1].isWord("SET") || out[leftStart - 1].isSymbol(","));
        const bool leftIsNumber = isNumericCast(out, leftStart, out.size());
        const bool rightIsNumber = isNumericCast(nodes, i + 1, rightEnd);
        if (rightIsNumber && !assignment && needsNumber(out, leftStart, out.size())) {
            wrapRange(out, leftStart, out.size(), dialectName("num"));
        }
        out.push_back(std::move(nodes[i++]));
        if (leftIsNumber && needsNumber(nodes, i, rightEnd)) {
            moveAppend(out, wrapped(dialectName("num"), takeRange(nodes, i, rightEnd)));
            i = rightEnd;
        }
    }
    nodes = std::move(out);
}

// LIKE matches texts: a number or a date on its left is matched as the embedded engine writes
// it.
void likeOperandsAsText(Nodes& nodes) {
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (!nodes[i].isWord("LIKE")) continue;
        const size_t last = nodes[i - 1].isWord("NOT") ? i - 2 : i - 1;
        if (last >= nodes.size() || isStringLiteral(nodes[last]) || isBind(nodes[last])) continue;
        const size_t first = primaryStart(nodes, last);
        const size_t before = nodes.size();
        wrapRange(nodes, first, last + 1, dialectName("str"));
        i += nodes.size() - before;
    }
}

std::vector<Nodes> argumentsOf(const Node& group) {
    if (group.children.empty()) return {};
    return splitAt(group.children, [](const Node& n) { return n.isSymbol(","); });
}

Nodes joinArguments(std::vector<Nodes> arguments) {
    Nodes out;
    for (Nodes& a : arguments) {
        if (!out.empty()) out.push_back(symbolNode(","));
        moveAppend(out, a);
    }
    return out;
}

// A text argument of a dialect function: a number or a date is written as the embedded engine
// writes it, and a bind becomes a text.
Nodes asText(Nodes argument) {
    if (argument.size() == 1 && (isStringLiteral(argument[0]) || argument[0].isWord("NULL"))) {
        return argument;
    }
    return wrapped(dialectName("str"), std::move(argument));
}

// A number written as an argument is a numeric, so that a bind beside it is read as one too.
Nodes asNumeric(Nodes argument) {
    if (!isSignedNumber(argument)) return argument;
    Nodes cast{wordNode("CAST")};
    cast.push_back(numericCast(std::move(argument)));
    return cast;
}

// CASE WHEN x IS NOT DISTINCT FROM s1 THEN r1 ... ELSE d END: a search that is a number compares
// as numbers, and NULL matches NULL.
Nodes decodeCase(std::vector<Nodes> args) {
    if (args.size() < 3) raise(kNotEnoughArguments);
    Nodes out{wordNode("CASE")};
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        const bool numberSearch = isSignedNumber(args[i]);
        Nodes subject = args[0];
        if (numberSearch && needsNumber(subject, 0, subject.size())) {
            subject = wrapped(dialectName("num"), std::move(subject));
        }
        out.push_back(wordNode("WHEN"));
        moveAppend(out, subject);
        if (args[i].size() == 1 && args[i][0].isWord("NULL")) {
            out.push_back(wordNode("IS"));
            out.push_back(wordNode("NULL"));
        } else {
            for (const char* w : {"IS", "NOT", "DISTINCT", "FROM"})
                out.push_back(wordNode(w));
            moveAppend(out, asNumeric(std::move(args[i])));
        }
        out.push_back(wordNode("THEN"));
        moveAppend(out, asNumeric(std::move(args[i + 1])));
    }
    if (args.size() % 2 == 0) {
        out.push_back(wordNode("ELSE"));
        moveAppend(out, asNumeric(std::move(args.back())));
    }
    out.push_back(wordNode("END"));
    return Nodes{makeGroup(std::move(out))};
}

// NVL2(x, a, b): CASE WHEN x IS NOT NULL THEN a ELSE b END.
Nodes nvl2Case(std::vector<Nodes> args) {
    if (args.size() != 3) raise(kInvalidNumberOfArguments);
    Nodes out{wordNode("CASE"), wordNode("WHEN")};
    moveAppend(out, args[0]);
    for (const char* w : {"IS", "NOT", "NULL", "THEN"})
        out.push_back(wordNode(w));
    moveAppend(out, asNumeric(std::move(args[1])));
    out.push_back(wordNode("ELSE"));
    moveAppend(out, asNumeric(std::move(args[2])));
    out.push_back(wordNode("END"));
    return Nodes{makeGroup(std::move(out))};
}

// The dialect's functions, with the positions of their arguments that are texts.
struct DialectFunction {
    std::string_view name;
    std::initializer_list<size_t> textArguments;
};
const DialectFunction* dialectFunction(std::string_view upperName) {
    static const DialectFunction kFunctions[] = {
        {"TO_DATE", {}},   {"TO_CHAR", {}},   {"TO_NUMBER", {}},      {"TRUNC", {}},
        {"RPAD", {0, 2}},  {"LPAD", {0, 2}},  {"SUBSTR", {0}},        {"INSTR", {0, 1}},
        {"LENGTH", {}},    {"UPPER", {0}},    {"LOWER", {0}},         {"TRIM", {0}},
        {"LTRIM", {0, 1}}, {"RTRIM", {0, 1}}, {"REPLACE", {0, 1, 2}}, {"HEXTORAW", {}},
    };
    for (const DialectFunction& f : kFunctions) {
        if (f.name == upperName) return &f;
    }
    return nullptr;
}

// The call at nodes[i] (a name, then its group of arguments) as the server's; returns what
// replaces the two nodes, or nothing when the call stays as it is.
std::optional<Nodes> postgresCall(const Node& name, const Node& group) {
    const std::string& fn = name.token.text;
    // TRIM(BOTH x FROM y) and the like are the server's own syntax already.
    if (containsWord(group.children, "FROM")) return std::nullopt;
    std::vector<Nodes> args = argumentsOf(group);
    if (fn == "VIRNO_CONCAT") {
        for (Nodes& a : args)
            a = asText(std::move(a));
        return wrapped(dialectName("concat"), joinArguments(std::move(args)));
    }
    if (fn == "VIRNO_SYSDATE") return wrapped(dialectName("sysdate"), {});
    if (fn == "VIRNO_NEXTVAL" || fn == "VIRNO_CURRVAL") {
        Nodes sequence = std::move(args.at(0));
        sequence.at(0).token.text = postgresName(sequence.at(0).token.text);
        return wrapped(fn == "VIRNO_NEXTVAL" ? "nextval" : "currval", std::move(sequence));
    }
    if (fn == "NVL") {
        if (args.size() != 2) raise(kInvalidNumberOfArguments);
        for (Nodes& a : args)
            a = asNumeric(std::move(a));
        return wrapped("COALESCE", joinArguments(std::move(args)));
    }
    if (fn == "NVL2") return nvl2Case(std::move(args));
    if (fn == "CAST" && isNumericCast(Nodes{name, group}, 0, 2)) {
        // An operand read as a number (IN (1, 2)): a text that is no number is none.
        Nodes operand(group.children.begin(), group.children.end() - 2);
        if (isSignedNumber(operand)) return std::nullopt;
        return wrapped(dialectName("num"), std::move(operand));
    }
    if (fn == "DECODE") return decodeCase(std::move(args));
    const DialectFunction* f = dialectFunction(fn);
    if (!f) return std::nullopt;
    for (size_t position : f->textArguments) {
        if (position < args.size()) args[position] = asText(std::move(args[position]));
    }
    return wrapped(dialectName(asciiLower(fn)), joinArguments(std::move(args)));
}

void rewriteCalls(Nodes& nodes) {
    Nodes out;
    out.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const bool call = !nodes[i].group && nodes[i].token.kind == TokenKind::Word &&
                          i + 1 < nodes.size() && nodes[i + 1].group &&
                          !(i > 0 && nodes[i - 1].isSymbol("."));
        if (call) {
            if (auto replacement = postgresCall(nodes[i], nodes[i + 1])) {
                moveAppend(out, *replacement);
                ++i;
                continue;
            }
        }
        out.push_back(std::move(nodes[i]));
    }
    nodes = std::move(out);
}

bool endsFromItem(const Node& n) {
    static const std::set<std::string, std::less<>> kAfterItem = {
        "WHERE", "ORDER", "GROUP", "HAVING",  "UNION", "MINUS",  "EXCEPT", "INTERSECT",
        "LEFT",  "RIGHT", "INNER", "JOIN",    "ON",    "FULL",   "CROSS",  "CONNECT",
        "START", "LIMIT", "FOR",   "NATURAL", "USING", "WINDOW", "OFFSET", "FETCH"};
    return n.group || n.token.kind == TokenKind::Symbol ||
           (n.token.kind == TokenKind::Word && kAfterItem.contains(n.token.text));
}

// The server takes a sub-select in FROM only with an alias: one without gets a name of its own.
void aliasDerivedTables(Nodes& nodes) {
    bool inFrom = false;
    int count = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.isWord("FROM")) inFrom = true;
        if (n.isWord("SELECT") || n.isWord("WHERE") || n.isWord("GROUP") || n.isWord("ORDER") ||
            n.isWord("HAVING") || isCompoundWord(n)) {
            inFrom = false;
        }
        if (!isSubQuery(n) || i == 0) continue;
        const Node& before = nodes[i - 1];
        const bool fromItem =
            before.isWord("FROM") || before.isWord("JOIN") || (inFrom && before.isSymbol(","));
        if (!fromItem) continue;
        const bool aliased = i + 1 < nodes.size() && !endsFromItem(nodes[i + 1]);
        if (aliased) continue;
        nodes.insert(nodes.begin() + static_cast<long>(i) + 1,
                     wordNode("virno_from_" + std::to_string(++count)));
    }
}

bool isArithmetic(const Node& n) {
    return n.isSymbol("+") || n.isSymbol("-") || n.isSymbol("*") || n.isSymbol("/");
}

bool isOperandEnd(const Node& n) {
    return n.group || n.token.kind == TokenKind::Number || n.token.kind == TokenKind::String ||
           n.token.kind == TokenKind::QuotedName || isNamePart(n);
}

// A whole number beside an arithmetic operator is a numeric, so that a bind beside it is read
// as a numeric too (the server would read it as an integer and refuse 4.5).
void arithmeticInNumeric(Nodes& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!integerLiteral(nodes[i])) continue;
        // A sign with no operand before it is the number's own.
        const bool binaryBefore =
            i > 0 && isArithmetic(nodes[i - 1]) &&
            !(isSign(nodes[i - 1]) && (i == 1 || !isOperandEnd(nodes[i - 2])));
        const bool besideOperator =
            binaryBefore || (i + 1 < nodes.size() && isArithmetic(nodes[i + 1]));
        if (!besideOperator) continue;
        Node cast = makeGroup(Nodes{std::move(nodes[i])});
        cast = numericCast(std::move(cast.children));
        nodes[i] = wordNode("CAST");
        nodes.insert(nodes.begin() + static_cast<long>(i) + 1, std::move(cast));
        ++i;
    }
}

// A query level and the levels inside it, as the server reads them.
void writeForPostgres(Nodes& nodes, const PostgresContext& pg) {
    for (Node& n : nodes) {
        if (n.group) writeForPostgres(n.children, pg);
    }
    mapNames(nodes, pg);
    rewriteCalls(nodes);
    arithmeticInNumeric(nodes);
    compareAsNumbers(nodes);
    likeOperandsAsText(nodes);
    aliasDerivedTables(nodes);
}

// ---------------------------------------------------------------------------------------------
// Statement kinds

StatementKind kindOf(const std::vector<Token>& tokens) {
    if (tokens.empty()) return StatementKind::Other;
    const Token& first = tokens.front();
    auto second = [&](std::string_view w) { return tokens.size() > 1 && tokens[1].isWord(w); };
    if (first.isWord("SELECT") || first.isWord("WITH") || first.isSymbol("(")) {
        return StatementKind::Select;
    }
    if (first.isWord("INSERT")) return StatementKind::Insert;
    if (first.isWord("UPDATE")) return StatementKind::Update;
    if (first.isWord("DELETE")) return StatementKind::Delete;
    if (first.isWord("BEGIN") || first.isWord("DECLARE")) return StatementKind::Block;
    if (first.isWord("CREATE") && second("TABLE")) return StatementKind::CreateTable;
    if (first.isWord("CREATE") && second("SEQUENCE")) return StatementKind::CreateSequence;
    if (first.isWord("ALTER") && second("TABLE")) {
        for (const Token& t : tokens) {
            // A reference is either a foreign key or refused: never passed on unkept.
            if (t.isWord("FOREIGN") || t.isWord("REFERENCES")) return StatementKind::AddForeignKey;
        }
    }
    if (first.isWord("COMMIT") || first.isWord("ROLLBACK") || first.isWord("SAVEPOINT") ||
        first.isWord("RELEASE")) {
        return StatementKind::Transaction;
    }
    return StatementKind::Other;
}

std::string schemaOf(const std::string& qualified) {
    const size_t dot = qualified.find('.');
    return dot == std::string::npos ? std::string() : qualified.substr(0, dot);
}

std::string objectName(const Token& t) {
    return t.kind == TokenKind::QuotedName ? t.text : t.upper();
}

// RPAD(x, n) and LPAD(x, n) columns of a select are texts n characters wide, up to the server's
// text limit.
std::vector<int> paddedWidths(const Nodes& tree) {
    std::vector<int> widths;
    auto select =
        std::find_if(tree.begin(), tree.end(), [](const Node& n) { return n.isWord("SELECT"); });
    if (select == tree.end()) return widths;
    auto from = std::find_if(select, tree.end(), [](const Node& n) { return n.isWord("FROM"); });
    // The select list is read in place: it may be most of the statement.
    for (auto first = select + 1;; ++first) {
        const auto last = std::find_if(first, from, [](const Node& n) { return n.isSymbol(","); });
        const auto item = first;
        const bool twoOrMore = last - first >= 2;
        first = last;
        int width = 0;
        if (twoOrMore && (item[0].isWord("RPAD") || item[0].isWord("LPAD")) && item[1].group) {
            const auto arguments =
                splitAt(item[1].children, [](const Node& n) { return n.isSymbol(","); });
            if (arguments.size() >= 2 && arguments[1].size() == 1) {
                if (auto n = integerLiteral(arguments[1][0])) {
                    width = static_cast<int>(std::min<long long>(*n, kMaxTextBytes));
                }
            }
        }
        widths.push_back(width);
        if (first == from) break;
    }
    return widths;
}

// The translated select, insert, update, delete or other statement.
// CREATE [UNIQUE] INDEX: the server names an index without its schema (it stands in its table's).
void unqualifyIndexName(Nodes& tree) {
    if (tree.size() < 3 || !tree[0].isWord("CREATE")) return;
    const size_t at = tree[1].isWord("UNIQUE") ? 3 : 2;
    if (at >= tree.size() || !tree[at - 1].isWord("INDEX") || tree[at].group) return;
    std::string& name = tree[at].token.text;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(0, dot + 1);
}

std::string schemaOfPostgresName(const std::string& name) {
    const size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string createSchemaStatement(const std::string& schema) {
    return "CREATE SCHEMA IF NOT EXISTS " + schema;
}

// CREATE [OR REPLACE] VIEW in a schema that may not exist yet: one statement that makes the
// schema first.
std::string createViewInItsSchema(const Nodes& tree, std::string text) {
    size_t at = 1;
    if (tree.size() > 3 && tree[1].isWord("OR") && tree[2].isWord("REPLACE")) at = 3;
    if (at + 1 >= tree.size() || !tree[at].isWord("VIEW") || tree[at + 1].group) return text;
    const std::string schema = schemaOfPostgresName(tree[at + 1].token.text);
    if (schema.empty()) return text;
    return "DO $virno$BEGIN " + createSchemaStatement(schema) + ";" + text + ";END$virno$";
}

std::string translateQuery(std::vector<Token> tokens, StatementKind kind, std::string_view sql,
                           std::vector<int>* columnSizes = nullptr,
                           const PostgresContext* pg = nullptr) {
    // DELETE table: the server takes the table without FROM.
    if (kind == StatementKind::Delete && (tokens.size() < 2 || !tokens[1].isWord("FROM"))) {
        tokens.insert(tokens.begin() + 1, word("FROM"));
    }
    Nodes tree = parseTree(std::move(tokens), sql);
    if (columnSizes) *columnSizes = paddedWidths(tree);
    rewriteLevel(tree);
    if (outerMarkAnywhere(tree)) {
        raise(kOuterJoinNotAllowedHere, "the (+) marker stands outside a WHERE condition");
    }
    if (!pg) return emitNodes(tree);
    writeForPostgres(tree, *pg);
    unqualifyIndexName(tree);
    return createViewInItsSchema(tree, emitNodes(tree));
}

// ---------------------------------------------------------------------------------------------
// CREATE TABLE: the server's column kinds become checks, so that a value of the wrong kind fails
// with the server's error instead of being stored as it is.

struct ColumnCheck {
    std::string condition;  // with %C for the column
    int errorCode = 0;      // the server's error when a value breaks it
};

struct ColumnType {
    std::string declared;  // kept as the column's declared kind
    std::vector<ColumnCheck> checks;
};

ColumnType columnTypeOf(const std::string& typeWord, const Node* arguments) {
    std::string size;
    if (arguments) size = emitNodes(arguments->children);
    if (typeWord == "NUMBER" || typeWord == "INTEGER" || typeWord == "INT" || typeWord == "FLOAT" ||
        typeWord == "DECIMAL" || typeWord == "NUMERIC" || typeWord == "SMALLINT") {
        // The server holds no infinite number: storing an overflowed calculation overflows.
        return {size.empty() ? "NUMBER" : "NUMBER(" + size + ")",
                {{"typeof(%C) IN ('integer','real','null')", kInvalidNumber.code},
                 {"%C BETWEEN -1.7976931348623157e308 AND 1.7976931348623157e308",
                  kNumericOverflow.code}}};
    }
    if (typeWord == "VARCHAR2" || typeWord == "VARCHAR" || typeWord == "CHAR" ||
        typeWord == "NVARCHAR2" || typeWord == "NCHAR") {
        const std::string width = size.substr(0, size.find_first_not_of("0123456789"));
        if (width.empty()) return {typeWord + "(" + size + ")", {}};
        return {typeWord + "(" + size + ")",
                {{"%C IS NULL OR length(%C) <= " + width, kValueTooLarge.code}}};
    }
    if (typeWord == "DATE" || typeWord == "TIMESTAMP") {
        return {"DATE",
                {{"%C IS NULL OR (typeof(%C) = 'text' AND %C GLOB "
                  "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')",
                  kLiteralDoesNotMatchFormat.code}}};
    }
    if (typeWord == "BLOB" || typeWord == "RAW" || typeWord == "LONG") return {"BLOB", {}};
    if (typeWord == "CLOB" || typeWord == "NCLOB") return {"CLOB", {}};
    unsupported("column type " + typeWord);
}

std::string replaceAll(std::string text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Foreign keys, declared in CREATE TABLE (on a column or on the table) or by ALTER TABLE: the
// engine keeps each one by triggers. A key that cannot be kept so fails its statement.

std::vector<std::string> columnList(const Node& group) {
    std::vector<std::string> columns;
    for (const Node& n : group.children) {
        if (!n.isSymbol(",")) columns.push_back(objectName(n.token));
    }
    return columns;
}

// A constraint is named in its table's schema.
std::string constraintName(const std::string& table, const Node& name) {
    const std::string schema = schemaOf(table);
    return schema.empty() ? objectName(name.token) : schema + "." + objectName(name.token);
}

// "REFERENCES parent [(columns)]" at nodes[i]: the parent of the key. Returns the index after the
// clause. Referential actions (ON DELETE CASCADE, ON DELETE SET NULL) are not kept by the
// engine's triggers, so a key that asks for one is refused.
size_t readReferences(const Nodes& nodes, size_t i, ForeignKeyDefinition& fk) {
    if (i + 1 >= nodes.size() || nodes[i + 1].group) raise(kInvalidTableName);
    fk.parentTable = objectName(nodes[i + 1].token);
    i += 2;
    if (i < nodes.size() && nodes[i].group) fk.parentColumns = columnList(nodes[i++]);
    if (i < nodes.size() && nodes[i].isWord("ON")) unsupported("ON DELETE in a foreign key");
    return i;
}

bool isForeignKeyClause(const Nodes& element) {
    const size_t at = element[0].isWord("CONSTRAINT") ? 2 : 0;
    return at < element.size() && element[at].isWord("FOREIGN");
}

// "[CONSTRAINT name] FOREIGN KEY (columns) REFERENCES parent [(columns)]" of a table.
ForeignKeyDefinition tableForeignKey(const Nodes& clause, const std::string& table) {
    ForeignKeyDefinition fk;
    fk.childTable = table;
    size_t i = 0;
    if (clause[0].isWord("CONSTRAINT") && clause.size() > 1) {
        fk.name = constraintName(table, clause[1]);
        i = 2;
    }
    if (i + 3 >= clause.size() || !clause[i].isWord("FOREIGN") || !clause[i + 1].isWord("KEY") ||
        !clause[i + 2].group || !clause[i + 3].isWord("REFERENCES")) {
        unsupported("this form of foreign key: " + emitNodes(clause));
    }
    fk.childColumns = columnList(clause[i + 2]);
    if (readReferences(clause, i + 3, fk) != clause.size()) {
        unsupported("this form of foreign key: " + emitNodes(clause));
    }
    return fk;
}

// A column's own "[CONSTRAINT name] REFERENCES parent [(column)]" becomes a foreign key of its
// table; what else the column declares stays in `rest`.
void takeColumnReferences(Nodes& rest, const std::string& table, const std::string& column,
                          std::vector<ForeignKeyDefinition>& keys) {
    for (size_t i = 0; i < rest.size();) {
        if (!rest[i].isWord("REFERENCES")) {
            ++i;
            continue;
        }
        ForeignKeyDefinition fk;
        fk.childTable = table;
        fk.childColumns = {column};
        size_t begin = i;
        if (i >= 2 && rest[i - 2].isWord("CONSTRAINT")) {
            fk.name = constraintName(table, rest[i - 1]);
            begin = i - 2;
        }
        const size_t end = readReferences(rest, i, fk);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(begin),
                   rest.begin() + static_cast<std::ptrdiff_t>(end));
        keys.push_back(std::move(fk));
        i = begin;
    }
}

// The server's own column types.
std::string postgresColumnType(const std::string& typeWord, const Node* arguments) {
    const std::string size = arguments ? emitNodes(arguments->children) : std::string();
    const std::string width = size.substr(0, size.find_first_not_of("0123456789"));
    if (typeWord == "NUMBER" || typeWord == "DECIMAL" || typeWord == "NUMERIC") {
        return size.empty() ? "numeric" : "numeric(" + size + ")";
    }
    if (typeWord == "INTEGER" || typeWord == "INT" || typeWord == "SMALLINT") return "numeric(38)";
    if (typeWord == "FLOAT") return "numeric";
    if (typeWord == "VARCHAR2" || typeWord == "VARCHAR" || typeWord == "NVARCHAR2") {
        return width.empty() ? "varchar" : "varchar(" + width + ")";
    }
    if (typeWord == "CHAR" || typeWord == "NCHAR")
        return "char(" + (width.empty() ? "1" : width) + ")";
    if (typeWord == "DATE" || typeWord == "TIMESTAMP") return "timestamp(0)";
    if (typeWord == "BLOB" || typeWord == "RAW") return "bytea";
    if (typeWord == "CLOB" || typeWord == "NCLOB" || typeWord == "LONG") return "text";
    unsupported("column type " + typeWord);
}

std::string postgresText(Nodes nodes, const PostgresContext& pg) {
    writeForPostgres(nodes, pg);
    return emitNodes(nodes);
}

std::string unqualified(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string postgresColumnList(const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& c : columns)
        out += (out.empty() ? "" : ",") + postgresNamePart(c);
    return out;
}

std::string postgresForeignKey(const ForeignKeyDefinition& fk) {
    std::string out = "ALTER TABLE " + postgresName(fk.childTable) + " ADD ";
    if (!fk.name.empty()) out += "CONSTRAINT " + postgresNamePart(unqualified(fk.name)) + " ";
    out += "FOREIGN KEY (" + postgresColumnList(fk.childColumns) + ") REFERENCES " +
           postgresName(fk.parentTable);
    if (!fk.parentColumns.empty()) out += " (" + postgresColumnList(fk.parentColumns) + ")";
    return out;
}

// The statements that make an object of `schema` and what follows it, as one text.
std::string inItsSchema(const std::string& qualifiedName, const std::string& statements) {
    const std::string schema = schemaOfPostgresName(qualifiedName);
    return schema.empty() ? statements : createSchemaStatement(schema) + ";" + statements;
}

// A column of CREATE TABLE for the embedded engine: its kind kept by checks.
std::string embeddedColumn(const std::string& table, const std::string& column,
                           const ColumnType& type, const Nodes& rest) {
    std::string out = "\"" + column + "\" " + type.declared;
    if (!rest.empty()) out += " " + emitNodes(rest);
    for (const ColumnCheck& check : type.checks) {
        char code[8];
        std::snprintf(code, sizeof code, "%05d", check.errorCode);
        out += " CONSTRAINT \"ORA" + std::string(code) + "$" + table + "." + column + "\" CHECK (" +
               replaceAll(check.condition, "%C", "\"" + column + "\"") + ")";
    }
    return out;
}

Translation translateCreateTable(const std::vector<Token>& tokens, std::string_view sql,
                                 const PostgresContext* pg) {
    Translation tr;
    tr.kind = StatementKind::CreateTable;
    Nodes tree = parseTree(tokens, sql);
    if (tree.size() < 4 || !tree[3].group) raise(kMissingLeftParenthesis);
    tr.tableName = objectName(tree[2].token);

    std::string body;
    for (Nodes& element :
         splitAt(tree[3].children, [](const Node& n) { return n.isSymbol(","); })) {
        if (element.empty()) raise(kInvalidIdentifier);
        if (isForeignKeyClause(element)) {
            tr.foreignKeys.push_back(tableForeignKey(element, tr.tableName));
            continue;
        }
        if (!body.empty()) body += ", ";
        if (element[0].isWord("CONSTRAINT") || element[0].isWord("PRIMARY") ||
            element[0].isWord("UNIQUE") || element[0].isWord("CHECK") ||
            element[0].isWord("FOREIGN")) {
            if (element[0].isWord("CONSTRAINT") && element.size() > 2 &&
                element[2].isWord("PRIMARY")) {
                tr.primaryKeyName = constraintName(tr.tableName, element[1]);
            }
            body += pg ? postgresText(std::move(element), *pg) : emitNodes(element);
            continue;
        }
        if (element.size() < 2 || element[1].group) raise(kInvalidDatatype);
        const std::string column = objectName(element[0].token);
        const Node* arguments = element.size() > 2 && element[2].group ? &element[2] : nullptr;
        const std::string typeWord = element[1].token.upper();
        const ColumnType type = columnTypeOf(typeWord, arguments);
        Nodes rest(element.begin() + (arguments ? 3 : 2), element.end());
        takeColumnReferences(rest, tr.tableName, column, tr.foreignKeys);
        if (!pg) {
            body += embeddedColumn(tr.tableName, column, type, rest);
            continue;
        }
        body += postgresNamePart(column) + " " + postgresColumnType(typeWord, arguments);
        if (!rest.empty()) body += " " + postgresText(std::move(rest), *pg);
    }
    if (!pg) {
        tr.sql = "CREATE TABLE \"" + tr.tableName + "\" (" + body + ")";
        return tr;
    }
    const std::string table = postgresName(tr.tableName);
    std::string statements = "CREATE TABLE " + table + " (" + body + ")";
    for (const ForeignKeyDefinition& fk : tr.foreignKeys)
        statements += ";" + postgresForeignKey(fk);
    tr.sql = inItsSchema(table, statements);
    return tr;
}

long long signedNumberAfter(const std::vector<Token>& tokens, size_t i) {
    bool negative = false;
    if (i < tokens.size() && tokens[i].isSymbol("-")) {
        negative = true;
        ++i;
    }
    if (i >= tokens.size() || tokens[i].kind != TokenKind::Number) raise(kIntegerValueRequired);
    // The whole number must be an integer of the engine's range: ".1", "1.5", "1E3" and twenty
    // nines are not.
    const std::string& text = tokens[i].text;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) raise(kIntegerValueRequired);
    return negative ? -value : value;
}

Translation translateCreateSequence(const std::vector<Token>& tokens) {
    Translation tr;
    tr.kind = StatementKind::CreateSequence;
    if (tokens.size() < 3) raise(kSequenceDoesNotExist);
    tr.sequence.name = objectName(tokens[2]);
    for (size_t i = 3; i + 1 < tokens.size(); ++i) {
        if (tokens[i].isWord("START") && tokens[i + 1].isWord("WITH")) {
            tr.sequence.startWith = signedNumberAfter(tokens, i + 2);
        }
        if (tokens[i].isWord("INCREMENT") && tokens[i + 1].isWord("BY")) {
            tr.sequence.incrementBy = signedNumberAfter(tokens, i + 2);
        }
    }
    if (tr.sequence.incrementBy == 0) raise(kIncrementNotZero);
    return tr;
}

// ALTER TABLE child ADD CONSTRAINT name FOREIGN KEY (columns) REFERENCES parent [(columns)]
Translation translateForeignKey(const std::vector<Token>& tokens, std::string_view sql) {
    Translation tr;
    tr.kind = StatementKind::AddForeignKey;
    const Nodes tree = parseTree(tokens, sql);
    if (tree.size() < 5 || !tree[3].isWord("ADD") || !tree[4].isWord("CONSTRAINT")) {
        unsupported("this form of ALTER TABLE");
    }
    const Nodes clause(tree.begin() + 4, tree.end());
    tr.foreignKeys.push_back(tableForeignKey(clause, objectName(tree[2].token)));
    return tr;
}

// BEGIN step; step; END;
// CREATE SEQUENCE on the server: its bounds are those the suite's server gives an ascending
// (or descending) sequence, widened to take the start.
std::string postgresSequence(const SequenceDefinition& sequence) {
    const std::string name = postgresName(sequence.name);
    std::string statement = "CREATE SEQUENCE " + name + " START WITH " +
                            std::to_string(sequence.startWith) + " INCREMENT BY " +
                            std::to_string(sequence.incrementBy);
    if (sequence.incrementBy > 0 && sequence.startWith < 1) {
        statement += " MINVALUE " + std::to_string(sequence.startWith);
    }
    if (sequence.incrementBy < 0 && sequence.startWith > -1) {
        statement += " MAXVALUE " + std::to_string(sequence.startWith);
    }
    return inItsSchema(name, statement);
}

std::vector<std::string> parametersOf(const std::vector<Token>& tokens);

// A call of a stored procedure in a block, as the server runs it: SELECT routine(arguments).
std::string postgresProcedureCall(std::vector<Token> call, std::string_view sql,
                                  const PostgresContext& pg) {
    call.insert(call.begin(), word("SELECT"));
    if (call.size() == 2) {
        call.push_back(symbol("("));
        call.push_back(symbol(")"));
    }
    return translateQuery(std::move(call), StatementKind::Select, sql, nullptr, &pg);
}

Translation translateBlock(std::string_view sql, const std::vector<Token>& tokens,
                           const CatalogLookup& catalog, const PostgresContext* pg) {
    Translation tr;
    tr.kind = StatementKind::Block;
    if (tokens.front().isWord("DECLARE")) unsupported("DECLARE sections in anonymous blocks");
    size_t end = tokens.size();
    while (end > 0 && tokens[end - 1].isSymbol(";"))
        --end;
    if (end < 2 || !tokens[end - 1].isWord("END")) {
        raise(kPlsqlCompilationError.with(
            {"1", "1", "PLS-00103: Encountered the symbol \"end-of-file\""}));
    }
    std::vector<Token> step;
    PositionCursor positions(sql);
    auto flushStep = [&] {
        if (step.empty()) return;
        BlockStep s;
        s.position = positions.at(step.front().offset);
        const StatementKind kind = kindOf(step);
        if (step.size() == 1 && step[0].isWord("NULL")) {
            step.clear();
            return;
        }
        const bool isCall = kind == StatementKind::Other && step[0].kind == TokenKind::QuotedName &&
                            catalog.isRoutine(step[0].text);
        std::optional<PostgresContext> stepContext;
        if (pg) {
            stepContext.emplace(PostgresContext{pg->catalog, {}});
            s.parameters = parametersOf(step);
            for (size_t i = 0; i < s.parameters.size(); ++i)
                stepContext->parameterIndex[s.parameters[i]] = static_cast<int>(i) + 1;
        }
        const PostgresContext* stepPg = stepContext ? &*stepContext : nullptr;
        if (isCall && pg) {
            s.kind = StatementKind::Select;
            s.sql = postgresProcedureCall(step, sql, *stepPg);
        } else if (isCall) {
            s.procedure = step[0].text;
            std::vector<Token> arguments(step.begin() + 1, step.end());
            if (arguments.size() > 2) {
                // "(a, b)" becomes "SELECT a, b" so the engine evaluates the arguments.
                std::vector<Token> select{word("SELECT")};
                select.insert(select.end(), arguments.begin() + 1, arguments.end() - 1);
                s.sql = translateQuery(select, StatementKind::Select, sql);
            }
        } else if (kind == StatementKind::Insert || kind == StatementKind::Update ||
                   kind == StatementKind::Delete || kind == StatementKind::Select) {
            s.kind = kind;
            s.sql = translateQuery(step, kind, sql, nullptr, stepPg);
        } else if (step[0].kind == TokenKind::QuotedName) {
            raise(kPlsqlCompilationError.with(
                {std::to_string(s.position.line), std::to_string(s.position.column),
                 "PLS-00201: identifier '" + emit(step) + "' must be declared"}));
        } else {
            unsupported("this statement inside an anonymous block: " + emit(step));
        }
        tr.steps.push_back(std::move(s));
        step.clear();
    };
    for (size_t i = 1; i + 1 < end; ++i) {
        if (tokens[i].isSymbol(";")) {
            flushStep();
        } else {
            step.push_back(tokens[i]);
        }
    }
    flushStep();
    return tr;
}

void rejectOverlong(std::string_view sql) {
    if (sql.size() <= kMaxStatementBytes) return;
    raise(kStatementTooLong.with({std::to_string(sql.size()), std::to_string(kMaxStatementBytes)}));
}

// Parameter names, each once, in order of first use.
std::vector<std::string> parametersOf(const std::vector<Token>& tokens) {
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Parameter && seen.insert(t.text).second) names.push_back(t.text);
    }
    return names;
}

}  // namespace

bool isSchemaName(std::string_view upperName) {
    return upperName == "VIRNO" || upperName == "VIRNO_PDV" || upperName == "VIRNO_FIN" ||
           upperName == "VIRNO_FIS" || upperName == "VIRNO_MAT";
}

std::string postgresRoutineName(std::string_view upperDotted) {
    std::string name = asciiLower(upperDotted);
    const size_t first = name.find('.');
    const size_t second = first == std::string::npos ? first : name.find('.', first + 1);
    if (second != std::string::npos) name[second] = '$';
    return name;
}

Translation translate(std::string_view sql, const CatalogLookup& catalog,
                      TranslationTarget target) {
    rejectOverlong(sql);
    std::vector<Token> tokens = NameResolver(tokenize(sql), catalog).run();
    // A trailing ";" ends the text of a plain statement, as the tools send it.
    const StatementKind kind = kindOf(tokens);
    if (kind != StatementKind::Block) {
        while (!tokens.empty() && tokens.back().isSymbol(";"))
            tokens.pop_back();
    }
    if (tokens.empty()) raise(kInvalidSqlStatement);
    std::vector<std::string> parameters = parametersOf(tokens);
    std::vector<std::string> caseKept;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::QuotedName && t.text != asciiUpper(t.text))
            caseKept.push_back(t.text);
    }
    std::optional<PostgresContext> postgres;
    if (target == TranslationTarget::Postgres) {
        postgres.emplace(PostgresContext{catalog, {}});
        for (size_t i = 0; i < parameters.size(); ++i)
            postgres->parameterIndex[parameters[i]] = static_cast<int>(i) + 1;
    }
    const PostgresContext* pg = postgres ? &*postgres : nullptr;
    Translation tr;
    switch (kind) {
        case StatementKind::Block:
            tr = translateBlock(sql, tokens, catalog, pg);
            break;
        case StatementKind::CreateTable:
            tr = translateCreateTable(tokens, sql, pg);
            break;
        case StatementKind::CreateSequence:
            tr = translateCreateSequence(tokens);
            if (pg) tr.sql = postgresSequence(tr.sequence);
            break;
        case StatementKind::AddForeignKey:
            tr = translateForeignKey(tokens, sql);
            if (pg) tr.sql = postgresForeignKey(tr.foreignKeys.front());
            break;
        default:
            tr.kind = kind;
            tr.sql = translateQuery(std::move(tokens), kind, sql, &tr.columnSizes, pg);
    }
    tr.parameters = std::move(parameters);
    tr.caseKeptNames = std::move(caseKept);
    return tr;
}

}  // namespace virno::engine
