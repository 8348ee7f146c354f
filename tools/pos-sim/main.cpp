// pos-sim: the point-of-sale registers' web services (IsDM) on 127.0.0.1, for trying and testing
// the back office without real registers.
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

#include "tools/pos-sim/listening.h"
#include "tools/pos-sim/simulator.h"
#include "virno/version.h"

namespace {

// "NAME=VALUE" into its halves; false without a '='.
bool Split(const QString& text, std::string& name, std::string& value) {
    auto at = text.indexOf('=');
    if (at <= 0) return false;
    name = text.left(at).toStdString();
    value = text.mid(at + 1).toStdString();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(
        virno::build::kVersion.data(), static_cast<qsizetype>(virno::build::kVersion.size())));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulates the point-of-sale registers' IsDM web services on 127.0.0.1.\n"
        "Behaviours: true | false | fault | http500 | malformed | entities | hang | "
        "delay:MS[:true|false] | [wsdl:]huge:BYTES | [wsdl:]chunked:BYTES | [wsdl:]drip:MS");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption portOption("port", "TCP port (0: chosen by the system).", "N", "0");
    QCommandLineOption registerOption("register", "A register and its behaviour.",
                                      "NAME=BEHAVIOUR");
    QCommandLineOption serviceOption("service", "The WSDL service name of a register.",
                                     "NAME=SERVICE");
    QCommandLineOption portNameOption("port-name", "The WSDL port name of a register.",
                                      "NAME=PORT");
    parser.addOptions({portOption, registerOption, serviceOption, portNameOption});
    parser.process(app);

    std::map<std::string, std::string> services, ports;
    std::string name, value;
    for (const auto& entry : parser.values(serviceOption)) {
        if (!Split(entry, name, value)) parser.showHelp(2);
        services[name] = value;
    }
    for (const auto& entry : parser.values(portNameOption)) {
        if (!Split(entry, name, value)) parser.showHelp(2);
        ports[name] = value;
    }

    virno::possim::Simulator simulator;
    for (const auto& entry : parser.values(registerOption)) {
        if (!Split(entry, name, value)) parser.showHelp(2);
        auto service = services.count(name) ? services[name] : "IsDMservice";
        auto port = ports.count(name) ? ports[name] : "IsDMPort";
        if (!simulator.AddRegister(name, value, service, port)) {
            std::fprintf(stderr, "pos-sim: bad register \"%s\"\n", entry.toLocal8Bit().data());
            return 2;
        }
    }
    bool ok = false;
    auto port = parser.value(portOption).toUShort(&ok);
    if (!ok) parser.showHelp(2);
    if (!simulator.Listen(port)) {
        std::fprintf(stderr, "pos-sim: cannot listen: %s\n", simulator.ErrorText().c_str());
        return 1;
    }
    simulator.OnQuit([] { QCoreApplication::quit(); });
    std::printf("%s%u\n", virno::possim::kListeningBanner, static_cast<unsigned>(simulator.Port()));
    std::fflush(stdout);
    return app.exec();
}
