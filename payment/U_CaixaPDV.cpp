#include "payment/U_CaixaPDV.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "common/sql_text.h"
#include "db/query.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "toolkit/application.h"

namespace virno::payment {

namespace {

struct Register {
    std::string empresa;  // as text, as the messages show it
    double sequencial = 0;
    std::string modo;
    std::string codigoPdv;
};

// The active registers that sold at least once, company by company.
std::vector<Register> registersToExamine(double empresa) {
    db::Query q(common::kDataBase);
    q.sql().setText(kRegistrosPdvSql);
    q.paramByName("p_codigo_empresa").setAsFloat(empresa);
    q.open();
    std::vector<Register> registers;
    for (; !q.eof(); q.next()) {
        registers.push_back(
            {q.fieldByName("codigo_empresa").asString(), q.fieldByName("sequencial_pdv").asFloat(),
             q.fieldByName("modo_integracao").asString(), q.fieldByName("codigo_pdv").asString()});
    }
    return registers;
}

std::string refusal(const char* rule, const Register& r) {
    return std::string(rule) + "\rPDV: " + r.codigoPdv + " Empresa:" + r.empresa;
}

constexpr const char* kOnlineOpen =
    "Operação não permitida! Já existe Caixa Aberto no PDV Online! Para alterar os dados é "
    "necessário que "
    "todos os \"Caixas\" estejam fechados!";
constexpr const char* kServiceDown =
    "Operação não permitida! Webservice do PDV fora de operação! Para alterar os dados é "
    "necessário que o "
    "WebServie esteja Ativo!";
constexpr const char* kOfflineOpen =
    "Operação não permitida! Já existe Caixa Aberto no PDV Offline! Para alterar os dados é "
    "necessário que "
    "todos os \"Caixas\" estejam fechados!";

bool countAbove0(std::string_view statement, double sequencialPdv) {
    db::Query q(common::kDataBase);
    q.sql().setText(statement);
    q.paramByName("P_SEQUENCIAL_PDV").setAsFloat(sequencialPdv);
    q.open();
    return q.fieldByName("QTDE").asInteger() > 0;
}

// The statusWS answers of offline registers, asked ahead of the walk, a bounded number at a
// time; the walk takes them in its own order, so its result is the one-by-one walk's.
class StatusRequests {
  public:
    explicit StatusRequests(const std::vector<Register>& registers)
        : registers_(registers),
          limit_(TempoLimiteWebService()),
          hasOffline_(std::any_of(registers.begin(), registers.end(),
                                  [](const Register& r) { return r.modo != "ONLINE"; })) {}

    // Lets the calls running go on while the walk examines register `index` itself (an online
    // one), and starts the next ones in the places freed: the first calls are under way while the
    // online registers are counted.
    void Progress(size_t index) {
        if (!hasOffline_) return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        Launch(index);
    }

    // The answer of register `index`: asks for it (and for the next ones, up to the bound) and
    // waits without taking user input, repainting meanwhile. Each answer that comes meanwhile
    // frees a place for the next register, so a register slow to answer holds the walk for its
    // own time only, never the calls behind it.
    bool Up(size_t index) {
        QEventLoop loop;
        Launch(index);
        while (!answers_->values.contains(index)) {
            loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
            Launch(index);
        }
        Launch(index + 1);
        return answers_->values.at(index);
    }

  private:
    // Calls still running when the walk ends answer into nothing: the answers outlive the walk.
    struct Answers {
        std::map<size_t, bool> values;
        int inFlight = 0;
    };

    // Asks the registers from `from` on that are not asked yet, while fewer than the bound are
    // running. Registers are asked in order, so every one before next_ is asked (or online).
    void Launch(size_t from) {
        for (size_t i = std::max(from, next_);
             i < registers_.size() && answers_->inFlight < kConcurrentCalls; ++i) {
            next_ = i + 1;
            if (registers_[i].modo == "ONLINE") continue;
            // Building the client reads the endpoint; a database failure there goes on.
            auto client = RetornaServicoPDV(true, "", nullptr, "", "", registers_[i].sequencial);
            client->SetTimeout(limit_);
            soap::Client* raw = client.get();
            clients_[i] = std::move(client);
            ++answers_->inFlight;
            std::weak_ptr<Answers> answers = answers_;
            raw->CallAsync("IsDM", "statusWS", {}, [answers, i](const soap::Result& result) {
                const std::shared_ptr<Answers> open = answers.lock();
                if (!open) return;
                --open->inFlight;
                // Any failure of the call is a service that is down.
                open->values[i] = result.ok && result.Boolean().value_or(false);
            });
        }
    }

    const std::vector<Register>& registers_;
    const std::chrono::milliseconds limit_;  // read once for the whole walk
    const bool hasOffline_;
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    std::map<size_t, std::unique_ptr<soap::Client>> clients_;
    size_t next_ = 0;  // the first register not asked yet
};

}  // namespace

std::chrono::milliseconds TempoLimiteWebService() {
    using Seconds = std::chrono::duration<double>;
    db::Query q(common::kDataBase);
    q.sql().setText(kTempoLimiteSql);
    try {
        q.open();
    } catch (const engine::DatabaseError& error) {
        // The column is this module's own addition; the suite's databases do not have it.
        if (error.code() == engine::kInvalidIdentifier.code) return kTempoLimitePadrao;
        throw;
    }
    const db::Field& seconds = q.fieldByName("SEGUNDOS");
    // Below the range every healthy register would count as down; above it (or negative) one
    // register that never answers would hold the guard without end.
    if (seconds.isNull() || !(seconds.asFloat() >= kMenorTempoLimite.count() &&
                              seconds.asFloat() <= kMaiorTempoLimite.count())) {
        return kTempoLimitePadrao;
    }
    return std::chrono::round<std::chrono::milliseconds>(Seconds(seconds.asFloat()));
}

bool ExisteAberturaCaixa(double sequencialPdv) {
    return countAbove0(kAberturaCaixaSql, sequencialPdv);
}

bool ExisteCupomOfflineAberto(double sequencialPdv) {
    return countAbove0(kCupomOfflineAbertoSql, sequencialPdv);
}

TParametroWebService RetornaParametroWebService(double sequencialPdv) {
    db::Query q(common::kDataBase);
    q.sql().setText(kParametroWebServiceSql);
    q.paramByName("pSequencialPDV").setAsFloat(sequencialPdv);
    q.open();
    if (q.isEmpty()) return {};
    return {q.fieldByName("WS_WSZolk_SERVICO").asString(),
            q.fieldByName("WS_WSZolk_URL").asString(), q.fieldByName("WS_WSZolk_HOST").asString(),
            q.fieldByName("WS_WSZolk_PORTA").asString()};
}

std::unique_ptr<soap::Client> RetornaServicoPDV(bool useWsdl, std::string address,
                                                std::unique_ptr<soap::Client> client,
                                                const std::string& wsdlAddress,
                                                const std::string& directAddress,
                                                double sequencialPdv) {
    std::string wsdl, direct, service, port;
    if (!wsdlAddress.empty()) {
        wsdl = wsdlAddress;
        direct = directAddress;
        service = "IsDMservice";
        port = "IsDMPort";
    } else {
        const TParametroWebService endpoint = RetornaParametroWebService(sequencialPdv);
        wsdl = endpoint.Host;
        direct = endpoint.Url;
        service = endpoint.Servico;
        port = endpoint.Porta;
    }
    if (address.empty()) address = useWsdl ? wsdl : direct;
    if (!client) client = std::make_unique<soap::Client>();
    if (useWsdl) {
        client->SetWsdlLocation(address);
        client->SetService(service);
        client->SetPort(port);
    } else {
        client->SetAddress(address);
    }
    return client;
}

bool WebServiceAtivoPDV(double sequencialPdv) {
    auto client = RetornaServicoPDV(true, "", nullptr, "", "", sequencialPdv);
    client->SetTimeout(TempoLimiteWebService());
    try {
        return client->CallBool("IsDM", "statusWS");
    } catch (const soap::SoapError&) {
        return false;  // no answer, a fault, no usable WSDL: a service that is down
    }
}

bool ExisteCaixaAbertoPDV(double empresa) {
    std::string message;
    bool goOn = true;
    {
        toolkit::WaitCursor wait(toolkit::TScreenCursor::HourGlass, kAguardandoPdvs);
        const std::vector<Register> registers = registersToExamine(empresa);
        StatusRequests statuses(registers);
        for (size_t i = 0; i < registers.size() && goOn; ++i) {
            const Register& r = registers[i];
            if (r.modo == "ONLINE") {
                statuses.Progress(i);
                goOn = !ExisteAberturaCaixa(r.sequencial);
                if (!goOn) message = refusal(kOnlineOpen, r);
                continue;
            }
            goOn = statuses.Up(i);
            if (!goOn) {
                message = refusal(kServiceDown, r);
                continue;
            }
            goOn = !ExisteCupomOfflineAberto(r.sequencial);
            if (!goOn) message = refusal(kOfflineOpen, r);
        }
    }
    if (!message.empty()) {
        toolkit::Application::Instance().MessageDlg(message, toolkit::TMsgDlgType::Warning,
                                                    {toolkit::mrOk});
    }
    return !goOn;
}

}  // namespace virno::payment
