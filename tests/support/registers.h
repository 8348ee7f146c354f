// The demo's registers as the change-guard tests set them up: a register's web service answered
// by the simulator on loopback, and a register's cash opened.
#pragma once

#include <string>

#include "engine/connection.h"
#include "tools/pos-sim/simulator.h"

namespace virno::testing {

// Points the web service of register `key` (SEQUENCIAL_PDV) at the simulator's register `name`.
inline void PointRegisterAt(engine::Connection& database, int key,
                            const possim::Simulator& simulator, const std::string& name) {
    database.execute(
        "UPDATE VIRNO_PDV.PDV SET WS_WSZOLK_HOST = :H, WS_WSZOLK_URL = :U WHERE "
        "SEQUENCIAL_PDV = :K",
        {{"H", engine::Value(simulator.WsdlUrl(name))},
         {"U", engine::Value(simulator.SoapUrl(name))},
         {"K", engine::Value(key)}});
}

// Opens the cash of register `key` now.
inline void OpenCash(engine::Connection& database, int key) {
    database.execute(
        "INSERT INTO VIRNO_PDV.ABERTURA (ID_ABERTURA, SEQUENCIAL_PDV, DATA_ABERTURA, SITUACAO) "
        "VALUES (VIRNO_PDV.SQ_ABERTURA.NEXTVAL, :K, SYSDATE, 'A')",
        {{"K", engine::Value(key)}});
}

}  // namespace virno::testing
