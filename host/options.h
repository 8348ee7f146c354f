#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of virno-host.
namespace virno::host {

struct Options {
    std::string database;  // empty: the demo database in the user's data folder
    std::string user = "VIRNO";
    std::int64_t company = 1;
    int language = 1;
    bool modal = true;
    std::string script;
    std::string screenshot;
    std::string plugin;  // empty: the plug-in beside the executable
    bool help = false;
};

class OptionsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The options of the arguments (without the program's name). Throws OptionsError.
Options ParseOptions(const std::vector<std::string>& arguments);

// The help text.
std::string Usage();

// The demo database's place: $XDG_DATA_HOME (or ~/.local/share) /virno/demo.db; empty when
// neither that variable nor HOME is set.
std::string DefaultDatabasePath();

// The parameter lines that the host hands the plug-in's DBSync ("name=value").
std::vector<std::string> ConnectionParameters(const std::string& serverName,
                                              const std::string& userName, std::int64_t company,
                                              int language);

}  // namespace virno::host
