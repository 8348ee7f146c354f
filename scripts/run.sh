#!/usr/bin/env bash
# Installs what the program needs, builds it, and shows the payment-method catalogue of the demo
# database (created on first use; VIRNO_DEMO_DB names another file).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build-essential cmake ninja-build ccache pkg-config libsqlite3-dev \
  qt6-base-dev fonts-liberation
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIRNO_TESTS=OFF -DVIRNO_BENCHMARKS=OFF
cmake --build build/run
shell=build/run/tools/virno-sql/virno-sql
db="${VIRNO_DEMO_DB:-build/run/demo.db}"
[ -f "$db" ] || "$shell" --new-demo "$db"
"$shell" "$db" "SELECT /*PRG# 9065*/ * FROM(
  SELECT FP.*,
         EC.DESCRICAO ESPECIE_COBRANCA,
         TB.DESCRICAO TIPO_BAIXA
    FROM VIRNO_PDV.FORMA_PAGAMENTO FP,
         VIRNO_FIN.ESPECIE_COBRANCA EC,
         VIRNO_FIN.TIPO_BAIXA TB
   WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)
     AND FP.CODIGO_TIPO_BAIXA   = TB.CODIGO_TIPO_BAIXA(+)
   ORDER BY FP.CODIGO_FORMA_PAGAMENTO
)"
