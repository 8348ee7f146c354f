/*
 * Turns virno-host's arguments into an Options value and answers what the host asks of it
 * afterwards: the help text, the version line, where the plug-in and the demo database lie,
 * whether to start the register simulator, and the parameter lines handed to the plug-in.
 * ParseOptions walks the arguments once, accepting both `--name value` and `--name=value`, and
 * throws OptionsError at the first bad one. Options that exclude each other are checked as they
 * come, and --script against --screenshot once all are read. The remaining functions only read an
 * Options value, the environment or the filesystem, so they run after parsing.
 */
#include "host/options.h"

#include "db/driver_settings.h"
#include "engine/server_address.h"
#include "virno/version.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace virno::host {

namespace {

// Accepts only a whole base-10 number that fits in 64 bits and uses every character: "12" gives 12
// and "-3" gives -3, while "12x", " 12", "+5" and a number too large all fail, since from_chars
// takes no blank or plus sign and reports overflow as an error.
std::int64_t wholeNumber(const std::string& option, const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw OptionsError(option + " needs a whole number, not \"" + text + "\"");
    }
    return value;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool modeGiven = false;
    bool registersGiven = false;
    // `i` may also advance inside takeValue, which consumes an option's separate value so that the
    // loop does not read it as an option.
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool inlineValue = false;
        // Only a `--` option splits, at its first '=': "--db=a=b" gives option "--db" and value
        // "a=b", while "-h=x" stays one word and ends as an unknown option.
        if (const size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            inlineValue = true;
        }
        // The next argument is taken whatever it looks like: "--db --user" makes "--user" the
        // database's name.
        const auto takeValue = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= arguments.size()) throw OptionsError(option + " needs a value");
            return arguments[++i];
        };
        // Rejects an inline value on an option that takes none, such as "--help=yes".
        const auto flag = [&] {
            if (inlineValue) throw OptionsError(option + " takes no value");
        };
        if (option == "--help" || option == "-h") {
            flag();
            options.help = true;
        } else if (option == "--version") {
            flag();
            options.version = true;
        } else if (option == "--with-registers" || option == "--without-registers") {
            flag();
            const auto registers = option == "--with-registers" ? Registers::On : Registers::Off;
            if (registersGiven && registers != options.registers) {
                throw OptionsError("--with-registers and --without-registers exclude each other");
            }
            registersGiven = true;
            options.registers = registers;
        } else if (option == "--db") {
            options.database = takeValue();
            if (options.database.empty()) {
                throw OptionsError("--db needs a file name or a server's postgresql:// address");
            }
            // A --db whose address engine::addressHoldsPassword reports as holding a password is
            // refused.
            if (engine::addressHoldsPassword(options.database)) {
                throw OptionsError(
                    "--db takes no password: give it by PGPASSWORD, ~/.pgpass or at the prompt");
            }
        } else if (option == "--user") {
            options.user = takeValue();
            if (options.user.empty()) throw OptionsError("--user needs a user name");
        } else if (option == "--company") {
            // Any 64-bit whole number passes here, zero and negatives included.
            options.company = wholeNumber(option, takeValue());
        } else if (option == "--language") {
            const std::string text = takeValue();
            // Only these exact one-character texts are accepted, so "01" or "1 " fail, and the
            // digit's value follows from its character: '3' - '0' gives 3.
            if (text != "1" && text != "2" && text != "3") {
                throw OptionsError(
                    "--language is 1 (Portuguese), 2 (Spanish) or 3 (English), not \"" + text +
                    "\"");
            }
            options.language = text[0] - '0';
        } else if (option == "--modal" || option == "--modeless") {
            flag();
            const bool modal = option == "--modal";
            // As with the registers, repeating the same mode is accepted and only the opposite one
            // conflicts.
            if (modeGiven && modal != options.modal) {
                throw OptionsError("--modal and --modeless exclude each other");
            }
            modeGiven = true;
            options.modal = modal;
        } else if (option == "--script") {
            options.script = takeValue();
            if (options.script.empty()) throw OptionsError("--script needs a file name");
        } else if (option == "--screenshot") {
            options.screenshot = takeValue();
            if (options.screenshot.empty()) throw OptionsError("--screenshot needs a file name");
        } else if (option == "--plugin") {
            options.plugin = takeValue();
            if (options.plugin.empty()) throw OptionsError("--plugin needs a file name");
        } else {
            // Names arguments[i] as written, so "--colour=red" is reported with its value, since
            // `option` lost it when split.
            throw OptionsError("unknown option \"" + arguments[i] + "\"");
        }
    }
    // Checked after the loop, so the order in which the two options were given does not matter.
    if (!options.script.empty() && !options.screenshot.empty()) {
        throw OptionsError(
            "--script and --screenshot exclude each other (a script takes "
            "pictures with its screenshot step)");
    }
    return options;
}

std::string Usage() {
    // The port is spliced between two raw strings, so the help text always shows
    // kDemoRegistersPort's current value.
    return R"(usage: virno-host [OPTION]...
Opens the point-of-sale payment-method catalogue ("Forma de Pagamento") of the VIRNO suite:
logs in to a suite database, loads the catalogue's plug-in and opens its window.

  --db FILE          an existing suite database (default: the demo database
                     $XDG_DATA_HOME/virno/demo.db or ~/.local/share/virno/demo.db,
                     created with the demo data when absent)
  --db postgresql://USER@HOST:PORT/DATABASE
                     the suite's database on a PostgreSQL server, shared by several
                     users; the password comes from PGPASSWORD or ~/.pgpass, or is asked
                     on the terminal, never on the command line
  --user NAME        the user who logs in to a file (default VIRNO, the demo user with
                     full rights); on a server, the address's user logs in
  --company N        the current company (default 1)
  --language N       1 Portuguese (default), 2 Spanish, 3 English
  --modal            open the catalogue modally; the program ends when it closes (default)
  --modeless         show a main window whose menu opens the catalogue without waiting;
                     the program ends when the main window closes
  --script FILE      act out an automation script; exit 0 when every step held, else 1
  --screenshot FILE  open the catalogue without waiting, save a PNG of it and exit
  --plugin FILE      the plug-in (default: virno_formapagamento.so beside the program,
                     else in ../lib/<multiarch>/virno/ as installed)
  --with-registers   play the demo database's offline registers with virno-pos-sim
                     (beside the program) on 127.0.0.1:)" +
           std::to_string(kDemoRegistersPort) + R"( while the host runs, so that
                     the change guard lets changes through; the installed host does so by
                     default when it opens the demo database without --script or
                     --screenshot
  --without-registers
                     start no register simulator
  --help             this text
  --version          the program's release

Without a display, --script and --screenshot run on Qt's offscreen platform.
Exit codes: 0 done, 1 a failure (a step that did not hold, an error), 2 a bad command line,
a script that cannot be read, or no display.
)";
}

std::string VersionLine() {
    // Joins the program's name and build::kVersion with one blank and ends the line with a
    // newline.
    return std::string(kProgramName) + " " + std::string(build::kVersion) + "\n";
}

std::string DefaultPluginPath(const std::string& programFolder) {
    // The first candidate is the file beside the program, the second the installed library folder
    // under it; lexically_normal folds any "." and ".." parts as text, without looking at the
    // filesystem.
    const std::filesystem::path folder(programFolder);
    const std::filesystem::path candidates[] = {
        folder / kPluginFileName,
        (folder / build::kPrivateLibraryFolder / kPluginFileName).lexically_normal()};
    // The error_code overload of is_regular_file does not throw, so a candidate that cannot be
    // examined counts as absent and the search goes on.
    std::error_code error;
    for (const std::filesystem::path& candidate : candidates) {
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    // Neither exists: the path beside the program is returned, so the later load error names the
    // first place looked.
    return candidates[0].string();
}

// An explicit --with-registers or --without-registers decides alone. With neither, the simulator
// starts only when it lies beside the program and no --db, --script or --screenshot was given: a
// plain run of an installed host starts it, while "--db shop.db" or any script run does not.
bool StartsRegisterSimulator(const Options& options, bool simulatorBeside) {
    switch (options.registers) {
        case Registers::On:
            return true;
        case Registers::Off:
            return false;
        case Registers::Default:
            break;
    }
    return simulatorBeside && options.database.empty() && options.script.empty() &&
           options.screenshot.empty();
}

std::string DefaultDatabasePath() {
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path; an empty or relative value falls back
    // to HOME.
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (const char* home = std::getenv("HOME"); home && home[0]) {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    // With XDG_DATA_HOME unset and HOME=/home/u this gives "/home/u/.local/share/virno/demo.db".
    return base + "/virno/demo.db";
}

// Builds the lines in a fixed order: server, user, an empty password, then the driver's own
// settings from db::SuiteDriverSettings, object mode, company and language. For company 1 and
// language 3 the last two lines are "DEFAULT COMPANY=1" and "LANGUAGE=3".
std::vector<std::string> ConnectionParameters(const std::string& serverName,
                                              const std::string& userName, std::int64_t company,
                                              int language) {
    // The suite's list for its database driver. The plug-in works on the host's open connection
    // and needs no password, so none is handed on, not even a server's.
    std::vector<std::string> params{"SERVER NAME=" + serverName, "USER NAME=" + userName,
                                    "PASSWORD="};
    const std::vector<std::string> driver = db::SuiteDriverSettings();
    params.insert(params.end(), driver.begin(), driver.end());
    params.emplace_back("OBJECT MODE=TRUE");
    params.push_back("DEFAULT COMPANY=" + std::to_string(company));
    params.push_back("LANGUAGE=" + std::to_string(language));
    return params;
}

}  // namespace virno::host
