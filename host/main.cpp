// virno-host: the suite's host for the payment-method catalogue. It logs in to a suite database,
// loads the catalogue's plug-in, hands it the connection and opens the catalogue, modally, from
// a small main window, for a picture, or under an automation script.
#include <dlfcn.h>

#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>

#include "db/session.h"
#include "engine/server_address.h"
#include "host/main_window.h"
#include "host/options.h"
#include "host/register_simulator.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "suitedb/suitedb.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "virno/version.h"

namespace {

using namespace virno;
using host::Options;

// The plug-in's exports.
struct Plugin {
    void (*dbSync)(std::int32_t, void*, const char* const*) = nullptr;
    void (*open)(std::int32_t, std::int32_t) = nullptr;
    void (*libExit)() = nullptr;
};

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0];
}

std::string environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// The offscreen platform warns of every window it cannot raise, and Qt of a missing runtime
// folder that nothing here uses: noise around a script's report.
QtMessageHandler qtHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith("This plugin does not support") ||
        message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set")) {
        return;
    }
    if (qtHandler) {
        qtHandler(type, context, message);
    } else {
        std::cerr << qFormatLogMessage(type, context, message).toStdString() << std::endl;
    }
}

// Errors go to standard error and, where someone sees the screen, to a message box.
void showError(const std::string& text, bool box) {
    std::cerr << "virno-host: " << text << std::endl;
    if (box) QMessageBox::critical(nullptr, "VIRNO", toolkit::qs(text));
}

// Closes what the module still shows, as its close boxes would.
void closeModuleWindows() {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows.emplace_back(widget);
    for (const QPointer<QWidget>& widget : windows) {
        if (!widget || !widget->isVisible()) continue;
        toolkit::TForm* form = toolkit::TForm::FromWidget(widget);
        if (!form) continue;
        toolkit::Application::Instance().Dispatch(form, [form] { form->Close(); });
        if (widget && widget->isVisible()) widget->hide();
    }
    QCoreApplication::processEvents();
}

// Reads the script; a bad line is reported with its number.
bool readScript(const std::string& file, std::vector<host::Step>& steps) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "virno-host: cannot read the script " << file << ": " << std::strerror(errno)
                  << std::endl;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        steps = host::ParseScript(text.str());
    } catch (const host::ScriptError& error) {
        std::cerr << file << ":" << error.line() << ": " << error.message() << std::endl;
        return false;
    }
    return true;
}

// The database to log in to: the server or file given, or the demo database (made when absent).
bool findDatabase(const Options& options, std::string& path) {
    std::error_code error;
    if (engine::isServerAddress(options.database)) {
        path = options.database;
        return true;
    }
    if (!options.database.empty()) {
        path = options.database;
        if (std::filesystem::is_regular_file(path, error)) return true;
        std::cerr << "virno-host: there is no database file " << path
                  << " (--db takes an existing suite database; without --db the demo database "
                     "is used)"
                  << std::endl;
        return false;
    }
    path = host::DefaultDatabasePath();
    if (path.empty()) {
        std::cerr << "virno-host: neither XDG_DATA_HOME nor HOME is set: give the database with "
                     "--db FILE"
                  << std::endl;
        return false;
    }
    if (std::filesystem::exists(path, error)) return true;
    try {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        suitedb::open(path, suitedb::OpenMode::CreateDemo);
    } catch (const std::exception& failure) {
        std::cerr << "virno-host: cannot create the demo database " << path << ": "
                  << failure.what() << std::endl;
        return false;
    }
    std::cerr << "virno-host: created the demo database " << path << std::endl;
    return true;
}

// Logs in as the host does and returns the connection's handle; a server that wants a password
// which libpq's own sources do not give asks for it on the terminal. Throws what the log-in
// throws.
void* logIn(const std::string& database, const Options& options) {
    return engine::openAskingPassword(database, [&](const std::string& password) {
        return db::Session::defaultSession().connect(database, options.user, options.company,
                                                     password);
    });
}

bool loadPlugin(std::string path, Plugin& plugin, bool boxes) {
    // A bare file name would be looked for in the library path, not here.
    if (path.find('/') == std::string::npos) path = "./" + path;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        showError("cannot load the plug-in " + path + ": " + (why ? why : "unknown error"), boxes);
        return false;
    }
    const auto resolve = [&](const char* name) -> void* {
        dlerror();
        void* symbol = dlsym(library, name);
        if (!symbol) {
            const char* why = dlerror();
            showError("the plug-in " + path + " does not export " + name + ": " +
                          (why ? why : "a null symbol"),
                      boxes);
        }
        return symbol;
    };
    void* dbSync = resolve("DBSync");
    void* open = dbSync ? resolve("ex_F_FormaPagamentoPDV") : nullptr;
    void* libExit = open ? resolve("LibExit") : nullptr;
    if (!libExit) return false;
    plugin.dbSync = reinterpret_cast<decltype(plugin.dbSync)>(dbSync);
    plugin.open = reinterpret_cast<decltype(plugin.open)>(open);
    plugin.libExit = reinterpret_cast<decltype(plugin.libExit)>(libExit);
    // The library stays loaded to the end of the process: windows of modeless openings live
    // until then.
    return true;
}

// The steps of --screenshot: the catalogue opened without waiting, then its picture.
std::vector<host::Step> screenshotSteps(const std::string& file) {
    host::Step open;
    open.kind = host::StepKind::Open;
    open.modal = false;
    open.line = 1;
    open.source = "open modeless";
    host::Step picture;
    picture.kind = host::StepKind::Screenshot;
    picture.line = 2;
    picture.text = file;
    picture.source = "screenshot " + file;
    return {open, picture};
}

// A display, or a script or a picture on the offscreen platform (chosen here when there is no
// display); false after saying why there is neither.
bool findPlatform(bool automated) {
    const std::string platform = environment("QT_QPA_PLATFORM");
    const bool invisible = platform.starts_with("offscreen") || platform.starts_with("minimal");
    if (!automated && invisible) {
        std::cerr << "virno-host: the " << platform
                  << " platform shows no window that anyone could use: run it with --script FILE "
                     "or --screenshot FILE, or on a display (xvfb-run virno-host)"
                  << std::endl;
        return false;
    }
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && platform.empty()) {
        if (!automated) {
            std::cerr << "virno-host: no display (DISPLAY and WAYLAND_DISPLAY are not set): run "
                         "xvfb-run virno-host, or QT_QPA_PLATFORM=offscreen virno-host with "
                         "--screenshot FILE or --script FILE"
                      << std::endl;
            return false;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const host::OptionsError& error) {
        std::cerr << "virno-host: " << error.what() << " (virno-host --help lists the options)"
                  << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << host::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << host::VersionLine();
        return 0;
    }

    // A script is read before anything opens.
    const bool automated = !options.script.empty() || !options.screenshot.empty();
    std::vector<host::Step> steps;
    std::string source = options.script;
    if (!options.script.empty() && !readScript(options.script, steps)) return 2;
    if (!options.screenshot.empty()) {
        source = "--screenshot";
        steps = screenshotSteps(options.screenshot);
    }
    if (!findPlatform(automated)) return 2;

    std::string database;
    if (!findDatabase(options, database)) return 1;
    if (!engine::isServerAddress(database))
        database = std::filesystem::absolute(database).lexically_normal().string();

    if (environment("QT_QPA_PLATFORM").starts_with("offscreen")) {
        qtHandler = qInstallMessageHandler(quietOffscreen);
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    application.setQuitOnLastWindowClosed(false);
    const QString shownOn = QGuiApplication::platformName();
    const bool boxes = !automated && shownOn != "offscreen" && shownOn != "minimal";
    const std::string programFolder = toolkit::ss(QCoreApplication::applicationDirPath());

    // The demo's offline registers answer while the host runs, when it starts the simulator.
    std::optional<host::RegisterSimulator> simulator;
    const std::string simulatorPath = programFolder + "/" + std::string(build::kInstalledSimulator);
    std::error_code noSimulator;
    if (host::StartsRegisterSimulator(
            options, std::filesystem::is_regular_file(simulatorPath, noSimulator))) {
        simulator.emplace(simulatorPath, host::DemoRegistersArguments(), std::cerr);
    }

    // The log-in: the host's own connection, a handle of the shared default session.
    void* handle = nullptr;
    try {
        handle = logIn(database, options);
    } catch (const std::exception& error) {
        showError("cannot log in to the database " + database + ": " + error.what(), boxes);
        return 1;
    }
    auto& connection = *static_cast<engine::Connection*>(handle);
    // On a server, the role that logged in is the user, and the address is shown as the
    // server gives it back.
    if (connection.onServer()) {
        options.user = connection.userName();
        database = connection.path();
    }

    Plugin plugin;
    const std::string pluginPath =
        options.plugin.empty() ? host::DefaultPluginPath(programFolder) : options.plugin;
    if (!loadPlugin(pluginPath, plugin, boxes)) return 1;

    int code = 0;
    const std::vector<std::string> lines =
        host::ConnectionParameters(database, options.user, options.company, options.language);
    std::vector<const char*> parameters;
    for (const std::string& line : lines)
        parameters.push_back(line.c_str());
    parameters.push_back(nullptr);
    bool synchronised = false;
    try {
        plugin.dbSync(0, handle, parameters.data());
        synchronised = true;
    } catch (const std::exception& error) {
        showError(std::string("the plug-in could not take the connection: ") + error.what(), boxes);
        code = 1;
    }

    if (synchronised && automated) {
        host::RunnerContext context;
        context.open = [&](bool modal) { plugin.open(0, modal ? 1 : 0); };
        context.connection = &connection;
        context.source = source;
        context.report = &std::cerr;
        context.requireWindowsClosed = !options.script.empty();
        const size_t count = steps.size();
        host::ScriptRunner runner(std::move(steps), std::move(context));
        runner.Run();
        // The runner stays the driver to the end: a message box now is a failure too.
        closeModuleWindows();
        try {
            plugin.libExit();
        } catch (const std::exception& error) {
            showError(std::string("LibExit failed: ") + error.what(), false);
            code = 1;
        }
        if (runner.Failed()) code = 1;
        if (code == 0 && !options.script.empty()) {
            std::cout << source << ": " << count << " steps held" << std::endl;
        }
    } else if (synchronised) {
        if (options.modal) {
            try {
                plugin.open(0, 1);
            } catch (const std::exception& error) {
                showError(error.what(), boxes);
                code = 1;
            }
        } else {
            host::MainWindow window(database, options.user, [&] {
                try {
                    plugin.open(0, 0);
                } catch (const std::exception& error) {
                    showError(error.what(), boxes);
                    QCoreApplication::exit(1);
                }
            });
            window.show();
            code = application.exec();
        }
        closeModuleWindows();
        try {
            plugin.libExit();
        } catch (const std::exception& error) {
            showError(std::string("LibExit failed: ") + error.what(), boxes);
            code = 1;
        }
    } else {
        try {
            plugin.libExit();
        } catch (const std::exception&) {
            // The connection's failure is the one reported.
        }
    }
    db::Session::defaultSession().disconnect(handle);
    return code;
}
