#pragma once

// Cases of the suite's stored routines that the embedded engine (routines_test.cpp) and the
// PostgreSQL server (pg_routines_test.cpp) must answer alike.
#include <cstdint>

namespace virno::suitedb::cases {

// VIRNO_MAT.CNPJ: numeric and alphanumeric numbers, as typed with or without the mask.
struct CnpjCase {
    const char* typed;
    bool valid;
};
inline constexpr CnpjCase kCnpj[] = {
    {"11.222.333/0001-81", true},  {"11222333000181", true},      {"11.222.333/0001-82", false},
    {"12.ABC.345/01DE-35", true},  {"12.abc.345/01de-35", true},  {"12.ABC.345/01DE-36", false},
    {"99.999.999/9999-62", true},  {"99.999.999/9999-99", false}, {"1122233300018", false},
    {"12.ABC.345/01DE-3A", false}, {"11.222.333/0001-8_", false}, {"", false},
};

// PKG_VIRNO.GET_NO_INSERT, GET_NO_UPDATE and GET_NO_DELETE of a user, joined as "I|U|D" (~ for
// a user without a row), as the demo data gives them. The user is compared upper case.
struct PermissionCase {
    const char* user;
    const char* flags;
};
inline constexpr const char* kNoPermissionRow = "~|~|~";
inline constexpr PermissionCase kPermissions[] = {{"VIRNO", "0|0|0"},
                                                  {"sem_insert", "1|0|0"},
                                                  {"SEM_UPDATE", "0|1|0"},
                                                  {"SEM_DELETE", "0|0|1"},
                                                  {"NINGUEM", kNoPermissionRow}};

// PKG_VIRNO.SET_EMPRESA's argument (nullptr: NULL) and the company GET_EMPRESA gives after it.
struct CompanyCase {
    const char* argument;
    std::int64_t company;
};
inline constexpr CompanyCase kCompanies[] = {
    {"2", 2}, {"3.6", 4}, {"-1", -1}, {"0", 0}, {nullptr, 0}, {"7", 7},
};

// VIRNO.ERRO_MENSAGEM rows (priority nullptr: NULL) and the text PKG_ERRO.MENSAGEM_ERRO gives
// for a raw error (nullptr: NULL). The lowest priority wins, NULL after all; between equal
// priorities the lower id, wherever the patterns stand in the raw text; the comparison keeps
// case.
struct ErrorPatternRow {
    int id;
    const char* pattern;
    const char* message;
    const char* priority;
};
inline constexpr ErrorPatternRow kErrorPatterns[] = {
    {1, "ORA-00001", "Registro repetido.", "120"},
    {2, "ORA-", "Erro sem prioridade.", nullptr},
    {3, "ORA-0", "Erro do banco.", "500"},
    {4, "UK_FORMA_PAGAMENTO_CODIGO", "Código repetido.", "10"},
    {7, "LADO_A", "Vence pelo identificador.", "50"},
    {8, "LADO_B", "Perde pelo identificador.", "50"},
};
struct ErrorTextCase {
    const char* raw;
    const char* message;
};
inline constexpr ErrorTextCase kErrorTexts[] = {
    {"ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) violated",
     "Código repetido."},
    {"ORA-00001: unique constraint (VIRNO.OUTRA) violated", "Registro repetido."},
    {"ORA-01722: invalid number", "Erro do banco."},
    {"ORA-12899: value too large for column", "Erro sem prioridade."},
    {"LADO_B antes de LADO_A", "Vence pelo identificador."},
    {"ora-00001 em minúsculas", "ora-00001 em minúsculas"},
    {"falha sem padrão", "falha sem padrão"},
    {nullptr, nullptr},
};

// VIRNO_FIS.CONTABILIZACAO_PENDENTE rows, and what PKG_INCONSISTENCIA_CONTABIL.
// GRAVA_INCONSISTENCIA records for a current company: "CODIGO_EMPRESA|DOCUMENTO" as the
// inconsistency window lists them, by date (then by document, for these rows).
struct PendingRow {
    int id;
    int company;
    const char* date;  // YYYY-MM-DD
    const char* document;
};
inline constexpr PendingRow kPending[] = {
    {10, 2, "2026-03-01", "B2"},
    {11, 1, "2026-02-01", "A1"},
    {12, 2, "2026-01-15", "B1"},
    {13, 2, "2026-03-01", "B3"},
};
struct InconsistencyCase {
    std::int64_t company;
    const char* recorded[4];  // ends at the first nullptr
};
inline constexpr InconsistencyCase kInconsistencies[] = {
    {0, {"2|B1", "1|A1", "2|B2", "2|B3"}},
    {2, {"2|B1", "2|B2", "2|B3"}},
    {-1, {"2|B1", "1|A1", "2|B2", "2|B3"}},
    {1, {"1|A1"}},
    {7, {}},
};

}  // namespace virno::suitedb::cases
