#pragma once

#include <QImage>
#include <optional>
#include <string>

#include "common/common_sql.h"
#include "db/query.h"
#include "engine/value.h"

// The routines that the module's windows share: the server's clock, the current company, its
// name and logo, the next key of a table, a one-column look-up, a test for unsaved changes and
// the switch that makes an edit control editable or read-only. Each database routine runs one
// statement on the shared connection (kDataBase) through a query of its own.

namespace virno::toolkit {
class TControl;
}

namespace virno::common {

engine::DateTime RetornaDataHoraServidor();

// The current company's code, as a 32-bit integer.
engine::Value RetornaEmpresaAtual();

// The company's name with the letters a to z raised; "<Todas>" for a code of 0 or less; empty
// for a code that names no company.
std::string RetornaNomeEmpresa(double codigo);

// The current company's logo (bitmap, PNG or JPEG as stored); none when there is none or it
// cannot be read.
std::optional<QImage> RetornaLogotipoEmpresa();

// The column's value of the row whose key column holds `chave` (and that meets `condicao`
// when given), as text (a null column gives empty text); a null value when no row matches.
// `condicao` is the caller's own SQL; the names are checked (see CheckedName) before they are
// written into the statement.
engine::Value RetornaValorCampo(const std::string& tabela, const std::string& campo,
                                const std::string& campoChave, const std::string& condicao,
                                const engine::Value& chave);

// The next value of a sequence; any failure becomes "Sequence <name> não existe!", a name that
// is no sequence's name too, before anything is sent.
double RetornaProximaSequence(const std::string& nome);

// The largest value of a column plus 1 (1 for an empty table). A failure is reported: a new
// record must not start with a made-up code; a column or table that is no name of the database
// is refused with ORA-00904 or ORA-00903 before anything is sent.
double RetornaProximoCodigo(const std::string& campo, const std::string& tabela);

// Whether the current record of a data set holds changes.
bool VerificaRegistroAlterado(const db::Query* dataset);

// Makes an edit control editable (white) or read-only (scroll-bar grey); only the eleven kinds
// of edit control the suite uses, not kinds derived from them.
void HabilitaCampo(toolkit::TControl* control, bool habilita);
// The same, under the routine's second name.
void HabilitaCampoEdicao(toolkit::TControl* control, bool habilita);

}  // namespace virno::common
