#pragma once

#include <QProcess>
#include <ostream>
#include <string>
#include <vector>

// The register simulator (virno-pos-sim) that plays the demo database's offline registers while
// the host runs, as scripts/run.sh does for the build tree's host.
namespace virno::host {

// The simulator's arguments: the demo registers' port, each register answering true.
std::vector<std::string> DemoRegistersArguments();

class RegisterSimulator {
  public:
    // Starts `program` with `arguments` and waits until it says that it listens. When it does
    // not (its port is taken, say, or it cannot be run), tells `report` why and that the host
    // goes on without it; running() is then false.
    RegisterSimulator(const std::string& program, const std::vector<std::string>& arguments,
                      std::ostream& report);
    // Stops the simulator and waits for its end, so that its port is free after.
    ~RegisterSimulator();
    RegisterSimulator(const RegisterSimulator&) = delete;
    RegisterSimulator& operator=(const RegisterSimulator&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }

  private:
    QProcess process_;
};

}  // namespace virno::host
