#include "host/register_simulator.h"

#include <sys/prctl.h>

#include <QStringList>
#include <csignal>

#include "host/options.h"
#include "tools/pos-sim/listening.h"

namespace virno::host {

namespace {

// How long the simulator may take to start listening before the host goes on without it.
constexpr int kStartMilliseconds = 10000;
constexpr int kStopMilliseconds = 5000;
constexpr char kGoingOn[] =
    "; the host goes on without it: the registers it should play answer only if another "
    "program serves their port, else the change guard refuses changes";

// Reads the simulator's first line; empty when it ends or stays silent first.
std::string firstLine(QProcess& process) {
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kStartMilliseconds)) return {};
    }
    return process.readLine().trimmed().toStdString();
}

}  // namespace

std::vector<std::string> DemoRegistersArguments() {
    return {"--port",     std::to_string(kDemoRegistersPort),
            "--register", "loja1=true",
            "--register", "loja2=true"};
}

RegisterSimulator::RegisterSimulator(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     std::ostream& report) {
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    // The simulator's own complaints (a port in use) reach the user as it writes them.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Should the host crash, the system ends the simulator with it.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QString::fromStdString(program), list);
    if (!process_.waitForStarted(kStartMilliseconds)) {
        report << "virno-host: cannot run the register simulator " << program << ": "
               << process_.errorString().toStdString() << kGoingOn << std::endl;
        return;
    }
    const std::string line = firstLine(process_);
    if (line.starts_with(possim::kListeningBanner)) return;
    process_.kill();
    process_.waitForFinished(kStopMilliseconds);
    report << "virno-host: the register simulator " << program << " did not start ("
           << list.join(' ').toStdString() << ")" << kGoingOn << std::endl;
}

RegisterSimulator::~RegisterSimulator() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kStopMilliseconds)) {
        process_.kill();
        process_.waitForFinished(kStopMilliseconds);
    }
}

}  // namespace virno::host
