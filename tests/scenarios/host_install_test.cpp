// How the host finds its plug-in, built or installed, and the register simulator it starts for
// the demo's registers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/options.h"
#include "host/register_simulator.h"
#include "toolkit/application.h"
#include "virno/version.h"

namespace virno::host {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because the installed plug-in sits in a folder below bin that
// does not exist yet; only the file's existence matters, not what it holds.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "plug-in";
}

// DefaultPluginPath is checked at three points. With neither file present it still names the file
// beside the program. An installed copy is chosen only while nothing lies beside the program. Once
// a file lies beside, that file wins again.
TEST(HostInstall, ThePlugInBesideTheProgramComesFirstThenTheInstalledOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path bin = fs::path(root.path().toStdString()) / "usr/bin";
    const fs::path beside = bin / kPluginFileName;
    // The expected installed path is normalised, so the test expects DefaultPluginPath to give
    // that path in normalised form too, with no "." or ".." parts left from the private library
    // folder.
    const fs::path installed =
        (bin / build::kPrivateLibraryFolder / kPluginFileName).lexically_normal();
    // bin has to exist for the first check, which runs while neither plug-in file has been
    // written.
    fs::create_directories(bin);

    EXPECT_EQ(DefaultPluginPath(bin.string()), beside.string()) << "neither: the first place";
    // The installed copy is written before the one beside the program, so the middle check sees
    // only the installed file.
    touch(installed);
    EXPECT_EQ(DefaultPluginPath(bin.string()), installed.string());
    touch(beside);
    EXPECT_EQ(DefaultPluginPath(bin.string()), beside.string());
}

// The simulator starts by default only when it lies beside the host, and only when none of --db,
// --script, --screenshot or --without-registers is given. --with-registers starts it anyway, even
// with --db and --script and no simulator beside. A repeated --with-registers is accepted.
TEST(HostInstall, TheSimulatorStartsWhenAskedOrForThePersonOfTheInstalledHost) {
    struct Case {
        std::vector<std::string> arguments;
        // Stands for whether a simulator program lies next to the host, as in an installed host;
        // the case marked as the build tree's host has none.
        bool simulatorBeside;
        bool starts;
    } cases[] = {
        {{}, true, true},
        {{"--modeless", "--language", "2"}, true, true},
        {{}, false, false},  // the build tree's host
        {{"--db", "a.db"}, true, false},
        {{"--script", "a.vsc"}, true, false},
        {{"--screenshot", "a.png"}, true, false},
        {{"--without-registers"}, true, false},
        {{"--with-registers", "--db", "a.db", "--script", "a.vsc"}, false, true},
        {{"--with-registers", "--with-registers"}, false, true},
    };
    // Every case parses its own argument list, so the cases share nothing.
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& argument : c.arguments)
            text += argument + " ";
        // The label carries the arguments and the simulatorBeside flag, since all nine cases
        // otherwise fail at the same line.
        SCOPED_TRACE(text + (c.simulatorBeside ? "(simulator beside)" : "(no simulator beside)"));
        EXPECT_EQ(StartsRegisterSimulator(ParseOptions(c.arguments), c.simulatorBeside), c.starts);
    }
}

// A --version given a value is refused, and so is --with-registers given a value. --with-registers
// and --without-registers together are refused in either order.
TEST(HostInstall, TheVersionOptionAndTheRegisterOptionsRefuseWhatTheyCannotMean) {
    EXPECT_TRUE(ParseOptions({"--version"}).version);
    // The version line ends in a newline, so it can be written to output as it is.
    EXPECT_EQ(VersionLine(), "virno-host " + std::string(build::kVersion) + "\n");
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--version=1"},
                                                {"--with-registers", "--without-registers"},
                                                {"--without-registers", "--with-registers"},
                                                {"--with-registers=yes"}}) {
        // bad.front() names the case in a failure message; for the two conflicting cases it is
        // only the first of the two options.
        EXPECT_THROW(ParseOptions(bad), OptionsError) << bad.front();
    }
}

// A port of 127.0.0.1 held by this process while it lives.
class HeldPort {
  public:
    // Binding to port 0 on loopback lets the system pick a free port. listen keeps it taken
    // against other binders, and getsockname writes the chosen port back into address. Any failing
    // call throws.
    HeldPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // size goes in as the buffer length and comes back from getsockname as the length written.
        socklen_t size = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(socket_, 1) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("cannot hold a port of 127.0.0.1");
        }
        // sin_port is in network byte order, so ntohs turns it into the number passed as --port.
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, so it stays taken only for the object's lifetime.
    ~HeldPort() { ::close(socket_); }
    std::string port() const { return std::to_string(port_); }

  private:
    int socket_;
    std::uint16_t port_ = 0;
};

// Three separate scopes, so each simulator is destroyed before the next starts. First a start that
// succeeds, then a port already taken, then a program path that does not exist. Both failing
// starts leave running() false and put an explanation in the report.
TEST(HostInstall, TheRegisterSimulatorRunsOrTheHostIsToldWhyNot) {
    toolkit::Application::Instance();  // Qt's application object, for the process
    {
        std::ostringstream report;
        // A start that succeeds writes nothing to the report; the second scope shows the report is
        // where failures go.
        RegisterSimulator simulator(VIRNO_POS_SIM, {"--port", "0", "--register", "loja1=true"},
                                    report);
        EXPECT_TRUE(simulator.running());
        EXPECT_EQ(report.str(), "");
    }
    {
        // held is declared before the simulator, so the port stays bound while the simulator tries
        // it and is freed only after the simulator is destroyed.
        const HeldPort held;
        std::ostringstream report;
        // The failure report must name both the program and the port it was given.
        RegisterSimulator simulator(VIRNO_POS_SIM, {"--port", held.port()}, report);
        EXPECT_FALSE(simulator.running());
        EXPECT_NE(report.str().find("the register simulator " + std::string(VIRNO_POS_SIM) +
                                    " did not start (--port " + held.port() + ")"),
                  std::string::npos)
            << report.str();
        EXPECT_NE(report.str().find("the host goes on without it"), std::string::npos);
    }
    {
        QTemporaryDir folder;
        // The folder is new and empty, so nothing by that name can be run there.
        const std::string missing = folder.path().toStdString() + "/virno-pos-sim";
        std::ostringstream report;
        RegisterSimulator simulator(missing, {}, report);
        EXPECT_FALSE(simulator.running());
        EXPECT_NE(report.str().find("cannot run the register simulator " + missing),
                  std::string::npos)
            << report.str();
    }
}

}  // namespace
}  // namespace virno::host
