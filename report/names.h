// Item and band names match without regard to case.
#pragma once

#include <string>

namespace virno::report {

bool sameName(const std::string& a, const std::string& b);

}  // namespace virno::report
