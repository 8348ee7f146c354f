// Figures of the change guard, each against a baseline measured in the same run.
//
// GuardWithOfflineRegisters: 1,000 active registers that sold, 900 ONLINE with their cash
// closed and 100 OFFLINE whose web services answer true after 20 ms (simulated on loopback);
// "ratio" is the guard's time over one single statusWS call of 20 ms.
//
// GuardWithOnlineRegistersOnly: 1,000 ONLINE registers; "ratio" is the guard's time over running
// its register statement and the 1,000 opening counts directly through the data-access layer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "bench/bench_support.h"
#include "common/sql_text.h"
#include "db/query.h"
#include "payment/U_CaixaPDV.h"
#include "payment/U_CaixaPDV_sql.h"
#include "soap/interface.h"
#include "suitedb/suitedb.h"
#include "toolkit/application.h"
#include "tools/pos-sim/simulator.h"

namespace {

using namespace virno;
using bench::seconds;
using Clock = std::chrono::steady_clock;

// A demo database whose company 1 has `online` + `offline` registers that sold once, connected
// as "Data_Base"; the offline ones are served by the simulator.
struct Registers {
    Registers(int online, int offline) : path(bench::TempPath("guard.db")) {
        bench::RemoveDatabase(path);
        if (!sim.Listen(0)) throw std::runtime_error(sim.ErrorText());
        {
            auto c = suitedb::open(path, suitedb::OpenMode::CreateDemo);
            c->begin();
            c->execute("DELETE VIRNO_PDV.CUPOM");
            c->execute("DELETE VIRNO_PDV.ABERTURA");
            c->execute("DELETE VIRNO_PDV.FECHAMENTO");
            c->execute("DELETE VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO");
            c->execute("DELETE VIRNO_PDV.PDV");
            engine::Statement pdv = c->prepare(
                "INSERT INTO VIRNO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, CODIGO_PDV, "
                "MODO_INTEGRACAO, ATIVO, "
                "WS_WSZOLK_SERVICO, WS_WSZOLK_URL, WS_WSZOLK_HOST, WS_WSZOLK_PORTA) VALUES (:K, 1, "
                ":K, :M, 1, "
                ":S, :U, :H, :P)");
            engine::Statement coupon = c->prepare(
                "INSERT INTO VIRNO_PDV.CUPOM (ID_CUPOM, SEQUENCIAL_PDV, CRIACAO_DATA) VALUES (:K, "
                ":K, SYSDATE)");
            for (int k = 1; k <= online + offline; ++k) {
                const bool isOffline = k > online;
                const std::string name = "r" + std::to_string(k);
                if (isOffline) sim.AddRegister(name, "delay:20:true");
                pdv.bind("K", engine::Value(k));
                pdv.bind("M", engine::Value(isOffline ? "OFFLINE" : "ONLINE"));
                pdv.bind("S", isOffline ? engine::Value("IsDMservice") : engine::Value());
                pdv.bind("U", isOffline ? engine::Value(sim.SoapUrl(name)) : engine::Value());
                pdv.bind("H", isOffline ? engine::Value(sim.WsdlUrl(name)) : engine::Value());
                pdv.bind("P", isOffline ? engine::Value("IsDMPort") : engine::Value());
                while (pdv.step()) {
                }
                coupon.bind("K", engine::Value(k));
                while (coupon.step()) {
                }
            }
            c->commit();
        }
        handle = db::Session::defaultSession().connect(path, "VIRNO", 1);
        database.adoptHandle(handle);
        sim.AddRegister("single", "delay:20:true");
    }
    ~Registers() {
        database.close();
        db::Session::defaultSession().disconnect(handle);
        bench::RemoveDatabase(path);
    }

    std::string path;
    possim::Simulator sim;
    void* handle = nullptr;
    db::Database database{"Data_Base"};
};

void GuardWithOfflineRegisters(benchmark::State& state) {
    toolkit::Application::Instance();
    soap::RegisterIsDM();
    Registers registers(900, 100);
    soap::Client single;
    single.SetWsdlLocation(registers.sim.WsdlUrl("single"));
    single.SetService("IsDMservice");
    single.SetPort("IsDMPort");
    single.CallBool("IsDM",
                    "statusWS");  // the WSDL is read once, as the guard's clients do per call
    Clock::duration guard{}, call{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(single.CallBool("IsDM", "statusWS"));
        const auto t1 = Clock::now();
        if (payment::ExisteCaixaAbertoPDV(0)) state.SkipWithError("the guard refused");
        const auto t2 = Clock::now();
        call += t1 - t0;
        guard += t2 - t1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["ratio"] = seconds(guard) / seconds(call);
}
BENCHMARK(GuardWithOfflineRegisters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void GuardWithOnlineRegistersOnly(benchmark::State& state) {
    toolkit::Application::Instance();
    Registers registers(1000, 0);
    Clock::duration guard{}, direct{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            db::Query list(common::kDataBase);
            list.sql().setText(payment::kRegistrosPdvSql);
            list.paramByName("p_codigo_empresa").setAsFloat(0);
            list.open();
            for (; !list.eof(); list.next()) {
                benchmark::DoNotOptimize(payment::ExisteAberturaCaixa(list.field(1).asFloat()));
            }
        }
        const auto t1 = Clock::now();
        if (payment::ExisteCaixaAbertoPDV(0)) state.SkipWithError("the guard refused");
        const auto t2 = Clock::now();
        direct += t1 - t0;
        guard += t2 - t1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["ratio"] = seconds(guard) / seconds(direct);
}
BENCHMARK(GuardWithOnlineRegistersOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
