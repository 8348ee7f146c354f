// The change guard against the demo registers, their web services simulated on loopback.
#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>

#include <chrono>
#include <optional>

#include "engine/error.h"
#include "payment/U_CaixaPDV.h"
#include "soap/interface.h"
#include "tests/soap/hostile_server.h"
#include "tests/support/demo_session.h"
#include "tests/support/registers.h"
#include "tests/support/resident_memory.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "tools/pos-sim/simulator.h"

namespace virno::payment {
namespace {

using testing::ScriptedUser;

// The demo's offline registers 13, 14 (company 1) and 21 (company 2) answer from the simulator;
// the online ones (11, 12, 22) have their cash closed.
class Guard : public ::testing::Test {
  public:
    void SetUp() override {
        toolkit::Application::Instance();
        soap::RegisterIsDM();
        ASSERT_TRUE(sim.Listen(0)) << sim.ErrorText();
        for (int key : {13, 14, 21})
            setService(key, "true");
        demo.host().execute("UPDATE VIRNO.CONFIG_VIRNO SET TEMPO_LIMITE_WS_PDV = 1");
    }

    void setService(int key, const std::string& behaviour, const std::string& port = "IsDMPort") {
        const std::string name = "r" + std::to_string(key);
        ASSERT_TRUE(sim.AddRegister(name, behaviour, "IsDMservice", port));
        testing::PointRegisterAt(demo.host(), key, sim, name);
    }
    // Points register `key`'s web service (its WSDL and its address) at a hostile `server`.
    void pointAt(int key, const soap::hostile::HostileServer& server) {
        demo.host().execute(
            "UPDATE VIRNO_PDV.PDV SET WS_WSZOLK_HOST = :H, WS_WSZOLK_URL = :U WHERE "
            "SEQUENCIAL_PDV = :K",
            {{"H", engine::Value(server.Url("/wsdl"))},
             {"U", engine::Value(server.Url("/soap"))},
             {"K", engine::Value(key)}});
    }
    void openCash(int key) { testing::OpenCash(demo.host(), key); }
    // A coupon of the register's own store, linked to no closing.
    void openCoupon(int key, const char* created) {
        demo.host().execute(
            "INSERT INTO VIRNO_PDV.CUPOM (ID_CUPOM, SEQUENCIAL_PDV, ID_CUPOM_OFFLINE, "
            "CRIACAO_DATA) VALUES "
            "(VIRNO_PDV.SQ_CUPOM.NEXTVAL, :K, 777, TO_DATE(:D, 'DD/MM/YYYY'))",
            {{"K", engine::Value(key)}, {"D", engine::Value(created)}});
    }

    testing::DemoSession demo;
    possim::Simulator sim;
};

const char* const kOnline =
    "Operação não permitida! Já existe Caixa Aberto no PDV Online! Para alterar os dados é "
    "necessário que todos "
    "os \"Caixas\" estejam fechados!";
const char* const kDown =
    "Operação não permitida! Webservice do PDV fora de operação! Para alterar os dados é "
    "necessário que o "
    "WebServie esteja Ativo!";
const char* const kOffline =
    "Operação não permitida! Já existe Caixa Aberto no PDV Offline! Para alterar os dados é "
    "necessário que "
    "todos os \"Caixas\" estejam fechados!";

TEST_F(Guard, AllClosedAndAnsweringLetsChangesThrough) {
    ScriptedUser user;  // no message at all
    // The host hears what the guard waits for, and when the wait is over.
    std::vector<std::string> notices;
    toolkit::Application::Instance().SetBusyListener(
        [&notices](const std::string& waitingFor) { notices.push_back(waitingFor); });
    EXPECT_FALSE(ExisteCaixaAbertoPDV(0));
    toolkit::Application::Instance().SetBusyListener(nullptr);
    EXPECT_EQ(notices, (std::vector<std::string>{kAguardandoPdvs, ""}));
    demo.host().execute("DELETE VIRNO_PDV.CUPOM");
    EXPECT_FALSE(ExisteCaixaAbertoPDV(0));  // no register that sold: nothing to examine
}

TEST_F(Guard, EachRuleRefusesWithItsMessageNamingRegisterAndCompany) {
    const struct {
        const char* what;
        std::function<void(Guard&)> arrange;
        std::string message;
    } cases[] = {
        {"online cash open", [](Guard& g) { g.openCash(12); },
         std::string(kOnline) + "\rPDV: 2 Empresa:1"},
        {"service answers false", [](Guard& g) { g.setService(14, "false"); },
         std::string(kDown) + "\rPDV: 4 Empresa:1"},
        {"service fault", [](Guard& g) { g.setService(21, "fault"); },
         std::string(kDown) + "\rPDV: 1 Empresa:2"},
        {"no such port in the WSDL", [](Guard& g) { g.setService(13, "true", "OutraPorta"); },
         std::string(kDown) + "\rPDV: 3 Empresa:1"},
        {"offline coupon open", [](Guard& g) { g.openCoupon(21, "10/12/2026"); },
         std::string(kOffline) + "\rPDV: 1 Empresa:2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.arrange(*this);
        ScriptedUser user;
        user.Answer(k.message, toolkit::mrOk);
        EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_EQ(user.Seen()[0], "Advertência|" + k.message);
        // Put the register right again for the next case.
        demo.host().execute("UPDATE VIRNO_PDV.ABERTURA SET SITUACAO = 'F'");
        demo.host().execute("DELETE VIRNO_PDV.CUPOM WHERE ID_CUPOM_OFFLINE = 777");
        for (int key : {13, 14, 21})
            setService(key, "true");
    }
}

TEST_F(Guard, WhatIsNeverExaminedCannotRefuse) {
    // An old coupon never closed, an inactive register, another mode, a company without parameters.
    openCoupon(13, "31/12/2020");
    demo.host().execute(
        "UPDATE VIRNO_PDV.PDV SET MODO_INTEGRACAO = 'OUTRO' WHERE SEQUENCIAL_PDV = 22");
    openCash(22);
    openCash(15);
    openCash(31);
    ScriptedUser user;
    EXPECT_FALSE(ExisteCaixaAbertoPDV(0));
}

TEST_F(Guard, TheFirstRefusingRegisterInCompanyOrderIsReported) {
    setService(21, "false");
    openCash(11);
    ScriptedUser user;
    user.Answer(std::string(kOnline) + "\rPDV: 1 Empresa:1", toolkit::mrOk);
    EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
    // One company only: the other's refusal is not asked about.
    user.Answer(std::string(kDown) + "\rPDV: 1 Empresa:2", toolkit::mrOk);
    EXPECT_TRUE(ExisteCaixaAbertoPDV(2));
}

TEST_F(Guard, AServiceThatHangsIsDownWithinTheTimeLimit) {
    setService(14, "hang");
    ScriptedUser user;
    user.Answer(std::string(kDown) + "\rPDV: 4 Empresa:1", toolkit::mrOk);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_FALSE(WebServiceAtivoPDV(14));
    EXPECT_TRUE(WebServiceAtivoPDV(13));
}

TEST_F(Guard, ServicesWithOversizedAnswersAreDownAndNotRead) {
    // Ample time: what stops these registers must be the size of what they send.
    demo.host().execute("UPDATE VIRNO.CONFIG_VIRNO SET TEMPO_LIMITE_WS_PDV = 60");
    setService(13, "chunked:300000000");
    setService(14, "huge:300000000");
    setService(21, "wsdl:chunked:300000000");
    ScriptedUser user;
    user.Answer(kDown, toolkit::mrOk);  // 13 or 14, whichever the walk reaches first
    testing::ResidentGrowth growth;
    EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
    // All three were asked at once; read whole, their answers would take GiB.
    EXPECT_LT(growth.Bytes(), 96 * 1024 * 1024);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(user.Seen()[0].ends_with(" Empresa:1")) << user.Seen()[0];
    EXPECT_FALSE(WebServiceAtivoPDV(21));
}

TEST_F(Guard, ARegisterThatRedirectsIsDown) {
    // Followed, each redirect would reach a service that says true.
    for (int status : {302, 307}) {
        SCOPED_TRACE(status);
        soap::hostile::HostileServer server(soap::hostile::Redirect(status, sim.WsdlUrl("r13")));
        ASSERT_TRUE(server.Listen());
        pointAt(14, server);
        ScriptedUser user;
        user.Answer(std::string(kDown) + "\rPDV: 4 Empresa:1", toolkit::mrOk);
        EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
        EXPECT_EQ(user.Seen().size(), 1u);
        EXPECT_FALSE(WebServiceAtivoPDV(14));
        EXPECT_EQ(sim.WsdlRequests("r13"), 1);  // the walk's own call to register 13
        setService(13, "true");                 // counts from zero again
    }
}

TEST_F(Guard, AFloodingServiceIsDownWithinTheTimeLimit) {
    // Tiny chunks without end: within the size cap for longer than the limit of 1 s.
    soap::hostile::HostileServer server({soap::hostile::ChunkedHead(), "1\r\nx\r\n", -1, {}});
    ASSERT_TRUE(server.Listen());
    pointAt(14, server);
    ScriptedUser user;
    user.Answer(std::string(kDown) + "\rPDV: 4 Empresa:1", toolkit::mrOk);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
    // A correctness bound: the limit and one second, the clients' release included.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(user.Seen().size(), 1u);
}

TEST_F(Guard, TheWaitCursorShowsWhileTheRegistersAreAsked) {
    soap::hostile::HostileServer server(soap::hostile::Redirect(302, sim.WsdlUrl("r14")));
    ASSERT_TRUE(server.Listen());
    pointAt(14, server);
    std::optional<toolkit::TScreenCursor> during;
    std::optional<Qt::CursorShape> shape;
    server.OnRequest([&during, &shape] {
        during = toolkit::Screen::Cursor();
        if (const QCursor* cursor = QApplication::overrideCursor()) shape = cursor->shape();
    });
    ScriptedUser user;
    user.Answer(std::string(kDown) + "\rPDV: 4 Empresa:1", toolkit::mrOk);
    EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
    EXPECT_EQ(during, toolkit::TScreenCursor::HourGlass);
    EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(toolkit::Screen::Cursor(), toolkit::TScreenCursor::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Guard, TheTimeLimitSettingFallsBackToTenSecondsWhenUnsetOrOutOfRange) {
    using std::chrono::milliseconds;
    const struct {
        const char* value;
        milliseconds limit;
    } cases[] = {
        {"NULL", milliseconds(10000)}, {"-5", milliseconds(10000)},  {"0", milliseconds(10000)},
        {"0.5", milliseconds(10000)},  {"301", milliseconds(10000)}, {"99999", milliseconds(10000)},
        {"1", milliseconds(1000)},     {"1.5", milliseconds(1500)},  {"42", milliseconds(42000)},
        {"300", milliseconds(300000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        demo.host().execute(std::string("UPDATE VIRNO.CONFIG_VIRNO SET TEMPO_LIMITE_WS_PDV = ") +
                            c.value);
        EXPECT_EQ(TempoLimiteWebService(), c.limit);
    }
}

TEST_F(Guard, ASettingOfZeroLeavesHealthyRegistersUp) {
    demo.host().execute("UPDATE VIRNO.CONFIG_VIRNO SET TEMPO_LIMITE_WS_PDV = 0");
    ScriptedUser user;  // no message at all
    EXPECT_FALSE(ExisteCaixaAbertoPDV(0));
    EXPECT_TRUE(WebServiceAtivoPDV(13));
}

TEST_F(Guard, ASuiteDatabaseWithoutTheSettingUsesTenSeconds) {
    // The setting is this module's own column; the suite's databases do not have it.
    demo.host().execute("ALTER TABLE \"VIRNO.CONFIG_VIRNO\" DROP COLUMN TEMPO_LIMITE_WS_PDV");
    EXPECT_EQ(TempoLimiteWebService(), std::chrono::milliseconds(10000));
    ScriptedUser user;
    EXPECT_FALSE(ExisteCaixaAbertoPDV(0));
    EXPECT_TRUE(WebServiceAtivoPDV(13));
}

TEST_F(Guard, AnotherFailureReadingTheSettingIsNotHidden) {
    demo.host().execute("DROP TABLE \"VIRNO.CONFIG_VIRNO\"");
    EXPECT_THROW(TempoLimiteWebService(), engine::DatabaseError);
}

TEST_F(Guard, ADatabaseErrorReachesTheCallerWithoutAGuardMessage) {
    demo.host().execute("DROP TABLE \"VIRNO_PDV.ABERTURA\"");
    ScriptedUser user;
    EXPECT_THROW(ExisteCaixaAbertoPDV(0), engine::DatabaseError);
    EXPECT_TRUE(user.Seen().empty());
}

TEST_F(Guard, EndpointsAndClients) {
    const TParametroWebService one = RetornaParametroWebService(21);
    EXPECT_EQ(one.Host, sim.WsdlUrl("r21"));
    EXPECT_EQ(one.Porta, "IsDMPort");
    EXPECT_EQ(one.Servico, "IsDMservice");
    EXPECT_TRUE(RetornaParametroWebService(99).Host.empty());
    // A direct address and a WSDL given by the caller.
    auto direct = RetornaServicoPDV(false, "", nullptr, "", "", 13);
    EXPECT_TRUE(direct->CallBool("IsDM", "statusWS"));
    auto given = RetornaServicoPDV(true, "", nullptr, sim.WsdlUrl("r14"), "", 0);
    EXPECT_TRUE(given->CallBool("IsDM", "statusWS"));
}

// The demo database's own endpoints, served as scripts/run.sh serves them: pos-sim with the
// registers loja1 and loja2 on port 8081. Only the port is moved to the simulator's, so that the
// test needs no free port 8081.
class DemoEndpoints : public ::testing::Test {
  public:
    void SetUp() override {
        toolkit::Application::Instance();
        soap::RegisterIsDM();
        ASSERT_TRUE(sim.Listen(0)) << sim.ErrorText();
        ASSERT_TRUE(sim.AddRegister("loja1", "true"));
        ASSERT_TRUE(sim.AddRegister("loja2", "true"));
        demo.host().execute("UPDATE VIRNO.CONFIG_VIRNO SET TEMPO_LIMITE_WS_PDV = 1");
        const engine::Value port(":" + std::to_string(sim.Port()) + "/");
        demo.host().execute(
            "UPDATE VIRNO_PDV.PDV SET WS_WSZOLK_HOST = REPLACE(WS_WSZOLK_HOST, ':8081/', :P), "
            "WS_WSZOLK_URL = REPLACE(WS_WSZOLK_URL, ':8081/', :P)",
            {{"P", port}});
    }

    testing::DemoSession demo;
    possim::Simulator sim;
};

TEST_F(DemoEndpoints, TheRunScriptsSimulatorLetsChangesThrough) {
    ScriptedUser user;  // no message at all
    EXPECT_FALSE(ExisteCaixaAbertoPDV(0));
}

TEST_F(DemoEndpoints, EachSimulatedRegisterAnswersForItsDemoRegisters) {
    const struct {
        const char* down;
        std::string message;
    } cases[] = {
        {"loja1", std::string(kDown) + "\rPDV: 3 Empresa:1"},  // registers 13 and 14
        {"loja2", std::string(kDown) + "\rPDV: 1 Empresa:2"},  // register 21
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.down);
        ASSERT_TRUE(sim.SetBehaviour(k.down, "false"));
        ScriptedUser user;
        user.Answer(k.message, toolkit::mrOk);
        EXPECT_TRUE(ExisteCaixaAbertoPDV(0));
        ASSERT_TRUE(sim.SetBehaviour(k.down, "true"));
    }
}

}  // namespace
}  // namespace virno::payment
