#include "report/names.h"

#include <algorithm>
#include <cctype>

namespace virno::report {

bool sameName(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace virno::report
