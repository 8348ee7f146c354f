#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Lines of text as the data layer holds statements and parameter lists.

namespace virno::db {

// A list of text lines, as statements and parameter lists are held: statements line by line
// (line breaks stay, so a line may end in a "--" comment), parameters as "name=value" lines.
class StringList {
  public:
    StringList() = default;
    StringList(std::initializer_list<std::string> lines) : lines_(lines) {}

    size_t count() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const std::string& operator[](size_t i) const { return lines_.at(i); }
    const std::vector<std::string>& lines() const { return lines_; }

    void add(std::string line);
    void insert(size_t at, std::string line);
    void remove(size_t at);
    void set(size_t at, std::string line);
    void clear();
    void assign(std::vector<std::string> lines);

    // The lines joined with "\n"; setText splits at "\n" (a "\r" before it goes too).
    std::string text() const;
    void setText(std::string_view text);

    // "name=value" lines; names match without regard to case.
    int indexOfName(std::string_view name) const;
    std::string value(std::string_view name) const;
    // Replaces the value, or appends a line for a new name; an empty value deletes the line.
    void setValue(std::string_view name, std::string_view value);

    bool operator==(const StringList& other) const { return lines_ == other.lines_; }

    // Called after every change, so an owner can react (a query closes when its text changes).
    std::function<void()> onChange;

  private:
    void changed();
    std::vector<std::string> lines_;
};

// Whether a text holds no statement: only blanks and comments.
bool isCommentOnly(std::string_view sql);

}  // namespace virno::db
