// The client against services that answer to hurt it: redirects elsewhere, replies that never end
// (floods of headers, of interim answers, of tiny chunks) and chunked bodies without end. Each call
// fails, within its time limit and without holding more than the size cap.
#include <gtest/gtest.h>
#include <QtCore/QElapsedTimer>

#include <ostream>
#include <string>

#include "soap/client.h"
#include "soap/interface.h"
#include "tests/soap/hostile_server.h"
#include "tests/support/resident_memory.h"
#include "tools/pos-sim/simulator.h"

namespace virno::soap {
namespace {

using namespace std::chrono_literals;
using hostile::ChunkedHead;
using hostile::HostileReply;
using hostile::HostileServer;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr long long kForever = -1;

enum class Stage { Wsdl, Answer };

const char* StageName(Stage stage) {
    return stage == Stage::Wsdl ? "wsdl" : "answer";
}

class Hostile : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterIsDM();
        ASSERT_TRUE(sim.Listen(0)) << sim.ErrorText();
        ASSERT_TRUE(sim.AddRegister("pdv", "true"));
    }

    // Sets `client` to meet `server` at `stage`: fetching the WSDL, or posting the call.
    static Client& Meeting(Client& client, const HostileServer& server, Stage stage) {
        if (stage == Stage::Wsdl) {
            client.SetWsdlLocation(server.Url("/pdv/wsdl"));
            client.SetService("IsDMservice");
            client.SetPort("IsDMPort");
        } else {
            client.SetAddress(server.Url("/pdv/soap"));
        }
        return client;
    }

    possim::Simulator sim;
    Client client;
};

// ---------------------------------------------------------------------------------------------
// Answers framed in the less common ways HTTP allows are still read, and one cut short is not.

struct FramingCase {
    const char* name;
    QByteArray reply;  // sent whole, then the connection is closed
    bool ok;
};

void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.name;
}

QByteArray Sized(const QByteArray& body) {
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const FramingCase kFramings[] = {
    {"after_interim_answers",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\n" +
         Sized(hostile::TrueEnvelope()),
     true},
    {"chunked_with_extension_and_trailer",
     ChunkedHead() + QByteArray::number(hostile::TrueEnvelope().size(), 16) + ";name=value\r\n" +
         hostile::TrueEnvelope() + "\r\n0\r\nX-Trailer: 1\r\n\r\n",
     true},
    {"to_the_end_of_the_connection", "HTTP/1.0 200 OK\r\n\r\n" + hostile::TrueEnvelope(), true},
    {"bare_line_feeds",
     "HTTP/1.1 200 OK\nContent-Length: " + QByteArray::number(hostile::TrueEnvelope().size()) +
         "\n\n" + hostile::TrueEnvelope(),
     true},
    {"shorter_than_its_length",
     "HTTP/1.1 200 OK\r\nContent-Length: " +
         QByteArray::number(hostile::TrueEnvelope().size() + 10) + "\r\n\r\n" +
         hostile::TrueEnvelope(),
     false},
    {"chunk_cut_short", ChunkedHead() + "400\r\n" + hostile::TrueEnvelope(), false},
    {"not_http", "SSH-2.0-OpenSSH\r\n\r\n", false},
};

class Framing : public Hostile, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, ReadsWhatHttpAllows) {
    HostileServer server({GetParam().reply, {}, 0, {}});
    ASSERT_TRUE(server.Listen());
    const auto result = Meeting(client, server, Stage::Answer).Call("IsDM", "statusWS");
    EXPECT_EQ(result.ok, GetParam().ok) << result.error;
    EXPECT_EQ(result.Boolean(), GetParam().ok ? std::optional<bool>(true) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Answers, Framing, ::testing::ValuesIn(kFramings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Redirects: a register's service that sends the client elsewhere is a service that is down,
// whatever the other address would say.

struct RedirectCase {
    int status;
    Stage stage;
};

void PrintTo(const RedirectCase& c, std::ostream* out) {
    *out << c.status << " " << StageName(c.stage);
}

class Redirects : public Hostile, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirects, AreNotFollowed) {
    const auto [status, stage] = GetParam();
    // Followed, either redirect leads to the simulator's register, which says true.
    const auto target = stage == Stage::Wsdl ? sim.WsdlUrl("pdv") : sim.SoapUrl("pdv");
    HostileServer server(hostile::Redirect(status, target));
    ASSERT_TRUE(server.Listen());
    const auto result = Meeting(client, server, stage).Call("IsDM", "statusWS");
    EXPECT_FALSE(result.ok) << result.value;
    EXPECT_NE(result.error.find(kRedirectNotFollowed), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("HTTP status " + std::to_string(status)), std::string::npos)
        << result.error;
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(sim.WsdlRequests("pdv"), 0);
    EXPECT_THROW(client.CallBool("IsDM", "statusWS"), SoapError);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, Redirects,
    ::testing::Values(RedirectCase{302, Stage::Answer}, RedirectCase{307, Stage::Answer},
                      RedirectCase{302, Stage::Wsdl}, RedirectCase{307, Stage::Wsdl}),
    [](const auto& info) {
        return std::to_string(info.param.status) + "_" + StageName(info.param.stage);
    });

// ---------------------------------------------------------------------------------------------
// Floods: replies that never end, each a little at a time. The call ends by its whole time limit
// (or sooner, refused for its size), however busy the flood keeps the connection.

struct FloodCase {
    const char* name;
    HostileReply reply;
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.name;
}

const FloodCase kFloods[] = {
    {"endless_headers", {"HTTP/1.1 200 OK\r\n", "X-Flood: 0123456789\r\n", kForever, {}}},
    {"endless_header_line", {"HTTP/1.1 200 OK\r\nX-Flood: ", QByteArray(512, 'x'), kForever, {}}},
    {"endless_continue", {{}, "HTTP/1.1 100 Continue\r\n\r\n", kForever, {}}},
    {"endless_one_byte_chunks", {ChunkedHead(), "1\r\nx\r\n", kForever, {}}},
    {"endless_chunk_extension", {ChunkedHead() + "1;ext=", QByteArray(512, 'x'), kForever, {}}},
    {"endless_trailer", {ChunkedHead() + "0\r\n", "X-Trailer: 0123456789\r\n", kForever, {}}},
};

class Floods : public Hostile,
               public ::testing::WithParamInterface<std::tuple<FloodCase, Stage>> {};

TEST_P(Floods, EndWithinTheTimeLimit) {
    const auto& [flood, stage] = GetParam();
    HostileServer server(flood.reply);
    ASSERT_TRUE(server.Listen());
    virno::testing::ResidentGrowth growth;
    QElapsedTimer clock;
    clock.start();
    Result result;
    {
        // The client's whole life is timed: letting go of the call must not wait on the flood.
        Client flooded;
        Meeting(flooded, server, stage).SetTimeout(1s);
        result = flooded.Call("IsDM", "statusWS");
        EXPECT_LE(flooded.LargestDocumentHeld(), kMaxDocumentBytes);
    }
    const auto elapsed = clock.elapsed();
    EXPECT_FALSE(result.ok) << result.value;
    EXPECT_FALSE(result.error.empty());
    // A correctness bound, not a speed goal: the whole call is limited, not the pause between
    // two pieces of the reply, and the flood never pauses.
    EXPECT_LT(elapsed, 2000) << result.error;
    EXPECT_LT(growth.Bytes(), 64 * MiB);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Floods,
                         ::testing::Combine(::testing::ValuesIn(kFloods),
                                            ::testing::Values(Stage::Wsdl, Stage::Answer)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    StageName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------------
// Chunked bodies far over the cap: refused for their size as they arrive, never held whole.

struct ChunkedCase {
    const char* name;
    long long chunks;  // of 64 KiB each
};

void PrintTo(const ChunkedCase& c, std::ostream* out) {
    *out << c.name;
}

class ChunkedBodies : public Hostile,
                      public ::testing::WithParamInterface<std::tuple<ChunkedCase, Stage>> {};

TEST_P(ChunkedBodies, AreRefusedForTheirSize) {
    const auto& [body, stage] = GetParam();
    const QByteArray chunk(64 * 1024, 'x');
    HostileServer server({ChunkedHead() + QByteArray::number(chunk.size(), 16) + "\r\n" +
                              hostile::TrueEnvelope().left(200) + chunk.mid(200) + "\r\n",
                          QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n",
                          body.chunks, "0\r\n\r\n"});
    ASSERT_TRUE(server.Listen());
    // Ample time: what stops the call must be the size of what arrives.
    Meeting(client, server, stage).SetTimeout(60s);
    virno::testing::ResidentGrowth growth;
    const auto result = client.Call("IsDM", "statusWS");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("larger than " + std::to_string(kMaxDocumentBytes) + " bytes"),
              std::string::npos)
        << result.error;
    EXPECT_LE(client.LargestDocumentHeld(), kMaxDocumentBytes);
    EXPECT_LT(growth.Bytes(), 64 * MiB);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkedBodies,
                         ::testing::Combine(::testing::Values(ChunkedCase{"huge", 16 * 1024},
                                                              ChunkedCase{"endless", kForever}),
                                            ::testing::Values(Stage::Wsdl, Stage::Answer)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    StageName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace virno::soap
