// The client against answers and WSDL documents that are too big, too slow or not documents at
// all: each call ends with a reason, holds no more than the size cap, and ends within its limit.
#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "soap/client.h"
#include "soap/interface.h"
#include "tests/support/resident_memory.h"
#include "tools/pos-sim/simulator.h"

namespace virno::soap {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;
const std::string kTooLarge = "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";

class Limits : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterIsDM();
        ASSERT_TRUE(sim.Listen(0)) << sim.ErrorText();
    }

    // A client of register `name`, through its WSDL or straight at its address.
    Client& ClientOf(const std::string& name, bool wsdl) {
        if (wsdl) {
            client.SetWsdlLocation(sim.WsdlUrl(name));
            client.SetService("IsDMservice");
            client.SetPort("IsDMPort");
        } else {
            client.SetAddress(sim.SoapUrl(name));
        }
        return client;
    }

    possim::Simulator sim;
    Client client;
};

struct OversizeCase {
    const char* name;
    const char* behaviour;
    bool wsdl;  // reach the register through its WSDL
};

class Oversize : public Limits, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(Oversize, IsRefusedWithoutBeingRead) {
    ASSERT_TRUE(sim.AddRegister("pdv", GetParam().behaviour));
    ClientOf("pdv", GetParam().wsdl).SetTimeout(60s);
    testing::ResidentGrowth growth;
    const auto result = client.Call("IsDM", "statusWS");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(kTooLarge), std::string::npos) << result.error;
    EXPECT_LE(client.LargestDocumentHeld(), kMaxDocumentBytes);
    // Read whole, the answer alone would take hundreds of MiB; the margin is for the sanitizers.
    EXPECT_LT(growth.Bytes(), 64 * MiB);
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, Oversize,
    ::testing::Values(OversizeCase{"answer_with_length", "huge:100000000", false},
                      OversizeCase{"chunked_answer", "chunked:1000000000", false},
                      OversizeCase{"wsdl_with_length", "wsdl:huge:100000000", true},
                      OversizeCase{"chunked_wsdl", "wsdl:chunked:1000000000", true},
                      // One byte over the cap is too much; the WSDL itself is fine.
                      OversizeCase{"answer_one_byte_over", "chunked:1048577", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Limits, AnAnswerOfExactlyTheCapIsRead) {
    // The streamed answer is an envelope cut short: read whole, it fails as XML, not for its size.
    for (const char* behaviour : {"huge:1048576", "chunked:1048576"}) {
        SCOPED_TRACE(behaviour);
        ASSERT_TRUE(sim.AddRegister("pdv", behaviour));
        auto result = ClientOf("pdv", false).Call("IsDM", "statusWS");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("malformed XML"), std::string::npos) << result.error;
        EXPECT_EQ(client.LargestDocumentHeld(), kMaxDocumentBytes);
    }
}

TEST_F(Limits, ASlowDripEndsAtTheTimeLimit) {
    for (bool wsdl : {false, true}) {
        SCOPED_TRACE(wsdl ? "WSDL" : "answer");
        ASSERT_TRUE(sim.AddRegister("pdv", wsdl ? "wsdl:drip:20" : "drip:20"));
        ClientOf("pdv", wsdl).SetTimeout(500ms);
        auto result = client.Call("IsDM", "statusWS");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("no answer within 500 ms"), std::string::npos) << result.error;
    }
}

TEST_F(Limits, ATimeLimitThatCouldNeverFireIsRefused) {
    using std::chrono::milliseconds;
    for (auto limit : {milliseconds(0), milliseconds(-1000), milliseconds(1LL << 31)}) {
        SCOPED_TRACE(limit.count());
        EXPECT_THROW(client.SetTimeout(limit), SoapError);
    }
    EXPECT_NO_THROW(client.SetTimeout(milliseconds(1)));
}

// Local WSDL locations that are not a readable document of sensible size.
class LocalWsdl : public Limits {
  protected:
    void SetUp() override {
        Limits::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.AddRegister("pdv", "true"));
    }

    std::string PathOf(const char* name) const { return dir.filePath(name).toStdString(); }

    // A valid WSDL naming the simulator's register, padded with blanks to `size` bytes.
    std::string WsdlFile(const char* name, std::int64_t size) {
        std::string text =
            "<?xml version=\"1.0\"?>\n<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
            "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"><service name=\"S\"><port "
            "name=\"P\"><soap:address location=\"" +
            sim.SoapUrl("pdv") + "\"/></port></service></definitions>\n";
        text.resize(static_cast<std::size_t>(size), ' ');
        std::ofstream(PathOf(name), std::ios::binary) << text;
        return PathOf(name);
    }

    Result CallThrough(const std::string& location) {
        client.SetWsdlLocation(location);
        client.SetService("S");
        client.SetPort("P");
        client.SetTimeout(2s);
        return client.Call("IsDM", "statusWS");
    }

    QTemporaryDir dir;
};

TEST_F(LocalWsdl, OnlyRegularFilesAreRead) {
    auto fifo = PathOf("fifo.wsdl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody ever writes into the FIFO: opening it for reading alone would wait forever.
    const std::vector<std::string> locations = {"/dev/zero", "file:///dev/zero", fifo,
                                                dir.path().toStdString()};
    for (const auto& location : locations) {
        SCOPED_TRACE(location);
        auto result = CallThrough(location);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("is not a regular file"), std::string::npos) << result.error;
    }
}

TEST_F(LocalWsdl, AFileOverTheCapIsRefusedAndOneAtTheCapIsUsed) {
    auto atCap = WsdlFile("at_cap.wsdl", kMaxDocumentBytes);
    auto result = CallThrough(atCap);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, "true");

    auto overCap = WsdlFile("over_cap.wsdl", kMaxDocumentBytes + 1);
    result = CallThrough(overCap);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(kTooLarge), std::string::npos) << result.error;

    // A sparse file claims its size without taking the disk; it is refused before any reading.
    auto huge = PathOf("huge.wsdl");
    { std::ofstream(huge, std::ios::binary).put('<'); }
    ASSERT_EQ(truncate(huge.c_str(), 4LL * 1024 * MiB), 0);
    result = CallThrough(huge);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(kTooLarge), std::string::npos) << result.error;
    EXPECT_LE(client.LargestDocumentHeld(), kMaxDocumentBytes);
}

}  // namespace
}  // namespace virno::soap
