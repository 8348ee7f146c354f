#include "db/string_list.h"

#include "engine/tokenizer.h"

namespace virno::db {

void StringList::changed() {
    if (onChange) onChange();
}

void StringList::add(std::string line) {
    lines_.push_back(std::move(line));
    changed();
}

void StringList::insert(size_t at, std::string line) {
    lines_.insert(lines_.begin() + static_cast<long>(std::min(at, lines_.size())), std::move(line));
    changed();
}

void StringList::remove(size_t at) {
    if (at >= lines_.size()) return;
    lines_.erase(lines_.begin() + static_cast<long>(at));
    changed();
}

void StringList::set(size_t at, std::string line) {
    lines_.at(at) = std::move(line);
    changed();
}

void StringList::clear() {
    lines_.clear();
    changed();
}

void StringList::assign(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    changed();
}

std::string StringList::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines_[i];
    }
    return out;
}

void StringList::setText(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (end < text.size() || !line.empty()) lines.emplace_back(line);
        start = end + 1;
    }
    assign(std::move(lines));
}

int StringList::indexOfName(std::string_view name) const {
    const std::string wanted = engine::asciiUpper(name);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const size_t equals = lines_[i].find('=');
        if (equals != std::string::npos &&
            engine::asciiUpper(lines_[i].substr(0, equals)) == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string StringList::value(std::string_view name) const {
    const int i = indexOfName(name);
    if (i < 0) return {};
    const std::string& line = lines_[static_cast<size_t>(i)];
    return line.substr(line.find('=') + 1);
}

void StringList::setValue(std::string_view name, std::string_view value) {
    const int i = indexOfName(name);
    if (value.empty()) {
        if (i >= 0) remove(static_cast<size_t>(i));
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        set(static_cast<size_t>(i), std::move(line));
    else
        add(std::move(line));
}

bool isCommentOnly(std::string_view sql) {
    return engine::tokenize(sql).empty();
}

}  // namespace virno::db
