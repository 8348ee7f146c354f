#pragma once

#include <string>
#include <vector>

namespace virno::db {

// The suite's settings of its database driver, as "name=value" lines in the order the suite's
// parameter lists hold them (between the server name and the user name).
std::vector<std::string> SuiteDriverSettings();

}  // namespace virno::db
