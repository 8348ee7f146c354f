#include "toolkit/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace virno::toolkit {

namespace {

// What one section of a display format asks for.
struct NumberLayout {
    std::string prefix, suffix;  // the text before the first digit and after the last
    int intZeros = 0;            // whole digits always written
    int decimals = 0;            // decimals at the most
    int decZeros = 0;            // decimals always written
    bool placeholders = false;   // the section writes a number at all
    bool thousands = false;      // groups of three whole digits
};

// Splits a format into its sections at each ";" outside quotes.
std::vector<std::string> SplitSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Reads one section: its digit placeholders and the text around them. Text between digits is not
// written.
NumberLayout ParseSection(const std::string& section) {
    NumberLayout layout;
    bool point = false;
    char quote = 0;
    for (char c : section) {
        std::string& text = layout.placeholders ? layout.suffix : layout.prefix;
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                text += c;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case '0':
            case '#':
                layout.placeholders = true;
                layout.suffix.clear();
                if (point) {
                    ++layout.decimals;
                    if (c == '0') layout.decZeros = layout.decimals;
                } else if (c == '0') {
                    ++layout.intZeros;
                }
                break;
            case '.':
                point = true;
                break;
            case ',':
                layout.thousands = true;
                break;
            default:
                text += c;
        }
    }
    return layout;
}

// The whole digits as the layout wants them: padded to its zeros, grouped by thousands.
std::string WholeDigits(std::string whole, const NumberLayout& layout) {
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (static_cast<int>(whole.size()) < layout.intZeros)
        whole.insert(0, static_cast<size_t>(layout.intZeros) - whole.size(), '0');
    if (layout.thousands) {
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<size_t>(at), 1, '.');
    }
    return whole;
}

// The number itself (sign, whole digits, decimals), without the section's text.
std::string WriteNumber(const NumberLayout& layout, double value, bool minus) {
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.*f", layout.decimals, std::fabs(value));
    std::string whole = digits, fraction;
    if (const auto dot = whole.find('.'); dot != std::string::npos) {
        fraction = whole.substr(dot + 1);
        whole.erase(dot);
    }
    while (static_cast<int>(fraction.size()) > layout.decZeros && !fraction.empty() &&
           fraction.back() == '0')
        fraction.pop_back();
    whole = WholeDigits(whole, layout);
    const bool zero = whole.find_first_not_of("0.") == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string text;
    if (minus && !zero) text += '-';
    text += whole;
    if (!fraction.empty()) text += "," + fraction;
    return text;
}

}  // namespace

std::string FormatFloat(const std::string& format, double value) {
    const std::vector<std::string> sections = SplitSections(format);
    const std::string* section = &sections[0];
    bool minus = value < 0;
    if (value == 0 && sections.size() > 2 && !sections[2].empty()) {
        section = &sections[2];
    } else if (minus && sections.size() > 1 && !sections[1].empty()) {
        section = &sections[1];
        minus = false;  // the negative section writes its own sign
    }
    const NumberLayout layout = ParseSection(*section);
    if (!layout.placeholders) return layout.prefix;
    return layout.prefix + WriteNumber(layout, value, minus) + layout.suffix;
}

}  // namespace virno::toolkit
