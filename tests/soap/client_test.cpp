/*
 * Tests the SOAP client against a local point-of-sale simulator. Each test adds named registers to
 * the simulator with a behaviour string, points a Client at that register's WSDL or SOAP URL,
 * makes one call, and checks either the value or a fragment of the error text. Each test gets its
 * own simulator, which listens on a port the system picks and serves the IsDM interface that SetUp
 * registers first. Asynchronous calls and the simulator's control requests only finish while the
 * Qt event loop runs, so the tests wait with WaitUntil rather than sleeping.
 */
#include "soap/client.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>

#include <functional>

#include "soap/interface.h"
#include "tools/pos-sim/simulator.h"

namespace virno::soap {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `condition` holds or `limitMs` passes; says whether it held.
bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 20 ms, so the condition is checked again often. With a
    // condition that never holds and a limit of 50, the loop simply pumps events for about 50 ms.
    while (!condition() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Checks once more after the loop, so a condition that became true during the last pass still
    // counts.
    return condition();
}

// A loopback port that nobody listens on: one the system gave out and that was just closed.
quint16 ClosedPort() {
    QTcpServer server;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    auto port = server.serverPort();
    // Closing frees the port again, so a later connection to it is refused instead of hanging.
    server.close();
    return port;
}

class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterIsDM();
        // Port 0 lets the system choose a free port; the simulator's own error text is shown if
        // listening fails.
        ASSERT_TRUE(sim.Listen(0)) << sim.ErrorText();
    }

    possim::Simulator sim;
};

// Wsdl finds the endpoint through the WSDL's service and port names; Direct sets the SOAP address
// itself and ignores service and port.
enum class Mode { Wsdl, Direct };

struct OutcomeCase {
    const char* name;
    const char* behaviour;
    Mode mode;
    const char* service;  // the names the client asks for
    const char* port;
    bool ok;
    // On failure this is matched with find, so any part of the message is enough.
    const char* valueOrError;  // the value, or a part of the error text
};

class OutcomeTest : public ClientTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, AnswersOrSaysWhy) {
    const auto& c = GetParam();
    // The register declares its own names; the client may ask for others.
    ASSERT_TRUE(sim.AddRegister("pdv1", c.behaviour, "IsDMservice", "IsDMPort"));
    ASSERT_TRUE(sim.AddRegister("pdv2", c.behaviour, "LojaService", "LojaPort"));
    Client client;
    client.SetTimeout(5s);
    if (c.mode == Mode::Wsdl) {
        // Service names starting with "Loja" read pdv2's WSDL, so the renamed case is asked in
        // names pdv2 declares; "Outro" still goes to pdv1, where it is absent.
        bool custom = std::string(c.service).starts_with("Loja");
        client.SetWsdlLocation(sim.WsdlUrl(custom ? "pdv2" : "pdv1"));
        client.SetService(c.service);
        client.SetPort(c.port);
    } else {
        client.SetAddress(sim.SoapUrl("pdv1"));
    }
    // Call reports every failure through the Result and does not throw.
    auto result = client.Call("IsDM", "statusWS");
    EXPECT_EQ(result.ok, c.ok) << result.error;
    if (c.ok) {
        EXPECT_EQ(result.value, c.valueOrError);
    } else {
        EXPECT_NE(result.error.find(c.valueOrError), std::string::npos) << result.error;
    }
}

// The lambda names each instance after its case, so a failing case shows its name, such as fault
// or http500.
INSTANTIATE_TEST_SUITE_P(
    Simulator, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"true_wsdl", "true", Mode::Wsdl, "IsDMservice", "IsDMPort", true, "true"},
        OutcomeCase{"false_wsdl", "false", Mode::Wsdl, "IsDMservice", "IsDMPort", true, "false"},
        OutcomeCase{"true_direct", "true", Mode::Direct, "", "", true, "true"},
        OutcomeCase{"false_direct", "false", Mode::Direct, "", "", true, "false"},
        OutcomeCase{"renamed_service_and_port", "true", Mode::Wsdl, "LojaService", "LojaPort", true,
                    "true"},
        OutcomeCase{"delayed_false", "delay:30:false", Mode::Direct, "", "", true, "false"},
        OutcomeCase{"fault", "fault", Mode::Wsdl, "IsDMservice", "IsDMPort", false,
                    "SOAP fault: PDV fora de opera\xc3\xa7\xc3\xa3o"},
        OutcomeCase{"http500", "http500", Mode::Direct, "", "", false,
                    "HTTP status 500 Internal Server Error"},
        OutcomeCase{"malformed", "malformed", Mode::Direct, "", "", false, "malformed XML"},
        OutcomeCase{"entities", "entities", Mode::Direct, "", "", false,
                    "document type declarations are refused"},
        OutcomeCase{"no_such_service", "true", Mode::Wsdl, "Outro", "IsDMPort", false,
                    "no service named \"Outro\""},
        OutcomeCase{"no_such_port", "true", Mode::Wsdl, "IsDMservice", "Outra", false,
                    "service \"IsDMservice\" has no port named \"Outra\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, CallBoolGivesTheAnswerOrThrowsWithTheReason) {
    ASSERT_TRUE(sim.AddRegister("pdv", "true"));
    Client client;
    client.SetWsdlLocation(sim.WsdlUrl("pdv"));
    client.SetService("IsDMservice");
    client.SetPort("IsDMPort");
    // CallBool returns the boolean answer and throws SoapError for a fault.
    EXPECT_TRUE(client.CallBool("IsDM", "statusWS"));
    // The behaviour changes on the same register while the client keeps its endpoint.
    ASSERT_TRUE(sim.SetBehaviour("pdv", "false"));
    EXPECT_FALSE(client.CallBool("IsDM", "statusWS"));
    ASSERT_TRUE(sim.SetBehaviour("pdv", "fault"));
    try {
        client.CallBool("IsDM", "statusWS");
        ADD_FAILURE() << "no SoapError";
    } catch (const SoapError& error) {
        EXPECT_NE(std::string(error.what()).find("PDV fora de opera"), std::string::npos)
            << error.what();
    }
    // The WSDL was loaded once for the three calls of this client.
    EXPECT_EQ(sim.WsdlRequests("pdv"), 1);
}

TEST_F(ClientTest, TheServiceRefusesARequestForAnotherAction) {
    // Proves that the simulator checks the SOAPAction, so the true answers above mean the
    // client sent the right one.
    auto other = *FindInterface("IsDM");
    // A copy of the IsDM definition under a new name, differing only in its SOAPAction template.
    other.name = "IsDMOtherAction";
    other.soapAction = "urn:outro#%operationName%";
    RegisterInterface(other);
    ASSERT_TRUE(sim.AddRegister("pdv", "true"));
    Client client;
    client.SetAddress(sim.SoapUrl("pdv"));
    auto result = client.Call("IsDMOtherAction", "statusWS");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("SOAPAction must be"), std::string::npos) << result.error;
}

TEST_F(ClientTest, RefusedConnectionsAreReported) {
    // One closed port is used both for a direct SOAP address and for a WSDL location.
    auto port = std::to_string(ClosedPort());
    for (bool wsdl : {false, true}) {
        Client client;
        client.SetTimeout(5s);
        if (wsdl) {
            client.SetWsdlLocation("http://127.0.0.1:" + port + "/pdv/wsdl");
        } else {
            client.SetAddress("http://127.0.0.1:" + port + "/pdv/soap");
        }
        auto result = client.Call("IsDM", "statusWS");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("connection refused"), std::string::npos) << result.error;
        // The error mentions WSDL exactly when the refusal happened while loading the WSDL, which
        // shows which stage failed.
        EXPECT_EQ(result.error.find("WSDL") != std::string::npos, wsdl) << result.error;
    }
}

TEST_F(ClientTest, AHangingServiceRunsOutOfTime) {
    ASSERT_TRUE(sim.AddRegister("pdv", "hang"));
    Client client;
    client.SetAddress(sim.SoapUrl("pdv"));
    client.SetTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    try {
        client.CallBool("IsDM", "statusWS");
        ADD_FAILURE() << "no SoapError";
    } catch (const SoapError& error) {
        EXPECT_NE(std::string(error.what()).find("no answer within 300 ms"), std::string::npos)
            << error.what();
    }
    // 250 rather than 300 leaves room for timer slack; under 3000 shows the call gave up and did
    // not wait for the hanging register.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(ClientTest, TheTimeLimitCoversTheWsdlLoad) {
    // A listener that never accepts: the connection is made but no answer ever comes.
    QTcpServer silent;
    // No connection is ever accepted, so the WSDL request gets no reply and only the client's own
    // time limit can end it.
    ASSERT_TRUE(silent.listen(QHostAddress(QHostAddress::LocalHost), 0));
    Client client;
    client.SetWsdlLocation("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/wsdl");
    client.SetTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    auto result = client.Call("IsDM", "statusWS");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("no answer within 300 ms"), std::string::npos) << result.error;
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(ClientTest, LocalWsdlFilesWorkAndEntitiesAreNeverExpanded) {
    ASSERT_TRUE(sim.AddRegister("pdv", "true"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a file into the temporary directory and returns its path.
    auto write = [&dir](const char* name, const std::string& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return dir.filePath(name).toStdString();
    };
    // Builds a minimal WSDL with one service S and one port P whose SOAP address is the given
    // location, after an optional prolog.
    auto wsdl = [](const std::string& prolog, const std::string& location) {
        return "<?xml version=\"1.0\"?>\n" + prolog +
               "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
               "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\">"
               "<service name=\"S\"><port name=\"P\"><soap:address location=\"" +
               location + "\"/></port></service></definitions>";
    };
    auto plain = write("plain.wsdl", wsdl("", sim.SoapUrl("pdv")));
    // Expanded, the entity would give the right address and the call would succeed.
    auto entities =
        write("entities.wsdl",
              wsdl("<!DOCTYPE definitions [<!ENTITY a \"" + sim.SoapUrl("pdv") + "\">]>\n", "&a;"));
    struct Case {
        std::string location;
        bool ok;
        const char* text;
    };
    for (const auto& c :
         {Case{plain, true, "true"}, Case{"file://" + plain, true, "true"},
          Case{entities, false, "document type declarations are refused"},
          Case{dir.filePath("missing.wsdl").toStdString(), false, "cannot read the WSDL file"}}) {
        Client client;
        client.SetWsdlLocation(c.location);
        client.SetService("S");
        client.SetPort("P");
        auto result = client.Call("IsDM", "statusWS");
        EXPECT_EQ(result.ok, c.ok) << c.location << ": " << result.error;
        // Looks in the value on success and in the error on failure.
        EXPECT_NE((c.ok ? result.value : result.error).find(c.text), std::string::npos)
            << c.location << ": " << result.error;
    }
}

TEST_F(ClientTest, CallsThatCannotStartSayWhy) {
    struct Case {
        const char* interface;
        const char* operation;
        std::vector<std::string> arguments;
        const char* error;
    };
    // Each case passes one more check than the previous one: the interface exists, then the
    // operation, then the argument count; the last is a valid call that fails only because the
    // client has no endpoint.
    const Case cases[] = {
        {"Nobody", "statusWS", {}, "no interface named \"Nobody\""},
        {"IsDM", "nope", {}, "has no operation \"nope\""},
        {"IsDM", "CaixaAbertoConsulta", {}, "takes 1 arguments, not 0"},
        {"IsDM", "statusWS", {}, "no address"},
    };
    for (const auto& c : cases) {
        Client client;  // no endpoint at all
        auto result = client.Call(c.interface, c.operation, c.arguments);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

TEST_F(ClientTest, TheControlEndpointChangesABehaviourAndStops) {
    ASSERT_TRUE(sim.AddRegister("pdv", "true"));
    bool quit = false;
    sim.OnQuit([&quit] { quit = true; });
    QNetworkAccessManager manager;
    // Keeps any system proxy out of the requests to the loopback simulator.
    manager.setProxy(QNetworkProxy::NoProxy);
    auto base = QString::fromStdString("http://127.0.0.1:" + std::to_string(sim.Port()));
    QNetworkRequest change(QUrl(base + "/control/pdv"));
    change.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    // Posting the text "false" to /control/pdv sets that register's behaviour, as the following
    // call shows.
    auto* post = manager.post(change, "false");
    ASSERT_TRUE(WaitUntil([post] { return post->isFinished(); }, 5000));
    EXPECT_EQ(post->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    Client client;
    client.SetAddress(sim.SoapUrl("pdv"));
    EXPECT_FALSE(client.CallBool("IsDM", "statusWS"));
    auto* stop = manager.get(QNetworkRequest(QUrl(base + "/control/quit")));
    // Waits both for the OnQuit callback and for the reply to the quit request.
    ASSERT_TRUE(WaitUntil([&quit, stop] { return quit && stop->isFinished(); }, 5000));
    EXPECT_EQ(stop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

TEST_F(ClientTest, ConcurrentCallsOverlap) {
    constexpr int count = 20;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<Result> results;
    for (int i = 0; i < count; ++i) {
        auto name = "pdv" + std::to_string(i);
        // Even-numbered registers answer true and odd ones false, each after delay:100.
        ASSERT_TRUE(sim.AddRegister(name, i % 2 == 0 ? "delay:100" : "delay:100:false"));
        auto client = std::make_unique<Client>();
        client->SetWsdlLocation(sim.WsdlUrl(name));
        client->SetService("IsDMservice");
        client->SetPort("IsDMPort");
        clients.push_back(std::move(client));
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<std::optional<Result>> outcomes(count);
    for (int i = 0; i < count; ++i) {
        // Each callback writes only its own slot; outcomes outlives every callback because
        // WaitUntil below returns only when all slots are filled or the time runs out.
        clients[i]->CallAsync("IsDM", "statusWS", {},
                              [&outcomes, i](Result result) { outcomes[i] = std::move(result); });
    }
    ASSERT_TRUE(WaitUntil(
        [&outcomes] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const auto& outcome) { return outcome.has_value(); });
        },
        5000));
    auto elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 100);
    // Twenty calls of 100 each, made one after another, would take at least 2000, so staying under
    // 1500 shows that they overlapped. The lower bound of 100 shows that at least one delay was
    // actually waited out.
    EXPECT_LT(elapsed, 1500);
    for (int i = 0; i < count; ++i) {
        // Boolean gives an optional<bool>, so a call that ended in error fails this comparison as
        // well.
        EXPECT_EQ(outcomes[i]->Boolean(), std::optional<bool>(i % 2 == 0))
            << i << ": " << outcomes[i]->error;
    }
}

TEST_F(ClientTest, ReleasingTheClientEndsPendingCalls) {
    ASSERT_TRUE(sim.AddRegister("pdv", "hang"));
    // Declared outside the block so that the callback can still write here after the client is
    // destroyed.
    std::optional<Result> outcome;
    {
        Client client;
        client.SetAddress(sim.SoapUrl("pdv"));
        client.CallAsync("IsDM", "statusWS", {}, [&outcome](Result r) { outcome = std::move(r); });
        // A condition that never holds makes this a plain 50 ms pump of the event loop.
        WaitUntil([] { return false; }, 50);  // let the request go out
    }
    // Destroying the client with a call pending still delivers a result to the callback.
    ASSERT_TRUE(WaitUntil([&outcome] { return outcome.has_value(); }, 2000));
    EXPECT_EQ(outcome->error, "the client was released");
}

}  // namespace
}  // namespace virno::soap
