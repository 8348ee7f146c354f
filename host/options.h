#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The command line of virno-host.
namespace virno::host {

// The program's name, as --version prints it.
inline constexpr std::string_view kProgramName = "virno-host";
// The catalogue's plug-in, looked for beside the program and then in the installed library folder.
inline constexpr std::string_view kPluginFileName = "virno_formapagamento.so";

// The demo data's offline registers (VIRNO_PDV.PDV of suitedb/sql/demo_data.sql) have their web
// services at 127.0.0.1 on this port, paths loja1 and loja2.
inline constexpr std::uint16_t kDemoRegistersPort = 8081;

// Whether the host plays the demo's offline registers with the register simulator.
enum class Registers {
    Default,  // when the installed host opens the demo database for a person
    On,       // --with-registers
    Off,      // --without-registers
};

struct Options {
    std::string database;  // empty: the demo database in the user's data folder
    std::string user = "VIRNO";
    std::int64_t company = 1;
    int language = 1;
    bool modal = true;
    std::string script;
    std::string screenshot;
    std::string plugin;  // empty: DefaultPluginPath of the program's folder
    Registers registers = Registers::Default;
    bool help = false;
    bool version = false;
};

class OptionsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The options of the arguments (without the program's name). Throws OptionsError.
Options ParseOptions(const std::vector<std::string>& arguments);

// The help text.
std::string Usage();

// "virno-host VERSION", the answer to --version.
std::string VersionLine();

// The plug-in of the program in `programFolder`: the one beside it (the build tree's layout),
// else the one in the installed library folder (../lib/<multiarch>/virno); the first of the two
// when neither exists, so that the error names where it was looked for first.
std::string DefaultPluginPath(const std::string& programFolder);

// Whether the host starts the register simulator: when asked, or by default when it runs
// installed (`simulatorBeside`: the installed simulator stands beside the program) and opens the
// demo database for a person (no --db, no --script, no --screenshot). The build tree's host has
// no simulator beside it, so it starts none unless asked.
bool StartsRegisterSimulator(const Options& options, bool simulatorBeside);

// The demo database's place: $XDG_DATA_HOME (or ~/.local/share) /virno/demo.db; empty when
// neither that variable nor HOME is set.
std::string DefaultDatabasePath();

// The parameter lines that the host hands the plug-in's DBSync ("name=value").
std::vector<std::string> ConnectionParameters(const std::string& serverName,
                                              const std::string& userName, std::int64_t company,
                                              int language);

}  // namespace virno::host
