#pragma once

#include <optional>
#include <string>
#include <vector>

// A list query's statement held as its three parts: the caller's base statement, the WHERE part
// that the filter and the lookups' search write, and the ORDER BY part that the title clicks
// write. The data layer keeps one for each query (db::Query::listStatement); the framework's
// windows change a part and write the whole statement back, so none of them searches the text
// and a value typed by a user, whatever it holds, never moves a part.

namespace virno::db {

// The comment lines that open the WHERE part and the ORDER BY part in the statement's text.
inline constexpr const char* kWhereMarker = "/* Clausula WHERE */";
inline constexpr const char* kOrderByMarker = "/* Clausula ORDER BY */";

class ListStatement {
  public:
    ListStatement() = default;
    // A statement of base lines only: no WHERE part, no ORDER BY part.
    explicit ListStatement(std::vector<std::string> base) : base_(std::move(base)) {}

    // Splits a statement's lines into parts. A marker is a whole line (blanks around it allowed)
    // that starts outside any quoted text or comment, and never the first line. The ORDER BY part
    // is everything after the first ORDER BY marker; the WHERE part everything between the first
    // WHERE marker above it and it; the base everything above the first of the two. Nothing is
    // lost: lines() gives the same lines back, the markers without blanks around them.
    static ListStatement split(const std::vector<std::string>& lines);

    const std::vector<std::string>& base() const { return base_; }
    // Whether the WHERE marker is written (an empty WHERE part is the marker alone).
    bool hasWhere() const { return where_.has_value(); }
    bool hasOrder() const { return order_.has_value(); }
    // The lines after each marker; empty when the part is absent.
    const std::vector<std::string>& whereLines() const;
    const std::vector<std::string>& orderLines() const;

    // Writes the WHERE marker followed by `lines`, in place of any previous WHERE part.
    void setWhere(std::vector<std::string> lines) { where_ = std::move(lines); }
    void dropWhere() { where_.reset(); }
    // Writes the ORDER BY marker followed by `lines`, in place of any previous ORDER BY part.
    void setOrder(std::vector<std::string> lines) { order_ = std::move(lines); }
    // Writes the WHERE marker once more, right before the ORDER BY part: the record window's
    // first sort of a statement that already has a WHERE part does so.
    void repeatWhereMarkerBeforeOrder() { whereMarkerBeforeOrder_ = true; }

    // The statement's lines: the base, the WHERE part, the ORDER BY part.
    std::vector<std::string> lines() const;
    // The same without the ORDER BY part.
    std::vector<std::string> linesWithoutOrder() const;

    bool operator==(const ListStatement&) const = default;

  private:
    std::vector<std::string> base_;
    std::optional<std::vector<std::string>> where_;
    std::optional<std::vector<std::string>> order_;
    bool whereMarkerBeforeOrder_ = false;
};

}  // namespace virno::db
