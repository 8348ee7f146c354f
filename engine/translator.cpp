#include "engine/translator.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/error.h"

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
    raise(3001, "unimplemented feature: " + construct);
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

Nodes parseTree(const std::vector<Token>& tokens) {
    std::vector<Nodes> stack(1);
    std::vector<Token> opens;
    for (const Token& t : tokens) {
        if (t.isSymbol("(")) {
            stack.emplace_back();
            opens.push_back(t);
        } else if (t.isSymbol(")")) {
            if (opens.empty()) raise(933, "SQL command not properly ended", "unmatched )");
            Node group{opens.back(), std::move(stack.back()), true};
            stack.pop_back();
            opens.pop_back();
            stack.back().push_back(std::move(group));
        } else {
            stack.back().push_back(Node{t, {}, false});
        }
    }
    if (!opens.empty()) raise(907, "missing right parenthesis");
    return std::move(stack.front());
}

void flatten(const Nodes& nodes, std::vector<Token>& out) {
    for (const Node& n : nodes) {
        if (!n.group) {
            out.push_back(n.token);
            continue;
        }
        out.push_back(symbol("(", n.token.offset));
        flatten(n.children, out);
        out.push_back(symbol(")"));
    }
}

std::string emitNodes(const Nodes& nodes) {
    std::vector<Token> tokens;
    flatten(nodes, tokens);
    return emit(tokens);
}

Node makeGroup(Nodes children) {
    return Node{symbol("("), std::move(children), true};
}

// Splits a range of nodes at top-level separators.
std::vector<Nodes> splitAt(const Nodes& nodes,
                           const std::function<bool(const Node&)>& isSeparator) {
    std::vector<Nodes> parts(1);
    for (const Node& n : nodes) {
        if (isSeparator(n)) {
            parts.emplace_back();
        } else {
            parts.back().push_back(n);
        }
    }
    return parts;
}

bool containsWord(const Nodes& nodes, std::string_view w) {
    for (const Node& n : nodes) {
        if (n.group ? containsWord(n.children, w) : n.isWord(w)) return true;
    }
    return false;
}

bool containsOuterMark(const Nodes& nodes) {
    for (const Node& n : nodes) {
        if (n.group ? containsOuterMark(n.children) : n.isOuterMark()) return true;
    }
    return false;
}

void removeOuterMarks(Nodes& nodes) {
    std::erase_if(nodes, [](const Node& n) { return n.isOuterMark(); });
    for (Node& n : nodes) {
        if (n.group) removeOuterMarks(n.children);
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
    if (first >= nodes.size()) raise(936, "missing expression");
    size_t end = first + 1;
    if (nodes[first].group || !isNamePart(nodes[first])) return end;
    while (end + 1 < nodes.size() && nodes[end].isSymbol(".") && isNamePart(nodes[end + 1]))
        end += 2;
    if (end < nodes.size() && nodes[end].group) ++end;
    return end;
}

void rewriteConcat(Nodes& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].isSymbol("||")) continue;
        if (i == 0) raise(936, "missing expression");
        const size_t start = primaryStart(nodes, i - 1);
        Nodes arguments(nodes.begin() + static_cast<long>(start),
                        nodes.begin() + static_cast<long>(i));
        size_t end = i;
        while (end < nodes.size() && nodes[end].isSymbol("||")) {
            const size_t operandEnd = primaryEnd(nodes, end + 1);
            arguments.push_back(Node{symbol(","), {}, false});
            arguments.insert(arguments.end(), nodes.begin() + static_cast<long>(end + 1),
                             nodes.begin() + static_cast<long>(operandEnd));
            end = operandEnd;
        }
        Nodes replacement{Node{word("VIRNO_CONCAT"), {}, false}, makeGroup(std::move(arguments))};
        nodes.erase(nodes.begin() + static_cast<long>(start),
                    nodes.begin() + static_cast<long>(end));
        nodes.insert(nodes.begin() + static_cast<long>(start), replacement.begin(),
                     replacement.end());
        i = start + 1;
    }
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
    if (nodes.empty()) raise(903, "invalid table name");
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
            collectColumns(n.children, out);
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
    return std::stoll(n.token.text);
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

std::vector<Nodes> splitWhereTerms(const Nodes& where) {
    std::vector<Nodes> terms(1);
    bool inBetween = false;
    for (const Node& n : where) {
        if (n.isWord("BETWEEN")) inBetween = true;
        if (n.isWord("AND")) {
            if (inBetween) {
                inBetween = false;
            } else {
                terms.emplace_back();
                continue;
            }
        }
        terms.back().push_back(n);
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
                raise(1719, "outer join operator (+) not allowed here",
                      "the (+) marker stands outside a WHERE condition");
            }
            return nodes_;
        }
        std::vector<Nodes> terms = splitWhereTerms(slice(whereAt_ + 1, whereEnd_));
        const std::optional<long long> limit = takeRownum(terms);
        std::vector<Nodes> fromItems =
            splitAt(slice(fromAt_ + 1, fromEnd_), [](const Node& n) { return n.isSymbol(","); });
        Nodes from = outerJoins(fromItems, terms);
        Nodes out(nodes_.begin(), nodes_.begin() + static_cast<long>(fromAt_ + 1));
        out.insert(out.end(), from.begin(), from.end());
        if (!terms.empty()) {
            out.push_back(Node{word("WHERE"), {}, false});
            for (size_t t = 0; t < terms.size(); ++t) {
                if (t > 0) out.push_back(Node{word("AND"), {}, false});
                out.insert(out.end(), terms[t].begin(), terms[t].end());
            }
        }
        Nodes tail(nodes_.begin() + static_cast<long>(whereEnd_), nodes_.end());
        rejectStrayRownum(out);
        rejectStrayRownum(tail);
        if (limit) {
            // The server numbers the rows before it sorts, groups or counts them.
            if (levelHasOrderBy_ || containsTopWord(tail, "GROUP") || aggregates()) {
                unsupported(
                    "ROWNUM together with ORDER BY, GROUP BY, DISTINCT or an aggregate at "
                    "the same query level");
            }
            if (partOfCompound_) unsupported("ROWNUM inside a UNION, INTERSECT or MINUS");
        }
        out.insert(out.end(), tail.begin(), tail.end());
        if (limit) {
            out.push_back(Node{word("LIMIT"), {}, false});
            out.push_back(Node{Token{TokenKind::Number, std::to_string(*limit), 0}, {}, false});
        }
        return out;
    }

  private:
    static constexpr size_t npos = static_cast<size_t>(-1);

    Nodes slice(size_t from, size_t to) const {
        return Nodes(nodes_.begin() + static_cast<long>(from),
                     nodes_.begin() + static_cast<long>(to));
    }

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
        if (fromAt_ == npos || fromAt_ > whereAt_)
            raise(923, "FROM keyword not found where expected");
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
            out.insert(out.end(), tables[t].nodes.begin(), tables[t].nodes.end());
            placed[t] = true;
        }
        if (out.empty() && !joinTerms.empty()) {
            raise(1416, "two tables cannot be outer-joined to each other",
                  "every table of the FROM list carries (+)");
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
                out.insert(out.end(), tables[t].nodes.begin(), tables[t].nodes.end());
                out.push_back(Node{word("ON"), {}, false});
                for (size_t k = 0; k < onTerms.size(); ++k) {
                    if (k > 0) out.push_back(Node{word("AND"), {}, false});
                    out.push_back(makeGroup(onTerms[k]));
                }
                placed[t] = true;
            }
        }
        if (std::find(placed.begin(), placed.end(), false) != placed.end()) {
            raise(1416, "two tables cannot be outer-joined to each other",
                  "the (+) conditions join tables to each other in a circle");
        }
        return out;
    }

    static size_t optionalTableOf(
        const Nodes& term, const std::function<std::optional<size_t>(const std::string&)>& indexOf,
        std::map<size_t, std::set<size_t>>& dependsOn) {
        if (containsWord(term, "OR") || containsWord(term, "IN")) {
            raise(1719, "outer join operator (+) not allowed in operand of OR or IN",
                  "condition: " + emitNodes(term));
        }
        TermColumns columns;
        collectColumns(term, columns);
        if (columns.unqualifiedMark) {
            unsupported("(+) on a column not qualified by its table or alias: " + emitNodes(term));
        }
        if (columns.marked.size() != 1) {
            raise(1468, "a predicate may reference only one outer-joined table",
                  "condition: " + emitNodes(term));
        }
        const std::string& marked = *columns.marked.begin();
        const auto optional = indexOf(marked);
        if (!optional) raise(904, "\"" + marked + "\": invalid identifier");
        for (const std::string& q : columns.qualifiers) {
            if (q == marked) continue;
            const auto other = indexOf(q);
            if (other) dependsOn[*optional].insert(*other);
        }
        if (dependsOn[*optional].size() > 1) {
            raise(1417, "a table may be outer joined to at most one other table",
                  "table: " + marked);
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

// Replaces the signed number at [at, end) by its cast.
void castNumber(Nodes& nodes, size_t at, size_t end) {
    Nodes number(nodes.begin() + static_cast<long>(at), nodes.begin() + static_cast<long>(end));
    nodes.erase(nodes.begin() + static_cast<long>(at), nodes.begin() + static_cast<long>(end));
    nodes.insert(nodes.begin() + static_cast<long>(at),
                 {Node{word("CAST"), {}, false}, numericCast(std::move(number))});
}

// IN (1, 2, -3): every number of a list of numbers; false for any other list.
bool castNumberList(Nodes& list) {
    const bool numbersOnly =
        !list.empty() && std::all_of(list.begin(), list.end(), [](const Node& c) {
            return isNumber(c) || isSign(c) || c.isSymbol(",");
        });
    if (!numbersOnly) return false;
    for (size_t k = 0; k < list.size(); ++k) {
        const bool signedNumber = isSign(list[k]) && k + 1 < list.size() && isNumber(list[k + 1]);
        if (signedNumber || isNumber(list[k])) castNumber(list, k, signedNumber ? k + 2 : k + 1);
    }
    return true;
}

void castComparedNumbers(Nodes& nodes) {
    bool betweenOpen = false;  // after BETWEEN, until its AND
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node* before = i > 0 ? &nodes[i - 1] : nullptr;
        if (nodes[i].isWord("BETWEEN")) {
            betweenOpen = true;
            continue;
        }
        if (nodes[i].group) {
            // A list takes the affinity of what stands left of IN: that becomes numeric too.
            if (before && before->isWord("IN") && castNumberList(nodes[i].children)) {
                const size_t in = i - 1;
                const size_t operandEnd = in > 0 && nodes[in - 1].isWord("NOT") ? in - 1 : in;
                if (operandEnd > 0) {
                    const size_t operandStart = primaryStart(nodes, operandEnd - 1);
                    Nodes operand(nodes.begin() + static_cast<long>(operandStart),
                                  nodes.begin() + static_cast<long>(operandEnd));
                    const size_t removed = operandEnd - operandStart;
                    castNumber(nodes, operandStart, operandEnd);
                    i = i - removed + 2;
                }
            }
            continue;
        }
        const bool betweenBound =
            before && (before->isWord("BETWEEN") || (betweenOpen && before->isWord("AND")));
        if (betweenOpen && before && before->isWord("AND")) betweenOpen = false;
        const bool afterComparison = before && (isComparison(*before) || betweenBound);
        // A sign is the number's own only where no operand stands before it.
        const bool signedNumber =
            afterComparison && isSign(nodes[i]) && i + 1 < nodes.size() && isNumber(nodes[i + 1]);
        if (!signedNumber && !isNumber(nodes[i])) continue;
        const size_t end = signedNumber ? i + 2 : i + 1;
        const bool beforeComparison = end < nodes.size() && isComparison(nodes[end]);
        if (afterComparison || beforeComparison) castNumber(nodes, i, end);
    }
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
    Nodes orderBy(nodes.begin() + static_cast<long>(orderAt), nodes.end());
    Nodes body(nodes.begin(), nodes.begin() + static_cast<long>(orderAt));

    // Split the body into the leading part (INSERT ... or a CREATE VIEW head), the selects,
    // and the words that join them.
    Nodes out;
    size_t i = 0;
    while (i < body.size() && !body[i].isWord("SELECT"))
        out.push_back(body[i++]);
    Nodes core;
    auto flushCore = [&] {
        if (core.empty()) return;
        Nodes rewritten = SelectCore(std::move(core), !orderBy.empty(), compound).rewrite();
        out.insert(out.end(), rewritten.begin(), rewritten.end());
        core.clear();
    };
    for (; i < body.size(); ++i) {
        if (isCompoundWord(body[i])) {
            flushCore();
            out.push_back(body[i]);
            if (i + 1 < body.size() && body[i + 1].isWord("ALL")) out.push_back(body[++i]);
            continue;
        }
        core.push_back(body[i]);
    }
    flushCore();
    out.insert(out.end(), orderBy.begin(), orderBy.end());
    nodes = std::move(out);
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
            if (t.isWord("FOREIGN")) return StatementKind::AddForeignKey;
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

// RPAD(x, n) and LPAD(x, n) columns of a select are texts n characters wide.
std::vector<int> paddedWidths(const Nodes& tree) {
    std::vector<int> widths;
    auto select =
        std::find_if(tree.begin(), tree.end(), [](const Node& n) { return n.isWord("SELECT"); });
    if (select == tree.end()) return widths;
    auto from = std::find_if(select, tree.end(), [](const Node& n) { return n.isWord("FROM"); });
    const Nodes list(select + 1, from);
    for (const Nodes& item : splitAt(list, [](const Node& n) { return n.isSymbol(","); })) {
        int width = 0;
        if (item.size() >= 2 && (item[0].isWord("RPAD") || item[0].isWord("LPAD")) &&
            item[1].group) {
            const auto arguments =
                splitAt(item[1].children, [](const Node& n) { return n.isSymbol(","); });
            if (arguments.size() >= 2 && arguments[1].size() == 1) {
                if (auto n = integerLiteral(arguments[1][0])) width = static_cast<int>(*n);
            }
        }
        widths.push_back(width);
    }
    return widths;
}

// The translated select, insert, update, delete or other statement.
std::string translateQuery(std::vector<Token> tokens, StatementKind kind,
                           std::vector<int>* columnSizes = nullptr) {
    // DELETE table: the server takes the table without FROM.
    if (kind == StatementKind::Delete && (tokens.size() < 2 || !tokens[1].isWord("FROM"))) {
        tokens.insert(tokens.begin() + 1, word("FROM"));
    }
    Nodes tree = parseTree(tokens);
    if (columnSizes) *columnSizes = paddedWidths(tree);
    rewriteLevel(tree);
    if (containsOuterMark(tree)) {
        raise(1719, "outer join operator (+) not allowed here",
              "the (+) marker stands outside a WHERE condition");
    }
    return emitNodes(tree);
}

// ---------------------------------------------------------------------------------------------
// CREATE TABLE: the server's column kinds become checks, so that a value of the wrong kind fails
// with the server's error instead of being stored as it is.

struct ColumnType {
    std::string declared;  // kept as the column's declared kind
    std::string check;     // condition, with %C for the column
    int errorCode = 0;
};

ColumnType columnTypeOf(const std::string& typeWord, const Node* arguments) {
    std::string size;
    if (arguments) size = emitNodes(arguments->children);
    if (typeWord == "NUMBER" || typeWord == "INTEGER" || typeWord == "INT" || typeWord == "FLOAT" ||
        typeWord == "DECIMAL" || typeWord == "NUMERIC" || typeWord == "SMALLINT") {
        return {size.empty() ? "NUMBER" : "NUMBER(" + size + ")",
                "typeof(%C) IN ('integer','real','null')", 1722};
    }
    if (typeWord == "VARCHAR2" || typeWord == "VARCHAR" || typeWord == "CHAR" ||
        typeWord == "NVARCHAR2" || typeWord == "NCHAR") {
        const std::string width = size.substr(0, size.find_first_not_of("0123456789"));
        return {typeWord + "(" + size + ")",
                width.empty() ? "" : "%C IS NULL OR length(%C) <= " + width, 12899};
    }
    if (typeWord == "DATE" || typeWord == "TIMESTAMP") {
        return {"DATE",
                "%C IS NULL OR (typeof(%C) = 'text' AND %C GLOB "
                "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')",
                1861};
    }
    if (typeWord == "BLOB" || typeWord == "RAW" || typeWord == "LONG") return {"BLOB", "", 0};
    if (typeWord == "CLOB" || typeWord == "NCLOB") return {"CLOB", "", 0};
    unsupported("column type " + typeWord);
}

std::string replaceAll(std::string text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

Translation translateCreateTable(const std::vector<Token>& tokens) {
    Translation tr;
    tr.kind = StatementKind::CreateTable;
    Nodes tree = parseTree(tokens);
    if (tree.size() < 4 || !tree[3].group) raise(906, "missing left parenthesis");
    tr.tableName = objectName(tree[2].token);
    const std::string schema = schemaOf(tr.tableName);

    std::string body;
    for (Nodes& element :
         splitAt(tree[3].children, [](const Node& n) { return n.isSymbol(","); })) {
        if (element.empty()) raise(904, "invalid identifier");
        if (!body.empty()) body += ", ";
        if (element[0].isWord("CONSTRAINT") || element[0].isWord("PRIMARY") ||
            element[0].isWord("UNIQUE") || element[0].isWord("CHECK") ||
            element[0].isWord("FOREIGN")) {
            if (element[0].isWord("CONSTRAINT") && element.size() > 2 &&
                element[2].isWord("PRIMARY")) {
                tr.primaryKeyName = schema.empty() ? objectName(element[1].token)
                                                   : schema + "." + objectName(element[1].token);
            }
            body += emitNodes(element);
            continue;
        }
        if (element.size() < 2 || element[1].group) raise(902, "invalid datatype");
        const std::string column = objectName(element[0].token);
        const Node* arguments = element.size() > 2 && element[2].group ? &element[2] : nullptr;
        const ColumnType type = columnTypeOf(element[1].token.upper(), arguments);
        Nodes rest(element.begin() + (arguments ? 3 : 2), element.end());
        body += "\"" + column + "\" " + type.declared;
        if (!rest.empty()) body += " " + emitNodes(rest);
        if (!type.check.empty()) {
            char code[8];
            std::snprintf(code, sizeof code, "%05d", type.errorCode);
            body += " CONSTRAINT \"ORA" + std::string(code) + "$" + tr.tableName + "." + column +
                    "\" CHECK (" + replaceAll(type.check, "%C", "\"" + column + "\"") + ")";
        }
    }
    tr.sql = "CREATE TABLE \"" + tr.tableName + "\" (" + body + ")";
    return tr;
}

long long signedNumberAfter(const std::vector<Token>& tokens, size_t i) {
    bool negative = false;
    if (i < tokens.size() && tokens[i].isSymbol("-")) {
        negative = true;
        ++i;
    }
    if (i >= tokens.size() || tokens[i].kind != TokenKind::Number)
        raise(2017, "integer value required");
    const long long value = std::stoll(tokens[i].text);
    return negative ? -value : value;
}

Translation translateCreateSequence(const std::vector<Token>& tokens) {
    Translation tr;
    tr.kind = StatementKind::CreateSequence;
    if (tokens.size() < 3) raise(2289, "sequence does not exist");
    tr.sequence.name = objectName(tokens[2]);
    for (size_t i = 3; i + 1 < tokens.size(); ++i) {
        if (tokens[i].isWord("START") && tokens[i + 1].isWord("WITH")) {
            tr.sequence.startWith = signedNumberAfter(tokens, i + 2);
        }
        if (tokens[i].isWord("INCREMENT") && tokens[i + 1].isWord("BY")) {
            tr.sequence.incrementBy = signedNumberAfter(tokens, i + 2);
        }
    }
    if (tr.sequence.incrementBy == 0) raise(4002, "INCREMENT must be a non-zero integer");
    return tr;
}

std::vector<std::string> columnList(const Node& group) {
    std::vector<std::string> columns;
    for (const Node& n : group.children) {
        if (!n.isSymbol(",")) columns.push_back(objectName(n.token));
    }
    return columns;
}

// ALTER TABLE child ADD CONSTRAINT name FOREIGN KEY (cols) REFERENCES parent (cols)
Translation translateForeignKey(const std::vector<Token>& tokens) {
    Translation tr;
    tr.kind = StatementKind::AddForeignKey;
    Nodes tree = parseTree(tokens);
    auto at = [&](size_t i) -> const Node& {
        if (i >= tree.size()) unsupported("this form of ALTER TABLE");
        return tree[i];
    };
    ForeignKeyDefinition& fk = tr.foreignKey;
    fk.childTable = objectName(at(2).token);
    if (!at(3).isWord("ADD") || !at(4).isWord("CONSTRAINT") || !at(6).isWord("FOREIGN") ||
        !at(7).isWord("KEY") || !at(8).group || !at(9).isWord("REFERENCES") || !at(11).group) {
        unsupported("this form of ALTER TABLE");
    }
    const std::string schema = schemaOf(fk.childTable);
    fk.name = schema.empty() ? objectName(at(5).token) : schema + "." + objectName(at(5).token);
    fk.childColumns = columnList(at(8));
    fk.parentTable = objectName(at(10).token);
    fk.parentColumns = columnList(at(11));
    if (fk.childColumns.size() != fk.parentColumns.size() || fk.childColumns.empty()) {
        raise(2256, "number of referencing columns must match referenced columns");
    }
    return tr;
}

// BEGIN step; step; END;
Translation translateBlock(std::string_view sql, const std::vector<Token>& tokens,
                           const CatalogLookup& catalog) {
    Translation tr;
    tr.kind = StatementKind::Block;
    if (tokens.front().isWord("DECLARE")) unsupported("DECLARE sections in anonymous blocks");
    size_t end = tokens.size();
    while (end > 0 && tokens[end - 1].isSymbol(";"))
        --end;
    if (end < 2 || !tokens[end - 1].isWord("END")) {
        raise(6550, "line 1, column 1:\nPLS-00103: Encountered the symbol \"end-of-file\"");
    }
    std::vector<Token> step;
    auto flushStep = [&] {
        if (step.empty()) return;
        BlockStep s;
        s.position = positionOf(sql, step.front().offset);
        const StatementKind kind = kindOf(step);
        if (step.size() == 1 && step[0].isWord("NULL")) {
            step.clear();
            return;
        }
        const bool isCall = kind == StatementKind::Other && step[0].kind == TokenKind::QuotedName &&
                            catalog.isRoutine(step[0].text);
        if (isCall) {
            s.procedure = step[0].text;
            std::vector<Token> arguments(step.begin() + 1, step.end());
            if (arguments.size() > 2) {
                // "(a, b)" becomes "SELECT a, b" so the engine evaluates the arguments.
                std::vector<Token> select{word("SELECT")};
                select.insert(select.end(), arguments.begin() + 1, arguments.end() - 1);
                s.sql = translateQuery(select, StatementKind::Select);
            }
        } else if (kind == StatementKind::Insert || kind == StatementKind::Update ||
                   kind == StatementKind::Delete || kind == StatementKind::Select) {
            s.kind = kind;
            s.sql = translateQuery(step, kind);
        } else if (step[0].kind == TokenKind::QuotedName) {
            raise(6550, "line " + std::to_string(s.position.line) + ", column " +
                            std::to_string(s.position.column) + ":\nPLS-00201: identifier '" +
                            emit(step) + "' must be declared");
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

}  // namespace

bool isSchemaName(std::string_view upperName) {
    return upperName == "VIRNO" || upperName == "VIRNO_PDV" || upperName == "VIRNO_FIN" ||
           upperName == "VIRNO_FIS" || upperName == "VIRNO_MAT";
}

Translation translate(std::string_view sql, const CatalogLookup& catalog) {
    std::vector<Token> tokens = NameResolver(tokenize(sql), catalog).run();
    // A trailing ";" ends the text of a plain statement, as the tools send it.
    const StatementKind kind = kindOf(tokens);
    if (kind != StatementKind::Block) {
        while (!tokens.empty() && tokens.back().isSymbol(";"))
            tokens.pop_back();
    }
    if (tokens.empty()) raise(900, "invalid SQL statement");
    Translation tr;
    switch (kind) {
        case StatementKind::Block:
            tr = translateBlock(sql, tokens, catalog);
            break;
        case StatementKind::CreateTable:
            tr = translateCreateTable(tokens);
            break;
        case StatementKind::CreateSequence:
            tr = translateCreateSequence(tokens);
            break;
        case StatementKind::AddForeignKey:
            tr = translateForeignKey(tokens);
            break;
        default:
            tr.kind = kind;
            tr.sql = translateQuery(tokens, kind, &tr.columnSizes);
    }
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Parameter &&
            std::find(tr.parameters.begin(), tr.parameters.end(), t.text) == tr.parameters.end()) {
            tr.parameters.push_back(t.text);
        }
    }
    return tr;
}

}  // namespace virno::engine
