/*
 * Defines the script that builds the test catalogue: a table of id, code and description, a
 * sequence starting at 100, and two rows.
 */
#include "tests/support/cadastro_windows.h"

namespace virno::testing {

const char* const kCadastroTable = R"(
    CREATE TABLE VIRNO.TESTE_CADASTRO (ID NUMBER NOT NULL, CODIGO NUMBER, DESCRICAO VARCHAR2(40),
                                       CONSTRAINT PK_TESTE_CADASTRO PRIMARY KEY (ID));
    CREATE SEQUENCE VIRNO.SQ_TESTE START WITH 100;
    INSERT INTO VIRNO.TESTE_CADASTRO VALUES (1, 10, 'Beta');
    INSERT INTO VIRNO.TESTE_CADASTRO VALUES (2, 20, 'Alfa');
)";

}  // namespace virno::testing
