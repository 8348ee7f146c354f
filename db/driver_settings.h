#pragma once

#include <string>
#include <vector>

// The settings of the suite's database driver, as the data-access layer's parameter lists hold
// them: the plug-in's data module writes them into its design-time list, and virno-host into the
// list it hands the plug-in.

namespace virno::db {

// The suite's settings of its database driver, as "name=value" lines in the order the suite's
// parameter lists hold them (between the server name and the user name).
std::vector<std::string> SuiteDriverSettings();

}  // namespace virno::db
