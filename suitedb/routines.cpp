// The suite's stored routines, as the embedded engine runs them.
#include <string>

#include "engine/error.h"
#include "engine/errors.h"
#include "suitedb/cnpj.h"
#include "suitedb/suitedb.h"

namespace virno::suitedb {

using engine::Connection;
using engine::RoutineKind;
using engine::Value;
using Arguments = std::vector<Value>;

namespace {

void expectArguments(const Arguments& args, size_t count) {
    if (args.size() != count) {
        engine::raise(engine::kWrongArgumentsInCall);
    }
}

// PKG_VIRNO.get_NO_INSERT and its siblings: the session user's flag, or NULL for a user
// without a row (which allows).
engine::RoutineBody permission(const std::string& column) {
    return [column](Connection& c, const Arguments& args) {
        expectArguments(args, 0);
        return c.scalar(
            "SELECT " + column + " FROM VIRNO.USUARIO_PERMISSAO WHERE USUARIO = :USUARIO",
            {{"USUARIO", Value(engine::asciiUpper(c.userName()))}});
    };
}

Value getEmpresa(Connection& c, const Arguments& args) {
    expectArguments(args, 0);
    return Value(c.currentCompany());
}

Value setEmpresa(Connection& c, const Arguments& args) {
    expectArguments(args, 1);
    c.setCurrentCompany(args[0].asInteger());
    return Value();
}

Value getUsuario(Connection& c, const Arguments& args) {
    expectArguments(args, 0);
    return Value(engine::asciiUpper(c.userName()));
}

// PKG_ERRO.mensagem_erro: the user's text for a raw error. The first pattern (by priority) that
// occurs in the raw text gives the message; without one the raw text is the message.
Value mensagemErro(Connection& c, const Arguments& args) {
    expectArguments(args, 1);
    if (args[0].isNull()) return Value();
    const std::string raw = args[0].asText();
    engine::Statement patterns = c.prepare(
        "SELECT PADRAO, MENSAGEM FROM VIRNO.ERRO_MENSAGEM ORDER BY PRIORIDADE, ID_ERRO_MENSAGEM");
    while (patterns.step()) {
        if (raw.find(patterns.column(0).asText()) != std::string::npos) {
            Value message = patterns.column(1);
            patterns.reset();
            return message;
        }
    }
    return Value(raw);
}

Value cnpj(Connection&, const Arguments& args) {
    expectArguments(args, 1);
    return Value(!args[0].isNull() && isValidCnpj(args[0].asText()) ? "S" : "N");
}

// PKG_INCONSISTENCIA_CONTABIL: grava_inconsistencia records the pending accounting problems of
// the current company (all companies for company 0); zera_inconsistencia clears the record.
Value gravaInconsistencia(Connection& c, const Arguments& args) {
    expectArguments(args, 0);
    c.execute(
        "INSERT INTO VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO "
        "(ID_INCONSISTENCIA, CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
        "SELECT VIRNO_FIS.SQ_INCONSISTENCIA_CONTAB.NEXTVAL, P.CODIGO_EMPRESA, P.DATA, P.CHAVE, "
        "P.ESPECIE, P.DOCUMENTO, P.DESCRICAO_ERRO FROM VIRNO_FIS.CONTABILIZACAO_PENDENTE P "
        "WHERE :EMPRESA <= 0 OR P.CODIGO_EMPRESA = :EMPRESA "
        "ORDER BY P.DATA, P.ID_CONTABILIZACAO_PENDENTE",
        {{"EMPRESA", Value(c.currentCompany())}});
    return Value();
}

Value zeraInconsistencia(Connection& c, const Arguments& args) {
    expectArguments(args, 0);
    c.execute("DELETE FROM VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO");
    return Value();
}

}  // namespace

void installRoutines(Connection& connection) {
    connection.registerRoutine("VIRNO.PKG_VIRNO.GET_NO_INSERT", RoutineKind::Function,
                               permission("NO_INSERT"));
    connection.registerRoutine("VIRNO.PKG_VIRNO.GET_NO_UPDATE", RoutineKind::Function,
                               permission("NO_UPDATE"));
    connection.registerRoutine("VIRNO.PKG_VIRNO.GET_NO_DELETE", RoutineKind::Function,
                               permission("NO_DELETE"));
    connection.registerRoutine("VIRNO.PKG_VIRNO.GET_EMPRESA", RoutineKind::Function, getEmpresa);
    connection.registerRoutine("VIRNO.PKG_VIRNO.GET_USUARIO", RoutineKind::Function, getUsuario);
    connection.registerRoutine(kSetCompanyRoutine, RoutineKind::Procedure, setEmpresa);
    connection.registerRoutine("VIRNO.PKG_ERRO.MENSAGEM_ERRO", RoutineKind::Function, mensagemErro);
    connection.registerRoutine("VIRNO_MAT.CNPJ", RoutineKind::Function, cnpj);
    connection.registerRoutine("VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
                               RoutineKind::Procedure, gravaInconsistencia);
    connection.registerRoutine("VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                               RoutineKind::Procedure, zeraInconsistencia);
}

}  // namespace virno::suitedb
