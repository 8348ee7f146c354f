// Figures of the change guard, each against a baseline measured in the same run.
//
// GuardWithOfflineRegisters: 1,000 active registers that sold, 900 ONLINE with their cash
// closed and 100 OFFLINE whose web services answer true after 20 ms (simulated on loopback, in a
// thread of their own as registers are machines of their own); "ratio" is the guard's time over
// one single statusWS call of 20 ms. The guard asks 16 registers at a time, so the ideal is about
// 7 (100 / 16 rounds of 20 ms, with the online registers counted meanwhile).
//
// GuardWithAHangingRegister: the same registers, the 50th offline one answering nothing, with
// a time limit of 1 s; against the same walk with that register answering "down" at once. Both
// walks end there, refused; "hang_added_over_limit" is what the hang added to the walk over the
// limit: at most 1 when the calls behind it go on while it hangs.
//
// GuardWithOnlineRegistersOnly: 1,000 ONLINE registers; "ratio" is the guard's time over running
// its register statement and the 1,000 opening counts directly through the data-access layer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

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

// The registers' web services, served from a thread of their own: the guard's thread does none
// of their work. The simulator is made, given its registers and started inside the thread; their
// addresses are known once the constructor returns.
class SimulatorThread : public QThread {
  public:
    // Registers `names`, each with `behaviour`.
    SimulatorThread(std::vector<std::string> names, std::string behaviour)
        : names_(std::move(names)), behaviour_(std::move(behaviour)) {
        start();
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
        if (!error_.empty()) throw std::runtime_error(error_);
    }
    ~SimulatorThread() override {
        quit();
        wait();
    }
    const std::string& WsdlUrl(const std::string& name) const { return wsdl_.at(name); }
    const std::string& SoapUrl(const std::string& name) const { return soap_.at(name); }

    // Gives a register another behaviour, inside the simulator's thread.
    void SetBehaviour(const std::string& name, const std::string& behaviour) {
        QMetaObject::invokeMethod(
            context_, [this, name, behaviour] { sim_->SetBehaviour(name, behaviour); },
            Qt::BlockingQueuedConnection);
    }

  private:
    void run() override {
        possim::Simulator sim;
        QObject context;
        sim_ = &sim;
        context_ = &context;
        {
            std::lock_guard lock(mutex_);
            if (!sim.Listen(0)) error_ = sim.ErrorText();
            for (const std::string& name : names_) {
                if (!error_.empty()) break;
                sim.AddRegister(name, behaviour_);
                wsdl_[name] = sim.WsdlUrl(name);
                soap_[name] = sim.SoapUrl(name);
            }
            ready_ = true;
        }
        started_.notify_one();
        if (error_.empty()) exec();
    }

    std::vector<std::string> names_;
    std::string behaviour_;
    possim::Simulator* sim_ = nullptr;  // live while the thread runs
    QObject* context_ = nullptr;
    std::map<std::string, std::string> wsdl_, soap_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    std::string error_;
};

// The simulator's name of register k: "r" and its number.
std::string registerName(int k) {
    std::string name = std::to_string(k);
    name.insert(name.begin(), 'r');  // "r" + ... trips GCC 12's bounds warning in Release
    return name;
}

std::vector<std::string> registerNames(int online, int offline) {
    std::vector<std::string> names{"single"};
    for (int k = online + 1; k <= online + offline; ++k)
        names.push_back(registerName(k));
    return names;
}

// A demo database whose company 1 has `online` + `offline` registers that sold once, connected
// as "Data_Base"; the offline ones are served by the simulator.
struct Registers {
    Registers(int online, int offline)
        : path(bench::TempPath("guard.db")), sim(registerNames(online, offline), "delay:20:true") {
        bench::RemoveDatabase(path);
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
                const std::string name = registerName(k);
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
    }
    ~Registers() {
        database.close();
        db::Session::defaultSession().disconnect(handle);
        bench::RemoveDatabase(path);
    }

    std::string path;
    SimulatorThread sim;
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

// Answers every message box with its first button: a refusing guard shows one.
class AnswerMessages : public toolkit::UserDriver {
  public:
    AnswerMessages() { toolkit::Application::Instance().SetDriver(this); }
    ~AnswerMessages() override { toolkit::Application::Instance().SetDriver(nullptr); }
    void ModalShown(toolkit::TForm&) override {}
    int MessageShown(const toolkit::MessageInfo& message) override {
        return message.buttons.empty() ? toolkit::mrOk : message.buttons.front();
    }
};

// The guard's walk, which must be refused.
Clock::duration refusedWalk() {
    const auto t0 = Clock::now();
    if (!payment::ExisteCaixaAbertoPDV(0)) throw std::runtime_error("the guard let it through");
    return Clock::now() - t0;
}

void GuardWithAHangingRegister(benchmark::State& state) {
    toolkit::Application::Instance();
    soap::RegisterIsDM();
    Registers registers(900, 100);
    registers.database.connection().execute(
        "UPDATE VIRNO.CONFIG_VIRNO SET TEMPO_LIMITE_WS_PDV = 1");
    constexpr double kLimitSeconds = 1.0;
    const std::string hanging = registerName(950);
    AnswerMessages answers;
    Clock::duration hang{}, down{};
    for (auto _ : state) {
        try {
            registers.sim.SetBehaviour(hanging, "false");
            down += refusedWalk();
            registers.sim.SetBehaviour(hanging, "hang");
            const Clock::duration walk = refusedWalk();
            hang += walk;
            state.SetIterationTime(seconds(walk));
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["hang_added_over_limit"] =
        seconds(hang - down) / static_cast<double>(state.iterations()) / kLimitSeconds;
}
BENCHMARK(GuardWithAHangingRegister)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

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
