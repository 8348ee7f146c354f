#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "payment/U_CaixaPDV_sql.h"
#include "soap/client.h"

// The guard of the catalogue's changes: they are refused while a point-of-sale register has its
// cash open, or while the web service of an offline register does not answer.
namespace virno::payment {

// The endpoint of one register's web service.
struct TParametroWebService {
    std::string Servico;  // the service's name in its WSDL document
    std::string Url;      // the service's direct address
    std::string Host;     // the address of its WSDL document
    std::string Porta;    // the port's name in the WSDL document
};

// True, after telling the user why, when a change of the catalogue must be refused. Company 0
// stands for all companies.
bool ExisteCaixaAbertoPDV(double empresa);

bool ExisteAberturaCaixa(double sequencialPdv);
bool ExisteCupomOfflineAberto(double sequencialPdv);
// Whether the register's web service answers statusWS with true, within the time limit.
bool WebServiceAtivoPDV(double sequencialPdv);
// A client of IsDM for a register (the given one, or a new one).
std::unique_ptr<soap::Client> RetornaServicoPDV(bool useWsdl, std::string address,
                                                std::unique_ptr<soap::Client> client,
                                                const std::string& wsdlAddress,
                                                const std::string& directAddress,
                                                double sequencialPdv);
// The endpoint of one register; for register 0 the endpoint shared by most active offline
// registers; all empty when none.
TParametroWebService RetornaParametroWebService(double sequencialPdv);

// The time limit of one web-service call: the column TEMPO_LIMITE_WS_PDV of VIRNO.CONFIG_VIRNO,
// in seconds, when it holds a value from kMenorTempoLimite to kMaiorTempoLimite; otherwise (empty,
// out of that range, or a database without the column) kTempoLimitePadrao.
std::chrono::milliseconds TempoLimiteWebService();
inline constexpr std::chrono::seconds kTempoLimitePadrao{10};
inline constexpr std::chrono::seconds kMenorTempoLimite{1};
inline constexpr std::chrono::seconds kMaiorTempoLimite{300};

// What the program waits for while the guard asks the registers, for a host that shows it.
inline constexpr const char* kAguardandoPdvs = "Consultando os PDVs...";

// How many registers' web services are asked at the same time.
inline constexpr int kConcurrentCalls = 16;

}  // namespace virno::payment
